// The map's requests against the local server: the review answers and the bonus after a review,
// catnip spent on a locked stage or on lives, the record fetched for a locked stage, the update
// after the offer wall and the data-transfer code, each sent once and in order, and their
// replies, good and failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/CoreTest.h"
#include "MapPopupsTest.h"
#include "core/Numbers.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "map/MapPopups.h"
#include "core/VeskTimer.h"
#include "core/boot/GameEntry.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/textures/TextureCache.h"
#include "core/overlay/NotificationNode.h"
#include "engine/ui/EditBox.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/FacebookStandIn.h"
#include "popups/DataTransferLayers.h"
#include "popups/LifeLimiterLayer.h"
#include "popups/ReviewLayer.h"
#include "popups/ShopLayer.h"
#include "popups/StageLimiterLayer.h"

namespace {

using coretest::NotificationLog;
using platform::desktop::DesktopJava;
using tavishe::SimplePopup;

// The stages of every post of a notification that carries an integer.
struct StageRecorder : engine::Object {
    explicit StageRecorder(const char* name) : name(name)
    {
        // Hearing starts with construction, so a recorder has to be made before the action whose
        // posts it should catch.
        engine::NotificationCenter::getInstance()->addObserver(this, engine::sel(&StageRecorder::heard), name);
    }
    // The notification centre must not be left with an observer that no longer exists.
    ~StageRecorder() override { engine::NotificationCenter::getInstance()->removeAllObservers(this); }
    void heard(engine::Object* o)
    {
        // Posts are kept in the order they come, repeated stages included. A post without an
        // integer is passed over.
        if (auto* n = dynamic_cast<engine::Integer*>(o)) stages.push_back(n->getValue());
    }
    // Only the pointer is kept, so the text has to outlive the recorder.
    const char* name;
    std::vector<int> stages;
};

class MapRequests : public maptest::MapPopupsTest {
protected:
    static DesktopJava& java() { return DesktopJava::instance(); }

    // The game's requests to one endpoint, in order.
    std::vector<std::string> bodiesTo(const std::string& endpoint)
    {
        // Counts from the last reset of the server, so a test that loops over cases either resets
        // between them or expects the sum.
        std::vector<std::string> bodies;
        for (const Received& r : journal())
            if (r.endpoint == endpoint) bodies.push_back(r.body);
        return bodies;
    }
    // The game's requests but the inbox polls, by endpoint, in order.
    std::vector<std::string> endpoints()
    {
        std::vector<std::string> got;
        // The inbox polls come at times of their own and would upset a comparison of the order.
        for (const Received& r : journal())
            if (r.endpoint != "get_notification.php") got.push_back(r.endpoint);
        return got;
    }

    static int number(engine::Dictionary* record, const char* key)
    {
        // Without a record the result is -999, a value none of the tests expects, so a missing
        // record fails the comparison instead of passing for 0.
        return record ? int(intReading(lookupValue(record, key))) : -999;
    }
    static int lastEvent()
    {
        // The first argument of the latest call. It is 0 when none was made since the calls were
        // last cleared, which is how a test shows that no event was sent.
        const platform::desktop::JavaCall* call = java().last(platform::desktop::kNativeCodePartyTrackClass, "sendEvent");
        return call ? call->args[0].asInt() : 0;
    }
    // The loading indicator is gone and nothing is in flight.
    static bool settled()
    {
        // With no overlay installed there is nothing to wait for, so that counts as settled too.
        auto* overlay = dynamic_cast<NotificationNode*>(engine::Director::getInstance()->getNotificationNode());
        return !overlay || overlay->isIdle();
    }

    // The map's plain notices (code copied, transfer failed, review bonus).
    std::vector<SimplePopup*> notices() const
    {
        std::vector<SimplePopup*> found;
        // The exact type is asked for, because the other popups on the map derive from SimplePopup
        // and a dynamic_cast would take them in.
        for (engine::Object* o : *map->getChildren())
            if (o && typeid(*o) == typeid(SimplePopup)) found.push_back(static_cast<SimplePopup*>(o));
        return found;
    }
    // Whether the popup shows the picture of that file.
    static bool shows(engine::Node* popup, const std::string& file)
    {
        // The cache hands out one texture per file, so comparing pointers is enough to know the
        // picture. If the file could not be loaded the answer is false, even for a sprite without
        // a texture.
        engine::Texture* picture = engine::TextureCache::getInstance()->addImage(file);
        for (engine::Object* o : *popup->getChildren())
            if (auto* s = dynamic_cast<engine::Sprite*>(o); s && picture && s->getTexture() == picture) return true;
        return false;
    }

    // The app back in the foreground, as the core announces it.
    static void comeBack()
    {
        // Both posts are needed in this order: a return to the foreground follows a time in the
        // background.
        engine::NotificationCenter::getInstance()->postNotification(notificationName_appComeToBackground);
        engine::NotificationCenter::getInstance()->postNotification(notificationName_appComeToForeground);
    }

    StageLimiterLayer* stageLock(int stage)
    {
        // The popup takes its stage from this global while it is created, so it is set first.
        lastSelectedStageTag->setValue(stage);
        return static_cast<StageLimiterLayer*>(present(engine::createAutoreleased<StageLimiterLayer>(&StageLimiterLayer::init)));
    }

    DataTransferInputLayer* codeEntry()
    {
        // The cast chooses the init that takes a size, as the class has more than one.
        return static_cast<DataTransferInputLayer*>(present(engine::createAutoreleased<DataTransferInputLayer>(
            static_cast<bool (DataTransferInputLayer::*)(const engine::Size&)>(&DataTransferInputLayer::init),
            engine::Size(520, 260))));
    }
};

// ---- review --------------------------------------------------------------------------------

TEST_F(MapRequests, AReviewWrittenInTheStoreGivesTenCatnipOnceOnTheReturn)
{
    java().clearCalls();
    const char* jni = platform::desktop::kJniHelperClass;
    SimplePopup* review = present(createReviewPopup());
    press(review, ReviewLayer::kWrite);
    step();
    // The store opens once the indicator of the answer closes.
    EXPECT_EQ(java().count(jni, "showMarket"), 0u);
    ASSERT_TRUE(runUntil([&] { return java().count(jni, "showMarket") == 1u; }));
    // The map remembers that it sent the player to the store. The bonus depends on this flag and
    // clears it.
    EXPECT_TRUE(map->getIsStoreOpenedForReview());
    ASSERT_EQ(bodiesTo("update_user_info.php").size(), 1u);
    EXPECT_EQ(number(storedRecord(), "review_idx"), 1);
    EXPECT_TRUE(runUntil([&] { return !review->getParent(); }));

    // Back without the app having stopped: no bonus yet.
    comeBack();
    // A few frames, so that a bonus given late would show before the count is checked.
    run(5);
    EXPECT_EQ(number(userInfo, "matatabi_num"), 12);
    EXPECT_TRUE(map->getIsStoreOpenedForReview());

    // The platform's callback for a stopped app, called directly. Only a return that follows it
    // counts as a visit to the store.
    Java_helper_JniHelper_appOnStop(nullptr, nullptr);
    comeBack();
    // The ten catnip are added during the return itself, 12 + 10 = 22, before any frame has run
    // and before the server knows of it.
    EXPECT_EQ(number(userInfo, "matatabi_num"), 22);
    EXPECT_FALSE(map->getIsStoreOpenedForReview());
    EXPECT_TRUE(notices().empty());  // the notice waits for the indicator
    ASSERT_TRUE(runUntil([&] { return notices().size() == 1u && settled(); }));
    settle();
    EXPECT_TRUE(shows(notices()[0], "mongon33.png"));
    EXPECT_EQ(map->getMatatabiNumLabel()->getString(), "22");
    EXPECT_EQ(number(storedRecord(), "matatabi_num"), 22);
    // One request for the answer and one for the bonus.
    ASSERT_EQ(bodiesTo("update_user_info.php").size(), 2u);

    // Its button closes it; a second return adds nothing.
    press(notices()[0], engine::kNodeTagInvalid);
    settle();
    EXPECT_TRUE(notices().empty());
    // A full stop and return once more. The flag was cleared by the first bonus, so the count
    // stays at 22 and nothing is sent.
    Java_helper_JniHelper_appOnStop(nullptr, nullptr);
    comeBack();
    run(5);
    EXPECT_EQ(number(userInfo, "matatabi_num"), 22);
    EXPECT_EQ(bodiesTo("update_user_info.php").size(), 2u);
}

// The seed has review_idx 3, so a case that expects 3 says that the button leaves it alone. sends
// also tells whether the request flag is cleared on the server.
struct ReviewCase {
    int tag;
    int reviewIdx;  // as the server then holds it; 3 was the seed
    bool sends;
};

TEST_F(MapRequests, EachReviewAnswerClosesAndSendsOnlyItsOwnChange)
{
    const ReviewCase cases[] = {{ReviewLayer::kWrite, 1, true}, {ReviewLayer::kNever, 2, true},
                                {ReviewLayer::kLater, 3, true},  {ReviewLayer::kClose, 3, true},
                                {7, 3, false}};
    for (const ReviewCase& c : cases) {
        // The server and the phone start with the same values, so a difference afterwards comes
        // from the button.
        seedPlayer(R"({"review_idx":3,"review_request_flag":1})");
        record(0, R"(,"review_idx":3,"review_request_flag":1)");
        map = enterMap();
        SimplePopup* review = present(createReviewPopup());
        press(review, c.tag);
        ASSERT_TRUE(runUntil([&] { return !review->getParent() && settled(); })) << c.tag;
        EXPECT_EQ(bodiesTo("update_user_info.php").size(), c.sends ? 1u : 0u) << c.tag;
        engine::Dictionary* stored = storedRecord();
        EXPECT_EQ(number(stored, "review_idx"), c.reviewIdx) << c.tag;
        EXPECT_EQ(number(stored, "review_request_flag"), c.sends ? 0 : 1) << c.tag;
        // Empties the server's journal, so that each case can expect its own count of 0 or 1.
        adminPost("reset", "{}");
    }
}

TEST_F(MapRequests, AnyReviewButtonSendsTheChangeWaitingInTheQueue)
{
    // The requests of the map's entry have to be through first, or they would carry the queued
    // change away before the button is pressed.
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    userInfo->setObject(engine::Float::create(30), "niku9_num");
    saveAndQueueUserInfo();  // waiting, unsent
    SimplePopup* review = present(createReviewPopup());
    // Tag 7 makes no change of its own, so the single request that follows is the one that was
    // waiting.
    press(review, 7);
    ASSERT_TRUE(runUntil([&] { return !review->getParent() && settled(); }));
    EXPECT_EQ(bodiesTo("update_user_info.php").size(), 1u);
    EXPECT_EQ(number(storedRecord(), "niku9_num"), 30);
}

TEST_F(MapRequests, WithoutARecordAReviewAnswerOnlyCloses)
{
    engine::safeRelease(userInfo);
    SimplePopup* review = present(createReviewPopup());
    press(review, ReviewLayer::kWrite);
    ASSERT_TRUE(runUntil([&] { return !review->getParent(); }));
    // Long enough for a request sent late to show up in the journal.
    run(100);
    EXPECT_TRUE(endpoints().empty());
    EXPECT_EQ(java().count(platform::desktop::kJniHelperClass, "showMarket"), 0u);
}

// ---- catnip --------------------------------------------------------------------------------

TEST_F(MapRequests, NineCatnipOpenALockedStageAndEveryPaidEntryOfTheReplyIsAnnounced)
{
    // Two gates: 12 is to be bought here, and 15 was paid for earlier and comes back in the same
    // reply.
    stagegate::setGateStageListForTests("12,15");
    // Stage 15 was paid for before; the server holds it.
    seedPlayer(R"({"matatabi_num":12,"unlock_stage_info":[{"stage_no":15,"unlock_user_id":-1,"enable_flag":1,"del_flag":0}]})");
    record(11);
    map = enterMap();
    StageLimiterLayer* lock = stageLock(12);
    // Creating the lock popup is what sets up the timer named after its stage.
    ASSERT_NE(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_12"), nullptr);
    auto opened = engine::Ref<StageRecorder>::adopt(new StageRecorder(notificationName_stageUnlocked));
    press(lock, StageLimiterLayer::kSpendCatnip);
    // The price is taken at the press, 12 - 9 = 3, before the server has answered.
    EXPECT_EQ(number(userInfo, "matatabi_num"), 3);
    EXPECT_EQ(lastEvent(), 43126);
    ASSERT_TRUE(runUntil([&] { return opened->stages.size() >= 2u && settled(); }));
    const std::vector<std::string> sent = bodiesTo("update_user_info.php");
    ASSERT_EQ(sent.size(), 1u);
    // The request names only the stage just bought. Stage 15 is announced because the reply lists
    // it, not because it was sent.
    EXPECT_NE(sent[0].find(R"("update_unlock_stage_info":[12])"), std::string::npos);
    // The order is that of the reply: the older entry first, then the new one.
    EXPECT_EQ(opened->stages, (std::vector<int>{15, 12}));
    EXPECT_FALSE(isLockedStage(12u, false, nullptr));
    // The map's own observer ended the stage's timer.
    EXPECT_EQ(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_12"), nullptr);
    EXPECT_TRUE(runUntil([&] { return !lock->getParent(); }));
}

TEST_F(MapRequests, AStageUnlockReplyWithoutARecordFailsAndKeepsTheChange)
{
    stagegate::setGateStageListForTests("12");
    seedPlayer(R"({"matatabi_num":12})");
    record(11);
    map = enterMap();
    // For one request the server answers with status 200 and a body that is an array without a
    // record. The transport succeeds, so the failure has to be found in the content.
    adminPost("fault", R"({"count":1,"endpoint":"update_user_info.php","status":200,"body":"[1]"})");
    NotificationLog log({notificationName_stageUnlocked, notificationName_showNetworkErrorPopup});
    press(stageLock(12), StageLimiterLayer::kSpendCatnip);
    ASSERT_TRUE(runUntil([&] { return log.count(notificationName_showNetworkErrorPopup) > 0; }));
    EXPECT_EQ(log.count(notificationName_stageUnlocked), 0);
    // The catnip stays spent on the phone, and the saved request below still carries the unlock
    // that was paid for.
    EXPECT_EQ(number(userInfo, "matatabi_num"), 3);
    // The call hands over a reference of its own, and adoptRef takes it so that it is released
    // when the test ends.
    auto saved = engine::adoptRef(getSavedHttpRequestForTag(kUpdateUserInfoTag));
    ASSERT_TRUE(saved);
    // The data is a list of characters with no closing zero, so the text is built from its two
    // ends.
    const std::vector<char>& body = saved->getRequestData();
    EXPECT_NE(std::string(body.begin(), body.end()).find(R"("update_unlock_stage_info":[12])"), std::string::npos);
    EXPECT_TRUE(isLockedStage(12u, false, nullptr));
}

struct LivesCase {
    int lives;
    int after;
};

TEST_F(MapRequests, NineCatnipRefillTheLivesToFiveAndAreSpentEvenAboveFive)
{
    // Lives below five go up to five, and more than five stay: 4 and 0 become 5, while 7 stays 7.
    // The price is paid in every case, 12 - 9 = 3.
    for (const LivesCase& c : {LivesCase{4, 5}, LivesCase{0, 5}, LivesCase{7, 7}}) {
        java().clearCalls();
        // The cases share one map, so both numbers are set again before each popup.
        userInfo->setObject(engine::Float::create(float(c.lives)), "life_num");
        userInfo->setObject(engine::Float::create(12), "matatabi_num");
        SimplePopup* popup = present(engine::createAutoreleased<LifeLimiterLayer>(&LifeLimiterLayer::init));
        press(popup, LifeLimiterLayer::kRefill);
        EXPECT_EQ(lastEvent(), 43125) << c.lives;
        ASSERT_TRUE(runUntil([&] { return !popup->getParent() && settled(); })) << c.lives;
        engine::Dictionary* stored = storedRecord();
        EXPECT_EQ(number(stored, "life_num"), c.after) << c.lives;
        EXPECT_EQ(number(stored, "matatabi_num"), 3) << c.lives;
        EXPECT_EQ(map->getLifeNumLabel()->getString(), std::to_string(c.after));
    }
}

TEST_F(MapRequests, TooLittleCatnipOrNoRecordOpensTheShopInstead)
{
    for (bool withRecord : {true, false}) {
        map = enterMap();
        // Eight is one less than the price, the largest amount that must be refused.
        if (withRecord)
            userInfo->setObject(engine::Float::create(8), "matatabi_num");
        else
            engine::safeRelease(userInfo);
        java().clearCalls();
        press(present(engine::createAutoreleased<LifeLimiterLayer>(&LifeLimiterLayer::init)), LifeLimiterLayer::kRefill);
        settle();
        EXPECT_EQ(popupsOf<ShopLayer>().size(), 1u) << withRecord;
        EXPECT_EQ(lastEvent(), 0);
        if (withRecord) {
            // The amount is untouched: the refusal comes before anything is taken off.
            EXPECT_EQ(number(userInfo, "matatabi_num"), 8);
        }
    }
    // Holds for both rounds together, as the journal was not reset between them.
    EXPECT_TRUE(bodiesTo("update_user_info.php").empty());
}

// ---- the locked stage's record -------------------------------------------------------------

TEST_F(MapRequests, ALockedStageFetchesTheRecordOnceAfterTheQueueThenShowsTheLock)
{
    stagegate::setGateStageListForTests("12");
    record(11);
    map = enterMap();
    // The entry's own requests must be finished before the reset, or they would turn up in the
    // journal that is compared below.
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    adminPost("reset", "{}");
    seedPlayer("{}");
    // The record on the phone has to name the player just seeded, as its requests are looked up by
    // this udid.
    userInfo->setObject(engine::String::create(udid), "udid");
    // A change waits in the queue, unsent.
    userInfo->setObject(engine::Float::create(30), "niku9_num");
    saveAndQueueUserInfo();
    tapStage(12);
    ASSERT_TRUE(runUntil([&] { return map->getChildByTag(kMapTagStageLockPopup) != nullptr && settled(); }));
    EXPECT_NE(dynamic_cast<StageLimiterLayer*>(map->getChildByTag(kMapTagStageLockPopup)), nullptr);
    // The waiting change has to go first. Fetched before it, the server's record would not have
    // the 30 yet and would overwrite it on the phone.
    EXPECT_EQ(endpoints(), (std::vector<std::string>{"update_user_info.php", "get_user_info.php"}));
    EXPECT_EQ(bodiesTo("get_user_info.php"), std::vector<std::string>{"udid=" + udid});
    // The mark of a fresh record is used up by the tap that asked for it, so the next tap fetches
    // again.
    EXPECT_FALSE(map->getIsUserInfoRefreshed());
    EXPECT_EQ(number(userInfo, "niku9_num"), 30);
    // The next tap fetches it again.
    settle();
    harness().back();
    ASSERT_TRUE(runUntil([&] { return !map->getChildByTag(kMapTagStageLockPopup); }));
    tapStage(12);
    ASSERT_TRUE(runUntil([&] { return map->getChildByTag(kMapTagStageLockPopup) != nullptr && settled(); }));
    EXPECT_EQ(bodiesTo("get_user_info.php").size(), 2u);
}

TEST_F(MapRequests, ARefreshedRecordThatOpensTheStageGoesOnToItsDetailAndEndsItsTimer)
{
    stagegate::setGateStageListForTests("12");
    // Only the server knows that stage 12 is open. The phone's own record does not, so the tap has
    // to fetch before it can decide.
    seedPlayer(R"({"unlock_stage_info":[{"stage_no":12,"unlock_user_id":-1,"enable_flag":1,"del_flag":0}]})");
    record(11);
    map = enterMap();
    auto timer = engine::Ref<VeskTimer>::adopt(VeskTimerHolder::getInstance()->createTimer("stageUnLockTimer_12"));
    // Started with a long time to run, so that its end within this test can only come from the
    // map.
    timer->start(3600, false, true);
    VeskTimerHolder::getInstance()->setTimer(timer.get());
    tapStage(12);
    ASSERT_TRUE(runUntil([&] { return !popupsOf<StageDetailLayer>().empty() && settled(); }));
    EXPECT_EQ(map->getChildByTag(kMapTagStageLockPopup), nullptr);
    EXPECT_EQ(bodiesTo("get_user_info.php").size(), 1u);
    EXPECT_EQ(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_12"), nullptr);
    // The holder has dropped the timer. The test's own reference lets it check that the timer was
    // ended and not just forgotten.
    EXPECT_TRUE(timer->getIsEnded());
}

TEST_F(MapRequests, AFailedFetchShowsOnlyTheNetworkError)
{
    stagegate::setGateStageListForTests("12");
    record(11);
    map = enterMap();
    // The first fetch fails inside the server, and the one after it is answered normally.
    adminPost("fault", R"({"count":1,"endpoint":"get_user_info.php","kind":"internal"})");
    NotificationLog log({notificationName_showNetworkErrorPopup});
    tapStage(12);
    ASSERT_TRUE(runUntil([&] { return log.count(notificationName_showNetworkErrorPopup) > 0; }));
    // Gives a lock or a detail that came in spite of the error the time to appear.
    run(60);
    EXPECT_EQ(map->getChildByTag(kMapTagStageLockPopup), nullptr);
    EXPECT_TRUE(popupsOf<StageDetailLayer>().empty());
    EXPECT_FALSE(map->getIsUserInfoRefreshed());
    // The next tap fetches once more, and only once.
    NotificationNode::installIntoDirector();  // the error popup gone
    tapStage(12);
    ASSERT_TRUE(runUntil([&] { return map->getChildByTag(kMapTagStageLockPopup) != nullptr && settled(); }));
    run(60);
    // The failed fetch is in the journal too, so the sum is two: one for each tap.
    EXPECT_EQ(bodiesTo("get_user_info.php").size(), 2u);
    EXPECT_EQ(popupsOf<StageLimiterLayer>().size(), 1u);
}

// ---- the offer wall ------------------------------------------------------------------------

TEST_F(MapRequests, AfterTheOfferWallTheServersRecordWithItsCreditIsInstalled)
{
    record(3);
    map = enterMap();
    ASSERT_TRUE(runUntil([&] { return settled(); }));
    // An empty script keeps the wall from sending events of its own; the test sends them by hand.
    java().setOfferWallScript({});
    // The credit goes to the server only. The phone still holds 12 and can reach 12 + 5 = 17 only
    // by taking over the server's record.
    adminPost("credit", "{\"udid\":\"" + udid + "\",\"matatabi\":5}");
    engine::MenuItem* wall = engine::MenuItem::create();
    // An item with the tag of the wall's button is enough, as the handler is called directly with
    // it.
    wall->setTag(4);
    map->menu(wall);
    java().sendOfferWallEvent(platform::desktop::OfferWallEvent::ContentDismiss);
    // The phone's record has no play_data at this point, so its appearance below tells that the
    // server's record has been installed.
    EXPECT_EQ(userInfo->objectForKey("play_data"), nullptr);
    // The record is replaced on the way, so the pointer is checked in each round before it is
    // read.
    ASSERT_TRUE(runUntil([&] { return userInfo && userInfo->objectForKey("play_data") && settled(); }));
    EXPECT_EQ(number(userInfo, "matatabi_num"), 17);
    EXPECT_EQ(map->getMatatabiNumLabel()->getString(), "17");
    const std::vector<std::string> sent = bodiesTo("update_user_info.php");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].find("play_data"), std::string::npos);
    // The wall's events are no longer heard.
    java().sendOfferWallEvent(platform::desktop::OfferWallEvent::ContentDismiss);
    run(100);
    EXPECT_EQ(bodiesTo("update_user_info.php").size(), 1u);
}

// ---- the data transfer ---------------------------------------------------------------------

struct CodeCase {
    const char* typed;
    const char* sent;  // as the JSON text carries it
};

TEST_F(MapRequests, TheTypedCodeArrivesTrimmedAndByteExactAndAnUnknownOneChangesNothing)
{
    // The first code has blanks, tabs and line ends on both sides that must go. The second has &,
    // +, % and =, which would change if the body were form-encoded, and a quote that JSON has to
    // escape.
    const CodeCase cases[] = {{" \t\v\r\nABCDEFGHJKLM \t\v\r\n", "ABCDEFGHJKLM"},
                              {"a&b+c%d=e\"f", "a&b+c%d=e\\\"f"}};
    for (const CodeCase& c : cases) {
        map = enterMap();
        // Each case compares the whole list of requests with a single body, so the journal starts
        // empty.
        adminPost("reset", "{}");
        seedPlayer("{}");
        userInfo->setObject(engine::String::create(udid), "udid");
        DataTransferInputLayer* entry = codeEntry();
        entry->getEditBoxTrunsferCode()->setText(c.typed);
        press(entry, DataTransferInputLayer::kOk);
        ASSERT_TRUE(runUntil([&] { return !notices().empty() && settled(); })) << c.sent;
        EXPECT_EQ(bodiesTo("send_device_transfer_code.php"),
                  std::vector<std::string>{"json={\"udid\":\"" + udid + "\",\"device_transfer_code\":\"" + c.sent + "\"}"});
        settle();
        ASSERT_EQ(notices().size(), 1u);
        EXPECT_TRUE(shows(notices()[0], "mongon46.png"));
        EXPECT_EQ(entry->getParent(), map);  // the entry stays
        EXPECT_NE(userInfo, nullptr);
        // A refused code leaves both the record in memory and the stored udid as they were.
        EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("udid", ""), udid);
        press(notices()[0], engine::kNodeTagInvalid);
        settle();
        EXPECT_TRUE(notices().empty());
    }
}

TEST_F(MapRequests, AGoodTransferPurgesThisPhonesDataAndGoesToTheTitleWithTheNewUdid)
{
    // The other phone's account and its code.
    auto* rows = dynamic_cast<engine::Array*>(
        tavishe2::CCJson::JSONObjectWithString(adminPost("seed_user", R"({"record":{"matatabi_num":77}})")));
    auto* ids = dynamic_cast<engine::Dictionary*>(rows->firstObject());
    const std::string code = engine::objectForKeyAs<engine::String>(ids, "device_transfer_code")->str();
    const std::string otherUdid = engine::objectForKeyAs<engine::String>(ids, "udid")->str();
    // From here the phone is filled with things a transfer has to remove: the saved record, a
    // running timer and a stored setting. Each one is looked for again at the end.
    saveUserInfo(userInfo);
    auto timer = engine::Ref<VeskTimer>::adopt(VeskTimerHolder::getInstance()->createTimer("stageUnLockTimer_12"));
    timer->start(3600, false, true);
    VeskTimerHolder::getInstance()->setTimer(timer.get());
    engine::UserDefault::getInstance()->setIntegerForKey("reviewRequestFlag", 1);
    // The count before the transfer, so that exactly one more log-out can be expected.
    const int logOuts = java().facebook().logOutCount();

    DataTransferInputLayer* entry = codeEntry();
    entry->getEditBoxTrunsferCode()->setText(code);
    press(entry, DataTransferInputLayer::kOk);
    ASSERT_TRUE(runUntil([&] { return !popupsOf<DeviceTransferSucceedLayer>().empty(); }));
    DeviceTransferSucceedLayer* done = popupsOf<DeviceTransferSucceedLayer>()[0];
    // The map stands still under the loading indicator: the notice comes into view, at the
    // window's centre, once the indicator has closed.
    EXPECT_FALSE(settled());
    EXPECT_FALSE(done->isVisible());
    ASSERT_TRUE(runUntil([&] { return done->isVisible(); }));
    EXPECT_TRUE(settled());
    const engine::Size win = engine::Director::getInstance()->getWinSize();
    EXPECT_EQ(done->getPosition(), engine::Point(win.width * 0.5f, win.height * 0.5f));
    EXPECT_TRUE(shows(done, "mongon43.png"));
    EXPECT_EQ(done->getZOrder(), 2);
    // The new udid is already stored while the notice is up, well before the title comes.
    const std::string adopted = engine::UserDefault::getInstance()->getStringForKey("udid", "");
    EXPECT_FALSE(adopted.empty());
    EXPECT_NE(adopted, udid);
    EXPECT_NE(adopted, otherUdid);  // the server moved the account to a fresh udid
    EXPECT_EQ(userInfo, nullptr);
    EXPECT_EQ(engine::adoptRef(getSavedHttpRequestForTag(kUpdateUserInfoTag)), nullptr);
    EXPECT_EQ(VeskTimerHolder::getInstance()->getTimer("stageUnLockTimer_12"), nullptr);
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("reviewRequestFlag", 0), 0);
    // The log-out is not made with the reply itself but within the next two frames.
    run(2);
    EXPECT_EQ(java().facebook().logOutCount(), logOuts + 1);
    // The back key is dead meanwhile; the title comes 3 s after the reply, through the fade.
    harness().back();
    // The press is tried through the harness and straight at the map's handler. Neither may remove
    // the notice.
    map->onSimplePopupKeyBackClicked(done);
    // At 60 steps a second this is 2.5 s, still short of the 3 s after which the title may come.
    run(150);
    EXPECT_EQ(done->getParent(), map);
    EXPECT_NE(runningName(), "title");
    ASSERT_TRUE(runUntil([&] { return runningName() == "title"; }, 200));
    // The new udid names the other phone's record.
    udid = adopted;
    EXPECT_EQ(number(storedRecord(), "matatabi_num"), 77);
}

TEST_F(MapRequests, ASucceededTransferWithoutAUsableUdidIsAFailure)
{
    // In turn: an empty udid, a number in its place, none at all, a good udid with a failed
    // result, and an entry that is not an object. Only "succeed" together with a udid that is a
    // non-empty text counts as a transfer.
    const char* replies[] = {R"([{"result":"succeed","udid":""}])", R"([{"result":"succeed","udid":12}])",
                             R"([{"result":"succeed"}])", R"([{"result":"failed","udid":"abc"}])", R"(["succeed"])"};
    for (const char* reply : replies) {
        map = enterMap();
        std::string quoted;
        // The reply travels as a string inside the JSON of the fault command, so each quote in it
        // needs a backslash.
        for (const char* c = reply; *c; ++c) quoted += *c == '"' ? std::string("\\\"") : std::string(1, *c);
        adminPost("fault", R"({"count":1,"endpoint":"send_device_transfer_code.php","status":200,"body":")" + quoted + "\"}");
        DataTransferInputLayer* entry = codeEntry();
        entry->getEditBoxTrunsferCode()->setText("ABCDEFGHJKLM");
        press(entry, DataTransferInputLayer::kOk);
        ASSERT_TRUE(runUntil([&] { return !notices().empty() && settled(); })) << reply;
        EXPECT_TRUE(popupsOf<DeviceTransferSucceedLayer>().empty()) << reply;
        // The udid on the phone must survive, the "abc" of the failed reply included.
        EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("udid", ""), udid) << reply;
        EXPECT_NE(userInfo, nullptr) << reply;
    }
}

TEST_F(MapRequests, AFailedWallOrOneClosedWithoutARecordSendsNothing)
{
    for (bool failed : {true, false}) {
        map = enterMap();
        ASSERT_TRUE(runUntil([&] { return settled(); }));
        adminPost("reset", "{}");
        java().setOfferWallScript({});
        engine::MenuItem* wall = engine::MenuItem::create();
        wall->setTag(4);
        map->menu(wall);
        // Made after the wall has been opened, so the notifications of the opening are not in the
        // list.
        NotificationLog log({notificationName_dismissLoadingSprite_Soon, notificationName_showLoadingSprite});
        // Taken away only once the wall is open, so that the close is what finds no record.
        if (!failed) engine::safeRelease(userInfo);
        java().sendOfferWallEvent(failed ? platform::desktop::OfferWallEvent::RequestFailure
                                         : platform::desktop::OfferWallEvent::ContentDismiss);
        // The indicator is asked to close and not to show again, so no request has been started.
        EXPECT_EQ(log.names(), std::vector<std::string>{notificationName_dismissLoadingSprite_Soon}) << failed;
        // No longer heard.
        java().sendOfferWallEvent(platform::desktop::OfferWallEvent::ContentDismiss);
        run(60);
        EXPECT_EQ(log.names().size(), 1u) << failed;
        EXPECT_TRUE(endpoints().empty()) << failed;
        // Puts a record back after the case that released it.
        if (!failed) record(0);
    }
}

}  // namespace
