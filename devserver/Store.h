#pragma once
// The local game server's data in SQLite. Every statement is a fixed text with bound
// parameters; no SQL is ever built from request text. Not thread-safe: the server holds
// one lock around each request.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace devserver {

struct User {
    int64_t id = 0;
    std::string udid;
    std::string facebookId;
    std::string invitationCode;
    std::string transferCode;
    std::string record;  // the player's record, a JSON object
    int64_t newsSeen = 0;  // highest news id already fetched
    std::string referer;
};

struct Present {
    int64_t id = 0;
    int64_t senderId = 0;
    int64_t receiverId = 0;
    int64_t presentType = 1;
    std::string gameRequestId;
    int64_t sentAt = 0;
    bool received = false;
};

struct FriendRequest {
    int64_t id = 0;
    int64_t senderId = 0;
    int64_t receiverId = 0;
    int64_t requestType = 1;
    std::string extra;
    std::string gameRequestId;
    int64_t sentAt = 0;
};

struct SerialCode {
    std::string code;
    std::string presents;  // JSON array of {"name","num"}
    int64_t maxUses = 0;  // 0: no limit
};

struct NewsItem {
    int64_t id = 0;
    std::string displayDate;
    std::string body;
};

struct RewardHeader {
    std::string name;
    int64_t value = 0;
};

class Store {
public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // ":memory:" or a file path; creates the tables when they are missing.
    bool open(const std::string& path);
    // Empties every table and puts the default shop list back.
    bool reset();

    // Users. Lookups by an empty key find nobody.
    std::optional<User> userById(int64_t id);
    std::optional<User> userByUdid(const std::string& udid);
    std::optional<User> userByFacebookId(const std::string& facebookId);
    std::optional<User> userByInvitationCode(const std::string& code);
    std::optional<User> userByTransferCode(const std::string& code);
    bool udidTaken(const std::string& udid);
    bool invitationCodeTaken(const std::string& code);
    bool transferCodeTaken(const std::string& code);
    // Inserts the user (id assigned) or, with an id, writes every column back.
    bool insertUser(User& user);
    bool updateUser(const User& user);

    // Presents and requests between players.
    bool addPresent(const Present& present);
    std::vector<Present> openPresentsTo(int64_t receiverId);
    std::optional<Present> lastPresentBetween(int64_t senderId, int64_t receiverId);
    // Marks the oldest open present from sender to receiver as received; false when none.
    bool receiveOldestPresent(int64_t senderId, int64_t receiverId);
    bool addRequest(const FriendRequest& request);
    std::vector<FriendRequest> openRequestsTo(int64_t receiverId);
    // The oldest open request from sender to receiver of the given kind (life 1, else unlock).
    std::optional<FriendRequest> oldestOpenRequest(int64_t senderId, int64_t receiverId, bool lifeRequest,
                                                   const std::string& extra);
    bool answerRequest(int64_t requestId);
    // Closes the open requests to the receiver that carry this (non-empty) game-request id.
    bool closeRequestsWithGameRequestId(int64_t receiverId, const std::string& gameRequestId);

    // Codes.
    std::optional<int64_t> friendCodeInviterOf(int64_t userId);
    bool addFriendCodeUse(int64_t userId, int64_t inviterId, int64_t usedAt);
    std::vector<int64_t> friendCodeUseTimesOf(int64_t inviterId);
    bool putSerialCode(const SerialCode& code);
    std::optional<SerialCode> serialCode(const std::string& code);
    bool serialCodeUsedBy(const std::string& code, int64_t userId);
    int64_t serialCodeUseCount(const std::string& code);
    bool addSerialCodeUse(const std::string& code, int64_t userId);

    // News and the shop.
    bool addNews(const std::string& displayDate, const std::string& body);
    std::vector<NewsItem> newsAfter(int64_t afterId);  // newest first
    std::vector<std::string> purchaseItems();  // JSON objects, in list order
    bool replacePurchaseItems(const std::vector<std::string>& rows);

    // Reward headers waiting for a user's next good reply.
    bool queueRewardHeader(int64_t userId, const RewardHeader& header);
    std::vector<RewardHeader> takeRewardHeaders(int64_t userId);

    // Reports the game only sends.
    bool addDeletedGameRequest(int64_t userId, const std::string& requestId);
    bool addGameRequestLog(int64_t userId, const std::string& kind, const std::string& recipients, int64_t at);
    int64_t countRows(const char* table);  // for tests: one of the fixed table names

private:
    bool exec(const char* sql);
    bool seedDefaultShop();

    sqlite3* m_db = nullptr;
};

}  // namespace devserver
