#pragma once
// The map's popups as the world map opens them: the popup test scene, plus the map's standard
// presentation (centre anchor, z 1, below the window, the queued rise to the middle), taps on
// a point of a node, and screenshots checked for the frame's colour where the popup should be.

#include <string>
#include <utility>

#include "PopupTestScene.h"
#include "core/helpers/CommonHelpers.h"
#include "engine/actions/ActionEase.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "support/Pixels.h"

namespace popuptest {

// The colour the frames "small_pop.png" and "big_pop.png" are drawn in.
const engine::Color4B kFrameColour(0xff, 0xf4, 0xe0, 255);

class MapPopupTest : public PopupTest {
protected:
    // The map's standard presentation, then frames until the rise has ended.
    void presentAsMap(tavishe::SimplePopup* popup)
    {
        popup->ignoreAnchorPointForPosition(false);
        popup->setAnchorPoint(engine::Point(0.5f, 0.5f));
        popup->setDelegate(opener);
        opener->addChild(popup, 1);
        popup->setPosition(engine::Point(winSize().width * 0.5f, -2 * popup->getContentSize().height));
        popup->show(createPopupShowActionBM(popup), true);
        for (int i = 0; i < 240 && (popup->getIsShowActionRunning() || !popup->getIsShowing()); ++i) step();
        step();
    }

    // A popup made and initialised with the arguments, presented as the map does.
    template <class T, class... Args>
    T* openAsMap(Args&&... args)
    {
        auto* popup = new T();
        EXPECT_TRUE(popup->init(std::forward<Args>(args)...));
        presentAsMap(popup);
        popup->release();
        return popup;
    }

    // The map's close of a popup: the back key's downward dismissal, queued.
    static void dismissAsMap(tavishe::SimplePopup* popup) { popup->dismiss(createPopupDismissActionMB(popup), true); }

    // A finger down and up at fractions (fx, fy) of the node's own box.
    static void tapAt(engine::Node* node, float fx, float fy)
    {
        const engine::Size s = node->getContentSize();
        const engine::Point p = node->convertToWorldSpace(engine::Point(s.width * fx, s.height * fy));
        harness().touchBegin(1, p);
        harness().touchEnd(1, p);
    }

    // Saves the window and checks that the frame shows at (fx, fy) of the popup's box.
    void shoot(const std::string& name, engine::Node* popup, float fx, float fy)
    {
        step();
        EXPECT_TRUE(harness().savePNG(shotPath(name)));
        if (!hasResources) return;
        const engine::Size s = popup->getContentSize();
        const engine::Point p = popup->convertToWorldSpace(engine::Point(s.width * fx, s.height * fy));
        testsupport::Pixels pixels = testsupport::readScreen();
        EXPECT_TRUE(testsupport::nearRgb(pixels.at(int(p.x), int(p.y)), kFrameColour, 2)) << name;
    }

    // Whether the sprite shows the picture of that file.
    static bool shows(engine::Node* node, const char* file)
    {
        auto* sprite = dynamic_cast<engine::Sprite*>(node);
        return sprite && sprite->getTexture() && sprite->getTexture() == engine::TextureCache::getInstance()->addImage(file);
    }

    // The node's box in its parent's space.
    static engine::Rect box(engine::Node* node) { return node->boundingBox(); }
};

}  // namespace popuptest

using popuptest::MapPopupTest;
using popuptest::kFrameColour;
