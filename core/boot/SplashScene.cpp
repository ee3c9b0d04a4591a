/*
 * Runs the splash picture from fade-in to cross-fade and loads what the rest of the game shares.
 * Control passes along a chain: the action started in onEnter ends in fadeinFinished, which sets a
 * timer and calls loadResources; update then feeds that timer, whose selector fadeoutStart
 * schedules transition. loadResources fills globals such as httpReqestQueue, textureFBMe and
 * roundedRectTexture, which outlive the scene, so it needs no SplashScene object and can run
 * again.
 */
#include "core/boot/SplashScene.h"

#include <cstdlib>
#include <ctime>
#include <cstdio>
#include <string>

#include "core/Globals.h"
#include "core/SavedRequests.h"
#include "core/boot/GameApplication.h"
#include "core/boot/TitleScene.h"
#include "core/facebook/FacebookScene.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/sound/SoundManager.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/actions/InstantActions.h"
#include "library/render/CCDrawNodeExt.h"
#include "library/render/RenderTextureUtils.h"
#include "library/util/Utils.h"

using namespace engine;

namespace {

// Kept cached for the process; the loader's own reference.
Texture* g_bigPopTexture = nullptr;

// Replaces `text` occurrences of `what` with `with`.
std::string replaceAll(std::string text, const std::string& what, const std::string& with)
{
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // searched text is not replaced again.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

std::string soundKey(const std::string& path)
{
    // Turns "Sounds/cat001.mp3" into "cat001". loadEffect and playBGM below name sounds by this
    // short form, so a change here must be made there too.
    return replaceAll(replaceAll(replaceAll(path, ".mp3", ""), ".ogg", ""), "Sounds/", "");
}

// The tables list .mp3 paths, but the sound manager is given .ogg ones: "Sounds/stage_clear.mp3"
// becomes "Sounds/stage_clear.ogg".
std::string soundFile(const std::string& path) { return replaceAll(path, ".mp3", ".ogg"); }

// Retains the cached texture of `file` into `slot`, releasing what the slot held.
void retainTexture(Texture*& slot, const char* file)
{
    Texture* texture = TextureCache::getInstance()->addImage(file);
    if (!texture) devLog("splash: missing picture %s", file);
    assignRetained(slot, texture);
}

void buildIconMask()
{
    const int w = iconSizeWidth;
    const int h = iconSizeHeight;
    // Without a positive size there is nothing to draw into, and roundedRectTexture stays as it
    // was.
    if (w <= 0 || h <= 0) return;
    tavishe::CCDrawNodeExt* shape = tavishe::CCDrawNodeExt::create();
    RenderTexture* target = RenderTexture::create(w, h);
    if (!shape || !target) {
        devLog("splash: the icon mask could not be made");
        return;
    }
    shape->drawRoundedRect(Rect(0, 0, float(w), float(h)), 15, Color4F(0, 0, 1, 1));
    // Clearing to zero alpha leaves the area outside the rounded corners transparent, so the
    // texture's alpha carries the shape.
    target->beginWithClear(0, 0, 0, 0);
    shape->visit();
    tavishe::renderTexture_endAndCache(target, false, false, false);
    Texture* texture = target->getSprite() ? target->getSprite()->getTexture() : nullptr;
    if (texture) texture->setAntiAliasTexParameters();
    assignRetained(roundedRectTexture, texture);
}

const char* const kEffectPaths[] = {
    "Sounds/cat001.mp3", "Sounds/cat002.mp3", "Sounds/cat003.mp3", "Sounds/cat004.mp3", "Sounds/cat005.mp3",
    "Sounds/cat006.mp3", "Sounds/cat007.mp3", "Sounds/cat008.mp3", "Sounds/cat009.mp3", "Sounds/cat010.mp3",
    "Sounds/cat011.mp3", "Sounds/cat012.mp3", "Sounds/cat013.mp3", "Sounds/cat014.mp3", "Sounds/cat015.mp3",
    "Sounds/cat016.mp3", "Sounds/cat017.mp3", "Sounds/cat018.mp3", "Sounds/cat019.mp3", "Sounds/cat020.mp3",
    "Sounds/cat021.mp3", "Sounds/warp_idoudekinai.mp3", "Sounds/warp_idoudekita.mp3", "Sounds/item_siyouji.mp3",
    "Sounds/button_cat_like1a.mp3", "Sounds/stage_clear.mp3", "Sounds/stage_gameover.mp3",
    "Sounds/cat_catcher_seikou.mp3", "Sounds/cat_catcher_sippai.mp3",
};

const char* const kMusicPaths[] = {
    "Sounds/top_sannpobiyori.mp3",    "Sounds/stage_honwakapuppu.mp3",  "Sounds/stage_letsosannpo.mp3",
    "Sounds/stage_yamabukidouri.mp3", "Sounds/cat_catcher_famipop3.mp3", "Sounds/cat_room_dandelion.mp3",
    "Sounds/top_sannpobiyori.mp3",    "Sounds/nezumiAD.mp3",
};

void buildSoundTables()
{
    // The old instance goes first so that a repeated load builds the tables afresh; the pointer is
    // fetched after the purge for the same reason.
    SoundManager::purgeInstance();
    SoundManager* sound = SoundManager::getInstance();
    for (const char* path : kEffectPaths) {
        const std::string key = soundKey(path);
        // One button sound gets half the volume of the other effects, 0.25 against 0.5.
        const float volume = key.find("button_cat_like1a") != std::string::npos ? 0.25f : 0.5f;
        sound->setEffect(soundFile(path).c_str(), key.c_str(), volume, 0.0625f);
    }
    for (const char* path : kMusicPaths) sound->setBGM(soundFile(path).c_str(), soundKey(path).c_str());

    // These four are loaded one by one here, while the cat voices go through the asynchronous load
    // below.
    for (const char* key : {"button_cat_like1a", "item_siyouji", "stage_clear", "stage_gameover"})
        sound->loadEffect(key);

    Array* voices = Array::create();
    // The range must match the cat001 to cat021 entries of kEffectPaths. "%03d" pads 7 to
    // "cat007", the key soundKey makes from the path.
    for (int i = 1; i <= 21; ++i) {
        char key[16];
        std::snprintf(key, sizeof key, "cat%03d", i);
        voices->addObject(String::create(key));
    }
    // The listener gets its list before the load starts, so it knows what to expect when the first
    // effect arrives.
    if (vezuEffectLoadListener) vezuEffectLoadListener->setTargetEffects(voices);
    sound->loadEffectsAsyncArray(voices);

    // The stored mute settings are applied before the music is started, so a player who muted it
    // is not greeted by it.
    UserDefault* settings = UserDefault::getInstance();
    if (settings->getIntegerForKey("isMuteEffect", 0) == 1) sound->muteEffect();
    if (settings->getIntegerForKey("isMuteBGM", 0) == 1) sound->muteBGM();
    sound->playBGM("top_sannpobiyori", true);
}

}  // namespace

SplashScene* SplashScene::create()
{
    return engine::initAutoreleased(new SplashScene(), &SplashScene::init);
}

Scene* SplashScene::scene()
{
    Scene* scene = Scene::create();
    SplashScene* layer = create();
    if (scene && layer) scene->addChild(layer);
    return scene;
}

void SplashScene::onEnter()
{
    Layer::onEnter();
    addChild(LayerColor::create(Color4B(255, 255, 255, 255)));
    Sprite* splash = Sprite::create("splash.png");
    // The fade-in action runs on this sprite and is what calls fadeinFinished. An empty sprite
    // therefore stands in for a missing picture; without one the scene would not move on to the
    // title.
    if (!splash) {
        devLog("splash: missing picture splash.png");
        splash = Sprite::create();
    }
    const Size win = Director::getInstance()->getWinSize();
    splash->setScale(1.0f);
    splash->setPosition(Point(win.width * 0.5f, win.height * 0.5f));
    splash->setOpacity(0);
    // fadeoutStart finds the picture again by this tag.
    addChild(splash, 0, int(getID()));
    splash->runAction(Sequence::create(
        FadeIn::create(kFadeInSeconds),
        tavishe::CCScheduleOnce::create(sel(&SplashScene::fadeinFinished), this, 0, false)));
}

void SplashScene::onExit()
{
    Layer::onExit();
    // update tests the timer for null, so dropping it here stops the countdown once the scene is
    // left.
    timer = nullptr;
}

void SplashScene::fadeinFinished(float)
{
    // The timer advances by the dt handed to update, so it does not fire while loadResources is
    // still busy in this same call.
    timer = engine::Timer::create(this, sel(&SplashScene::fadeoutStart), kWaitSeconds);
    scheduleUpdate();
    loadResources();
}

void SplashScene::update(float dt)
{
    if (timer) timer->update(dt);
}

void SplashScene::fadeoutStart(float)
{
    Node* splash = getChildByTag(int(getID()));
    if (!splash) return;
    // No fade-out runs on the picture itself; the visible change is the cross-fade made in
    // transition.
    splash->runAction(tavishe::CCScheduleOnce::create(sel(&SplashScene::transition), this, 0, false));
}

void SplashScene::transition(float)
{
    Scene* title = TitleScene::scene();
    // Without a title scene the splash stays up. Without a fade the title replaces it directly.
    if (!title) return;
    Scene* fade = TransitionCrossFade::create(kCrossFadeSeconds, title);
    Director::getInstance()->replaceScene(fade ? fade : title);
}

void SplashScene::loadResources()
{
    // Once per process: a later call (a recreated GL context) leaves the queue as it stands.
    if (!httpReqestQueue) {
        httpReqestQueue = new Array();
        if (Array* saved = getSavedHttpRequests()) {
            for (Object* request : *saved) httpReqestQueue->addObject(request);
            saved->release();
        }
    }

    // The seed has whole-second resolution, so two starts within the same second draw the same
    // lrand48 sequence.
    srand48(long(std::time(nullptr)));
    for (int i = 0; i < 3; ++i) lrand48();

    FileUtils* files = FileUtils::getInstance();
    if (VeskFacebookAgent::getInstance()->isLogIn()) {
        // The photo is skipped when isFriendIconIsMyVezu is set; the record below is read either
        // way.
        if (!isFriendIconIsMyVezu && files->isFileExist(FacebookScene::fbMeImagePath())) {
            Texture* picture = TextureCache::getInstance()->addImage(FacebookScene::fbMeImagePath());
            assignRetained(textureFBMe, picture);
        }
        if (files->isFileExist(FacebookScene::fbMePlistPath()))
            assignRetained(dictionaryFBMe, files->dictionaryWithContentsOfFile(FacebookScene::fbMePlistPath()));
    }
    // The default picture is loaded only when the slot is still empty: nobody is logged in, no
    // photo was saved, or the photo was skipped.
    if (!textureFBMe) retainTexture(textureFBMe, "mike_s02.png");
    retainTexture(g_bigPopTexture, "big_pop.png");
    buildIconMask();
    buildSoundTables();
}
