#pragma once
// Keeps the app-link target URL that Facebook opened the game with, takes the game-request ids
// out of its query, files them in "saved_game_request_ids.xml" and, while logged in to
// Facebook, reports them to the game server so that it deletes those requests. Ids that come
// while logged out wait in the file for a later report. One instance: `appLinkReceiver`.

#include <string>
#include <vector>

#include "engine/base/Object.h"

namespace engine {
class HttpClient;
class HttpResponse;
class String;
}  // namespace engine

constexpr const char* kSavedGameRequestIdsFile = "saved_game_request_ids.xml";

class AppLinkReceiver : public engine::Object {
public:
    // Observes "VeskFacebookAgent_onGotAppLinkTargetURL".
    AppLinkReceiver();
    ~AppLinkReceiver() override;

    // The URL of the last link, or null before the first.
    static engine::String* getAppLinkTargetURL();

    // Handler of the notification; anything but a string is ignored.
    void onGotAppLinkTargetURL(engine::Object* object);
    // Sends the stored ids, when there are any, with "delete_facebook_app_request_from_mobile_app".
    void postRequestIdsToServer();
    // The report's reply: a 200 drops the ids that report carried.
    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);

    // The game-request ids of a link: the "request_ids" value of its query (after "?", before
    // "#"), percent-decoded and split at ","; only non-empty all-digit ids, in order.
    static std::vector<std::string> requestIdsFromURL(const std::string& url);
    static std::string savedIdsPath();
};
