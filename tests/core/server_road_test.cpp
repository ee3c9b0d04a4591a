// One change of the player's record on its way to the local game server and back, through the
// real HTTP client: saved, queued, sent with the common headers, installed, unsaved; kept on
// failures; replayed after a restart; rewards from reply headers; a lost record.

#include <httplib.h>

#include <map>
#include <memory>

#include "CoreTest.h"
#include "LocalServerTest.h"
#include "core/CCJson.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "devserver/DevServer.h"
#include "devserver/Json.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Node.h"
#include "library/data/HttpResponseUtils.h"

using engine::Array;
using engine::Dictionary;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::String;

namespace {

// A screen that follows the queue protocol: every reply goes through the shared reply step,
// and the screen's hook only notes how each ended.
struct Screen : engine::Node {
    // installed grows with good replies only, while tags and results grow with each reply. After a
    // failure their indexes no longer match.
    void succeeded(QueueReply& reply)
    {
        installed.push_back(reply.installed);
        ended(reply, true);
    }
    // The return value tells the shared reply path whether the screen has shown the failure
    // itself. True suppresses the general network-error notification "11"; false lets it be
    // posted.
    bool failed(QueueReply& reply)
    {
        ended(reply, false);
        return reportsFailures;
    }
    void ended(QueueReply& reply, bool ok)
    {
        tags.push_back(reply.tag());
        results.push_back(ok);
        // Runs after the lists are filled, so a test's callback can look at the state exactly as
        // this reply left it.
        if (afterReply) afterReply(reply.response, ok);
    }
    RequestQueueHook queueHook()
    {
        RequestQueueHook hook;
        hook.screen = this;
        hook.step = queueSel(&Screen::succeeded);
        hook.failed = queueSel(&Screen::failed);
        return hook;
    }
    std::vector<std::string> tags;
    std::vector<bool> results;
    std::vector<bool> installed;  // of each good reply: whether its record became the user info
    std::function<void(HttpResponse*, bool)> afterReply;
    bool reportsFailures = false;
};

// A boot request's reply target: keeps the reply body.
struct Fetch : engine::Object {
    // Takes its reply directly from the client and not through the queue's reply path. The record
    // is null when the response carries none; otherwise it becomes the user info unless install is
    // off.
    void cb(engine::HttpClient*, HttpResponse* response)
    {
        done = true;
        status = response->getResponseCode();
        body = tavishe::getResponseDataString(response);
        record = userRecordFromResponse(response);
        if (record && install) updateUserInfo(record.get());
    }
    bool done = false;
    bool install = true;
    int status = 0;
    std::string body;
    engine::Ref<CCDictionaryNoCheat> record;
};

// Runs the core against a local server, with one running screen per test. Helpers cover three
// views that the tests compare: the user info in memory, the queue and saved file, and what the
// server holds or has accepted, read through its admin calls.
class CoreServerRoad : public coretest::LocalServerTest<CoreTest> {
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        screen = new Screen();
        // A screen that has not entered gets no queue replies, so the tests start with a running
        // one.
        screen->onEnter();
        // Fixes the time so that anything derived from the clock is the same on each run.
        setClock(1717171717);
    }
    void TearDown() override
    {
        LocalServerTest::TearDown();
        screen->onExit();
        engine::safeRelease(screen);
    }
    // The record the server holds for the udid, as a masking dictionary.
    CCDictionaryNoCheat* serverRecord(const std::string& udid)
    {
        std::string text = adminPost("get_user", R"({"udid":")" + udid + R"("})");
        auto* rows = dynamic_cast<Array*>(tavishe2::CCJson::JSONObjectWithString(text));
        // Null when the reply is not an array or its first row is not such a dictionary. Callers
        // that expect a player check for that or rely on having just booted one.
        return rows ? dynamic_cast<CCDictionaryNoCheat*>(rows->firstObject()) : nullptr;
    }
    // The unparsed reply, for checks on how a value is written; after parsing, 1234567 and
    // 1.234567e6 would look the same.
    std::string serverRecordText(const std::string& udid)
    {
        return adminPost("get_user", R"({"udid":")" + udid + R"("})");
    }

    // Sends one request through the client and waits for its reply.
    engine::Ref<Fetch> fetch(const std::string& file, const std::string& body, bool install = true)
    {
        // The reference held here keeps the target alive until its callback has run.
        auto f = engine::adoptRef(new Fetch());
        f->install = install;
        HttpRequest* r = gameRequest(file, body);
        r->setResponseCallback(f.get(), engine::sel(&Fetch::cb));
        VeskHttpClient::getInstance()->send(r);
        // Waits for the idle client as well as the callback. Rewards from reply headers are
        // applied when the client becomes idle, so on return they are already in the user info.
        EXPECT_TRUE(pumpUntil([&] { return f->done && VeskHttpClient::getInstance()->isIdle(); })) << file;
        return f;
    }

    // The title's first boot in short: a new account, then its record installed.
    std::string bootNewPlayer()
    {
        // This reply is used for its udid alone and not installed; the full record comes from the
        // second fetch.
        engine::Ref<Fetch> created = fetch("create_new_user.php", "", false);
        EXPECT_TRUE(created->record) << created->body;
        auto* udid = engine::objectForKeyAs<String>(created->record.get(), "udid");
        engine::Ref<String> keep(udid);
        // An empty result means the account was not created, and each test checks for it before
        // going on.
        if (!udid) return {};
        engine::UserDefault::getInstance()->setStringForKey("udid", udid->str());
        engine::Ref<Fetch> info = fetch("get_user_info.php", "udid=" + udid->str());
        EXPECT_NE(userInfo, nullptr) << info->body;
        return udid->str();
    }

    // Sends the queue's head and waits until the client has settled, which includes any requests
    // behind it. False means that nothing could be sent or the wait ran out.
    bool sendQueue()
    {
        // The lists keep growing during a test, so a new reply is recognised by the count and not
        // by the lists being filled.
        const size_t before = screen->tags.size();
        if (!sendHttpRequestQueueHead(screen->queueHook())) return false;
        return pumpUntil([&] {
            return screen->tags.size() > before && VeskHttpClient::getInstance()->isIdle() &&
                   engine::HttpClient::getInstance()->waitUntilIdle(0);
        });
    }
    static unsigned savedUpdates()
    {
        auto all = engine::Ref<Array>::adopt(getSavedHttpRequests());
        if (!all) return 0;
        unsigned n = 0;
        // The comparison adds 1 for an update and 0 for any other request.
        for (engine::Object* o : *all) n += static_cast<HttpRequest*>(o)->getTag() == kUpdateUserInfoTag;
        return n;
    }
    // The members of each update of the player that the server took, in the order it took them.
    std::vector<std::map<std::string, int64_t>> appliedUpdates(const std::string& udid, const std::vector<std::string>& keys)
    {
        std::vector<std::map<std::string, int64_t>> out;
        devserver::json::Doc journal;
        // A journal that cannot be read looks like one without updates.
        if (!devserver::json::parse(adminPost("journal", "{}"), journal)) return out;
        for (const auto& row : (*devserver::json::member(journal, "requests")).GetArray()) {
            if (devserver::json::text(row, "endpoint") != "update_user_info.php") continue;
            // The journal tells what the server did, not what the client received. An update whose
            // reply was dropped or spoiled is therefore counted too.
            if (devserver::json::integer(row, "status") != 200) continue;
            devserver::json::Doc update;
            const std::string body = devserver::json::text(row, "body");
            // Skips the five characters of "json=" to reach the record. Updates of other players
            // are passed over, as the journal covers the whole server.
            if (!devserver::json::parse(body.substr(5), update) || devserver::json::text(update, "udid") != udid) continue;
            std::map<std::string, int64_t> values;
            // A member that the update lacks is given as -1, so it differs from a sent 0.
            for (const std::string& k : keys) values[k] = devserver::json::integer(update, k.c_str()).value_or(-1);
            out.push_back(values);
        }
        return out;
    }
    // A new process on the same files, as far as the core knows: its state gone, the settings
    // read again, and the queue made from the saved requests as the splash makes it.
    static void restart()
    {
        // Lets running transfers end first; a reply arriving after the reset would act on the new
        // state.
        engine::HttpClient::getInstance()->waitUntilIdle();
        CoreTest::resetCoreState();
        engine::UserDefault::getInstance()->resetForTests();
        // The global takes over the caller's reference to this array, so nothing is adopted or
        // released here.
        httpReqestQueue = getSavedHttpRequests();
        if (!httpReqestQueue) httpReqestQueue = new Array();
    }
    // The title's boot in short: the record fetched first, then the queue, through the reply path.
    bool bootWithQueue(const std::string& udid)
    {
        engine::Ref<Array> front(new Array());
        // The Ref adds its own reference to the one from new. Giving up the latter leaves the Ref
        // as the single owner.
        front->release();
        front->addObject(gameRequest("get_user_info.php", "udid=" + udid));
        RequestQueueHook hook = screen->queueHook();
        // The front queue is sent ahead of the global one, so the record is fetched before any
        // saved change is replayed.
        hook.frontQueue = front.get();
        if (!sendHttpRequestQueueHead(hook)) return false;
        // Settled: the fetch answered, and the queue emptied or its head failed.
        return pumpUntil([&] {
            // A failed head stays in the queue, so waiting for an empty queue alone would not end.
            // The front queue must be empty as well; otherwise a failure noted in an earlier round
            // could end the wait before the fetch is answered.
            const bool headFailed = !screen->results.empty() && !screen->results.back();
            return front->empty() && (queued() == 0 || headFailed) && VeskHttpClient::getInstance()->isIdle() &&
                   engine::HttpClient::getInstance()->waitUntilIdle(0);
        });
    }
    static unsigned queued() { return httpReqestQueue ? httpReqestQueue->count() : 0; }
    // Needs a user info; tests in which it can vanish check the pointer first.
    static int local(const char* key) { return intReading(userInfo->objectForKey(key)); }

    Screen* screen = nullptr;
};

}  // namespace

TEST_F(CoreServerRoad, AChangeIsSavedSentInstalledAndUnsaved)
{
    const std::string udid = bootNewPlayer();
    ASSERT_FALSE(udid.empty());
    // Kept for comparing addresses only: a different pointer afterwards shows that the reply's
    // record replaced the one in memory.
    CCDictionaryNoCheat* before = userInfo;

    ASSERT_TRUE(natural_AddRewardToUserInfo("matatabi", 120));
    saveAndQueueUserInfo();
    EXPECT_EQ(savedUpdates(), 1u);
    EXPECT_EQ(queued(), 1u);

    // "11" is watched although it must not appear. The exact list below then also proves that no
    // network error was posted.
    NotificationLog log({"11", "16", "17"});
    ASSERT_TRUE(sendQueue());
    EXPECT_EQ(screen->results, std::vector<bool>{true});
    EXPECT_EQ(log.names(), (std::vector<std::string>{"16", "17"}));
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(savedUpdates(), 0u);
    ASSERT_NE(userInfo, nullptr);
    EXPECT_NE(userInfo, before) << "the server's record is installed";
    EXPECT_EQ(local("matatabi_num"), 120);
    CCDictionaryNoCheat* stored = serverRecord(udid);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(intReading(stored->objectForKey("matatabi_num")), 120);
}

TEST_F(CoreServerRoad, FailuresKeepTheChangeAndPostTheirNotification)
{
    const std::string udid = bootNewPlayer();
    ASSERT_FALSE(udid.empty());
    // posted lists the notifications in order; object is the text expected with the first of them,
    // and is left unchecked when empty.
    struct Case {
        const char* label;
        const char* fault;
        std::vector<std::string> posted;
        std::string object;
    };
    // Each fault spoils one request. The response check posts the name of its class first, and the
    // shared path adds "11" because the screen does not report failures. Faults without a class
    // give "11" alone; an internal error gives it twice, the first time with the picture name.
    const Case cases[] = {
        {"maintenance", R"({"count":1,"kind":"maintenance"})", {"13", "11"}, ""},
        {"internal error", R"({"count":1,"kind":"internal"})", {"11", "11"}, "mongon221.png"},
        {"old app", R"({"count":1,"kind":"app_version"})", {"14", "11"}, ""},
        {"invalid timestamp", R"({"count":1,"kind":"timestamp"})", {"34", "11"}, ""},
        {"dropped connection", R"({"count":1,"drop":true})", {"11"}, ""},
        {"malformed body", R"({"count":1,"malformed":true})", {"11"}, ""},
        {"another status", R"({"count":1,"status":404,"body":"nope"})", {"11"}, ""},
    };
    int matatabi = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The value rises by one in each round, so a record left over from an earlier round would
        // not pass the checks.
        userInfo->setObject(engine::Float::create(static_cast<float>(++matatabi)), "matatabi_num");
        saveAndQueueUserInfo();
        CCDictionaryNoCheat* before = userInfo;
        adminPost("fault", c.fault);
        NotificationLog log({"11", "13", "14", "34"});
        ASSERT_TRUE(sendQueue());
        EXPECT_FALSE(screen->results.back());
        EXPECT_EQ(log.names(), c.posted);
        if (!c.object.empty()) {
            EXPECT_EQ(log.posts()[0].objectText, c.object);
        }
        // The change stays, in memory, in the queue and in the file, for a later attempt.
        EXPECT_EQ(userInfo, before);
        EXPECT_EQ(local("matatabi_num"), matatabi);
        // Still one entry after each round: the failed head stays, and the next update takes its
        // place instead of lining up behind it.
        EXPECT_EQ(queued(), 1u);
        EXPECT_EQ(savedUpdates(), 1u);
    }
    adminPost("fault", R"({"count":0})");
    ASSERT_TRUE(sendQueue());
    EXPECT_TRUE(screen->results.back());
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(savedUpdates(), 0u);
    // Seven failed rounds leave the value at 7. One good send is enough to deliver it, since the
    // update carries the latest value and not the separate steps.
    EXPECT_EQ(intReading(serverRecord(udid)->objectForKey("matatabi_num")), matatabi);
}

TEST_F(CoreServerRoad, TheSavedChangeIsReplayedAfterARestart)
{
    const std::string udid = bootNewPlayer();
    ASSERT_FALSE(udid.empty());
    ASSERT_TRUE(natural_AddRewardToUserInfo("niku9", 33));
    saveAndQueueUserInfo();
    adminPost("fault", R"({"count":1,"drop":true})");
    ASSERT_TRUE(sendQueue());
    ASSERT_FALSE(screen->results.back());

    // A new process on the same writable folder: nothing in memory, the files stay.
    engine::HttpClient::getInstance()->waitUntilIdle();
    CoreTest::resetCoreState();
    engine::UserDefault::getInstance()->resetForTests();
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("udid"), udid);
    // The queue is built from the file alone, so the request sent next is the one rebuilt from its
    // saved fields.
    httpReqestQueue = getSavedHttpRequests();
    ASSERT_NE(httpReqestQueue, nullptr);
    ASSERT_EQ(httpReqestQueue->count(), 1u);

    ASSERT_TRUE(sendQueue());
    EXPECT_TRUE(screen->results.back());
    EXPECT_EQ(intReading(serverRecord(udid)->objectForKey("niku9_num")), 33);
    // The reset left no user info, so a record found here can only come from the answer to the
    // replay.
    ASSERT_NE(userInfo, nullptr) << "the reply's record is installed";
    EXPECT_EQ(local("niku9_num"), 33);
    EXPECT_EQ(savedUpdates(), 0u);
}

TEST_F(CoreServerRoad, AnOlderReplyNeverUndoesANewerChange)
{
    const std::string udid = bootNewPlayer();
    ASSERT_FALSE(udid.empty());
    userInfo->setObject(engine::Float::create(10), "matatabi_num");
    saveAndQueueUserInfo();
    // Only starts the request. Nothing is pumped before the next change, so the reply cannot be
    // handled too early.
    ASSERT_TRUE(sendHttpRequestQueueHead(screen->queueHook()));
    // While the first update is on its way the player changes the record again.
    userInfo->setObject(engine::Float::create(20), "matatabi_num");
    saveAndQueueUserInfo();
    // The first update is being sent and cannot be replaced, so the newer one queues behind it.
    ASSERT_EQ(queued(), 2u);

    std::vector<int> localAfterEachReply;
    screen->afterReply = [&](HttpResponse*, bool) { localAfterEachReply.push_back(local("matatabi_num")); };
    ASSERT_TRUE(pumpUntil([&] { return screen->tags.size() == 2 && VeskHttpClient::getInstance()->isIdle(); }));
    EXPECT_EQ(screen->results, (std::vector<bool>{true, true}));
    // The first reply carries 10, but the record in memory must stay at 20 while the newer update
    // waits. Installing that reply would undo the player's change until the second one arrived.
    EXPECT_EQ(localAfterEachReply, (std::vector<int>{20, 20}));
    // The first reply counts as a success without being installed; the second has nothing newer
    // waiting behind it and is.
    EXPECT_EQ(screen->installed, (std::vector<bool>{false, true}));
    EXPECT_EQ(intReading(serverRecord(udid)->objectForKey("matatabi_num")), 20);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(savedUpdates(), 0u);
}

TEST_F(CoreServerRoad, NewerSaveWithoutQueueingIsNotLostEither)
{
    const std::string udid = bootNewPlayer();
    ASSERT_FALSE(udid.empty());
    userInfo->setObject(engine::Float::create(10), "matatabi_num");
    saveAndQueueUserInfo();
    ASSERT_TRUE(sendHttpRequestQueueHead(screen->queueHook()));
    // A screen saves a newer record and leaves the sending to a later screen.
    userInfo->setObject(engine::Float::create(30), "matatabi_num");
    // Replaces the saved entry, so the file now holds 30 while the request under way holds 10. The
    // queue does not know of the newer record.
    saveUserInfo(userInfo);
    ASSERT_TRUE(pumpUntil([&] { return screen->tags.size() == 1 && VeskHttpClient::getInstance()->isIdle(); }));
    EXPECT_TRUE(screen->results.back());
    EXPECT_EQ(local("matatabi_num"), 30) << "the older reply was not installed";
    // The answered request is removed by its body. The body with 10 no longer matches the saved
    // one with 30, so nothing is taken away.
    EXPECT_EQ(savedUpdates(), 1u) << "the newer save stays pending";
    // Does what a later screen would do: rebuilds the saved update and queues it. The queue keeps
    // its own reference, so the adopted one may go at the end of the test.
    auto pending = engine::Ref<HttpRequest>::adopt(getSavedHttpRequestForTag(kUpdateUserInfoTag));
    enqueueHttpRequest(pending.get());
    ASSERT_TRUE(sendQueue());
    EXPECT_EQ(intReading(serverRecord(udid)->objectForKey("matatabi_num")), 30);
}

TEST_F(CoreServerRoad, AReplyAfterItsScreenLeftStaysForTheNextScreen)
{
    const std::string udid = bootNewPlayer();
    ASSERT_FALSE(udid.empty());
    userInfo->setObject(engine::Float::create(55), "matatabi_num");
    saveAndQueueUserInfo();
    NotificationLog log({"11", "17"});
    ASSERT_TRUE(sendHttpRequestQueueHead(screen->queueHook()));
    // Leaves before anything is pumped, so the reply is certain to find its screen gone.
    screen->onExit();
    // The screen records nothing any more, so the wait can only look at the client and the
    // transport.
    ASSERT_TRUE(pumpUntil([&] {
        return VeskHttpClient::getInstance()->isIdle() && engine::HttpClient::getInstance()->waitUntilIdle(0);
    }));
    EXPECT_TRUE(screen->tags.empty());
    EXPECT_TRUE(log.names().empty());
    // An unhandled reply confirms nothing, so both copies are kept. Sending the update again does
    // no harm, as it sets the value to 55 and does not add 55.
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(savedUpdates(), 1u);

    // The next screen sends it again, and the reply is that screen's.
    auto next = engine::adoptRef(new Screen());
    next->onEnter();
    ASSERT_TRUE(sendHttpRequestQueueHead(next->queueHook()));
    ASSERT_TRUE(pumpUntil([&] { return next->tags.size() == 1 && VeskHttpClient::getInstance()->isIdle(); }));
    EXPECT_EQ(next->results, std::vector<bool>{true});
    // One "17" for two transfers: the reply that found no screen posted nothing.
    EXPECT_EQ(log.names(), std::vector<std::string>{"17"});
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(savedUpdates(), 0u);
    EXPECT_EQ(intReading(serverRecord(udid)->objectForKey("matatabi_num")), 55);
    next->onExit();
}

TEST_F(CoreServerRoad, AScreenThatReportsAFailureItselfGetsNoNetworkErrorPopup)
{
    ASSERT_FALSE(bootNewPlayer().empty());
    userInfo->setObject(engine::Float::create(66), "matatabi_num");
    saveAndQueueUserInfo();
    adminPost("fault", R"({"count":1,"drop":true})");
    // Makes failed return true. That affects the popup alone; the change must still be kept in the
    // queue and in the file.
    screen->reportsFailures = true;
    NotificationLog log({"11"});
    ASSERT_TRUE(sendQueue());
    EXPECT_EQ(screen->results, std::vector<bool>{false});
    EXPECT_TRUE(log.names().empty());
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(savedUpdates(), 1u);
}

TEST_F(CoreServerRoad, BodiesAndNumbersArriveExactly)
{
    const std::string udid = bootNewPlayer();
    ASSERT_FALSE(udid.empty());
    const std::string memo = "a&b+c%20d=e\"f'g&to=x";
    userInfo->setObject(String::create(memo), "memo");
    // Doubles, because a float has 24 bits of precision and would turn 1717171717 into 1717171712.
    // 1234567 would fit, but the usual six significant digits would print it as 1.23457e+06.
    userInfo->setObject(engine::Double::create(1234567), "tutorial_idx");
    userInfo->setObject(engine::Double::create(1717171717), "review_idx");
    saveAndQueueUserInfo();
    ASSERT_TRUE(sendQueue());
    ASSERT_TRUE(screen->results.back());
    // Looks at the server's raw text, where a rounded number or one written with an exponent would
    // show.
    const std::string text = serverRecordText(udid);
    EXPECT_NE(text.find(R"("memo":"a&b+c%20d=e\"f'g&to=x")"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("tutorial_idx":1234567)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("review_idx":1717171717)"), std::string::npos) << text;
    EXPECT_EQ(static_cast<String*>(userInfo->objectForKey("memo"))->str(), memo);
    // The server's numeric id comes back and goes out again unchanged.
    const double id = numericReading(userInfo->objectForKey("id"));
    ASSERT_GT(id, 0);
    auto r = engine::Ref<HttpRequest>::adopt(createHttpRequestFromUserInfo(userInfo, false));
    const std::vector<char> body = r->getRequestData();
    // The cast to an integer type prints the id without decimals, the form in which it must go out
    // again.
    EXPECT_NE(std::string(body.begin(), body.end()).find("\"id\":" + std::to_string(static_cast<long long>(id))),
              std::string::npos);
}

TEST_F(CoreServerRoad, RewardsAnnouncedInHeadersAreAppliedOnce)
{
    const std::string udid = bootNewPlayer();
    ASSERT_FALSE(udid.empty());
    // The server attaches these headers to a later reply for this player, so the fetch below
    // brings the record and both rewards together.
    adminPost("reward_headers", R"({"udid":")" + udid +
                                    R"(","headers":[{"name":"Reward-Item-matatabi","value":10},)"
                                    R"({"name":"Invitation-Bonus-niku9","value":3}]})");
    NotificationLog log({"20", "22"});
    fetch("get_user_info.php", "udid=" + udid);
    // The reply's record is installed first and the rewards are added to it. In the opposite order
    // the installed record would wipe them out.
    EXPECT_EQ(local("matatabi_num"), 10);
    EXPECT_EQ(local("niku9_num"), 3);
    EXPECT_EQ(log.count("20"), 1);
    EXPECT_EQ(log.count("22"), 1);
    EXPECT_EQ(readPlist(kSavedRewardsFile)->count(), 0u);
    EXPECT_EQ(queued(), 1u) << "the rewarded record waits in the queue";

    ASSERT_TRUE(sendQueue());
    EXPECT_TRUE(screen->results.back());
    CCDictionaryNoCheat* stored = serverRecord(udid);
    EXPECT_EQ(intReading(stored->objectForKey("matatabi_num")), 10);
    EXPECT_EQ(intReading(stored->objectForKey("niku9_num")), 3);
    // By now the server holds the rewarded values. A reward applied a second time would show as 20
    // here.
    fetch("get_user_info.php", "udid=" + udid);
    EXPECT_EQ(local("matatabi_num"), 10) << "announced once, applied once";
}

TEST_F(CoreServerRoad, ALostRecordPurgesLocalDataAndClearsTheUdid)
{
    const std::string udid = bootNewPlayer();
    ASSERT_FALSE(udid.empty());
    updateLifeNum(-1, false);  // a life timer and a saved update
    ASSERT_NE(lifeTimer, nullptr);
    // The server no longer knows this player.
    userInfo->setObject(String::create("0123456789abcdef0123456789abcdef"), "udid");
    saveAndQueueUserInfo();
    NotificationLog log({"11", "34"});
    ASSERT_TRUE(sendQueue());
    EXPECT_FALSE(screen->results.back());
    // "34" comes from the response check, which also clears the data. "11" follows from the shared
    // reply path, as for other failures the screen does not report.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"34", "11"}));
    EXPECT_EQ(userInfo, nullptr);
    EXPECT_EQ(lifeTimer, nullptr);
    EXPECT_EQ(queued(), 0u);
    EXPECT_EQ(savedUpdates(), 0u);
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("udid", "unset"), "");
    // The life timer has a file of its own, which must go too, or a restart would bring the old
    // player's timer back.
    EXPECT_EQ(VeskTimer::createWithContentsOfFile("lifeTimer"), nullptr);
}

TEST_F(CoreServerRoad, ASavedBodyIsTheSentBodyWhateverTheRecordHolds)
{
    // Server strings holding a noncharacter, a stray byte, control characters and an astral
    // character: none of them may change between the body sent, saved and compared.
    const std::string memo = std::string("a\xEF\xBF\xBF" "b\xFF" "c\x01\x1F" "d\xF0\x9F\x98\xBA");
    const std::string seeded = adminPost("seed_user", std::string(R"({"record":{"memo":")") +
                                                          "a\\uffffb\xFF" "c\\u0001\\u001fd\\ud83d\\ude3a" + R"("}})");
    devserver::json::Doc seed;
    ASSERT_TRUE(devserver::json::parse(seeded, seed));
    const std::string udid = devserver::json::text(seed, "udid");
    engine::UserDefault::getInstance()->setStringForKey("udid", udid);
    fetch("get_user_info.php", "udid=" + udid);
    ASSERT_NE(userInfo, nullptr);
    // The stray byte is still raw in memory; it is changed only when a body is written.
    ASSERT_EQ(static_cast<String*>(userInfo->objectForKey("memo"))->str(), memo);

    ASSERT_TRUE(natural_AddRewardToUserInfo("matatabi", 7));
    saveAndQueueUserInfo();
    ASSERT_EQ(queued(), 1u);
    const std::vector<char> sentBytes = static_cast<HttpRequest*>(httpReqestQueue->objectAtIndex(0))->getRequestData();
    const std::string sent(sentBytes.begin(), sentBytes.end());
    // In the body the noncharacter and the control characters are written as escapes, the astral
    // character stays as its four bytes, and the stray byte becomes the replacement character.
    EXPECT_NE(sent.find(R"("memo":"a\uffffb)" "\xEF\xBF\xBD" R"(c\u0001\u001fd)" "\xF0\x9F\x98\xBA\""), std::string::npos)
        << sent;
    auto saved = engine::Ref<HttpRequest>::adopt(getSavedHttpRequestForTag(kUpdateUserInfoTag));
    ASSERT_TRUE(saved);
    const std::vector<char> savedBytes = saved->getRequestData();
    // Saved entries are removed by comparing bodies. A single byte altered by the plist would
    // leave the answered update pending, to be sent again at each start.
    EXPECT_EQ(std::string(savedBytes.begin(), savedBytes.end()), sent);

    ASSERT_TRUE(sendQueue());
    EXPECT_TRUE(screen->results.back());
    EXPECT_EQ(savedUpdates(), 0u) << "the answered body matched the saved one";
    devserver::json::Doc stored;
    ASSERT_TRUE(devserver::json::parse(serverRecordText(udid), stored));
    // The server ends up with the replacement character where the stray byte was, and with the
    // other characters as they were seeded.
    EXPECT_EQ(devserver::json::text(stored, "memo"), "a\xEF\xBF\xBF" "b\xEF\xBF\xBD" "c\x01\x1F" "d\xF0\x9F\x98\xBA");
    EXPECT_EQ(devserver::json::integer(stored, "matatabi_num").value_or(-1), 7);

    // A new process on the same files sends nothing again.
    engine::HttpClient::getInstance()->waitUntilIdle();
    CoreTest::resetCoreState();
    engine::UserDefault::getInstance()->resetForTests();
    EXPECT_EQ(getSavedHttpRequests(), nullptr);
}

TEST_F(CoreServerRoad, AFailedReplayKeepsItsChangeThroughAFetchADrainAndARestart)
{
    struct Case {
        const char* label;
        const char* fault;
        int readTimeout;
    };
    // The faults name the update endpoint, so the fetch before it gets through. In the last case
    // the client stops reading long before the 8000 ms delay is over, and the server still applies
    // the update afterwards.
    const Case cases[] = {
        {"a malformed reply after the server applied it", R"({"endpoint":"update_user_info.php","malformed":true})", 30},
        {"a dropped connection", R"({"endpoint":"update_user_info.php","drop":true})", 30},
        {"a time-out, the server applying it later", R"({"endpoint":"update_user_info.php","delay_ms":8000})", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new player for each case, so that the journal holds no updates of this udid yet.
        const std::string udid = bootNewPlayer();
        ASSERT_FALSE(udid.empty());
        ASSERT_TRUE(natural_AddRewardToUserInfo("matatabi", 40));
        saveAndQueueUserInfo();

        // The next boot: the record is fetched (announcing a reward), the saved change replayed
        // and lost on its way back, then the reward drained into the user info.
        restart();
        adminPost("reward_headers", R"({"udid":")" + udid + R"(","headers":[{"name":"Reward-Item-niku9","value":3}]})");
        adminPost("fault", c.fault);
        engine::HttpClient::getInstance()->setTimeoutForRead(c.readTimeout);
        const size_t before = screen->results.size();
        // The result is kept and the timeout put back before the ASSERT, which would otherwise
        // leave the test with the short timeout set.
        const bool settled = bootWithQueue(udid);
        engine::HttpClient::getInstance()->setTimeoutForRead(30);
        ASSERT_TRUE(settled) << queued() << " queued, " << screen->tags.back() << screen->results.back() << " idle " << VeskHttpClient::getInstance()->isIdle() << engine::HttpClient::getInstance()->waitUntilIdle(0);
        // Exactly two replies: the fetch, and one try of the replay. A failed head is not tried
        // again within the same boot.
        ASSERT_EQ(screen->results.size(), before + 2);
        EXPECT_FALSE(screen->results.back()) << "the replay failed";
        ASSERT_NE(userInfo, nullptr);
        // The fetched record comes from before the change, so the 40 must have been laid over it
        // from the waiting update.
        EXPECT_EQ(local("matatabi_num"), 40) << "the fetched record did not undo the waiting change";
        EXPECT_EQ(local("niku9_num"), 3);
        // The late copy lands before the next boot goes out.
        ASSERT_TRUE(pumpUntil([&] { return appliedUpdates(udid, {"matatabi_num"}).size() == 1; }, 12000));

        restart();
        ASSERT_TRUE(bootWithQueue(udid));
        EXPECT_TRUE(screen->results.back());
        EXPECT_EQ(savedUpdates(), 0u);
        CCDictionaryNoCheat* stored = serverRecord(udid);
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(intReading(stored->objectForKey("matatabi_num")), 40);
        EXPECT_EQ(intReading(stored->objectForKey("niku9_num")), 3);
        // Starting from 0 also catches a member missing from an update, which is given as -1. The
        // order is the server's own, so a drop means that an older update overwrote a newer one.
        int64_t matatabi = 0, niku9 = 0;
        for (const auto& update : appliedUpdates(udid, {"matatabi_num", "niku9_num"})) {
            EXPECT_GE(update.at("matatabi_num"), matatabi) << "a value on the server went back";
            EXPECT_GE(update.at("niku9_num"), niku9) << "a value on the server went back";
            matatabi = update.at("matatabi_num");
            niku9 = update.at("niku9_num");
        }
    }
}

TEST_F(CoreServerRoad, AnUpdateLeftFromAnotherAccountIsNotLaidOverItsRecord)
{
    ASSERT_FALSE(bootNewPlayer().empty());
    ASSERT_TRUE(natural_AddRewardToUserInfo("matatabi", 40));
    // Saved but not sent, so the entry in the file carries the first account's udid into the next
    // boot.
    saveUserInfo(userInfo);

    // The next boot is of another account, whose record holds 2.
    restart();
    devserver::json::Doc seeded;
    ASSERT_TRUE(devserver::json::parse(adminPost("seed_user", R"({"record":{"matatabi_num":2}})"), seeded));
    const std::string other = devserver::json::text(seeded, "udid");
    // Stays at -1 if the fetch is not answered, which the check at the end would show.
    int afterFetch = -1;
    screen->afterReply = [&](HttpResponse* response, bool) {
        // Read at the moment the fetch is answered, because the queue then goes on with the update
        // left over from the first account.
        if (response->getHttpRequest()->getTag() == kGetUserInfoTag) afterFetch = local("matatabi_num");
    };
    ASSERT_TRUE(bootWithQueue(other));
    // The waiting 40 belongs to another udid, so the fetched 2 must stand. With the same udid it
    // would have been laid over the record, as in the failed-replay test.
    EXPECT_EQ(afterFetch, 2);
}
