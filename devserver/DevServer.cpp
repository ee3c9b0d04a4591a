/*
 * Answers the game's POST requests over loopback HTTP and lets admin hooks steer and inspect the
 * replies. start() opens the store, registers one handler for all paths and begins serving; the
 * handler collects the body, and route() passes it to serveAdmin() or serveGame(). Hooks leave
 * modes, a fault, credits and seeded rows behind for later game requests to act on, while the
 * journal carries what those requests held back to the hooks. This shared state sits behind one
 * mutex, which serveGame() does not hold while it sleeps out a delay.
 */
#include "devserver/DevServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <httplib.h>

#include "devserver/DeadlineServer.h"
#include "devserver/Game.h"
#include "devserver/Json.h"
#include "devserver/Store.h"

namespace devserver {

// Takes numeric addresses only, so a host name gives false. For IPv4 any address whose first octet
// is 127 counts; an IPv4 address mapped into IPv6 holds that octet in byte 12, which is tested in
// the same way.
bool isLoopbackAddress(const std::string& address)
{
    in_addr v4{};
    if (inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        if (IN6_IS_ADDR_V4MAPPED(&v6)) return v6.s6_addr[12] == 127;
    }
    return false;
}

// The result begins and ends with a slash: an empty path gives /, and api gives /api/. route()
// cuts the prefix off and baseUrl() drops the last character on the strength of that.
std::string normaliseBasePath(const std::string& path)
{
    std::string p = path;
    if (p.empty() || p.front() != '/') p.insert(p.begin(), '/');
    if (p.back() != '/') p += '/';
    return p;
}

namespace {

using json::Doc;
using json::Value;

// Reads the number up to the next dot of a version text; non-digits count as nothing.
long versionPart(const std::string& v, size_t& i)
{
    // Past the end of the text the loop does nothing and the part is 0. Once n reaches 100000000
    // further digits are skipped, which keeps it below 1000000000 and inside a 32-bit long.
    long n = 0;
    for (; i < v.size() && v[i] != '.'; ++i)
        if (std::isdigit(static_cast<unsigned char>(v[i])) && n < 100000000) n = n * 10 + (v[i] - '0');
    ++i;  // past the dot
    return n;
}

// Version texts compare as numbers separated by dots: "1.10" is above "1.9".
int compareVersions(const std::string& a, const std::string& b)
{
    // A text that runs out counts as zeros, so 1.6 equals 1.6.0, and an empty version is below
    // 1.0.
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        long x = versionPart(a, i), y = versionPart(b, j);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

// A queued misbehaviour for the next game requests (admin "fault").
struct Fault {
    int remaining = 0;
    std::string endpoint;  // empty: any endpoint
    int status = 0;  // 0: answer normally (after the delay, maybe broken)
    std::string body;
    int delayMs = 0;
    bool drop = false;
    bool malformed = false;
};

constexpr size_t kMaxBody = 8u << 20;  // a record with every stage played is far smaller
// The journal keeps the latest game requests only, so a long run cannot grow it without end.
constexpr size_t kJournalMax = 10000;
constexpr int64_t kMaxFaultCount = 1000000;
constexpr int64_t kMaxFaultDelayMs = 600000;

// One game request as it reached the server (admin "journal"); held in memory only.
struct JournalEntry {
    std::string endpoint;
    std::string body;
    int status = 0;
    std::vector<std::pair<std::string, std::string>> headers;  // as the request carried them
};

struct Modes {
    bool maintenance = false;
    bool forcedUpdate = false;
    std::string minAppVersion;  // empty: any version
    int64_t clockOffset = 0;
    std::string appVersion = "1.6";
    int64_t movieAdTiming = 3;
};

void sendJson(httplib::Response& res, int status, const Value& v)
{
    res.status = status;
    res.set_content(json::write(v), "application/json");
}

void sendError(httplib::Response& res, int status, const char* message)
{
    Doc d;
    d.SetObject();
    json::setText(d, "error", message, d.GetAllocator());
    sendJson(res, status, d);
}

void sendOk(httplib::Response& res)
{
    Doc d;
    d.SetObject();
    d.AddMember("ok", true, d.GetAllocator());
    sendJson(res, 200, d);
}

}  // namespace

struct DevServer::Impl {
    Options options;
    int port = 0;
    std::unique_ptr<DeadlineServer> http;
    bool running = false;

    std::mutex mutex;  // guards everything below; one request at a time touches the data
    Store store;
    // Built from store, which must be declared first, and from a clock that captures this, so an
    // Impl has to stay at one address. The clock includes the offset set by the mode hook.
    Game game{store, [this] { return now(); }};
    Modes modes;
    Fault fault;
    // What the tests read through the admin hooks; never printed or logged, as it holds udids.
    std::vector<JournalEntry> journal;
    std::string lastCreatedUdid;

    // Reads modes, so callers hold the mutex once requests are being served.
    int64_t now() const { return static_cast<int64_t>(std::time(nullptr)) + modes.clockOffset; }

    void route(const httplib::Request& req, const std::string& body, httplib::Response& res);
    void serveGame(const std::string& file, const httplib::Request& req, const std::string& body,
                   httplib::Response& res);
    void serveAdmin(const std::string& name, const std::string& body, httplib::Response& res);
    Fault takeFault(const std::string& file);
    void addReplyHeaders(httplib::Response& res);
    std::optional<User> adminUser(const Value& body, const char* key, httplib::Response& res);
};

void DevServer::Impl::route(const httplib::Request& req, const std::string& body, httplib::Response& res)
{
    const std::string& path = req.path;
    // Admin paths are tested before the base path, so a base path of / cannot swallow them;
    // /admin/reset is passed on as reset.
    if (path.compare(0, 7, "/admin/") == 0) {
        if (!isLoopbackAddress(req.remote_addr)) {
            res.status = 403;
            res.set_content("Forbidden", "text/plain");
            return;
        }
        serveAdmin(path.substr(7), body, res);
        return;
    }
    const std::string& base = options.basePath;
    if (path.compare(0, base.size(), base) == 0) {
        std::string file = path.substr(base.size());
        if (Game::isEndpoint(file)) {
            serveGame(file, req, body, res);
            return;
        }
    }
    res.status = 404;
    res.set_content("Not found", "text/plain");
}

// The caller holds the mutex. Hands out a copy and uses up one of the remaining hits; a request
// for another endpoint gets an empty Fault and uses up none.
Fault DevServer::Impl::takeFault(const std::string& file)
{
    if (fault.remaining <= 0 || (!fault.endpoint.empty() && fault.endpoint != file)) return Fault{};
    --fault.remaining;
    return fault;
}

void DevServer::Impl::addReplyHeaders(httplib::Response& res)
{
    res.set_header("User-Timestamp", std::to_string(now()));
    res.set_header("App-Version", modes.appVersion);
    res.set_header("Movie-AD-Timing", std::to_string(modes.movieAdTiming));
}

void DevServer::Impl::serveGame(const std::string& file, const httplib::Request& req, const std::string& body,
                                httplib::Response& res)
{
    Fault f;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The fault is claimed on arrival, before the delay, so a request that comes in during the
        // sleep cannot take the same hit.
        f = takeFault(file);
    }
    // Sleeps without the mutex, so other game requests and admin hooks go on meanwhile. Modes are
    // read only afterwards: maintenance switched on during the delay applies to this request.
    if (f.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(f.delayMs));

    Reply reply;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The log posts carry no common headers, so no app version to check.
        bool versionOld = !Game::isLogPost(file) &&
                          (modes.forcedUpdate ||
                           (!modes.minAppVersion.empty() &&
                            compareVersions(req.get_header_value("App-Versoion"), modes.minAppVersion) < 0));
        // A fault's status wins over maintenance, and maintenance over the version check. In those
        // three cases game.handle() is not reached, so the game never processes the request. A
        // fault with status 0 that only delays, drops or breaks the reply still lets the game
        // process it.
        if (f.status != 0) {
            reply.status = f.status;
            reply.body = f.body;
            reply.contentType = "text/plain";
        } else if (modes.maintenance) {
            reply.status = 503;
            reply.body = kMaintenance;
            reply.contentType = "text/plain";
        } else if (versionOld) {
            reply.status = 503;
            reply.body = kAppVersionOld;
            reply.contentType = "text/plain";
        } else {
            reply = game.handle(file, body);
        }
        addReplyHeaders(res);
        if (journal.size() >= kJournalMax) journal.erase(journal.begin());
        JournalEntry entry{file, body, reply.status, {}};
        for (const auto& [headerName, value] : req.headers) entry.headers.emplace_back(headerName, value);
        journal.push_back(std::move(entry));
        // Read from the reply before it may be cut in half below, so last_udid works even if the
        // client gets a malformed reply. The new user is looked for in the first element of an
        // array; a reply of another shape leaves the earlier udid in place.
        if (file == "create_new_user.php" && reply.status == 200) {
            Doc created;
            if (json::parse(reply.body, created) && created.IsArray() && !created.Empty())
                lastCreatedUdid = json::text(created[0], "udid");
        }
        // Rewards go out once, on a good reply the game reads through its client.
        if (reply.status == 200 && reply.userId != 0 && !Game::isLogPost(file))
            for (const RewardHeader& h : store.takeRewardHeaders(reply.userId))
                res.set_header(h.name, std::to_string(h.value));
    }

    // Of a 10-byte body the first 5 bytes are kept. An empty body becomes a lone brace, so there
    // is something broken to send.
    if (f.malformed) reply.body = reply.body.empty() ? "{" : reply.body.substr(0, reply.body.size() / 2);
    res.status = reply.status;
    if (f.drop) {
        // The headers go out, then the connection closes before the body.
        size_t length = reply.body.size() + 1;
        // One byte more than the body is promised, so the length is above zero even for an empty
        // reply, and the provider gives up on its first call.
        res.set_content_provider(length, reply.contentType,
                                 [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    res.set_content(reply.body, reply.contentType);
}

// The caller holds the mutex. On an unknown udid the 404 is already written to res, so callers
// just return.
std::optional<User> DevServer::Impl::adminUser(const Value& body, const char* key, httplib::Response& res)
{
    auto user = store.userByUdid(json::text(body, key));
    if (!user) sendError(res, 404, "unknown udid");
    return user;
}

void DevServer::Impl::serveAdmin(const std::string& name, const std::string& text, httplib::Response& res)
{
    // An empty body stands for an empty object, so hooks without arguments can be called with
    // nothing. Bad JSON is refused before the mutex is taken.
    Doc body;
    if (text.empty())
        body.SetObject();
    else if (!json::parse(text, body) || !body.IsObject())
        return sendError(res, 400, "the body must be a JSON object");

    // Held through the whole hook, so no game request changes the data halfway. Each branch below
    // returns by itself; only an unmatched name reaches the 404 at the end.
    std::lock_guard<std::mutex> lock(mutex);
    if (name == "reset") {
        store.reset();
        modes = Modes{};
        fault = Fault{};
        journal.clear();
        lastCreatedUdid.clear();
        game.clearCredits();
        game.resetFriendCodePresents();
        return sendOk(res);
    }
    if (name == "journal") {
        Doc d;
        d.SetObject();
        auto& a = d.GetAllocator();
        Value rows(rapidjson::kArrayType);
        for (const JournalEntry& e : journal) {
            Value row(rapidjson::kObjectType);
            json::setText(row, "endpoint", e.endpoint, a);
            json::setText(row, "body", e.body, a);
            json::setInt(row, "status", e.status, a);
            // Headers go out as an array of name and value pairs, since a request may repeat a
            // name and object keys would blur that.
            Value headers(rapidjson::kArrayType);
            for (const auto& [headerName, value] : e.headers) {
                Value pair(rapidjson::kArrayType);
                pair.PushBack(Value(headerName.c_str(), a), a);
                pair.PushBack(Value(value.c_str(), a), a);
                headers.PushBack(pair, a);
            }
            row.AddMember("headers", headers, a);
            rows.PushBack(row, a);
        }
        d.AddMember("requests", rows, a);
        return sendJson(res, 200, d);
    }
    if (name == "last_udid") {
        Doc d;
        d.SetObject();
        json::setText(d, "udid", lastCreatedUdid, d.GetAllocator());
        return sendJson(res, 200, d);
    }
    if (name == "mode") {
        // Only members that are present and of the right type change anything, so an empty body
        // just reports the modes. The reply is built after the changes: with clock_offset 3600,
        // server_time is already an hour ahead.
        if (const Value* v = json::member(body, "maintenance"); v && v->IsBool()) modes.maintenance = v->GetBool();
        if (const Value* v = json::member(body, "forced_update"); v && v->IsBool()) modes.forcedUpdate = v->GetBool();
        if (json::isText(body, "min_app_version")) modes.minAppVersion = json::text(body, "min_app_version");
        if (auto n = json::integer(body, "clock_offset")) modes.clockOffset = *n;
        if (json::isText(body, "app_version")) modes.appVersion = json::text(body, "app_version");
        if (auto n = json::integer(body, "movie_ad_timing")) modes.movieAdTiming = *n;
        Doc d;
        d.SetObject();
        auto& a = d.GetAllocator();
        d.AddMember("maintenance", modes.maintenance, a);
        d.AddMember("forced_update", modes.forcedUpdate, a);
        json::setText(d, "min_app_version", modes.minAppVersion, a);
        json::setInt(d, "clock_offset", modes.clockOffset, a);
        json::setInt(d, "server_time", now(), a);
        json::setText(d, "app_version", modes.appVersion, a);
        json::setInt(d, "movie_ad_timing", modes.movieAdTiming, a);
        return sendJson(res, 200, d);
    }
    if (name == "fault") {
        // Filled in on the side and stored only once the checks have passed, so a refused request
        // leaves the fault armed before as it was. A new fault replaces the old one; they do not
        // queue up.
        Fault f;
        // Without a count the fault hits one request; a count of 0 disarms it.
        const int64_t count = json::integer(body, "count").value_or(1);
        if (count < 0 || count > kMaxFaultCount) return sendError(res, 400, "bad count");
        f.remaining = static_cast<int>(count);
        f.endpoint = json::text(body, "endpoint");
        std::string kind = json::text(body, "kind");
        if (kind == "timestamp") {
            f.status = 503;
            f.body = kTimestampInvalid;
        } else if (kind == "lost_record") {
            f.status = 503;
            f.body = kUserNotFound;
        } else if (kind == "maintenance") {
            f.status = 503;
            f.body = kMaintenance;
        } else if (kind == "app_version") {
            f.status = 503;
            f.body = kAppVersionOld;
        } else if (kind == "internal") {
            f.status = 500;
            f.body = "Internal Server Error";
        } else if (!kind.empty()) {
            return sendError(res, 400, "unknown fault kind");
        }
        // An explicit status or body overrides the one the kind chose: internal with status 502
        // answers 502 with the text of internal. With neither kind nor status it stays 0, and the
        // request is handled as usual.
        if (auto s = json::integer(body, "status")) f.status = static_cast<int>(*s);
        if (json::isText(body, "body")) f.body = json::text(body, "body");
        const int64_t delay = json::integer(body, "delay_ms").value_or(0);
        if (delay < 0 || delay > kMaxFaultDelayMs) return sendError(res, 400, "bad delay");
        f.delayMs = static_cast<int>(delay);
        f.drop = json::flag(body, "drop");
        f.malformed = json::flag(body, "malformed");
        if (f.status != 0 && (f.status < 100 || f.status > 599)) return sendError(res, 400, "bad status");
        fault = f;
        return sendOk(res);
    }
    if (name == "reward_headers") {
        auto user = adminUser(body, "udid", res);
        if (!user) return;
        const Value* headers = json::member(body, "headers");
        if (!headers || !headers->IsArray()) return sendError(res, 400, "headers must be an array");
        for (const Value& h : headers->GetArray()) {
            std::string headerName = json::text(h, "name");
            auto value = json::integer(h, "value");
            if (headerName.empty() || !value) return sendError(res, 400, "each header needs a name and a value");
            // Waits in the store until serveGame() takes it for this user's next 200 reply that is
            // not to a log post.
            store.queueRewardHeader(user->id, RewardHeader{headerName, *value});
        }
        return sendOk(res);
    }
    if (name == "credit") {
        auto user = adminUser(body, "udid", res);
        if (!user) return;
        auto amount = json::integer(body, "matatabi");
        if (!amount) return sendError(res, 400, "matatabi must be a number");
        game.creditMatatabi(user->id, *amount);
        return sendOk(res);
    }
    if (name == "seed_user") {
        std::string udid = json::text(body, "udid");
        auto user = game.createUser(udid, json::member(body, "record"), "");
        if (!user) return sendError(res, 409, "that udid is taken");
        Doc d;
        d.SetObject();
        auto& a = d.GetAllocator();
        json::setText(d, "udid", user->udid, a);
        json::setInt(d, "id", user->id, a);
        json::setText(d, "invitation_code", user->invitationCode, a);
        json::setText(d, "device_transfer_code", user->transferCode, a);
        return sendJson(res, 200, d);
    }
    if (name == "get_user") {
        auto user = adminUser(body, "udid", res);
        if (!user) return;
        res.set_content(user->record, "application/json");
        return;
    }
    if (name == "seed_present") {
        // Both users must exist; the first unknown one ends the hook with its 404, and nothing is
        // added.
        auto from = adminUser(body, "from_udid", res);
        if (!from) return;
        auto to = adminUser(body, "to_udid", res);
        if (!to) return;
        Present p;
        p.senderId = from->id;
        p.receiverId = to->id;
        p.presentType = json::integer(body, "present_type").value_or(1);
        p.sentAt = json::integer(body, "sent_at").value_or(now());
        p.received = json::flag(body, "received");
        store.addPresent(p);
        return sendOk(res);
    }
    if (name == "seed_request") {
        auto from = adminUser(body, "from_udid", res);
        if (!from) return;
        auto to = adminUser(body, "to_udid", res);
        if (!to) return;
        FriendRequest r;
        r.senderId = from->id;
        r.receiverId = to->id;
        r.requestType = json::integer(body, "request_type").value_or(1);
        // Sent as a number but kept as text. Left out, extra keeps its default.
        if (auto stage = json::integer(body, "extra")) r.extra = std::to_string(*stage);
        r.gameRequestId = json::text(body, "facebook_game_request_id");
        r.sentAt = now();
        store.addRequest(r);
        return sendOk(res);
    }
    if (name == "seed_serial_code") {
        std::string code = json::text(body, "code");
        const Value* presents = json::member(body, "present");
        if (code.empty() || !presents || !presents->IsArray())
            return sendError(res, 400, "a code and a present array are needed");
        store.putSerialCode(SerialCode{code, json::write(*presents), json::integer(body, "max_uses").value_or(0)});
        return sendOk(res);
    }
    if (name == "friend_code_presents") {
        const Value* presents = json::member(body, "present");
        if (!presents || !presents->IsArray()) return sendError(res, 400, "a present array is needed");
        game.setFriendCodePresents(json::write(*presents));
        return sendOk(res);
    }
    if (name == "seed_news") {
        store.addNews(json::text(body, "display_date"), json::text(body, "body"));
        return sendOk(res);
    }
    if (name == "purchase_items") {
        const Value* items = json::member(body, "items");
        if (!items || !items->IsArray()) return sendError(res, 400, "items must be an array");
        // Rows are gathered first and handed over in one go, so a bad item in the middle leaves
        // the earlier list as it was.
        std::vector<std::string> rows;
        for (const Value& item : items->GetArray()) {
            if (!item.IsObject()) return sendError(res, 400, "each item is an object");
            rows.push_back(json::write(item));
        }
        store.replacePurchaseItems(rows);
        return sendOk(res);
    }
    sendError(res, 404, "unknown admin hook");
}

DevServer::DevServer(Options options) : m_impl(std::make_unique<Impl>())
{
    options.basePath = normaliseBasePath(options.basePath);
    m_impl->options = std::move(options);
}

// Stops the threads while Impl is whole. Members are destroyed in reverse order, so store and game
// would be gone before http, whose workers still use them.
DevServer::~DevServer() { stop(); }

bool DevServer::start()
{
    Impl& s = *m_impl;
    if (s.running) return true;
    // Opened before the socket exists, so no request can meet a store that is not open yet.
    if (!s.store.open(s.options.dbPath)) return false;
    s.http = std::make_unique<DeadlineServer>(std::chrono::milliseconds(s.options.readDeadlineMs));
    s.http->set_payload_max_length(kMaxBody);
    // The body is read here, not by the library: it would refuse form-typed bodies above 8 KiB
    // and the game sends every body with the form content type.
    s.http->Post(".*", [&s](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& read) {
        // No endpoint takes form parts; the library would read them as parts and refuse the body.
        if (req.is_multipart_form_data()) {
            res.status = 400;
            res.set_content("Bad request", "text/plain");
            return;
        }
        std::string body;
        // Returning false ends the read as soon as the body passes kMaxBody, 8388608 bytes; a body
        // of exactly that size is accepted.
        bool whole = read([&body](const char* data, size_t length) {
            body.append(data, length);
            return body.size() <= kMaxBody;
        });
        // A read that fails for another reason, such as the deadline passing, ends here too, so
        // route() never sees part of a body.
        if (!whole) {
            res.status = 413;
            return;
        }
        s.route(req, body, res);
    });
    // The handler is registered before the threads start. A port of 0 in the options is replaced
    // in s.port by the one actually bound. On failure running stays false, so a later start()
    // tries again.
    s.port = s.http->bindLoopback(s.options.port);
    if (s.port <= 0) return false;
    s.http->startServing();
    s.running = true;
    return true;
}

void DevServer::stop()
{
    Impl& s = *m_impl;
    if (!s.running) return;
    s.http->stopServing();
    s.running = false;
}

int DevServer::port() const { return m_impl->port; }

const std::string& DevServer::basePath() const { return m_impl->options.basePath; }

std::string DevServer::baseUrl() const
{
    // Works on a copy, since basePath() returns the stored option. The slash at the end goes:
    // /api/ gives a URL ending in /api, and a bare / leaves nothing after the port.
    std::string path = basePath();
    path.pop_back();
    return "http://127.0.0.1:" + std::to_string(port()) + path;
}

}  // namespace devserver
