#pragma once
// What each game-server endpoint does with its request body. Bodies arrive raw, exactly as
// the game sends them: "json=" + JSON text, "udid=" + udid, "referer=" + URL, "udid=%s&to=%s"
// or nothing; the known prefix is stripped and the rest taken verbatim.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "devserver/Json.h"
#include "devserver/Store.h"

namespace devserver {

struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    int64_t userId = 0;  // the player the reply answers, when one was identified
};

// Texts of the server's refusals; the game tells them apart by these exact bodies.
extern const char* const kUserNotFound;
extern const char* const kMaintenance;
extern const char* const kAppVersionOld;
extern const char* const kTimestampInvalid;

class Game {
public:
    // `clock` gives the server's time in seconds (the admin surface can shift it).
    Game(Store& store, std::function<int64_t()> clock);

    // The endpoint file names, such as "update_user_info.php".
    static const std::vector<std::string>& endpointFiles();
    static bool isEndpoint(const std::string& file);
    // The two log posts, sent without the common headers.
    static bool isLogPost(const std::string& file);

    Reply handle(const std::string& file, const std::string& body);

    // A new player with the default record; `udid` empty picks a fresh one. With `record`, its
    // members replace the defaults (the codes and the Facebook id in it are taken over).
    std::optional<User> createUser(const std::string& udid, const json::Value* record, const std::string& referer);
    std::string recordOf(const std::string& udid);  // JSON text, empty for an unknown udid

    static std::string formatTime(int64_t seconds);  // "%Y-%m-%d %H:%M:%S", UTC

    // Catnip the player's next "update_user_info" adds to the record it returns (an offer wall's
    // reward); credits add up until then. Cleared by `clearCredits`.
    void creditMatatabi(int64_t userId, int64_t amount) { m_credits[userId] += amount; }
    void clearCredits() { m_credits.clear(); }
    // What a good friend code grants (a JSON array of {"name","num"}); reset puts the default back.
    void setFriendCodePresents(const std::string& presentsJson) { m_friendCodePresents = presentsJson; }
    void resetFriendCodePresents();

private:
    std::string m_friendCodePresents;
    struct Call;
    using Handler = Reply (Game::*)(Call&);
    enum class Body { None, Udid, Json, Referer, Log };
    struct Endpoint {
        const char* file;
        Body body;
        bool needsUser;  // false: the handler finds the player itself, or there is none
        Handler handler;
    };
    static const std::vector<Endpoint>& table();

    Reply createNewUser(Call& call);
    Reply serverTimestamp(Call& call);
    Reply getUserInfo(Call& call);
    Reply updateUserInfo(Call& call);
    Reply getInformation(Call& call);
    Reply getNotification(Call& call);
    Reply sendResponse(Call& call);
    Reply sendRequest(Call& call);
    Reply sendPresent(Call& call);
    Reply getFbFriendsInfo(Call& call);
    Reply getRanking(Call& call);
    Reply sendFriendCode(Call& call);
    Reply sendSerialCode(Call& call);
    Reply usedFriendCodeList(Call& call);
    Reply sendDeviceTransferCode(Call& call);
    Reply purchaseItemList(Call& call);
    Reply deleteFacebookAppRequest(Call& call);
    Reply logGameRequest(Call& call);

    std::string freshToken(const char* alphabet, size_t length);
    std::string freshUdid();
    std::string freshInvitationCode();
    std::string freshTransferCode();
    // Writes the record back with the server-kept members filled from the user's columns.
    bool save(User& user, json::Doc& record);
    std::vector<User> usersWithFacebookIds(const json::Value* ids, int64_t exceptId);
    void addUnlockEntry(User& target, int64_t stage, int64_t unlockUserId);

    Store& m_store;
    std::function<int64_t()> m_clock;
    std::mt19937_64 m_random;
    std::map<int64_t, int64_t> m_credits;
};

}  // namespace devserver
