// The claw game's spine: entering, the build of the whole machine when the entry transition
// ends, the floor's segments, the foreground and the clean-up on exit.
#include "catcher/CatCatcherScene.h"

#include <cmath>

#include "catcher/Arm.h"
#include "catcher/CatcherPopups.h"
#include "catcher/ClawMachineState.h"
#include "catcher/Obstacle.h"
#include "catcher/Segment.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/sound/SoundManager.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/base/ResettableState.h"
#include "engine/data/Random.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "library/values/CCValue.h"

using engine::Point;
using engine::Size;
using engine::Sprite;
using tavishe::CCPScaleUtil;

// Floor strips ordered from near to far, so an entry's position equals its index and gives its
// depth. The list outlives a single game: it is created once, then emptied on entry and on exit.
engine::Array* segments = nullptr;
// Unoccupied cells, keyed by row * 100 + cell and holding the point (cell, row). placeCats removes
// a cell as soon as it is drawn.
engine::Dictionary* freeCells = nullptr;
// Number of cells in each row, 2 or 3, which placeCats needs to centre the row.
engine::Dictionary* rowCellCounts = nullptr;
float cameraDepth = 0;
// This is both the number of segments built and the end of the grid's rows, so the last row is
// drawDistance - 1.
unsigned drawDistance = 21;
unsigned fieldOfView = 176;
unsigned roadWidth = 7000;
float spriteScale = 0.02075f;

namespace {

// Tests put the tuning values back and empty the shared lists; the lists themselves stay.
const engine::ResettableState resetBetweenTests(engine::ResettableState::kClients, [] {
    // These values repeat the initialisers above and must change along with them.
    drawDistance = 21;
    fieldOfView = 176;
    roadWidth = 7000;
    spriteScale = 0.02075f;
    cameraDepth = 0;
    if (segments) segments->removeAllObjects();
    if (freeCells) freeCells->removeAllObjects();
    if (rowCellCounts) rowCellCounts->removeAllObjects();
});

using CellPoint = tavishe::CCValue<Point>;

const char* const kMusic = "cat_catcher_famipop3";
const char* const kSuccessEffect = "cat_catcher_seikou";
const char* const kFailEffect = "cat_catcher_sippai";

// The hold buttons' picture, its grey copy for the selected and disabled states.
Sprite* holdButtonImage(float rotation, bool grey)
{
    Sprite* s = Sprite::create("catcatcher_sankaku_oku_btn.png");
    // A missing picture becomes an empty sprite, so the button is still built and callers need no
    // null check.
    if (!s) s = Sprite::create();
    s->setRotation(rotation);
    if (grey) s->setColor(engine::Color3B(166, 166, 166));
    return s;
}

// Both buttons call the same controller method, which can tell them apart by the tag.
engine::MenuItemSprite* holdButton(CatCatcherScene* scene, float rotation, int tag)
{
    Sprite* normal = holdButtonImage(rotation, false);
    Sprite* selected = holdButtonImage(rotation, true);
    Sprite* disabled = holdButtonImage(rotation, true);
    auto* item = engine::MenuItemSprite::create(normal, selected, disabled, scene,
                                                engine::sel(&CatCatcherScene::controller));
    const Size size = normal->getContentSize();
    // All three pictures turn about their centres and sit at half the normal picture's size, so a
    // rotated one stays in place when the state changes. For a 100 by 80 picture that is (50, 40).
    for (Sprite* s : {normal, selected, disabled}) {
        s->setAnchorPoint(Point(0.5f, 0.5f));
        s->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    }
    item->setTag(tag);
    return item;
}

}  // namespace

// The result is the cotangent of half the angle: 176 degrees gives 1 / tan(88°), about 0.035. The
// shift drops an odd degree, so 91 counts as 90 and gives 1. Angles below 2 halve to zero and give
// no finite depth.
float cameraDepthForFieldOfView(unsigned degrees)
{
    const float angle = static_cast<float>(double(degrees >> 1) * M_PI / 180.0);
    return 1 / tanf(angle);
}

engine::Scene* CatCatcherScene::scene()
{
    engine::Scene* s = engine::Scene::create();
    CatCatcherScene* layer = create();
    if (layer) s->addChild(layer);
    return s;
}

CatCatcherScene* CatCatcherScene::create() { return engine::createAutoreleased<CatCatcherScene>(&CatCatcherScene::init); }

// onExit releases the same three arrays, so this relies on safeRelease clearing each pointer to
// avoid a second release.
CatCatcherScene::~CatCatcherScene()
{
    engine::safeRelease(collisionScratch);
    engine::safeRelease(enemiesArray);
    engine::safeRelease(catchCandidates);
}

bool CatCatcherScene::ccTouchBegan(engine::Touch*) { return false; }

// ---- build ---------------------------------------------------------------------------------

void CatCatcherScene::onEnterTransitionDidFinish()
{
    engine::Layer::onEnterTransitionDidFinish();
    if (getParent()) {
        engine::NotificationCenter::getInstance()->addObserver(
            this, engine::sel(&CatCatcherScene::listenToForeground), engine::kEventComeToForeground);
        SoundManager* sound = SoundManager::getInstance();
        sound->playBGM(kMusic, true);
        sound->loadEffect(kSuccessEffect);
        sound->loadEffect(kFailEffect);
    }
    catchGrade = 4;
    if (!segments) segments = new engine::Array(500);
    segments->removeAllObjects();
    // Releasing the old array first keeps a repeated entry from leaking it; catchCandidates is
    // handled the same way below.
    engine::safeRelease(collisionScratch);
    collisionScratch = new engine::Array();

    engine::Director* director = engine::Director::getInstance();
    director->setProjection(engine::Projection::k2D);
    director->setDepthTest(true);

    buildArt();
    buildButtons();
    spriteScale = 0.02075f;
    for (unsigned i = 0; i < drawDistance; ++i) {
        Segment* segment = createSegment(segments, 0, 0);
        // The segment has to join the list before the next one is created, since createSegment
        // takes its index from the list's count. The list then holds it, and the creator's
        // reference is given up.
        segments->addObject(segment);
        segment->release();
    }
    updateAllSegments(segments, true);
    prepareGrid();
    lightingNode = engine::createAutoreleased<CCLightingNode>(&CCLightingNode::init);
    lightingNode->setDelegate(this);
    lightingNode->setTimeScale(0.3f);
    addChild(lightingNode, 0);
    placeCats();
    buildClaw();
    engine::safeRelease(catchCandidates);
    catchCandidates = new engine::Array();
    // One update with no elapsed time lays out the machine behind the start popup; the regular
    // updates are scheduled when a popup has been dismissed.
    update(0);
    showStartLayer();
}

void CatCatcherScene::buildArt()
{
    const Size win = engine::Director::getInstance()->getWinSize();
    const float W = win.width, H = win.height;
    if (Sprite* frame = Sprite::create("catcatcher_room_frame.png")) {
        frame->setPosition(Point(W / 2, H / 2));
        addChild(frame, 1);
    }
    if (Sprite* header = Sprite::create("catcatcher_header.png")) {
        header->setAnchorPoint(Point(0.5f, 1));
        header->setPosition(Point(W / 2, H + CCPScaleUtil::yWithScale(45)));
        addChild(header, 2);
    }
    if (Sprite* room = Sprite::create("catcatcher_room.png")) {
        room->setPosition(Point(W / 2, H / 2));
        // With the depth test on, drawing order alone doesn't decide what covers what, so the room
        // is pushed far back behind the floor and the cats.
        room->setVertexZ(-1000);
        addChild(room, 0);
        if (Sprite* poster = Sprite::create("catcatcher_room_poster.png")) {
            const Size size = room->getContentSize();
            // The poster is a child of the room, so its place is a fraction of the room picture's
            // size and follows the room.
            poster->setPosition(Point(0.4795f * size.width, 0.725f * size.height));
            // Half the height beyond the scaled 1136 design height: if that scales to 1136 and the
            // window is 1336 high, the poster moves up 100. A shorter window moves it down.
            const float shift = (H - CCPScaleUtil::yWithScale(1136)) / 2;
            if (shift != 0) poster->setPositionY(poster->getPositionY() + shift);
            room->addChild(poster);
        }
    }
    floorLayer = engine::Node::create();
    floorLayer->setAnchorPoint(Point(0.5f, 0));
    // This centres a field 640 wide: a window 768 wide puts the layer's origin at x = 64.
    floorLayer->setPosition(Point((W - 640) / 2, 0));
    const float shift = (H - CCPScaleUtil::yWithScale(1080)) / 2;
    if (shift != 0) floorLayer->setPositionY(floorLayer->getPositionY() + shift);
    addChild(floorLayer, 0);
}

void CatCatcherScene::buildButtons()
{
    rightButton = holdButton(this, 90, 111);
    backButton = holdButton(this, 0, 112);
    // The second button starts disabled, so a play begins with the first one.
    backButton->setEnabled(false);
    tavishe::alignItemsHorizontallyWithPadding(Point(CCPScaleUtil::xWithScale(140), CCPScaleUtil::yWithScale(80)),
                                               CCPScaleUtil::xWithScale(10), rightButton, backButton, nullptr);
    controllerMenu = CCMenuExt::create(rightButton, backButton, nullptr);
    controllerMenu->setAnchorPoint(Point(0, 0));
    // The menu's origin is the scene's origin, so the positions given to the buttons by the
    // alignment above hold as scene positions.
    controllerMenu->setPosition(Point(0, 0));
    addChild(controllerMenu, 3);
    setKeypadEnabled(true);
}

// Fills rows 10 to drawDistance - 1 with alternately 2 and 3 cells, starting with 2, which
// staggers neighbouring rows. With a draw distance of 21 that is 11 rows and 27 cells. Row 11,
// cell 2 gets key 1102.
void CatCatcherScene::prepareGrid()
{
    if (!freeCells) freeCells = new engine::Dictionary();
    if (!rowCellCounts) rowCellCounts = new engine::Dictionary();
    freeCells->removeAllObjects();
    rowCellCounts->removeAllObjects();
    firstVezuRow = 10;
    int count = 2;
    for (int row = firstVezuRow; row < int(drawDistance); ++row) {
        for (int cell = 0; cell < count; ++cell)
            freeCells->setObject(CellPoint::createWithValue(Point(float(cell), float(row))), row * 100 + cell);
        rowCellCounts->setObject(engine::Float::create(float(count)), row);
        count = count == 2 ? 3 : 2;
    }
}

// Pairs a random free cell with a random unplaced id until either runs out, so no two cats share a
// cell and cats beyond the number of cells stay out of the machine.
void CatCatcherScene::placeCats()
{
    engine::Array* ids = engine::Array::create();
    for (engine::Object* o : *getMyVezuInfoArray()) {
        auto* id = engine::objectForKeyAs<engine::String>(static_cast<engine::Dictionary*>(o), "id");
        if (id) ids->addObject(id);
    }
    // The draws shrink this copy, while ids keeps its count as the loop's bound.
    engine::Array* unplaced = engine::Array::createWithArray(ids);
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    engine::Texture* reference = textures->addImage("mike_s02.png");
    const float referenceHeight = reference ? float(reference->getPixelsHigh()) : 240.f;

    for (unsigned n = 0; n < ids->count() && freeCells->count() > 0 && unplaced->count() > 0; ++n) {
        engine::Array* keys = freeCells->allKeys();
        const unsigned pick = unsigned(engine::random::lrand48() % long(keys->count()));
        const int key = static_cast<engine::Integer*>(keys->objectAtIndex(pick))->getValue();
        const Point cellRow = static_cast<CellPoint*>(freeCells->objectForKey(key))->getValue();
        freeCells->removeObjectForKey(key);
        int cell = int(cellRow.x);
        const int row = int(cellRow.y);
        // The first row's second cell moves to the left of its first one: with two cells the
        // offset becomes -200 instead of 200.
        if (firstVezuRow == 10 && cell == 1 && row == 10) cell = -1;
        // Rows count from 1 here and the list from 0, so row 10 stands on the segment at index 9.
        Segment* segment = static_cast<Segment*>(segments->objectAtIndex(unsigned(row - 1)));
        const float cells = float(numericReading(rowCellCounts->objectForKey(row)));
        const int whole = int(cells);
        // Two cells give a half of 1 and offsets of 0 and 200. Three give 2.5 and offsets of -300,
        // -100 and 100, the first of which is then limited to -225, the x where the claw starts.
        const float half = whole % 2 == 0 ? cells / 2 : cells / 2 + 1;
        float offset = (float(cell) - (half - 1)) * 200;
        if (offset < -225) offset = -225;

        auto* id = static_cast<engine::String*>(
            unplaced->objectAtIndex(unsigned(engine::random::lrand48() % long(unplaced->count()))));
        // Keeps the id alive after it leaves unplaced; the release at the end of the loop body
        // matches it. The id and its cell are used up even when no picture loads, which leaves
        // that cell empty.
        id->retain();
        unplaced->removeObject(id);
        auto* image = engine::objectForKeyAs<engine::String>(getVezuDictForVezuID(id->getCString()), "image");
        engine::Texture* texture = image ? textures->addImage(image->str()) : nullptr;
        if (texture) {
            Enemy* cat = new Enemy();
            if (cat->initWithTexture(texture)) {
                cat->autorelease();
                cat->floorPosition = Point(offset, 0);
                cat->depthRatio = 0.25f;
                addEnemy(segment, cat);
                // Brings each picture to the reference height whatever its resolution: 480 pixels
                // against a reference of 240 gives 0.5.
                const float factor = referenceHeight / float(texture->getPixelsHigh());
                cat->scaleFactorX = cat->scaleFactorY = factor;
                // The id travels with the sprite, so a cat can later be traced back to its entry.
                cat->setUserObject(id);
            } else {
                cat->release();
            }
        }
        id->release();
    }
}

void CatCatcherScene::buildClaw()
{
    const float H = engine::Director::getInstance()->getWinSize().height;
    // With the first row at 10 this is index 8, one segment nearer than the first row of cats at
    // index 9.
    armSegmentIndex = unsigned(firstVezuRow - 2);
    Segment* home = dynamic_cast<Segment*>(segments->objectAtIndex(armSegmentIndex));
    engine::Texture* reference = engine::Director::getInstance()->getTextureCache()->addImage("mike_s02.png");
    const float referenceHeight = reference ? float(reference->getPixelsHigh()) : 240.f;

    arm = new Arm();
    // The autorelease comes before init, so a failed init needs no release of its own. The shadow
    // below does it the other way round and releases by hand on failure.
    arm->autorelease();
    if (arm->init()) {
        arm->setAnchorPoint(Point(0.5f, 0));
        // The height counts from the floor: with a reference of 240, a claw 200 high, a window of
        // exactly the design height and 50 scaled to 50, it is 480 - 100 + 0 - 50 = 330.
        arm->floorPosition = Point(-225, 2 * referenceHeight - 0.5f * arm->getContentSize().height +
                                             (H - CCPScaleUtil::yWithScale(1136)) / 2 - CCPScaleUtil::yWithScale(50));
        arm->setZOrder(-1);
        addEnemy(home, arm);
        arm->scaleFactorX = arm->scaleFactorY = 1.25f;
    } else {
        // No claw picture: a game without a claw, which the player can still leave.
        arm = nullptr;
    }
    // The fallback keeps a usable start position when there is no claw, because the shadow takes
    // its x from here.
    armLastPosition = arm ? arm->floorPosition : Point(-225, 0);

    Enemy* shade = new Enemy();
    engine::Texture* shadowTexture =
        engine::Director::getInstance()->getTextureCache()->addImage("cat_cathcher_shadow.png");
    if (shadowTexture && shade->initWithTexture(shadowTexture)) {
        shade->autorelease();
        shadow = shade;
        shadow->setAnchorPoint(Point(0.5f, 0.5f));
        shadow->floorPosition.x = armLastPosition.x;
        addEnemy(home, shadow);
        shadow->scaleFactorX = shadow->scaleFactorY = 1.0f;
    } else {
        shade->release();
        shadow = nullptr;
    }
}

void CatCatcherScene::addPopupAtCentre(tavishe::SimplePopup* popup)
{
    const Size win = engine::Director::getInstance()->getWinSize();
    popup->ignoreAnchorPointForPosition(false);
    popup->setAnchorPoint(Point(0.5f, 0.5f));
    // The delegate is set before the popup is added and shown, so its show, touch and dismiss
    // callbacks reach this scene.
    popup->setDelegate(this);
    addChild(popup, 4);
    popup->setPosition(Point(win.width / 2, win.height / 2));
}

void CatCatcherScene::showStartLayer()
{
    StartLayer* popup = new StartLayer();
    if (!popup->init()) {
        popup->release();
        return;
    }
    popup->autorelease();
    addPopupAtCentre(popup);
    popup->show(nullptr, true);
    popup->setVisible(true);
}

// ---- foreground and exit -------------------------------------------------------------------

void CatCatcherScene::listenToForeground(engine::Object*)
{
    // The projection and depth test are set again by a scheduled call instead of directly, while
    // the music restarts at once.
    scheduleOnce(engine::sel(&CatCatcherScene::setDepthTestTrue), 0);
    SoundManager* sound = SoundManager::getInstance();
    sound->stopBGM();
    sound->playBGM(kMusic, true);
}

void CatCatcherScene::setDepthTestTrue(float)
{
    // The scene may have been left between the scheduling and the call, and the next screen's
    // projection must not be changed then.
    if (!isRunning()) return;
    engine::Director* director = engine::Director::getInstance();
    director->setProjection(engine::Projection::k2D);
    director->setDepthTest(true);
}

// Drops what the game built and puts the shared director state back. The global lists are emptied
// but kept for the next game.
void CatCatcherScene::onExit()
{
    engine::Layer::onExit();
    removeAllChildren();
    engine::safeRelease(collisionScratch);
    engine::safeRelease(enemiesArray);
    engine::safeRelease(catchCandidates);
    engine::Director* director = engine::Director::getInstance();
    // The projection and depth test belong to the director, not to this layer, so the values set
    // on entry would otherwise carry over to the next screen.
    director->setProjection(engine::Projection::k3D);
    director->setDepthTest(false);
    SoundManager* sound = SoundManager::getInstance();
    sound->stopEffect(kSuccessEffect);
    sound->stopEffect(kFailEffect);
    engine::Scene* running = director->getRunningScene();
    const engine::Array* children = running ? running->getChildren() : nullptr;
    // The music stops only while the running scene's first child is this layer. If another scene
    // is already running, its music is left alone.
    if (children && children->firstObject() == this) sound->stopBGM();
    if (segments) {
        // Each segment gets its onExit by hand while the list still holds it; emptying the list
        // may free it.
        for (engine::Object* o : *segments) static_cast<Segment*>(o)->onExit();
        segments->removeAllObjects();
    }
    // Matches the addObserver on entry; without it a return to the foreground could call a scene
    // that no longer exists.
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    // Scheduled selectors (the claw's route, the judgement, the fall) never outlive the game.
    unscheduleAllSelectors();
    // These pointers don't keep their objects alive, and removeAllChildren may already have freed
    // them, so they are cleared to prevent later use.
    arm = nullptr;
    shadow = nullptr;
    targetVezu = caughtVezu = nullptr;
    baseSegment = nullptr;
    successPopup = nullptr;
    failPopup = nullptr;
    lightingNode = nullptr;
    floorLayer = nullptr;
    rightButton = backButton = nullptr;
    controllerMenu = nullptr;
}

// ---- the floor -----------------------------------------------------------------------------

Segment* CatCatcherScene::createSegment(engine::Array* list, float curve, float y)
{
    Segment* segment = new Segment();
    const unsigned index = list ? list->count() : 0;
    updateSegment(list, segment, index, index, lastY(list), curve, y);
    return segment;
}

float CatCatcherScene::lastY(engine::Array* list)
{
    if (!list || list->count() == 0) return 0;
    return static_cast<Segment*>(list->lastObject())->p2.world.y;
}

void CatCatcherScene::updateSegment(engine::Array*, Segment* segment, unsigned index, unsigned, float nearY,
                                    float curve, float farY)
{
    if (!segment) return;
    segment->index = int(index);
    segment->p1.world.y = nearY;
    // Neighbours share an edge: segment 3 runs from 3 to 4 times kSegmentLength, and segment 4
    // starts where it ends.
    segment->p1.world.z = float(kSegmentLength * index);
    segment->p2.world.y = farY;
    segment->p2.world.z = float(kSegmentLength * (index + 1));
    segment->curve = curve;
}

// Renumbers the segments from their places in the list and takes each near height from the far
// height before it, the first one starting at 0. Curves and far heights are kept.
void CatCatcherScene::updateAllSegments(engine::Array* list, bool)
{
    if (!list) return;
    for (unsigned n = 0; n < list->count(); ++n) {
        Segment* segment = static_cast<Segment*>(list->objectAtIndex(n));
        const float nearY = n > 0 ? static_cast<Segment*>(list->objectAtIndex(n - 1))->p2.world.y : 0.f;
        updateSegment(list, segment, n, n, nearY, segment->curve, segment->p2.world.y);
    }
}

Segment* CatCatcherScene::findSegment(unsigned z)
{
    if (!segments) return nullptr;
    // Integer division maps every depth within a strip to its index, so twice kSegmentLength up to
    // just below three times gives index 2. The depth must lie below the count times
    // kSegmentLength.
    return static_cast<Segment*>(segments->objectAtIndex(z / kSegmentLength));
}
