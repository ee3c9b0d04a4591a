/*
 * Answers the game's requests: an endpoint name and a raw body come in, a Reply with status, text
 * and user id goes out. handle() finds the name in table(), decodes the body in the form that row
 * states, loads the account where the row asks for one and passes everything to the row's handler
 * in a Call. Handlers keep their data in the Store; a player's free-form members live in one JSON
 * text, User::record, which is parsed, changed and written back. save() copies the identity fields
 * of User over that JSON, so the fields win where the two differ.
 */
#include "devserver/Game.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace devserver {

// Goes out with status 503 when an endpoint that needs an account gets a udid the store does not
// know.
const char* const kUserNotFound = "User_info not found";
const char* const kMaintenance = "Server is maintanance.";
const char* const kAppVersionOld = "App version is old.";
const char* const kTimestampInvalid = "Timestamp is invalid.";

namespace {

using json::Doc;
using json::Value;

constexpr int64_t kNoScore = 100000000;  // what the game reads for a stage never cleared
// mergePlayData() fills the gaps below a sent stage, so one row for stage 10000 already makes a
// list of 10000 elements; without a bound a single row could ask for any length.
constexpr int64_t kMaxStageNo = 10000;   // bounds the play list a record can grow to
// Only passed on in the ranking rows, beside send_date and server_time; sendPresent() does not
// check it.
constexpr int64_t kLifeLimitMinutes = 60;
// A friend's invitation code gives its new player this much.
const char* const kFriendCodePresents = R"([{"name":"matatabi","num":5}])";
// I, O, 0 and 1 are left out, which leaves 32 characters; a code of 8 has 32^8, about 1.1 million
// million, values.
const char* const kCodeAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";  // no look-alike letters

// The members the server keeps itself; a client's copy of them is not taken over.
const char* const kServerKept[] = {
    "udid", "id", "facebook_id", "invitation_code", "device_transfer_code", "play_data", "unlock_stage_info",
    "last_login_date", "last_review_request_date", "is_user_exists", "fb_login_completed", "fb_logout_completed",
    "stage",
};

// Guards the merge in updateUserInfo() only. createUser() does not ask it, so a seed may set
// members such as play_data.
bool isServerKept(const std::string& key)
{
    for (const char* k : kServerKept)
        if (key == k) return true;
    return false;
}

bool startsWith(const std::string& s, const char* prefix)
{
    // compare() cuts the range to the string's length, so a text shorter than the prefix simply
    // compares as different.
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// userId stays at Reply's default, as these answers are not tied to an account.
Reply textReply(int status, const std::string& body)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.contentType = "text/plain";
    return r;
}

Reply badRequest() { return textReply(400, "Bad request"); }

// Status and content type stay at Reply's defaults; only the text and the account are filled in.
Reply jsonReply(const Value& value, int64_t userId)
{
    Reply r;
    r.body = json::write(value);
    r.userId = userId;
    return r;
}

// [{"result": result}], the answer of the requests whose reply body the game does not read.
Reply resultReply(const char* result, int64_t userId)
{
    Doc d;
    d.SetArray();
    Value o(rapidjson::kObjectType);
    // Given an allocator, Value copies the text into the document, so the result pointer need not
    // outlive this call.
    o.AddMember("result", Value(result, d.GetAllocator()), d.GetAllocator());
    d.PushBack(o, d.GetAllocator());
    return jsonReply(d, userId);
}

// [first], the form of the record and code replies.
Reply firstElementReply(Doc& d, Value first, int64_t userId)
{
    // first has to be built with d's allocator, because PushBack moves it into the array without
    // copying what it points to.
    Value a(rapidjson::kArrayType);
    a.PushBack(first, d.GetAllocator());
    return jsonReply(a, userId);
}

Doc parsedRecord(const User& user)
{
    Doc d;
    // A record that does not parse, or is not an object, becomes an empty object, so callers can
    // set members without checking first.
    if (!json::parse(user.record, d) || !d.IsObject()) d.SetObject();
    return d;
}

// How a player shows up in a friend's lists.
struct PlayerFace {
    std::string facebookId;
    std::string myVezu;
    // Empty when the record has no such text; addFace() then leaves the member out instead of
    // sending an empty name.
    std::optional<std::string> testName;
};

// The Facebook id comes from the User field, the rest from the record. "mike" is also what
// createUser() gives a new player.
PlayerFace faceOf(const User& user)
{
    Doc d = parsedRecord(user);
    PlayerFace f;
    f.facebookId = user.facebookId;
    f.myVezu = json::text(d, "my_vezu", "mike");
    if (json::isText(d, "test_facebook_name")) f.testName = json::text(d, "test_facebook_name");
    return f;
}

void addFace(Value& row, const PlayerFace& face, json::Alloc& a)
{
    json::setText(row, "facebook_id", face.facebookId, a);
    json::setText(row, "my_vezu", face.myVezu, a);
    if (face.testName) json::setText(row, "test_facebook_name", *face.testName, a);
}

// The play record of a stage: element stage - 1 as the game lays the list out, else any
// element that names the stage.
const Value* playRecordOf(const Value& record, int64_t stage)
{
    const Value* plays = json::member(record, "play_data");
    if (!plays || !plays->IsArray() || stage < 1) return nullptr;
    // stage is at least 1 here, so the index cannot wrap below zero. A stage too large for
    // SizeType gives a cut-off index, but the size test then fails before it is used.
    auto index = static_cast<rapidjson::SizeType>(stage - 1);
    if (static_cast<int64_t>(plays->Size()) > stage - 1) {
        const Value& v = (*plays)[index];
        auto no = json::integer(v, "stage_no");
        // Stage 3 is looked for at index 2. An element without a stage_no is accepted there by
        // position alone; one that names another stage is passed over and the search below runs.
        if (v.IsObject() && (!no || *no == stage)) return &v;
    }
    // An element without stage_no gives an empty optional, which does not equal any number, so it
    // cannot match here.
    for (const Value& v : plays->GetArray())
        if (v.IsObject() && json::integer(v, "stage_no") == stage) return &v;
    return nullptr;
}

// Keeps the better (lower) scores of the sent play rows; the list keeps stage n at n - 1.
void mergePlayData(Value& record, const Value& sent, json::Alloc& a)
{
    Value* plays = json::member(record, "play_data");
    if (!plays || !plays->IsArray()) {
        json::set(record, "play_data", Value(rapidjson::kArrayType), a);
        // Looked up again, because the old pointer was null or pointed at a value that was not a
        // list.
        plays = json::member(record, "play_data");
    }
    auto mergeRow = [&](const Value& row) {
        auto stage = json::integer(row, "stage_no");
        if (!row.IsObject() || !stage || *stage < 1 || *stage > kMaxStageNo) return;
        // A row for stage 5 sent to a list of 3 appends elements for stages 4 and 5 that hold only
        // a stage_no. Stage 4 then still counts as not cleared, because getRanking() reads missing
        // scores as kNoScore.
        while (static_cast<int64_t>(plays->Size()) < *stage) {
            Value gap(rapidjson::kObjectType);
            json::setInt(gap, "stage_no", static_cast<int64_t>(plays->Size()) + 1, a);
            plays->PushBack(gap, a);
        }
        // Taken after the loop, since PushBack may move the elements and leave an earlier
        // reference dangling.
        Value& current = (*plays)[static_cast<rapidjson::SizeType>(*stage - 1)];
        if (!current.IsObject()) current.SetObject();
        json::setInt(current, "stage_no", *stage, a);
        for (const char* key : {"score_time", "score_move"}) {
            // Each score is judged by itself: a stored time of 40 with 12 moves and a sent time of
            // 35 with 15 moves leave 35 and 12. A score missing from the sent row leaves the
            // stored one alone.
            auto score = json::integer(row, key);
            if (!score) continue;
            auto old = json::integer(current, key);
            if (!old || *score < *old) json::setInt(current, key, *score, a);
        }
    };
    // A single row object is accepted as well as a list of rows.
    if (sent.IsArray())
        for (const Value& row : sent.GetArray()) mergeRow(row);
    else
        mergeRow(sent);
}

// unlockUserId is the id of the friend who answered the request, or -1 when the player's own
// client reported the unlock.
Value unlockEntry(int64_t stage, int64_t unlockUserId, json::Alloc& a)
{
    Value e(rapidjson::kObjectType);
    json::setInt(e, "stage_no", stage, a);
    json::setInt(e, "unlock_user_id", unlockUserId, a);
    json::setInt(e, "enable_flag", 1, a);
    json::setInt(e, "del_flag", 0, a);
    return e;
}

// Adds the entry unless the same unlock is there already.
void addUnlock(Value& record, int64_t stage, int64_t unlockUserId, json::Alloc& a)
{
    Value* list = json::member(record, "unlock_stage_info");
    if (!list || !list->IsArray()) {
        json::set(record, "unlock_stage_info", Value(rapidjson::kArrayType), a);
        list = json::member(record, "unlock_stage_info");
    }
    // Both stage and user are compared, so two friends who unlock the same stage leave two
    // entries, while a repeat from one of them adds nothing.
    for (const Value& e : list->GetArray())
        if (json::integer(e, "stage_no") == stage && json::integer(e, "unlock_user_id") == unlockUserId) return;
    list->PushBack(unlockEntry(stage, unlockUserId, a), a);
}

// The developer screen's stage move: the play records of stages 1 to `last` stay, missing ones
// are added with zero scores, later ones go.
void keepPlayDataUpTo(Value& record, int64_t last, json::Alloc& a)
{
    Value* plays = json::member(record, "play_data");
    if (!plays || !plays->IsArray()) {
        json::set(record, "play_data", Value(rapidjson::kArrayType), a);
        plays = json::member(record, "play_data");
    }
    while (static_cast<int64_t>(plays->Size()) > last) plays->PopBack();
    // With 2 rows and last = 4, rows for stages 3 and 4 are added. Their zero scores count as
    // cleared in getRanking(), unlike the missing scores of the gaps that mergePlayData() makes.
    while (static_cast<int64_t>(plays->Size()) < last) {
        Value row(rapidjson::kObjectType);
        json::setInt(row, "stage_no", static_cast<int64_t>(plays->Size()) + 1, a);
        json::setInt(row, "score_time", 0, a);
        json::setInt(row, "score_move", 0, a);
        plays->PushBack(row, a);
    }
}

// Removes every unlock entry of the stage.
void removeUnlocks(Value& record, int64_t stage)
{
    Value* list = json::member(record, "unlock_stage_info");
    if (!list || !list->IsArray()) return;
    // Erase() moves the later elements up and returns the place of the next one, so the iterator
    // steps on only when nothing was removed. End() is read again each round because the list
    // shrinks.
    for (auto it = list->Begin(); it != list->End();) {
        if (json::integer(*it, "stage_no") == stage) it = list->Erase(it);
        else ++it;
    }
}

}  // namespace

// What handle() hands to a handler. Which members are filled depends on the table row: json only
// for Json bodies, and user only where needsUser is set, which is why those handlers dereference
// user without a test.
struct Game::Call {
    std::string udid;
    std::string rest;  // the referer, or the log post's recipients
    Doc json;
    std::optional<User> user;
    // The endpoint name, from which logGameRequest(), shared by two table rows, tells which one
    // was called.
    std::string file;
};

// The clock must give seconds since the Unix epoch, as formatTime() and the timestamp reply use
// its value directly.
Game::Game(Store& store, std::function<int64_t()> clock)
    : m_friendCodePresents(kFriendCodePresents), m_store(store), m_clock(std::move(clock)),
      m_random(std::random_device{}())
{
}

// A row holds the file name, the form of the body, whether the account must exist, and the
// handler. get_user_info.php does not ask for an account up front, because an unknown udid there
// has to get an empty 200 reply and not the 503 of the others.
const std::vector<Game::Endpoint>& Game::table()
{
    static const std::vector<Endpoint> kTable = {
        {"create_new_user.php", Body::Referer, false, &Game::createNewUser},
        {"get_server_timestamp.php", Body::None, false, &Game::serverTimestamp},
        {"get_user_info.php", Body::Udid, false, &Game::getUserInfo},
        {"update_user_info.php", Body::Json, true, &Game::updateUserInfo},
        {"get_information.php", Body::Udid, true, &Game::getInformation},
        {"get_notification.php", Body::Udid, true, &Game::getNotification},
        {"send_response.php", Body::Json, true, &Game::sendResponse},
        {"send_request.php", Body::Json, true, &Game::sendRequest},
        {"send_present.php", Body::Json, true, &Game::sendPresent},
        {"get_fb_friends_info.php", Body::Json, true, &Game::getFbFriendsInfo},
        {"get_ranking.php", Body::Json, true, &Game::getRanking},
        {"send_friend_code.php", Body::Json, true, &Game::sendFriendCode},
        {"send_serial_code.php", Body::Json, true, &Game::sendSerialCode},
        {"get_used_friend_code_list.php", Body::Udid, true, &Game::usedFriendCodeList},
        {"send_device_transfer_code.php", Body::Json, true, &Game::sendDeviceTransferCode},
        {"get_purchase_item_list.php", Body::Udid, true, &Game::purchaseItemList},
        {"delete_facebook_app_request_from_mobile_app.php", Body::Json, true, &Game::deleteFacebookAppRequest},
        {"log_sendGameRequestToAppUserFinished.php", Body::Log, true, &Game::logGameRequest},
        {"log_sendGameRequestToAppNonUserFinished.php", Body::Log, true, &Game::logGameRequest},
    };
    return kTable;
}

// Built once from table(), so a new endpoint needs only its row there.
const std::vector<std::string>& Game::endpointFiles()
{
    static const std::vector<std::string> kFiles = [] {
        std::vector<std::string> files;
        for (const Endpoint& e : table()) files.emplace_back(e.file);
        return files;
    }();
    return kFiles;
}

bool Game::isEndpoint(const std::string& file)
{
    const auto& files = endpointFiles();
    // The whole name must match, including case and the ".php" ending.
    return std::find(files.begin(), files.end(), file) != files.end();
}

// Looks at the prefix only, so it can be true for a name that isEndpoint() refuses.
bool Game::isLogPost(const std::string& file) { return startsWith(file, "log_sendGameRequest"); }

// Gives UTC in a fixed layout: 0 becomes "1970-01-01 00:00:00". getUserInfo() relies on the first
// ten characters being the date.
std::string Game::formatTime(int64_t seconds)
{
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    // The text takes 19 characters and a terminator for a four-digit year.
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// Gives 404 for an unknown name, 400 for a body that is not in the row's form and 503 for an
// unknown udid; past that point the handler decides the reply.
Reply Game::handle(const std::string& file, const std::string& body)
{
    const Endpoint* endpoint = nullptr;
    for (const Endpoint& e : table())
        if (file == e.file) endpoint = &e;
    if (!endpoint) return textReply(404, "Not found");

    Call call;
    call.file = file;
    switch (endpoint->body) {
    case Body::None:
        break;
    case Body::Referer:
        // An empty body is accepted and means no referer; 8 is the length of "referer=".
        if (!body.empty() && !startsWith(body, "referer=")) return badRequest();
        if (!body.empty()) call.rest = body.substr(8);
        break;
    case Body::Udid:
        if (!startsWith(body, "udid=")) return badRequest();
        // All that follows "udid=" is taken as it stands, without decoding or trimming.
        call.udid = body.substr(5);
        break;
    case Body::Log: {
        if (!startsWith(body, "udid=")) return badRequest();
        // The search starts behind "udid=". For "udid=ab&to=1,2" it finds 7, which gives the udid
        // "ab" and the rest "1,2"; a second "&to=" would stay in the rest.
        size_t to = body.find("&to=", 5);
        if (to == std::string::npos) return badRequest();
        call.udid = body.substr(5, to - 5);
        call.rest = body.substr(to + 4);
        break;
    }
    case Body::Json:
        if (!startsWith(body, "json=")) return badRequest();
        // Valid JSON that is not an object, such as [1], is refused too, since handlers read
        // members and updateUserInfo() walks the object.
        if (!json::parse(std::string_view(body).substr(5), call.json) || !call.json.IsObject()) return badRequest();
        call.udid = json::text(call.json, "udid");
        break;
    }
    if (endpoint->needsUser) {
        // The handler works on this copy of the account; its changes last only if it calls save()
        // or updateUser().
        call.user = m_store.userByUdid(call.udid);
        if (!call.user) return textReply(503, kUserNotFound);
    }
    return (this->*(endpoint->handler))(call);
}

// The alphabet must not be empty: n - 1 would wrap round. The range of pick includes both ends,
// hence n - 1 for the last character.
std::string Game::freshToken(const char* alphabet, size_t length)
{
    size_t n = std::char_traits<char>::length(alphabet);
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    std::string s;
    for (size_t i = 0; i < length; ++i) s += alphabet[pick(m_random)];
    return s;
}

// Draws until the store does not know the value. Nothing is reserved by this, so the result counts
// as taken only after the account is stored.
std::string Game::freshUdid()
{
    std::string s;
    do s = freshToken("0123456789abcdef", 32);
    while (m_store.udidTaken(s));
    return s;
}

std::string Game::freshInvitationCode()
{
    std::string s;
    do s = freshToken(kCodeAlphabet, 8);
    while (m_store.invitationCodeTaken(s));
    return s;
}

// Longer than an invitation code, 12 characters against 8, as whoever enters it takes over the
// account in sendDeviceTransferCode().
std::string Game::freshTransferCode()
{
    std::string s;
    do s = freshToken(kCodeAlphabet, 12);
    while (m_store.transferCodeTaken(s));
    return s;
}

// user.id must be known by now, since it is written into the record. user.record is refreshed as
// well, so the caller's User matches what went to the store; the result is false when the store
// does not take the update.
bool Game::save(User& user, Doc& record)
{
    auto& a = record.GetAllocator();
    json::setText(record, "udid", user.udid, a);
    json::setInt(record, "id", user.id, a);
    json::setText(record, "facebook_id", user.facebookId, a);
    json::setText(record, "invitation_code", user.invitationCode, a);
    json::setText(record, "device_transfer_code", user.transferCode, a);
    user.record = json::write(record);
    return m_store.updateUser(user);
}

// An empty udid asks for a fresh one, while a given udid that is already taken yields no account.
// A seed replaces the default members one by one, except udid and id.
std::optional<User> Game::createUser(const std::string& udid, const Value* seed, const std::string& referer)
{
    if (!udid.empty() && m_store.udidTaken(udid)) return std::nullopt;
    int64_t now = m_clock();
    Doc record;
    // The defaults for members the seed does not set. The empty identity members are only
    // placeholders that save() fills in.
    record.Parse(R"({"udid":"","id":0,"facebook_id":"","matatabi_num":0,"niku9_num":0,"life_num":5,)"
                 R"("ticket_num":0,"play_data":[],"vezu_data":["mike"],"my_vezu":"mike","unlock_stage_info":[],)"
                 R"("tutorial_idx":0,"review_idx":0,"invitation_code":"","device_transfer_code":"",)"
                 R"("daily_login_bonus_flag":0,"review_request_flag":0,"last_login_date":"",)"
                 R"("last_review_request_date":""})");
    auto& a = record.GetAllocator();
    // With today's date the first fetch on the same day earns no daily card. It is set before the
    // seed is copied, so a seed with an earlier last_login_date still gets one.
    json::setText(record, "last_login_date", formatTime(now), a);

    User user;
    user.udid = udid.empty() ? freshUdid() : udid;
    user.referer = referer;
    if (seed && seed->IsObject()) {
        for (const auto& m : seed->GetObject()) {
            std::string key(m.name.GetString(), m.name.GetStringLength());
            if (key == "udid" || key == "id") continue;
            // The value is copied deeply with the record's allocator, because the seed belongs to
            // another document.
            json::set(record, key.c_str(), Value(m.value, a), a);
        }
        user.facebookId = json::text(*seed, "facebook_id");
        std::string code = json::text(*seed, "invitation_code");
        // A seed code that another account holds is dropped without an error, and a fresh one is
        // drawn below; the transfer code is treated the same way.
        if (!code.empty() && !m_store.invitationCodeTaken(code)) user.invitationCode = code;
        code = json::text(*seed, "device_transfer_code");
        if (!code.empty() && !m_store.transferCodeTaken(code)) user.transferCode = code;
    }
    if (user.invitationCode.empty()) user.invitationCode = freshInvitationCode();
    if (user.transferCode.empty()) user.transferCode = freshTransferCode();
    // The record has to contain the account's id, so the row goes in with an empty object first
    // and save() writes the full text afterwards.
    user.record = "{}";
    if (!m_store.insertUser(user) || !save(user, record)) return std::nullopt;
    return user;
}

// An unknown udid gives an empty string, which differs from the "{}" of an empty record.
std::string Game::recordOf(const std::string& udid)
{
    auto user = m_store.userByUdid(udid);
    return user ? user->record : std::string();
}

// Keeps the order of the list and drops repeats, values that are not text, ids without an account
// and the account exceptId. If only "a" has an account, ["a","b","a",""] gives one user; a missing
// list gives none.
std::vector<User> Game::usersWithFacebookIds(const Value* ids, int64_t exceptId)
{
    std::vector<User> out;
    if (!ids || !ids->IsArray()) return out;
    std::set<std::string> seen;
    for (const Value& v : ids->GetArray()) {
        if (!v.IsString()) continue;
        std::string id(v.GetString(), v.GetStringLength());
        // Accounts without a Facebook login hold an empty id, so an empty text must not be looked
        // up.
        if (id.empty() || !seen.insert(id).second) continue;
        auto user = m_store.userByFacebookId(id);
        if (user && user->id != exceptId) out.push_back(std::move(*user));
    }
    return out;
}

// For changing another player's account while serving the caller: it reads the target's stored
// record, adds the unlock and writes it back at once.
void Game::addUnlockEntry(User& target, int64_t stage, int64_t unlockUserId)
{
    Doc record = parsedRecord(target);
    addUnlock(record, stage, unlockUserId, record.GetAllocator());
    save(target, record);
}

// ---- boot ----

Reply Game::createNewUser(Call& call)
{
    // An empty udid makes createUser() draw one. The reply carries only that udid; the record
    // itself is fetched through getUserInfo().
    auto user = createUser("", nullptr, call.rest);
    if (!user) return textReply(500, "Internal Server Error");
    Doc d;
    Value o(rapidjson::kObjectType);
    json::setText(o, "udid", user->udid, d.GetAllocator());
    return firstElementReply(d, std::move(o), user->id);
}

// The reply is the bare number of seconds as plain text, not JSON.
Reply Game::serverTimestamp(Call&) { return textReply(200, std::to_string(m_clock())); }

Reply Game::getUserInfo(Call& call)
{
    auto user = m_store.userByUdid(call.udid);
    if (!user) return textReply(200, "");  // the game then creates a new account
    Doc record = parsedRecord(*user);
    auto& a = record.GetAllocator();
    // The first fetch of a new (server) day earns the daily scratch card.
    std::string now = formatTime(m_clock());
    // Must run before last_login_date is overwritten below. Fetches at 23:59 and 00:01 UTC count
    // as two days, and later fetches on one day do not set the flag again. It is not cleared here;
    // the client does that by sending the member to updateUserInfo().
    if (json::text(record, "last_login_date").substr(0, 10) != now.substr(0, 10))
        json::setInt(record, "daily_login_bonus_flag", 1, a);
    json::setText(record, "last_login_date", now, a);
    save(*user, record);
    // The array element has to be a value apart from the document that owns the memory, hence the
    // copy with the same allocator.
    Value copy(record, a);
    return firstElementReply(record, std::move(copy), user->id);
}

// Works in a fixed order: the Facebook link, then the sent members, then credits, then one save.
// The reply is the merged record, so the client also sees what the server kept or added.
Reply Game::updateUserInfo(Call& call)
{
    User& user = *call.user;
    const Value& sent = call.json;

    // A login that comes with an empty facebook_id leaves the link as it was.
    if (json::flag(sent, "fb_login_completed")) {
        std::string facebookId = json::text(sent, "facebook_id");
        if (!facebookId.empty()) {
            auto owner = m_store.userByFacebookId(facebookId);
            if (owner && owner->id != user.id) {
                // That Facebook user plays already: the device takes over the owner's account.
                Doc record = parsedRecord(*owner);
                // Set in the reply only. This path returns before the merge and the save, so
                // neither account changes and the other sent members are not applied.
                json::set(record, "is_user_exists", Value(true), record.GetAllocator());
                Value copy(record, record.GetAllocator());
                return firstElementReply(record, std::move(copy), user.id);
            }
            user.facebookId = facebookId;
        }
    } else if (json::flag(sent, "fb_logout_completed")) {
        user.facebookId.clear();
    }

    Doc record = parsedRecord(user);
    auto& a = record.GetAllocator();
    // Members are applied in the order they stand in the request. updated_play_data and
    // update_stage_idx_for_test both change play_data, so the later one works on the result of the
    // earlier.
    for (const auto& m : sent.GetObject()) {
        std::string key(m.name.GetString(), m.name.GetStringLength());
        // This name does not begin with "update_", so without its own branch the last else would
        // store the raw rows as a member.
        if (key == "updated_play_data") {
            mergePlayData(record, m.value, a);
        } else if (key == "update_unlock_stage_info") {
            if (m.value.IsArray())
                for (const Value& s : m.value.GetArray()) {
                    // Elements that are no number or out of range are skipped one by one, and the
                    // rest of the list still counts.
                    auto stage = json::integer(&s);
                    if (stage && *stage >= 1 && *stage <= kMaxStageNo) addUnlock(record, *stage, -1, a);
                }
        } else if (key == "update_stage_idx_for_test") {
            // 0 is allowed and empties play_data.
            if (auto last = json::integer(&m.value); last && *last >= 0 && *last <= kMaxStageNo)
                keepPlayDataUpTo(record, *last, a);
        } else if (key == "update_unlock_stage_info_del_info_for_test") {
            if (m.value.IsArray())
                for (const Value& s : m.value.GetArray())
                    if (auto stage = json::integer(&s)) removeUnlocks(record, *stage);
            // Carried out: the client gets the list back empty, so it is not sent again.
            json::set(record, key.c_str(), Value(rapidjson::kArrayType), a);
        } else if (startsWith(key, "update_") || isServerKept(key)) {
            // Instructions the local server does not act on, and members it keeps itself.
        } else {
            // Other members are stored as sent, known or not, and replace the old value whole: 7
            // sent over a stored 3 leaves 7.
            json::set(record, key.c_str(), Value(m.value, a), a);
        }
    }
    // Has to come after the merge, where the client's own matatabi_num has just replaced the
    // stored one: 7 sent with a credit of 5 gives 12, while a credit added earlier would be
    // overwritten.
    auto credit = m_credits.find(user.id);
    if (credit != m_credits.end()) {
        json::setInt(record, "matatabi_num", json::integer(record, "matatabi_num").value_or(0) + credit->second, a);
        // Erased so that the next update does not add the same credit again.
        m_credits.erase(credit);
    }
    save(user, record);
    Value copy(record, a);
    return firstElementReply(record, std::move(copy), user.id);
}

// ---- news, inbox and friends ----

Reply Game::getInformation(Call& call)
{
    User& user = *call.user;
    // Asks for the news after id 0 and not after newsSeen, so items already read are listed as
    // well.
    auto news = m_store.newsAfter(0);
    Doc d;
    d.SetArray();
    auto& a = d.GetAllocator();
    for (const NewsItem& n : news) {
        Value row(rapidjson::kObjectType);
        json::setText(row, "display_date", n.displayDate, a);
        json::setText(row, "body", n.body, a);
        d.PushBack(row, a);
    }
    // Relies on the store listing the newest item first. The mark only moves up, and
    // getNotification() lists just the news above it, so opening the news clears them from the
    // inbox.
    if (!news.empty() && news.front().id > user.newsSeen) {
        user.newsSeen = news.front().id;
        // newsSeen is a field of User and not a member of the record, so no save() with a parsed
        // record is needed.
        m_store.updateUser(user);
    }
    return jsonReply(d, user.id);
}

Reply Game::getNotification(Call& call)
{
    // Builds one object with the lists present, request and information, each sent even when
    // empty. Reading closes nothing: sendResponse() settles presents and requests, and
    // getInformation() moves the news mark.
    User& user = *call.user;
    Doc d;
    auto& a = d.GetAllocator();
    Value result(rapidjson::kObjectType);
    Value presents(rapidjson::kArrayType);
    for (const Present& p : m_store.openPresentsTo(user.id)) {
        auto sender = m_store.userById(p.senderId);
        // An entry whose sender has no account any more is left out, as there is no face to show
        // for it.
        if (!sender) continue;
        Value row(rapidjson::kObjectType);
        addFace(row, faceOf(*sender), a);
        json::setInt(row, "present_type", p.presentType, a);
        presents.PushBack(row, a);
    }
    Value requests(rapidjson::kArrayType);
    for (const FriendRequest& r : m_store.openRequestsTo(user.id)) {
        auto sender = m_store.userById(r.senderId);
        if (!sender) continue;
        Value row(rapidjson::kObjectType);
        addFace(row, faceOf(*sender), a);
        json::setInt(row, "request_type", r.requestType, a);
        // Holds the stage number as text when sendRequest() was given one.
        if (!r.extra.empty()) json::setText(row, "extra", r.extra, a);
        requests.PushBack(row, a);
    }
    Value information(rapidjson::kArrayType);
    for (const NewsItem& n : m_store.newsAfter(user.newsSeen)) {
        Value row(rapidjson::kObjectType);
        json::setText(row, "display_date", n.displayDate, a);
        json::setText(row, "body", n.body, a);
        information.PushBack(row, a);
    }
    result.AddMember("present", presents, a);
    result.AddMember("request", requests, a);
    result.AddMember("information", information, a);
    return firstElementReply(d, std::move(result), user.id);
}

// Handles each row by itself. Rows with an unknown friend, the caller's own id or no matching
// request are skipped, and the answer is "succeed" in any case.
Reply Game::sendResponse(Call& call)
{
    User& me = *call.user;
    const Value* rows = json::member(call.json, "response");
    if (rows && rows->IsArray()) {
        for (const Value& row : rows->GetArray()) {
            auto friendUser = m_store.userByFacebookId(json::text(row, "facebook_id"));
            if (!friendUser || friendUser->id == me.id) continue;
            std::string kind = json::text(row, "notification_type");
            if (kind == "life_present") {
                // The friend is the sender and the caller the receiver, the same order as in the
                // request lookups below.
                m_store.receiveOldestPresent(friendUser->id, me.id);
            } else if (kind == "life_request") {
                // Answering a life request sends the friend a life.
                auto request = m_store.oldestOpenRequest(friendUser->id, me.id, true, "");
                // Without an open request no life goes out, so a row cannot be used to send
                // presents nobody asked for.
                if (!request) continue;
                m_store.answerRequest(request->id);
                Present p;
                p.senderId = me.id;
                p.receiverId = friendUser->id;
                p.gameRequestId = json::text(row, "facebook_game_request_id");
                p.sentAt = m_clock();
                m_store.addPresent(p);
            } else if (kind == "stage_unlock_request") {
                // The row's extra picks the request for that stage when the same friend has asked
                // for several.
                auto request = m_store.oldestOpenRequest(friendUser->id, me.id, false, json::text(row, "extra"));
                if (!request) continue;
                m_store.answerRequest(request->id);
                // The stage is read from the stored request. The unlock goes into the friend's
                // record, with the caller as the one who gave it.
                auto stage = json::integer(request->extra);
                if (stage && *stage >= 1 && *stage <= kMaxStageNo) addUnlockEntry(*friendUser, *stage, me.id);
            }
        }
    }
    return resultReply("succeed", me.id);
}

Reply Game::sendRequest(Call& call)
{
    User& me = *call.user;
    FriendRequest r;
    r.senderId = me.id;
    r.requestType = json::integer(call.json, "request_type").value_or(1);
    // Stored as plain decimal text, the form sendResponse() looks for and reads back. Without a
    // number it stays empty and getNotification() leaves it out.
    if (auto stage = json::integer(call.json, "extra")) r.extra = std::to_string(*stage);
    r.gameRequestId = json::text(call.json, "facebook_game_request_id");
    r.sentAt = m_clock();
    // One request is stored per receiver, with only receiverId changing. Ids that belong to no
    // player are passed over, and the reply is still "succeed".
    for (const User& receiver : usersWithFacebookIds(json::member(call.json, "receiver_fb_id_list"), me.id)) {
        r.receiverId = receiver.id;
        m_store.addRequest(r);
    }
    return resultReply("succeed", me.id);
}

Reply Game::sendPresent(Call& call)
{
    User& me = *call.user;
    auto receiver = m_store.userByFacebookId(json::text(call.json, "receiver_fb_id"));
    // An unknown receiver or the caller's own id is answered in the result member, not with an
    // error status.
    if (!receiver || receiver->id == me.id) return resultReply("failed", me.id);
    Present p;
    p.senderId = me.id;
    p.receiverId = receiver->id;
    p.presentType = json::integer(call.json, "present_type").value_or(1);
    p.gameRequestId = json::text(call.json, "facebook_game_request_id");
    // getRanking() shows this time as send_date in the row of the other player.
    p.sentAt = m_clock();
    m_store.addPresent(p);
    return resultReply("succeed", me.id);
}

Reply Game::getFbFriendsInfo(Call& call)
{
    User& me = *call.user;
    Doc d;
    d.SetArray();
    auto& a = d.GetAllocator();
    // Friends without an account have no row, so the reply can be shorter than the list sent.
    for (const User& f : usersWithFacebookIds(json::member(call.json, "friend_list"), me.id)) {
        Value row(rapidjson::kObjectType);
        addFace(row, faceOf(f), a);
        d.PushBack(row, a);
    }
    return jsonReply(d, me.id);
}

Reply Game::getRanking(Call& call)
{
    User& me = *call.user;
    // A missing stage_no becomes 0, for which playRecordOf() finds nothing, so the ranking comes
    // back empty.
    int64_t stage = json::integer(call.json, "stage_no").value_or(0);
    // Any other type, or none, ranks by moves.
    bool timeStage = json::text(call.json, "type") == "time";
    // The caller is kept out of the friend list here and put in front below, so a list that names
    // the caller does not give a second row.
    std::vector<User> players = usersWithFacebookIds(json::member(call.json, "friend_list"), me.id);
    players.insert(players.begin(), me);

    struct Ranked {
        // primary is the score being ranked, secondary the other one for ties, and userId settles
        // what is left so the order is the same each time.
        int64_t primary, secondary, userId;
        Value row;
    };
    std::vector<Ranked> ranked;
    Doc d;
    d.SetArray();
    auto& a = d.GetAllocator();
    std::string serverTime = formatTime(m_clock());
    for (const User& player : players) {
        Doc record = parsedRecord(player);
        const Value* play = playRecordOf(record, stage);
        if (!play) continue;
        int64_t time = json::integer(*play, "score_time").value_or(kNoScore);
        int64_t moves = json::integer(*play, "score_move").value_or(kNoScore);
        int64_t primary = timeStage ? time : moves;
        // Only the ranked score is tested: a player with a time but no moves appears in the time
        // ranking with score_move 100000000 and is absent from the moves ranking.
        if (primary >= kNoScore) continue;  // never cleared

        Value row(rapidjson::kObjectType);
        addFace(row, faceOf(player), a);
        json::setInt(row, "score_move", moves, a);
        json::setInt(row, "score_time", time, a);
        std::string sendDate;
        int64_t delFlag = 0;
        // The caller's own row keeps an empty send_date and a del_flag of 0.
        if (player.id != me.id) {
            if (auto last = m_store.lastPresentBetween(me.id, player.id)) {
                sendDate = formatTime(last->sentAt);
                delFlag = last->received ? 1 : 0;
            }
        }
        json::setText(row, "send_date", sendDate, a);
        json::setText(row, "server_time", serverTime, a);
        json::setInt(row, "limit_minutes", kLifeLimitMinutes, a);
        json::setInt(row, "del_flag", delFlag, a);
        ranked.push_back(Ranked{primary, timeStage ? moves : time, player.id, std::move(row)});
    }
    // Lower is better. Ranked by moves, the pairs of moves and time 12/40, 12/35 and 10/90 come
    // out as 10/90, 12/35, 12/40.
    std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& x, const Ranked& y) {
        if (x.primary != y.primary) return x.primary < y.primary;
        if (x.secondary != y.secondary) return x.secondary < y.secondary;
        return x.userId < y.userId;
    });
    // PushBack moves each row into the list and leaves r.row null; the rows were built with d's
    // allocator, so nothing has to be copied.
    for (Ranked& r : ranked) d.PushBack(r.row, a);
    return jsonReply(d, me.id);
}

// ---- codes ----

namespace {
// A null presentsJson leaves the present member out, as the refusals do. Text that is not a JSON
// list gives an empty list.
Reply codeReply(const char* result, const char* presentsJson, int64_t userId)
{
    Doc d;
    auto& a = d.GetAllocator();
    Value o(rapidjson::kObjectType);
    o.AddMember("result", Value(result, a), a);
    if (presentsJson) {
        Doc presents;
        if (!json::parse(presentsJson, presents) || !presents.IsArray()) presents.SetArray();
        // Copied with d's allocator, because presents and its memory end with this block.
        o.AddMember("present", Value(presents, a), a);
    }
    return firstElementReply(d, std::move(o), userId);
}
}  // namespace

// Puts back the built-in presents that the constructor starts with.
void Game::resetFriendCodePresents()
{
    m_friendCodePresents = kFriendCodePresents;
}

Reply Game::sendFriendCode(Call& call)
{
    User& me = *call.user;
    // Checked first, so a player who has used a friend code gets this answer for any further code,
    // valid or not.
    if (m_store.friendCodeInviterOf(me.id)) return codeReply("you already input code in past", nullptr, me.id);
    auto inviter = m_store.userByInvitationCode(json::text(call.json, "friend_invitation_code"));
    if (!inviter) return codeReply("invalid code", nullptr, me.id);
    if (inviter->id == me.id) return codeReply("your own code", nullptr, me.id);
    // The use is stored before the presents are announced; if that fails the player gets none. The
    // presents travel in the reply only, and the record is not changed here.
    if (!m_store.addFriendCodeUse(me.id, inviter->id, m_clock())) return textReply(500, "Internal Server Error");
    return codeReply("succeed", m_friendCodePresents.c_str(), me.id);
}

Reply Game::sendSerialCode(Call& call)
{
    User& me = *call.user;
    std::string code = json::text(call.json, "serial_code");
    // An empty code is refused without asking the store.
    auto serial = code.empty() ? std::nullopt : m_store.serialCode(code);
    if (!serial) return codeReply("invalid code", nullptr, me.id);
    // Comes before the limit, so a player who used the code hears that and not that it has run
    // out.
    if (m_store.serialCodeUsedBy(code, me.id)) return codeReply("you already input code in past", nullptr, me.id);
    // A maxUses of 0 or less means no limit. With 3, the third player passes because the count is
    // still 2, and the fourth is refused.
    if (serial->maxUses > 0 && m_store.serialCodeUseCount(code) >= serial->maxUses)
        return codeReply("code has run out", nullptr, me.id);
    if (!m_store.addSerialCodeUse(code, me.id)) return textReply(500, "Internal Server Error");
    return codeReply("succeed", serial->presents.c_str(), me.id);
}

Reply Game::usedFriendCodeList(Call& call)
{
    User& me = *call.user;
    Doc d;
    d.SetArray();
    // An account with no use times gets an empty list, not an error.
    for (int64_t at : m_store.friendCodeUseTimesOf(me.id)) {
        Value row(rapidjson::kObjectType);
        json::setText(row, "used_date", formatTime(at), d.GetAllocator());
        d.PushBack(row, d.GetAllocator());
    }
    return jsonReply(d, me.id);
}

Reply Game::sendDeviceTransferCode(Call& call)
{
    User& me = *call.user;
    std::string code = json::text(call.json, "device_transfer_code");
    auto target = code.empty() ? std::nullopt : m_store.userByTransferCode(code);
    // Entering the code of the account already on this device fails like an unknown code, so
    // nothing is exchanged.
    if (!target || target->id == me.id) return codeReply("failed", nullptr, me.id);
    // The account moves: the old device's udid stops working and the code is used up.
    target->udid = freshUdid();
    // A new code and not an empty one, so the account can be moved again later.
    target->transferCode = freshTransferCode();
    Doc record = parsedRecord(*target);
    // The new udid is sent only after it is stored; otherwise the device would switch to a udid
    // that no account answers to.
    if (!save(*target, record)) return textReply(500, "Internal Server Error");
    Doc d;
    Value o(rapidjson::kObjectType);
    json::setText(o, "result", "succeed", d.GetAllocator());
    json::setText(o, "udid", target->udid, d.GetAllocator());
    return firstElementReply(d, std::move(o), 0);  // this device's own account is left behind
}

// ---- shop and reports ----

Reply Game::purchaseItemList(Call& call)
{
    Doc d;
    d.SetArray();
    // Items are kept as JSON texts. One that does not parse to an object is left out, and the
    // others are still sent.
    for (const std::string& text : m_store.purchaseItems()) {
        Doc row;
        if (json::parse(text, row) && row.IsObject()) d.PushBack(Value(row, d.GetAllocator()), d.GetAllocator());
    }
    return jsonReply(d, call.user->id);
}

Reply Game::deleteFacebookAppRequest(Call& call)
{
    User& me = *call.user;
    const Value* ids = json::member(call.json, "facebook_game_request_ids");
    if (ids && ids->IsArray())
        for (const Value& id : ids->GetArray())
            if (id.IsString()) {
                const std::string requestId(id.GetString(), id.GetStringLength());
                // Each id is both noted as deleted for the caller and used to close the requests
                // that carry it, so they leave the inbox as well. Elements that are not text are
                // skipped.
                m_store.addDeletedGameRequest(me.id, requestId);
                m_store.closeRequestsWithGameRequestId(me.id, requestId);
            }
    return resultReply("succeed", me.id);
}

Reply Game::logGameRequest(Call& call)
{
    // The name matched a table row that ends in ".php", so it is longer than the 4 characters cut
    // off here.
    std::string kind = call.file.substr(0, call.file.size() - 4);  // without ".php"
    m_store.addGameRequestLog(call.user->id, kind, call.rest, m_clock());
    return resultReply("succeed", call.user->id);
}

}  // namespace devserver
