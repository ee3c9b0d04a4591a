/*
 * Answers the calls the library makes to the Java Facebook wrapper from scripted outcomes, in
 * place of the real SDK. A call that carries a request id is logged by add, then answer queues the
 * scripted reply through DesktopJava::later, and that reply marks the log entry and calls the
 * native export with the same id. The login flag, the request log and the id counter are shared by
 * all these paths. The registered and queued lambdas hold this, so the object must outlive them.
 */
#include "platform/desktop/FacebookStandIn.h"

#include <cstdio>
#include <cstdlib>

#include "engine/data/Json.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/DesktopNatives.h"

namespace platform::desktop {

namespace {

using platform::JavaArgs;
using platform::JavaValue;

constexpr char kStr[] = "Ljava/lang/String;";

std::string personJson(const FacebookStandIn::Person& p)
{
    std::string out = "{\"id\":";
    engine::appendJsonString(out, p.id);
    out += ",\"first_name\":";
    engine::appendJsonString(out, p.firstName);
    out += ",\"last_name\":";
    engine::appendJsonString(out, p.lastName);
    return out + "}";
}

// "key:value@key:value"; a value may hold ':' itself.
std::string parameter(const std::string& text, const std::string& key)
{
    // With "limit:5@fields:id" and key "limit", the first pair is "limit:5", its colon is at 5,
    // and "5" comes back. The text before the colon must equal the whole key, so "lim:5" does not
    // match. The first of two equal keys wins, and a pair without a colon is skipped.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('@', start);
        // The last pair has no '@' after it and runs to the end of the text; start then passes the
        // size and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t colon = pair.find(':');
        if (colon != std::string::npos && pair.compare(0, colon, key) == 0 && colon == key.size())
            return pair.substr(colon + 1);
        start = end + 1;
    }
    // A missing key and a key with an empty value look the same to the caller.
    return std::string();
}

std::string sig(int strings)
{
    // sig(2) gives "(Ljava/lang/String;Ljava/lang/String;)V". The count must match the arguments
    // passed, since exports are found by their exact signature.
    std::string s = "(";
    for (int i = 0; i < strings; ++i) s += kStr;
    return s + ")V";
}

}  // namespace

// A default Script succeeds, so after this each request is answered with success until a setter
// says otherwise. The app id and the "me" record have no initial values in the class; they stay
// blank until this or their setters run.
void FacebookStandIn::reset()
{
    m_loggedIn = false;
    m_appId = "100000000000000";
    m_logIn = Script();
    m_graph.clear();
    m_graphAnswers.clear();
    m_me = Person{"10000001", "Neko", "Tester"};
    m_friends.clear();
    m_recipients.clear();
    m_gameRequest = Script();
    m_invite = Script();
    m_requests.clear();
    m_logOuts = 0;
    m_nextId = 0;
}

void FacebookStandIn::setLogInOutcome(Outcome outcome, const std::string& error)
{
    m_logIn = Script{outcome, error};
}

void FacebookStandIn::setGraphOutcome(const std::string& graphPath, Outcome outcome, const std::string& error)
{
    // The path is matched whole, so "me" and "me/friends" are scripted separately. Setting a path
    // again replaces its script.
    m_graph[graphPath] = Script{outcome, error};
}

void FacebookStandIn::setGameRequestOutcome(Outcome outcome, const std::string& error)
{
    m_gameRequest = Script{outcome, error};
}

void FacebookStandIn::setInviteOutcome(Outcome outcome, const std::string& error)
{
    m_invite = Script{outcome, error};
}

std::string FacebookStandIn::meJson() const
{
    return personJson(m_me);
}

std::string FacebookStandIn::friendsJson(size_t limit) const
{
    std::string out = "{\"data\":[";
    // A limit of 0 gives an empty "data" array, and one above the number of friends gives them
    // all.
    for (size_t i = 0; i < m_friends.size() && i < limit; ++i) {
        if (i) out += ',';
        out += personJson(m_friends[i]);
    }
    return out + "]}";
}

std::string FacebookStandIn::nextId(const char* prefix)
{
    char buf[40];
    // The counter is raised first and padded to twelve digits: prefix "1" with count 1 gives
    // "1000000000001". Game requests and invites draw on the same counter, so their numbers
    // interleave.
    std::snprintf(buf, sizeof buf, "%s%012llu", prefix, ++m_nextId);
    return buf;
}

const FacebookStandIn::Request* FacebookStandIn::lastRequest(const std::string& method) const
{
    // Searched from the newest entry back. The pointer leads into m_requests, so the next logged
    // call or reset can leave it dangling.
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
        if (it->method == method) return &*it;
    return nullptr;
}

FacebookStandIn::Request& FacebookStandIn::add(const std::string& method, const std::string& requestId,
                                               std::vector<std::string> args)
{
    m_requests.push_back(Request{method, requestId, std::move(args), false});
    return m_requests.back();
}

void FacebookStandIn::markAnswered(const std::string& requestId)
{
    // Every entry with this id is marked, so calls that reuse an id share their fate. An unknown
    // id changes nothing here, yet the answer is still sent.
    for (Request& r : m_requests)
        if (r.requestId == requestId) r.answered = true;
}

void FacebookStandIn::answer(size_t index, const Script& script, const std::string& result, const std::string& extra,
                             bool logsIn)
{
    // Nothing is queued for Never; the request stays unanswered until one of the answer methods is
    // called by hand.
    if (script.outcome == Outcome::Never) return;
    const std::string id = m_requests[index].requestId;
    // The id and script are captured by value: the log may grow and the script may be changed
    // before this runs, and the outcome is the one in force when the call was made.
    DesktopJava::instance().later([this, id, script, result, extra, logsIn] {
        switch (script.outcome) {
        case Outcome::Succeed:
            // Set before the answer goes out, so a success handler that asks isLogIn already gets
            // true.
            if (logsIn) m_loggedIn = true;
            answerSuccess(id, result, extra);
            break;
        case Outcome::Fail: answerError(id, script.error); break;
        case Outcome::Cancel: answerCancel(id); break;
        case Outcome::Never: break;
        }
    });
}

// Sending a success by hand does not log the wrapper in; only the scripted log-in does that, in
// answer.
void FacebookStandIn::answerSuccess(const std::string& requestId, const std::string& result, const std::string& extra)
{
    // Marked before the export runs, so code reached from it already sees the request as answered.
    markAnswered(requestId);
    callNative(kFacebookWrapperClass, "nativeFBOnSuccess", sig(3),
               {JavaValue::string(requestId), JavaValue::string(result), JavaValue::string(extra)});
}

void FacebookStandIn::answerCancel(const std::string& requestId)
{
    markAnswered(requestId);
    callNative(kFacebookWrapperClass, "nativeFBOnCancel", sig(1), {JavaValue::string(requestId)});
}

void FacebookStandIn::answerError(const std::string& requestId, const std::string& message)
{
    markAnswered(requestId);
    callNative(kFacebookWrapperClass, "nativeFBOnError", sig(2),
               {JavaValue::string(requestId), JavaValue::string(message)});
}

void FacebookStandIn::injectAppLinkURL(const std::string& url)
{
    // This event belongs to no request, so nothing is logged or marked.
    callNative(kFacebookWrapperClass, "nativeFBOnGotAppLinkTargetURL", sig(1), {JavaValue::string(url)});
}

void FacebookStandIn::registerMethods()
{
    DesktopJava& java = DesktopJava::instance();
    auto text = [](const JavaArgs& a, size_t i) { return a[i].asString(); };

    java.registerAnswer(kFacebookWrapperClass, "isLogIn", "()Z", false,
                        [this](const JavaArgs&) { return JavaValue::boolean(m_loggedIn); });
    java.registerAnswer(kFacebookWrapperClass, "getFaceBookAppId", "()Ljava/lang/String;", false,
                        [this](const JavaArgs&) { return JavaValue::string(m_appId); });

    java.registerAnswer(kFacebookWrapperClass, "logIn", "(Ljava/lang/String;Ljava/lang/String;)V", false,
                        [this, text](const JavaArgs& a) {
                            add("logIn", text(a, 0), {text(a, 1)});
                            // The index is that of the entry just added, so nothing may be logged
                            // between add and answer.
                            answer(m_requests.size() - 1, m_logIn, "", "", true);
                            return JavaValue();
                        });
    java.registerAnswer(kFacebookWrapperClass, "logOut", "()V", false, [this](const JavaArgs&) {
        // Takes effect at once and carries no request id, so it appears in the counter and not in
        // the request log.
        ++m_logOuts;
        m_loggedIn = false;
        return JavaValue();
    });

    java.registerAnswer(kFacebookWrapperClass, "api", sig(3).c_str(), false, [this, text](const JavaArgs& a) {
        const std::string path = text(a, 1);
        const std::string params = text(a, 2);
        add("api", text(a, 0), {path, params});
        auto it = m_graph.find(path);
        const Script script = it != m_graph.end() ? it->second : Script();
        std::string result;
        auto answerIt = m_graphAnswers.find(path);
        // A text set for the path comes before the built-in records, even for "me". It is chosen
        // apart from the outcome, and only a success carries it.
        if (answerIt != m_graphAnswers.end()) {
            result = answerIt->second;
        } else if (path == "me") {
            result = meJson();
        } else if (path == "me/friends") {
            const std::string limit = parameter(params, "limit");
            // No limit or a negative one means all friends, "2" means two rows, and text that is
            // not a number parses as 0 and gives none.
            const long n = limit.empty() ? -1 : std::strtol(limit.c_str(), nullptr, 10);
            result = friendsJson(n < 0 ? m_friends.size() : static_cast<size_t>(n));
        } else {
            result = "{}";
        }
        answer(m_requests.size() - 1, script, result, "");
        return JavaValue();
    });

    java.registerAnswer(kFacebookWrapperClass, "sendGameRequest", sig(5).c_str(), false,
                        [this, text](const JavaArgs& a) {
                            // request id, message, title, receiver ids, filter
                            add("sendGameRequest", text(a, 0), {text(a, 1), text(a, 2), text(a, 3), text(a, 4)});
                            // The log keeps the receiver ids as they were passed; the fallbacks
                            // below only change what the answer reports.
                            std::string to = text(a, 3);
                            if (to.empty()) to = m_recipients;
                            if (to.empty()) {
                                // The comma goes before each id but the first, so friends "7" and
                                // "8" give "7,8".
                                for (const Person& p : m_friends) to += (to.empty() ? "" : ",") + p.id;
                            }
                            answer(m_requests.size() - 1, m_gameRequest, nextId("1"), to);
                            return JavaValue();
                        });

    java.registerAnswer(kFacebookWrapperClass, "appInvite", sig(3).c_str(), false, [this, text](const JavaArgs& a) {
        add("appInvite", text(a, 0), {text(a, 1), text(a, 2)});
        // The id is drawn when the call arrives, so the counter moves on even if the outcome is
        // Fail, Cancel or Never.
        answer(m_requests.size() - 1, m_invite, nextId("2"), "");
        return JavaValue();
    });
}

}  // namespace platform::desktop
