/*
 * Tests the client that lets one request at a time through to the engine's HTTP client, over a
 * fake transport that records transfers and answers with scripted replies. A request passes from
 * send to the waiting list, then to the transport, and its reply goes back to the target that was
 * set when it was first sent. Reply headers are applied on the way: timestamp, version and ad
 * timing from the reply itself, rewards once the client is idle. Deferred delivery holds replies
 * back so that tests can look at the waiting state; pumping then lets them through. The last test
 * covers the global queue that screens send from.
 */
#include <algorithm>

#include "CoreTest.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "engine/testing/FakeHttpTransport.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Node.h"

using engine::FakeHttpTransport;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

// A screen stand-in: records the tags of the replies it got and can act on each, as the reply
// target of a request or, while running, through its hook on the queue's reply path.
struct ReplyTarget : engine::Node {
    // Tag and status are noted before onReply runs, so code in onReply already finds the current
    // reply in the lists. The client argument is unused, which lets queued pass null for it.
    void cb(engine::HttpClient*, HttpResponse* response)
    {
        tags.push_back(response->getHttpRequest()->getTag());
        codes.push_back(response->getResponseCode());
        if (onReply) onReply(response);
    }
    void queued(QueueReply& reply) { cb(nullptr, reply.response); }
    // Records a failure like any other reply. The false tells the shared reply path that this
    // screen has not reported the failure itself.
    bool queuedFailed(QueueReply& reply)
    {
        queued(reply);
        return false;
    }
    RequestQueueHook queueHook()
    {
        RequestQueueHook hook;
        hook.screen = this;
        hook.step = queueSel(&ReplyTarget::queued);
        hook.failed = queueSel(&ReplyTarget::queuedFailed);
        return hook;
    }
    std::vector<std::string> tags;
    std::vector<int> codes;
    std::function<void(HttpResponse*)> onReply;
};

class CoreServerClient : public CoreTest {
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        fake = FakeHttpTransport::install();
        target = new ReplyTarget();
    }
    void TearDown() override
    {
        // Transfers still under way may hold the target as their callback, so the transport has to
        // finish before the target is released.
        engine::HttpClient::getInstance()->waitUntilIdle();
        CoreTest::TearDown();
        engine::safeRelease(target);
    }

    // The tag serves as file name and as body, so a transfer can be traced back to its request.
    // Without a target the request has no callback at all.
    HttpRequest* request(const std::string& tag, bool withTarget = true)
    {
        auto* r = HttpRequest::create();
        r->setUrl(quilloryServerURL + "/" + tag + ".php");
        r->setTag(tag);
        r->setRequestType(HttpRequest::kHttpPost);
        const std::string body = "udid=" + tag;
        r->setRequestData(body.data(), body.size());
        if (withTarget) r->setResponseCallback(target, engine::sel(&ReplyTarget::cb));
        return r;
    }
    static FakeHttpTransport::Reply reply(const std::string& headers, const std::string& body = "[{}]", int status = 200)
    {
        FakeHttpTransport::Reply r;
        r.status = status;
        // The status line comes first and an empty line closes the block. Each header passed in
        // must bring its own line ending, as in "Date: today\r\n".
        r.header = "HTTP/1.1 " + std::to_string(status) + " X\r\n" + headers + "\r\n";
        r.body = body;
        return r;
    }
    std::vector<std::string> sentTags() const
    {
        std::vector<std::string> tags;
        for (const engine::HttpTransfer& t : fake->transfers()) {
            const size_t slash = t.url.rfind('/');
            // The 5 is the slash plus ".php". For a URL ending in "/a.php" the length is slash +
            // 6, which leaves one character, "a".
            tags.push_back(t.url.substr(slash + 1, t.url.size() - slash - 5));
        }
        return tags;
    }
    bool idle() const { return VeskHttpClient::getInstance()->isIdle(); }

    FakeHttpTransport* fake = nullptr;  // owned by the engine's client
    ReplyTarget* target = nullptr;
};

}  // namespace

TEST_F(CoreServerClient, OneRequestAtATimeInTheOrderSent)
{
    // With delivery held back, the first transfer can finish but its reply does not reach the
    // client, so "b" and "c" must stay in the waiting list.
    engine::HttpClient::getInstance()->setDeferredDelivery(true);
    VeskHttpClient* client = VeskHttpClient::getInstance();
    for (const char* tag : {"a", "b", "c"}) client->send(request(tag));
    ASSERT_TRUE(engine::HttpClient::getInstance()->waitUntilIdle());
    EXPECT_EQ(fake->transferCount(), 1u) << "the others wait for the first reply";
    EXPECT_EQ(client->getWaitingCount(), 2u);
    engine::HttpClient::getInstance()->setDeferredDelivery(false);

    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 3 && idle(); }));
    EXPECT_EQ(sentTags(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(target->tags, (std::vector<std::string>{"a", "b", "c"}));
    // Pumps on after the last reply to catch a second delivery, which the wait above would have
    // missed.
    pumpFor(50);
    EXPECT_EQ(target->tags.size(), 3u) << "each target once";
}

TEST_F(CoreServerClient, RequestSentFromAReplyQueuesBehindTheWaitingOnes)
{
    VeskHttpClient* client = VeskHttpClient::getInstance();
    target->onReply = [&](HttpResponse* r) {
        // "d" is sent while "b" and "c" still wait, so it has to come out last and not directly
        // after "a".
        if (r->getHttpRequest()->getTag() == "a") client->send(request("d"));
    };
    for (const char* tag : {"a", "b", "c"}) client->send(request(tag));
    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 4 && idle(); }));
    EXPECT_EQ(target->tags, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST_F(CoreServerClient, CommonHeadersOnlyAndTheServerTimestampGoesBack)
{
    // Scripted replies are used in order: the first request gets these headers and the second a
    // reply without them. The third has no script of its own.
    fake->push(reply("User-Timestamp: 1717171717\r\nApp-Version: 1.7\r\nMovie-AD-Timing: 5\r\n"));
    fake->push(reply("Date: today\r\n"));
    VeskHttpClient* client = VeskHttpClient::getInstance();
    HttpRequest* first = request("a");
    // Headers set on the request itself are replaced. The first transfer below carries just the
    // three common ones, with the timestamp still empty.
    first->setHeaders({"X-Own: 1", "User-Timestamp: forged"});
    client->send(first);
    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 1 && idle(); }));
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("User-Timestamp"), "1717171717");
    EXPECT_EQ(appVersionServer, "1.7");
    EXPECT_EQ(movieAdTiming->getValue(), 5);

    client->send(request("b"));
    client->send(request("c"));
    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 3 && idle(); }));
    const auto transfers = fake->transfers();
    ASSERT_EQ(transfers.size(), 3u);
    EXPECT_EQ(transfers[0].headers,
              (std::vector<std::string>{"Device-Type: android", "App-Versoion: 1.6", "User-Timestamp: "}));
    EXPECT_EQ(transfers[1].headers[2], "User-Timestamp: 1717171717");
    // A reply without the header leaves the stored timestamp as it was.
    EXPECT_EQ(transfers[2].headers[2], "User-Timestamp: 1717171717");
    EXPECT_EQ(movieAdTiming->getValue(), 5);
}

TEST_F(CoreServerClient, RewardHeadersAreAppliedOnceWhenTheClientIsIdle)
{
    installUserInfo(R"({"udid":"u","matatabi_num":100,"item_data":{"ball":1}})");
    // The third header names no item after "Reward-Item", so it yields no entry, and the file must
    // hold two rewards and not three.
    fake->push(reply("Reward-Item-matatabi: 10\r\nInvitation-Bonus-ball: 2\r\nReward-Item: 5\r\n"));
    VeskHttpClient* client = VeskHttpClient::getInstance();
    // A failed ASSERT inside the lambda leaves only the lambda. The flag shows that its checks
    // were reached to the end.
    bool checkedWhileBusy = false;
    target->onReply = [&](HttpResponse* r) {
        if (r->getHttpRequest()->getTag() != "b") return;
        // The first reply's rewards wait in the file while requests are still going.
        engine::Dictionary* saved = readPlist(kSavedRewardsFile);
        ASSERT_NE(saved, nullptr);
        auto* rewards = engine::objectForKeyAs<engine::Array>(saved, "rewards");
        ASSERT_NE(rewards, nullptr);
        ASSERT_EQ(rewards->count(), 2u);
        auto* first = static_cast<engine::Dictionary*>(rewards->objectAtIndex(0));
        EXPECT_EQ(static_cast<engine::String*>(first->objectForKey("name"))->str(), "matatabi");
        EXPECT_EQ(static_cast<engine::String*>(first->objectForKey("num"))->str(), "10");
        EXPECT_EQ(intReading(userInfo->objectForKey("matatabi_num")), 100);
        checkedWhileBusy = true;
    };
    NotificationLog log({"20", "21"});
    // Both requests are sent together so that the client is still busy after the first reply;
    // alone, "a" would let the rewards be applied at once.
    client->send(request("a"));
    client->send(request("b"));
    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 2 && idle(); }));
    EXPECT_TRUE(checkedWhileBusy);

    // 100 + 10 = 110 in a field of the record itself, while "ball" is counted inside item_data: 1
    // + 2 = 3.
    EXPECT_EQ(intReading(userInfo->objectForKey("matatabi_num")), 110);
    auto* items = static_cast<CCDictionaryNoCheat*>(userInfo->objectForKey("item_data"));
    EXPECT_EQ(intReading(items->objectForKey("ball")), 3);
    EXPECT_EQ(log.names(), (std::vector<std::string>{"20", "21"}));
    EXPECT_EQ(readPlist(kSavedRewardsFile)->count(), 0u) << "the file is emptied";
    // The change is saved and queued for the next screen that sends the queue.
    ASSERT_NE(httpReqestQueue, nullptr);
    ASSERT_EQ(httpReqestQueue->count(), 1u);
    auto* pending = static_cast<HttpRequest*>(httpReqestQueue->objectAtIndex(0));
    EXPECT_EQ(pending->getTag(), "update_user_info");
    std::vector<char> body = pending->getRequestData();
    EXPECT_NE(std::string(body.begin(), body.end()).find("\"matatabi_num\":110"), std::string::npos);

    // Makes the client idle once more. A reward left in the file would now be added again and give
    // 120.
    client->send(request("c"));
    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 3 && idle(); }));
    EXPECT_EQ(intReading(userInfo->objectForKey("matatabi_num")), 110) << "applied once";
}

TEST_F(CoreServerClient, RewardsWaitForAUserInfo)
{
    fake->push(reply("Reward-Item-niku9: 3\r\n"));
    VeskHttpClient* client = VeskHttpClient::getInstance();
    client->send(request("a"));
    // The client does become idle here, but there is no user info to add to, so the reward stays
    // in the file.
    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 1 && idle(); }));
    auto* rewards = engine::objectForKeyAs<engine::Array>(readPlist(kSavedRewardsFile), "rewards");
    ASSERT_NE(rewards, nullptr);
    EXPECT_EQ(rewards->count(), 1u) << "kept until there is a record to add them to";

    installUserInfo(R"({"udid":"u","niku9_num":1})");
    client->send(request("b"));
    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 2 && idle(); }));
    // The second reply announces nothing. The kept 3 is added to the record's 1 when the client is
    // idle again.
    EXPECT_EQ(intReading(userInfo->objectForKey("niku9_num")), 4);
}

TEST_F(CoreServerClient, RequestWithoutTargetIsSentAndTheQueueGoesOn)
{
    VeskHttpClient* client = VeskHttpClient::getInstance();
    // With no target there is no callback to wait for, yet this reply too must release the next
    // request.
    client->send(request("silent", false));
    client->send(request("b"));
    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 1 && idle(); }));
    EXPECT_EQ(sentTags(), (std::vector<std::string>{"silent", "b"}));
    EXPECT_EQ(target->tags, std::vector<std::string>{"b"});
}

TEST_F(CoreServerClient, NullRequestOnlyStartsTheTransport)
{
    VeskHttpClient* client = VeskHttpClient::getInstance();
    // A null request makes no transfer and must not leave the client looking busy.
    client->send(nullptr);
    pumpFor(30);
    EXPECT_EQ(fake->transferCount(), 0u);
    EXPECT_TRUE(idle());
}

TEST_F(CoreServerClient, OneRequestObjectIsSentOnceAndKeepsItsFirstCallback)
{
    engine::HttpClient::getInstance()->setDeferredDelivery(true);
    VeskHttpClient* client = VeskHttpClient::getInstance();
    auto* other = new ReplyTarget();
    HttpRequest* a = request("a");
    HttpRequest* b = request("b");
    client->send(a);
    client->send(b);
    // Both again, one in flight and one waiting, with another target.
    a->setResponseCallback(other, engine::sel(&ReplyTarget::cb));
    client->send(a);
    b->setResponseCallback(other, engine::sel(&ReplyTarget::cb));
    client->send(b);
    // "a" is in flight and "b" waits. Sending either again adds no entry, so one is left waiting.
    EXPECT_EQ(client->getWaitingCount(), 1u);
    engine::HttpClient::getInstance()->setDeferredDelivery(false);
    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 2 && idle(); }));
    pumpFor(30);
    EXPECT_EQ(fake->transferCount(), 2u);
    EXPECT_EQ(target->tags, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(other->tags.empty());
    other->release();
}

TEST_F(CoreServerClient, TheGlobalQueueHoldsOneUnsentUpdate)
{
    installUserInfo(R"({"udid":"u","matatabi_num":1})");
    saveAndQueueUserInfo();
    ASSERT_EQ(httpReqestQueue->count(), 1u);
    HttpRequest* first = static_cast<HttpRequest*>(httpReqestQueue->objectAtIndex(0));
    // A request of another kind behind the update shows that the replacement goes to the old
    // update's position, index 0, and not to the end.
    enqueueHttpRequest(request("get_notification", false));
    userInfo->setObject(engine::Float::create(2), "matatabi_num");
    saveAndQueueUserInfo();
    ASSERT_EQ(httpReqestQueue->count(), 2u) << "the newer update takes the unsent one's place";
    auto* head = static_cast<HttpRequest*>(httpReqestQueue->objectAtIndex(0));
    EXPECT_NE(head, first);
    std::vector<char> body = head->getRequestData();
    EXPECT_NE(std::string(body.begin(), body.end()).find("\"matatabi_num\":2"), std::string::npos);

    // Once the head is on its way, a newer update queues behind it.
    engine::HttpClient::getInstance()->setDeferredDelivery(true);
    // The queue's reply path serves a running screen, so the target has to be entered before it
    // sends.
    target->onEnter();
    ASSERT_TRUE(sendHttpRequestQueueHead(target->queueHook()));
    userInfo->setObject(engine::Float::create(3), "matatabi_num");
    saveAndQueueUserInfo();
    // Three entries: the head being sent, get_notification and the new update. The head cannot be
    // replaced any more, as its body is already on its way.
    ASSERT_EQ(httpReqestQueue->count(), 3u);
    EXPECT_EQ(httpReqestQueue->objectAtIndex(0), head);
    enqueueHttpRequest(head);
    EXPECT_EQ(httpReqestQueue->count(), 3u) << "a queued object is not queued twice";
    engine::HttpClient::getInstance()->setDeferredDelivery(false);
    ASSERT_TRUE(pumpUntil([&] { return target->tags.size() == 1 && idle(); }));
}
