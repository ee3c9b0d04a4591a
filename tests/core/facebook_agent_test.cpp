// The Facebook agent over the scriptable wrapper: what each request sends to Java, how the
// answers are routed back by request id, and what the response carries.
#include <functional>
#include <string>
#include <vector>

#include "FacebookFixture.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"

namespace {

using coretest::FbAnswer;
using Outcome = platform::desktop::FacebookStandIn::Outcome;

// The agent is a singleton, so its table of pending requests outlives any one test object. The
// tests below compare the pending count with absolute numbers such as 1 and 0, which holds only if
// each test starts with an empty table.
class FacebookAgent : public coretest::FacebookFixture<CoreTest> {
protected:
    VeskFacebookAgent* agent() { return VeskFacebookAgent::getInstance(); }
    static unsigned pending() { return VeskFacebookAgent::getInstance()->getPendingRequestCount(); }
};

TEST_F(FacebookAgent, LogInIsFiledUnderItsObjectIdAndAnsweredOnce)
{
    fb().setLogInOutcome(Outcome::Never);
    VeskFacebookLogInRequest* request = VeskFacebookLogInRequest::create("public_profile,user_friends", recorder, got());
    // The id as decimal text is the one key in play: it goes to the wrapper, finds the request in
    // the agent's table and routes the answer back.
    const std::string id = std::to_string(request->getID());
    agent()->sendRequest(request);

    const auto* sent = fb().lastRequest("logIn");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->requestId, id);
    EXPECT_EQ(sent->args, std::vector<std::string>{"public_profile,user_friends"});
    // The lookup gives back the very object that was sent, so the table holds the request itself
    // and not a copy.
    EXPECT_EQ(agent()->getRequestForID(id), request);
    EXPECT_EQ(pending(), 1u);

    fb().answerSuccess(id, "", "");
    // No frame runs between the answer and this check: an answer made by hand reaches the target
    // inside the call, unlike a scripted outcome, which needs a step().
    ASSERT_EQ(recorder->answers.size(), 1u);
    EXPECT_EQ(recorder->answers[0].type, VeskFacebookAgent_RequestType_LogIn);
    EXPECT_EQ(recorder->answers[0].code, VeskFacebookAgent_UserActionResultCode_LogInSucceed);
    EXPECT_EQ(recorder->answers[0].requestId, id);
    // The entry is gone once the target has been told, and so the repeated answers further down
    // find nobody to call.
    EXPECT_EQ(agent()->getRequestForID(id), nullptr);
    EXPECT_EQ(pending(), 0u);

    // Answered already: every further answer for the id is ignored.
    fb().answerSuccess(id, "", "");
    fb().answerCancel(id);
    fb().answerError(id, "late");
    EXPECT_EQ(recorder->answers.size(), 1u);
}

TEST_F(FacebookAgent, AnswersForUnknownIdsAreIgnored)
{
    // One real request is left pending on purpose. The stray answers must neither reach its target
    // nor remove it, hence the count of 1 at the end.
    fb().setLogInOutcome(Outcome::Never);
    agent()->sendRequest(VeskFacebookLogInRequest::create("public_profile", recorder, got()));
    // An empty id, a zero, a number that matches no request here and a text that is no number at
    // all.
    for (const char* id : {"", "0", "999999999", "abc"}) {
        fb().answerSuccess(id, "x", "y");
        fb().answerCancel(id);
        fb().answerError(id, "e");
    }
    EXPECT_TRUE(recorder->answers.empty());
    EXPECT_EQ(pending(), 1u);
}

// Every request type against every scripted outcome: the code, the payload, and the table
// left empty. A cancelled Graph API call comes back as a failure.
struct OutcomeCase {
    // Becomes part of the test's name through the generator at the instantiation, so it has to be
    // unique and made of letters and digits only.
    const char* name;
    // A factory and not a finished request, because the table is built before any fixture exists;
    // the recorder and its selector are known only inside the running test.
    std::function<VeskFacebookRequest*(engine::Object*, SEL_VeskFacebookResponse)> make;
    std::function<void(Outcome)> script;
    Outcome outcome;
    VeskFacebookAgent_RequestType type;
    VeskFacebookAgent_UserActionResultCode code;
    // Tells whether the answer must carry an error text; only its presence is compared, never its
    // wording. A cancelled log-in expects none, while a cancelled Graph call does, since it
    // arrives as a failure.
    bool expectError;
    // True only for a game request or an invite that succeeded. The text of a Graph answer travels
    // in another field, which has its own test below.
    bool expectResultData;
};

class FacebookAgentOutcomes : public FacebookAgent, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(FacebookAgentOutcomes, AnswerReachesTheTargetWithItsCode)
{
    const OutcomeCase& c = GetParam();
    // The outcome is set before the request is made and sent, so that it is in place when the
    // wrapper gets the call.
    c.script(c.outcome);
    VeskFacebookRequest* request = c.make(recorder, got());
    const std::string id = std::to_string(request->getID());
    agent()->sendRequest(request);
    // A scripted outcome is not delivered inside sendRequest: the request is still filed here, and
    // the answer comes with the frame run by the next line.
    EXPECT_EQ(pending(), 1u);
    step();
    // An assertion that stops the test, because the lines after it read the first element.
    ASSERT_EQ(recorder->answers.size(), 1u) << c.name;
    const FbAnswer& a = recorder->answers[0];
    EXPECT_EQ(a.type, c.type);
    EXPECT_EQ(a.code, c.code);
    EXPECT_EQ(a.requestId, id);
    EXPECT_EQ(!a.error.empty(), c.expectError);
    EXPECT_EQ(!a.resultData.empty(), c.expectResultData);
    EXPECT_EQ(pending(), 0u);
}

std::vector<OutcomeCase> outcomeCases()
{
    auto logIn = [](engine::Object* t, SEL_VeskFacebookResponse s) -> VeskFacebookRequest* {
        return VeskFacebookLogInRequest::create("public_profile,user_friends", t, s);
    };
    auto graph = [](engine::Object* t, SEL_VeskFacebookResponse s) -> VeskFacebookRequest* {
        return VeskFacebookAPIRequest::create("me", t, s);
    };
    auto game = [](engine::Object* t, SEL_VeskFacebookResponse s) -> VeskFacebookRequest* {
        return VeskFacebookSendRequest::create("msg", "title", "111,222", t, s);
    };
    auto invite = [](engine::Object* t, SEL_VeskFacebookResponse s) -> VeskFacebookRequest* {
        return VeskFacebookInviteRequest::create("https://fb.me/app", t, s);
    };
    auto logInScript = [](Outcome o) { platform::desktop::DesktopJava::instance().facebook().setLogInOutcome(o); };
    // Graph outcomes are set per path. The "me" here has to match the path the graph factory above
    // asks for, or the row would script a call it never makes.
    auto graphScript = [](Outcome o) {
        platform::desktop::DesktopJava::instance().facebook().setGraphOutcome("me", o);
    };
    auto gameScript = [](Outcome o) {
        platform::desktop::DesktopJava::instance().facebook().setGameRequestOutcome(o);
    };
    auto inviteScript = [](Outcome o) { platform::desktop::DesktopJava::instance().facebook().setInviteOutcome(o); };
    using T = VeskFacebookAgent_RequestType;
    // Twelve rows, four kinds of request by three outcomes. The last two flags are the error text
    // and the result data, in that order: logInFail has true, false and gameSucceed has false,
    // true.
    return {
        {"logInSucceed", logIn, logInScript, Outcome::Succeed, T::VeskFacebookAgent_RequestType_LogIn,
         VeskFacebookAgent_UserActionResultCode_LogInSucceed, false, false},
        {"logInFail", logIn, logInScript, Outcome::Fail, T::VeskFacebookAgent_RequestType_LogIn,
         VeskFacebookAgent_UserActionResultCode_LogInFailed, true, false},
        {"logInCancel", logIn, logInScript, Outcome::Cancel, T::VeskFacebookAgent_RequestType_LogIn,
         VeskFacebookAgent_UserActionResultCode_LogInCancelled, false, false},
        {"graphSucceed", graph, graphScript, Outcome::Succeed, T::VeskFacebookAgent_RequestType_GraphAPI,
         VeskFacebookAgent_UserActionResultCode_GraphAPISucceed, false, false},
        {"graphFail", graph, graphScript, Outcome::Fail, T::VeskFacebookAgent_RequestType_GraphAPI,
         VeskFacebookAgent_UserActionResultCode_GraphAPIFailed, true, false},
        {"graphCancel", graph, graphScript, Outcome::Cancel, T::VeskFacebookAgent_RequestType_GraphAPI,
         VeskFacebookAgent_UserActionResultCode_GraphAPIFailed, true, false},
        {"gameSucceed", game, gameScript, Outcome::Succeed, T::VeskFacebookAgent_RequestType_SendRequest,
         VeskFacebookAgent_UserActionResultCode_SendRequestSucceed, false, true},
        {"gameFail", game, gameScript, Outcome::Fail, T::VeskFacebookAgent_RequestType_SendRequest,
         VeskFacebookAgent_UserActionResultCode_SendRequestFailed, true, false},
        {"gameCancel", game, gameScript, Outcome::Cancel, T::VeskFacebookAgent_RequestType_SendRequest,
         VeskFacebookAgent_UserActionResultCode_SendRequestCancelled, false, false},
        {"inviteSucceed", invite, inviteScript, Outcome::Succeed, T::VeskFacebookAgent_RequestType_AppInvite,
         VeskFacebookAgent_UserActionResultCode_AppInviteSucceed, false, true},
        {"inviteFail", invite, inviteScript, Outcome::Fail, T::VeskFacebookAgent_RequestType_AppInvite,
         VeskFacebookAgent_UserActionResultCode_AppInviteFailed, true, false},
        {"inviteCancel", invite, inviteScript, Outcome::Cancel, T::VeskFacebookAgent_RequestType_AppInvite,
         VeskFacebookAgent_UserActionResultCode_AppInviteCancelled, false, false},
    };
}

INSTANTIATE_TEST_SUITE_P(All, FacebookAgentOutcomes, ::testing::ValuesIn(outcomeCases()),
                         [](const ::testing::TestParamInfo<OutcomeCase>& i) { return i.param.name; });

// A game request to friends who play, or to friends who don't, announces its recipients before
// its target hears of it; one to given receivers announces nothing.
TEST_F(FacebookAgent, GameRequestAnnouncesItsRecipientsByFilter)
{
    struct Case {
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        VeskFacebookSendRequest* (*make)(engine::Object*, SEL_VeskFacebookResponse);
        // The notification that must be posted for this kind of request, or null when none may be.
        const char* announced;
        // The filter as the wrapper gets it in its fourth argument: "1" for friends who play, "2"
        // for those who don't, "0" when the receivers are given.
        const char* filterText;
    };
    const Case cases[] = {
        {[](engine::Object* t, SEL_VeskFacebookResponse s) {
             return VeskFacebookSendRequest::createForSendRequestToAppUser("m", "t", t, s);
         },
         kSendGameRequestToAppUserFinished, "1"},
        {[](engine::Object* t, SEL_VeskFacebookResponse s) {
             return VeskFacebookSendRequest::createForAppInvite("m", "t", t, s);
         },
         kSendGameRequestToAppNonUserFinished, "2"},
        {[](engine::Object* t, SEL_VeskFacebookResponse s) { return VeskFacebookSendRequest::create("m", "t", "7,8", t, s); },
         nullptr, "0"},
    };
    fb().setRecipients("111,222");
    for (const Case& c : cases) {
        // Made anew for each case, so the number of posts starts from zero every time.
        NotificationLog log({kSendGameRequestToAppUserFinished, kSendGameRequestToAppNonUserFinished});
        std::vector<std::string> order;
        // The recorder is shared by the three cases. Without this the second one would find two
        // answers where it expects one.
        recorder->answers.clear();
        // Runs when the target is answered and writes down how many posts had been made by then.
        // "target:1" means the notification came first; "target:0" would mean the target heard
        // first.
        recorder->onAnswer = [&] { order.push_back("target:" + std::to_string(log.posts().size())); };
        agent()->sendRequest(c.make(recorder, got()));
        const auto* sent = fb().lastRequest("sendGameRequest");
        ASSERT_NE(sent, nullptr);
        ASSERT_EQ(sent->args.size(), 4u);
        EXPECT_EQ(sent->args[0], "m");
        EXPECT_EQ(sent->args[1], "t");
        EXPECT_EQ(sent->args[3], c.filterText);
        step();
        ASSERT_EQ(recorder->answers.size(), 1u);
        EXPECT_EQ(recorder->answers[0].code, VeskFacebookAgent_UserActionResultCode_SendRequestSucceed);
        EXPECT_FALSE(recorder->answers[0].resultData.empty());
        if (c.announced) {
            ASSERT_EQ(log.posts().size(), 1u);
            EXPECT_EQ(log.posts()[0].name, c.announced);
            EXPECT_EQ(log.posts()[0].objectText, "111,222");
            EXPECT_EQ(order, std::vector<std::string>{"target:1"});
        } else {
            EXPECT_TRUE(log.posts().empty());
        }
    }
    // The hook refers to the log and the order list, both locals of the loop body that no longer
    // exist here, so it must not be left for a later answer to call.
    recorder->onAnswer = nullptr;
}

TEST_F(FacebookAgent, GraphParametersTravelAsKeyColonValueJoinedByAt)
{
    // A comma inside a value stays as it is; only the pairs are joined by "@". The key "fields"
    // comes before "limit" both by insertion and by alphabet, so the expected text does not settle
    // which of the two orders the agent follows.
    engine::Dictionary* params = engine::Dictionary::create();
    params->setObject(engine::String::create("first_name,last_name"), "fields");
    params->setObject(engine::String::create("100"), "limit");
    EXPECT_EQ(VeskFacebookAgent::ccdictionary2String(params), "fields:first_name,last_name@limit:100");
    // A null dictionary is accepted and gives the same empty text as one without entries.
    EXPECT_EQ(VeskFacebookAgent::ccdictionary2String(nullptr), "");
    EXPECT_EQ(VeskFacebookAgent::ccdictionary2String(engine::Dictionary::create()), "");

    fb().setGraphOutcome("me/friends", Outcome::Never);
    agent()->sendRequest(VeskFacebookAPIRequest::create("me/friends", params, recorder, got()));
    const auto* sent = fb().lastRequest("api");
    ASSERT_NE(sent, nullptr);
    // The path and the joined parameters are two separate arguments, the second being the exact
    // text checked above.
    EXPECT_EQ(sent->args, (std::vector<std::string>{"me/friends", "fields:first_name,last_name@limit:100"}));
}

TEST_F(FacebookAgent, GraphAnswerGivesADictionaryOnlyForAJsonObject)
{
    struct Case {
        const char* text;
        // Whether the response must offer a parsed dictionary. An array is valid JSON and still
        // gives none.
        bool dictionary;
    };
    const Case cases[] = {{R"({"id":"42","first_name":"Mi"})", true},
                          {R"([{"id":"42"}])", false},
                          {"not json", false},
                          {"", false}};
    for (const Case& c : cases) {
        recorder->answers.clear();
        recorder->dictionaries.clear();
        fb().setGraphAnswer("custom", c.text);
        agent()->sendRequest(VeskFacebookAPIRequest::create("custom", recorder, got()));
        step();
        ASSERT_EQ(recorder->answers.size(), 1u) << c.text;
        // The code speaks of the call and not of its text: even "not json" and an empty answer
        // count as a success, and the raw text is passed on unchanged.
        EXPECT_EQ(recorder->answers[0].code, VeskFacebookAgent_UserActionResultCode_GraphAPISucceed);
        EXPECT_EQ(recorder->answers[0].json, c.text);
        EXPECT_EQ(recorder->answers[0].hasDictionary, c.dictionary) << c.text;
        if (c.dictionary) {
            // Looked at only where a dictionary is expected. Index 0 belongs to this case because
            // the list was cleared at the start of the round.
            auto* id = engine::objectForKeyAs<engine::String>(recorder->dictionaries[0].get(), "id");
            ASSERT_NE(id, nullptr);
            EXPECT_EQ(id->str(), "42");
        }
    }
}

TEST_F(FacebookAgent, InviteAndLogOutCallTheWrapper)
{
    fb().setInviteOutcome(Outcome::Never);
    agent()->sendRequest(VeskFacebookInviteRequest::create("https://fb.me/x", "https://img/y.png", recorder, got()));
    const auto* sent = fb().lastRequest("appInvite");
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->args, (std::vector<std::string>{"https://fb.me/x", "https://img/y.png"}));

    fb().setLoggedIn(true);
    EXPECT_TRUE(agent()->isLogIn());
    // The invite above is never answered and is still filed, so the count is compared with its
    // value before the log-out and not with zero.
    const unsigned before = pending();
    agent()->sendRequest(VeskFacebookLogOutRequest::create());
    EXPECT_EQ(fb().logOutCount(), 1);
    EXPECT_FALSE(agent()->isLogIn());
    EXPECT_EQ(pending(), before) << "a log-out is never filed";

    fb().setAppId("12345");
    EXPECT_EQ(agent()->getFaceBookAppId(), "12345");
    // False even for the scheme that matches the app id just set.
    EXPECT_FALSE(agent()->isFaceBookURLSchemeExists("fb12345"));
}

TEST_F(FacebookAgent, AMissingWrapperSkipsEveryOperation)
{
    // With the class out of the registry the agent finds no wrapper to call, which is how a build
    // without it would look to the agent.
    platform::desktop::JavaRegistry::getInstance()->unregisterClass(kVeskFacebookWrapperClass);
    agent()->sendRequest(VeskFacebookLogInRequest::create("public_profile", recorder, got()));
    agent()->sendRequest(VeskFacebookAPIRequest::create("me", recorder, got()));
    agent()->sendRequest(VeskFacebookSendRequest::create("1", recorder, got()));
    agent()->sendRequest(VeskFacebookInviteRequest::create("u", recorder, got()));
    agent()->sendRequest(VeskFacebookLogOutRequest::create());
    step();
    // Nothing may be filed when the call could not be made: no answer would ever come to take the
    // entry out, and it would keep its target alive.
    EXPECT_EQ(pending(), 0u);
    EXPECT_TRUE(recorder->answers.empty());
    EXPECT_FALSE(agent()->isLogIn());
    EXPECT_EQ(agent()->getFaceBookAppId(), "");
}

TEST_F(FacebookAgent, APendingRequestKeepsItsTargetAlive)
{
    fb().setLogInOutcome(Outcome::Never);
    // Taken before the request is created, so that a reference held by the request shows up as a
    // difference.
    const unsigned before = recorder->retainCount();
    VeskFacebookLogInRequest* request = VeskFacebookLogInRequest::create("p", recorder, got());
    agent()->sendRequest(request);
    // Drops whatever the pool was still holding. What remains on the recorder after this comes
    // from the request filed in the agent's table.
    engine::AutoreleasePool::instance().drain();
    EXPECT_GT(recorder->retainCount(), before);
    // The id is read before the answer takes the request out of the table. The request may be gone
    // afterwards, so the pointer is not used again; the count back at its old value shows that its
    // hold on the target has ended.
    fb().answerCancel(request->getRequestID());
    EXPECT_EQ(recorder->retainCount(), before);
    ASSERT_EQ(recorder->answers.size(), 1u);
    EXPECT_EQ(recorder->answers[0].code, VeskFacebookAgent_UserActionResultCode_LogInCancelled);
}

TEST_F(FacebookAgent, AppLinkTargetURLIsPosted)
{
    NotificationLog log({kVeskFacebookAgentOnGotAppLinkTargetURL});
    // The "%2C" between the two ids must arrive as it was sent: the agent posts the URL without
    // decoding it, and that is left to the listener.
    fb().injectAppLinkURL("https://fb.me/app?request_ids=123%2C456");
    ASSERT_EQ(log.posts().size(), 1u);
    EXPECT_EQ(log.posts()[0].objectText, "https://fb.me/app?request_ids=123%2C456");
}

}  // namespace
