/*
 * Lets tests drive the Facebook agent against a scripted Java side and look at its answers
 * afterwards. FacebookFixture wraps a base fixture and supplies a recorder, which is handed to the
 * agent as target together with the selector from got(). FacebookServerFixture adds the local game
 * server on top, with helpers that seed a player, read the stored record and load it into the
 * game. The agent and the Facebook globals are shared by the process, so they are reset both
 * before and after a test.
 */
#pragma once
// Fixture for the Facebook side of the core: the desktop Java side with its scriptable
// Facebook wrapper, the library's exports listed, the agent and the Facebook globals put back
// around every test, and a target that records every answer it is handed.

#include <string>
#include <vector>

#include <httplib.h>

#include <memory>

#include "CoreTest.h"
#include "LocalServerTest.h"
#include "core/CCJson.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "devserver/DevServer.h"
#include "engine/data/UserDefault.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "library/data/HttpResponseUtils.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "core/platform/JniExports.h"
#include "engine/textures/Texture.h"
#include "library/popup/SimplePopup.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/FacebookStandIn.h"

namespace coretest {

// What one answer carried.
struct FbAnswer {
    VeskFacebookAgent_RequestType type;
    VeskFacebookAgent_UserActionResultCode code;
    std::string requestId;
    std::string error;
    std::string json;
    // Tells a missing dictionary from an empty one; the dictionary itself is kept in FbRecorder.
    bool hasDictionary;
    std::string resultData;
};

class FbRecorder : public engine::Object {
public:
    void got(VeskFacebookResponse* r)
    {
        answers.push_back({r->getRequestType(), r->getResultCode(), r->getRequestID(), r->getErrorMessage(),
                           r->getJsonString(), r->getJsonDictionary() != nullptr, r->getResultData()});
        // Only answers with a dictionary add one here, so the indexes of the two lists can differ:
        // if just the third answer has one, it is dictionaries[0].
        if (r->getJsonDictionary()) dictionaries.push_back(engine::Ref<CCDictionaryNoCheat>(r->getJsonDictionary()));
        // Runs after the answer is stored, so the hook can already read it from answers.
        if (onAnswer) onAnswer();
    }
    std::vector<FbAnswer> answers;
    std::vector<engine::Ref<CCDictionaryNoCheat>> dictionaries;
    std::function<void()> onAnswer;
};

// Base must offer SetUp and TearDown in the manner of CoreTest, whose set-up and clean-up run
// around this one's.
template <class Base>
class FacebookFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        listJniExports();
        // This has to follow Base::SetUp, because CoreTest's set-up resets the Java registry.
        java().reset();
        java().install();
        resetFacebookState();
        recorder = new FbRecorder();
    }
    void TearDown() override
    {
        tavishe::SimplePopupActionManager::purgeForTests();
        engine::safeRelease(recorder);
        // The agent is dropped while the Java side is still installed; the base is taken down
        // last.
        resetFacebookState();
        java().reset();
        Base::TearDown();
    }

    static void resetFacebookState()
    {
        VeskFacebookAgent::purgeInstance();
        engine::safeRelease(dictionaryFBMe);
        engine::safeRelease(textureFBMe);
        sceneBadgeNumber_notification = 0;
        sceneBadgeNumber_information = 0;
        sceneBadgeNumber = 0;
    }

    static platform::desktop::DesktopJava& java() { return platform::desktop::DesktopJava::instance(); }
    static platform::desktop::FacebookStandIn& fb() { return java().facebook(); }
    static SEL_VeskFacebookResponse got() { return veskfb_selector(&FbRecorder::got); }

    FbRecorder* recorder = nullptr;
};

// The local game server on a loopback port, the core pointed at it.
template <class Base>
class FacebookServerFixture : public LocalServerTest<FacebookFixture<Base>> {
protected:
    using LocalServerTest<FacebookFixture<Base>>::adminPost;

    void SetUp() override
    {
        LocalServerTest<FacebookFixture<Base>>::SetUp();
        // Set after the base set-up, which clears the core's state and puts the uptime back to
        // 1000.
        CoreTest::setClock(1717171717);
    }
    // A text member of an admin reply or of the stored record.
    static std::string member(const std::string& json, const char* key)
    {
        // Replies are arrays with the record first, so [{"udid":"a"}] read with "udid" gives "a".
        // A missing or non-string member gives an empty string.
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(json));
        auto* d = rows ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
        auto* s = engine::objectForKeyAs<engine::String>(d, key);
        return s ? s->str() : std::string();
    }
    std::string seedPlayer(const std::string& recordJson = "{}")
    {
        // The record is pasted in as raw JSON, so it must be a complete object; the default sends
        // {"record":{}}.
        return member(adminPost("seed_user", R"({"record":)" + recordJson + "}"), "udid");
    }
    std::string serverMember(const std::string& udid, const char* key)
    {
        return member(adminPost("get_user", R"({"udid":")" + udid + R"("})"), key);
    }

    struct Fetch : engine::Object {
        void cb(engine::HttpClient*, engine::HttpResponse* response)
        {
            // Set whether or not the reply holds a record, so a failed fetch ends the wait instead
            // of running into the timeout.
            done = true;
            if (CCDictionaryNoCheat* record = userRecordFromResponse(response)) updateUserInfo(record);
        }
        bool done = false;
    };
    // The player's record fetched and installed, as the title does at boot.
    void bootPlayer(const std::string& udid)
    {
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
        // This reference keeps the callback's target alive while the frames below are run.
        auto f = engine::adoptRef(new Fetch());
        auto* r = engine::HttpRequest::create();
        r->setUrl(quilloryServerURL + "/get_user_info.php");
        r->setTag("get_user_info");
        r->setRequestType(engine::HttpRequest::kHttpPost);
        const std::string body = "udid=" + udid;
        r->setRequestData(body.data(), body.size());
        r->setResponseCallback(f.get(), engine::sel(&Fetch::cb));
        VeskHttpClient::getInstance()->send(r);
        // Waiting for the client too means the fetch is no longer in flight when the test sends
        // its own requests.
        EXPECT_TRUE(CoreTest::pumpUntil([&] { return f->done && VeskHttpClient::getInstance()->isIdle(); }));
        ASSERT_NE(userInfo, nullptr);
    }
    static bool clientsIdle()
    {
        // The game's client and the engine's client are separate, and both must have finished; the
        // second is asked only when the first is idle.
        return VeskHttpClient::getInstance()->isIdle() && engine::HttpClient::getInstance()->waitUntilIdle(0);
    }
};

}  // namespace coretest
