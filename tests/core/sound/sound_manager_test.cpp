// SoundManager and Effect on a recording sound backend (no audio device) and the desktop
// stand-in of the asynchronous Java player.
#include <memory>
#include <string>
#include <vector>

#include "core/Globals.h"
#include "core/platform/JniExports.h"
#include "core/sound/Effect.h"
#include "core/sound/SoundActions.h"
#include "core/sound/SoundManager.h"
#include "core/sound/VeskAsyncSound.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Node.h"
#include "engine/sound/SoundEngine.h"
#include "support/EngineTest.h"
#include "platform/desktop/AsyncSoundStandIn.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/JavaRegistry.h"

#include "../platform/NotificationProbe.h"

namespace {

using platform::desktop::DesktopJava;

constexpr char kPlayer[] = "helper/CCAsyncSEPlayer";
// Falls between three frames (0.05 s) and four (about 0.067 s), so a test can stand just before or
// just after the end of the cool-down by counting frames.
constexpr float kInterval = 0.0625f;
// Length of one step() in seconds. The frame counts below are derived from it, so it has to agree
// with the step of the base fixture.
constexpr float kFrame = 1.f / 60;

// Music can also end on its own here.
class Backend : public engine::RecordingSoundBackend {
public:
    // Set by a test to imitate a track running out without a stop call. It overrides the playing
    // state of the recording base class until the next playMusic().
    bool ended = false;
    bool isMusicPlaying() override { return !ended && RecordingSoundBackend::isMusicPlaying(); }
    void playMusic(const std::string& path, bool loop) override
    {
        // Cleared before the base class records the play. If it stayed set, a new track would
        // still count as finished and the manager would report no current music.
        ended = false;
        RecordingSoundBackend::playMusic(path, loop);
    }
};

// Builds the same small world for each test: a recording backend under the sound engine, the
// desktop Java player, and a new SoundManager with five effects and two tracks registered. Tests
// drive the manager through sm(), advance time with step() and run(), then read what reached the
// backend or the Java log. Engine, manager, Java log and class registry are process-wide
// singletons, so set-up and tear-down both clear state that could leak into the next test.
class SoundManagerTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        listJniExports();
        DesktopJava::instance().reset();
        DesktopJava::instance().install();
        // Ownership moves to the engine; the test keeps a raw pointer for reading the log and
        // setting the ended flag. The cast relies on setBackend() returning the backend it was
        // just given.
        backend = static_cast<Backend*>(engine::SoundEngine::getInstance()->setBackend(std::make_unique<Backend>()));
        // Drops a manager left by earlier code, with its registrations and mute flags. The next
        // sm() call creates the one this test uses.
        SoundManager::purgeInstance();
        // As the splash scene registers them.
        for (const char* key : {"cat001", "cat002", "cat005", "stage_clear"}) {
            const std::string path = std::string("Sounds/") + key + ".ogg";
            // Arguments are path, key, volume and replay interval. For "cat001" the path becomes
            // "Sounds/cat001.ogg", the form in which the backend and the Java player later see it.
            sm()->setEffect(path.c_str(), key, 0.5f, kInterval);
        }
        // Its volume differs from the 0.5 of the other effects, so a test can tell whose volume
        // was applied last.
        sm()->setEffect("Sounds/button_cat_like1a.ogg", "button_cat_like1a", 0.25f, kInterval);
        sm()->setBGM("Sounds/top_sannpobiyori.ogg", "top_sannpobiyori");
        sm()->setBGM("Sounds/stage_honwakapuppu.ogg", "stage_honwakapuppu");
    }
    void TearDown() override
    {
        SoundManager::purgeInstance();
        DesktopJava::instance().reset();
        platform::desktop::JavaRegistry::getInstance()->resetForTests();
        EngineLogicTest::TearDown();
    }
    // Looks the instance up on each call instead of keeping it, because a test may purge the
    // manager halfway and must then reach the new one.
    static SoundManager* sm() { return SoundManager::getInstance(); }
    static DesktopJava& java() { return DesktopJava::instance(); }
    static engine::UserDefault* settings() { return engine::UserDefault::getInstance(); }

    static engine::Array* keys(std::initializer_list<const char*> names)
    {
        engine::Array* a = engine::Array::create();
        for (const char* n : names) a->addObject(engine::String::create(n));
        return a;
    }
    // Copies the keys of finished loads into plain strings, in the order the manager holds them,
    // so tests can compare whole lists. The cast requires each element to be an engine::String.
    static std::vector<std::string> loaded()
    {
        std::vector<std::string> out;
        for (engine::Object* o : *sm()->getLoadedEffects()) out.push_back(static_cast<engine::String*>(o)->str());
        return out;
    }

    Backend* backend = nullptr;
};

// ---- the replay throttle -------------------------------------------------------------------

TEST_F(SoundManagerTest, ASecondPlayWithinTheIntervalIsRefused)
{
    const int first = sm()->playEffect("cat001", false);
    EXPECT_GT(first, 0);
    // A refused play returns -1 and reaches no player, which is why the play count further down is
    // still one after two refusals.
    EXPECT_EQ(sm()->playEffect("cat001", false), -1);
    run(3);  // 0.05 s: still cooling down
    EXPECT_EQ(sm()->playEffect("cat001", false), -1);
    EXPECT_EQ(backend->playCount("Sounds/cat001.ogg", false), 1u);
    step();  // 0.067 s
    const int second = sm()->playEffect("cat001", false);
    EXPECT_GT(second, first);
    // The effect's key is the sound id of its latest accepted play. stopEffect() depends on it.
    EXPECT_EQ(sm()->getEffect("cat001")->getKey(), second);
    // Each key cools down on its own.
    EXPECT_GT(sm()->playEffect("cat002", false), 0);
}

TEST_F(SoundManagerTest, ALoopingPlayIgnoresTheCoolDown)
{
    EXPECT_GT(sm()->playEffect("cat001", false), 0);
    // Same frame as the one-shot before it, so the cool-down is certainly still running; the loop
    // flag alone lets this play through.
    EXPECT_GT(sm()->playEffect("cat001", true), 0);
    EXPECT_EQ(backend->playCount("Sounds/cat001.ogg", true), 1u);
}

TEST_F(SoundManagerTest, AnEffectRestsFiveSecondsAfterItsCoolDown)
{
    Effect* e = sm()->getEffect("cat001");
    EXPECT_FALSE(e->getIsScheduled());
    sm()->playEffect("cat001", false);
    EXPECT_TRUE(e->getIsScheduled());
    EXPECT_TRUE(e->isMute());
    // 4.9625 s at 60 frames per second is cut down to 297 frames, or 4.95 s. The cool-down is long
    // over, yet the effect is still scheduled.
    run(static_cast<int>((kInterval + 4.9f) / kFrame));
    EXPECT_TRUE(e->getIsScheduled());
    EXPECT_FALSE(e->isMute());
    // About 0.2 s more brings the total past 5.0625 s, the interval plus the five seconds of rest.
    run(static_cast<int>(0.2f / kFrame));
    EXPECT_FALSE(e->getIsScheduled());
    EXPECT_LE(e->getCoolDown(), 0.f);
    // The counter may overshoot zero by less than one frame: 0.0625 s minus four frames is about
    // -0.004. A value near -5 would mean it had kept counting through the rest; the small extra
    // margin absorbs float rounding.
    EXPECT_GT(e->getCoolDown(), -kFrame - 1e-4f);
    // Idle now: a play schedules it again.
    sm()->playEffect("cat001", false);
    EXPECT_TRUE(e->getIsScheduled());
}

TEST_F(SoundManagerTest, EachPlaySetsTheSharedEffectsVolume)
{
    sm()->playEffect("button_cat_like1a", false);
    // The volume belongs to the engine and not to the single sound, so the latest play decides it
    // for all engine effects.
    EXPECT_FLOAT_EQ(engine::SoundEngine::getInstance()->getEffectsVolume(), 0.25f);
    sm()->playEffect("cat001", false);
    EXPECT_FLOAT_EQ(engine::SoundEngine::getInstance()->getEffectsVolume(), 0.5f);
}

TEST_F(SoundManagerTest, ZeroEffectsVolumeRefusesOnlyOneShotPlays)
{
    engine::SoundEngine::getInstance()->setEffectsVolume(0);
    // The effect's own volume is 0.5, so the check has to read the shared volume before the play
    // overwrites it; otherwise this one-shot would get through.
    EXPECT_EQ(sm()->playEffect("cat001", false), -1);
    EXPECT_GT(sm()->playEffect("cat001", true), 0);
}

TEST_F(SoundManagerTest, UnknownKeysAreIgnoredEverywhere)
{
    // Removes anything recorded during set-up, so the emptiness check below covers just the calls
    // with unknown keys.
    backend->clear();
    EXPECT_EQ(sm()->playEffect("cat999", false), -1);
    EXPECT_EQ(sm()->playEffect(nullptr, true), -1);
    sm()->stopEffect("cat999");
    sm()->loadEffect("cat999");
    sm()->unloadEffect("cat999");
    sm()->loadEffectAsync("cat999");
    sm()->playBGM("no_such_music", true);
    sm()->loadBGM("no_such_music");
    EXPECT_TRUE(backend->calls().empty());
    EXPECT_TRUE(java().calls().empty());
    // Stopping an effect that never played stops nothing.
    sm()->stopEffect("cat001");
    EXPECT_EQ(backend->count("stopEffect"), 0u);
}

TEST_F(SoundManagerTest, StopEffectStopsItsLastSound)
{
    sm()->playEffect("cat001", false);
    // Four frames, about 0.067 s, outlast the 0.0625 s interval. Without them the second play
    // would be refused and return -1 instead of a new id.
    run(4);
    const int last = sm()->playEffect("cat001", false);
    sm()->stopEffect("cat001");
    ASSERT_EQ(backend->count("stopEffect"), 1u);
    EXPECT_EQ(backend->calls().back().id, static_cast<unsigned>(last));
}

// ---- mute settings ---------------------------------------------------------------------------

TEST_F(SoundManagerTest, MutedEffectsPlayNothingAndUnmutingRestartsNothing)
{
    auto muted = probe(notificationName_onEffectMuted);
    auto unmuted = probe(notificationName_onEffectUnMuted);
    sm()->playEffect("cat001", true);
    sm()->muteEffect();
    EXPECT_TRUE(sm()->getIsMuteEffect());
    EXPECT_EQ(backend->count("stopAllEffects"), 1u);
    EXPECT_EQ(muted->count(), 1u);
    sm()->muteEffect();
    // A repeated mute posts no second notification, because the stored setting already reads 1 by
    // then.
    EXPECT_EQ(muted->count(), 1u);

    backend->clear();
    // This key has not been played before, so a cool-down cannot explain the refusal. The looping
    // play on the next line is refused as well, although loops bypass both the cool-down and the
    // zero volume check.
    EXPECT_EQ(sm()->playEffect("cat002", false), -1);
    EXPECT_EQ(sm()->playEffect("cat002", true), -1);
    sm()->resumeAllEffects();
    sm()->unMuteEffect();
    EXPECT_FALSE(sm()->getIsMuteEffect());
    EXPECT_EQ(unmuted->count(), 1u);
    EXPECT_EQ(backend->count("playEffect"), 0u);
    EXPECT_EQ(backend->count("resumeAllEffects"), 0u);
}

TEST_F(SoundManagerTest, TheMuteChoiceIsStoredAndSurvivesARestart)
{
    sm()->muteBGM();
    sm()->muteEffect();
    settings()->resetForTests();  // the store is read back from its file
    // The default passed in is the opposite of the expected value, here and in the checks below,
    // so a key missing from the file would fail the test instead of passing by accident.
    EXPECT_EQ(settings()->getIntegerForKey("isMuteBGM", 0), 1);
    EXPECT_EQ(settings()->getIntegerForKey("isMuteEffect", 0), 1);
    sm()->unMuteBGM();
    settings()->resetForTests();
    EXPECT_EQ(settings()->getIntegerForKey("isMuteBGM", 1), 0);
    // Unmuting the music leaves the stored choice for effects alone; the two settings are
    // independent.
    EXPECT_EQ(settings()->getIntegerForKey("isMuteEffect", 0), 1);
}

TEST_F(SoundManagerTest, MutingWhileTheSettingAlreadyReadsOneStopsButPostsNothing)
{
    // The launch applies stored choices this way.
    settings()->setIntegerForKey("isMuteBGM", 1);
    settings()->setIntegerForKey("isMuteEffect", 1);
    auto bgmMuted = probe(notificationName_onBGMMuted);
    auto effectMuted = probe(notificationName_onEffectMuted);
    // The music starts although the stored setting is already 1: the manager goes by its own flag,
    // which muteBGM() sets, and not by the store.
    sm()->playBGM("top_sannpobiyori", true);
    ASSERT_TRUE(sm()->isBGMPlaying());
    sm()->muteBGM();
    sm()->muteEffect();
    EXPECT_FALSE(sm()->isBGMPlaying());
    EXPECT_EQ(sm()->getCurrentBGM(), "");
    // Notifications mark a change of the stored setting. It was 1 before the call, so listeners
    // hear nothing even though the music did stop.
    EXPECT_EQ(bgmMuted->count(), 0u);
    EXPECT_EQ(effectMuted->count(), 0u);
}

TEST_F(SoundManagerTest, UnmutingTheMusicPostsAndMutedMusicNeitherPlaysNorResumes)
{
    auto unmuted = probe(notificationName_onBGMUnMuted);
    sm()->muteBGM();
    // Muting may itself reach the backend, so the log is cleared before checking that play and
    // resume add nothing to it.
    backend->clear();
    sm()->playBGM("top_sannpobiyori", true);
    sm()->resumeBGM();
    EXPECT_TRUE(backend->calls().empty());
    sm()->unMuteBGM();
    EXPECT_EQ(unmuted->count(), 1u);
    EXPECT_FALSE(sm()->isBGMPlaying()) << "unmuting starts nothing; the scenes restart their music on \"31\"";
}

// ---- music -------------------------------------------------------------------------------

TEST_F(SoundManagerTest, MusicPlaysByKeyAndTheCurrentKeyFollowsThePlayer)
{
    sm()->playBGM("top_sannpobiyori", true);
    EXPECT_EQ(backend->calls().back().op, "playMusic");
    EXPECT_EQ(backend->calls().back().path, "Sounds/top_sannpobiyori.ogg");
    EXPECT_TRUE(backend->calls().back().loop);
    EXPECT_EQ(sm()->getCurrentBGM(), "top_sannpobiyori");
    backend->ended = true;  // the music ended on its own
    // The manager asks whether music is playing before it reports a key, so a finished track
    // yields an empty string without any stopBGM().
    EXPECT_EQ(sm()->getCurrentBGM(), "");
    sm()->playBGM("stage_honwakapuppu", false);
    // Works because the new play clears the backend's ended flag; the key would otherwise still
    // read as empty.
    EXPECT_EQ(sm()->getCurrentBGM(), "stage_honwakapuppu");
    sm()->stopBGM();
    EXPECT_EQ(sm()->getCurrentBGM(), "");
    sm()->loadBGM("top_sannpobiyori");
    EXPECT_EQ(backend->count("preloadMusic", "Sounds/top_sannpobiyori.ogg"), 1u);
}

TEST_F(SoundManagerTest, PauseBGMPausesOnlyPlayingMusic)
{
    sm()->pauseBGM();
    EXPECT_EQ(backend->count("pauseMusic"), 0u);
    sm()->playBGM("top_sannpobiyori", true);
    sm()->pauseBGM();
    EXPECT_EQ(backend->count("pauseMusic"), 1u);
    sm()->resumeBGM();
    EXPECT_EQ(backend->count("resumeMusic"), 1u);
}

// ---- the asynchronous Java player ------------------------------------------------------------

TEST_F(SoundManagerTest, AsyncArraySendsOneListOfRegisteredPaths)
{
    sm()->loadEffectsAsyncArray(keys({"cat001", "cat002"}));
    ASSERT_EQ(java().count(kPlayer, "preloadEffectAsyncArray"), 1u);
    // The whole batch travels as one string, paths joined by commas in array order, and not as one
    // call per file.
    EXPECT_EQ(java().last(kPlayer, "preloadEffectAsyncArray")->text(0), "Sounds/cat001.ogg,Sounds/cat002.ogg");
    // The flag is set as soon as the request goes out, before any file has finished loading. It is
    // what later routes plays of this effect to the Java player.
    EXPECT_TRUE(sm()->getEffect("cat001")->getIsAsyncLoaded());
    EXPECT_TRUE(sm()->getEffect("cat002")->getIsAsyncLoaded());
    EXPECT_FALSE(sm()->getEffect("cat005")->getIsAsyncLoaded());

    // Unregistered keys are skipped; an empty list or array sends nothing.
    sm()->loadEffectsAsyncArray(keys({"cat005", "nope", "stage_clear"}));
    EXPECT_EQ(java().last(kPlayer, "preloadEffectAsyncArray")->text(0), "Sounds/cat005.ogg,Sounds/stage_clear.ogg");
    sm()->loadEffectsAsyncArray(keys({"nope"}));
    sm()->loadEffectsAsyncArray(keys({}));
    sm()->loadEffectsAsyncArray(nullptr);
    // Still two: the last three calls had no registered key to send, and a null array is accepted.
    EXPECT_EQ(java().count(kPlayer, "preloadEffectAsyncArray"), 2u);
}

TEST_F(SoundManagerTest, AsyncEffectsPlayThroughTheJavaPlayerWithTheirVolume)
{
    sm()->loadEffectAsync("button_cat_like1a");
    ASSERT_EQ(java().count(kPlayer, "preloadEffectAsync"), 1u);
    EXPECT_EQ(java().last(kPlayer, "preloadEffectAsync")->text(0), "Sounds/button_cat_like1a.ogg");
    // Clears the preload call so that indexes 0 and 1 below are the calls made by the play itself.
    java().clearCalls();
    backend->clear();

    const int id = sm()->playEffect("button_cat_like1a", false);
    ASSERT_EQ(java().calls().size(), 2u);
    // The volume has to arrive before the play call, or the sound would start at the volume of
    // whichever effect came before.
    EXPECT_EQ(java().calls()[0].method, "setEffectsVolumeStatic");
    EXPECT_FLOAT_EQ(java().calls()[0].args[0].asFloat(), 0.25f);
    EXPECT_EQ(java().calls()[1].method, "playEffectStatic");
    EXPECT_EQ(java().calls()[1].text(0), "Sounds/button_cat_like1a.ogg");
    EXPECT_FALSE(java().calls()[1].args[1].asBool());
    EXPECT_GT(id, 0);
    EXPECT_EQ(sm()->getEffect("button_cat_like1a")->getKey(), id);
    // The throttle holds for the Java player too.
    EXPECT_EQ(sm()->playEffect("button_cat_like1a", false), -1);
}

TEST_F(SoundManagerTest, FinishedLoadsAddTheirKeysFailuresIncluded)
{
    sm()->loadEffectsAsyncArray(keys({"cat001", "cat002"}));
    // Requesting a load adds no key. Keys are added when the finished notification arrives, here
    // one frame later.
    EXPECT_TRUE(loaded().empty());
    step();  // the stand-in reports each file; neither exists here, so both "fail"
    EXPECT_EQ(loaded(), (std::vector<std::string>{"cat001", "cat002"}));

    // An absolute path still finds its effect: this one ends in the registered
    // "Sounds/cat005.ogg", so "cat005" is added. The unregistered path and the post without an
    // object add nothing.
    engine::NotificationCenter::getInstance()->postNotification(
        kSoundManagerLoadEffectFinished, engine::String::create("/data/app/assets/Sounds/cat005.ogg"));
    engine::NotificationCenter::getInstance()->postNotification(kSoundManagerLoadEffectFinished,
                                                                engine::String::create("Sounds/unknown.ogg"));
    engine::NotificationCenter::getInstance()->postNotification(kSoundManagerLoadEffectFinished);
    EXPECT_EQ(loaded(), (std::vector<std::string>{"cat001", "cat002", "cat005"}));
}

TEST_F(SoundManagerTest, LoadEffectPreloadsThenPostsThePath)
{
    auto finished = probe(kSoundManagerLoadEffectFinished);
    sm()->loadEffect("stage_clear");
    EXPECT_EQ(backend->count("preloadEffect", "Sounds/stage_clear.ogg"), 1u);
    EXPECT_EQ(finished->posts, std::vector<std::string>{"Sounds/stage_clear.ogg"});
    // The key is present without running a frame, since the synchronous load posts its
    // notification within the call.
    EXPECT_EQ(loaded(), std::vector<std::string>{"stage_clear"});
    sm()->unloadEffect("stage_clear");
    EXPECT_EQ(backend->count("unloadEffect", "Sounds/stage_clear.ogg"), 1u);
}

TEST_F(SoundManagerTest, PauseAndResumeActOnBothPlayers)
{
    sm()->pauseAllEffects();
    EXPECT_EQ(backend->count("pauseAllEffects"), 2u) << "the engine, then the stand-in's own player over it";
    EXPECT_EQ(java().count(kPlayer, "pauseAllEffectsStatic"), 1u);
    sm()->resumeAllEffects();
    EXPECT_EQ(java().count(kPlayer, "resumeAllEffectsStatic"), 1u);
    sm()->pauseLoadingTask();
    sm()->resumeLoadingTask();
    EXPECT_EQ(java().count(kPlayer, "pauseLoadingTask"), 1u);
    EXPECT_EQ(java().count(kPlayer, "resumeLoadingTask"), 1u);
    // stopAllEffects is the engine's alone.
    sm()->stopAllEffects();
    // A pause reached this same backend twice, once by way of the Java player. A single entry here
    // shows that stopping is not forwarded to it.
    EXPECT_EQ(backend->count("stopAllEffects"), 1u);
}

TEST_F(SoundManagerTest, WithoutTheJavaPlayerAnAsyncPlayRecordsSoundIdZero)
{
    sm()->loadEffectAsync("cat001");
    // The effect keeps its asynchronous flag while its player class disappears, so the play still
    // takes the Java route and finds nobody there.
    platform::desktop::JavaRegistry::getInstance()->resetForTests();
    // Zero means the play was accepted but no sound id came back. A refusal would be -1, and a
    // sound that started has a positive id.
    EXPECT_EQ(sm()->playEffect("cat001", false), 0);
    EXPECT_EQ(sm()->getEffect("cat001")->getKey(), 0);
    sm()->pauseAllEffects();  // the engine still pauses
    EXPECT_EQ(backend->count("pauseAllEffects"), 1u);
}

// ---- lifetime, actions, scene effects ----------------------------------------------------------

TEST_F(SoundManagerTest, PurgeGivesAFreshEmptyManager)
{
    sm()->muteEffect();
    sm()->playBGM("top_sannpobiyori", true);
    SoundManager::purgeInstance();
    EXPECT_EQ(sm()->getEffect("cat001"), nullptr);
    // muteEffect() stored a 1 before the purge, yet the new manager starts unmuted. It does not
    // read the store by itself, so stored choices must be applied again after a purge.
    EXPECT_FALSE(sm()->getIsMuteEffect());
    EXPECT_TRUE(sm()->getLoadedEffects()->empty());
    // Only the new manager listens.
    engine::NotificationCenter::getInstance()->postNotification(kSoundManagerLoadEffectFinished,
                                                                engine::String::create("Sounds/cat001.ogg"));
    EXPECT_TRUE(sm()->getLoadedEffects()->empty());
}

TEST_F(SoundManagerTest, PlayAndStopActionsHoldTheirEffect)
{
    Effect* e = sm()->getEffect("cat002");
    // Baseline that includes the manager's own reference. The counts below are relative to it, so
    // they show just what the actions add.
    const unsigned before = e->retainCount();
    engine::Ref<engine::Node> node(engine::Node::create());
    {
        engine::Ref<CCPlayEffect> play(CCPlayEffect::create(e, true));
        EXPECT_EQ(e->retainCount(), before + 1);
        // copy() hands over a retained action
        auto copy = engine::Ref<engine::FiniteTimeAction>::adopt(play->copy());
        EXPECT_EQ(e->retainCount(), before + 2);
        copy->startWithTarget(node.get());
        copy->step(0);
        EXPECT_EQ(backend->playCount("Sounds/cat002.ogg", true), 1u) << "the copy keeps the loop flag";

        engine::Ref<CCStopEffect> stop(CCStopEffect::create(e));
        stop->startWithTarget(node.get());
        // Stopping works here because the copied play action has just given the effect a sound id.
        // For an effect that has not played, no stop would reach the backend.
        stop->step(0);
        EXPECT_EQ(backend->count("stopEffect"), 1u);
    }
    // The actions came from create() and can outlive their Refs in the autorelease pool. Draining
    // it destroys them, and only then do they let go of the effect.
    engine::AutoreleasePool::instance().drain();
    EXPECT_EQ(e->retainCount(), before);
}

TEST_F(SoundManagerTest, SceneEffectsLoadByClassNameFragment)
{
    engine::Ref<engine::Layer> layer(engine::Layer::create());
    sm()->loadAllSceneEffect(layer.get());
    EXPECT_EQ(backend->count("preloadEffect"), 0u) << "the table starts empty";
    // The second argument is matched as a part of the layer's class name. "Layer" matches here and
    // "MapScene" does not, while an entry with a null key or null name is ignored.
    sm()->setSceneEffect("cat005", "Layer");
    sm()->setSceneEffect(nullptr, "Layer");
    sm()->setSceneEffect("cat001", nullptr);
    sm()->setSceneEffect("cat002", "MapScene");
    sm()->loadAllSceneEffect(layer.get());
    EXPECT_EQ(backend->count("preloadEffect", "Sounds/cat005.ogg"), 1u);
    // The total equals the count for "cat005", so neither the null entries nor the one for another
    // scene caused a load.
    EXPECT_EQ(backend->count("preloadEffect"), 1u);
    sm()->unloadAllSceneEffect(layer.get());
    EXPECT_EQ(backend->count("unloadEffect", "Sounds/cat005.ogg"), 1u);
}

}  // namespace
