#pragma once
// A stage of the game on the local server, with the Facebook stand-in, the world map replaced
// by named stand-in scenes, and helpers that put popups over the stage and press their buttons.

#include <functional>
#include <string>
#include <vector>

#include "../core/FacebookFixture.h"
#include "core/SceneFlow.h"
#include "core/helpers/CommonHelpers.h"
#include "engine/actions/ActionEase.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/menus/MenuItem.h"
#include "engine/network/HttpClient.h"
#include "engine/nodes/Scene.h"
#include "library/popup/SimplePopup.h"
#include "stage/StageSceneTest.h"
#include "support/NamedScenes.h"

namespace stagetest {

class StagePopupTest : public coretest::FacebookServerFixture<StageSceneTest> {
protected:
    void SetUp() override
    {
        coretest::FacebookServerFixture<StageSceneTest>::SetUp();
        if (IsSkipped()) return;
        linked = SceneFlow::destinations();
        madeScenes().clear();
        SceneFlow::destinations().map = [](bool spotlight) { return namedScene(spotlight ? "map true" : "map false"); };
        udid = seedPlayer();
        engine::UserDefault::getInstance()->setStringForKey("udid", udid);
        fb().setLoggedIn(false);
    }
    void TearDown() override
    {
        kept.clear();
        SceneFlow::destinations() = linked;
        coretest::FacebookServerFixture<StageSceneTest>::TearDown();
    }

    // The player's record with these lives and catnip, then the stage entered with its start
    // spotlight ended.
    GameScene* enterWith(int lives, int catnip, bool draw = false, int stageNumber = 1)
    {
        return enterWithCatnip(lives, std::to_string(catnip), draw, stageNumber);
    }
    // The catnip as a JSON value of any kind.
    GameScene* enterWithCatnip(int lives, const std::string& catnipJson, bool draw = false, int stageNumber = 1)
    {
        installUser(R"({"udid":")" + udid + R"(","my_vezu":"mike","play_data":[],"life_num":)" + std::to_string(lives) +
                    R"(,"matatabi_num":)" + catnipJson + "}");
        harness().setNoDraw(!draw);
        stage = enterStage(stageNumber);
        if (stage) stage->clearSpotLight(true);
        return stage;
    }

    // Over the stage as its Parts add popups: z 4, from below, through the shared queue, and
    // run until it has risen.
    template <class T>
    T* present(T* popup, int z = 4)
    {
        kept.emplace_back(popup);
        popup->ignoreAnchorPointForPosition(false);
        popup->setAnchorPoint(engine::Point(0.5f, 0.5f));
        popup->setDelegate(stage);
        const engine::Size win = engine::Director::getInstance()->getWinSize();
        popup->setPosition(engine::Point(win.width * 0.5f, -2 * popup->getContentSize().height));
        stage->addChild(popup, z);
        popup->show(createPopupShowActionBM(popup), true);
        settle();
        return popup;
    }
    void settle(int frames = 90) { run(frames); }
    // Steps until the condition holds, each frame after the server's reply in flight has come
    // in, then a few more.
    bool settleUntil(const std::function<bool()>& done, int frames = 600)
    {
        for (int i = 0; i < frames && !done(); ++i) {
            engine::HttpClient::getInstance()->waitUntilIdle();
            run(1);
        }
        run(5);
        return done();
    }

    // A press of a button of that tag, as the popup's menu hands it over.
    void press(tavishe::SimplePopup* popup, int tag)
    {
        engine::MenuItem* item = engine::MenuItem::create();
        item->setTag(tag);
        stage->onSimplePopupMenuTouched(popup, item);
    }

    // The stage's popups of class T, in child order.
    template <class T>
    std::vector<T*> popupsOf() const
    {
        std::vector<T*> found;
        if (stage && stage->getChildren())
            for (engine::Object* o : *stage->getChildren())
                if (auto* p = dynamic_cast<T*>(o)) found.push_back(p);
        return found;
    }

    static std::string runningName() { return testsupport::runningSceneName(); }
    static std::vector<std::string>& madeScenes() { return testsupport::madeScenes(); }
    static engine::Scene* namedScene(const std::string& name) { return testsupport::namedScene(name); }

    std::string udid;  // of the seeded player
    SceneDestinations linked;
    GameScene* stage = nullptr;
    std::vector<engine::Ref<tavishe::SimplePopup>> kept;
};

}  // namespace stagetest
