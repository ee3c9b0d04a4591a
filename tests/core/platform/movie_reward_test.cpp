// The rewarded-video bridge over the desktop stand-in: events reach the target of the last play
// in the next scheduler tick, loading events become notifications, and the target is held.
#include <vector>

#include "core/platform/JniExports.h"
#include "core/platform/VeskAdfurikunMovieReward.h"
#include "support/EngineTest.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/JavaRegistry.h"
#include "platform/desktop/RewardedVideoStandIn.h"

#include "NotificationProbe.h"

namespace {

using platform::desktop::DesktopJava;
using platform::desktop::RewardedVideoStandIn;
using Script = RewardedVideoStandIn::PlayScript;

// Keeps the statuses in the order of the callbacks, as plain numbers: 0 for started, 1 for
// finished, 2 for failed.
class VideoTarget : public engine::Object {
public:
    void onVideo(VeskAdfurikunMovieReward_Status status) { statuses.push_back(status); }
    std::vector<int> statuses;
};

// The Ref takes over the count of one that a new object has, so any higher count in these tests
// comes from another holder.
engine::Ref<VideoTarget> makeTarget()
{
    return engine::adoptRef(new VideoTarget());
}

class MovieReward : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        listJniExports();
        DesktopJava::instance().reset();
        DesktopJava::instance().install();
        // The bridge is a singleton and would otherwise carry the target, status and loading
        // detail of the previous test into this one.
        VeskAdfurikunMovieReward::purgeInstance();
    }
    void TearDown() override
    {
        VeskAdfurikunMovieReward::purgeInstance();
        DesktopJava::instance().reset();
        platform::desktop::JavaRegistry::getInstance()->resetForTests();
        EngineLogicTest::TearDown();
    }
    static VeskAdfurikunMovieReward* bridge() { return VeskAdfurikunMovieReward::getInstance(); }
    static RewardedVideoStandIn& video() { return DesktopJava::instance().rewardedVideo(); }
    static void play(VideoTarget* t)
    {
        bridge()->play(t, adfurikun_selector(&VideoTarget::onVideo));
    }
};

TEST_F(MovieReward, APlayedVideoReportsStartThenFinishInLaterTicks)
{
    auto target = makeTarget();
    auto started = probe("adfurikun_onStartPlaying");
    auto finished = probe("adfurikun_onFinishedPlaying");
    play(target.get());
    EXPECT_EQ(DesktopJava::instance().count("jp/vesk/android/adfurikun/VeskAdfurikunMovieReward", "play"), 1u);
    step();  // the stand-in reports "start"; the bridge keeps it for the next tick
    EXPECT_TRUE(target->statuses.empty());
    step();
    EXPECT_EQ(target->statuses, std::vector<int>{0});
    EXPECT_EQ(started->posts, std::vector<std::string>{""});
    run(2);
    EXPECT_EQ(target->statuses, (std::vector<int>{0, 1}));
    EXPECT_EQ(finished->count(), 1u);

    video().setPlayScript(Script::Fail);
    play(target.get());
    // Four ticks, as in the first play: the start is reported and handed on, then the end. The new
    // entries are 0 and 2.
    run(4);
    EXPECT_EQ(target->statuses, (std::vector<int>{0, 1, 0, 2}));
}

// The bridge keeps one playing event, not a queue, so the failure overwrites the start that hasn't
// been handed on yet.
TEST_F(MovieReward, TwoEventsBeforeATickRunTheSelectorOnceWithTheLater)
{
    auto target = makeTarget();
    video().setPlayScript(Script::Manual);
    play(target.get());
    video().startPlaying();
    video().failPlaying();
    EXPECT_TRUE(target->statuses.empty()) << "events wait for the next tick";
    // Runs longer than the one tick needed, so a start delivered late would show up as a second
    // entry.
    run(3);
    EXPECT_EQ(target->statuses, std::vector<int>{2});
    EXPECT_EQ(bridge()->getStatus(), VeskAdfurikunMovieReward_Status_FailedPlaying);
}

TEST_F(MovieReward, LoadingEventsPostTheJavaTextAndFeedThePlayingDetail)
{
    auto target = makeTarget();
    auto loading = probe("adfurikun_onStartLoading");
    auto loaded = probe("adfurikun_onFinishedLoading");
    auto failedLoad = probe("adfurikun_onFailedLoading");
    auto finished = probe("adfurikun_onFinishedPlaying");

    // Before any play, and before any finished load: the playing detail is empty.
    video().setPlayScript(Script::Manual);
    video().startLoading("zone-1 ねこ");
    step();
    EXPECT_EQ(loading->posts, std::vector<std::string>{"zone-1 ねこ"});
    // No target has been set, but the notification is posted all the same.
    video().finishPlaying();
    step();
    EXPECT_EQ(finished->posts, std::vector<std::string>{""});

    video().finishLoading("zone-2");
    // Replaces the pending loading event but not the remembered detail: the next playing event
    // still carries "zone-2", the last load that finished.
    video().failLoading("zone-3");
    step();
    EXPECT_EQ(loaded->count(), 0u) << "only the later loading event of a tick is posted";
    EXPECT_EQ(failedLoad->posts, std::vector<std::string>{"zone-3"});
    play(target.get());
    video().finishPlaying();
    step();
    EXPECT_EQ(finished->posts, (std::vector<std::string>{"", "zone-2"}));
    EXPECT_EQ(target->statuses, std::vector<int>{1});
}

TEST_F(MovieReward, EveryLaterEventGoesToTheLastPlayedTargetWhichIsHeld)
{
    video().setPlayScript(Script::Manual);
    auto first = makeTarget();
    VideoTarget* raw = first.get();
    play(raw);
    // One reference is the test's, the other the bridge's.
    EXPECT_EQ(raw->retainCount(), 2u);
    first = nullptr;  // the caller lets go; the bridge still holds it
    video().finishPlaying();
    step();
    // A second event without a new play goes to the same target, because delivering one doesn't
    // clear it.
    video().finishPlaying();
    step();
    EXPECT_EQ(raw->statuses, (std::vector<int>{1, 1}));

    auto second = makeTarget();
    // Keeps the first target alive once the bridge drops it; without this, `raw` would point to a
    // freed object in the checks below.
    engine::Ref<VideoTarget> keepFirst(raw);
    play(second.get());
    EXPECT_EQ(raw->retainCount(), 1u) << "the replaced target is let go";
    video().failPlaying();
    step();
    EXPECT_EQ(second->statuses, std::vector<int>{2});
    EXPECT_EQ(raw->statuses.size(), 2u);
    EXPECT_EQ(bridge()->getTarget(), second.get());
}

// A target that starts its next video from inside its callback.
class ReplayingTarget : public engine::Object {
public:
    void onVideo(VeskAdfurikunMovieReward_Status status)
    {
        statuses.push_back(status);
        // The callback is registered for `next`, which is a VideoTarget, so the selector must be
        // that class's. With `next` null the status is merely recorded.
        if (next) VeskAdfurikunMovieReward::getInstance()->play(next, adfurikun_selector(&VideoTarget::onVideo));
    }
    std::vector<int> statuses;
    // Not owned: the test holds the reference.
    VideoTarget* next = nullptr;
};

TEST_F(MovieReward, ATargetReplacedFromItsOwnCallbackSurvivesTheCall)
{
    video().setPlayScript(Script::Manual);
    auto* replaying = new ReplayingTarget();
    auto next = makeTarget();
    replaying->next = next.get();
    bridge()->play(replaying, adfurikun_selector(&ReplayingTarget::onVideo));
    replaying->release();  // only the bridge holds it now
    video().finishPlaying();
    step();  // the callback replaces it while it runs: it must not be freed under the call
    // `replaying` has lost its last holder by now and must not be used any more; the checks look
    // only at `next`.
    EXPECT_EQ(bridge()->getTarget(), next.get());
    video().finishPlaying();
    step();
    EXPECT_EQ(next->statuses, std::vector<int>{1});
}

TEST_F(MovieReward, WithoutTheJavaMethodsNothingIsStoredOrAnswered)
{
    auto target = makeTarget();
    video().setPrepared(true);
    EXPECT_TRUE(bridge()->isPrepared());
    platform::desktop::JavaRegistry::getInstance()->unregisterClass("jp/vesk/android/adfurikun/VeskAdfurikunMovieReward");
    EXPECT_FALSE(bridge()->isPrepared());
    play(target.get());
    bridge()->reload();
    // The play call fails before the target is taken over, so the bridge has none and the count
    // below stays at one.
    EXPECT_EQ(bridge()->getTarget(), nullptr);
    EXPECT_EQ(target->retainCount(), 1u);
    bridge()->onFinishedPlaying();  // an event still posts, but reaches no target
    // Created after the event and still in time, since the notification is posted in the next
    // tick.
    auto finished = probe("adfurikun_onFinishedPlaying");
    step();
    EXPECT_EQ(finished->count(), 1u);
    EXPECT_TRUE(target->statuses.empty());
}

TEST_F(MovieReward, PreparedAndReloadAskTheJavaSide)
{
    EXPECT_FALSE(bridge()->isPrepared());
    video().setPrepared(true);
    EXPECT_TRUE(bridge()->isPrepared());
    bridge()->reload();
    EXPECT_EQ(DesktopJava::instance().count("jp/vesk/android/adfurikun/VeskAdfurikunMovieReward", "reload"), 1u);
}

}  // namespace
