#pragma once
// "jp/vesk/android/facebook/VeskFacebookWrapper" on the desktop, scriptable. The wrapper's
// instance methods ("isLogIn", "getFaceBookAppId", "logIn", "logOut", "api",
// "sendGameRequest", "appInvite") are answered from the script below; answers go back with the
// request id the library gave, through "nativeFBOnSuccess(id, result, extra)",
// "nativeFBOnCancel(id)" and "nativeFBOnError(id, message)", in the delivery phase of the next
// frame. "nativeFBOnGotAppLinkTargetURL(url)" is sent by injectAppLinkURL.
//
// What the answers carry:
//   log-in          success: result "" and extra ""; the wrapper is logged in from then on
//   "me"            the "me" record as a JSON object: {"id", "first_name", "last_name"}
//   "me/friends"    {"data": [{"id", "first_name", "last_name"}, ...]}, at most "limit" rows
//   another path    the text set with setGraphAnswer, else "{}"
//   game request    result: a new game-request id; extra: the recipients, comma-separated
//                   (the receiver ids given, else the ones set with setRecipients, else every
//                   friend's id)
//   app invite      result: a new invite id; extra ""
// The Graph API parameter text is read as "key:value" pairs joined by "@".

#include <map>
#include <string>
#include <vector>

namespace platform::desktop {

class FacebookStandIn {
public:
    enum class Outcome { Succeed, Fail, Cancel, Never };

    struct Person {
        std::string id;
        std::string firstName;
        std::string lastName;
    };

    // One call that reached the wrapper with a request id, and what became of it.
    struct Request {
        std::string method;     // "logIn", "api", "sendGameRequest" or "appInvite"
        std::string requestId;
        std::vector<std::string> args;  // the arguments after the request id
        bool answered = false;
    };

    void registerMethods();
    void reset();

    // ---- the script ----
    void setLoggedIn(bool loggedIn) { m_loggedIn = loggedIn; }
    bool isLoggedIn() const { return m_loggedIn; }
    // "getFaceBookAppId"; a made-up id at start.
    void setAppId(const std::string& appId) { m_appId = appId; }
    // The error message goes with Fail.
    void setLogInOutcome(Outcome outcome, const std::string& error = "log-in failed");
    // For one graph path ("me", "me/friends", ...); Succeed for every path at start.
    void setGraphOutcome(const std::string& graphPath, Outcome outcome, const std::string& error = "graph failed");
    void setGraphAnswer(const std::string& graphPath, const std::string& text) { m_graphAnswers[graphPath] = text; }
    void setMe(const Person& me) { m_me = me; }
    void setFriends(std::vector<Person> friends) { m_friends = std::move(friends); }
    void setRecipients(const std::string& commaSeparatedIds) { m_recipients = commaSeparatedIds; }
    void setGameRequestOutcome(Outcome outcome, const std::string& error = "request failed");
    void setInviteOutcome(Outcome outcome, const std::string& error = "invite failed");

    // Sends the app-link target URL at once through its export.
    void injectAppLinkURL(const std::string& url);

    // ---- what reached the wrapper ----
    const std::vector<Request>& requests() const { return m_requests; }
    // The latest request of that method, or null.
    const Request* lastRequest(const std::string& method) const;
    int logOutCount() const { return m_logOuts; }

    // ---- answering by hand (a request left unanswered with Never, or a second answer) ----
    void answerSuccess(const std::string& requestId, const std::string& result, const std::string& extra = "");
    void answerCancel(const std::string& requestId);
    void answerError(const std::string& requestId, const std::string& message);

    // The JSON the "me" and friends answers carry.
    std::string meJson() const;
    std::string friendsJson(size_t limit) const;

private:
    struct Script {
        Outcome outcome = Outcome::Succeed;
        std::string error;
    };
    Request& add(const std::string& method, const std::string& requestId, std::vector<std::string> args);
    // Answers by the script in the next frame; a log-in success logs the wrapper in first.
    void answer(size_t index, const Script& script, const std::string& result, const std::string& extra,
                bool logsIn = false);
    void markAnswered(const std::string& requestId);
    std::string nextId(const char* prefix);

    bool m_loggedIn = false;
    std::string m_appId;
    Script m_logIn;
    std::map<std::string, Script> m_graph;
    std::map<std::string, std::string> m_graphAnswers;
    Person m_me;
    std::vector<Person> m_friends;
    std::string m_recipients;
    Script m_gameRequest;
    Script m_invite;
    std::vector<Request> m_requests;
    int m_logOuts = 0;
    unsigned long long m_nextId = 0;
};

}  // namespace platform::desktop
