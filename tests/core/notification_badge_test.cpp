// The inbox and news counts from "get_notification" on the local game server, filtered by the
// Facebook friend list, and the number badge that follows a counter.
#include <string>

#include "FacebookFixture.h"
#include "core/social/CCBadgeNumberSprite.h"
#include "core/social/NotificationDetector.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/nodes/Scene.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"

namespace {

using Outcome = platform::desktop::FacebookStandIn::Outcome;

class NotificationPolling : public coretest::FacebookServerFixture<CoreTest> {
protected:
    void SetUp() override
    {
        FacebookServerFixture::SetUp();
        detector = new NotificationDetector();
        // me is stored as this device's "udid" and is also the receiver of each seeded present and
        // request, so the inbox polled is the one the helpers fill.
        me = seedPlayer(R"({"facebook_id":"fb-me"})");
        engine::UserDefault::getInstance()->setStringForKey("udid", me);
        friendA = seedPlayer(R"({"facebook_id":"fb-a"})");
        friendB = seedPlayer(R"({"facebook_id":"fb-b"})");
        stranger = seedPlayer(R"({"facebook_id":"fb-x"})");
    }
    void TearDown() override
    {
        // The detector was made with new, so the fixture owns a reference and gives it up before
        // the base class takes down what it set up.
        engine::safeRelease(detector);
        FacebookServerFixture::TearDown();
    }
    void present(const std::string& from)
    {
        adminPost("seed_present", R"({"from_udid":")" + from + R"(","to_udid":")" + me + R"("})");
    }
    void request(const std::string& from)
    {
        adminPost("seed_request", R"({"from_udid":")" + from + R"(","to_udid":")" + me + R"("})");
    }
    void news(int n)
    {
        // The day is a fixed "0" followed by i + 1, so news(4) gives 2024-06-01 to 2024-06-04.
        // Keep n at 9 or below, because a tenth item would get the day "010".
        for (int i = 0; i < n; ++i)
            adminPost("seed_news", R"({"display_date":"2024-06-0)" + std::to_string(i + 1) + R"(","body":"n"})");
    }
    // Three presents, two requests, four news items: A sent two presents and a request.
    void seedInbox()
    {
        present(friendA);
        present(friendA);
        present(stranger);
        request(friendA);
        request(friendB);
        news(4);
    }
    void poll()
    {
        // Counted before execute(), so that the wait below needs a new Facebook request and is not
        // satisfied by one from an earlier poll.
        const size_t before = fb().requests().size();
        detector->execute();
        ASSERT_TRUE(pumpUntil([&] {
            // The request count matters only when logged in. Without the login check a logged-out
            // poll would wait for a request that is not made.
            return clientsIdle() && !detector->getReplyText().empty() &&
                   (!fb().isLoggedIn() || fb().requests().size() > before);
        }));
        // The wait ends once the Facebook request is recorded, which says nothing about its answer
        // having been handled, so two more frames run before the caller reads the counters.
        step();
        step();
    }
    // friends covers presents and requests together. The total is checked as well, so an update
    // that forgets it fails here.
    static void expectCounts(int friends, int information)
    {
        EXPECT_EQ(sceneBadgeNumber_notification, friends);
        EXPECT_EQ(sceneBadgeNumber_information, information);
        EXPECT_EQ(sceneBadgeNumber, friends + information);
    }

    NotificationDetector* detector = nullptr;
    std::string me, friendA, friendB, stranger;
};

TEST_F(NotificationPolling, LoggedOutCountsOnlyTheNews)
{
    seedInbox();
    poll();
    // The three presents and two requests are in the inbox but add nothing without a friend list.
    expectCounts(0, 4);
    EXPECT_EQ(fb().lastRequest("api"), nullptr);
}

TEST_F(NotificationPolling, LoggedInCountsWhatCurrentFriendsSent)
{
    seedInbox();
    fb().setLoggedIn(true);
    // A is the only seeded sender on this list. A's two presents and one request make 3; B's
    // request and the stranger's present are left out, and fb-z has sent nothing.
    fb().setFriends({{"fb-a", "A", "a"}, {"fb-z", "Z", "z"}});
    poll();
    const auto* graph = fb().lastRequest("api");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->args, (std::vector<std::string>{"me/friends", "fields:first_name,last_name@limit:100"}));
    expectCounts(3, 4);
}

TEST_F(NotificationPolling, FailuresLeaveTheCountersAndAnEmptyReplyZeroesThem)
{
    seedInbox();
    // These values differ from both zero and the 3 and 4 that the inbox could give, so counters
    // that were cleared or refreshed cannot pass for untouched ones.
    sceneBadgeNumber_notification = 2;
    sceneBadgeNumber_information = 5;
    sceneBadgeNumber = 7;

    // A server failure is silent.
    NotificationLog log({notificationName_showNetworkErrorPopup});
    adminPost("fault", R"({"count":1,"endpoint":"get_notification.php","kind":"internal"})");
    // This calls execute() directly because poll() also waits for a reply text, which a failed
    // request need not give.
    detector->execute();
    ASSERT_TRUE(pumpUntil([&] { return clientsIdle(); }));
    step();
    expectCounts(2, 5);
    EXPECT_EQ(log.posts().size(), 0u);

    // A friend list that did not come leaves them too.
    fb().setLoggedIn(true);
    // The news count needs no friend list, yet it has to stay at 5 and not become 4: the counters
    // change together or not at all.
    fb().setGraphOutcome("me/friends", Outcome::Fail);
    poll();
    expectCounts(2, 5);

    // A good reply that says nothing readable clears them.
    fb().setLoggedIn(false);
    adminPost("fault", R"({"count":1,"endpoint":"get_notification.php","status":200,"body":"not json"})");
    detector->execute();
    // The wait names the exact text because the previous poll has already left a non-empty reply.
    ASSERT_TRUE(pumpUntil([&] { return clientsIdle() && detector->getReplyText() == "not json"; }));
    expectCounts(0, 0);
}

TEST_F(NotificationPolling, ThePlayerIsNeverTheirOwnFriend)
{
    engine::Dictionary* self = engine::Dictionary::create();
    self->setObject(engine::String::create("fb-me"), "id");
    engine::assignRetained(dictionaryFBMe, self);
    // The parsed text is reached through an Array whose first element is the object with "data".
    // The row without an "id" stands before fb-a, so the search has to pass over it to find A.
    auto* rows = dynamic_cast<engine::Array*>(
        tavishe2::CCJson::JSONObjectWithString(R"({"data":[{"id":"fb-me"},{"first_name":"no id"},{"id":"fb-a"}]})"));
    ASSERT_NE(rows, nullptr);
    auto* friends = dynamic_cast<engine::Dictionary*>(rows->firstObject());
    // fb-me is in the list, so this false comes from the match with dictionaryFBMe and not from a
    // missing row.
    EXPECT_FALSE(detector->isFbFriendsID(friends, "fb-me"));
    EXPECT_TRUE(detector->isFbFriendsID(friends, "fb-a"));
    EXPECT_FALSE(detector->isFbFriendsID(friends, "fb-q"));
    // A dictionary without "data" means no friends, not an error.
    EXPECT_FALSE(detector->isFbFriendsID(engine::Dictionary::create(), "fb-a"));
}

// ---- the badge -----------------------------------------------------------------------------

class BadgeSprite : public coretest::FacebookFixture<CoreTest> {
protected:
    bool needsGL() const override { return true; }
    void SetUp() override
    {
        FacebookFixture::SetUp();
        addPicture("badge.png", 30, 30);
        addPicture("digits.png", 240, 20);  // twelve glyphs of 20 x 20
        root = engine::Scene::create();
        director()->runWithScene(root);
        step();
    }
    // Puts an opaque white picture into the texture cache under key, so the sprite and label can
    // ask for that name without a file on disk.
    static void addPicture(const char* key, int w, int h)
    {
        // Four bytes per pixel: 30 x 30 needs 3600. The cast makes the whole product a size_t.
        std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4, 255);
        auto* image = new engine::Image();
        ASSERT_TRUE(image->initWithRawData(pixels.data(), pixels.size(), w, h));
        ASSERT_NE(engine::TextureCache::getInstance()->addUIImage(image, key), nullptr);
        image->release();
    }
    CCBadgeNumberSprite* badge(bool withLabel)
    {
        auto* b = engine::createAutoreleased<CCBadgeNumberSprite>(&CCBadgeNumberSprite::initWithFile, "badge.png",
                                                                  engine::Rect(0, 0, 30, 30),
                                                                  engine::Rect(10, 10, 10, 10));
        // Twelve characters counted from '.' in ASCII run through '/' to '0' to '9', one for each
        // 20-wide glyph of the 240-wide picture.
        if (withLabel) b->setScoreLabel(tavishe::ScoreLabel::createWithFormat("digits.png", "%d", '.', 12));
        root->addChild(b);
        return b;
    }
    engine::Scene* root = nullptr;
};

TEST_F(BadgeSprite, FollowsTheTotalWithinAFrame)
{
    CCBadgeNumberSprite* b = badge(true);
    // The badge gets the variable's address, so later assignments need no call; each one shows
    // after the next step().
    b->startMonitoringNumberVariable(&sceneBadgeNumber);
    step();
    EXPECT_FALSE(b->isVisible());

    sceneBadgeNumber = 7;
    step();
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getBadgeNumber(), 7);
    EXPECT_EQ(b->getScoreLabel()->getString(), "7");
    // One digit is only 20 wide, and the badge must not shrink below its picture.
    EXPECT_GE(b->getContentSize().width, 30.f);

    // Two digits 40 wide make the narrower image 60 wide, label in the middle.
    sceneBadgeNumber = 42;
    step();
    // 60 is the 40 of the digits plus 10 on either side, and the label position below is half of
    // 60 x 30.
    EXPECT_FLOAT_EQ(b->getContentSize().width, 60.f);
    EXPECT_FLOAT_EQ(b->getContentSize().height, 30.f);
    EXPECT_EQ(b->getScoreLabel()->getPosition(), engine::Point(30, 15));

    sceneBadgeNumber = 0;
    step();
    EXPECT_FALSE(b->isVisible());
    b->setIsVisibleAtZero(true);
    // No step() follows, so the badge must already be visible when setBadgeNumber returns.
    b->setBadgeNumber(0);
    EXPECT_TRUE(b->isVisible());
}

TEST_F(BadgeSprite, WatchesAMaskedScoreAndPlaysItsAppearance)
{
    CCBadgeNumberSprite* b = badge(false);
    b->setActionForAppearance(engine::ScaleTo::create(0.5f, 2.0f));
    // keep holds a reference for the whole test, so score stays valid through the frames stepped
    // below.
    engine::Ref<tavishe::CCScoreInt> keep(tavishe::CCScoreInt::create(0));
    tavishe::CCScoreInt* score = keep.get();
    b->startMonitoringNumberVariable(score);
    step();
    EXPECT_FALSE(b->isVisible());
    score->setValue(3);
    step();
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(b->getBadgeNumber(), 3);
    EXPECT_EQ(b->getContentSize(), engine::Size(30, 30));
    // The appearance action takes half a second, so the scale is read only after these frames.
    run(40);
    EXPECT_FLOAT_EQ(b->getScale(), 2.0f);

    // Another watched variable replaces the score.
    unsigned int counter = 9;
    b->startMonitoringNumberVariable(&counter);
    // The old score changes too. If it were still watched, the badge could show 5 and not 9.
    score->setValue(5);
    step();
    EXPECT_EQ(b->getBadgeNumber(), 9);
    counter = 11;
    step();
    EXPECT_EQ(b->getBadgeNumber(), 11);
    // counter lives on the stack, so watching has to stop before the test returns or the badge
    // would keep a dangling pointer. The cast picks the overload, since a bare nullptr would fit
    // the score version as well.
    b->startMonitoringNumberVariable(static_cast<unsigned int*>(nullptr));
}

}  // namespace
