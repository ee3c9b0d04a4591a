// The splash scene: its timing in frame time, and the resource loader run again after a
// recreated GL context.
#include <string>

#include "BootFixture.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "core/boot/SplashScene.h"
#include "core/boot/TitleScene.h"
#include "engine/base/Array.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/network/HttpClient.h"
#include "engine/textures/TextureCache.h"

namespace {

// Fixture for tests that drive the splash by hand-stepped frames. It swaps the global server URL
// for a local one and puts the notification overlay into the director, so both must be set up
// again for each test.
class BootSplash : public BootTest {
protected:
    void SetUp() override
    {
        BootTest::SetUp();
        // The title at the end boots against nobody; its error popup is not looked at here.
        quilloryServerURL = "http://127.0.0.1:1";
        NotificationNode::installIntoDirector();
    }
    void TearDown() override
    {
        // Waiting comes first: a request sent by the title could otherwise finish while the base
        // fixture is taking down the state its reply would touch.
        engine::HttpClient::getInstance()->waitUntilIdle();
        BootTest::TearDown();
        // The URL is a global that outlives the test, so it is put back once no request is left to
        // use it.
        quilloryServerURL = kDefaultServerURL;
    }
    static bool inTransition()
    {
        // While a cross fade runs, the running scene is the transition itself. With no running
        // scene the cast yields null, so the answer is false.
        return dynamic_cast<engine::TransitionScene*>(engine::Director::getInstance()->getRunningScene()) != nullptr;
    }
};

TEST_F(BootSplash, FadesInWaitsTwoSecondsOfFrameTimeThenCrossFadesToTheTitle)
{
    director()->runWithScene(SplashScene::scene());
    // Each one-shot hop (action to selector to scene change) costs a frame, hence the slack.
    constexpr float dt = 1.f / 60;
    // Five frames of 1/60 second allow about 0.083 seconds either way.
    constexpr float slack = 5 * dt;
    float t = 0, fadedIn = -1, crossFade = -1, title = -1;
    bool shot = false;
    // The loop stops at the title or after five seconds of stepped time. A moment that was not
    // reached keeps its -1 and fails the matching ASSERT_GT below.
    while (t < 5 && title < 0) {
        step(dt);
        t += dt;
        auto* splash = runningLayer<SplashScene>();
        // A non-null timer is the sign that the fade-in is over and the wait has begun.
        if (fadedIn < 0 && splash && splash->getTimer()) fadedIn = t;
        if (!shot && fadedIn > 0 && t >= fadedIn + 0.5f) {
            EXPECT_TRUE(harness().savePNG(screenshotPath("splash.png")));
            shot = true;
        }
        if (crossFade < 0 && inTransition()) crossFade = t;
        // The title counts only once the transition has ended, so title minus crossFade spans the
        // whole cross fade.
        if (title < 0 && !inTransition() && runningLayer<TitleScene>()) title = t;
    }
    ASSERT_GT(fadedIn, 0);
    EXPECT_NEAR(fadedIn, SplashScene::kFadeInSeconds, slack);
    ASSERT_GT(crossFade, 0);
    // Each phase is measured from the end of the one before, so lateness in one does not add up in
    // the next.
    EXPECT_NEAR(crossFade - fadedIn, SplashScene::kWaitSeconds, slack);
    ASSERT_GT(title, 0);
    EXPECT_NEAR(title - crossFade, SplashScene::kCrossFadeSeconds, slack);
}

TEST_F(BootSplash, ALongFrameAfterTheLoadStartsTheFadeOutOnTheNextFrame)
{
    director()->runWithScene(SplashScene::scene());
    run(12, 0.05f);  // faded in
    ASSERT_NE(runningLayer<SplashScene>()->getTimer(), nullptr);
    // 2.5 seconds exceeds the whole wait, so this single step uses it up.
    step(2.5f);       // the frame that carried a long load
    step(0.05f);      // the one-shot transition call runs
    step(0.05f);
    EXPECT_TRUE(inTransition());
}

TEST_F(BootSplash, LoadingAgainKeepsTheQueueAndReleasesWhatItRetainedBefore)
{
    installUserInfo(R"({"udid":"u1","life_num":3})");
    saveUserInfo(userInfo);
    SplashScene::loadResources();
    ASSERT_NE(httpReqestQueue, nullptr);
    ASSERT_EQ(httpReqestQueue->count(), 1u) << "the saved update is queued";
    // Kept only to compare addresses: the second load must leave this very object in the queue,
    // not an equal copy.
    engine::Object* queued = httpReqestQueue->objectAtIndex(0);
    ASSERT_NE(roundedRectTexture, nullptr);
    // This reference keeps the first mask alive after the loader drops it, so its count can still
    // be read and its address cannot be reused by the new mask. A count of 2 here must read 1
    // afterwards.
    engine::Ref<engine::Texture> firstMask(roundedRectTexture);
    const unsigned maskRefs = firstMask->retainCount();
    const unsigned fbRefs = textureFBMe ? textureFBMe->retainCount() : 0;
    engine::Texture* bigPop = engine::TextureCache::getInstance()->addImage("big_pop.png");
    // Taken after the first load, so an unchanged count later means the second load balanced its
    // retains with releases.
    const unsigned bigPopRefs = bigPop ? bigPop->retainCount() : 0;

    SplashScene::loadResources();
    ASSERT_EQ(httpReqestQueue->count(), 1u);
    EXPECT_EQ(httpReqestQueue->objectAtIndex(0), queued);
    ASSERT_NE(roundedRectTexture, nullptr);
    EXPECT_NE(roundedRectTexture, firstMask.get()) << "the mask is rebuilt";
    EXPECT_EQ(firstMask->retainCount(), maskRefs - 1) << "the old mask was let go";
    if (textureFBMe) {
        EXPECT_EQ(textureFBMe->retainCount(), fbRefs);
    }
    if (bigPop) {
        EXPECT_EQ(bigPop->retainCount(), bigPopRefs);
    }
}

TEST_F(BootSplash, StoredMuteSilencesTheTitleMusicFromTheStart)
{
    // Stored before the load, because loadResources is what carries the setting over to the sound
    // manager.
    engine::UserDefault::getInstance()->setIntegerForKey("isMuteBGM", 1);
    SplashScene::loadResources();
    EXPECT_TRUE(SoundManager::getInstance()->getIsMuteBGM());
    EXPECT_FALSE(SoundManager::getInstance()->getIsMuteEffect());
}

TEST_F(BootSplash, TheVoicesAreTheTargetsOfTheLoadListener)
{
    SplashScene::loadResources();
    ASSERT_NE(vezuEffectLoadListener, nullptr);
    engine::Array* targets = vezuEffectLoadListener->getTargetEffects();
    ASSERT_NE(targets, nullptr);
    ASSERT_EQ(targets->count(), 21u);
    EXPECT_EQ(static_cast<engine::String*>(targets->objectAtIndex(0))->str(), "cat001");
    // Names count from one and indices from zero, so index 20 holds cat021.
    EXPECT_EQ(static_cast<engine::String*>(targets->objectAtIndex(20))->str(), "cat021");
}

// The icon mask the map's highlight draws: an opaque rounded rectangle of the icon size whose
// corners stay transparent.
TEST_F(BootSplash, TheIconMaskIsARoundedRectangleOfTheIconSize)
{
    SplashScene::loadResources();
    ASSERT_NE(roundedRectTexture, nullptr);
    const float w = float(iconSizeWidth), h = float(iconSizeHeight);
    EXPECT_EQ(roundedRectTexture->getContentSize(), engine::Size(w, h));
    engine::Scene* scene = engine::Scene::create();
    engine::Sprite* mask = engine::Sprite::createWithTexture(roundedRectTexture);
    // With the anchor at the corner, mask point (x, y) lands at origin + (x, y), which the probes
    // below rely on.
    mask->setAnchorPoint(engine::Point(0, 0));
    const engine::Point origin(100, 100);
    mask->setPosition(origin);
    scene->addChild(mask);
    director()->runWithScene(scene);
    step();
    const engine::Color3B blue(0, 0, 255), ground(0, 0, 0);
    // The edge midpoints prove the shape fills its full size. For circular corners, (15, 15) is
    // covered only while the radius stays below about 51.
    for (const engine::Point& inside : {engine::Point(w * 0.5f, h * 0.5f), engine::Point(1.5f, h * 0.5f),
                                        engine::Point(w - 1.5f, h * 0.5f), engine::Point(w * 0.5f, 1.5f),
                                        engine::Point(w * 0.5f, h - 1.5f), engine::Point(15, 15)})
        EXPECT_TRUE(rgbNear(origin + inside, blue, 2));
    // A point 1.5 in from both sides is left bare only if the corner radius exceeds about 5.1, so
    // square corners fail here.
    for (const engine::Point& corner : {engine::Point(1.5f, 1.5f), engine::Point(w - 1.5f, 1.5f),
                                        engine::Point(1.5f, h - 1.5f), engine::Point(w - 1.5f, h - 1.5f)})
        EXPECT_TRUE(rgbNear(origin + corner, ground, 2)) << "a rounded corner";
}

}  // namespace
