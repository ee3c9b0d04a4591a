#pragma once
// The popup fixture with the local game server in-process: players seeded through its admin
// surface and the bodies it received, read from its request journal.

#include <string>
#include <vector>

#include "PopupTestScene.h"
#include "core/CCJson.h"
#include "core/LocalServerTest.h"

namespace popuptest {

class PopupServerTest : public coretest::LocalServerTest<PopupTest> {
protected:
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
};

}  // namespace popuptest

using popuptest::PopupServerTest;
