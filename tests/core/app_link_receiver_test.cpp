// AppLinkReceiver: the game-request ids of an app link go to "saved_game_request_ids.xml" and,
// while logged in to Facebook, to the game server; a good reply drops the ids it carried.
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "CoreTest.h"
#include "core/CCJson.h"
#include "core/platform/JniExports.h"
#include "core/social/AppLinkReceiver.h"
#include "devserver/DevServer.h"
#include "engine/base/Dictionary.h"
#include "engine/testing/FakeHttpTransport.h"
#include "engine/network/HttpClient.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/FacebookStandIn.h"
#include "platform/desktop/JavaRegistry.h"

#include <httplib.h>

using engine::Array;
using engine::Dictionary;
using engine::FakeHttpTransport;
using engine::String;

namespace {

using Ids = std::vector<std::string>;

constexpr char kWrapper[] = "jp/vesk/android/facebook/VeskFacebookWrapper";

// Drives the receiver the way the game does: link() posts the notification, FakeHttpTransport
// records what goes out, and the ids file is read back from disk. Login state is the loggedIn
// field and the Facebook record is the global dictionaryFBMe, so a test can change either between
// two steps.
class AppLinkTest : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        fake = FakeHttpTransport::install();
        // The lambda reads loggedIn at the time of the call, so a test that flips the field
        // changes the very next answer without registering again. It captures the fixture, so it
        // must not be called once the fixture is gone.
        auto isLogIn = [this](const platform::JavaArgs&) { return platform::JavaValue::boolean(loggedIn); };
        platform::desktop::JavaRegistry::getInstance()->registerInstanceMethod(kWrapper, "isLogIn", "()Z", isLogIn);
        // The & and = would break a form field that was split carelessly; the report test expects
        // this udid back unchanged.
        engine::UserDefault::getInstance()->setStringForKey("udid", "u-1&2=3");
        fbMe("1000123");
        // The game's one receiver when the globals made it, else one of our own.
        if (!appLinkReceiver) own = new AppLinkReceiver();
    }
    void TearDown() override
    {
        // Requests in flight are let finish before the base class tears down and before the
        // receiver and the Facebook record are released.
        engine::HttpClient::getInstance()->waitUntilIdle();
        CoreTest::TearDown();
        engine::safeRelease(own);
        engine::safeRelease(dictionaryFBMe);
    }

    // Replaces the global record and owns the new one until the next call or TearDown. A null id
    // gives a record without "id", which is a different case from having no record at all.
    static void fbMe(const char* id)
    {
        engine::safeRelease(dictionaryFBMe);
        dictionaryFBMe = new Dictionary();
        if (id) dictionaryFBMe->setObject(String::create(id), "id");
    }
    // own is created only when the globals made no receiver, so a posted link isn't handled by two
    // of them.
    AppLinkReceiver* receiver() const { return appLinkReceiver ? appLinkReceiver : own; }

    static void link(const std::string& url)
    {
        engine::NotificationCenter::getInstance()->postNotification("VeskFacebookAgent_onGotAppLinkTargetURL",
                                                                    String::create(url));
    }
    // The keys of the ids file, sorted; "<none>" when it can't be read.
    static Ids savedIds()
    {
        Dictionary* d = readPlist("saved_game_request_ids.xml");
        if (!d) return {"<none>"};
        Ids ids;
        for (const Dictionary::Entry& e : *d) {
            auto* v = dynamic_cast<String*>(e.value);
            EXPECT_TRUE(v && v->str() == "true") << e.strKey;
            ids.push_back(e.strKey);
        }
        // Sorted as text, not by value, so "123456789012345" comes before "987" in the expected
        // lists.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // The reports that went out: the JSON object of each body.
    std::vector<engine::Ref<Dictionary>> reports() const
    {
        // One entry per transfer, in the order of the transport's record. A body that doesn't
        // parse gives a null entry instead of being skipped, so the size still tells how many
        // requests went out.
        std::vector<engine::Ref<Dictionary>> out;
        for (const engine::HttpTransfer& t : fake->transfers()) {
            // A request to another endpoint fails here, so the tests that read the reports also
            // notice stray traffic.
            EXPECT_EQ(t.url, quilloryServerURL + "/delete_facebook_app_request_from_mobile_app.php");
            const std::string body(t.body.begin(), t.body.end());
            EXPECT_EQ(body.compare(0, 5, "json="), 0) << body;
            // Five is the length of "json=". What follows is parsed as it stands, with no
            // percent-decoding, and the report is the first element of a JSON array.
            auto* rows = dynamic_cast<Array*>(tavishe2::CCJson::JSONObjectWithString(body.substr(5)));
            out.emplace_back(rows ? dynamic_cast<Dictionary*>(rows->firstObject()) : nullptr);
        }
        return out;
    }
    static Ids idsOf(Dictionary* report)
    {
        // A report without the list gives no ids. Sorting keeps the comparison independent of the
        // order in which the dictionary yields its keys.
        Ids ids;
        auto* list = engine::objectForKeyAs<Array>(report, "facebook_game_request_ids");
        if (list)
            for (engine::Object* o : *list) ids.push_back(static_cast<String*>(o)->str());
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    static std::string text(Dictionary* d, const char* key)
    {
        auto* s = engine::objectForKeyAs<String>(d, key);
        return s ? s->str() : std::string("<none>");
    }
    static FakeHttpTransport::Reply reply(int status, const std::string& error = {})
    {
        // The body says "succeed" whatever the status, so a test with status 500 shows that the
        // status decides and not the text of the reply.
        FakeHttpTransport::Reply r;
        r.status = status;
        r.body = R"([{"result":"succeed"}])";
        r.error = error;
        return r;
    }
    // Being idle doesn't prove that something was sent, so tests that expect a report often check
    // the transfer count together with it.
    bool replied() const { return VeskHttpClient::getInstance()->isIdle(); }

    FakeHttpTransport* fake = nullptr;  // owned by the engine's client
    AppLinkReceiver* own = nullptr;
    bool loggedIn = false;
};

TEST_F(AppLinkTest, IdsComeFromTheQueryValueOnly)
{
    struct Case {
        const char* url;
        Ids ids;
    };
    // The query is split at & before the value is decoded: "8%26x=9" becomes "8&x=9", one piece
    // that isn't a number, and gives nothing. The decoded value is then split at commas and pieces
    // that aren't plain digits are dropped, so "11%2c%2C,,abc,12a,-3,13" leaves 11 and 13. A
    // cut-off escape such as "9%2" gives no id, and the name has to match in full and in case.
    const Case cases[] = {
        {"https://fb.me/app?ref=notif&request_ids=11%2C22", {"11", "22"}},
        {"https://fb.me/app?request_ids=11,22&ref=x", {"11", "22"}},
        {"https://fb.me/app?request_ids=33#request_ids=44", {"33"}},
        {"https://fb.me/app#frag?request_ids=5", {}},
        {"https://fb.me/app?not_request_ids=5&request_ids=6", {"6"}},
        {"https://fb.me/app?ref=request_ids_x&request_ids=7", {"7"}},
        {"https://fb.me/app?request_ids=11%2c%2C,,abc,12a,-3,13", {"11", "13"}},
        {"https://fb.me/app?request_ids=1%32", {"12"}},
        {"https://fb.me/app?request_ids=9%2", {}},
        {"https://fb.me/app?request_ids=", {}},
        {"https://fb.me/app?request_ids", {}},
        {"https://fb.me/app?Request_ids=8", {}},
        {"https://fb.me/app?request_ids=8%26x=9", {}},
        {"https://fb.me/app/request_ids=8", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(AppLinkReceiver::requestIdsFromURL(c.url), c.ids) << c.url;
}

TEST_F(AppLinkTest, LinkIdsAreStoredAndReportedWhileLoggedIn)
{
    loggedIn = true;
    fake->setDefaultReply(reply(200));
    // Holds the reply back, so the file can be read while the report is out and its ids are still
    // stored. Without this the reply might already have dropped them.
    engine::HttpClient::getInstance()->setDeferredDelivery(true);
    link("https://fb.me/app?ref=notif&request_ids=11%2C22");
    EXPECT_EQ(savedIds(), (Ids{"11", "22"}));
    // Waits for the transfer alone; the reply isn't delivered until deferred delivery is switched
    // off below.
    ASSERT_TRUE(engine::HttpClient::getInstance()->waitUntilIdle());
    const auto sent = reports();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0]);
    EXPECT_EQ(idsOf(sent[0].get()), (Ids{"11", "22"}));
    EXPECT_EQ(text(sent[0].get(), "udid"), "u-1&2=3");
    EXPECT_EQ(text(sent[0].get(), "facebook_user_id"), "1000123");
    const auto headers = fake->transfers()[0].headers;
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Device-Type: android"), headers.end()) << "common headers";

    engine::HttpClient::getInstance()->setDeferredDelivery(false);
    ASSERT_TRUE(pumpUntil([&] { return replied(); }));
    EXPECT_EQ(savedIds(), Ids{}) << "a good reply drops what it carried";
    // Dropping the ids leaves the link itself in place, still with its query.
    ASSERT_NE(AppLinkReceiver::getAppLinkTargetURL(), nullptr);
    EXPECT_EQ(AppLinkReceiver::getAppLinkTargetURL()->str(), "https://fb.me/app?ref=notif&request_ids=11%2C22");
}

TEST_F(AppLinkTest, IdsWaitWhileLoggedOutAndGoTogetherLater)
{
    fake->setDefaultReply(reply(200));
    link("https://fb.me/app?request_ids=11");
    link("https://fb.me/app?request_ids=22");
    // The ids are keys of a dictionary, so the repeated 11 adds no second entry.
    link("https://fb.me/app?request_ids=11");
    EXPECT_EQ(savedIds(), (Ids{"11", "22"}));
    // Gives a request that was wrongly started the chance to reach the transport before the count
    // is read.
    pumpFor(30);
    EXPECT_EQ(fake->transferCount(), 0u);

    loggedIn = true;
    // Setting the field raises no login event, so the report has to be asked for. The ids of the
    // three links then go out in one request.
    receiver()->postRequestIdsToServer();
    ASSERT_TRUE(pumpUntil([&] { return fake->transferCount() == 1 && replied(); }));
    EXPECT_EQ(idsOf(reports()[0].get()), (Ids{"11", "22"}));
    EXPECT_EQ(savedIds(), Ids{});
}

TEST_F(AppLinkTest, OnlyAGoodReplyDropsTheIds)
{
    struct Case {
        int status;
        const char* transportError;
        bool dropped;
    };
    // The reply body is the same in the four cases; they differ in the status and the transport
    // error.
    const Case cases[] = {{200, "", true}, {500, "", false}, {404, "", false}, {0, "connection refused", false}};
    loggedIn = true;
    for (const Case& c : cases) {
        // A failed case leaves 11 in the file, so each case starts from an empty one.
        engine::FileUtils::getInstance()->writeToFile(Dictionary::create(), writable("saved_game_request_ids.xml"));
        fake->push(reply(c.status, c.transportError));
        link("https://fb.me/app?request_ids=11");
        ASSERT_TRUE(pumpUntil([&] { return replied(); })) << c.status;
        EXPECT_EQ(savedIds(), c.dropped ? Ids{} : Ids{"11"}) << c.status << " " << c.transportError;
    }
}

TEST_F(AppLinkTest, IdsThatArriveDuringTheReportStay)
{
    fake->setDefaultReply(reply(200));
    engine::HttpClient::getInstance()->setDeferredDelivery(true);
    // Posted while logged out, so 11 is stored but not sent yet; the explicit call below then
    // makes the one report.
    link("https://fb.me/app?request_ids=11");
    loggedIn = true;
    receiver()->postRequestIdsToServer();
    ASSERT_TRUE(engine::HttpClient::getInstance()->waitUntilIdle());
    // Logged out again, so the second link is stored without a second report. That one would carry
    // both ids, and its reply would drop 22 as well.
    loggedIn = false;
    link("https://fb.me/app?request_ids=22%2C11");
    EXPECT_EQ(savedIds(), (Ids{"11", "22"}));

    engine::HttpClient::getInstance()->setDeferredDelivery(false);
    ASSERT_TRUE(pumpUntil([&] { return replied(); }));
    // The report carried 11, the file held 11 and 22 when the reply came, and 22 is left. The 11
    // that arrived again meanwhile goes too, because ids are matched by value.
    EXPECT_EQ(savedIds(), Ids{"22"}) << "only the id that report carried";
}

TEST_F(AppLinkTest, NothingToReportSendsNothing)
{
    loggedIn = true;
    receiver()->postRequestIdsToServer();  // no file
    engine::FileUtils::getInstance()->writeToFile(Dictionary::create(), writable("saved_game_request_ids.xml"));
    receiver()->postRequestIdsToServer();  // an empty one
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next call. It breaks off after a key that looks like an id, which must not be sent.
    std::ofstream(writable("saved_game_request_ids.xml")) << "<plist><dict><key>1";
    receiver()->postRequestIdsToServer();  // an unreadable one
    pumpFor(30);
    EXPECT_EQ(fake->transferCount(), 0u);
}

TEST_F(AppLinkTest, UnreadableFileIsReplacedByTheNewIds)
{
    // A file that can't be parsed counts as holding no ids and must not stop new ones from being
    // saved. The test stays logged out, so 31 isn't reported and dropped.
    std::ofstream(writable("saved_game_request_ids.xml")) << "not a plist";
    link("https://fb.me/app?request_ids=31");
    EXPECT_EQ(savedIds(), (Ids{"31"}));
}

TEST_F(AppLinkTest, LinkWithoutIdsKeepsTheUrlAndReportsWhatIsStored)
{
    fake->setDefaultReply(reply(200));
    link("https://fb.me/app?request_ids=11");
    loggedIn = true;
    // This link brings no ids, yet it still sets off a report of the 11 stored while logged out,
    // and its URL replaces the earlier one.
    link("https://fb.me/other?ref=bookmark");
    EXPECT_EQ(AppLinkReceiver::getAppLinkTargetURL()->str(), "https://fb.me/other?ref=bookmark");
    ASSERT_TRUE(pumpUntil([&] { return fake->transferCount() == 1 && replied(); }));
    EXPECT_EQ(idsOf(reports()[0].get()), (Ids{"11"}));
}

TEST_F(AppLinkTest, OtherObjectsAreIgnored)
{
    link("https://fb.me/app?request_ids=1");
    // Compared by pointer below, so even a new string with the same text would fail. The two posts
    // carry an integer and no object at all.
    String* kept = AppLinkReceiver::getAppLinkTargetURL();
    engine::NotificationCenter::getInstance()->postNotification("VeskFacebookAgent_onGotAppLinkTargetURL",
                                                                engine::Integer::create(5));
    engine::NotificationCenter::getInstance()->postNotification("VeskFacebookAgent_onGotAppLinkTargetURL");
    EXPECT_EQ(AppLinkReceiver::getAppLinkTargetURL(), kept);
    EXPECT_EQ(savedIds(), (Ids{"1"}));
}

TEST_F(AppLinkTest, FacebookIdGoesOnlyWhileLoggedIn)
{
    struct Case {
        bool loggedIn;
        const char* meId;  // null: a "me" record without an id; "-": no record
        const char* expected;
    };
    // A login without a usable id sends an empty facebook_user_id, while being logged out leaves
    // the member out of the report.
    const Case cases[] = {
        {true, "1000123", "1000123"}, {true, nullptr, ""}, {true, "-", ""}, {false, "1000123", "<none>"}};
    fake->setDefaultReply(reply(500));
    for (const Case& c : cases) {
        // The transport's count runs on across the cases, so each one waits for exactly one more
        // than it started with.
        const size_t before = fake->transferCount();
        engine::FileUtils::getInstance()->writeToFile(Dictionary::create(), writable("saved_game_request_ids.xml"));
        // Logged out while the link is posted, so the link sends nothing itself and the explicit
        // call below makes the case's single report.
        loggedIn = false;
        link("https://fb.me/app?request_ids=11");
        if (c.meId && std::string(c.meId) == "-")
            engine::safeRelease(dictionaryFBMe);
        else
            fbMe(c.meId);
        loggedIn = c.loggedIn;
        // This call sends even while logged out, as the last case shows; it is the handling of a
        // link that waits for the login.
        receiver()->postRequestIdsToServer();
        ASSERT_TRUE(pumpUntil([&] { return fake->transferCount() == before + 1 && replied(); }));
        EXPECT_EQ(text(reports().back().get(), "facebook_user_id"), c.expected)
            << c.loggedIn << " " << (c.meId ? c.meId : "null");
    }
}

// The whole road: the Facebook stand-in reports the link through the JNI export, the agent
// posts it, and the local game server takes the report.
TEST_F(AppLinkTest, ReportReachesTheLocalServer)
{
    devserver::DevServer server(devserver::Options{});
    ASSERT_TRUE(server.start());
    quilloryServerURL = server.baseUrl();
    // Takes the fake transport out, so requests really go to the loopback port. The client owned
    // the fake, so this test must not touch it from here on.
    engine::HttpClient::getInstance()->setTransport(nullptr);
    httplib::Client admin("127.0.0.1", server.port());
    auto seeded = admin.Post("/admin/seed_user", R"({"udid":"u-77"})", "application/json");
    ASSERT_TRUE(seeded);
    ASSERT_EQ(seeded->status, 200) << seeded->body;
    // The same udid as the player seeded above, so the report names a player the server knows.
    engine::UserDefault::getInstance()->setStringForKey("udid", "u-77");

    listJniExports();
    platform::desktop::DesktopJava::instance().reset();
    platform::desktop::DesktopJava::instance().install();
    platform::desktop::FacebookStandIn& facebook = platform::desktop::DesktopJava::instance().facebook();
    facebook.setLoggedIn(true);

    // The first id doesn't fit in 32 bits, so it survives only if ids are kept as text.
    facebook.injectAppLinkURL("https://fb.me/app?request_ids=123456789012345%2C987");
    EXPECT_EQ(savedIds(), (Ids{"123456789012345", "987"}));
    const bool done = pumpUntil([&] { return replied() && savedIds().empty(); });
    engine::HttpClient::getInstance()->waitUntilIdle();
    platform::desktop::DesktopJava::instance().reset();
    server.stop();
    quilloryServerURL = kDefaultServerURL;
    EXPECT_TRUE(done) << "the server took the report and the ids were dropped";
}

}  // namespace
