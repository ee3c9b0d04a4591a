#pragma once
// Fixture of the friends screens: the engine over this build's generated pictures, the core's
// globals in their load state, the desktop Java side with its recording stand-ins, and the local
// game server in-process on a loopback port with a client for its admin hooks.

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/UserInfo.h"
#include "core/VeskHttpClient.h"
#include "core/platform/JniExports.h"
#include "devserver/DevServer.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpClient.h"
#include "engine/nodes/Scene.h"
#include "library/popup/SimplePopup.h"
#include "library/util/Utils.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/JavaRegistry.h"
#include "support/EngineTest.h"

namespace socialtest {

// Counts the posts of one notification name.
class PostCounter : public engine::Object {
public:
    explicit PostCounter(const std::string& name) : m_name(name)
    {
        engine::NotificationCenter::getInstance()->addObserver(this, engine::sel(&PostCounter::heard), name);
    }
    ~PostCounter() override { engine::NotificationCenter::getInstance()->removeAllObservers(this); }
    void heard(engine::Object*) { ++count; }
    int count = 0;

private:
    std::string m_name;
};

// The window as a PNG in the build tree's screens/social folder, after one more frame.
inline void shoot(const std::string& name)
{
    const std::filesystem::path dir = std::filesystem::path(NEKO_RESOURCES_DIR) / ".." / "screens" / "social";
    std::filesystem::create_directories(dir);
    engine::testing::Harness::instance().step(1.f / 60);
    EXPECT_TRUE(engine::testing::Harness::instance().savePNG((dir / (name + ".png")).string())) << name;
}

template <class Base>
class SocialFixture : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        initializeGlobalState();
        engine::ResettableState::resetStage(engine::ResettableState::kClients);
        platform::desktop::JavaRegistry::getInstance()->resetForTests();
        listJniExports();
        java().reset();
        java().install();
        engine::FileUtils::getInstance()->setResourceRoot(NEKO_RESOURCES_DIR);
        engine::FileUtils::getInstance()->setSearchPaths({"images/hd", "images/hd/mongon"});
        server = std::make_unique<devserver::DevServer>(devserver::Options{});
        ASSERT_TRUE(server->start());
        quilloryServerURL = server->baseUrl();
        admin = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        // What the splash scene makes at launch.
        httpReqestQueue = new engine::Array();
    }
    void TearDown() override
    {
        engine::HttpClient::getInstance()->waitUntilIdle();
        tavishe::SimplePopupActionManager::purgeForTests();
        Base::TearDown();
        java().reset();
        platform::desktop::JavaRegistry::getInstance()->resetForTests();
        server->stop();
        quilloryServerURL = kDefaultServerURL;
    }

    static platform::desktop::DesktopJava& java() { return platform::desktop::DesktopJava::instance(); }

    // The reply body of an admin hook, which must answer 200.
    std::string adminPost(const std::string& hook, const std::string& body = "{}")
    {
        auto res = admin->Post(("/admin/" + hook).c_str(), body, "application/json");
        EXPECT_TRUE(res) << hook;
        if (!res) return {};
        EXPECT_EQ(res->status, 200) << hook << ": " << res->body;
        return res->body;
    }
    // A JSON reply parsed (an object comes back inside a one-element array).
    static engine::Dictionary* firstRecord(const std::string& json)
    {
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(json));
        return dynamic_cast<engine::Dictionary*>(rows && rows->count() ? rows->objectAtIndex(0) : nullptr);
    }
    static std::string text(engine::Dictionary* d, const char* key)
    {
        auto* s = engine::objectForKeyAs<engine::String>(d, key);
        return s ? s->str() : std::string();
    }
    // A new player on the server; its udid.
    std::string seedPlayer(const std::string& recordJson = "{}")
    {
        return text(firstRecord(adminPost("seed_user", R"({"record":)" + recordJson + "}")), "udid");
    }
    engine::Dictionary* serverRecord(const std::string& udid)
    {
        return firstRecord(adminPost("get_user", R"({"udid":")" + udid + R"("})"));
    }
    // The game requests the server received, oldest first.
    engine::Array* journal()
    {
        engine::Dictionary* d = firstRecord(adminPost("journal"));
        return engine::objectForKeyAs<engine::Array>(d, "requests");
    }
    // The requests that reached the server to that endpoint, oldest first.
    std::vector<engine::Dictionary*> requestsTo(const std::string& endpoint)
    {
        std::vector<engine::Dictionary*> out;
        if (engine::Array* all = journal())
            for (engine::Object* o : *all)
                if (auto* d = dynamic_cast<engine::Dictionary*>(o); d && text(d, "endpoint") == endpoint) out.push_back(d);
        return out;
    }
    // A tap on the centre of the node as it shows on the window, and one frame.
    static void tap(engine::Node* node)
    {
        const engine::Rect box = tavishe::getNodeWorldRect(node);
        engine::testing::Harness::instance().tap(0, engine::Point(box.getMidX(), box.getMidY()));
        engine::testing::Harness::instance().step(1.f / 60);
    }
    // The player of this device: the server's record installed as the user info, its udid stored.
    void becomePlayer(const std::string& udid)
    {
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
        // As the title's boot stores it from the server's reply.
        engine::UserDefault::getInstance()->setStringForKey("User-Timestamp", "1717171717");
        auto* record = dynamic_cast<CCDictionaryNoCheat*>(serverRecord(udid));
        ASSERT_NE(record, nullptr);
        updateUserInfo(record);
    }

    static bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 10000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Base::step(1.f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    // Runs frames until the node has left its parent; the node is held meanwhile, so a removal
    // that frees it is seen, not read after.
    static bool pumpUntilRemoved(engine::Node* node)
    {
        engine::Ref<engine::Node> held(node);
        return pumpUntil([&] { return held->getParent() == nullptr; });
    }
    static void pumpFor(int ms)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < deadline) {
            Base::step(1.f / 60);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<httplib::Client> admin;
};

}  // namespace socialtest
