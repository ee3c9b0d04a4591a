#pragma once
// A stage played to its end: the stage scene of StageSceneTest with the Java stand-ins that
// record analytics events, a stand-in world map to leave for, touches on board cells and on
// popup buttons, the popups found on the scene, and the local server with a seeded player.

#include <filesystem>
#include <functional>
#include <string>

#include "core/LocalServerTest.h"
#include "core/SavedRequests.h"
#include "core/SceneFlow.h"
#include "core/VeskHttpClient.h"
#include "core/platform/NativeCodePartyTrack.h"
#include "devserver/Json.h"
#include "engine/base/Array.h"
#include "engine/data/UserDefault.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "platform/desktop/DesktopJava.h"
#include "stage/StageSceneTest.h"
#include "support/AnalyticsEvents.h"
#include "support/BoardCells.h"

namespace stagetest {

// The world map as far as the stage knows it: a scene whose first layer is neither a stage nor
// the title.
class StandInMap : public engine::Layer {
public:
    bool spotlightFlag = false;
};

class EndOfPlayTest : public StageSceneTest {
protected:
    static constexpr float T = 80;  // the fixture maps' tile size

    void SetUp() override
    {
        StageSceneTest::SetUp();
        java().reset();
        java().install();
        savedDestinations = SceneFlow::destinations();
        SceneFlow::destinations().map = [](bool spotlight) {
            engine::Scene* scene = engine::Scene::create();
            auto* map = engine::createAutoreleased<StandInMap>(&StandInMap::init);
            map->spotlightFlag = spotlight;
            scene->addChild(map);
            return scene;
        };
        SceneFlow::destinations().stage = &GameScene::scene;
        lastCleardStageTag->setValue(0);
        isMoveToNextStage = false;
    }
    void TearDown() override
    {
        SceneFlow::destinations() = savedDestinations;
        StageSceneTest::TearDown();
        java().reset();
    }

    static platform::desktop::DesktopJava& java() { return platform::desktop::DesktopJava::instance(); }
    // How many times the analytics event was sent.
    static size_t eventsSent(int event) { return testsupport::partyTrackEventsSent(event); }

    // Plays of the sound whose file name holds `key` (a key of the sound tables).
    size_t plays(const std::string& key) const
    {
        size_t n = 0;
        for (const auto& c : sound->calls()) n += c.op == "playEffect" && c.path.find("/" + key + ".") != std::string::npos;
        return n;
    }

    template <class T>
    static T* runningLayer()
    {
        engine::Scene* scene = director()->getRunningScene();
        engine::Array* children = scene ? scene->getChildren() : nullptr;
        return children && !children->empty() ? dynamic_cast<T*>(children->firstObject()) : nullptr;
    }

    // ---- the board ----------------------------------------------------------------------------

    // Down on a cell, four moves that carry the piece `mapDelta` map units, up, and the snap over.
    static void drag(GameScene* stage, const engine::Point& from, const engine::Point& mapDelta)
    {
        testsupport::dragCell(stage, from, mapDelta, 4);
        run(30);
    }
    // On stage 8: the cat of the bottom row one cell right (or back): a move that clears nothing.
    static void nudgeBottomCat(GameScene* stage, int moveNumber)
    {
        if (moveNumber % 2 == 0)
            drag(stage, engine::Point(0, 6), engine::Point(T, 0));
        else
            drag(stage, engine::Point(1, 6), engine::Point(-T, 0));
    }
    // On stage 8: `moves` - 1 nudges, then the player right onto the goal.
    static void clearStage8In(GameScene* stage, int moves)
    {
        for (int i = 0; i < moves - 1; ++i) nudgeBottomCat(stage, i);
        drag(stage, engine::Point(0, 3), engine::Point(6 * T, 0));
    }

    // ---- popups -------------------------------------------------------------------------------

    template <class T>
    static T* popupOn(engine::Node* parent)
    {
        engine::Array* children = parent ? parent->getChildren() : nullptr;
        if (!children) return nullptr;
        for (engine::Object* o : *children)
            if (auto* popup = dynamic_cast<T*>(o)) return popup;
        return nullptr;
    }
    template <class T>
    static int popupCount(engine::Node* parent)
    {
        int n = 0;
        engine::Array* children = parent ? parent->getChildren() : nullptr;
        if (children)
            for (engine::Object* o : *children) n += dynamic_cast<T*>(o) != nullptr;
        return n;
    }
    // Frames until the popup has finished its show (its buttons answer); false after 20 s of frames.
    static bool waitShown(tavishe::SimplePopup* popup)
    {
        for (int i = 0; i < 1200 && popup; ++i) {
            if (popup->getIsShowing() && !popup->getIsShowActionRunning()) return true;
            step();
        }
        return false;
    }
    static engine::MenuItem* button(tavishe::SimplePopup* popup, int tag)
    {
        engine::Menu* menu = popup ? popup->getMenu() : nullptr;
        return menu ? dynamic_cast<engine::MenuItem*>(menu->getChildByTag(tag)) : nullptr;
    }
    // A finger down and up on the middle of the node.
    static void tap(engine::Node* node)
    {
        const engine::Rect r = tavishe::getNodeWorldRect(node);
        const engine::Point p(r.getMidX(), r.getMidY());
        harness().touchBegin(2, p);
        harness().touchEnd(2, p);
        step();
    }
    static void tapButton(tavishe::SimplePopup* popup, int tag)
    {
        engine::MenuItem* item = button(popup, tag);
        ASSERT_NE(item, nullptr) << "no button " << tag;
        tap(item);
    }

    // Descendants of the node drawn with that picture.
    static int picturesOf(engine::Node* root, const char* file)
    {
        engine::Texture* texture = engine::TextureCache::getInstance()->addImage(file);
        int n = 0;
        engine::Array* nodes = tavishe::getAllNodesFromRoot(root, engine::Array::create());
        for (engine::Object* o : *nodes) {
            auto* sprite = dynamic_cast<engine::Sprite*>(o);
            n += sprite && texture && sprite->getTexture() == texture && sprite->isVisible();
        }
        return n;
    }
    // The text of the first digit label of the node drawn from that strip; "none" without one.
    static std::string labelText(engine::Node* root, const char* strip)
    {
        engine::Texture* texture = engine::TextureCache::getInstance()->addImage(strip);
        engine::Array* nodes = tavishe::getAllNodesFromRoot(root, engine::Array::create());
        for (engine::Object* o : *nodes) {
            auto* label = dynamic_cast<tavishe::ScoreLabel*>(o);
            if (label && label->getTexture() == texture) return label->getString();
        }
        return "none";
    }

    // The window as it stands, written to the test output folder.
    static void shoot(const std::string& name)
    {
        const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "stage_shots";
        std::filesystem::create_directories(dir);
        step();
        EXPECT_TRUE(harness().savePNG((dir / (name + ".png")).string())) << name;
    }

    static bool updateSaved()
    {
        engine::Ref<engine::HttpRequest> saved =
            engine::Ref<engine::HttpRequest>::adopt(getSavedHttpRequestForTag(kUpdateUserInfoTag));
        return saved != nullptr;
    }
    static std::string savedBody()
    {
        engine::Ref<engine::HttpRequest> saved =
            engine::Ref<engine::HttpRequest>::adopt(getSavedHttpRequestForTag(kUpdateUserInfoTag));
        if (!saved) return {};
        const std::vector<char> body = saved->getRequestData();
        return std::string(body.begin(), body.end());
    }

    SceneDestinations savedDestinations;
};

// Against the local server: a seeded player whose record is the user info.
class EndOfPlayServerTest : public coretest::LocalServerTest<EndOfPlayTest> {
protected:
    void SetUp() override
    {
        LocalServerTest::SetUp();
        if (!httpReqestQueue) httpReqestQueue = new engine::Array();
    }

    // A new player with those record members, installed as the user info.
    void seed(const std::string& record)
    {
        devserver::json::Doc seeded;
        ASSERT_TRUE(devserver::json::parse(adminPost("seed_user", R"({"record":)" + record + "}"), seeded));
        udid = devserver::json::text(seeded, "udid");
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
        installUser(adminPost("get_user", R"({"udid":")" + udid + R"("})"));
        ASSERT_NE(userInfo, nullptr);
    }
    bool serverRecord(devserver::json::Doc& record)
    {
        return devserver::json::parse(adminPost("get_user", R"({"udid":")" + udid + R"("})"), record);
    }
    void fault(const std::string& json) { adminPost("fault", json); }
    // The update_user_info requests the server received.
    int updatesReceived()
    {
        devserver::json::Doc journal;
        if (!devserver::json::parse(adminPost("journal", "{}"), journal)) return -1;
        const devserver::json::Value* requests = devserver::json::member(journal, "requests");
        if (!requests || !requests->IsArray()) return -1;
        int n = 0;
        for (const auto& r : requests->GetArray()) n += devserver::json::text(r, "endpoint") == "update_user_info.php";
        return n;
    }

    // Frames until `done` holds; false after thirty seconds.
    static bool pump(const std::function<bool()>& done) { return pumpUntil(done, 30000); }
    // Frames until a stage other than `old` runs with its board loaded (a retry).
    static bool waitForNewStage(GameScene* old)
    {
        return pump([old] {
            GameScene* now = runningLayer<GameScene>();
            return now && now != old && now->boardReady;
        });
    }
    static bool settled() { return VeskHttpClient::getInstance()->isIdle() && engine::HttpClient::getInstance()->waitUntilIdle(0); }

    std::string udid;
};

}  // namespace stagetest
