#pragma once
// The local game server in-process on a loopback port, the core pointed at it for the test,
// and a client for its admin hooks: players seeded, the bodies it received read from its journal.

#include <httplib.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/CCJson.h"
#include "core/Globals.h"
#include "devserver/DevServer.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/network/HttpClient.h"

namespace coretest {

template <class Base>
class LocalServerTest : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        server = std::make_unique<devserver::DevServer>(devserver::Options{});
        ASSERT_TRUE(server->start());
        quilloryServerURL = server->baseUrl();
        admin = std::make_unique<httplib::Client>("127.0.0.1", server->port());
    }
    void TearDown() override
    {
        engine::HttpClient::getInstance()->waitUntilIdle();
        Base::TearDown();
        server->stop();
        quilloryServerURL = kDefaultServerURL;
    }

    // The reply body of an admin hook, which must answer 200.
    std::string adminPost(const std::string& hook, const std::string& body)
    {
        auto res = admin->Post(("/admin/" + hook).c_str(), body, "application/json");
        EXPECT_TRUE(res) << hook;
        if (!res) return {};
        EXPECT_EQ(res->status, 200) << hook << ": " << res->body;
        return res->body;
    }

    // A new player whose record takes these members; its udid.
    std::string seedPlayer(const std::string& recordJson)
    {
        const std::string reply = adminPost("seed_user", R"({"record":)" + recordJson + "}");
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(reply));
        auto* d = rows ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
        auto* udid = engine::objectForKeyAs<engine::String>(d, "udid");
        EXPECT_NE(udid, nullptr) << reply;
        return udid ? udid->str() : std::string();
    }

    // The raw bodies the server got for that endpoint file, oldest first.
    std::vector<std::string> bodies(const std::string& endpoint)
    {
        std::vector<std::string> out;
        auto* root = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(adminPost("journal", "{}")));
        auto* journal = root ? dynamic_cast<engine::Dictionary*>(root->firstObject()) : nullptr;
        auto* requests = engine::objectForKeyAs<engine::Array>(journal, "requests");
        if (!requests) return out;
        for (engine::Object* o : *requests) {
            auto* r = static_cast<engine::Dictionary*>(o);
            if (engine::objectForKeyAs<engine::String>(r, "endpoint")->str() == endpoint)
                out.push_back(engine::objectForKeyAs<engine::String>(r, "body")->str());
        }
        return out;
    }

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<httplib::Client> admin;
};

}  // namespace coretest
