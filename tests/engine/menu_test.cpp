// Menus: touch tracking, item hit tests, visibility, registration, alignment; sprite,
// image and toggle items.

#include <functional>

#include "engine/director/Director.h"
#include "engine/gl/Capture.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Counts menu activations and remembers the sender.
class Target : public Object {
public:
    void onItem(Object* sender)
    {
        ++activations;
        this->sender = sender;
        // The index is read inside the callback, so the list shows which state the toggle was in
        // when its handler ran, not afterwards.
        if (auto* toggle = dynamic_cast<MenuItemToggle*>(sender)) indexSeen.push_back(toggle->getSelectedIndex());
        // Runs last, so the count and sender are already stored when the hook tears down the menu
        // that is calling.
        if (then) then();
    }
    int activations = 0;
    Object* sender = nullptr;
    std::vector<unsigned> indexSeen;
    std::function<void()> then;
};

// Lowest-priority handler: gets every touch no menu claimed.
class FallThrough : public TargetedTouchDelegate {
public:
    // The comma expression counts the touch first and then returns true to claim it.
    bool ccTouchBegan(Touch*) override { return ++touches, true; }
    int touches = 0;
};

// The position is the item's centre: a 100 × 100 item at (200, 200) covers 150 to 250 on both
// axes. The target may be null for items that need no callback of their own.
MenuItem* plainItem(Target* target, Point at, Size size = Size(100, 100))
{
    MenuItem* item = MenuItem::create(target, sel(&Target::onItem));
    item->setContentSize(size);
    item->setPosition(at);
    return item;
}

class MenuTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        target = adoptRef(new Target());
        scene = Scene::create();
        parent = Node::create();
        scene->addChild(parent);
        item = plainItem(target.get(), Point(200, 200));  // covers 150..250
        // The nullptr ends the variable-length item list.
        menu = Menu::create(item, nullptr);
        parent->addChild(menu);
        director()->runWithScene(scene);
        step();
        // Lower numbers are asked first, so at 1000 this delegate comes after the menu at -128 and
        // sees a touch only if the menu lets it pass.
        director()->getTouchDispatcher()->addTargetedDelegate(&fallThrough, 1000, true);
    }
    void TearDown() override
    {
        // The delegate is a plain member of the fixture, so it has to leave the dispatcher before
        // the fixture is destroyed.
        director()->getTouchDispatcher()->removeDelegate(&fallThrough);
        EngineLogicTest::TearDown();
    }

public:  // the case table reaches in
    Ref<Target> target;
    FallThrough fallThrough;
    // These raw pointers own nothing; the running scene's tree keeps the nodes alive. A test that
    // detaches a node and goes on using it has to hold a Ref, as the removal tests do with the
    // menu.
    Scene* scene = nullptr;
    Node* parent = nullptr;
    Menu* menu = nullptr;
    MenuItem* item = nullptr;
};

struct Gesture {
    // A gesture is a list of these steps, all sent with touch id 1.
    enum Kind { kBegin, kMove, kEnd, kCancel } kind;
    Point at;
};

struct MenuCase {
    const char* what;
    // Changes the fixture before the gesture starts; null leaves the menu, its ancestors and the
    // item visible and enabled.
    std::function<void(MenuTest&)> setup;
    std::vector<Gesture> gestures;
    // Whether the menu takes the touch at its begin. This also decides if the item is highlighted
    // and if the touch falls through.
    bool claimed;
    int activations;
};

TEST_F(MenuTest, TouchesOnAMenuClaimTrackAndActivateAsTheStateAllows)
{
    const Point on(200, 200), off(500, 500);
    // The claim is decided at begin and needs an enabled, visible menu with visible ancestors,
    // plus an enabled, visible item under the finger. The activation depends on where the finger
    // is at the end. The last row hits (250, 150), a corner of the item's 150 to 250 box, so the
    // bounds count as inside.
    const MenuCase cases[] = {
        {"tap on an enabled item", nullptr, {{Gesture::kBegin, on}, {Gesture::kEnd, on}}, true, 1},
        {"move off, then end", nullptr, {{Gesture::kBegin, on}, {Gesture::kMove, off}, {Gesture::kEnd, off}}, true, 0},
        {"move off and back", nullptr,
         {{Gesture::kBegin, on}, {Gesture::kMove, off}, {Gesture::kMove, on}, {Gesture::kEnd, on}}, true, 1},
        {"cancel", nullptr, {{Gesture::kBegin, on}, {Gesture::kCancel, on}}, true, 0},
        {"disabled menu", [](MenuTest& t) { t.menu->setEnabled(false); },
         {{Gesture::kBegin, on}, {Gesture::kEnd, on}}, false, 0},
        {"invisible parent", [](MenuTest& t) { t.parent->setVisible(false); },
         {{Gesture::kBegin, on}, {Gesture::kEnd, on}}, false, 0},
        {"invisible grandparent", [](MenuTest& t) { t.scene->setVisible(false); },
         {{Gesture::kBegin, on}, {Gesture::kEnd, on}}, false, 0},
        {"invisible menu", [](MenuTest& t) { t.menu->setVisible(false); },
         {{Gesture::kBegin, on}, {Gesture::kEnd, on}}, false, 0},
        {"disabled item", [](MenuTest& t) { t.item->setEnabled(false); },
         {{Gesture::kBegin, on}, {Gesture::kEnd, on}}, false, 0},
        {"invisible item", [](MenuTest& t) { t.item->setVisible(false); },
         {{Gesture::kBegin, on}, {Gesture::kEnd, on}}, false, 0},
        {"beside every item", nullptr, {{Gesture::kBegin, off}, {Gesture::kEnd, off}}, false, 0},
        {"edge of the item", nullptr, {{Gesture::kBegin, Point(250, 150)}, {Gesture::kEnd, Point(250, 150)}}, true, 1},
    };
    for (const MenuCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All rows share one menu, so anything an earlier setup switched off is restored and both
        // counters go back to 0 before the next setup runs.
        menu->setEnabled(true);
        // The casts give the braced list a single element type, Node*, which the compiler needs to
        // deduce it.
        for (Node* n : {static_cast<Node*>(scene), parent, static_cast<Node*>(menu), static_cast<Node*>(item)})
            n->setVisible(true);
        item->setEnabled(true);
        target->activations = 0;
        fallThrough.touches = 0;
        if (c.setup) c.setup(*this);
        for (const Gesture& g : c.gestures) {
            switch (g.kind) {
            case Gesture::kBegin:
                harness().touchBegin(1, g.at);
                EXPECT_EQ(item->isSelected(), c.claimed);
                EXPECT_EQ(menu->getState(), c.claimed ? Menu::kStateTrackingTouch : Menu::kStateWaiting);
                break;
            case Gesture::kMove:
                harness().touchMove(1, g.at);
                // Comparing with the item's centre is enough, since the moves in the table go only
                // to that point or off the item, and only in rows where the menu claimed the
                // touch.
                EXPECT_EQ(item->isSelected(), g.at == on);
                break;
            case Gesture::kEnd: harness().touchEnd(1, g.at); break;
            case Gesture::kCancel: harness().touchCancel(1, g.at); break;
            }
        }
        // A claimed touch is swallowed and must not reach the low-priority delegate, while an
        // unclaimed one must reach it once.
        EXPECT_EQ(fallThrough.touches, c.claimed ? 0 : 1);
        EXPECT_EQ(target->activations, c.activations);
        // However the gesture went, the menu must end up idle with no item left highlighted.
        EXPECT_FALSE(item->isSelected());
        EXPECT_EQ(menu->getState(), Menu::kStateWaiting);
        if (c.activations) {
            EXPECT_EQ(target->sender, item);
        }
    }
}

TEST_F(MenuTest, TheTopmostItemUnderTheFingerWins)
{
    // This item covers x 170 to 270 and the first one 150 to 250, so a tap at x 210 lies in both
    // and only the stacking order decides.
    MenuItem* over = plainItem(target.get(), Point(220, 200));
    menu->addChild(over);
    harness().tap(1, Point(210, 200));
    EXPECT_EQ(target->sender, over) << "added later, drawn on top";
    over->setZOrder(-1);
    harness().tap(1, Point(210, 200));
    EXPECT_EQ(target->sender, item) << "a lower z sits underneath";
}

TEST_F(MenuTest, HitTestsHappenInTheItemsOwnSpace)
{
    item->setScale(2);  // now covers 100..300
    // At double scale the half-width is 100 instead of 50, so (280, 120) is now inside though it
    // missed the unscaled box.
    harness().tap(1, Point(280, 120));
    EXPECT_EQ(target->activations, 1);
    item->setScale(1);
    item->setRotation(45);
    // Turned by 45 degrees, the corners reach about 70.7 from the centre along the axes. The point
    // (250, 250) is 70.7 away along the diagonal, where the item ends at 50, so it misses and the
    // count stays at 1.
    harness().tap(1, Point(250, 250));  // inside the box, outside the diamond
    EXPECT_EQ(target->activations, 1);
}

TEST_F(MenuTest, MenusRegisterSwallowingAtMinus128WhileRunning)
{
    TouchDispatcher* td = director()->getTouchDispatcher();
    EXPECT_EQ(menu->getTouchPriority(), kMenuHandlerPriority);
    EXPECT_TRUE(td->isRegistered(static_cast<TargetedTouchDelegate*>(menu)));
    EXPECT_EQ(td->getPriority(menu), -128);
    // The new priority shows up in the dispatcher straight away, with no need to take the menu off
    // the stage and put it back.
    menu->setTouchPriority(-130);
    EXPECT_EQ(td->getPriority(menu), -130);
    // Unregistering alone is enough to silence the item; the tap below lands on it without a
    // callback.
    menu->setTouchEnabled(false);
    EXPECT_FALSE(td->isRegistered(static_cast<TargetedTouchDelegate*>(menu)));
    harness().tap(1, Point(200, 200));
    EXPECT_EQ(target->activations, 0);
    menu->setTouchEnabled(true);
    // Keeps the menu alive past removeFromParent, because the last check still uses the pointer.
    Ref<Menu> keep(menu);
    menu->removeFromParent();
    EXPECT_FALSE(td->isRegistered(static_cast<TargetedTouchDelegate*>(menu)));
}

TEST_F(MenuTest, AMenuIsPlacedAtTheOriginAndFillsTheWindow)
{
    EXPECT_EQ(menu->getPosition(), Point(0, 0));
    EXPECT_EQ(menu->getAnchorPoint(), Point(0, 0));
    EXPECT_TRUE(menu->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(menu->getContentSize(), Size(640, 1136));
    // An empty array still yields a valid menu with no children, not a null result.
    Menu* empty = Menu::createWithArray(Array::create());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    // Made without the factory, so the reference from new belongs to the test and is given back by
    // release.
    auto* made = new Menu();
    EXPECT_TRUE(made->init());
    made->release();
}

TEST_F(MenuTest, AnItemMayRemoveItsMenuFromTheTree)
{
    // The hook removes the menu and its item while that menu is still handling the end of the
    // touch, so the menu must get through losing its place in the tree during its own callback.
    target->then = [this] { parent->removeAllChildren(); };
    harness().tap(1, Point(200, 200));
    EXPECT_EQ(target->activations, 1);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    // Nothing is left at that point to take a second tap, so the count does not move.
    harness().tap(1, Point(200, 200));
    EXPECT_EQ(target->activations, 1);
}

TEST_F(MenuTest, LeavingTheStageMidTouchResetsTheMenu)
{
    Ref<Menu> keep(menu);
    harness().touchBegin(1, Point(200, 200));
    // Passing false detaches the menu without cleaning it up, as it goes back on the stage further
    // down.
    menu->removeFromParentAndCleanup(false);
    EXPECT_EQ(menu->getState(), Menu::kStateWaiting);
    EXPECT_FALSE(item->isSelected());
    // The end of the interrupted touch arrives after the reset and must not activate anything. The
    // single activation counted at the end comes from the new touch with id 2.
    harness().touchEnd(1, Point(200, 200));
    parent->addChild(menu);
    harness().tap(2, Point(200, 200));
    EXPECT_EQ(target->activations, 1);
}

TEST_F(MenuTest, ItemsAlignAroundTheMenusOrigin)
{
    MenuItem* small = plainItem(target.get(), Point(), Size(40, 50));
    menu->addChild(small);
    menu->alignItemsVertically();  // heights 100 and 50, padding 5
    // The column is 100 + 5 + 50 = 155 high and runs from 77.5 down to -77.5. The first centre is
    // 77.5 - 50 = 27.5, and the second is 77.5 - 105 - 25 = -52.5.
    EXPECT_EQ(item->getPosition(), Point(0, 27.5f));
    EXPECT_EQ(small->getPosition(), Point(0, -52.5f));
    menu->alignItemsHorizontallyWithPadding(10);  // widths 100 and 40
    // The row is 100 + 10 + 40 = 150 wide and starts at -75. The centres are -75 + 50 = -25 and
    // -75 + 110 + 20 = 55.
    EXPECT_EQ(item->getPosition(), Point(-25, 0));
    EXPECT_EQ(small->getPosition(), Point(55, 0));
}

// ---- items ----------------------------------------------------------------------------------

TEST_F(MenuTest, AToggleAdvancesBeforeItCallsTheHandler)
{
    // The two states have no target of their own, so the calls counted here come from the toggle.
    MenuItem* off = plainItem(nullptr, Point(), Size(80, 40));
    MenuItem* on = plainItem(nullptr, Point(), Size(60, 30));
    MenuItemToggle* toggle = MenuItemToggle::createWithTarget(target.get(), sel(&Target::onItem), off, on, nullptr);
    ASSERT_NE(toggle, nullptr);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getContentSize(), Size(80, 40));
    toggle->setPosition(Point(400, 600));
    menu->addChild(toggle);
    harness().tap(1, Point(400, 600));
    harness().tap(1, Point(400, 600));
    // The toggle starts at index 0. The first tap moves it to 1 and the second wraps back to 0,
    // and the handler sees the new index each time.
    EXPECT_EQ(target->indexSeen, (std::vector<unsigned>{1, 0}));
    toggle->setSelectedIndex(1);
    EXPECT_EQ(toggle->selectedItem(), on);
    EXPECT_EQ(toggle->getContentSize(), Size(60, 30));
    // Only the selected state is a child of the toggle, and the toggle takes its size from it, so
    // switching swaps the child and changes the content size.
    EXPECT_EQ(on->getParent(), toggle);
    EXPECT_EQ(off->getParent(), nullptr);
    toggle->setEnabled(false);
    // The switch must reach every state, including the one that currently has no parent.
    EXPECT_FALSE(off->isEnabled());
    EXPECT_FALSE(on->isEnabled());
}

TEST_F(MenuTest, EnablingAnItemLeavesItsSelectedFlag)
{
    item->selected();
    item->setEnabled(false);
    // The highlight and the enabled flag are separate: disabling neither clears the one nor lets
    // activate through.
    EXPECT_TRUE(item->isSelected());
    item->activate();
    EXPECT_EQ(target->activations, 0) << "a disabled item does not call back";
    item->setEnabled(true);
    item->activate();
    EXPECT_EQ(target->activations, 1);
    // The rectangle is in the parent's space: the centre at 200 less half of 100 gives 150.
    EXPECT_EQ(item->rect(), Rect(150, 150, 100, 100));
}

class SpriteItemTest : public EngineTest {
protected:
    // Coloured images of the given size (no texture: the item only needs nodes).
    static NodeRGBA* image(Size size)
    {
        NodeRGBA* n = NodeRGBA::create();
        n->setContentSize(size);
        return n;
    }
};

TEST_F(SpriteItemTest, ImagesShowByStateAndEnabledness)
{
    struct Case {
        const char* what;
        bool withDisabled;
        bool enabled;
        bool select;
        // Which of the three images is expected to be visible. At most one shows at a time, and a
        // disabled item without its own image falls back to the normal one.
        bool normal, selected, disabled;
    };
    const Case cases[] = {
        {"enabled", true, true, false, true, false, false},
        {"enabled, pressed", true, true, true, false, true, false},
        {"disabled with a disabled image", true, false, false, false, false, true},
        {"disabled without one", false, false, false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeRGBA *n = image(Size(100, 40)), *s = image(Size(100, 40)), *d = c.withDisabled ? image(Size(100, 40)) : nullptr;
        MenuItemSprite* item = MenuItemSprite::create(n, s, d);
        item->setEnabled(c.enabled);
        if (c.select) item->selected();
        EXPECT_EQ(n->isVisible(), c.normal);
        EXPECT_EQ(s->isVisible(), c.selected);
        if (d) {
            EXPECT_EQ(d->isVisible(), c.disabled);
        }
        // Releasing hides the pressed image in every row, including those where the item was never
        // pressed or is disabled.
        item->unselected();
        EXPECT_FALSE(s->isVisible());
    }
    NodeRGBA* n = image(Size(10, 10));
    MenuItemSprite* noSelected = MenuItemSprite::create(n, nullptr);
    noSelected->selected();
    EXPECT_TRUE(n->isVisible()) << "without a selected image the normal one stays";
}

TEST_F(SpriteItemTest, ImageSettersAddChildrenWithoutReanchoring)
{
    NodeRGBA* n = image(Size(120, 60));
    n->setAnchorPoint(Point(0.5f, 0.5f));
    // Half of 120 × 60, so the centred image fills the item exactly. The setter must leave both
    // anchor and position as the caller chose them.
    n->setPosition(Point(60, 30));
    NodeRGBA* s = image(Size(10, 10));
    MenuItemSprite* item = MenuItemSprite::create(n, s);
    EXPECT_EQ(n->getAnchorPoint(), Point(0.5f, 0.5f));
    EXPECT_EQ(n->getPosition(), Point(60, 30));
    EXPECT_EQ(item->getContentSize(), Size(120, 60)) << "the normal image sizes the item";
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::kNormalTag), n);
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::kSelectedTag), s);
    NodeRGBA* d = image(Size(10, 10));
    item->setDisabledImage(d);
    EXPECT_EQ(item->getChildByTag(MenuItemSprite::kDisabledTag), d);
    NodeRGBA* replacement = image(Size(30, 20));
    // The swap takes the old image off the item, so a reference is held to check its parent
    // afterwards.
    Ref<NodeRGBA> old(n);
    item->setNormalImage(replacement);
    EXPECT_EQ(old->getParent(), nullptr);
    EXPECT_EQ(item->getNormalImage(), replacement);
    EXPECT_EQ(item->getContentSize(), Size(30, 20));
    // Colour and opacity set on the item are passed on to all its images, including the
    // replacement and the hidden ones.
    item->setColor(Color3B(166, 166, 166));
    item->setOpacity(100);
    for (NodeRGBA* img : {replacement, s, d}) {
        EXPECT_EQ(img->getColor(), Color3B(166, 166, 166));
        EXPECT_EQ(img->getOpacity(), 100);
    }
}

// Keeps its images to itself, as a batch-drawn button would.
class OwnImagesItem : public MenuItemSprite {
public:
    // Stores the image without adding it as a child, which is how the test tells whether the
    // override was used.
    void setNormalImage(Node* image) override { m_normal = image; }
    Node* getNormalImage() const override { return m_normal.get(); }
    void setSelectedImage(Node* image) override { m_selected = image; }
    Node* getSelectedImage() const override { return m_selected.get(); }
    void setDisabledImage(Node*) override {}
    Node* getDisabledImage() const override { return nullptr; }
    // With no parent holding the images, these references are what keep them alive.
    Ref<Node> m_normal, m_selected;
};

TEST_F(SpriteItemTest, InitGoesThroughTheVirtualImageSetters)
{
    auto item = adoptRef(new OwnImagesItem());
    NodeRGBA *n = image(Size(10, 10)), *s = image(Size(10, 10));
    ASSERT_TRUE(item->initWithNormalSprite(n, s, nullptr, nullptr, nullptr));
    // Any child here would mean that init had gone round the overrides and attached the images
    // itself.
    EXPECT_EQ(item->getChildrenCount(), 0u);
    EXPECT_EQ(item->getNormalImage(), n);
    // Visibility still switches, though the images are not children, so the item has to find them
    // through the virtual getters.
    item->selected();
    EXPECT_FALSE(n->isVisible());
    EXPECT_TRUE(s->isVisible());
}

TEST_F(SpriteItemTest, ImageItemsLoadTheirFilesAnchoredAtTheOrigin)
{
    const std::string path = ::testing::TempDir() + "menu_item_normal.png";
    // Four bytes per pixel for 64 × 32 pixels, each set to 200. The item must later report this
    // same size.
    ASSERT_TRUE(writePNG(path, 64, 32, std::vector<uint8_t>(64 * 32 * 4, 200)));
    MenuItemImage* item = MenuItemImage::create(path, path);
    ASSERT_NE(item, nullptr);
    Node* normal = item->getNormalImage();
    ASSERT_NE(normal, nullptr);
    // Images loaded from files have their lower-left corner at the item's origin, unlike images
    // passed in by the caller, which keep their own anchor.
    EXPECT_EQ(normal->getAnchorPoint(), Point(0, 0));
    EXPECT_EQ(normal->getPosition(), Point(0, 0));
    EXPECT_EQ(item->getContentSize(), Size(64, 32));
    EXPECT_NE(item->getSelectedImage(), nullptr);
    // A missing normal image makes creation fail even when the selected image can be loaded.
    // Creating an item with no paths at all, as below, still succeeds.
    EXPECT_EQ(MenuItemImage::create(::testing::TempDir() + "no_such_button.png", path), nullptr);
    ASSERT_NE(MenuItemImage::create(), nullptr);
}

}  // namespace
