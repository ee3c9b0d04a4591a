#pragma once
// The pending requests kept in "saved_requests.xml" until the server confirms them, the
// "update_user_info" request built from a record, the common headers of every game-server
// request, and the one place where replies are classified as errors.

#include <set>
#include <string>
#include <vector>

namespace engine {
class Array;
class Dictionary;
class HttpRequest;
class HttpResponse;
}  // namespace engine

constexpr const char* kSavedRequestsFile = "saved_requests.xml";
constexpr const char* kUpdateUserInfoTag = "update_user_info";
// Root key of the file listing the ids of the saved rewards ("saved_rewards.xml") that a saved
// update already holds; readers that know only "requests" pass over it.
constexpr const char* kAppliedRewardsKey = "applied_rewards";

std::string savedRequestsPath();

// A new POST request (one reference, owned by the caller) to "<server>/update_user_info.php"
// tagged "update_user_info" with the body "json=" + the record's JSON. With keepBody the body
// text is also kept for saveHttpRequestToFile.
engine::HttpRequest* createHttpRequestFromUserInfo(engine::Dictionary* record, bool keepBody);
// Appends the request to the saved-request file.
void saveHttpRequestToFile(engine::HttpRequest* request);
// Replaces every saved request of the request's tag by the request in one write of the file, so
// a kill leaves the old pending request or the new one. With appliedRewards, the same write
// makes them the list of reward ids that the saved requests hold; without, the list stays.
void replaceSavedHttpRequest(engine::HttpRequest* request, const std::vector<std::string>* appliedRewards = nullptr);
// The reward ids the file lists as held by its saved requests.
std::set<std::string> savedAppliedRewardIds();
// Removes every saved request of the tag; true when one was removed. Never for the saved copy
// of a good reply, which the reply path (core/RequestQueue.h) removes by its body.
bool removeSavedHttpRequest(const char* tag);
// Removes the saved requests of the answered request's tag whose body equals its body, so a
// newer save of the same tag stays; true when one was removed.
bool removeSavedHttpRequest(engine::HttpRequest* answered);
// Overwrites the file with an empty dictionary.
void purgetAllSavedHttpRequest();
// A rebuilt request goes to the current server base (`quilloryServerURL`) with the endpoint of
// its stored "url", which the file keeps as it was.
// A new request (owned by the caller) rebuilt from the first saved request of the tag, or null.
engine::HttpRequest* getSavedHttpRequestForTag(const char* tag);
// A new array (owned by the caller) of every saved request rebuilt, in file order; null when
// there is none.
engine::Array* getSavedHttpRequests();
// True when the file holds a request of the tag whose body differs from `body`.
bool hasSavedHttpRequestWithOtherBody(const char* tag, const std::vector<char>& body);

// "Device-Type: android", "App-Versoion: <version>", "User-Timestamp: <stored timestamp>".
std::vector<std::string> createCommonHttpRequestHeaders();

// False only for a success (transfer done, HTTP 200, no error text). Otherwise true, after
// posting the notification of a known server failure unless silent.
bool isHttpResponseIsError(engine::HttpResponse* response, bool silent);
bool isServerIsMaintanance(engine::HttpResponse* response);
bool isServerIsInternalError(engine::HttpResponse* response);
bool isAppVersionError(engine::HttpResponse* response);
bool isTimeStampError(engine::HttpResponse* response);
bool isUserInfoNotFoundError(engine::HttpResponse* response);
