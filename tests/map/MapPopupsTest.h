#pragma once
// Fixture of the map's popup and request tests: the local server in-process with a seeded
// player whose udid the client holds, a map on the game's pages, stand-in destinations that
// record the scenes the map makes, and helpers to present popups, press their buttons and tap
// stages.

#include <string>
#include <vector>

#include "../core/LocalServerTest.h"
#include "MapTest.h"
#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCMenuItemButtons.h"
#include "popups/StageDetailLayer.h"
#include "support/NamedScenes.h"

namespace maptest {

using tavishe::SimplePopup;

using testsupport::madeScenes;
using testsupport::namedScene;

class MapPopupsTest : public coretest::LocalServerTest<MapTest> {
protected:
    void SetUp() override
    {
        coretest::LocalServerTest<MapTest>::SetUp();
        if (IsSkipped()) return;
        linked = SceneFlow::destinations();
        madeScenes().clear();
        SceneDestinations& d = SceneFlow::destinations();
        d.stage = [] { return namedScene("stage"); };
        d.lesson = [](int n) { return namedScene("lesson " + std::to_string(n)); };
        d.clawGame = [] { return namedScene("claw game"); };
        d.catRoom = [] { return namedScene("cat room"); };
        d.title = [] { return namedScene("title"); };
        // The news asks the server for this player's rows.
        seedPlayer("{}");
        record(0);
        map = enterMap();
        ASSERT_NE(map, nullptr);
        harness().setNoDraw(true);  // nothing here is looked at on the screen
    }
    void TearDown() override
    {
        kept.clear();
        SceneFlow::destinations() = linked;
        coretest::LocalServerTest<MapTest>::TearDown();
    }

    // A new player on the server with these record members, whose udid the client now holds.
    void seedPlayer(const std::string& record)
    {
        auto* rows = dynamic_cast<engine::Array*>(
            tavishe2::CCJson::JSONObjectWithString(adminPost("seed_user", "{\"record\":" + record + "}")));
        auto* ids = rows && !rows->empty() ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
        ASSERT_NE(ids, nullptr);
        udid = engine::objectForKeyAs<engine::String>(ids, "udid")->str();
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
    }

    // The game's requests the server received, oldest first: endpoint and raw body.
    struct Received {
        std::string endpoint;
        std::string body;
    };
    std::vector<Received> journal()
    {
        std::vector<Received> got;
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(adminPost("journal", "{}")));
        auto* root = rows && !rows->empty() ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
        if (auto* requests = engine::objectForKeyAs<engine::Array>(root, "requests"))
            for (engine::Object* o : *requests) {
                auto* r = dynamic_cast<engine::Dictionary*>(o);
                auto* endpoint = engine::objectForKeyAs<engine::String>(r, "endpoint");
                auto* body = engine::objectForKeyAs<engine::String>(r, "body");
                if (endpoint && body) got.push_back({endpoint->str(), body->str()});
            }
        return got;
    }
    // The server's stored record of the player.
    engine::Dictionary* storedRecord()
    {
        auto* rows = dynamic_cast<engine::Array*>(
            tavishe2::CCJson::JSONObjectWithString(adminPost("get_user", "{\"udid\":\"" + udid + "\"}")));
        return rows && !rows->empty() ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
    }

    // Frames until `done` holds, each after the replies in flight have come in; false when it
    // never does.
    template <class Done>
    bool runUntil(Done done, int frames = 240)
    {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            engine::HttpClient::getInstance()->waitUntilIdle();
            step();
        }
        return done();
    }

    // The player's record as the server knows it: the seeded player's, with the last play
    // on `lastStage` (none for 0) and `more` members.
    void record(int lastStage, const std::string& more = "")
    {
        playerRecord(lastStage, more);
        userInfo->setObject(engine::String::create(udid), "udid");
    }

    // Presented the standard way and run until its rise has ended.
    SimplePopup* present(SimplePopup* popup)
    {
        kept.emplace_back(popup);
        map->presentPopup(popup, 0);
        settle();
        return popup;
    }
    void settle(int frames = 90) { run(frames); }

    // A press of a button of that tag, as the popup's menu hands it over.
    void press(SimplePopup* popup, int tag)
    {
        engine::MenuItem* item = engine::MenuItem::create();
        item->setTag(tag);
        map->onSimplePopupMenuTouched(popup, item);
    }

    // The map's popups of class T.
    template <class T>
    std::vector<T*> popupsOf() const
    {
        std::vector<T*> found;
        for (engine::Object* o : *map->getChildren())
            if (auto* p = dynamic_cast<T*>(o)) found.push_back(p);
        return found;
    }

    // The name of the running scene's stand-in, or "" for another scene.
    static std::string runningName()
    {
        engine::Scene* s = engine::Director::getInstance()->getRunningScene();
        auto* name = s ? dynamic_cast<engine::String*>(s->getUserObject()) : nullptr;
        return name ? name->str() : "";
    }

    void tapStage(int stage)
    {
        auto* button = dynamic_cast<tavishe::CCMenuItemSpriteStatusListener*>(stageButton(map, stage));
        ASSERT_NE(button, nullptr) << stage;
        map->onCCMenuItemSpriteStatusListener_Selected(button);
        map->stage(nullptr);
    }

    // The stage detail a tap opened, once it has come in.
    StageDetailLayer* openedDetail()
    {
        settle();
        std::vector<StageDetailLayer*> details = popupsOf<StageDetailLayer>();
        if (details.size() != 1u) return nullptr;
        kept.emplace_back(details[0]);
        return details[0];
    }

    // A tap on the stage and play on its detail.
    void playStage(int stage)
    {
        tapStage(stage);
        StageDetailLayer* detail = openedDetail();
        ASSERT_NE(detail, nullptr) << stage;
        press(detail, StageDetailLayer::kPlayTag);
    }

    SceneDestinations linked;
    std::string udid;
    MapScene* map = nullptr;
    // The popups presented, kept to look at after the map removed them.
    std::vector<engine::Ref<SimplePopup>> kept;
};

}  // namespace maptest
