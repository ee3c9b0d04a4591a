/*
 * Drives menu items and menus and reads back what a user would see or trigger: buttons that scale,
 * darken or fade when pressed, a radio menu that keeps one choice, a helper that switches the
 * menus of a whole tree, and an item whose pictures live in a batch node. Tests call selected and
 * unselected directly or send touches through the harness. A button tells its listener of press
 * and release, while its target is called on activation, so the two are recorded apart. Animations
 * advance with frames, so animated buttons are put into the scene and stepped with run.
 */
#include <string>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/NodeRGBA.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteBatchNode.h"
#include "engine/textures/Image.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCMenuItemSpriteRendererBatchNode.h"
#include "library/ui/CCRadioMenu.h"
#include "support/EngineTest.h"
#include "support/SceneTest.h"

using namespace engine;
using namespace tavishe;

namespace {

// Writes one letter per report into a string, so a single comparison such as "SU" checks the
// number and the order of the calls.
class Listener : public CCMenuItemSpriteStatusListenerDelegate {
public:
    void onCCMenuItemSpriteStatusListener_Selected(CCMenuItemSpriteStatusListener*) override { log += "S"; }
    void onCCMenuItemSpriteStatusListener_UnSelected(CCMenuItemSpriteStatusListener*) override { log += "U"; }
    std::string log;
};

// Records the tag of each activated item. The sender arrives as a plain Object and is cast to
// Node, so only nodes may use this as their target.
class Presses : public Object {
public:
    void pressed(Object* sender) { order.push_back(static_cast<Node*>(sender)->getTag()); }
    std::vector<int> order;
};

// The caller's way of building a button: createAutoreleased with the sprite-item init.
template <class T>
T* makeButton(Node* normal, Listener* listener = nullptr)
{
    // Only the normal picture is given, with no selected or disabled one and no target, so a press
    // can show only in what the button does to that picture.
    auto* b = createAutoreleased<T>(&T::initWithNormalSprite, normal, nullptr, nullptr, nullptr, nullptr);
    b->setStatusListener(listener);
    return b;
}

class ButtonTest : public LogicSceneTest {
protected:
    // A running picture, so its actions are stepped.
    NodeRGBA* picture()
    {
        // An RGBA node has scale, colour and opacity, so the same picture serves the scaling,
        // darkening and fading buttons. The size makes it large enough to touch.
        NodeRGBA* n = NodeRGBA::create();
        n->setContentSize(Size(100, 50));
        return n;
    }
};

}  // namespace

TEST_F(ButtonTest, PlainListenerShowsTheSelectedPictureAndReports)
{
    Listener listener;
    Node* normal = picture();
    Node* selectedPicture = picture();
    auto* b = createAutoreleased<CCMenuItemSpriteStatusListener>(&CCMenuItemSpriteStatusListener::initWithNormalSprite,
                                                                 normal, selectedPicture, nullptr, nullptr, nullptr);
    b->setStatusListener(&listener);
    b->selected();
    EXPECT_TRUE(b->isSelected());
    EXPECT_TRUE(selectedPicture->isVisible());
    EXPECT_FALSE(normal->isVisible());
    b->unselected();
    EXPECT_FALSE(b->isSelected());
    EXPECT_TRUE(normal->isVisible());
    EXPECT_EQ(listener.log, "SU");
}

// Follows one press cut short and one that runs to its end. Frames last 1/60 s: the press takes
// 0.75 s, and the release half of that, 0.375 s.
TEST_F(ButtonTest, ElasticButtonPressAndRelease)
{
    Listener listener;
    Node* normal = picture();
    Node* selectedPicture = picture();
    auto* b = createAutoreleased<CCMenuItemElasticButton>(&CCMenuItemElasticButton::initWithNormalSprite, normal,
                                                          selectedPicture, nullptr, nullptr, nullptr);
    b->setStatusListener(&listener);
    scene->addChild(b);
    EXPECT_FLOAT_EQ(b->getSelectedScale(), 0.85f);
    EXPECT_FLOAT_EQ(b->getNormalScale(), 1.0f);
    EXPECT_FLOAT_EQ(b->getDuration(), 0.75f);

    b->selected();
    EXPECT_TRUE(b->isSelected());
    EXPECT_FALSE(selectedPicture->isVisible());  // never the selected picture
    // The press has only started its animation, and no frame has run yet, so the scale is still 1.
    EXPECT_FLOAT_EQ(normal->getScale(), 1.0f);
    run(10);
    EXPECT_NE(normal->getScale(), 1.0f);  // on its way
    // Released mid-press: the press animation stops, the picture jumps to 0.85.
    b->unselected();
    EXPECT_FLOAT_EQ(normal->getScale(), 0.85f);
    // One action, not two: the press animation has been replaced by the release. Both left running
    // would pull the scale in opposite directions.
    EXPECT_EQ(normal->numberOfRunningActions(), 1u);
    run(21);  // 0.35 s
    EXPECT_NE(normal->getScale(), 1.0f);
    // 21 frames are 0.35 s, just short of the end; three more make 0.4 s, past it.
    run(3);  // past 0.375 s
    EXPECT_FLOAT_EQ(normal->getScale(), 1.0f);

    b->selected();
    run(46);  // past 0.75 s
    EXPECT_FLOAT_EQ(normal->getScale(), 0.85f);
    EXPECT_EQ(listener.log, "SUS");

    // A new normal scale takes effect at once, even though the button is still pressed at 0.85
    // here.
    b->setNormalScale(1.2f);
    EXPECT_FLOAT_EQ(normal->getScale(), 1.2f);
}

TEST_F(ButtonTest, ShrinkDarkAndTransparencyButtons)
{
    Listener listener;
    NodeRGBA* shrinkPicture = picture();
    auto* shrink = makeButton<CCMenuItemShrinkButton>(shrinkPicture, &listener);
    scene->addChild(shrink);
    shrink->selected();
    // The shrink is animated but short: five frames, about 0.083 s, are enough to reach 0.9. The
    // release below needs none, because it sets the scale directly and leaves no action running.
    run(5);
    EXPECT_FLOAT_EQ(shrinkPicture->getScale(), 0.9f);
    shrink->unselected();
    EXPECT_FLOAT_EQ(shrinkPicture->getScale(), 1.0f);
    EXPECT_EQ(shrinkPicture->numberOfRunningActions(), 0u);

    NodeRGBA* darkPicture = picture();
    // This button and the transparency button stay out of the scene: their change is immediate and
    // needs no frames.
    auto* dark = makeButton<CCMenuItemDarkButton>(darkPicture, &listener);
    dark->selected();
    EXPECT_EQ(darkPicture->getColor(), Color3B(166, 166, 166));
    dark->unselected();
    EXPECT_EQ(darkPicture->getColor(), Color3B(255, 255, 255));

    NodeRGBA* clearPicture = picture();
    auto* clear = makeButton<CCMenuItemTransparencyButton>(clearPicture, &listener);
    clear->selected();
    EXPECT_EQ(clearPicture->getOpacity(), 127);
    clear->unselected();
    EXPECT_EQ(clearPicture->getOpacity(), 255);
    // All three buttons share one listener, hence three pairs in a row.
    EXPECT_EQ(listener.log, "SUSUSU");

    // A picture without colour: nothing changes, the listener still hears.
    Listener plain;
    Node* colourless = Node::create();
    auto* darkPlain = makeButton<CCMenuItemDarkButton>(colourless, &plain);
    darkPlain->selected();
    darkPlain->unselected();
    EXPECT_EQ(plain.log, "SU");
    EXPECT_FALSE(darkPlain->isSelected());
}

TEST_F(ButtonTest, ActionButtonRunsCopies)
{
    Listener listener;
    Node* normal = picture();
    auto* b = makeButton<CCMenuItemActionButton>(normal, &listener);
    scene->addChild(b);
    // Without actions: the flag and the report only.
    b->selected();
    EXPECT_TRUE(b->isSelected());
    EXPECT_EQ(normal->numberOfRunningActions(), 0u);
    b->unselected();
    EXPECT_EQ(listener.log, "SU");

    Action* press = ScaleTo::create(0.1f, 0.5f);
    Action* release = ScaleTo::create(0.1f, 1.0f);
    b->setActionSelected(press);
    b->setActionUnSelected(release);
    // Setting the held action again must not release it before it is retained, or the button would
    // be left with a dead pointer.
    b->setActionSelected(press);  // the same one: kept
    EXPECT_EQ(b->getActionSelected(), press);
    b->selected();
    run(10);
    EXPECT_FLOAT_EQ(normal->getScale(), 0.5f);
    // The picture runs a copy, so the held action gets no target and can serve the next press from
    // its beginning.
    EXPECT_EQ(press->getTarget(), nullptr);  // the original is never run
    b->unselected();
    run(10);
    EXPECT_FLOAT_EQ(normal->getScale(), 1.0f);
}

TEST_F(ButtonTest, ButtonsFollowAMenuTouch)
{
    Listener listener;
    Presses presses;
    Node* normal = picture();
    auto* b = createAutoreleased<CCMenuItemElasticButton>(&CCMenuItemElasticButton::initWithNormalSprite, normal,
                                                          nullptr, nullptr, &presses, sel(&Presses::pressed));
    b->setStatusListener(&listener);
    b->setTag(3);
    b->setPosition(Point(300, 300));
    // The null pointer ends the variable list of items.
    scene->addChild(Menu::create(b, nullptr));
    step();
    harness().touchBegin(1, Point(300, 300));
    EXPECT_EQ(listener.log, "S");
    // Ending the touch over the item does two things: it reports the release to the listener and
    // activates the item, which adds its tag to presses.
    harness().touchEnd(1, Point(300, 300));
    EXPECT_EQ(listener.log, "SU");
    EXPECT_EQ(presses.order, (std::vector<int>{3}));
}

// ---- radio menu --------------------------------------------------------------------------

namespace {
// Three items of 100 by 100 stand in a row at x = 100, 300 and 500, with gaps of 100 between them.
// Their index is also their tag, so presses can be compared with plain numbers.
class RadioTest : public ButtonTest {
protected:
    void SetUp() override
    {
        ButtonTest::SetUp();
        Array* items = Array::create();
        for (int i = 0; i < 3; ++i) {
            MenuItem* item = MenuItem::create(&presses, sel(&Presses::pressed));
            item->setContentSize(Size(100, 100));
            item->setPosition(Point(100 + 200 * i, 500));
            item->setTag(i);
            items->addObject(item);
            // The local array hides the member of the same name, so this-> is needed. The member
            // keeps borrowed pointers for the tests; the menu owns the items.
            this->items.push_back(item);
        }
        menu = CCRadioMenu::createWithArray(items);
        scene->addChild(menu);
        step();
    }
    // Must use the same formula as the positions in SetUp, since the touches are aimed with it.
    static Point at(int i) { return Point(100 + 200 * i, 500); }
    // Reads the flags from the items rather than from the menu, so a second item left selected
    // would be noticed.
    std::vector<bool> selection() const
    {
        std::vector<bool> out;
        for (MenuItem* i : items) out.push_back(i->isSelected());
        return out;
    }

    Presses presses;
    std::vector<MenuItem*> items;
    CCRadioMenu* menu = nullptr;
};
}  // namespace

TEST_F(RadioTest, TapMovesTheChoice)
{
    menu->setSelectedRadioItem(items[0]);
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(presses.order.empty());  // choosing by code fires nothing
    harness().tap(1, at(1));
    EXPECT_EQ(menu->getSelectedRadioItem(), items[1]);
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(presses.order, (std::vector<int>{1}));
    EXPECT_EQ(menu->getState(), Menu::kStateWaiting);
}

// While the finger moves, the menu tracks the item last touched. The point (10, 10) hits none, so
// item 2 stays tracked and is the one chosen on release; item 1, where the touch began, does not
// fire.
TEST_F(RadioTest, ReleaseOverEmptySpaceActivatesTheItemLastPassedOver)
{
    menu->setSelectedRadioItem(items[0]);
    harness().touchBegin(1, at(1));
    harness().touchMove(1, at(2));
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, true}));
    harness().touchMove(1, Point(10, 10));  // empty space changes nothing
    EXPECT_EQ(menu->getTrackedItem(), items[2]);
    harness().touchEnd(1, Point(10, 10));
    EXPECT_EQ(menu->getSelectedRadioItem(), items[2]);
    EXPECT_EQ(presses.order, (std::vector<int>{2}));
    EXPECT_EQ(menu->getTrackedItem(), nullptr);
}

TEST_F(RadioTest, ReleaseOverAnotherItemAndCancelKeepTheChoice)
{
    menu->setSelectedRadioItem(items[0]);
    // Ends over item 2 without a move there: nothing chosen, nothing fires.
    harness().touchBegin(1, at(1));
    // During the touch the display already shows item 1 as selected, while the menu's choice is
    // still item 0. That is what lets it go back below.
    EXPECT_EQ(selection(), (std::vector<bool>{false, true, false}));
    // Item 1 is tracked but the release lies over item 2. As the two differ, the menu restores the
    // old choice.
    harness().touchEnd(1, at(2));
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(menu->getSelectedRadioItem(), items[0]);
    EXPECT_TRUE(presses.order.empty());

    harness().touchBegin(1, at(2));
    // A cancelled touch also restores item 0 and returns the menu to waiting, so that the next
    // touch is accepted.
    harness().touchCancel(1, at(2));
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(presses.order.empty());
    EXPECT_EQ(menu->getState(), Menu::kStateWaiting);

    // A touch on no item is refused.
    harness().tap(1, Point(10, 10));
    EXPECT_EQ(menu->getSelectedRadioItem(), items[0]);

    // A null item clears the choice altogether and leaves all three unselected.
    menu->setSelectedRadioItem(nullptr);
    EXPECT_EQ(selection(), (std::vector<bool>{false, false, false}));
    EXPECT_EQ(menu->getSelectedRadioItem(), nullptr);
}

// Unlike a plain menu, which refuses touches while disabled, the radio menu still lets the choice
// move.
TEST_F(RadioTest, DisabledRadioMenuStillTakesTouches)
{
    menu->setEnabled(false);
    harness().tap(1, at(2));
    EXPECT_EQ(menu->getSelectedRadioItem(), items[2]);
}

TEST_F(RadioTest, LeavingTheSceneMidTouchKeepsTheChoice)
{
    menu->setSelectedRadioItem(items[0]);
    harness().touchBegin(1, at(1));
    // Removal drops the scene's reference, which may be the last. Holding the menu also keeps its
    // items alive, and selection reads them afterwards.
    menu->retain();
    // No end or cancel reaches the menu here, so leaving the scene has to undo the half-made
    // choice of item 1 itself.
    menu->removeFromParentAndCleanup(true);
    EXPECT_EQ(menu->getSelectedRadioItem(), items[0]);
    EXPECT_EQ(selection(), (std::vector<bool>{true, false, false}));
    menu->release();
}

TEST_F(ButtonTest, EnableAllMenusAtAnyDepth)
{
    // The root has no parent to own it, so the Ref keeps it and the tree below it alive.
    Ref<Node> root(Node::create());
    Menu* outer = Menu::create();
    Node* holder = Node::create();
    Menu* deep = Menu::create();
    Menu* inner = Menu::create();
    root->addChild(holder);
    holder->addChild(outer);
    outer->addChild(inner);  // a menu inside a menu
    holder->addChild(Node::create());
    Node* deeper = Node::create();
    holder->addChild(deeper);
    deeper->addChild(deep);
    // The null pointer ends the item list at once, which gives an empty radio menu.
    CCRadioMenu* radio = CCRadioMenu::create(nullptr);
    deeper->addChild(radio);

    // The walk has to pass through plain nodes and also go on below a menu once it has switched
    // it, or inner would be missed.
    EnableControllerCCMenu::setEnableALLCCMenu(root.get(), false);
    for (Menu* m : {outer, inner, deep, static_cast<Menu*>(radio)}) EXPECT_FALSE(m->isEnabled());
    EnableControllerCCMenu::setEnableALLCCMenu(holder, true);
    for (Menu* m : {outer, inner, deep, static_cast<Menu*>(radio)}) EXPECT_TRUE(m->isEnabled());
    EnableControllerCCMenu::setEnableALLCCMenu(nullptr, false);
}

// ---- batch-node item ---------------------------------------------------------------------

namespace {
// Pictures for a batch node have to use its texture, so one strip is written to disk and shared by
// the batch and by the sprites cut from it.
class BatchItemTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        const std::string path = engine::testing::Harness::scratchFolder() + "/strip.png";
        std::vector<uint8_t> pixels(64 * 32 * 4, 200);
        ASSERT_TRUE(Image::writePNGFile(path, pixels.data(), 64, 32, 4));
        batch = SpriteBatchNode::create(path);
        ASSERT_NE(batch, nullptr);
        // The batch has no parent, so the fixture holds its own reference until TearDown.
        batch->retain();
    }
    void TearDown() override
    {
        // SetUp may stop at an ASSERT with batch still null, which safeRelease allows for.
        safeRelease(batch);
        EngineTest::TearDown();
    }
    // The widths tell the pictures apart: they show up in the content size of the item.
    Sprite* sprite(float w)
    {
        Sprite* s = Sprite::createWithTexture(batch->getTexture(), Rect(0, 0, w, 32));
        return s;
    }
    SpriteBatchNode* batch = nullptr;
};
}  // namespace

TEST_F(BatchItemTest, PicturesLiveInTheBatchNode)
{
    Presses presses;
    Sprite* normal = sprite(40);
    Sprite* selectedPicture = sprite(30);
    Sprite* disabled = sprite(20);
    // Set away from the centre on purpose, so the later check proves that the item moves the
    // anchor to (0.5, 0.5).
    normal->setAnchorPoint(Point(0, 0));
    auto* item = CCMenuItemSpriteRendererBatchNode::create(normal, selectedPicture, disabled, &presses,
                                                           sel(&Presses::pressed), batch);
    ASSERT_NE(item, nullptr);
    // The item has no children because its pictures hang in the batch, where tags 1, 2 and 3 mark
    // normal, selected and disabled.
    EXPECT_EQ(item->getChildrenCount(), 0u);
    EXPECT_EQ(normal->getParent(), batch);
    EXPECT_EQ(batch->getChildByTag(1), normal);
    EXPECT_EQ(batch->getChildByTag(2), selectedPicture);
    EXPECT_EQ(batch->getChildByTag(3), disabled);
    EXPECT_EQ(normal->getAnchorPoint(), Point(0.5f, 0.5f));
    EXPECT_EQ(item->getContentSize(), Size(40, 32));
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(selectedPicture->isVisible());

    // The normal picture offered as the selected one is ignored, and so is the same picture again.
    item->setSelectedImage(normal);
    EXPECT_EQ(item->getSelectedImage(), selectedPicture);
    item->setSelectedImage(selectedPicture);
    EXPECT_EQ(selectedPicture->getParent(), batch);

    Sprite* replacement = sprite(50);
    // The old picture has to leave the batch and the item takes the new size, 50 instead of 40.
    item->setNormalImage(replacement);
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(replacement->getParent(), batch);
    EXPECT_EQ(item->getContentSize(), Size(50, 32));

    item->setEnabled(false);
    EXPECT_TRUE(disabled->isVisible());
    EXPECT_FALSE(replacement->isVisible());

    // The batch emptied behind the item's back: the item still holds its pictures.
    batch->removeAllChildrenWithCleanup(true);
    // These calls show and hide pictures that the batch has already dropped. They work because the
    // item keeps its own references, and the test only asks that they run through.
    item->setEnabled(true);
    item->selected();
    item->unselected();
}

// The disabled picture and the target may be left out, but not the batch node: without a place for
// the pictures, create returns null.
TEST_F(BatchItemTest, OtherFormsAndTheMissingBatchNode)
{
    auto* item = CCMenuItemSpriteRendererBatchNode::create(sprite(10), sprite(10), nullptr, batch);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    Presses presses;
    EXPECT_NE(CCMenuItemSpriteRendererBatchNode::create(sprite(10), nullptr, &presses, sel(&Presses::pressed), batch),
              nullptr);
    EXPECT_EQ(CCMenuItemSpriteRendererBatchNode::create(sprite(10), nullptr, nullptr, nullptr), nullptr);
}
