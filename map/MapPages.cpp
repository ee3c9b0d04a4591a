// The map's pages: one "map%d.tmx" becomes the scroll view with the page picture, a base
// sprite under every object, a numbered button on every stage, lock marks on gated stages, the
// player's icon, the offer-wall button and, past the last page, the coming-soon panel. Stage
// numbers and object indexes run on across pages; pictures of pages two away are released.
#include <cstdio>
#include <string>

#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/StageGate.h"
#include "core/helpers/CommonHelpers.h"
#include "core/platform/NativeCodeAD.h"
#include "core/sound/SoundManager.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/actions/IntervalActions.h"
#include "library/render/CCRenderTextureExt.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "library/views/CCScrollViewPinch.h"
#include "map/MapPageInfo.h"
#include "map/MapScene.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

float xs(float v) { return CCPScaleUtil::xWithScale(v, true); }
float ys(float v) { return CCPScaleUtil::yWithScale(v, true); }

std::string numbered(const char* format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}

bool fileFound(const std::string& name) { return FileUtils::getInstance()->isFileExist(name); }

bool tmxReadable(const std::string& name)
{
    return tavishe::isTMXFileExists(FileUtils::getInstance()->fullPathForFilename(name));
}

int objectInt(Dictionary* object, const char* key) { return intReading(object->objectForKey(key)); }

// readMapPageTable tells cat spots by an object's first property, this by the "vezu" key. Both
// have to agree on an object, or the numbers of later pages no longer fit the table.
bool objectIsCat(Dictionary* object)
{
    Object* value = object->objectForKey("vezu");
    if (auto* b = dynamic_cast<Bool*>(value)) return b->getValue();
    if (auto* s = dynamic_cast<String*>(value)) return s->boolValue();
    return false;
}

// The number strip for a stage: one digit, two digits, more.
std::string numberStrip(int stage) { return numbered("map_stage_number%d.png", stage < 10 ? 1 : stage < 100 ? 2 : 3); }

constexpr const char* kNumberFormat = "%d";

void fadeWithChildren(Node* node, float duration, uint8_t opacity)
{
    if (node) node->runAction(tavishe::CCFadeToChildrenTogether::create(duration, opacity));
}

}  // namespace

void MapScene::loadPage(Object* pageNumber)
{
    if (auto* n = dynamic_cast<Integer*>(pageNumber)) loadPage(n->getValue());
}

// Takes the old page down and builds the new one. The marks node, then the marker, then the
// objects have to come in this order, since buildPageObjects places the marker among them;
// pageLastStage, which it fills in, then helps decide whether there is a next page.
void MapScene::loadPage(int page)
{
    TextureCache::getInstance()->removeUnusedTextures();
    SoundManager* sound = SoundManager::getInstance();
    if (sound->getCurrentBGM() != "top_sannpobiyori") sound->playBGM("top_sannpobiyori", true);
    // The targets are sprites of the page that is about to go.
    if (lightingNode) lightingNode->removeAllTargets();
    if (lightingNode2) lightingNode2->removeAllTargets();

    // While the panel exists a page turn shows it and leaves the page, and currentPageNo, as they
    // are.
    if (comingSoonSprite) {
        showComingSoon();
        return;
    }
    const int oldPage = currentPageNo;
    const bool goingBack = page < oldPage;
    // The veil may have removed itself already without clearing spotlightTexture, so the tag is
    // looked up first and the pointer is used when the veil is still a child. Removing it stops
    // its sequence; the null pointer is what makes updateSpotLight unschedule itself.
    if (page != oldPage && getChildByTag(kMapTagSpotlight) && spotlightTexture && spotlightTexture->getParent()) {
        spotlightTexture->removeFromParentAndCleanup(true);
        spotlightTexture = nullptr;
    }
    pageLastStage = 0;
    isIconMoving = false;
    iconStage = UserDefault::getInstance()->getIntegerForKey("currentIconPosition", 1);
    currentPageNo = page;
    const std::string stageRoom = numbered("stage_room%d.png", page);
    if (fileFound(stageRoom)) stageBgImgFile = stageRoom;

    if (!stageMarkSprites) stageMarkSprites = new Dictionary();
    if (!roadSpriteFrames) roadSpriteFrames = new Dictionary();
    stageMarkSprites->removeAllObjects();
    roadSpriteFrames->removeAllObjects();
    if (scrollView && scrollView->getParent()) scrollView->removeFromParentAndCleanup(true);
    // These point into the tree just removed. If the new map does not load they stay null, and the
    // code that uses them has to allow for that.
    scrollView = nullptr;
    pageMap = nullptr;
    stageMenu = nullptr;
    playerCatSprite = nullptr;
    playerIconSprite = nullptr;
    pressedStageButton = nullptr;

    // Has to run before buildPageObjects, which asks the frame cache for this page's pictures.
    releasePageImages(page);

    Node* container = Node::create();
    pageMap = TMXTiledMap::create(numbered("map%d.tmx", page));
    if (!pageMap) {
        devLog("map: page %d does not load", page);
        return;
    }
    container->addChild(pageMap);

    const Size win = Director::getInstance()->getWinSize();
    scrollView = new tavishe::CCScrollViewPinch();
    scrollView->autorelease();
    scrollView->initWithViewSize(win, container, 1.0f, isMapSceneZoomEnable ? 2.0f : 1.0f, 1.0f);
    scrollView->setDirection(isMapSceneZoomEnable ? ScrollViewDirection::kBoth : ScrollViewDirection::kVertical);
    scrollView->ignoreAnchorPointForPosition(false);
    scrollView->setAnchorPoint(Point(0, 0));
    scrollView->setPosition(Point(0, 0));
    scrollView->setBounceable(false);
    scrollView->setDelegate(this);
    scrollView->setTouchPriority(1);
    addChild(scrollView, -1);
    // The page is as large as its background picture; the map's own size serves when there is no
    // "bg" layer or it has no texture.
    Size content = tavishe::mapSize(pageMap);
    if (TMXLayer* bg = pageMap->layerNamed("bg"))
        if (Texture* texture = bg->getTexture()) content = texture->getContentSize();
    scrollView->setContentSize(Size(content.width, content.height + 1));
    pageMap->ignoreAnchorPointForPosition(false);
    pageMap->setAnchorPoint(Point(0, 0));
    pageMap->setPosition(Point(0, 0));

    Node* marks = Node::create();
    marks->setPosition(Point(0, ys(0)));
    pageMap->addChild(marks, 0, kMapTagMarks);
    createUserIconOnMap();
    if (TMXLayer* road = pageMap->layerNamed("road")) road->removeFromParentAndCleanup(true);

    if (TMXObjectGroup* touch = findObjectGroup(pageMap->getObjectGroups(), "touch")) buildPageObjects(touch);

    centrePageAndOpenEdge(goingBack);
    if (!isAppIsPending() && VeskExt::NativeCodeAD::isTapjoyShowEnable())
        placeOfferWallButton(findObjectGroup(pageMap->getObjectGroups(), "tapjoy"));

    hasPrevPage = page > 1;
    // After page 1 with last stage 15, the next page needs map2.tmx, stage16.tmx and a maxStageNo
    // of at least 16.
    hasNextPage = tmxReadable(numbered("map%d.tmx", page + 1)) &&
                  tmxReadable(numbered("stage%d.tmx", pageLastStage + 1)) && pageLastStage + 1 <= maxStageNo;
    if (!hasNextPage && !comingSoonSprite) {
        comingSoonSprite = Sprite::create("somingsoon_room.png");
        if (comingSoonSprite) {
            // The panel has no parent until showComingSoon adds it, so it is retained.
            comingSoonSprite->retain();
            comingSoonSprite->setAnchorPoint(Point(0, 0));
            comingSoonSprite->setPosition(Point(0, 0));
            const Rect b = comingSoonSprite->boundingBox();
            const struct {
                const char* file;
                float y;
            } texts[] = {{"mongon86.png", 0.675f}, {"mongon87.png", 0.325f}};
            for (const auto& t : texts) {
                if (Sprite* text = Sprite::create(t.file)) {
                    text->setPosition(Point(b.origin.x + b.size.width * 0.5f, b.origin.y + b.size.height * t.y));
                    comingSoonSprite->addChild(text);
                }
            }
            // The panel counts as a next page: the turn is allowed, and loadPage then shows the
            // panel instead of a page.
            hasNextPage = true;
        }
    }
}

// Turns the objects of the page into sprites and buttons in file order. Two numbers run along: s
// counts stages, i counts stages and cat spots. From s 16 and i 18, the row stage, cat spot, stage
// gets s 16, 17, 17 and i 18, 19, 20. The sprites go into stageMarkSprites, where moveToNextStage
// finds its way.
void MapScene::buildPageObjects(TMXObjectGroup* touch)
{
    Node* marks = getMarksNode();
    Array* objects = touch->getObjects();
    const int n = int(objects->count());
    // Road sprites lie at z 3, locks at 4 and the menu at 5, so the object count lifts the icon
    // over them on a page with more than five objects. The number is kept for an icon made later
    // by createUserIconOnMap.
    if (playerIconSprite && playerIconSprite->getParent()) playerIconSprite->getParent()->reorderChild(playerIconSprite, n);
    playerIconZOrder = n;
    // Every page build starts from the page's own first numbers when the table has them, so a
    // page is never numbered from counters left by another page.
    if (mapPageInfo && mapPageInfo->count(currentPageNo) && mapPageInfo->at(currentPageNo).counted) {
        stageNumberCursor = mapPageInfo->at(currentPageNo).startStageIdx;
        currentStageIdx = mapPageFirstObjectIndex(currentPageNo);
    }
    pageFirstObjectIndex = currentStageIdx;
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    const int f = pageFirstObjectIndex;

    for (Object* o : *objects) {
        auto* object = dynamic_cast<Dictionary*>(o);
        if (!object) continue;
        const int x = objectInt(object, "x"), y = objectInt(object, "y");
        const int w = objectInt(object, "width"), h = objectInt(object, "height");
        const bool cat = objectIsCat(object);
        const int s = stageNumberCursor, i = currentStageIdx;
        SpriteFrame* on = frames->spriteFrameByName(numbered("map_btn_stage_%d.png", i));
        SpriteFrame* off = frames->spriteFrameByName(numbered("map_btn_stage_%d_off.png", i));
        const bool locked = isLockedStage(unsigned(s), true, nullptr);
        const bool reached = s <= iconStage;
        const Point centre(x + w * 0.5f, y + h * 0.5f);

        Sprite* base = nullptr;
        if (on && off) {
            base = Sprite::createWithSpriteFrame(reached ? on : off);
            // The lit picture is filed under the sprite's ID even for a dark one, so the walk can
            // light it without knowing its index.
            roadSpriteFrames->setObject(on, int(base->getID()));
        } else {
            // Without its road pictures the object still numbers, holds the icon and the walk.
            devLog("map: object %d of page %d has no road frames", i, currentPageNo);
            base = Sprite::create();
        }
        base->setPosition(centre);
        marks->addChild(base, 3);
        if (locked && on && off) {
            addLockGroup(marks, s, centre);
            updateLockSpritesByUnlockInfo(unsigned(s));
        }
        // A cat spot and the stage after it share s; the offset keeps them apart as keys.
        const int key = cat ? s + kMapCatSpotKeyOffset : s;

        if (!cat) {
            // Buttons of a page share the picture of its first object, f, while the road sprites
            // under them go by their own index.
            SpriteFrame* image = frames->spriteFrameByName(
                numbered(reached ? "map_btn_stage_%d.png" : "map_btn_stage_%d_off.png", f));
            Sprite* picture = image ? Sprite::createWithSpriteFrame(image) : Sprite::create();
            auto* button = engine::initAutoreleased(new tavishe::CCMenuItemElasticButton(),
                                                    &tavishe::CCMenuItemElasticButton::initWithNormalSprite, picture,
                                                    nullptr, nullptr, this, sel(&MapScene::stage));
            if (button) {
                button->setSelectedScale(1.5f);
                button->setNormalScale(1.0f);
                button->setAnchorPoint(Point(0, 0));
                button->setPosition(Point(x, y));
                button->setTag(s);
                // Stages past the icon stay disabled outside the debug mode;
                // iconMoveActionFinished enables the one the walk reaches.
                button->setEnabled(reached || debug_allStageUnLockMode);
                button->setStatusListener(this);
                picture->setAnchorPoint(Point(0.5f, 0.5f));
                picture->setPosition(Point(w / 2, h / 2));
                if (SpriteFrame* reachedImage = frames->spriteFrameByName(numbered("map_btn_stage_%d.png", f)))
                    roadSpriteFrames->setObject(reachedImage, int(picture->getID()));
                // The menu is made with the first button, so a page of cat spots alone has none
                // and stageMenu stays null.
                if (!stageMenu) {
                    stageMenu = CCMenuExt::createWithArray(Array::create());
                    stageMenu->ignoreAnchorPointForPosition(false);
                    stageMenu->setAnchorPoint(Point(0, 0));
                    stageMenu->setPosition(Point(0, 0));
                    stageMenu->setTouchEnabled(false);
                    marks->addChild(stageMenu, 5, kMapTagStageMenu);
                }
                stageMenu->addChild(button);
                addStageNumber(picture, s);
            }
            ++stageNumberCursor;
            if (s > pageLastStage) pageLastStage = s;
        } else {
            addStageNumber(base, s);
        }

        // Both a cat spot and a stage numbered iconStage match, and the later one in the file gets
        // the marker. On a cat spot or a locked stage the marker stands ys(80) lower. The icon
        // becomes visible here and follows the marker.
        if (key == (cat ? iconStage + kMapCatSpotKeyOffset : iconStage) && playerCatSprite) {
            if (!cat && lastCleardStageTag) lastCleardStageTag->setValue(iconStage > 0 ? iconStage - 1 : 0);
            playerCatSprite->setPosition(base->getPosition());
            if (playerIconSprite) playerIconSprite->setVisible(true);
            if (locked || cat) playerCatSprite->setPosition(playerCatSprite->getPosition() + Point(xs(0), -ys(80)));
        }
        stageMarkSprites->setObject(base, key);
        ++currentStageIdx;
    }
}

// The number sits ys(7.5) below the middle of the picture it hangs on; an empty sprite has size 0,
// which still puts it at the object's place.
void MapScene::addStageNumber(Node* onto, int stage)
{
    tavishe::ScoreLabel* number = tavishe::ScoreLabel::createWithFormat(numberStrip(stage), kNumberFormat, '.', 13);
    if (!number) return;
    const Size size = onto->getContentSize();
    number->setAnchorPoint(Point(0.5f, 0.5f));
    number->setPosition(Point(size.width * 0.5f, size.height * 0.5f - ys(7.5f)));
    number->setColor(Color3B(0, 0, 0));
    number->setString(std::to_string(stage));
    onto->addChild(number);
}

// Builds the lock of a stage from six sprites round a point ys(50) above its centre. The group
// carries the stage number as its tag, and its z of 4 puts it over the road sprites and under the
// buttons.
void MapScene::addLockGroup(Node* marks, int stage, const Point& base)
{
    Node* group = Node::create();
    marks->addChild(group, 4, stage);
    const struct {
        const char* file;
        Point offset;
        int z;
    } parts[] = {
        {"lock_icon.png", Point(-xs(35), -ys(10)), 2},
        {"lock_icon.png", Point(0, 0), 3},
        {"lock_icon.png", Point(xs(35), -ys(10)), 1},
        {"lock_kaizyo_vezu2.png", Point(-xs(35) - xs(5), -ys(10) - ys(5)), 2},
        {"lock_kaizyo_vezu1.png", Point(0, -ys(20)), 3},
        {"lock_kaizyo_vezu3.png", Point(xs(35) - xs(20), -ys(10) + ys(5)), 1},
    };
    for (const auto& part : parts) {
        Sprite* sprite = Sprite::create(part.file);
        // A missing picture leaves an empty sprite in its place, so the tags still run from 0 to
        // 5: the three icons first, then the other three.
        if (!sprite) sprite = Sprite::create();
        sprite->setPosition(Point(base.x, base.y + ys(50)) + part.offset);
        group->addChild(sprite, part.z, int(group->getChildrenCount()));
    }
}

// The button stands xs(100) in from the right edge unless the page has an object for it, whose
// middle then wins: x 40 and width 60 give 70. It hangs on pageMap and scrolls with the page.
void MapScene::placeOfferWallButton(TMXObjectGroup* tapjoy)
{
    Sprite* picture = Sprite::create("tapjoy_muryou_btn.png");
    if (!picture) return;
    tavishe::CCMenuItemElasticButton* button = tavishe::createCentredElasticButton(picture, this, sel(&MapScene::menu));
    if (!button) return;
    button->setTag(4);
    button->setAnchorPoint(Point(0.5f, 0.5f));
    button->setPosition(Point(tavishe::mapSize(pageMap).width - xs(100), ys(50)));
    Array* objects = tapjoy ? tapjoy->getObjects() : nullptr;
    if (auto* first = objects && objects->count() ? dynamic_cast<Dictionary*>(objects->objectAtIndex(0)) : nullptr) {
        button->setPosition(Point(objectInt(first, "x") + objectInt(first, "width") / 2,
                                  objectInt(first, "y") + objectInt(first, "height") / 2));
    }
    CCMenuExt* wall = CCMenuExt::create(button, nullptr);
    wall->ignoreAnchorPointForPosition(false);
    wall->setAnchorPoint(Point(0, 0));
    wall->setPosition(Point(0, 0));
    pageMap->addChild(wall, 0, kMapTagOfferWallMenu);
}

// Shows the panel over the page and fades the HUD away. comingSoonSprite must not be null, which
// loadPage checks.
void MapScene::showComingSoon()
{
    comingSoonSprite->stopAllActions();
    comingSoonSprite->setOpacity(0);
    comingSoonSprite->runAction(FadeTo::create(0.5f, 255));
    fadeWithChildren(hudMenu, 0.5f, 0);
    fadeWithChildren(getChildByTag(kMapTagCatnipBanner), 0.5f, 0);
    fadeWithChildren(getChildByTag(kMapTagPawPadBanner), 0.5f, 0);
    // A second call may find the panel on the page already, and a node that has a parent must not
    // be added again.
    if (scrollView && scrollView->getContainer() && !comingSoonSprite->getParent())
        scrollView->getContainer()->addChild(comingSoonSprite);
    hasNextPage = false;
}

// On page 5 this drops the pictures of pages 3 and 7 and leaves those of 4 and 6. Frames go before
// the textures they use; numbers outside the page table are passed over. The frames of the new
// page are then loaded.
void MapScene::releasePageImages(int page)
{
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    TextureCache* textures = TextureCache::getInstance();
    for (int q : {page - 2, page + 2}) {
        if (q < 1 || q > mapPageCount()) continue;
        const std::string sheet = numbered("road_sprites%d.plist", q);
        if (fileFound(sheet)) frames->removeSpriteFramesFromFile(sheet);
        for (const char* format : {"road_sprites%d.png", "map_room%d.png", "stage_room%d.png", "map_btn_stage_all%d.png"})
            textures->removeTextureForKey(numbered(format, q));
    }
    const std::string sheet = numbered("road_sprites%d.plist", page);
    if (fileFound(sheet)) frames->addSpriteFramesWithFile(sheet);
}

// Centres the page sideways: a middle at x 500 in a window 640 wide gives d 180 and a shift of
// -180.
void MapScene::centrePageAndOpenEdge(bool goingBack)
{
    const Size win = Director::getInstance()->getWinSize();
    const Rect r = tavishe::getNodeWorldRect(pageMap);
    const float d = r.getMidX() - win.width * 0.5f;
    if (d != 0) scrollView->setContentOffset(scrollView->getContentOffset() + Point(-d, 0), false);
    // Coming back from a later page, the view is sent towards the top end, where the two pages
    // meet.
    if (goingBack)
        scrollView->setContentOffset(Point(scrollView->getContentOffset().x, -scrollView->getContentSize().height),
                                     false);
}
