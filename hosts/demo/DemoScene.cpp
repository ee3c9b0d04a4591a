/*
 * Builds two small screens out of engine nodes and actions and lets their buttons fade from one to
 * the other. runDemo settles the resource root and starts the first scene; sceneWith loads the
 * sprite sheet before it makes a layer, since the layers look their pictures up by frame name.
 * Each change of screen builds the other scene anew, so state such as the clock does not carry
 * over. The menu constants place the buttons and also feed buttonSpots, which tells a caller where
 * they are.
 */
#include "hosts/demo/DemoScene.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/director/Transition.h"
#include "engine/labels/LabelAtlas.h"
#include "engine/labels/LabelTTF.h"
#include "engine/menus/Menu.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace demo {

using namespace engine;

namespace {

// Relative to the resource root. findResourceRoot also uses this file as the mark of a valid root,
// so moving it affects the search too.
constexpr const char* kSheet = "demo/demo_sheet.plist";
constexpr const char* kDigits = "demo/digits.png";
constexpr int kCatTag = 10;
// A tag for an action, where kCatTag is one for a node: onJump finds the cat by the first and its
// running jump by this one.
constexpr int kJumpTag = 11;
// Menu height as a share of the window, and the buttons' offsets from it.
constexpr float kMenuY = 0.18f;
constexpr float kButtonGap = 40;

// Tests whether the path can be read, not what kind of entry it is.
bool isFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// "resources" in the working directory, else the nearest one above the executable.
std::string findResourceRoot()
{
    if (isFile(std::string("resources/") + kSheet)) {
        char cwd[PATH_MAX];
        // Made absolute, so the root does not depend on the working directory later. If getcwd
        // fails, the search goes on from the executable.
        if (getcwd(cwd, sizeof cwd)) return std::string(cwd) + "/resources";
    }
    char exe[PATH_MAX];
    // readlink does not terminate the buffer, so the length it returns is what bounds the string
    // below.
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return {};
    std::string dir(exe, size_t(n));
    // Cuts off one path component per round: for /a/b/demo it tries /a/b and then /a. The slash >
    // 0 test ends the search before the file system's root.
    for (size_t slash = dir.rfind('/'); slash != std::string::npos && slash > 0; slash = dir.rfind('/')) {
        dir.resize(slash);
        if (isFile(dir + "/resources/" + kSheet)) return dir + "/resources";
    }
    return {};
}

// Runs before each scene is built, and its failure is what makes runDemo return false when no
// resource root was found.
bool loadArt()
{
    if (!FileUtils::getInstance()->isFileExist(kSheet) ||
        !SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kSheet)) {
        std::fprintf(stderr, "demo: %s not found below the resource root\n", kSheet);
        return false;
    }
    return true;
}

// A sheet button with a caption, the images centred in the item as menu items expect.
MenuItemSprite* makeButton(const char* caption, Object* target, SelMenu handler)
{
    Sprite* normal = Sprite::createWithSpriteFrameName("button.png");
    Sprite* selected = Sprite::createWithSpriteFrameName("button_sel.png");
    // A missing frame gives a null button; the layer's init then fails and sceneWith returns no
    // scene.
    if (!normal || !selected) return nullptr;
    MenuItemSprite* item = MenuItemSprite::create(normal, selected, target, handler);
    const Size size = item->getContentSize();
    normal->setPosition(Point(size.width / 2, size.height / 2));
    selected->setPosition(normal->getPosition());
    LabelTTF* label = LabelTTF::create(caption, "", 24);
    label->setPosition(normal->getPosition());
    // As a child of the item the caption moves with the button, and order 1 puts it over both
    // images.
    item->addChild(label, 1);
    return item;
}

// First screen: a cat that jumps when asked, a ring of sheet sprites turning round it, a
// clock in an atlas label, and a button that moves on to the second screen.
class DemoLayer : public Layer {
public:
    static DemoLayer* create()
    {
        return engine::createAutoreleased<DemoLayer>(&DemoLayer::init);
    }

    bool init() override
    {
        if (!Layer::init()) return false;
        const Size win = Director::getInstance()->getWinSize();
        const Point centre(win.width / 2, win.height * 0.5f);
        // The smaller share wins so the ring fits either way: at 640 by 1136 the choice is 192 or
        // 170.4, giving 170.4.
        const float radius = std::fmin(win.width * 0.3f, win.height * 0.15f);

        // Drawing order goes from this backdrop at -1 through the labels at 0, the ring at 1 and
        // the cat at 2 to the menu at 3.
        addChild(LayerColor::create(Color4B(30, 40, 70, 255)), -1);

        LabelTTF* title = LabelTTF::create("ねこパズル デモ", "", 44);
        title->setPosition(Point(centre.x, win.height - 90));
        title->setColor(Color3B(255, 230, 150));
        addChild(title);

        LabelTTF* blurb = LabelTTF::create(
            "スプライトシートの絵、ラベル、メニューとシーンの切り替え。Tap \"Jump\" to make the cat jump.", "",
            22, Size(win.width - 120, 0), kTextAlignmentCenter);
        // Anchored at its top edge, so the text grows downwards from a fixed place under the title
        // however many lines it wraps to.
        blurb->setAnchorPoint(Point(0.5f, 1));
        blurb->setPosition(Point(centre.x, win.height - 140));
        addChild(blurb);

        Sprite* cat = Sprite::createWithSpriteFrameName("cat.png");
        cat->setScale(2);
        cat->setPosition(centre);
        addChild(cat, 2, kCatTag);

        // Every ring sprite shares the sheet texture, so the renderer draws them in one batch.
        Node* ring = Node::create();
        ring->setPosition(centre);
        addChild(ring, 1);
        static const char* const kRingFrames[] = {"paw.png", "star.png", "fish.png"};
        const int count = 12;
        for (int i = 0; i < count; ++i) {
            Sprite* s = Sprite::createWithSpriteFrameName(kRingFrames[i % 3]);
            // Twelve even steps round the circle: i = 3 gives a quarter turn, which is the point
            // (0, radius) relative to the ring node.
            const float a = 6.2831853f * float(i) / float(count);
            s->setPosition(Point(radius * std::cos(a), radius * std::sin(a)));
            // Each sprite spins against the ring's own turn, taking 2 to 2.75 seconds a round
            // depending on i % 4, so neighbours drift out of step.
            s->runAction(RepeatForever::create(RotateBy::create(2.f + 0.25f * float(i % 4), -360)));
            ring->addChild(s);
        }
        ring->runAction(RepeatForever::create(RotateBy::create(12, 360)));

        // The clock is optional: without its image the screen still works, and update checks for
        // null before it writes.
        m_clock = LabelAtlas::create("0.0", kDigits, 20, 32, '.');
        if (m_clock) {
            m_clock->setAnchorPoint(Point(0.5f, 0.5f));
            // Between the ring and the buttons.
            m_clock->setPosition(Point(centre.x, win.height * kMenuY + kButtonGap + 54));
            addChild(m_clock);
        }

        MenuItemSprite* jump = makeButton("Jump", this, sel(&DemoLayer::onJump));
        MenuItemSprite* next = makeButton("Next  →", this, sel(&DemoLayer::onNext));
        if (!jump || !next) return false;
        jump->setPosition(Point(0, kButtonGap));
        next->setPosition(Point(0, -kButtonGap));
        // The argument list has no count, so the closing nullptr is what ends it.
        Menu* menu = Menu::create(jump, next, nullptr);
        menu->setPosition(Point(centre.x, win.height * kMenuY));
        addChild(menu, 3);

        // Asks the engine to call update each frame; without it the clock would stay at 0.0.
        scheduleUpdate();
        return true;
    }

    void update(float dt) override
    {
        m_time += dt;
        if (!m_clock) return;
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", double(m_time));
        // The text changes once in a tenth of a second, so at 60 frames a second about five frames
        // in six skip the label's rebuild.
        if (m_clock->getString() != text) m_clock->setString(text);
    }

    void onJump(Object*)
    {
        Node* cat = getChildByTag(kCatTag);
        // A press during a jump is ignored. A second jump would otherwise add its movement and
        // spin to the first one's.
        if (!cat || cat->getActionByTag(kJumpTag)) return;
        // Both parts last 0.7 seconds and run together. The jump has no offset and the spin is a
        // full turn, so the cat ends as it began.
        Action* jump = Spawn::create(JumpBy::create(0.7f, Point(0, 0), 160, 1), RotateBy::create(0.7f, 360));
        jump->setTag(kJumpTag);
        cat->runAction(jump);
    }

    void onNext(Object*)
    {
        // If the scene cannot be built, the current one stays on screen.
        if (Scene* next = createSecondScene())
            Director::getInstance()->replaceScene(TransitionFade::create(0.6f, next));
    }

private:
    LabelAtlas* m_clock = nullptr;  // child
    float m_time = 0;
};

// Second screen: fish swimming across and a button back to the first screen.
class SecondLayer : public Layer {
public:
    static SecondLayer* create()
    {
        return engine::createAutoreleased<SecondLayer>(&SecondLayer::init);
    }

    bool init() override
    {
        if (!Layer::init()) return false;
        const Size win = Director::getInstance()->getWinSize();
        addChild(LayerColor::create(Color4B(20, 90, 110, 255)), -1);

        LabelTTF* title = LabelTTF::create("シーン 2", "", 44);
        title->setPosition(Point(win.width / 2, win.height - 90));
        addChild(title);

        for (int i = 0; i < 6; ++i) {
            Sprite* fish = Sprite::createWithSpriteFrameName("fish.png");
            // Six lanes, from 0.3 to 0.8 of the height.
            const float y = win.height * (0.3f + 0.1f * float(i));
            fish->setPosition(Point(80, y));
            const float travel = win.width - 160;
            // Place returns the fish to its start after each swim. MoveBy is relative, so without
            // it every repeat would begin where the last one ended and the fish would leave the
            // screen. At width 640 it swims from x 80 to 560.
            fish->runAction(RepeatForever::create(Sequence::create(
                EaseInOut::create(MoveBy::create(1.5f + 0.2f * float(i), Point(travel, 0)), 2),
                Place::create(Point(80, y)))));
            addChild(fish);
        }

        MenuItemSprite* back = makeButton("Back", this, sel(&SecondLayer::onBack));
        if (!back) return false;
        back->setPosition(Point(0, kButtonGap));  // where "Jump" is on the first screen
        Menu* menu = Menu::create(back, nullptr);
        menu->setPosition(Point(win.width / 2, win.height * kMenuY));
        addChild(menu, 3);
        return true;
    }

    void onBack(Object*)
    {
        if (Scene* first = createDemoScene())
            Director::getInstance()->replaceScene(TransitionFade::create(0.6f, first));
    }
};

// Wraps one layer of type L in a scene. The scene is made last, after the art and the layer have
// both succeeded; null means one of them failed.
template <class L>
Scene* sceneWith()
{
    if (!loadArt()) return nullptr;
    L* layer = L::create();
    if (!layer) return nullptr;
    Scene* scene = Scene::create();
    scene->addChild(layer);
    return scene;
}

}  // namespace

bool runDemo()
{
    FileUtils* files = FileUtils::getInstance();
    // A root that is already set is kept; the search is for a run that starts without one.
    if (files->getResourceRoot().empty()) {
        const std::string root = findResourceRoot();
        if (!root.empty()) files->setResourceRoot(root);
    }
    Scene* scene = createDemoScene();
    if (!scene) return false;
    Director::getInstance()->runWithScene(scene);
    return true;
}

Scene* createDemoScene() { return sceneWith<DemoLayer>(); }

Scene* createSecondScene() { return sceneWith<SecondLayer>(); }

// The first pair is the upper button, "Jump" or "Back", the second the lower one, "Next". The
// values are in getWinSize units: at a height of 1136 the y values are 244.48 and 164.48.
ButtonSpots buttonSpots()
{
    const Size win = Director::getInstance()->getWinSize();
    const float y = win.height * kMenuY;
    return ButtonSpots{win.width / 2, y + kButtonGap, win.width / 2, y - kButtonGap};
}

}  // namespace demo
