#pragma once
// Asks the game server what waits for the player (friends' presents and requests, news) and
// writes the counts into the badge counters: sceneBadgeNumber_notification (presents and
// requests from current Facebook friends), sceneBadgeNumber_information (news) and
// sceneBadgeNumber (their sum).

#include <string>

#include "engine/base/Object.h"

namespace engine {
class Dictionary;
class HttpClient;
class HttpResponse;
}  // namespace engine

class VeskFacebookResponse;

class NotificationDetector : public engine::Object {
public:
    // Sends "get_notification" through VeskHttpClient; no loading indicator.
    void execute();
    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);
    // Counts from the last good reply; `response` is the friend list, or null when logged out.
    void friendFinished(VeskFacebookResponse* response);
    // A friend in the Graph reply's "data", never the player.
    bool isFbFriendsID(engine::Dictionary* friends, const char* facebookId);

    const std::string& getReplyText() const { return replyText; }

private:
    std::string replyText;  // the last good "get_notification" reply
};
