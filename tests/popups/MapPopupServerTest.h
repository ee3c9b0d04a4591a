#pragma once
// The map's popups against the local game server in-process: a player seeded through its
// admin hooks and installed as the user info, its stored record, and the journal of the game
// requests that reached the server.

#include <string>
#include <vector>

#include "MapPopupTest.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "core/LocalServerTest.h"
#include "core/UserInfo.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"

namespace popuptest {

class MapPopupServerTest : public coretest::LocalServerTest<MapPopupTest> {
protected:
    // A new player with these record members; its udid becomes the setting "udid".
    void seedPlayer(const std::string& members)
    {
        engine::Dictionary* ids = firstRow(adminPost("seed_user", "{\"record\":{" + members + "}}"));
        ASSERT_NE(ids, nullptr);
        udid = engine::objectForKeyAs<engine::String>(ids, "udid")->str();
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
    }
    // The same, with its stored record installed as the user info.
    void player(const std::string& members)
    {
        seedPlayer(members);
        install(serverRecord());
    }
    static void install(const std::string& record)
    {
        auto* r = dynamic_cast<CCDictionaryNoCheat*>(firstRow(record));
        ASSERT_NE(r, nullptr) << record;
        updateUserInfo(r);
    }
    std::string serverRecord() { return adminPost("get_user", "{\"udid\":\"" + udid + "\"}"); }

    // The game requests so far, oldest first: each one's endpoint, or its body.
    std::vector<std::string> journal(const char* member = "endpoint")
    {
        std::vector<std::string> out;
        engine::Dictionary* d = firstRow(adminPost("journal", "{}"));
        if (auto* requests = d ? engine::objectForKeyAs<engine::Array>(d, "requests") : nullptr)
            for (engine::Object* o : *requests)
                out.push_back(engine::objectForKeyAs<engine::String>(static_cast<engine::Dictionary*>(o), member)->str());
        return out;
    }

    std::string udid;

private:
    // The object of a JSON text (the converter hands it back in a one-element array).
    static engine::Dictionary* firstRow(const std::string& json)
    {
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(json));
        return rows && !rows->empty() ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
    }
};

}  // namespace popuptest

using popuptest::MapPopupServerTest;
