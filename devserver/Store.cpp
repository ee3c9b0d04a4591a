/*
 * Keeps the game server's players, presents, requests, codes, news and shop in one SQLite
 * database. Opening it creates the tables and fills the shop of an empty database; the other
 * operations work on the handle this leaves. Queries prepare a short-lived statement, bind their
 * values, step it and copy the columns out, so results do not depend on the database afterwards. A
 * lookup that fails looks the same as one that finds no row. Listing presents or requests does not
 * close them; that takes a separate call.
 */
#include "devserver/Store.h"

#include <cstdio>
#include <cstring>

#include <sqlite3.h>

namespace devserver {

namespace {

// Runs at every open, so each statement has to tolerate existing tables; a column changed here
// does not reach a database that already has the table. The UNIQUE and PRIMARY KEY rules carry
// logic: they refuse a second player with the same udid or code, a second friend code for one
// user, and a repeated serial code by one user. facebook_id is not unique, because players without
// one share the empty text.
const char* const kSchema = R"SQL(
CREATE TABLE IF NOT EXISTS users(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  udid TEXT NOT NULL UNIQUE,
  facebook_id TEXT NOT NULL DEFAULT '',
  invitation_code TEXT NOT NULL UNIQUE,
  transfer_code TEXT NOT NULL UNIQUE,
  record TEXT NOT NULL,
  news_seen INTEGER NOT NULL DEFAULT 0,
  referer TEXT NOT NULL DEFAULT '');
CREATE INDEX IF NOT EXISTS users_facebook_id ON users(facebook_id);
CREATE TABLE IF NOT EXISTS presents(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sender_id INTEGER NOT NULL,
  receiver_id INTEGER NOT NULL,
  present_type INTEGER NOT NULL,
  game_request_id TEXT NOT NULL DEFAULT '',
  sent_at INTEGER NOT NULL,
  received INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS requests(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sender_id INTEGER NOT NULL,
  receiver_id INTEGER NOT NULL,
  request_type INTEGER NOT NULL,
  extra TEXT NOT NULL DEFAULT '',
  game_request_id TEXT NOT NULL DEFAULT '',
  sent_at INTEGER NOT NULL,
  answered INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS friend_code_uses(
  user_id INTEGER PRIMARY KEY,
  inviter_id INTEGER NOT NULL,
  used_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS serial_codes(
  code TEXT PRIMARY KEY,
  presents TEXT NOT NULL,
  max_uses INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS serial_code_uses(
  code TEXT NOT NULL,
  user_id INTEGER NOT NULL,
  PRIMARY KEY(code, user_id));
CREATE TABLE IF NOT EXISTS news(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  display_date TEXT NOT NULL,
  body TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS purchase_items(
  position INTEGER PRIMARY KEY,
  row TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS reward_headers(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS deleted_game_requests(
  user_id INTEGER NOT NULL,
  request_id TEXT NOT NULL,
  PRIMARY KEY(user_id, request_id));
CREATE TABLE IF NOT EXISTS game_request_logs(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL,
  kind TEXT NOT NULL,
  recipients TEXT NOT NULL,
  logged_at INTEGER NOT NULL);
)SQL";

// Empties the tables but keeps their structure. sqlite_sequence holds the AUTOINCREMENT counters,
// so clearing it makes ids start at 1 again. A table added to the schema needs its own DELETE
// here.
const char* const kWipe = R"SQL(
DELETE FROM users; DELETE FROM presents; DELETE FROM requests; DELETE FROM friend_code_uses;
DELETE FROM serial_codes; DELETE FROM serial_code_uses; DELETE FROM news; DELETE FROM purchase_items;
DELETE FROM reward_headers; DELETE FROM deleted_game_requests; DELETE FROM game_request_logs;
DELETE FROM sqlite_sequence;
)SQL";

// The shop a fresh server offers: three catnip packs, the last one on sale.
const char* const kDefaultShop[] = {
    R"({"purchase_id":"jp.co.brinmoor.vezu_matatabi10","price":100,"image":"item_kakin_matatabi1.png","num":10})",
    R"({"purchase_id":"jp.co.brinmoor.vezu_matatabi55","price":500,"image":"item_kakin_matatabi2.png","num":55})",
    R"({"purchase_id":"jp.co.brinmoor.vezu_matatabi120","price":1000,"image":"item_kakin_matatabi3.png","price_off_image":"item_kakin_sale.png","num":120})",
};

// A prepared statement that finalises itself. Binding and stepping failures read as "no row".
class Stmt {
public:
    // After a failed prepare the statement stays null, and bind, row and run then do nothing or
    // return false, so callers need no check of their own.
    Stmt(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "devserver: statement failed to prepare: %s\n", sqlite3_errmsg(db));
            m_stmt = nullptr;
        }
    }
    // Finalising null is a no-op. Statements have to be gone before sqlite3_close, which refuses
    // to close a connection that still has some.
    ~Stmt() { sqlite3_finalize(m_stmt); }
    // A copy would finalise the same statement twice.
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    // Parameter numbers start at 1, while the column numbers of i64 and text start at 0. Returning
    // the statement lets calls be chained.
    Stmt& bind(int i, int64_t v)
    {
        if (m_stmt) sqlite3_bind_int64(m_stmt, i, v);
        return *this;
    }
    Stmt& bind(int i, const std::string& v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so a temporary string may
        // be bound.
        if (m_stmt) sqlite3_bind_text(m_stmt, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is there.
    bool row() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_ROW; }
    // True when a statement without rows ran to its end.
    bool run() { return m_stmt && sqlite3_step(m_stmt) == SQLITE_DONE; }
    // The column readers are meant for use after row() has returned true, and before the next
    // step.
    int64_t i64(int col) { return sqlite3_column_int64(m_stmt, col); }
    std::string text(int col)
    {
        // The text is fetched before its length, because fetching may convert the value and the
        // byte count has to describe the converted form. A NULL column reads as an empty string.
        const unsigned char* p = sqlite3_column_text(m_stmt, col);
        int n = sqlite3_column_bytes(m_stmt, col);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// The column order is tied to the indexes in readUser, so both change together. The trailing space
// lets a WHERE clause be appended.
const char* const kUserColumns =
    "SELECT id, udid, facebook_id, invitation_code, transfer_code, record, news_seen, referer FROM users ";

// Steps the statement itself, unlike readPresent and readRequest, which expect the caller to have
// reached a row.
std::optional<User> readUser(Stmt& s)
{
    if (!s.row()) return std::nullopt;
    User u;
    u.id = s.i64(0);
    u.udid = s.text(1);
    u.facebookId = s.text(2);
    u.invitationCode = s.text(3);
    u.transferCode = s.text(4);
    u.record = s.text(5);
    u.newsSeen = s.i64(6);
    u.referer = s.text(7);
    return u;
}

std::optional<User> userWhere(sqlite3* db, const char* where, const std::string& key)
{
    // An empty key never matches. Without this, an empty Facebook id would find the first player
    // who has none.
    if (key.empty()) return std::nullopt;
    std::string sql = std::string(kUserColumns) + where;  // both fixed texts
    Stmt s(db, sql.c_str());
    s.bind(1, key);
    return readUser(s);
}

}  // namespace

Store::~Store()
{
    if (m_db) sqlite3_close(m_db);
}

// Accepts several statements in one text and stops at the first that fails. The message is
// allocated by SQLite and has to go back through sqlite3_free.
bool Store::exec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "devserver: database error: %s\n", error ? error : "?");
        sqlite3_free(error);
        return false;
    }
    return true;
}

// May be called again with another path; the earlier connection is closed first.
bool Store::open(const std::string& path)
{
    if (m_db) {
        sqlite3_close(m_db);
        m_db = nullptr;
    }
    if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "devserver: cannot open database %s\n", path.c_str());
        // SQLite usually hands out a handle even when opening fails, and it still has to be
        // closed.
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Waits up to 2000 milliseconds for another connection's lock before a statement fails as
    // busy.
    sqlite3_busy_timeout(m_db, 2000);
    if (!exec(kSchema)) return false;
    Stmt count(m_db, "SELECT COUNT(*) FROM users");
    // Both the players and the shop have to be empty. A database with players keeps an emptied
    // shop as it is.
    bool fresh = count.row() && count.i64(0) == 0 && purchaseItems().empty();
    return !fresh || seedDefaultShop();
}

// Returns false when no database is open. Otherwise the result matches a newly created database:
// no players, default shop.
bool Store::reset()
{
    return m_db && exec(kWipe) && seedDefaultShop();
}

// Goes through replacePurchaseItems, so any rows already in the shop are discarded.
bool Store::seedDefaultShop()
{
    std::vector<std::string> rows;
    for (const char* row : kDefaultShop) rows.emplace_back(row);
    return replacePurchaseItems(rows);
}

std::optional<User> Store::userById(int64_t id)
{
    std::string sql = std::string(kUserColumns) + "WHERE id = ?1";
    Stmt s(m_db, sql.c_str());
    s.bind(1, id);
    return readUser(s);
}

std::optional<User> Store::userByUdid(const std::string& udid) { return userWhere(m_db, "WHERE udid = ?1", udid); }

// Several players can hold the same Facebook id, and the lowest id wins: of players 3 and 7 it
// returns 3.
std::optional<User> Store::userByFacebookId(const std::string& facebookId)
{
    return userWhere(m_db, "WHERE facebook_id = ?1 ORDER BY id LIMIT 1", facebookId);
}

// The comparison is exact, including letter case, and the UNIQUE rule leaves at most one match.
std::optional<User> Store::userByInvitationCode(const std::string& code)
{
    return userWhere(m_db, "WHERE invitation_code = ?1", code);
}

std::optional<User> Store::userByTransferCode(const std::string& code)
{
    return userWhere(m_db, "WHERE transfer_code = ?1", code);
}

// Only asks whether a row exists, without loading the record. A failed query also reads as not
// taken, so the UNIQUE rule has the final word when the player is inserted.
bool Store::udidTaken(const std::string& udid)
{
    Stmt s(m_db, "SELECT 1 FROM users WHERE udid = ?1");
    return s.bind(1, udid).row();
}

bool Store::invitationCodeTaken(const std::string& code)
{
    Stmt s(m_db, "SELECT 1 FROM users WHERE invitation_code = ?1");
    return s.bind(1, code).row();
}

bool Store::transferCodeTaken(const std::string& code)
{
    Stmt s(m_db, "SELECT 1 FROM users WHERE transfer_code = ?1");
    return s.bind(1, code).row();
}

// A duplicate udid, invitation code or transfer code breaks a UNIQUE rule and gives false, leaving
// user.id unchanged.
bool Store::insertUser(User& user)
{
    Stmt s(m_db,
           "INSERT INTO users(udid, facebook_id, invitation_code, transfer_code, record, news_seen, referer) "
           "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    s.bind(1, user.udid).bind(2, user.facebookId).bind(3, user.invitationCode).bind(4, user.transferCode);
    s.bind(5, user.record).bind(6, user.newsSeen).bind(7, user.referer);
    if (!s.run()) return false;
    // Has to follow the insert directly, since the connection remembers just its latest inserted
    // row.
    user.id = sqlite3_last_insert_rowid(m_db);
    return true;
}

// Overwrites every column except the id, so the user passed in should be a complete one, as read
// by a lookup; a half-filled one would blank the rest. An unknown id changes nothing and still
// returns true, because the statement runs to its end.
bool Store::updateUser(const User& user)
{
    Stmt s(m_db,
           "UPDATE users SET udid = ?2, facebook_id = ?3, invitation_code = ?4, transfer_code = ?5, record = ?6, "
           "news_seen = ?7, referer = ?8 WHERE id = ?1");
    // The id takes ?1 here, so the other values sit one number higher than in insertUser.
    s.bind(1, user.id).bind(2, user.udid).bind(3, user.facebookId).bind(4, user.invitationCode);
    s.bind(5, user.transferCode).bind(6, user.record).bind(7, user.newsSeen).bind(8, user.referer);
    return s.run();
}

// The id in p is ignored; the database assigns one.
bool Store::addPresent(const Present& p)
{
    Stmt s(m_db,
           "INSERT INTO presents(sender_id, receiver_id, present_type, game_request_id, sent_at, received) "
           "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    s.bind(1, p.senderId).bind(2, p.receiverId).bind(3, p.presentType).bind(4, p.gameRequestId);
    s.bind(5, p.sentAt).bind(6, static_cast<int64_t>(p.received ? 1 : 0));
    return s.run();
}

namespace {
// Expects a current row whose columns come in the order of the SELECT lists in openPresentsTo and
// lastPresentBetween.
Present readPresent(Stmt& s)
{
    Present p;
    p.id = s.i64(0);
    p.senderId = s.i64(1);
    p.receiverId = s.i64(2);
    p.presentType = s.i64(3);
    p.gameRequestId = s.text(4);
    p.sentAt = s.i64(5);
    p.received = s.i64(6) != 0;
    return p;
}

// The answered column is not read, as the queries using this already select unanswered requests.
FriendRequest readRequest(Stmt& s)
{
    FriendRequest r;
    r.id = s.i64(0);
    r.senderId = s.i64(1);
    r.receiverId = s.i64(2);
    r.requestType = s.i64(3);
    r.extra = s.text(4);
    r.gameRequestId = s.text(5);
    r.sentAt = s.i64(6);
    return r;
}
}  // namespace

// Oldest first, since ids grow with each insert. The presents stay open until receiveOldestPresent
// marks them.
std::vector<Present> Store::openPresentsTo(int64_t receiverId)
{
    Stmt s(m_db,
           "SELECT id, sender_id, receiver_id, present_type, game_request_id, sent_at, received FROM presents "
           "WHERE receiver_id = ?1 AND received = 0 ORDER BY id");
    s.bind(1, receiverId);
    std::vector<Present> out;
    while (s.row()) out.push_back(readPresent(s));
    return out;
}

// Counts received presents as well as open ones, and only in the given direction: a present from 1
// to 2 is not found when asking for 2 to 1.
std::optional<Present> Store::lastPresentBetween(int64_t senderId, int64_t receiverId)
{
    Stmt s(m_db,
           "SELECT id, sender_id, receiver_id, present_type, game_request_id, sent_at, received FROM presents "
           "WHERE sender_id = ?1 AND receiver_id = ?2 ORDER BY id DESC LIMIT 1");
    s.bind(1, senderId).bind(2, receiverId);
    if (!s.row()) return std::nullopt;
    return readPresent(s);
}

// Closes one present per call, so two waiting from the same sender take two calls. Returns false
// when none is open.
bool Store::receiveOldestPresent(int64_t senderId, int64_t receiverId)
{
    Stmt find(m_db,
              "SELECT id FROM presents WHERE sender_id = ?1 AND receiver_id = ?2 AND received = 0 ORDER BY id LIMIT 1");
    find.bind(1, senderId).bind(2, receiverId);
    if (!find.row()) return false;
    int64_t id = find.i64(0);
    Stmt mark(m_db, "UPDATE presents SET received = 1 WHERE id = ?1");
    return mark.bind(1, id).run();
}

// The answered column is left out and takes its default of 0, so a new request starts open.
bool Store::addRequest(const FriendRequest& r)
{
    Stmt s(m_db,
           "INSERT INTO requests(sender_id, receiver_id, request_type, extra, game_request_id, sent_at) "
           "VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    s.bind(1, r.senderId).bind(2, r.receiverId).bind(3, r.requestType).bind(4, r.extra);
    s.bind(5, r.gameRequestId).bind(6, r.sentAt);
    return s.run();
}

std::vector<FriendRequest> Store::openRequestsTo(int64_t receiverId)
{
    Stmt s(m_db,
           "SELECT id, sender_id, receiver_id, request_type, extra, game_request_id, sent_at FROM requests "
           "WHERE receiver_id = ?1 AND answered = 0 ORDER BY id");
    s.bind(1, receiverId);
    std::vector<FriendRequest> out;
    while (s.row()) out.push_back(readRequest(s));
    return out;
}

// Finds the request without closing it; its id is what answerRequest takes. SQLite comparisons
// give 0 or 1, so the kind test compares two truth values: with lifeRequest false, type 2 gives 0
// = 0 and matches, while type 1 gives 1 = 0 and does not.
std::optional<FriendRequest> Store::oldestOpenRequest(int64_t senderId, int64_t receiverId, bool lifeRequest,
                                                      const std::string& extra)
{
    // ?4 empty matches any stage; the kind is told by request_type 1 (life) or anything else.
    Stmt s(m_db,
           "SELECT id, sender_id, receiver_id, request_type, extra, game_request_id, sent_at FROM requests "
           "WHERE sender_id = ?1 AND receiver_id = ?2 AND answered = 0 AND ((request_type = 1) = (?3 = 1)) "
           "AND (?4 = '' OR extra = ?4) ORDER BY id LIMIT 1");
    s.bind(1, senderId).bind(2, receiverId).bind(3, static_cast<int64_t>(lifeRequest ? 1 : 0)).bind(4, extra);
    if (!s.row()) return std::nullopt;
    return readRequest(s);
}

// Also returns true when the id is unknown or the request was already answered.
bool Store::answerRequest(int64_t requestId)
{
    Stmt s(m_db, "UPDATE requests SET answered = 1 WHERE id = ?1");
    return s.bind(1, requestId).run();
}

bool Store::closeRequestsWithGameRequestId(int64_t receiverId, const std::string& gameRequestId)
{
    // Requests stored without a game request id hold the empty text, so an empty id here would
    // close all of those for the receiver. It counts as nothing to do instead.
    if (gameRequestId.empty()) return true;
    Stmt s(m_db, "UPDATE requests SET answered = 1 WHERE receiver_id = ?1 AND game_request_id = ?2");
    return s.bind(1, receiverId).bind(2, gameRequestId).run();
}

// No value means the user has not used a friend code; the primary key allows one use per user.
std::optional<int64_t> Store::friendCodeInviterOf(int64_t userId)
{
    Stmt s(m_db, "SELECT inviter_id FROM friend_code_uses WHERE user_id = ?1");
    if (!s.bind(1, userId).row()) return std::nullopt;
    return s.i64(0);
}

// A second use by the same user breaks the primary key and returns false, whoever the inviter is.
bool Store::addFriendCodeUse(int64_t userId, int64_t inviterId, int64_t usedAt)
{
    Stmt s(m_db, "INSERT INTO friend_code_uses(user_id, inviter_id, used_at) VALUES(?1, ?2, ?3)");
    return s.bind(1, userId).bind(2, inviterId).bind(3, usedAt).run();
}

std::vector<int64_t> Store::friendCodeUseTimesOf(int64_t inviterId)
{
    // The user id breaks ties between equal times, which keeps the order stable.
    Stmt s(m_db, "SELECT used_at FROM friend_code_uses WHERE inviter_id = ?1 ORDER BY used_at, user_id");
    s.bind(1, inviterId);
    std::vector<int64_t> out;
    while (s.row()) out.push_back(s.i64(0));
    return out;
}

// Putting an existing code replaces its presents and limit. Its recorded uses live in another
// table and remain, so a player who used it before still counts as having used it.
bool Store::putSerialCode(const SerialCode& code)
{
    Stmt s(m_db, "INSERT OR REPLACE INTO serial_codes(code, presents, max_uses) VALUES(?1, ?2, ?3)");
    return s.bind(1, code.code).bind(2, code.presents).bind(3, code.maxUses).run();
}

std::optional<SerialCode> Store::serialCode(const std::string& code)
{
    Stmt s(m_db, "SELECT code, presents, max_uses FROM serial_codes WHERE code = ?1");
    if (!s.bind(1, code).row()) return std::nullopt;
    return SerialCode{s.text(0), s.text(1), s.i64(2)};
}

bool Store::serialCodeUsedBy(const std::string& code, int64_t userId)
{
    Stmt s(m_db, "SELECT 1 FROM serial_code_uses WHERE code = ?1 AND user_id = ?2");
    return s.bind(1, code).bind(2, userId).row();
}

// The count always yields a row, so the 0 after the colon stands for a failed query.
int64_t Store::serialCodeUseCount(const std::string& code)
{
    Stmt s(m_db, "SELECT COUNT(*) FROM serial_code_uses WHERE code = ?1");
    return s.bind(1, code).row() ? s.i64(0) : 0;
}

// The pair of code and user is the primary key, so a repeat returns false. max_uses is not checked
// here; serialCodeUseCount gives the number to compare with it.
bool Store::addSerialCodeUse(const std::string& code, int64_t userId)
{
    Stmt s(m_db, "INSERT INTO serial_code_uses(code, user_id) VALUES(?1, ?2)");
    return s.bind(1, code).bind(2, userId).run();
}

bool Store::addNews(const std::string& displayDate, const std::string& body)
{
    Stmt s(m_db, "INSERT INTO news(display_date, body) VALUES(?1, ?2)");
    return s.bind(1, displayDate).bind(2, body).run();
}

// Newest first, and strictly after the given id: with items 1 to 5 and afterId 3 it returns 5,
// then 4. An afterId of 0 returns them all.
std::vector<NewsItem> Store::newsAfter(int64_t afterId)
{
    Stmt s(m_db, "SELECT id, display_date, body FROM news WHERE id > ?1 ORDER BY id DESC");
    s.bind(1, afterId);
    std::vector<NewsItem> out;
    while (s.row()) out.push_back(NewsItem{s.i64(0), s.text(1), s.text(2)});
    return out;
}

std::vector<std::string> Store::purchaseItems()
{
    Stmt s(m_db, "SELECT row FROM purchase_items ORDER BY position");
    std::vector<std::string> out;
    while (s.row()) out.push_back(s.text(0));
    return out;
}

// Positions count from 0 in the order given, which is the order purchaseItems returns. An empty
// list leaves an empty shop.
bool Store::replacePurchaseItems(const std::vector<std::string>& rows)
{
    if (!exec("DELETE FROM purchase_items")) return false;
    int64_t position = 0;
    for (const std::string& row : rows) {
        Stmt s(m_db, "INSERT INTO purchase_items(position, row) VALUES(?1, ?2)");
        if (!s.bind(1, position++).bind(2, row).run()) return false;
    }
    return true;
}

bool Store::queueRewardHeader(int64_t userId, const RewardHeader& header)
{
    Stmt s(m_db, "INSERT INTO reward_headers(user_id, name, value) VALUES(?1, ?2, ?3)");
    return s.bind(1, userId).bind(2, header.name).bind(3, header.value).run();
}

// Hands out each queued header once: the rows are read in queue order and then deleted, so a
// second call returns an empty list until more are queued.
std::vector<RewardHeader> Store::takeRewardHeaders(int64_t userId)
{
    std::vector<RewardHeader> out;
    {
        // The inner block finalises the SELECT before the DELETE on the same table runs.
        Stmt s(m_db, "SELECT name, value FROM reward_headers WHERE user_id = ?1 ORDER BY id");
        s.bind(1, userId);
        while (s.row()) out.push_back(RewardHeader{s.text(0), s.i64(1)});
    }
    if (!out.empty()) {
        Stmt del(m_db, "DELETE FROM reward_headers WHERE user_id = ?1");
        del.bind(1, userId).run();
    }
    return out;
}

// A repeated pair is ignored and still returns true, so the call can be made again without harm.
bool Store::addDeletedGameRequest(int64_t userId, const std::string& requestId)
{
    Stmt s(m_db, "INSERT OR IGNORE INTO deleted_game_requests(user_id, request_id) VALUES(?1, ?2)");
    return s.bind(1, userId).bind(2, requestId).run();
}

bool Store::addGameRequestLog(int64_t userId, const std::string& kind, const std::string& recipients, int64_t at)
{
    Stmt s(m_db, "INSERT INTO game_request_logs(user_id, kind, recipients, logged_at) VALUES(?1, ?2, ?3, ?4)");
    return s.bind(1, userId).bind(2, kind).bind(3, recipients).bind(4, at).run();
}

// SQL cannot take a table name as a bound parameter, so the name picks one of the fixed queries. A
// name outside the list, such as "news", gives -1, which tells it apart from an empty table's 0.
int64_t Store::countRows(const char* table)
{
    static const struct {
        const char* table;
        const char* sql;
    } kCounts[] = {
        {"users", "SELECT COUNT(*) FROM users"},
        {"presents", "SELECT COUNT(*) FROM presents"},
        {"requests", "SELECT COUNT(*) FROM requests"},
        {"deleted_game_requests", "SELECT COUNT(*) FROM deleted_game_requests"},
        {"game_request_logs", "SELECT COUNT(*) FROM game_request_logs"},
        {"reward_headers", "SELECT COUNT(*) FROM reward_headers"},
    };
    for (const auto& c : kCounts) {
        if (std::strcmp(c.table, table) != 0) continue;
        Stmt s(m_db, c.sql);
        return s.row() ? s.i64(0) : 0;
    }
    return -1;
}

}  // namespace devserver
