// A kill at every durable write of a record change: each scenario runs in a child process that
// ends itself right before a rename onto one of the data files (or after the last one), then a
// new process on the same files boots and settles against the local server. Whatever the point,
// every change made durable reaches the server once, every reward is applied once, and no value
// on the server goes back.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "CoreTest.h"
#include "LocalServerTest.h"
#include "core/CCJson.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "devserver/Json.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Node.h"
#include "support/TempDir.h"

using engine::Array;
using engine::HttpRequest;
using engine::HttpResponse;

namespace {

constexpr int kKilled = 77;
constexpr int kKillAtEnd = -1;
const char* const kChildEnv = "NEKO_CRASH_CHILD";

// ---- the child's side ------------------------------------------------------------------------

// A screen that sends the queue through the reply path and counts how its replies ended.
struct Screen : engine::Node {
    void succeeded(QueueReply&) { ++answered; }
    bool failed(QueueReply&)
    {
        ++answered;
        ++failures;
        return true;  // no popup to show here
    }
    RequestQueueHook hook(engine::Array* front)
    {
        RequestQueueHook h;
        h.screen = this;
        h.step = queueSel(&Screen::succeeded);
        h.failed = queueSel(&Screen::failed);
        h.frontQueue = front;
        return h;
    }
    int answered = 0;
    int failures = 0;
};

struct Created : engine::Object {
    void cb(engine::HttpClient*, HttpResponse* response)
    {
        done = true;
        if (CCDictionaryNoCheat* record = userRecordFromResponse(response)) {
            if (auto* udid = dynamic_cast<engine::String*>(record->objectForKey("udid"))) this->udid = udid->str();
        }
    }
    bool done = false;
    std::string udid;
};

class CoreCrashChild : public CoreTest {
protected:
    static bool settled()
    {
        return VeskHttpClient::getInstance()->isIdle() && engine::HttpClient::getInstance()->waitUntilIdle(0);
    }

    // The title's boot in short, then the queue sent until nothing is left: the record fetched
    // through the reply path, the saved requests replayed, rewards drained and their update sent.
    void bootAndSettle()
    {
        if (!httpReqestQueue) {
            httpReqestQueue = getSavedHttpRequests();
            if (!httpReqestQueue) httpReqestQueue = new Array();
        }
        std::string udid = engine::UserDefault::getInstance()->getStringForKey("udid", "");
        if (udid.empty()) {
            auto created = engine::adoptRef(new Created());
            HttpRequest* r = gameRequest("create_new_user.php", "");
            r->setResponseCallback(created.get(), engine::sel(&Created::cb));
            VeskHttpClient::getInstance()->send(r);
            ASSERT_TRUE(pumpUntil([&] { return created->done && settled(); }));
            ASSERT_FALSE(created->udid.empty());
            udid = created->udid;
            engine::UserDefault::getInstance()->setStringForKey("udid", udid);
            engine::UserDefault::getInstance()->flush();
        }
        auto front = engine::adoptRef(new Array());
        front->addObject(gameRequest("get_user_info.php", "udid=" + udid));
        for (int round = 0; round < 6; ++round) {
            const int before = screen->answered;
            if (!sendHttpRequestQueueHead(screen->hook(front.get()))) return;
            ASSERT_TRUE(pumpUntil([&] { return screen->answered > before && settled(); }));
            // The rest of the queue goes out on its own; wait until it has.
            ASSERT_TRUE(pumpUntil([&] {
                return settled() && (screen->failures > 0 || !httpReqestQueue || httpReqestQueue->empty() ||
                                     VeskHttpClient::getInstance()->getRequestInFlight() == nullptr);
            }));
            pumpFor(20);
        }
    }

    engine::Ref<Screen> screen;
};

// Writes the target of each durable write to the log, and ends the process before the rename
// of the killAt-th one.
void armKill(const std::string& logPath, int killAt)
{
    static int counted = 0;
    static std::string log;
    static int at = 0;
    counted = 0;
    log = logPath;
    at = killAt;
    engine::FileUtils::setBeforeRenameHookForTests([](const std::string& tmp) {
        // ".<name>.tmp-XXXXXX" in the target's folder.
        std::string base = tmp.substr(engine::FileUtils::directoryOf(tmp).size() + 1);
        base = base.substr(0, base.rfind(".tmp-"));
        ++counted;
        std::ofstream(log, std::ios::app) << base << (counted == at ? " killed" : "") << "\n";
        if (counted == at) ::_exit(kKilled);
        return true;
    });
}

}  // namespace

// The child's entry: NEKO_CRASH_CHILD is "<scenario> <phase> <kill point> <folder> <server> <log>".
TEST_F(CoreCrashChild, Run)
{
    const char* order = std::getenv(kChildEnv);
    if (!order) GTEST_SKIP() << "runs only as the child of the crash-point table";
    std::istringstream in(order);
    std::string scenario, phase, folder, url, log;
    int killAt = 0;
    in >> scenario >> phase >> killAt >> folder >> url >> log;
    engine::FileUtils::getInstance()->setWritablePath(folder);
    engine::UserDefault::getInstance()->resetForTests();
    quilloryServerURL = url;
    screen = engine::adoptRef(new Screen());
    screen->onEnter();

    if (phase == "prepare") {
        bootAndSettle();
        if (scenario == "failed_replay_then_drain") {
            // A change saved but not yet sent: the next boot replays it.
            ASSERT_TRUE(natural_AddRewardToUserInfo("matatabi", 5));
            saveUserInfo(userInfo);
        }
    } else if (phase == "run") {
        if (scenario == "save_over_pending" || scenario == "timer_refill_while_waiting") {
            bootAndSettle();
            ASSERT_NE(userInfo, nullptr);
            ASSERT_TRUE(natural_AddRewardToUserInfo("matatabi", 5));
            if (scenario == "timer_refill_while_waiting") updateLifeNum(-1, false);
            saveAndQueueUserInfo();
        }
        armKill(log, killAt);
        if (scenario == "reward_drain" || scenario == "failed_replay_then_drain") {
            bootAndSettle();
        } else if (scenario == "save_over_pending") {
            ASSERT_TRUE(natural_AddRewardToUserInfo("niku9", 7));
            saveAndQueueUserInfo();
            bootAndSettle();
        } else if (scenario == "timer_refill_while_waiting") {
            // The waiting update goes out; while it is on its way the life timer refills.
            ASSERT_TRUE(sendHttpRequestQueueHead(screen->hook(nullptr)));
            updateLifeNum(1, true);
            bootAndSettle();
        }
        if (killAt == kKillAtEnd) ::_exit(kKilled);
    } else if (phase == "settle") {
        bootAndSettle();
        EXPECT_EQ(getSavedHttpRequests(), nullptr) << "everything reached the server";
    }
    engine::FileUtils::setBeforeRenameHookForTests({});
    screen->onExit();
    screen = nullptr;
}

namespace {

// ---- the parent's side -----------------------------------------------------------------------

struct Scenario {
    const char* name;
    // Reward headers the server announces on the player's next good reply, armed before "run".
    std::vector<std::pair<const char*, int>> rewards;
    // A fault armed before "run".
    const char* fault;
    // What the server must hold at the end; `ifDurable` only when a write onto `durableFile`
    // happened during "run" before the kill, `always` whatever the point.
    std::map<std::string, int> always;
    std::map<std::string, int> ifDurable;
    std::map<std::string, int> otherwise;
    const char* durableFile;
};

void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

class CoreCrashPoints : public coretest::LocalServerTest<CoreTest>, public ::testing::WithParamInterface<Scenario> {
protected:
    // Runs one phase in a new process of this binary; its exit code.
    int child(const Scenario& s, const char* phase, int killAt, const testsupport::TempDir& dir)
    {
        const std::string order = std::string(s.name) + " " + phase + " " + std::to_string(killAt) + " " +
                                 dir.file("data") + " " + quilloryServerURL + " " + dir.file("writes.log");
        const std::string output = dir.file(std::string(phase) + ".out");
        // Everything the child needs is made before the fork: the servers' threads stay behind.
        std::vector<std::string> env = {std::string(kChildEnv) + "=" + order};
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, kChildEnv, std::strlen(kChildEnv)) != 0) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        const char* argv[] = {"core_tests", "--gtest_filter=CoreCrashChild.Run", nullptr};
        pid_t pid = ::fork();
        if (pid == 0) {
            int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::alarm(120);  // a hung child ends; the alarm survives the exec
            ::execve("/proc/self/exe", const_cast<char* const*>(argv), envp.data());
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
        if (!WIFEXITED(status)) {
            ADD_FAILURE() << phase << " ended by signal " << WTERMSIG(status) << "\n" << testsupport::readAll(output);
            return -1;
        }
        if (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != kKilled)
            ADD_FAILURE() << phase << " failed:\n" << testsupport::readAll(output);
        return WEXITSTATUS(status);
    }

    static std::vector<std::string> writes(const testsupport::TempDir& dir)
    {
        std::vector<std::string> out;
        std::ifstream in(dir.file("writes.log"));
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }

    // The values of each update of the player that the server took, in order.
    std::vector<std::map<std::string, int64_t>> appliedUpdates(const std::string& udid)
    {
        std::vector<std::map<std::string, int64_t>> out;
        devserver::json::Doc journal;
        if (!devserver::json::parse(adminPost("journal", "{}"), journal)) return out;
        for (const auto& row : devserver::json::member(journal, "requests")->GetArray()) {
            if (devserver::json::text(row, "endpoint") != "update_user_info.php") continue;
            if (devserver::json::integer(row, "status") != 200) continue;
            devserver::json::Doc update;
            if (!devserver::json::parse(devserver::json::text(row, "body").substr(5), update)) continue;
            if (devserver::json::text(update, "udid") != udid) continue;
            std::map<std::string, int64_t> values;
            for (const char* k : {"matatabi_num", "niku9_num", "life_num"})
                values[k] = devserver::json::integer(update, k).value_or(-1);
            out.push_back(values);
        }
        return out;
    }

    // One kill point, from a fresh install to the settled end; the writes "run" made.
    std::vector<std::string> runCase(const Scenario& s, int killAt)
    {
        testsupport::TempDir dir;
        EXPECT_EQ(child(s, "prepare", 0, dir), 0);
        devserver::json::Doc last;
        devserver::json::parse(adminPost("last_udid", "{}"), last);
        const std::string udid = devserver::json::text(last, "udid");
        EXPECT_FALSE(udid.empty());
        if (!s.rewards.empty()) {
            std::string headers;
            for (const auto& [name, value] : s.rewards)
                headers += std::string(headers.empty() ? "" : ",") + R"({"name":"Reward-Item-)" + name +
                           R"(","value":)" + std::to_string(value) + "}";
            adminPost("reward_headers", R"({"udid":")" + udid + R"(","headers":[)" + headers + "]}");
        }
        if (s.fault) adminPost("fault", s.fault);
        const int ran = child(s, "run", killAt, dir);
        EXPECT_EQ(ran, killAt != 0 ? kKilled : 0) << "the kill point was not reached";
        const std::vector<std::string> made = writes(dir);
        adminPost("fault", R"({"count":0})");
        EXPECT_EQ(child(s, "settle", 0, dir), 0);

        // Renamed before the kill: every write but a last one marked killed.
        bool durable = false;
        for (const std::string& w : made) durable |= w == s.durableFile;
        std::map<std::string, int> expected = s.always;
        for (const auto& [k, v] : durable ? s.ifDurable : s.otherwise) expected[k] = v;
        devserver::json::Doc stored;
        EXPECT_TRUE(devserver::json::parse(adminPost("get_user", R"({"udid":")" + udid + R"("})"), stored));
        for (const auto& [k, v] : expected)
            EXPECT_EQ(devserver::json::integer(stored, k.c_str()).value_or(-1), v) << k;
        std::map<std::string, int64_t> high;
        for (const auto& update : appliedUpdates(udid))
            for (const auto& [k, v] : update) {
                EXPECT_GE(v, high[k]) << k << " went back on the server";
                high[k] = std::max(high[k], v);
            }
        return made;
    }
};

}  // namespace

TEST_P(CoreCrashPoints, EveryChangeOnceAtEveryKillPoint)
{
    const Scenario& s = GetParam();
    // A run without a kill lists the writes; then each point in turn on a fresh install.
    std::vector<std::string> all = runCase(s, 0);
    ASSERT_FALSE(all.empty());
    for (int i = 1; i <= static_cast<int>(all.size()) + 1; ++i) {
        const bool atEnd = i > static_cast<int>(all.size());
        SCOPED_TRACE(atEnd ? "after the rename onto " + all.back()
                           : "before the rename onto " + all[i - 1] +
                                 (i > 1 ? " (after the one onto " + all[i - 2] + ")" : std::string()) + ", write " +
                                 std::to_string(i));
        runCase(s, atEnd ? kKillAtEnd : i);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scenarios, CoreCrashPoints,
    ::testing::Values(
        Scenario{"reward_drain", {{"matatabi", 10}, {"niku9", 3}}, nullptr, {{"life_num", 5}},
                 {{"matatabi_num", 10}, {"niku9_num", 3}}, {{"matatabi_num", 0}, {"niku9_num", 0}}, kSavedRewardsFile},
        Scenario{"save_over_pending", {}, nullptr, {{"matatabi_num", 5}}, {{"niku9_num", 7}}, {{"niku9_num", 0}},
                 kSavedRequestsFile},
        Scenario{"failed_replay_then_drain", {{"niku9", 3}}, R"({"endpoint":"update_user_info.php","malformed":true})",
                 {{"matatabi_num", 5}}, {{"niku9_num", 3}}, {{"niku9_num", 0}}, kSavedRewardsFile},
        Scenario{"timer_refill_while_waiting", {}, nullptr, {{"matatabi_num", 5}}, {{"life_num", 5}}, {{"life_num", 4}},
                 kSavedRequestsFile}),
    [](const ::testing::TestParamInfo<Scenario>& info) { return std::string(info.param.name); });
