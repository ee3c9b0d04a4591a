#pragma once
// Fixture of the stage detail tests: the popup opened as the map opens it (one content width to
// the left, slid in by the shared queue), the local game server in-process, the Facebook
// stand-in, and finders for the popup's pictures and digit labels.

#include <string>
#include <vector>

#include "PopupServerTest.h"
#include "core/CCJson.h"
#include "core/LocalServerTest.h"
#include "engine/actions/ActionEase.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "engine/menus/Menu.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "platform/desktop/FacebookStandIn.h"
#include "popups/StageDetailLayer.h"

namespace popuptest {

class StageDetailTest : public PopupServerTest {
protected:
    void SetUp() override
    {
        PopupServerTest::SetUp();
        VeskFacebookAgent::purgeInstance();
    }
    void TearDown() override
    {
        VeskFacebookAgent::purgeInstance();
        PopupServerTest::TearDown();
    }

    static platform::desktop::FacebookStandIn& fb() { return java().facebook(); }

    // The map's way: lastSelectedStageTag first, then init, then the slide in from the left.
    StageDetailLayer* openDetail(unsigned tapped, unsigned initStage = 0)
    {
        lastSelectedStageTag->setValue(static_cast<int32_t>(tapped));
        auto* popup = new StageDetailLayer();
        EXPECT_TRUE(popup->init(initStage ? initStage : tapped));
        popup->setAnchorPoint(engine::Point(0.5f, 0.5f));
        popup->setDelegate(opener);
        opener->addChild(popup, 1);
        popup->release();
        popup->setPosition(engine::Point(-popup->getContentSize().width, popup->getPositionY()));
        // The map shrinks a popup whose close button would reach into the top 95 units.
        engine::Node* close = popup->getMenu()->getChildByTag(StageDetailLayer::kCloseTag);
        while (tavishe::getNodeWorldRect(close).getMaxY() > winSize().height - 95 && popup->getScale() > 0.7f)
            popup->setScale(popup->getScale() - 0.025f);
        popup->show(createPopupShowActionLM(popup), true);
        EXPECT_TRUE(pumpUntil([&] { return !popup->getIsShowActionRunning() && popup->getIsShowing(); }));
        step();
        return popup;
    }

    static void setMe(const std::string& json)
    {
        auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString("[" + json + "]"));
        engine::safeRelease(dictionaryFBMe);
        dictionaryFBMe = rows ? dynamic_cast<engine::Dictionary*>(rows->firstObject()) : nullptr;
        engine::safeRetain(dictionaryFBMe);
    }

    // Sprites of the popup's tree that show that file.
    static std::vector<engine::Sprite*> spritesOf(engine::Node* root, const char* file)
    {
        std::vector<engine::Sprite*> out;
        engine::Texture* t = engine::TextureCache::getInstance()->addImage(file);
        if (!t) return out;
        for (engine::Object* o : *tavishe::getAllNodesFromRoot(root)) {
            auto* s = dynamic_cast<engine::Sprite*>(o);
            if (s && s->getTexture() == t) out.push_back(s);
        }
        return out;
    }
    // The texts of every digit label in the tree.
    static std::vector<std::string> digitTexts(engine::Node* root)
    {
        std::vector<std::string> out;
        for (engine::Object* o : *tavishe::getAllNodesFromRoot(root))
            if (auto* l = dynamic_cast<tavishe::ScoreLabel*>(o)) out.push_back(l->getString());
        return out;
    }
    static bool has(const std::vector<std::string>& texts, const std::string& t)
    {
        return std::find(texts.begin(), texts.end(), t) != texts.end();
    }
    static int earnedPaws(engine::Node* popup)
    {
        return static_cast<int>(spritesOf(popup, "stage_kaisi_clear_popnai_nikukyuu_kakutoku.png").size());
    }
    static int unearnedPaws(engine::Node* popup)
    {
        return static_cast<int>(spritesOf(popup, "stage_kaisi_clear_popnai_nikukyuu_mikakutoku.png").size());
    }
};

}  // namespace popuptest

using popuptest::StageDetailTest;
