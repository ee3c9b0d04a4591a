#pragma once
// The local game server in-process on a loopback port, the core pointed at it for the test,
// and a client for its admin hooks.

#include <httplib.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/Globals.h"
#include "devserver/DevServer.h"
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

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<httplib::Client> admin;
};

}  // namespace coretest
