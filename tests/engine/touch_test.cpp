// Touch dispatch (priorities, the tie rule, swallowing, deferred changes, cancel, the
// touch limit, pixel conversion) and back-key dispatch.

#include <functional>

#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "support/EngineTest.h"

using namespace engine;
using engine::testing::TouchPoint;

namespace {

using Log = std::vector<std::string>;

// Joins the touch ids with commas in the set's own iteration order and sorts nothing, so a result
// such as "3,7" also shows the order in which the dispatcher delivered the touches. An empty set
// gives an empty string.
std::string ids(const TouchSet& set)
{
    std::string s;
    for (Touch* t : set) s += (s.empty() ? "" : ",") + std::to_string(t->getID());
    return s;
}

// Records what reaches it as "<name>.<phase>" ("<name>.began[ids]" for sets).
class Recorder : public Object, public TargetedTouchDelegate, public StandardTouchDelegate, public KeypadDelegate {
public:
    // The log is kept by reference, so it has to outlive the recorder. `claims` matters only for
    // targeted registration, because the standard callbacks return nothing.
    static Ref<Recorder> make(const std::string& name, Log& log, bool claims = true)
    {
        return adoptRef(new Recorder(name, log, claims));
    }
    // The entry is logged before the hook runs, so whatever the hook changes in the dispatcher
    // happens after "began" is on record. The return value decides whether this handler claims the
    // touch.
    bool ccTouchBegan(Touch*) override
    {
        add("began");
        if (onBegan) onBegan();
        return claims;
    }
    void ccTouchMoved(Touch*) override { add("moved"); }
    // The hook comes last because it may remove this recorder from the dispatcher; no member is
    // used after it returns.
    void ccTouchEnded(Touch*) override
    {
        add("ended");
        if (onEnded) onEnded();
    }
    void ccTouchCancelled(Touch*) override { add("cancelled"); }
    void ccTouchesBegan(const TouchSet& s) override { add("began[" + ids(s) + "]"); }
    void ccTouchesMoved(const TouchSet& s) override { add("moved[" + ids(s) + "]"); }
    void ccTouchesEnded(const TouchSet& s) override { add("ended[" + ids(s) + "]"); }
    void ccTouchesCancelled(const TouchSet& s) override { add("cancelled[" + ids(s) + "]"); }
    void keyBackClicked() override
    {
        add("back");
        if (onBack) onBack();
    }

    Recorder(std::string name, Log& log, bool c) : claims(c), m_name(std::move(name)), m_log(log) {}

    bool claims;
    // Optional hooks that let a test change the dispatcher in the middle of a dispatch. Tests set
    // them back to nullptr when a second tap should run without the change.
    std::function<void()> onBegan, onEnded, onBack;

private:
    void add(const std::string& what) { m_log.push_back(m_name + "." + what); }
    std::string m_name;
    // A reference, so all recorders of a test write to one list and the order between handlers can
    // be checked as well as the order within one.
    Log& m_log;
};

class TouchTest : public EngineLogicTest {
protected:
    TouchDispatcher* td() { return director()->getTouchDispatcher(); }
    KeypadDispatcher* kd() { return director()->getKeypadDispatcher(); }
    // A begin and an end at the same point with no move between, which is why the expected logs
    // for a tap hold no "moved" entry.
    void tap(int id = 1, Point at = Point(100, 100)) { harness().tap(id, at); }
    Log log;
};

// ---- who gets a tap ----------------------------------------------------------------------

struct HandlerSetup {
    const char* name;
    // Lower numbers are served first, so -129 comes ahead of -128.
    int priority;
    bool targeted;
    // Passed on only for targeted handlers; a standard handler is registered without it.
    bool swallows;
    bool claims;
};

struct TapCase {
    const char* what;
    std::vector<HandlerSetup> handlers;  // in registration order
    // The whole log in exact order: a missing, extra or swapped call fails the case.
    Log expected;
};

// Targeted handlers are asked before standard ones whatever the numbers: a claimer at 0 beats a
// standard handler at -500. Among targeted handlers with equal priority the one registered last
// goes first. A touch is hidden from the rest only when a handler both claims and swallows it.
TEST_F(TouchTest, ATapGoesToTheHandlersThePrioritiesAndSwallowingChoose)
{
    const TapCase cases[] = {
        {"popup over a scene menu",
         {{"menu", -128, true, true, true}, {"popup", -129, true, true, true}},
         {"popup.began", "popup.ended"}},
        {"popup menu above its popup",
         {{"popup", -129, true, true, true}, {"popupMenu", -130, true, true, true}},
         {"popupMenu.began", "popupMenu.ended"}},
        {"stacked popup registered after the covered popup's menu at the same priority",
         {{"coveredMenu", -130, true, true, true}, {"stacked", -130, true, true, true}},
         {"stacked.began", "stacked.ended"}},
        {"same priority, the other registration order",
         {{"stacked", -130, true, true, true}, {"coveredMenu", -130, true, true, true}},
         {"coveredMenu.began", "coveredMenu.ended"}},
        {"a swallowing claimer hides the touch from standard handlers",
         {{"std", -500, false, false, false}, {"claimer", 0, true, true, true}},
         {"claimer.began", "claimer.ended"}},
        {"a claimer that does not swallow shares it",
         {{"std", -500, false, false, false}, {"claimer", 0, true, false, true}},
         {"claimer.began", "std.began[1]", "claimer.ended", "std.ended[1]"}},
        {"a swallowing handler that does not claim lets it through",
         {{"std", 0, false, false, false}, {"refuser", -10, true, true, false}, {"taker", 5, true, true, true}},
         {"refuser.began", "taker.began", "taker.ended"}},
        {"standard handlers by priority",
         {{"late", 10, false, false, false}, {"early", -10, false, false, false}},
         {"early.began[1]", "late.began[1]", "early.ended[1]", "late.ended[1]"}},
    };
    for (const TapCase& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        // Holds a reference to each recorder of the case until the tap has been checked and the
        // delegates are removed.
        std::vector<Ref<Recorder>> keep;
        for (const HandlerSetup& h : c.handlers) {
            keep.push_back(Recorder::make(h.name, log, h.claims));
            if (h.targeted)
                td()->addTargetedDelegate(keep.back().get(), h.priority, h.swallows);
            else
                td()->addStandardDelegate(keep.back().get(), h.priority);
        }
        tap();
        EXPECT_EQ(log, c.expected);
        // Without this the handlers of one case would stay registered and take part in the next
        // case's tap.
        td()->removeAllDelegates();
    }
}

// Neither handler swallows, so both are asked at began. `a` refuses and hears nothing more; `b`
// claims and gets the rest of the touch.
TEST_F(TouchTest, OnlyClaimersGetMovedAndEnded)
{
    Ref<Recorder> a = Recorder::make("a", log, false);
    Ref<Recorder> b = Recorder::make("b", log, true);
    td()->addTargetedDelegate(a.get(), 0, false);
    td()->addTargetedDelegate(b.get(), 1, false);
    harness().touchBegin(1, Point(10, 10));
    harness().touchMove(1, Point(20, 10));
    harness().touchEnd(1, Point(20, 10));
    EXPECT_EQ(log, (Log{"a.began", "b.began", "b.moved", "b.ended"}));
}

// ---- changes during a dispatch -----------------------------------------------------------

TEST_F(TouchTest, AHandlerAddedDuringBeganDoesNotGetThatTouch)
{
    Ref<Recorder> first = Recorder::make("first", log, false);
    Ref<Recorder> added = Recorder::make("added", log, true);
    // Priority -1000 would put the new handler ahead of `first`, but the touch being dispatched
    // still doesn't reach it.
    first->onBegan = [&] { td()->addTargetedDelegate(added.get(), -1000, true); };
    td()->addTargetedDelegate(first.get(), 0, true);
    tap();
    EXPECT_EQ(log, (Log{"first.began"}));
    // Cleared so the second tap doesn't add the handler again. In that tap `added` is served first
    // and swallows, so `first` logs nothing.
    first->onBegan = nullptr;
    log.clear();
    tap();
    EXPECT_EQ(log, (Log{"added.began", "added.ended"}));
}

TEST_F(TouchTest, AHandlerRemovedDuringADispatchGetsNothingFurtherInIt)
{
    Ref<Recorder> remover = Recorder::make("remover", log, false);
    Ref<Recorder> victim = Recorder::make("victim", log, true);
    Ref<Recorder> standard = Recorder::make("std", log);
    remover->onBegan = [&] {
        // Recorder implements both touch interfaces, so the cast selects which kind of
        // registration is removed.
        td()->removeDelegate(static_cast<TargetedTouchDelegate*>(victim.get()));
        td()->removeDelegate(static_cast<StandardTouchDelegate*>(standard.get()));
    };
    td()->addTargetedDelegate(remover.get(), 0, false);
    td()->addTargetedDelegate(victim.get(), 1, true);
    td()->addStandardDelegate(standard.get(), 2);
    tap();
    EXPECT_EQ(log, (Log{"remover.began"}));
    EXPECT_FALSE(td()->isRegistered(static_cast<TargetedTouchDelegate*>(victim.get())));
}

// Here the change falls between two dispatches. The claim made at began belongs to the old
// registration, so adding the same object again doesn't bring back its move and end.
TEST_F(TouchTest, AHandlerRemovedWhileHoldingATouchGetsNothingMoreForIt)
{
    Ref<Recorder> holder = Recorder::make("holder", log, true);
    td()->addTargetedDelegate(holder.get(), 0, true);
    harness().touchBegin(1, Point(10, 10));
    td()->removeDelegate(static_cast<TargetedTouchDelegate*>(holder.get()));
    td()->addTargetedDelegate(holder.get(), 0, true);
    harness().touchMove(1, Point(12, 10));
    harness().touchEnd(1, Point(12, 10));
    EXPECT_EQ(log, (Log{"holder.began"})) << "a re-registered handler starts with no claims";
}

// `below` at -200 runs first and replaces the popup's registration at 0 with one at -129. The
// current touch reaches the popup through neither: the old registration is gone and the new one
// counts only from the next touch.
TEST_F(TouchTest, APopupReRegisteringInsideADispatchDoesNotGetTheTouchTwice)
{
    Ref<Recorder> popup = Recorder::make("popup", log, true);
    Ref<Recorder> below = Recorder::make("below", log, false);
    int shows = 0;
    below->onBegan = [&] {
        // A popup shown from a lower handler re-registers itself at a higher priority.
        ++shows;
        td()->removeDelegate(static_cast<TargetedTouchDelegate*>(popup.get()));
        td()->addTargetedDelegate(popup.get(), -129, true);
    };
    td()->addTargetedDelegate(below.get(), -200, false);
    td()->addTargetedDelegate(popup.get(), 0, true);
    tap();
    EXPECT_EQ(log, (Log{"below.began"}));
    EXPECT_EQ(shows, 1);
    // The new registration did take effect once the dispatch was over.
    EXPECT_EQ(td()->getPriority(popup.get()), -129);
}

// In the first tap `b` keeps its place after `a` although its priority is changed to -100 before
// its turn. The second tap uses the new order, -100 before 0.
TEST_F(TouchTest, PriorityChangesDuringADispatchWaitForItsEnd)
{
    Ref<Recorder> a = Recorder::make("a", log, false);
    Ref<Recorder> b = Recorder::make("b", log, false);
    a->onBegan = [&] { td()->setPriority(-100, static_cast<TargetedTouchDelegate*>(b.get())); };
    td()->addTargetedDelegate(a.get(), 0, false);
    td()->addTargetedDelegate(b.get(), 10, false);
    tap();
    EXPECT_EQ(log, (Log{"a.began", "b.began"}));
    a->onBegan = nullptr;
    log.clear();
    tap();
    EXPECT_EQ(log, (Log{"b.began", "a.began"}));
}

TEST_F(TouchTest, AddingTwiceIsIgnoredAndRemovingAStrangerIsHarmless)
{
    Ref<Recorder> a = Recorder::make("a", log, true);
    Ref<Recorder> stranger = Recorder::make("x", log, true);
    td()->addTargetedDelegate(a.get(), 0, true);
    // The second add changes nothing: the priority stays 0 instead of becoming -50.
    td()->addTargetedDelegate(a.get(), -50, false);
    EXPECT_EQ(td()->getPriority(a.get()), 0);
    td()->removeDelegate(static_cast<TargetedTouchDelegate*>(stranger.get()));
    // `a` is registered only as a targeted handler, so removing it through the standard interface
    // leaves that registration in place, as the tap below shows.
    td()->removeDelegate(static_cast<StandardTouchDelegate*>(a.get()));
    tap();
    EXPECT_EQ(log, (Log{"a.began", "a.ended"}));
}

TEST_F(TouchTest, AHandlerMayDropItsLastReferenceInsideItsOwnCallback)
{
    auto* layer = new Recorder("layer", log, true);
    td()->addTargetedDelegate(layer, 0, true);
    // Captures the raw pointer; a Ref held inside the recorder's own hook would keep the recorder
    // alive in a cycle.
    layer->onEnded = [this, layer] { td()->removeDelegate(static_cast<TargetedTouchDelegate*>(layer)); };
    layer->release();  // the dispatcher holds it now
    tap();
    EXPECT_EQ(log, (Log{"layer.began", "layer.ended"}));
    EXPECT_FALSE(td()->isRegistered(static_cast<TargetedTouchDelegate*>(layer)));
}

// ---- touches -------------------------------------------------------------------------------

TEST_F(TouchTest, APinchReachesStandardHandlersInIdOrder)
{
    Ref<Recorder> s = Recorder::make("pinch", log);
    td()->addStandardDelegate(s.get(), 0);
    // Id 7 is passed before 3, yet the handler sees "3,7". Touches sent in one call arrive in one
    // callback, not one each.
    harness().touchesBegin({{7, Point(100, 100)}, {3, Point(200, 200)}});
    harness().touchesMove({{3, Point(210, 210)}, {7, Point(90, 90)}});
    harness().touchesEnd({{7, Point(90, 90)}, {3, Point(210, 210)}});
    EXPECT_EQ(log, (Log{"pinch.began[3,7]", "pinch.moved[3,7]", "pinch.ended[3,7]"}));
}

// The targeted handler doesn't swallow, so both kinds of handler see the touch. Each gets
// cancelled in place of ended, and the touch also leaves the active set.
TEST_F(TouchTest, CancelStaysCancel)
{
    Ref<Recorder> t = Recorder::make("t", log, true);
    Ref<Recorder> s = Recorder::make("s", log);
    td()->addTargetedDelegate(t.get(), 0, false);
    td()->addStandardDelegate(s.get(), 1);
    harness().touchBegin(4, Point(5, 5));
    harness().touchCancel(4, Point(5, 5));
    EXPECT_EQ(log, (Log{"t.began", "s.began[4]", "t.cancelled", "s.cancelled[4]"}));
    EXPECT_TRUE(td()->activeTouches().empty());
}

TEST_F(TouchTest, TouchesKeepTheirIdAndTrackStartPreviousAndDelta)
{
    struct Watcher : TargetedTouchDelegate {
        bool ccTouchBegan(Touch* t) override { touch = t; return true; }
        // Checks that each move hands over the very same Touch object that began did, not merely
        // one with an equal id.
        void ccTouchMoved(Touch* t) override { same = same && t == touch; }
        Touch* touch = nullptr;
        bool same = true;
    } watcher;
    td()->addTargetedDelegate(&watcher, 0, true);
    harness().touchBegin(9, Point(100, 200));
    harness().touchMove(9, Point(110, 190));
    harness().touchMove(9, Point(125, 180));
    // ASSERT ends the test here if began never arrived, so the lines below don't dereference a
    // null pointer.
    ASSERT_NE(watcher.touch, nullptr);
    EXPECT_TRUE(watcher.same);
    EXPECT_EQ(watcher.touch->getID(), 9);
    EXPECT_EQ(watcher.touch->getStartLocation(), Point(100, 200));
    // After two moves the start is still the first point, while previous is the point before the
    // last move. The delta is (125 - 110, 180 - 190) = (15, -10).
    EXPECT_EQ(watcher.touch->getPreviousLocation(), Point(110, 190));
    EXPECT_EQ(watcher.touch->getLocation(), Point(125, 180));
    EXPECT_EQ(watcher.touch->getDelta(), Point(15, -10));
    // View coordinates count y downwards from the top, so 180 becomes 1136 - 180 = 956.
    EXPECT_EQ(watcher.touch->getLocationInView(), Point(125, 1136 - 180));
    harness().touchEnd(9, Point(125, 180));
    // The watcher is a local object, so it must be unregistered before it goes out of scope.
    td()->removeDelegate(&watcher);
}

TEST_F(TouchTest, AtMostTenTouchesAreDown)
{
    Ref<Recorder> s = Recorder::make("s", log);
    td()->addStandardDelegate(s.get(), 0);
    // Ids 0 to 9 go down; 10 and 11 are over the limit and produce no callback.
    for (int id = 0; id < 12; ++id) harness().touchBegin(id, Point(float(id), 0));
    EXPECT_EQ(td()->activeTouches().size(), 10u);
    EXPECT_EQ(log.size(), 10u);
    harness().touchEnd(11, Point());  // never went down
    EXPECT_EQ(log.size(), 10u);
    // Ending touch 0 frees a place, so id 11 can now begin.
    harness().touchEnd(0, Point());
    harness().touchBegin(11, Point());
    EXPECT_EQ(log.back(), "s.began[11]");
}

TEST_F(TouchTest, WindowPixelsAreConvertedThroughTheViewport)
{
    harness().setFrameSize(1280, 2472);  // scale 2, 100 px bars above and below
    struct Watcher : TargetedTouchDelegate {
        bool ccTouchBegan(Touch* t) override { at = t->getLocation(); inView = t->getLocationInView(); return true; }
        Point at, inView;
    } watcher;
    td()->addTargetedDelegate(&watcher, 0, true);
    harness().touchBeginPixels(1, Point(200, 1000));
    // x is 200 / 2 = 100. y is flipped, loses the lower bar and is scaled: (2472 - 1000 - 100) / 2
    // = 686. The in-view location keeps the raw window pixels.
    EXPECT_EQ(watcher.at, Point(100, (2472.f - 1000 - 100) / 2));
    EXPECT_EQ(watcher.inView, Point(200, 1000));
    harness().touchEndPixels(1, Point(200, 1000));
    td()->removeDelegate(&watcher);
}

TEST_F(TouchTest, ADisabledDispatcherDropsEverything)
{
    Ref<Recorder> t = Recorder::make("t", log, true);
    td()->addTargetedDelegate(t.get(), 0, true);
    td()->setDispatchEvents(false);
    tap();
    EXPECT_TRUE(log.empty());
    // A begin dropped while disabled isn't tracked as active either, so the same id can begin
    // normally after enabling.
    EXPECT_TRUE(td()->activeTouches().empty());
    td()->setDispatchEvents(true);
    tap();
    EXPECT_EQ(log, (Log{"t.began", "t.ended"}));
}

TEST_F(TouchTest, LayersRegisterOnEnterAtTheirPriorityAndLeaveOnExit)
{
    struct TapLayer : Layer {
        // The comma operator counts the tap and then returns true, so the layer claims the touch.
        bool ccTouchBegan(Touch*) override { return ++taps, true; }
        int taps = 0;
    };
    auto layer = adoptRef(new TapLayer());
    layer->init();
    layer->setTouchMode(kTouchesOneByOne);
    layer->setTouchPriority(-5);
    layer->setTouchEnabled(true);
    // Enabling touch on a layer that isn't in a running scene only stores the setting;
    // registration waits until the layer is entered.
    EXPECT_FALSE(td()->isRegistered(static_cast<TargetedTouchDelegate*>(layer.get())));
    Scene* s = Scene::create();
    s->addChild(layer.get());
    director()->runWithScene(s);
    step();
    EXPECT_EQ(td()->getPriority(layer.get()), -5);
    tap();
    EXPECT_EQ(layer->taps, 1);
    // Leaving the tree unregisters the layer at once, with no further step. The local Ref keeps it
    // alive for the check below.
    layer->removeFromParent();
    EXPECT_FALSE(td()->isRegistered(static_cast<TargetedTouchDelegate*>(layer.get())));
}

// ---- back key --------------------------------------------------------------------------------

TEST_F(TouchTest, EveryKeypadLayerGetsTheBackKeyInRegistrationOrder)
{
    struct KeyLayer : Layer {
        KeyLayer(const char* n, Log& l) : name(n), log(l) {}
        void keyBackClicked() override { log.push_back(name); }
        std::string name;
        Log& log;
    };
    Scene* s = Scene::create();
    auto* first = new KeyLayer("first", log);
    auto* second = new KeyLayer("second", log);
    for (KeyLayer* l : {first, second}) {
        l->init();
        l->setKeypadEnabled(true);
        s->addChild(l);
        // Drops the reference from `new`, leaving the scene as owner; the raw pointers stay usable
        // while the scene holds the layers.
        l->release();
    }
    director()->runWithScene(s);
    step();
    harness().back();
    // The first layer doesn't consume the key: both get it, in the order they were added to the
    // scene.
    EXPECT_EQ(log, (Log{"first", "second"}));
    EXPECT_EQ(kd()->delegates(), (std::vector<KeypadDelegate*>{first, second}));
}

TEST_F(TouchTest, BackKeyChangesDuringADispatchWaitForItsEnd)
{
    Ref<Recorder> a = Recorder::make("a", log);
    Ref<Recorder> b = Recorder::make("b", log);
    Ref<Recorder> c = Recorder::make("c", log);
    // `b` is removed before its turn and gets nothing, while `c` is added but first hears the key
    // in the next dispatch.
    a->onBack = [&] {
        kd()->removeDelegate(b.get());
        kd()->addDelegate(c.get());
    };
    kd()->addDelegate(a.get());
    kd()->addDelegate(b.get());
    EXPECT_TRUE(kd()->dispatchBackClicked());
    EXPECT_EQ(log, (Log{"a.back"}));
    a->onBack = nullptr;
    log.clear();
    harness().back();
    EXPECT_EQ(log, (Log{"a.back", "c.back"}));
    kd()->addDelegate(a.get());
    EXPECT_EQ(kd()->delegates().size(), 2u) << "a second add is ignored";
}

}  // namespace
