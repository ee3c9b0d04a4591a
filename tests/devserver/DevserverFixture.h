#pragma once
// Starts the local game server in-process on an ephemeral loopback port and talks to it the
// way the game does: raw POST bodies, form content type, the common headers.

#include <gtest/gtest.h>

#include <httplib.h>

#include <memory>
#include <string>

#include "devserver/DevServer.h"
#include "devserver/Json.h"

namespace devserver::testing {

class DevserverTest : public ::testing::Test {
protected:
    void SetUp() override { startServer(Options{}); }

    void startServer(Options options)
    {
        client.reset();
        server = std::make_unique<DevServer>(std::move(options));
        ASSERT_TRUE(server->start());
        client = std::make_unique<httplib::Client>("127.0.0.1", server->port());
        client->set_read_timeout(10, 0);
    }

    // A game request as the game client sends it.
    httplib::Result post(const std::string& file, const std::string& body, const std::string& appVersion = "1.6")
    {
        httplib::Headers headers = {{"Device-Type", "android"}, {"App-Versoion", appVersion}, {"User-Timestamp", ""}};
        return client->Post((server->basePath() + file).c_str(), headers, body, "application/x-www-form-urlencoded");
    }

    // Posts and parses the JSON reply; fails the test on transport errors and non-200.
    json::Doc postJson(const std::string& file, const std::string& body)
    {
        json::Doc d;
        auto res = post(file, body);
        EXPECT_TRUE(res) << file;
        if (!res) return d;
        EXPECT_EQ(res->status, 200) << file << ": " << res->body;
        EXPECT_TRUE(json::parse(res->body, d)) << file << ": " << res->body;
        return d;
    }

    json::Doc admin(const std::string& hook, const std::string& body = "{}", int expectStatus = 200)
    {
        json::Doc d;
        auto res = client->Post(("/admin/" + hook).c_str(), body, "application/json");
        EXPECT_TRUE(res) << hook;
        if (!res) return d;
        EXPECT_EQ(res->status, expectStatus) << hook << ": " << res->body;
        json::parse(res->body, d);
        return d;
    }

    // A new player through "create_new_user", as the title does on a first boot.
    std::string newPlayer()
    {
        json::Doc d = postJson("create_new_user.php", "");
        if (!d.IsArray() || d.Empty()) return {};
        return json::text(d[0], "udid");
    }

    // A seeded player; `recordJson` members replace the default record's.
    std::string seedPlayer(const std::string& recordJson = "{}")
    {
        json::Doc d = admin("seed_user", R"({"record":)" + recordJson + "}");
        return json::text(d, "udid");
    }

    json::Doc record(const std::string& udid)
    {
        json::Doc d;
        auto res = client->Post("/admin/get_user", R"({"udid":")" + udid + R"("})", "application/json");
        if (res && res->status == 200) json::parse(res->body, d);
        return d;
    }

    static std::string jsonBody(const std::string& jsonText) { return "json=" + jsonText; }

    std::unique_ptr<DevServer> server;
    std::unique_ptr<httplib::Client> client;
};

}  // namespace devserver::testing
