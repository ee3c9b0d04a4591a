#pragma once
// The opener of the popups under test: a layer in a running scene that is every popup's delegate
// (and the shop's owner) and records each call it gets, in order, as a short text such as
// "menu 3" or "showFinished". The fixture builds on the way-in fixture (resources, search paths,
// stand-ins) and presents popups as the world map does.

#include <filesystem>
#include <string>
#include <vector>

#include "core/BootFixture.h"
#include "core/helpers/CommonHelpers.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sound/SoundBackend.h"
#include "engine/sound/SoundEngine.h"
#include "library/popup/SimplePopup.h"
#include "popups/ShopLayerDelegate.h"

namespace popuptest {

class PopupTestScene : public engine::Layer, public tavishe::SimplePopupDelegate, public ShopLayerDelegate {
public:
    void onSimplePopupMenuTouched(tavishe::SimplePopup*, engine::MenuItem* item) override
    {
        calls.push_back("menu " + std::to_string(item ? item->getTag() : -1));
    }
    void onSimplePopupShow(tavishe::SimplePopup*, float) override { calls.push_back("show"); }
    void onSimplePopupShowFinished(tavishe::SimplePopup*) override { calls.push_back("showFinished"); }
    void onSimplePopupDismiss(tavishe::SimplePopup*, float) override { calls.push_back("dismiss"); }
    void onSimplePopupDismissFinished(tavishe::SimplePopup*) override { calls.push_back("dismissFinished"); }
    void onSimplePopupKeyBackClicked(tavishe::SimplePopup*) override { calls.push_back("back"); }
    void onSimplePopupTouchBegan(tavishe::SimplePopup*, engine::Touch*) override { calls.push_back("touch"); }
    void onShopLayerTapjoyStarted(ShopLayer*) override { calls.push_back("tapjoyStarted"); }
    void onShopLayerTapjoyFinished(ShopLayer*) override { calls.push_back("tapjoyFinished"); }

    std::vector<std::string> calls;
};

class PopupTest : public BootTest {
protected:
    void SetUp() override
    {
        BootTest::SetUp();
        sound = static_cast<engine::RecordingSoundBackend*>(
            engine::SoundEngine::getInstance()->setBackend(std::make_unique<engine::RecordingSoundBackend>()));
        SoundManager::getInstance()->setEffect("Sounds/button_cat_like1a.ogg", "button_cat_like1a", 0.25f, 0.0625f);
        engine::Scene* s = engine::Scene::create();
        opener = new PopupTestScene();
        opener->init();
        opener->autorelease();
        s->addChild(opener);
        director()->runWithScene(s);
        step();
    }

    void TearDown() override
    {
        tavishe::SimplePopupActionManager::purgeForTests();
        BootTest::TearDown();
    }

    // As the map's standard presentation does, without the slide: the popup centred on the
    // window, shown at once, and the frames run until its show has finished.
    void present(tavishe::SimplePopup* popup, int tag = -1)
    {
        popup->ignoreAnchorPointForPosition(false);
        popup->setAnchorPoint(engine::Point(0.5f, 0.5f));
        popup->setDelegate(opener);
        opener->addChild(popup, 1, tag);
        popup->setPosition(engine::Point(winSize().width * 0.5f, winSize().height * 0.5f));
        popup->show(nullptr, false);
        run(3);
    }

    // A finger down and up on the middle of the node as it shows on the window.
    static void tap(engine::Node* node, int id = 1)
    {
        const engine::Size s = node->getContentSize();
        const engine::Point p = node->convertToWorldSpace(engine::Point(s.width * 0.5f, s.height * 0.5f));
        harness().touchBegin(id, p);
        harness().touchEnd(id, p);
    }

    // Where the screens' pictures go: outside the source tree, kept after the run.
    static std::string shotPath(const std::string& name)
    {
        std::filesystem::path dir = std::filesystem::temp_directory_path() / "neko-popup-screenshots";
        std::filesystem::create_directories(dir);
        return (dir / name).string();
    }

    // The number of tap sounds the menus played.
    size_t tapSounds() const { return sound->count("playEffect"); }

    PopupTestScene* opener = nullptr;
    engine::RecordingSoundBackend* sound = nullptr;
};

}  // namespace popuptest

using popuptest::PopupTest;
using popuptest::PopupTestScene;
