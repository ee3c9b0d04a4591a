/*
 * Builds a scrolling room from a tile map and stands cats in it once the enter transition is over.
 * Each object of the map's "vezu" group leads by its gid to a tileset, by the tileset's picture to
 * an entry of the cat table, and by that entry's id to the check whether the player has the cat.
 * The public flags steer this build, so they have to be set before the transition ends. The music
 * and the foreground observer start in the same step, and onExit takes them down.
 */
#include "catcher/CatRoomScene.h"

#include <string>

#include "catcher/CatcherPopups.h"
#include "core/AppVersionCheck.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/helpers/CommonHelpers.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "core/sound/SoundManager.h"
#include "core/ui/CCMenuExt.h"
#include "engine/actions/Actions.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Random.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "engine/views/ScrollView.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "library/views/CCScrollViewPinch.h"

using engine::Point;
using engine::Size;

namespace {

const char* const kMusic = "cat_room_dandelion";

// An integer of an object's attribute: a numeric text or an integer; anything else 0.
int attributeOf(engine::Dictionary* object, const char* key)
{
    engine::Object* value = object->objectForKey(key);
    if (auto* text = dynamic_cast<engine::String*>(value)) return int(textIntReading(text->str()));
    if (auto* number = dynamic_cast<engine::Integer*>(value)) return number->getValue();
    return 0;
}

// Plays the listed pictures in an endless loop of about one second, at a random speed so that the
// cats don't move in step. The factor k / 10 runs from 0.5 to 2.0 for a draw from 0 up to, but not
// including, 1: a draw of 0.5 gives k = 13 and speed 1.3. Names that load no texture are left out,
// and the result is null when none loads, so callers must check it.
engine::Action* animation(engine::Array* frames)
{
    engine::Array* spriteFrames = engine::Array::create();
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    for (engine::Object* o : *frames) {
        auto* name = dynamic_cast<engine::String*>(o);
        engine::Texture* texture = name ? textures->addImage(name->str()) : nullptr;
        if (!texture) continue;
        spriteFrames->addObject(engine::SpriteFrame::createWithTexture(
            texture, engine::Rect(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh()))));
    }
    if (spriteFrames->count() == 0) return nullptr;
    // Four names give each frame 0.25 s. The return above also keeps an empty list from reaching
    // this division.
    const float delay = 1.f / float(frames->count());
    engine::Animation* cycle = engine::Animation::createWithSpriteFrames(spriteFrames, delay);
    const int k = 5 + int(16 * engine::random::unitLrand48());
    return engine::Speed::create(engine::RepeatForever::create(engine::Animate::create(cycle)), float(k) / 10);
}

}  // namespace

engine::Scene* CatRoomScene::scene()
{
    engine::Scene* s = engine::Scene::create();
    if (CatRoomScene* layer = create()) s->addChild(layer);
    return s;
}

CatRoomScene* CatRoomScene::create()
{
    CatRoomScene* layer = new CatRoomScene();
    // The flags are read only in onEnterTransitionDidFinish, so a caller may still change them on
    // the returned layer. Animation is on here although the member's own default is off.
    layer->forceShortMap = false;
    layer->showAllVezu = false;
    layer->animateVezu = true;
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

CatRoomScene::~CatRoomScene() = default;

void CatRoomScene::onEnterTransitionDidFinish()
{
    engine::Layer::onEnterTransitionDidFinish();
    vesk::NativeCodePartyTrack::sendEvent(1009);
    // Without a parent the layer is built silently: no music and no foreground observer.
    if (getParent()) {
        engine::NotificationCenter::getInstance()->addObserver(this, engine::sel(&CatRoomScene::listenToForeground),
                                                               engine::kEventComeToForeground);
        SoundManager::getInstance()->playBGM(kMusic, true);
    }
    const Size win = engine::Director::getInstance()->getWinSize();
    engine::Node* container = engine::Node::create();
    auto* scroll = new tavishe::CCScrollViewPinch();
    scroll->initWithViewSize(win, container, 1, 1, 1);
    scroll->autorelease();
    scroll->setDirection(engine::ScrollViewDirection::kBoth);
    scroll->setBounceable(false);
    scroll->setPosition(Point(0, 0));
    addChild(scroll);

    // The chosen name is used three times: to load the map, to read its tilesets, and below, where
    // "long" in it changes the centring.
    const std::string file = !forceShortMap && checkAppVersionIsEqualOrHigher(myVezuAddVersion.c_str())
                                 ? "catroom/catroom_long.tmx"
                                 : "catroom/catroom.tmx";
    engine::TMXTiledMap* map = engine::TMXTiledMap::create(file);
    // A map that fails to load leaves an empty scroll view, but the back button and the back key
    // are still set up.
    if (map) {
        map->setAnchorPoint(Point(0, 0));
        map->setPosition(Point(0, 0));
        container->addChild(map);

        // First room frame -> the cat's frames -> the cat.
        engine::Dictionary* framesOfPicture = engine::Dictionary::create();
        engine::Dictionary* catOfPicture = engine::Dictionary::create();
        // Both dictionaries are keyed by the first picture of an entry's "catroom" list, because
        // the tilesets name that same picture. Entries without one are skipped, and of two entries
        // sharing a first picture the later one's frames stay.
        for (engine::Object* o : *getMyVezuInfoArray()) {
            auto* entry = static_cast<engine::Dictionary*>(o);
            auto* id = engine::objectForKeyAs<engine::String>(entry, "id");
            auto* frames = engine::objectForKeyAs<engine::Array>(entry, "catroom");
            auto* first = frames ? dynamic_cast<engine::String*>(frames->firstObject()) : nullptr;
            if (!first) continue;
            framesOfPicture->setObject(frames, first->str());
            if (id) catOfPicture->setObject(id, first->str());
        }
        // This method has to release the array itself. It does so after the loop, since picture
        // points into it until then.
        engine::Array* tilesets = readTilesetInfo(file.c_str());
        engine::TMXObjectGroup* places = findObjectGroup(map->getObjectGroups(), "vezu");
        if (places && places->getObjects()) {
            for (engine::Object* o : *places->getObjects()) {
                auto* place = dynamic_cast<engine::Dictionary*>(o);
                if (!place) continue;
                const int x = attributeOf(place, "x"), y = attributeOf(place, "y");
                const int height = attributeOf(place, "height"), gid = attributeOf(place, "gid");
                // A missing gid also reads as 0, so objects that carry no tile picture drop out
                // here.
                if (gid == 0 || !tilesets) continue;
                const engine::String* picture = nullptr;
                for (engine::Object* t : *tilesets) {
                    auto* tileset = static_cast<engine::Dictionary*>(t);
                    // Only the first tile of a tileset matches: with firstgid 5, gid 5 finds the
                    // picture and gid 6 finds none. Each cat picture therefore needs a tileset of
                    // its own.
                    if (intReading(tileset->objectForKey("firstgid")) != gid) continue;
                    picture = engine::objectForKeyAs<engine::String>(tileset, "source");
                    break;
                }
                auto* frames = picture ? engine::objectForKeyAs<engine::Array>(framesOfPicture, picture->str()) : nullptr;
                if (!frames) continue;
                auto* id = engine::objectForKeyAs<engine::String>(catOfPicture, picture->str());
                // showAllVezu lifts only the ownership check; a picture that isn't in the cat
                // table has already been skipped above.
                if (!showAllVezu && !(id && isAvailableVezu(userInfo, id->getCString()))) continue;
                engine::Sprite* cat = engine::Sprite::create(picture->str());
                if (!cat) continue;
                cat->setAnchorPoint(Point(0, 0));
                // The sprite's bottom left corner goes to the object's y plus its height: y 100
                // and height 40 put the bottom edge at 140.
                cat->setPosition(Point(float(x), float(y + height)));
                // The child count grows with every cat, so a later object in the group is drawn
                // over an earlier one. With 3 children in the map, the first cat gets z order 3
                // and the next 4.
                map->addChild(cat, int(map->getChildrenCount()));
                if (animateVezu)
                    if (engine::Action* cycle = animation(frames)) cat->runAction(cycle);
            }
        }
        if (tilesets) tilesets->release();

        scroll->setContentSize(map->getContentSize());
        engine::Rect world = tavishe::getNodeWorldRect(map);
        // The rectangle keeps its left edge, so halving the width makes the long room open on the
        // middle of its left half. With the map at x 0, 2000 wide, and a window of 800, the middle
        // is 500, d is 100, and the content moves 100 to the left.
        if (file.find("long") != std::string::npos) world.size.width *= 0.5f;
        const float d = world.getMidX() - win.width / 2;
        if (d != 0) scroll->setContentOffset(scroll->getContentOffset() - Point(d, 0), false);
    }

    if (auto* button = catcherButton("map_modoru_btn.png", this, engine::sel(&CatRoomScene::back), 0)) {
        button->setAnchorPoint(Point(0, 0));
        button->setPosition(
            Point(tavishe::CCPScaleUtil::xWithScale(10, true), tavishe::CCPScaleUtil::yWithScale(10, true)));
        CCMenuExt* menu = CCMenuExt::create(button, nullptr);
        menu->setAnchorPoint(Point(0, 0));
        menu->setPosition(Point(0, 0));
        addChild(menu);
    }
    // keyBackClicked depends on this; it is also the way out when the button picture is missing.
    setKeypadEnabled(true);
}

void CatRoomScene::listenToForeground(engine::Object*)
{
    SoundManager* sound = SoundManager::getInstance();
    sound->stopBGM();
    sound->playBGM(kMusic, true);
}

void CatRoomScene::onExit()
{
    engine::Layer::onExit();
    engine::Scene* running = engine::Director::getInstance()->getRunningScene();
    const engine::Array* children = running ? running->getChildren() : nullptr;
    // The music stops only while this layer is the first child of the running scene. If another
    // scene is already running, the music is left alone, as it may belong to that scene.
    if (children && children->firstObject() == this) SoundManager::getInstance()->stopBGM();
    // Done whichever scene is running, so that a later foreground event can't restart the room's
    // music after the room has gone.
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
}

void CatRoomScene::keyBackClicked() { engine::Director::getInstance()->popScene(); }

void CatRoomScene::back(engine::Object*) { keyBackClicked(); }
