// HTTP client: delivery on the main thread in FIFO order, cancellation, unsupported types,
// retention of the reply target, the deferred test mode, and real transfers through libcurl
// against a loopback cpp-httplib server.

#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpTransport.h"
#include "engine/testing/FakeHttpTransport.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// A copy of what the callback saw, so tests can inspect it after the response is gone. The request
// pointer is not retained and serves only to tell which request was answered.
struct Reply {
    HttpRequest* request;
    std::string tag;
    int code;
    bool succeed;
    std::string error;
    std::string body;
    std::string header;
    std::thread::id thread;
};

// Collects replies in order of arrival. The optional flag is set by the destructor, which lets a
// test see the moment of destruction without touching a dead object; the flag has to outlive the
// receiver.
class Receiver : public Object {
public:
    explicit Receiver(bool* destroyed = nullptr) : m_destroyed(destroyed) {}
    ~Receiver() override
    {
        if (m_destroyed) *m_destroyed = true;
    }

    // A failed assertion returns from this method only, so that reply is not recorded and the test
    // then fails on its reply count.
    void onReply(HttpClient* client, HttpResponse* response)
    {
        ASSERT_EQ(client, HttpClient::getInstance());
        ASSERT_NE(response, nullptr);
        ASSERT_NE(response->getHttpRequest(), nullptr);
        // Body and header are copied by range, not as C strings, so a NUL inside them survives.
        const auto& body = response->getResponseData();
        const auto& header = response->getResponseHeader();
        replies.push_back(Reply{response->getHttpRequest(), response->getHttpRequest()->getTag(),
                                response->getResponseCode(), response->isSucceed(), response->getErrorBuffer(),
                                std::string(body.begin(), body.end()), std::string(header.begin(), header.end()),
                                std::this_thread::get_id()});
    }

    std::vector<Reply> replies;

private:
    bool* m_destroyed;
};

// Autoreleased request aimed at the receiver.
HttpRequest* makeRequest(Receiver* receiver, const std::string& tag, HttpRequest::Type type = HttpRequest::kHttpGet,
                         const std::string& url = "http://127.0.0.1:9/")
{
    // The request is autoreleased, so the caller owns no reference and the client has to hold it
    // until the reply is delivered. The default address is used only by tests with the fake
    // transport.
    HttpRequest* r = HttpRequest::create();
    r->setUrl(url);
    r->setTag(tag);
    r->setRequestType(type);
    r->setResponseCallback(receiver, sel(&Receiver::onReply));
    return r;
}

class HttpTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        // Makes libcurl connect to the loopback servers directly, even if the environment names a
        // proxy.
        setenv("no_proxy", "127.0.0.1,localhost", 1);
        // The client is shared by all tests, so settings such as timeouts left by an earlier test
        // are cleared before this one starts.
        client()->resetForTests();
        // The fixture owns this one reference; each request aimed at the receiver adds its own.
        receiver = new Receiver();
    }
    void TearDown() override
    {
        client()->resetForTests();
        step();  // runs the forgotten deliveries, which release their requests
        safeRelease(receiver);
        EngineLogicTest::TearDown();
    }

    static HttpClient* client() { return HttpClient::getInstance(); }

    static FakeHttpTransport* useFake() { return FakeHttpTransport::install(); }

    // Steps frames until the receiver holds n replies, for at most timeoutMs.
    bool stepUntilReplies(size_t n, int timeoutMs = 10000)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (receiver->replies.size() < n) {
            if (std::chrono::steady_clock::now() > until) return false;
            // Waiting lets the worker finish, but a reply reaches the receiver only inside a step,
            // so the two alternate. The short wait keeps the deadline check frequent.
            client()->waitUntilIdle(20);
            step();
        }
        // False as well when more than n replies arrived, so duplicates are noticed. The count
        // covers everything since the list was last cleared, not just this call.
        return receiver->replies.size() == n;
    }

    Receiver* receiver = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Scripted transport

TEST_F(HttpTest, UnsupportedTypeFailsOnNextTickWithoutTransfer)
{
    FakeHttpTransport* fake = useFake();
    // 99 is no value of the enum. The request is refused before it reaches the transport, yet it
    // still gets exactly one reply, with code 0.
    client()->send(makeRequest(receiver, "cancelled", static_cast<HttpRequest::Type>(99)));
    ASSERT_TRUE(client()->waitUntilIdle());
    EXPECT_TRUE(receiver->replies.empty()) << "nothing may arrive outside a tick";
    step();
    ASSERT_EQ(receiver->replies.size(), 1u);
    const Reply& r = receiver->replies[0];
    EXPECT_EQ(r.tag, "cancelled");
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.error, "unsupported request type");
    EXPECT_EQ(fake->transferCount(), 0u);
}

TEST_F(HttpTest, RepliesArriveInFifoOrderOnTheMainThreadDuringASteponly)
{
    useFake();
    for (const char* tag : {"a", "b", "c"}) client()->send(makeRequest(receiver, tag));
    ASSERT_TRUE(client()->waitUntilIdle());
    // Extra time in which a reply delivered from the worker thread would show up. Nothing has been
    // stepped, so the list must stay empty.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(receiver->replies.empty());
    // One step delivers all replies that are ready, not one per frame.
    step();
    ASSERT_EQ(receiver->replies.size(), 3u);
    EXPECT_EQ(receiver->replies[0].tag, "a");
    EXPECT_EQ(receiver->replies[1].tag, "b");
    EXPECT_EQ(receiver->replies[2].tag, "c");
    for (const Reply& r : receiver->replies) EXPECT_EQ(r.thread, std::this_thread::get_id());
}

TEST_F(HttpTest, ScriptedRepliesMapToCodeFlagAndErrorText)
{
    struct Case {
        FakeHttpTransport::Reply reply;
        int code;
        bool succeed;
        std::string error;
    };
    const std::vector<Case> cases = {
        {{200, "HTTP/1.1 200 OK\r\nUser-Timestamp: 123\r\n\r\n", "[{}]", "", 0}, 200, true, ""},
        {{204, "", "", "", 0}, 204, true, ""},
        {{404, "", "missing", "", 0}, 404, false, "HTTP 404"},
        {{500, "", "oops", "", 0}, 500, false, "HTTP 500"},
        {{503, "", "Timestamp is invalid.", "", 0}, 503, false, "HTTP 503"},
        {{0, "", "", "Couldn't connect to server", 0}, 0, false, "Couldn't connect to server"},
    };
    FakeHttpTransport* fake = useFake();
    // The replies are scripted before anything is sent and used in order, so request i gets case
    // i.
    for (const Case& c : cases) fake->push(c.reply);
    for (size_t i = 0; i < cases.size(); ++i) client()->send(makeRequest(receiver, std::to_string(i)));
    ASSERT_TRUE(stepUntilReplies(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Reply& r = receiver->replies[i];
        EXPECT_EQ(r.code, cases[i].code);
        EXPECT_EQ(r.succeed, cases[i].succeed);
        EXPECT_EQ(r.error, cases[i].error);
        // A transport error leaves no body, while an HTTP error status keeps it: 404 still carries
        // "missing".
        EXPECT_EQ(r.body, cases[i].reply.error.empty() ? cases[i].reply.body : "");
    }
    EXPECT_NE(receiver->replies[0].header.find("User-Timestamp: 123"), std::string::npos);
}

TEST_F(HttpTest, WorkerSnapshotsTheRequestWhenItPicksItUp)
{
    FakeHttpTransport* fake = useFake();
    fake->push({200, "", "first", "", 300});  // keeps the worker busy with the first request
    HttpRequest* first = makeRequest(receiver, "first", HttpRequest::kHttpPost, "http://127.0.0.1:9/one");
    const std::string body = "json={\"code\":\"a&b+c%20=d\\\"e\"}";
    first->setRequestData(body.data(), body.size());
    first->setHeaders({"App-Version: 1.6", "User-Timestamp: 5"});
    HttpRequest* second = makeRequest(receiver, "second", HttpRequest::kHttpGet, "http://127.0.0.1:9/two");
    client()->send(first);
    client()->send(second);

    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits until the worker has taken the first request. Without this, the changes below could
    // come before the pickup and would then be sent.
    while (fake->transferCount() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(fake->transferCount(), 1u);
    // In flight: untouched by this. Still queued: takes effect.
    first->setUrl("http://127.0.0.1:9/changed");
    first->setRequestData("x", 1);
    // The worker looks at the type only when it takes the request, so this late change gets the
    // second one refused. That is why a single transfer is expected below.
    second->setRequestType(static_cast<HttpRequest::Type>(99));

    ASSERT_TRUE(stepUntilReplies(2));
    const std::vector<HttpTransfer> seen = fake->transfers();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].url, "http://127.0.0.1:9/one");
    EXPECT_EQ(std::string(seen[0].body.begin(), seen[0].body.end()), body);
    EXPECT_EQ(seen[0].type, HttpRequest::kHttpPost);
    EXPECT_EQ(seen[0].headers, (std::vector<std::string>{"App-Version: 1.6", "User-Timestamp: 5"}));
    EXPECT_TRUE(receiver->replies[0].succeed);
    EXPECT_EQ(receiver->replies[1].error, "unsupported request type");
}

TEST_F(HttpTest, CancelOfAQueuedRequestGivesOneFailureAndNoTransfer)
{
    FakeHttpTransport* fake = useFake();
    // The delay holds the worker on the first request, so the second is still waiting when it is
    // cancelled.
    fake->push({200, "", "", "", 200});
    HttpRequest* busy = makeRequest(receiver, "busy");
    HttpRequest* queued = makeRequest(receiver, "queued");
    client()->send(busy);
    client()->send(queued);
    client()->cancel(queued);
    ASSERT_TRUE(stepUntilReplies(2));
    // One more frame, in which a second reply for the cancelled request would arrive.
    step();
    ASSERT_EQ(receiver->replies.size(), 2u);
    int cancelled = 0;
    // Matched by request and not by position, since the order of the failure and the busy
    // request's reply is not part of this test.
    for (const Reply& r : receiver->replies)
        if (r.request == queued) {
            ++cancelled;
            EXPECT_FALSE(r.succeed);
            EXPECT_EQ(r.error, "request cancelled");
        }
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(fake->transferCount(), 1u);
}

TEST_F(HttpTest, CancelOfARequestInFlightAbortsIt)
{
    FakeHttpTransport* fake = useFake();
    fake->push({200, "", "late", "", 5000});
    HttpRequest* r = makeRequest(receiver, "slow");
    client()->send(r);
    const auto start = std::chrono::steady_clock::now();
    // Cancelling before the transfer has begun would exercise the queued case instead, so the test
    // waits for the transport to be entered.
    while (fake->transferCount() == 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    client()->cancel(r);
    ASSERT_TRUE(stepUntilReplies(1));
    // The scripted delay is longer than this limit, so a quick reply proves that the transfer was
    // broken off and not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_FALSE(receiver->replies[0].succeed);
    EXPECT_EQ(receiver->replies[0].error, "request cancelled");
}

TEST_F(HttpTest, RequestKeepsItsTargetAliveUntilTheRequestDies)
{
    useFake();
    bool destroyed = false;
    auto* target = new Receiver(&destroyed);
    // Created with new rather than create, so the test holds its own reference and can still read
    // the retain count after the delivery.
    auto* request = new HttpRequest();
    request->setUrl("http://127.0.0.1:9/");
    request->setResponseCallback(target, sel(&Receiver::onReply));
    // One reference from new and one taken by the request.
    EXPECT_EQ(target->retainCount(), 2u);

    client()->send(request);
    // From here only the request keeps the target alive, and the callback must still reach it.
    target->release();  // the scene that sent it has gone
    EXPECT_FALSE(destroyed);
    client()->waitUntilIdle();
    step();
    ASSERT_FALSE(destroyed);
    EXPECT_EQ(target->replies.size(), 1u);  // reached a live object
    EXPECT_EQ(request->retainCount(), 1u) << "the client let go of the request after the callback";

    // This is the last reference: the request dies, lets go of the target, and the target's
    // destructor sets the flag.
    request->release();
    EXPECT_TRUE(destroyed);
}

TEST_F(HttpTest, SettingANewTargetReleasesTheOldOne)
{
    auto* a = new Receiver();
    auto* b = new Receiver();
    HttpRequest* r = HttpRequest::create();
    r->setResponseCallback(a, sel(&Receiver::onReply));
    r->setResponseCallback(b, sel(&Receiver::onReply));
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 2u);
    // Setting the same target again must leave the count balanced at 2, one reference from new and
    // one from the request.
    r->setResponseCallback(b, sel(&Receiver::onReply));  // same target again
    EXPECT_EQ(b->retainCount(), 2u);
    a->release();
    b->release();
}

TEST_F(HttpTest, DeferredModeReleasesRepliesOneByOne)
{
    useFake();
    client()->setDeferredDelivery(true);
    client()->send(makeRequest(receiver, "1"));
    client()->send(makeRequest(receiver, "2"));
    ASSERT_TRUE(client()->waitUntilIdle());
    // Finished replies are held by the client in this mode, so the step below delivers nothing,
    // however idle the worker is.
    EXPECT_EQ(client()->heldResponseCount(), 2u);
    step();
    EXPECT_TRUE(receiver->replies.empty());

    // Frees the oldest held reply only. It does not call the receiver itself; the next step does,
    // so each release needs its own step.
    ASSERT_TRUE(client()->releaseNextResponse());
    step();
    ASSERT_EQ(receiver->replies.size(), 1u);
    EXPECT_EQ(receiver->replies[0].tag, "1");

    ASSERT_TRUE(client()->releaseNextResponse());
    step();
    ASSERT_EQ(receiver->replies.size(), 2u);
    EXPECT_EQ(receiver->replies[1].tag, "2");
    // With nothing left to release, the call gives up after its short wait and returns false.
    EXPECT_FALSE(client()->releaseNextResponse(10));
}

TEST_F(HttpTest, PausedDirectorHoldsRepliesBack)
{
    useFake();
    client()->send(makeRequest(receiver, "p"));
    // The transfer is finished before the pause, so only the paused tick can be holding the reply
    // back.
    ASSERT_TRUE(client()->waitUntilIdle());
    director()->pause();
    step();
    step();
    EXPECT_TRUE(receiver->replies.empty());
    director()->resume();
    step();
    EXPECT_EQ(receiver->replies.size(), 1u);
}

TEST_F(HttpTest, SendWithoutRequestOnlyStartsTheWorker)
{
    FakeHttpTransport* fake = useFake();
    // A null request adds nothing to the queue: the client becomes idle and the transport is never
    // called.
    client()->send(nullptr);
    EXPECT_TRUE(client()->waitUntilIdle(100));
    step();
    EXPECT_EQ(fake->transferCount(), 0u);
}

TEST_F(HttpTest, TimeoutsDefaultToThirtySeconds)
{
    EXPECT_EQ(client()->getTimeoutForConnect(), 30);
    EXPECT_EQ(client()->getTimeoutForRead(), 30);
    FakeHttpTransport* fake = useFake();
    // Two different values, so a mix-up of the connect and read timeouts would show in the
    // recorded transfer.
    client()->setTimeoutForConnect(7);
    client()->setTimeoutForRead(9);
    client()->send(makeRequest(receiver, "t"));
    ASSERT_TRUE(stepUntilReplies(1));
    ASSERT_EQ(fake->transferCount(), 1u);
    EXPECT_EQ(fake->transfers()[0].connectTimeoutSeconds, 7);
    EXPECT_EQ(fake->transfers()[0].readTimeoutSeconds, 9);
}

// ---------------------------------------------------------------------------------------------
// libcurl against a loopback server

class HttpLoopbackTest : public HttpTest {
protected:
    void SetUp() override
    {
        HttpTest::SetUp();
        // Handlers run on the server's threads, so what they record is guarded by seenMutex, and
        // the tests take the same lock before reading it.
        server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard<std::mutex> lock(seenMutex);
                seenBody = req.body;
                seenContentType = req.get_header_value("Content-Type");
                seenExpect = req.has_header("Expect");
                seenTimestamp = req.get_header_value("User-Timestamp");
                seenTimestampHeader = req.has_header("User-Timestamp");
            }
            res.set_header("User-Timestamp", "123");
            res.set_header("Reward-Item-matatabi", "10");
            res.set_content(req.body, "text/plain");
        });
        auto method = [](const httplib::Request& req, httplib::Response& res) {
            // Answers with the method and the body, so a test can tell from the reply alone how
            // the request arrived, for example "PUT:b=1".
            res.set_content(req.method + ":" + req.body, "text/plain");
        };
        server.Get("/method", method);
        server.Post("/method", method);
        server.Put("/method", method);
        server.Delete("/method", method);
        server.Get("/maintenance", [](const httplib::Request&, httplib::Response& res) {
            res.status = 503;
            res.set_content("Timestamp is invalid.", "text/plain");
        });
        server.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("/method");
        });
        server.Get("/big", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(bigBody(), "application/octet-stream");
        });
        // The same body without a declared length.
        server.Get("/big-chunked", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                const std::string& body = bigBody();
                // The provider is called again with a growing offset until it reports the end. The
                // body is 80 pieces of 64 KiB and a last one of 17 bytes; the call after that
                // finds the offset at the end and finishes the stream.
                if (offset >= body.size()) {
                    sink.done();
                    return true;
                }
                return sink.write(body.data() + offset, std::min<size_t>(64 * 1024, body.size() - offset));
            });
        });
        server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(slowMutex);
            // Answers after five seconds, or as soon as TearDown sets slowDone, so a test that has
            // given up on the reply need not sit out the wait.
            slowCv.wait_for(lock, std::chrono::seconds(5), [this] { return slowDone; });
            res.set_content("late", "text/plain");
        });
        // The port is bound before the thread starts, so url() is valid from here on.
        port = server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(port, 0);
        serverThread = std::thread([this] { server.listen_after_bind(); });
        // Polls for at least a second (500 rounds of 2 ms), because listening begins on another
        // thread.
        for (int i = 0; i < 500 && !server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(server.is_running());
    }
    void TearDown() override
    {
        {
            std::lock_guard<std::mutex> lock(slowMutex);
            // Changed under the mutex: otherwise the handler could test the flag, miss the
            // notification and sleep on for its full wait.
            slowDone = true;
        }
        slowCv.notify_all();
        // Drops the client's kept-alive connection first, so the server stops at once.
        client()->resetForTests();
        server.stop();
        // The thread may never have started if SetUp failed early. If it did start, it must be
        // joined, since destroying a joinable std::thread ends the process.
        if (serverThread.joinable()) serverThread.join();
        HttpTest::TearDown();
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    static const std::string& bigBody()
    {
        // Built once, on first use, and shared by the handlers and the checks. It is 5,242,897
        // bytes long; the odd 17 leaves a short last piece, and the changing bytes make a lost or
        // shifted piece visible.
        static const std::string body = [] {
            std::string s(5 * 1024 * 1024 + 17, '\0');
            for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char>((i * 131) >> 3);
            return s;
        }();
        return body;
    }

    httplib::Server server;
    std::thread serverThread;
    int port = 0;
    std::mutex seenMutex;
    std::string seenBody, seenContentType, seenTimestamp;
    // Starts as true, so the later check for false passes only if the handler really ran and saw
    // no such header.
    bool seenExpect = true;
    bool seenTimestampHeader = false;
    std::mutex slowMutex;
    std::condition_variable slowCv;
    bool slowDone = false;
};

TEST_F(HttpLoopbackTest, PostBodyArrivesByteExactAndHeaderCaseIsKept)
{
    // Every byte a form encoder would touch, and a NUL.
    const std::string body = std::string("json={\"name\":\"a&b+c%41=d\\\"e\"}&to=x") + '\0' + "tail";
    HttpRequest* r = makeRequest(receiver, "post", HttpRequest::kHttpPost, url("/echo"));
    // The explicit length is what carries the body past its NUL; read as a C string it would end
    // before "tail".
    r->setRequestData(body.data(), body.size());
    r->setHeaders({"User-Timestamp: 77"});
    client()->send(r);
    ASSERT_TRUE(stepUntilReplies(1));

    const Reply& reply = receiver->replies[0];
    EXPECT_TRUE(reply.succeed) << reply.error;
    EXPECT_EQ(reply.code, 200);
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(reply.body, body);
    // rfind with position 0 matches only at the very start, so this is a "begins with" check.
    EXPECT_EQ(reply.header.rfind("HTTP/1.1 200", 0), 0u) << reply.header;
    EXPECT_NE(reply.header.find("User-Timestamp: 123"), std::string::npos) << reply.header;
    EXPECT_NE(reply.header.find("Reward-Item-matatabi: 10"), std::string::npos);
    std::lock_guard<std::mutex> lock(seenMutex);
    EXPECT_EQ(seenBody, body);
    // No Content-Type was set on the request, so this is the default for a POST with a body.
    EXPECT_EQ(seenContentType, "application/x-www-form-urlencoded");
    EXPECT_FALSE(seenExpect);
    EXPECT_EQ(seenTimestamp, "77");
}

// Reads one request off a raw loopback socket (the test server's parser drops empty headers).
TEST_F(HttpLoopbackTest, AHeaderWithAnEmptyValueStillGoesOut)
{
    // libcurl takes a custom header with nothing after the colon as an order to leave that header
    // out, so both spellings need special handling to reach the wire as an empty header.
    for (const char* line : {"User-Timestamp: ", "User-Timestamp:"}) {
        receiver->replies.clear();
        const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(listener, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // The address was bound with port 0, so the system picked a free port; this reads it back
        // for the request's URL.
        ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len), 0);
        // Listening starts before the request is sent, so the connection is queued even if the
        // thread has not reached accept yet.
        ASSERT_EQ(::listen(listener, 1), 0);
        std::string seen;
        std::thread server([&] {
            const int c = ::accept(listener, nullptr, nullptr);
            if (c < 0) return;
            char buf[4096];
            // A blank line ends the header section. TCP may deliver it in several pieces, so
            // reading goes on until it has been seen or the peer closes.
            while (seen.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                seen.append(buf, static_cast<size_t>(n));
            }
            const char reply[] = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(c, reply, sizeof reply - 1, 0);
            ::close(c);
        });
        HttpRequest* r = makeRequest(receiver, "get", HttpRequest::kHttpGet,
                                     "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/");
        r->setHeaders({line});
        client()->send(r);
        const bool got = stepUntilReplies(1);
        // The thread writes to seen, so it is joined before that string is read. The assertion on
        // got comes later because returning early with an unjoined thread would end the process.
        server.join();
        ::close(listener);
        ASSERT_TRUE(got);
        EXPECT_TRUE(receiver->replies[0].succeed) << receiver->replies[0].error;
        EXPECT_NE(seen.find("\r\nUser-Timestamp:\r\n"), std::string::npos) << '"' << line << "\" sent:\n" << seen;
    }
}

TEST(CurlTransportTest, RedirectsOfAnHttpsRequestStayOnHttps)
{
    // An https request may be redirected only to https, while an http one may also move up to
    // https. The scheme is recognised whatever its letter case.
    const struct {
        const char* url;
        const char* allowed;
    } cases[] = {
        {"https://game.example/get_user_info.php", "https"},
        {"HTTPS://game.example/", "https"},
        {"http://127.0.0.1:8080/get_user_info.php", "http,https"},
        {"", "http,https"},
    };
    for (const auto& c : cases) EXPECT_STREQ(engine::CurlTransport::redirectProtocolsFor(c.url), c.allowed) << c.url;
}

TEST_F(HttpLoopbackTest, LargeUploadKeepsTheCallersContentTypeAndSkipsExpectContinue)
{
    // Big enough that libcurl would wait for "100 Continue" unless told not to.
    const std::string body(1536 * 1024, '%');
    HttpRequest* r = makeRequest(receiver, "upload", HttpRequest::kHttpPost, url("/echo"));
    r->setRequestData(body.data(), body.size());
    // The caller's own type must replace the form default instead of being sent beside it.
    r->setHeaders({"Content-Type: application/octet-stream"});
    client()->send(r);
    ASSERT_TRUE(stepUntilReplies(1, 30000));
    EXPECT_TRUE(receiver->replies[0].succeed) << receiver->replies[0].error;
    // Compared inside EXPECT_TRUE, so a failure does not print the whole 1.5 MiB body.
    EXPECT_TRUE(receiver->replies[0].body == body);
    std::lock_guard<std::mutex> lock(seenMutex);
    EXPECT_FALSE(seenExpect);
    EXPECT_EQ(seenContentType, "application/octet-stream");
}

TEST_F(HttpLoopbackTest, EachRequestTypeUsesItsMethod)
{
    const std::vector<std::pair<HttpRequest::Type, std::string>> cases = {
        {HttpRequest::kHttpGet, "GET:"},
        {HttpRequest::kHttpPost, "POST:b=1"},
        {HttpRequest::kHttpPut, "PUT:b=1"},
        {HttpRequest::kHttpDelete, "DELETE:b=1"},
    };
    for (const auto& c : cases) {
        HttpRequest* r = makeRequest(receiver, c.second, c.first, url("/method"));
        // Only GET goes without a body, which is why its expected answer ends at the colon.
        if (c.first != HttpRequest::kHttpGet) r->setRequestData("b=1", 3);
        client()->send(r);
    }
    ASSERT_TRUE(stepUntilReplies(cases.size()));
    // Replies come in sending order, so the index links each one to its case.
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(receiver->replies[i].body, cases[i].second);
}

TEST_F(HttpLoopbackTest, ErrorStatusKeepsItsBody)
{
    client()->send(makeRequest(receiver, "m", HttpRequest::kHttpGet, url("/maintenance")));
    ASSERT_TRUE(stepUntilReplies(1));
    const Reply& r = receiver->replies[0];
    EXPECT_EQ(r.code, 503);
    // An error status counts as a failure, but unlike a transport error it keeps its code and body
    // for the caller.
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(r.body, "Timestamp is invalid.");
    EXPECT_EQ(r.error, "HTTP 503");
}

TEST_F(HttpLoopbackTest, RedirectKeepsOnlyTheFinalHeaderBlock)
{
    client()->send(makeRequest(receiver, "r", HttpRequest::kHttpGet, url("/moved")));
    ASSERT_TRUE(stepUntilReplies(1));
    const Reply& r = receiver->replies[0];
    EXPECT_EQ(r.code, 200);
    EXPECT_EQ(r.body, "GET:");
    EXPECT_EQ(r.header.rfind("HTTP/1.1 200", 0), 0u) << r.header;
    // The redirect's own header block must be gone, so a caller searching the header finds only
    // values from the final reply.
    EXPECT_EQ(r.header.find("302"), std::string::npos) << r.header;
}

TEST_F(HttpLoopbackTest, ReplyOfSeveralMegabytesArrivesWhole)
{
    client()->send(makeRequest(receiver, "big", HttpRequest::kHttpGet, url("/big")));
    ASSERT_TRUE(stepUntilReplies(1, 30000));
    EXPECT_TRUE(receiver->replies[0].succeed);
    EXPECT_TRUE(receiver->replies[0].body == bigBody()) << "size " << receiver->replies[0].body.size();
}

TEST_F(HttpLoopbackTest, ReplyBodyBeyondTheCapFailsAsATransferError)
{
    // 32u << 20 is 33,554,432 bytes, or 32 MiB.
    EXPECT_EQ(client()->getMaxResponseBodyBytes(), 32u << 20);
    const size_t size = bigBody().size();
    struct Case {
        const char* path;
        size_t cap;
        bool whole;
    } const cases[] = {
        {"/big", size, true}, {"/big", size - 1, false}, {"/big-chunked", size, true}, {"/big-chunked", size - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " under a cap of " + std::to_string(c.cap));
        // Cleared for each case, so that replies[0] is this case's answer and waiting for one
        // reply is right.
        receiver->replies.clear();
        client()->setMaxResponseBodyBytes(c.cap);
        client()->send(makeRequest(receiver, "big", HttpRequest::kHttpGet, url(c.path)));
        ASSERT_TRUE(stepUntilReplies(1, 30000));
        const Reply& r = receiver->replies[0];
        EXPECT_EQ(r.succeed, c.whole);
        if (c.whole) {
            EXPECT_TRUE(r.body == bigBody()) << "size " << r.body.size();
        } else {
            // A reply over the cap is dropped whole; the caller never gets the part that had
            // already arrived.
            EXPECT_TRUE(r.body.empty()) << "size " << r.body.size();
            EXPECT_EQ(r.error, "reply body longer than " + std::to_string(c.cap) + " bytes");
        }
    }
}

TEST_F(HttpLoopbackTest, StalledReplyHitsTheReadTimeout)
{
    client()->setTimeoutForRead(1);
    const auto start = std::chrono::steady_clock::now();
    client()->send(makeRequest(receiver, "slow", HttpRequest::kHttpGet, url("/slow")));
    ASSERT_TRUE(stepUntilReplies(1));
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // The lower bound sits a little under the one-second timeout to allow for timer tolerance; the
    // upper one stays below the handler's five seconds, so only the timeout can explain the
    // result.
    EXPECT_GE(elapsed, std::chrono::milliseconds(900));
    EXPECT_LT(elapsed, std::chrono::milliseconds(4500)) << "the server would have answered after 5 s";
    const Reply& r = receiver->replies[0];
    EXPECT_FALSE(r.succeed);
    // No status line arrived in time, so the code stays 0 and the error text is all the caller has
    // to go by.
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.body.empty());
    EXPECT_FALSE(r.error.empty());
}

TEST_F(HttpLoopbackTest, RefusedConnectionFailsWithTransportText)
{
    // A port that was just free: bind, read it, close.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Bound with port 0 to get a free port, but never put into the listening state, so a
    // connection to it is refused once it is closed.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const int closedPort = ntohs(addr.sin_port);
    ::close(fd);

    client()->send(makeRequest(receiver, "refused", HttpRequest::kHttpGet,
                               "http://127.0.0.1:" + std::to_string(closedPort) + "/"));
    ASSERT_TRUE(stepUntilReplies(1));
    const Reply& r = receiver->replies[0];
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(r.code, 0);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpLoopbackTest, SelfSignedHttpsCertificateIsRefused)
{
    const testsupport::TempDir dir;
    const std::string key = dir.file("key.pem");
    const std::string cert = dir.file("cert.pem");
    // Makes a throwaway key and a certificate that is signed by that same key, so no authority
    // known to the client vouches for it.
    const std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
                            " -out " + cert + " >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "openssl command not available";
    httplib::SSLServer tls(cert.c_str(), key.c_str());
    ASSERT_TRUE(tls.is_valid());
    tls.Get("/", [](const httplib::Request&, httplib::Response& res) { res.set_content("secret", "text/plain"); });
    const int tlsPort = tls.bind_to_any_port("127.0.0.1");
    std::thread t([&] { tls.listen_after_bind(); });
    for (int i = 0; i < 500 && !tls.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));

    client()->send(makeRequest(receiver, "tls", HttpRequest::kHttpGet,
                               "https://127.0.0.1:" + std::to_string(tlsPort) + "/"));
    // The result is stored first and asserted after the stop and join, because the thread uses the
    // local server by reference and must have ended before the test can return.
    const bool got = stepUntilReplies(1);
    tls.stop();
    t.join();
    ASSERT_TRUE(got);
    const Reply& r = receiver->replies[0];
    EXPECT_FALSE(r.succeed);
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(r.body.empty()) << "no byte of the reply may come through";
    // The error must name the certificate, which tells this refusal from a failed connection; both
    // give code 0.
    EXPECT_NE(r.error.find("certificate"), std::string::npos) << r.error;
}

}  // namespace
