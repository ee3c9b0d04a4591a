/*
 * Sets up the engine at launch and passes the app's moves to the background and back on to the
 * rest of the game. The launch order matters: the GL view's frame decides the design size, a debug
 * size can still change the resource folder, and search paths and texture format follow, so that
 * the splash scene, run last, finds them in place. A separate event, posted after the GL context
 * was recreated, restarts the ads and reloads shared resources through the listeners. Another
 * listener collects the keys of finished sound effects.
 */
#include "core/boot/GameApplication.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>

#include "core/AppVersionCheck.h"
#include "core/Globals.h"
#include "core/VeskHttpClient.h"
#include "core/boot/SplashScene.h"
#include "core/helpers/CommonHelpers.h"
#include "core/overlay/NotificationNode.h"
#include "core/platform/AppVersion.h"
#include "core/platform/NativeCodeAD.h"
#include "core/sound/SoundManager.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpClient.h"
#include "engine/textures/Texture.h"
#include "library/ui/CCPScaleUtil.h"

using namespace engine;

// Set by the renderer-init entry (core/boot/GameEntry.cpp) before the first launch.
GLView* takePendingGameGLView();

// ---- GameApplication ------------------------------------------------------------------------

Size GameApplication::designSizeForFrame(const Size& frame)
{
    const float longer = std::max(frame.width, frame.height);
    const float shorter = std::min(frame.width, frame.height);
    // Orientation does not matter: 2048 by 1536 gives 1.33 and a height of 1024, 800 by 480 gives
    // 1.67 and 1080, 1920 by 1080 gives 1.78 and 1136. A side of 0 gives ratio 0 and so 1024.
    const float ratio = shorter > 0 ? longer / shorter : 0;
    float height = 1136;
    if (ratio <= 1.6f)
        height = 1024;
    else if (ratio <= 1.7f)
        height = 1080;
    return Size(640, height);
}

float GameApplication::getAspectRatio()
{
    GLView* view = Director::getInstance()->getOpenGLView();
    if (!view) return 0;
    const Size frame = view->getFrameSize();
    return frame.width > 0 ? frame.height / frame.width : 0;
}

bool GameApplication::applicationDidFinishLaunching()
{
    // Version gates.
    appVersion = AppVersion::get();
    isShowMovieAdMouse = checkAppVersionIsEqualOrHigher(adfurikunAddVersion.c_str());
    // The higher version is tested first, since a 1.5 app would pass the 1.4 test too. Below 1.4
    // maxStageNo keeps its value.
    if (checkAppVersionIsEqualOrHigher("1.5"))
        maxStageNo = maxStageNo_v1_5;
    else if (checkAppVersionIsEqualOrHigher("1.4"))
        maxStageNo = maxStageNo_v1_4;

    srand48(long(std::time(nullptr)));
    for (int i = 0; i < 5; ++i) lrand48();

    UserDefault* settings = UserDefault::getInstance();
    if (debug_show_test_page) {
        // An absent or zero entry leaves the built-in interval alone.
        const float life = settings->getFloatForKey("lifeInterval", 0);
        const float lock = settings->getFloatForKey("stageLockInterval", 0);
        if (life > 0) lifeInterval = life;
        if (lock > 0) stageLockInterval = lock;
    }

    Director* director = Director::getInstance();
    // The take hands the pending reference to this function, which gives it up after the director
    // has the view.
    if (GLView* pending = takePendingGameGLView()) {
        director->setOpenGLView(pending);
        pending->release();
    }
    GLView* view = director->getOpenGLView();
    const Size frame = view ? view->getFrameSize() : Size();

    VeskHttpClient::getInstance()->send(nullptr);
    HttpClient::getInstance()->setTimeoutForRead(30);
    HttpClient::getInstance()->setTimeoutForConnect(30);

    Size design = designSizeForFrame(frame);
    std::string root = "images/hd";
    if (debug_winsize_controll) {
        design = Size(debug_winsize_width, debug_winsize_height);
        if ((design.width == 320 && design.height == 480) || (design.width == 480 && design.height == 320)) {
            root = "images/sd";
            isIphoneSD = true;
        }
        // These are globals halved in place, so a second run would halve them again.
        if (isIphoneSD) {
            iconSizeWidth /= 2;
            iconSizeHeight /= 2;
        }
    }
    if (view) view->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::kShowAll);

    // Has to follow the debug branch, which can still switch root, and precede the creation of the
    // splash scene.
    FileUtils::getInstance()->setSearchPaths({root, root + "/mongon", root + "/catroom", root + "/cutin"});

    // RGBA4444 takes 16 bits per pixel instead of 32, at the cost of colour depth.
    if (isLowSpecDevice()) Texture::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);

    ADInitializer::getInstance()->initializeAD();
    // initializeAD ends with displayADynamic(true), so this call has to come after it. When the GL
    // context is recreated the same method runs without this step, and the display stays on.
    VeskExt::NativeCodeAD::displayADynamic(false);
    VeskExt::NativeCodeAD::notificationConversionVeskcon();

    // The default of 1 marks the first launch: startMAT gets false then, and true on later
    // launches, because the flag is set to 0 below after it was read.
    const int firstBoot = settings->getIntegerForKey("isFirstBoot", 1);
    VeskExt::NativeCodeAD::startMAT(firstBoot == 0);
    VeskExt::NativeCodeAD::resumeMAT();
    settings->setIntegerForKey("isFirstBoot", 0);
    settings->flush();

    director->setDisplayStats(debug_show_fps == 1);
    director->setAnimationInterval(1.0 / 60);

    tavishe::CCPScaleUtil::initWithDisplaySize(640, 1024, design.width, design.height);

    NotificationNode::installIntoDirector();

    if (Scene* splash = SplashScene::scene()) director->runWithScene(splash);
    return true;
}

void GameApplication::applicationDidEnterBackground()
{
    // Posted before the director pauses, so that running timers first write the moment of leaving
    // to their files.
    NotificationCenter::getInstance()->postNotification(notificationName_appComeToBackground);
    Director::getInstance()->pause();
    SoundManager::getInstance()->pauseBGM();
    if (isPauseSoundsOnBackground) SoundManager::getInstance()->pauseAllEffects();
}

void GameApplication::applicationWillEnterForeground()
{
    Director::getInstance()->resume();
    SoundManager::getInstance()->resumeBGM();
    SoundManager::getInstance()->resumeAllEffects();
    // Clearing this flag spares the effects for one trip to the background; the return sets it
    // again.
    isPauseSoundsOnBackground = true;
    // Timers add their time away on this notification and subtract it in their next update. It is
    // not kEventComeToForeground, which follows a recreated GL context.
    NotificationCenter::getInstance()->postNotification(notificationName_appComeToForeground);
    VeskExt::NativeCodeAD::resumeMAT();
}

// ---- ADInitializer --------------------------------------------------------------------------

ADInitializer* ADInitializer::getInstance()
{
    static ADInitializer* instance = new ADInitializer();  // never freed
    return instance;
}

ADInitializer::ADInitializer()
{
    NotificationCenter::getInstance()->addObserver(this, sel(&ADInitializer::initializeAD), kEventComeToForeground);
}

ADInitializer::~ADInitializer() { NotificationCenter::getInstance()->removeAllObservers(this); }

void ADInitializer::initializeAD(Object*)
{
    VeskExt::NativeCodeAD::initADynamic();
    VeskExt::NativeCodeAD::initVeskcon();
    VeskExt::NativeCodeAD::initBead();
    VeskExt::NativeCodeAD::displayADynamic(true);
    VeskExt::NativeCodeAD::nonDisplayVeskcon();
}

// ---- AppLifeCycleListener -------------------------------------------------------------------

AppLifeCycleListener::AppLifeCycleListener()
{
    NotificationCenter* nc = NotificationCenter::getInstance();
    nc->addObserver(this, sel(&AppLifeCycleListener::listenToForeground), kEventComeToForeground);
    nc->addObserver(this, sel(&AppLifeCycleListener::listenToBackground), kEventComeToBackground);
}

AppLifeCycleListener::~AppLifeCycleListener() { NotificationCenter::getInstance()->removeAllObservers(this); }

// nativeInit reloads shaders and textures before it posts this event, so the shared resources are
// rebuilt after them.
void AppLifeCycleListener::listenToForeground(Object*) { SplashScene::loadResources(); }

void AppLifeCycleListener::listenToBackground(Object*) {}

// ---- VezuEffectLoadListener -----------------------------------------------------------------

VezuEffectLoadListener::VezuEffectLoadListener() : loadedEffects(new Array())
{
    NotificationCenter::getInstance()->addObserver(this, sel(&VezuEffectLoadListener::soundManager_loadEffect_finished),
                                                   "soundManager_loadEffect_finished");
}

VezuEffectLoadListener::~VezuEffectLoadListener()
{
    NotificationCenter::getInstance()->removeAllObservers(this);
    safeRelease(loadedEffects);
    safeRelease(targetEffects);
}

void VezuEffectLoadListener::setTargetEffects(Array* keys)
{
    if (!keys || keys->count() == 0) return;
    // Filled before the old array is released, so the current target array can itself be passed
    // in. The key objects are shared, and loadedEffects keeps what it has already recorded.
    Array* copy = new Array();
    for (Object* key : *keys) copy->addObject(key);
    safeRelease(targetEffects);
    targetEffects = copy;
}

void VezuEffectLoadListener::soundManager_loadEffect_finished(Object* path)
{
    auto* text = dynamic_cast<String*>(path);
    if (!targetEffects || !text) return;
    // Reduces a path to its key: "Sounds/cat_01.mp3" becomes "cat_01". Each part is removed
    // wherever it occurs; the search goes on at the same position because the erase has moved the
    // rest up.
    std::string key = text->str();
    for (const char* part : {".mp3", ".ogg", "Sounds/"}) {
        const std::string p(part);
        for (size_t at = key.find(p); at != std::string::npos; at = key.find(p, at)) key.erase(at, p.size());
    }
    for (Object* o : *targetEffects) {
        auto* target = dynamic_cast<String*>(o);
        if (target && target->str() == key) {
            loadedEffects->addObject(String::create(key));
            return;
        }
    }
}
