/*
 * Checks how layers hook into the touch and keypad dispatchers, and what colour and gradient
 * layers put on screen. The input tests use a scene entered by hand, so adding a layer to it runs
 * the layer's enter step, and removing it runs the exit step. A recording layer counts the touches
 * and back presses it gets and writes its registration and enter steps to one shared event list,
 * cleared before each input test. The drawing tests instead hand scenes to the director, step a
 * frame and compare pixels.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gl/GL.h"
#include "engine/gl/Renderer.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "support/EngineTest.h"

using namespace engine;

namespace {

// Shared by all TouchLayer instances, so entries from a parent and its child interleave in true
// call order.
std::vector<std::string> g_events;

// Counts what reaches it and logs registration against its children's enter.
class TouchLayer : public Layer {
public:
    static TouchLayer* make(const std::string& name)
    {
        // The new layer goes to the autorelease pool, so the caller gets a pointer it does not
        // own; adding the layer to a parent is what keeps it.
        auto* l = new TouchLayer(name);
        l->init();
        l->autorelease();
        return l;
    }
    explicit TouchLayer(std::string name) : m_name(std::move(name)) {}

    void registerWithTouchDispatcher() override
    {
        // Logged before the base call, which does the actual registration.
        g_events.push_back(m_name + ".register");
        Layer::registerWithTouchDispatcher();
    }
    void onEnter() override
    {
        // The base call registers the layer and enters its children. The entry is written after it
        // returns, so a parent's ".enter" comes later than those of its children.
        Layer::onEnter();
        g_events.push_back(m_name + ".enter");
    }
    bool ccTouchBegan(Touch*) override
    {
        ++began;
        // Returning true claims the touch, which is what lets an inner layer keep it from an outer
        // one.
        return true;
    }
    // Standard delivery hands over a set of touches, so the count grows by the set's size: a
    // one-finger tap adds 1.
    void ccTouchesBegan(const TouchSet& touches) override { standardBegan += static_cast<int>(touches.size()); }
    void keyBackClicked() override { ++backs; }

    int began = 0;
    int standardBegan = 0;
    int backs = 0;

private:
    std::string m_name;
};

TouchDispatcher* touches() { return Director::getInstance()->getTouchDispatcher(); }
KeypadDispatcher* keypad() { return Director::getInstance()->getKeypadDispatcher(); }
// A Layer converts to both delegate types. The cast picks which of the two registrations is being
// asked about.
bool targeted(Layer* l) { return touches()->isRegistered(static_cast<TargetedTouchDelegate*>(l)); }
bool standard(Layer* l) { return touches()->isRegistered(static_cast<StandardTouchDelegate*>(l)); }

// A scene entered by hand, so layers added to it run.
class LayerTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        g_events.clear();
        scene = Scene::create();
        scene->onEnter();
    }
    void TearDown() override
    {
        // Exit comes before cleanup and before the reference is dropped, so layers still in the
        // scene get their exit step while the fixture is still up.
        scene->onExit();
        scene->cleanup();
        scene = nullptr;
        EngineLogicTest::TearDown();
    }
    Ref<Scene> scene;
};

}  // namespace

TEST_F(LayerTest, LayersAndScenesAreWindowSizedAndPlacedByTheirCorner)
{
    Node* nodes[] = {Layer::create(), Scene::create(), LayerColor::create(Color4B(1, 2, 3, 4)), LayerGradient::create()};
    for (Node* n : nodes) {
        SCOPED_TRACE(n->className());
        // With this flag set the anchor no longer shifts the node, though it still reads (0.5,
        // 0.5).
        EXPECT_TRUE(n->isIgnoreAnchorPointForPosition());
        EXPECT_EQ(n->getContentSize(), winSize());
        EXPECT_EQ(n->getAnchorPoint(), Point(0.5f, 0.5f));
        // The corner sits at the position.
        const Rect box = n->boundingBox();
        // If the anchor counted here, the box would start at minus half the window size instead of
        // 0.
        EXPECT_FLOAT_EQ(box.origin.x, 0);
        EXPECT_FLOAT_EQ(box.origin.y, 0);
    }
    EXPECT_FALSE(Node::create()->isIgnoreAnchorPointForPosition());
    Layer* l = Layer::create();
    EXPECT_FALSE(l->isTouchEnabled());
    EXPECT_FALSE(l->isKeypadEnabled());
    EXPECT_EQ(l->getTouchMode(), kTouchesAllAtOnce);
    EXPECT_EQ(l->getTouchPriority(), 0);
    // The plain Layer answer is to claim nothing. TouchLayer overrides it to return true.
    EXPECT_FALSE(l->ccTouchBegan(nullptr));
    // The four-part colour is split up: 10, 20, 30 become the colour and 40 becomes the opacity.
    LayerColor* c = LayerColor::create(Color4B(10, 20, 30, 40), 50, 60);
    EXPECT_EQ(c->getContentSize(), Size(50, 60));
    EXPECT_EQ(c->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(c->getOpacity(), 40);
    EXPECT_EQ(c->getBlendFunc(), BlendFunc::straightAlpha());
}

struct ModeCase {
    const char* name;
    int mode;
    // False means the layer is expected in the standard list instead. It is never expected in
    // both.
    bool expectTargeted;
};

TEST_F(LayerTest, RegistrationWaitsForEnterAndEndsOnExit)
{
    const ModeCase cases[] = {
        {"one by one", kTouchesOneByOne, true},
        {"all at once", kTouchesAllAtOnce, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TouchLayer* layer = TouchLayer::make("l");
        // All four setters run before the layer has a running parent, so they only store values;
        // the three checks below find no registration yet.
        layer->setTouchMode(c.mode);
        layer->setTouchPriority(-5);
        layer->setTouchEnabled(true);
        layer->setKeypadEnabled(true);
        EXPECT_FALSE(targeted(layer));
        EXPECT_FALSE(standard(layer));
        EXPECT_FALSE(keypad()->isRegistered(layer));

        // The scene is already running, so addChild enters the layer at once and the stored
        // settings take effect.
        scene->addChild(layer);
        EXPECT_EQ(targeted(layer), c.expectTargeted);
        EXPECT_EQ(standard(layer), !c.expectTargeted);
        EXPECT_TRUE(keypad()->isRegistered(layer));
        // The priority is looked up only for the targeted case.
        if (c.expectTargeted) {
            EXPECT_EQ(touches()->getPriority(layer), -5);
        }

        harness().tap(1, Point(10, 10));
        harness().back();
        // Each case makes a fresh layer, so the counters start at 0 and one tap must raise exactly
        // one of them.
        EXPECT_EQ(layer->began, c.expectTargeted ? 1 : 0);
        EXPECT_EQ(layer->standardBegan, c.expectTargeted ? 0 : 1);
        EXPECT_EQ(layer->backs, 1);

        layer->removeFromParent();
        EXPECT_FALSE(targeted(layer));
        EXPECT_FALSE(standard(layer));
        EXPECT_FALSE(keypad()->isRegistered(layer));
    }
}

TEST_F(LayerTest, SwitchingOnARunningLayerRegistersAtOnce)
{
    TouchLayer* layer = TouchLayer::make("l");
    scene->addChild(layer);
    layer->setTouchMode(kTouchesOneByOne);
    EXPECT_FALSE(targeted(layer));  // touch still off: the mode is only stored

    layer->setTouchEnabled(true);
    layer->setKeypadEnabled(true);
    EXPECT_TRUE(targeted(layer));
    EXPECT_TRUE(keypad()->isRegistered(layer));

    // A new priority re-registers; a new mode too.
    layer->setTouchPriority(-130);
    EXPECT_TRUE(targeted(layer));
    EXPECT_EQ(touches()->getPriority(layer), -130);
    // Changing the mode while registered moves the layer from the targeted list to the standard
    // one; it must not stay in both.
    layer->setTouchMode(kTouchesAllAtOnce);
    EXPECT_FALSE(targeted(layer));
    EXPECT_TRUE(standard(layer));

    layer->setTouchEnabled(false);
    layer->setKeypadEnabled(false);
    EXPECT_FALSE(standard(layer));
    EXPECT_FALSE(keypad()->isRegistered(layer));
    // Priority of a layer whose touch is off is only stored.
    layer->setTouchPriority(7);
    EXPECT_EQ(layer->getTouchPriority(), 7);
    EXPECT_FALSE(standard(layer));
}

// A container registers before the menus inside it enter, so under "later registered is
// asked first" the inner one wins ties.
TEST_F(LayerTest, LayerRegistersBeforeItsChildrenEnter)
{
    TouchLayer* outer = TouchLayer::make("outer");
    TouchLayer* inner = TouchLayer::make("inner");
    outer->setTouchEnabled(true);
    outer->setTouchMode(kTouchesOneByOne);
    inner->setTouchEnabled(true);
    inner->setTouchMode(kTouchesOneByOne);
    outer->addChild(inner);
    scene->addChild(outer);
    // Setting touch on and then the mode logged nothing, as neither layer was running yet. Once
    // outer is added, it registers, then enters inner, which registers and logs its enter, and
    // only then logs its own.
    EXPECT_EQ(g_events, (std::vector<std::string>{"outer.register", "inner.register", "inner.enter", "outer.enter"}));

    harness().tap(1, Point(10, 10));
    EXPECT_EQ(inner->began, 1);
    EXPECT_EQ(outer->began, 0);  // swallowed by the later-registered inner layer
}

TEST_F(LayerTest, HandCalledExitOnNeverEnteredLayerIsHarmless)
{
    TouchLayer* layer = TouchLayer::make("l");
    layer->setTouchEnabled(true);
    layer->setTouchMode(kTouchesOneByOne);
    layer->setKeypadEnabled(true);
    // The layer has no parent and onEnter never ran, so these calls arrive without the step they
    // normally follow.
    layer->onEnterTransitionDidFinish();
    layer->onExit();
    EXPECT_FALSE(layer->isRunning());
    EXPECT_FALSE(targeted(layer));
    EXPECT_FALSE(standard(layer));
    EXPECT_FALSE(keypad()->isRegistered(layer));
    // No entry at all means that neither registration nor enter was triggered along the way.
    EXPECT_TRUE(g_events.empty());
}

// ---- drawing ----------------------------------------------------------------------------------

namespace {

constexpr Color4B kBlack(0, 0, 0, 255);
constexpr Color4B kRed(255, 0, 0, 255);

class LayerDrawTest : public EngineTest {
protected:
    // Shows the scene for one frame.
    void show(Scene* s)
    {
        // The first scene of a test starts the director and later ones replace it. The gradient
        // test shows two scenes in one test and so takes both paths.
        if (director()->getRunningScene())
            director()->replaceScene(s);
        else
            director()->runWithScene(s);
        step();
    }
};

}  // namespace

TEST_F(LayerDrawTest, ColourLayerAtOriginCoversTheLowerLeftCorner)
{
    Scene* s = Scene::create();
    LayerColor* layer = LayerColor::create(kRed, 100, 80);
    layer->setPosition(0, 0);
    s->addChild(layer);
    show(s);
    // The layer covers x 0 to 100 and y 0 to 80. Samples sit a unit or two inside or outside those
    // edges: (98, 78) is in, (102, 40) is past the right side and (40, 82) is above the top.
    EXPECT_TRUE(pixelNear(Point(1, 1), kRed));
    EXPECT_TRUE(pixelNear(Point(98, 78), kRed));
    EXPECT_TRUE(pixelNear(Point(102, 40), kBlack));
    EXPECT_TRUE(pixelNear(Point(40, 82), kBlack));
    EXPECT_TRUE(pixelNear(Point(winSize().width - 2, winSize().height - 2), kBlack));
}

TEST_F(LayerDrawTest, WindowLayerFillsAndBlendsWithStraightAlpha)
{
    Scene* s = Scene::create();
    s->addChild(LayerColor::create(Color4B(255, 255, 255, 128)));
    LayerColor* hidden = LayerColor::create(Color4B(0, 255, 0, 0));
    s->addChild(hidden);
    show(s);
    // The same factors blend the alpha channel: 0.5 × 0.5 + 1 × 0.5.
    const Color4B grey(128, 128, 128, 191);
    // White at about half strength over black gives 255 × 0.5 = 128 per colour channel, and an
    // alpha of 0.75 × 255 gives 191.
    EXPECT_TRUE(pixelNear(Point(1, 1), grey));
    EXPECT_TRUE(pixelNear(Point(winSize().width - 1, winSize().height - 1), grey));
    // The transparent layer issues no draw call.
    EXPECT_EQ(Renderer::instance().drawCalls(), 1u);

    // Fading it in through the RGBA protocol.
    hidden->setOpacity(255);
    step();
    EXPECT_TRUE(pixelNear(Point(1, 1), Color4B(0, 255, 0, 255)));
    // The count is per frame: a running total would have reached 3 after frames of one and two
    // calls.
    EXPECT_EQ(Renderer::instance().drawCalls(), 2u);
}

TEST_F(LayerDrawTest, GradientRunsAlongItsVector)
{
    struct Case {
        const char* name;
        // Points from the start colour towards the end colour. With y pointing up, (0, -1) starts
        // at the top, so startSide is near h.
        Point vector;
        Point startSide, endSide;
    };
    const float w = winSize().width, h = winSize().height;
    const Case cases[] = {
        {"default: top to bottom", Point(0, -1), Point(w / 2, h - 1), Point(w / 2, 1)},
        {"left to right", Point(1, 0), Point(1, h / 2), Point(w - 1, h / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene* s = Scene::create();
        s->addChild(LayerGradient::create(Color4B(255, 0, 0, 255), Color4B(0, 0, 255, 255), c.vector));
        show(s);
        // One unit in from the edge the colour has already moved a little towards the other end,
        // which the tolerance of 3 allows for. Halfway, 255 is shared equally, giving about 128
        // each of red and blue.
        EXPECT_TRUE(pixelNear(c.startSide, kRed, 3));
        EXPECT_TRUE(pixelNear(c.endSide, Color4B(0, 0, 255, 255), 3));
        EXPECT_TRUE(pixelNear(Point(w / 2, h / 2), Color4B(128, 0, 128, 255), 3));
    }
}
