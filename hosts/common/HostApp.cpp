/*
 * Runs the game inside a host program: it sets up the GL view and the native entry points, steps
 * the director and turns input into engine calls. After start, each step advances the main loop
 * and, while a requested stage has not been entered, works through the title and the map towards
 * it. The step at which the stage's board is first seen ready becomes frame zero for board events.
 * Board touches, waits and the state text look the stage up afresh from the running scene, so they
 * have a plain answer for when no stage is up.
 */
#include "hosts/common/HostApp.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/Globals.h"
#include "core/SceneFlow.h"
#include "core/boot/GameEntry.h"
#include "core/boot/TitleScene.h"
#include "core/platform/JniExports.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/events/NotificationCenter.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/base/Array.h"
#include "engine/menus/Menu.h"
#include "engine/nodes/Scene.h"
#include "engine/ui/TextInput.h"
#include "hosts/demo/DemoScene.h"
#include "library/values/CCScore.h"
#include "map/MapScene.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/RewardedVideoStandIn.h"
#include "library/ui/ScoreLabel.h"
#include "engine/sprites/Sprite.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/popup/SimplePopup.h"
#include "stage/ClearLayer.h"
#include "stage/CutinLayer.h"
#include "stage/GameScene.h"
#include "stage/TileGroup.h"
#include "stage/TutorialAbstract.h"

namespace host {

// A GL context must be current, since it is queried at once. The demo hands the view straight to
// the director and skips the game's boot; otherwise the result tells whether the renderer-init
// left the director with a view.
bool HostApp::start(int width, int height, GLuint screenFramebuffer, bool demo) {
    width_ = width;
    height_ = height;
    screen_ = screenFramebuffer;

    // GL reports depth and stencil bits for the bound framebuffer, so the host's target is bound
    // before the queries.
    glBindFramebuffer(GL_FRAMEBUFFER, screen_);
    GLint depth = 0, stencil = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    std::printf("host: %dx%d, depth %d, stencil %d, renderer %s\n", width, height, depth, stencil,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    engine::GLView* view = engine::GLView::create();
    if (!view) return false;
    view->setFrameSize(static_cast<float>(width), static_cast<float>(height));
    view->setFramebuffer(screen_);
    if (demo) {
        engine::Director::getInstance()->setOpenGLView(view);
        return demo::runDemo();
    }

    // As on the phone: the library is loaded, then the renderer reports its surface. The view
    // goes to the game, whose first renderer-init attaches it (a director that already has a
    // view would take the lost-context path instead).
    initializeGame();
    reportGameServer();
    listJniExports();
    listGameJniExports();
    platform::desktop::DesktopJava::instance().install();
    engine::FileUtils::getInstance()->setResourceRoot(resourceRoot());
    setGameGLView(view);
    // No Java VM runs here, so the entry points get null where the phone would pass its VM and
    // environment.
    JNI_OnLoad(nullptr, nullptr);
    Java_neko_engine_EngineRenderer_nativeInit(nullptr, nullptr, width, height);
    return engine::Director::getInstance()->getOpenGLView() != nullptr;
}

void HostApp::makeVideoReady() {
    platform::desktop::DesktopJava::instance().rewardedVideo().setPrepared(true);
}

// Only prints: start carries on the same way with or without a server.
void HostApp::reportGameServer() {
    if (const char* setting = serverURLSetting()) {
        std::printf("host: game server %s (from %s)\n", quilloryServerURL.c_str(), setting);
        return;
    }
    std::printf("host: no game server set, so the boot cannot get past the title's network error.\n"
                "host: set NEKO_SERVER_URL to a game server's base URL, or start the local one with\n"
                "host:   export NEKO_DEVSERVER_URL=$(bash tools/devserver.sh start)\n");
}

// By now the director has its view, so the call that attached it in start takes the lost-context
// path, with the size start stored.
void HostApp::restoreContext() {
    // The renderer reports its surface again after the GL context was recreated.
    Java_neko_engine_EngineRenderer_nativeInit(nullptr, nullptr, width_, height_);
}

// A variable set to an empty string counts as unset and falls through to the generated folder.
std::string HostApp::resourceRoot() {
    // A setting first, then the folder the build generates.
    if (const char* root = std::getenv("NEKO_RESOURCE_ROOT"); root && *root) return root;
    return NEKO_RESOURCES_DIR;
}

// The count goes up before the two checks, so the step they record is the one just finished. Each
// check stops once its own step is recorded, which keeps both marks fixed from then on.
void HostApp::step(float dt) {
    engine::Director::getInstance()->mainLoopStep(dt);
    ++steps_;
    if (stage_ > 0 && stageEnteredAt_ < 0) advanceToStage();
    if (boardReadyAt_ < 0) watchBoard();
}

// Called after every step until a stage is entered, so each call does at most one thing: press
// start, or leave the map for the stage. Only the first child of the running scene is looked at;
// if it is neither title nor map, the call does nothing and the next step tries again.
void HostApp::advanceToStage() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    engine::Array* children = scene ? scene->getChildren() : nullptr;
    engine::Object* first = children && !children->empty() ? children->firstObject() : nullptr;
    if (auto* title = dynamic_cast<TitleScene*>(first)) {
        engine::Menu* menu = title->getMenu();
        engine::Node* start = menu && menu->isEnabled() ? menu->getChildByTag(TitleScene::kStartButtonTag) : nullptr;
        // The title can stay up for several steps after the press, and the flag keeps those from
        // pressing start again.
        if (start && !startPressed_) {
            startPressed_ = true;
            title->menu(start);
        }
        return;
    }
    if (!dynamic_cast<MapScene*>(first)) return;
    // What the map does before it makes a stage scene.
    isRetry = false;
    isRetryAfterClear = false;
    isRetryAfterGameover = false;
    lastSelectedStageTag->setValue(stage_);
    stageBgImgFile = "stage_room1.png";
    if (!SceneFlow::replaceWithFade(lesson_ ? SceneFlow::lesson(lesson_) : SceneFlow::stage())) {
        // Zero ends the attempts after a refused scene change, as step calls here only while the
        // stage number is positive.
        stage_ = 0;
        return;
    }
    stageEnteredAt_ = steps_;
    if (lesson_)
        std::printf("host: lesson %d entered on stage %d after step %d\n", lesson_, stage_, steps_);
    else
        std::printf("host: stage %d entered after step %d\n", stage_, steps_);
}

// Sends one touch as a batch of one, so the addresses of the parameters serve as the arrays. The
// position is in window coordinates. Kinds that are not touches, such as a wait, do nothing.
void HostApp::touch(ScriptEvent::Kind kind, int id, float x, float y) {
    engine::TouchDispatcher* td = engine::Director::getInstance()->getTouchDispatcher();
    switch (kind) {
        case ScriptEvent::Kind::Down: td->handleTouchesBegin(1, &id, &x, &y); break;
        case ScriptEvent::Kind::Move: td->handleTouchesMove(1, &id, &x, &y); break;
        case ScriptEvent::Kind::Up: td->handleTouchesEnd(1, &id, &x, &y); break;
        case ScriptEvent::Kind::Cancel: td->handleTouchesCancel(1, &id, &x, &y); break;
        default: break;
    }
}

void HostApp::back() { engine::Director::getInstance()->getKeypadDispatcher()->dispatchBackClicked(); }

bool HostApp::typeText(const char* utf8) { return engine::TextInput::getInstance()->insertText(utf8); }

bool HostApp::typeBackspace() { return engine::TextInput::getInstance()->deleteBackward(); }

bool HostApp::typeReturn() { return engine::TextInput::getInstance()->returnPressed(); }

// The flag lets a repeated call return at once, so the application is told and the notification
// posted once for each stay in the background.
void HostApp::enterBackground() {
    if (background_) return;
    background_ = true;
    if (engine::Application* app = engine::Application::getInstance())
        app->applicationDidEnterBackground();
    else
        engine::Director::getInstance()->pause();
    engine::NotificationCenter::getInstance()->postNotification(engine::kEventComeToBackground);
}

void HostApp::enterForeground() {
    if (!background_) return;
    background_ = false;
    if (engine::Application* app = engine::Application::getInstance())
        app->applicationWillEnterForeground();
    else
        engine::Director::getInstance()->resume();
}

// Searches all children of the running scene, unlike advanceToStage, which looks at the first one
// only. A title whose menu is still disabled does not count as ready.
bool HostApp::titleReady() const {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene || !scene->getChildren()) return false;
    for (engine::Object* child : *scene->getChildren()) {
        auto* title = dynamic_cast<TitleScene*>(child);
        if (title && title->getMenu() && title->getMenu()->isEnabled()) return true;
    }
    return false;
}

// ---- the running stage's board -----------------------------------------------------------------

namespace {

// Null when the running scene has no children or its first child is not a stage. The pointer is
// borrowed and fetched anew for each use, because a scene change may destroy the stage.
GameScene* runningStage() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    engine::Array* children = scene ? scene->getChildren() : nullptr;
    return children && !children->empty() ? dynamic_cast<GameScene*>(children->firstObject()) : nullptr;
}

// Head and tail cells of each player piece left, "hidden" for one whose picture is not shown.
std::string playerCells(GameScene* stage) {
    std::string text;
    // A missing list gives empty text and an empty list gives "none", so the two can be told apart
    // in the output.
    if (!stage->playerTileGroups) return text;
    auto cell = [](const engine::Point& p) {
        return "(" + std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) + ")";
    };
    for (engine::Object* o : *stage->playerTileGroups) {
        auto* piece = static_cast<TileGroup*>(o);
        engine::Point head, tail;
        piece->getCoordinateOnMap(&head, &tail);
        engine::Sprite* shown = piece->getDisplaySprite();
        // Two pieces, the second not shown, read as "(1,2)-(1,3),(4,0)-(5,0)hidden".
        text += (text.empty() ? "" : ",") + cell(head) + "-" + cell(tail) + (shown && !shown->isVisible() ? "hidden" : "");
    }
    return text.empty() ? "none" : text;
}

}  // namespace

// The tile map is required as well as the flag, since boardTouch refuses to work without it.
void HostApp::watchBoard() {
    GameScene* stage = runningStage();
    if (stage && stage->boardReady && stage->tileMap) boardReadyAt_ = steps_;
}

// With the board seen ready at step 120, step 120 is frame 0 and step 150 is frame 30. Before that
// the result is -1, for which BoardTimeline::due returns no events.
int HostApp::boardFrame() const { return boardReadyAt_ < 0 ? -1 : steps_ - boardReadyAt_; }

// False means the touch was not delivered. The id is an index into downCell_, so its range is
// checked before the array is used.
bool HostApp::boardTouch(const ScriptEvent& ev) {
    GameScene* stage = runningStage();
    engine::GLView* view = engine::Director::getInstance()->getOpenGLView();
    if (!stage || !stage->tileMap || !view || ev.id < 0 || ev.id > 9) return false;
    // Screen events are already in window coordinates and leave downCell_ as it was.
    if (ev.onScreen) {
        touch(ev.kind, ev.id, ev.x, ev.y);
        return true;
    }
    const engine::Point cell(ev.x, ev.y);
    engine::Point world;
    if (ev.kind == ScriptEvent::Kind::Down) {
        downCell_[ev.id][0] = ev.x;
        downCell_[ev.id][1] = ev.y;
        world = stage->cellWorldPoint(cell);
    } else {
        // Later events of a touch are placed relative to the cell where the same id went down, so
        // a Down given in cells has to come before them.
        world = stage->dragWorldPoint(engine::Point(downCell_[ev.id][0], downCell_[ev.id][1]), cell);
    }
    const engine::Point window = view->convertToWindow(world);
    touch(ev.kind, ev.id, window.x, window.y);
    return true;
}

namespace {

// True once the popup has finished its entrance and stands visible. Null gives false, so the
// result of a failed cast can be passed straight in.
bool resting(const tavishe::SimplePopup* popup) {
    return popup && popup->getIsShowing() && !popup->getIsShowActionRunning() && popup->isVisible();
}

}  // namespace

// Suits BoardTimeline::due as its predicate: false holds the script for another frame. Without a
// running stage every wait is denied.
bool HostApp::boardWaitHolds(const ScriptEvent& wait) const {
    GameScene* stage = runningStage();
    if (!stage) return false;
    using Until = ScriptEvent::Until;
    if (wait.until == Until::CutIn)
        return resting(dynamic_cast<tavishe::SimplePopup*>(stage->getChildByTag(kCutInTag)));
    if (wait.until == Until::Clear) {
        // The clear layer is recognised by its type rather than by a tag, so all children are
        // searched.
        for (engine::Object* child : *stage->getChildren())
            if (resting(dynamic_cast<ClearLayer*>(child))) return true;
        return false;
    }
    auto* lesson = dynamic_cast<TutorialAbstract*>(stage);
    // The waits from here on concern lessons, and the step has to match exactly: a wait for step 3
    // is denied at step 2 and also at step 4.
    if (!lesson || lesson->tutorialStep != wait.step) return false;
    tavishe::SimplePopup* message = lesson->messagePopup;
    // Standing still is not enough here: the lesson must also accept touches on the popup, so that
    // a tap scripted after this wait can reach it.
    if (wait.until == Until::Message) return resting(message) && lesson->isPopupTouchable;
    // The board's turn: the message has gone (until then it takes the touches, its gate open)
    // and no cut-in stands over the board.
    if ((message && (message->getIsShowing() || message->getIsDismissActionRunning())) ||
        stage->getChildByTag(kCutInTag))
        return false;
    if (wait.until == Until::Play) return stage->boardReady;
    // What remains is the wait for the arrow, a child of the tile map. It has to exist and be
    // visible, so a stage without a map denies the wait.
    engine::Node* arrow = stage->tileMap ? stage->tileMap->getChildByTag(kTutorialArrowTag) : nullptr;
    return arrow && arrow->isVisible();
}

// Builds one line of key=value pairs for a host to print or compare. A missing counter or label
// shows as "-", and the lesson step is added only when the stage is a lesson.
std::string HostApp::boardState() const {
    GameScene* stage = runningStage();
    if (!stage) return "no stage";
    auto* lesson = dynamic_cast<TutorialAbstract*>(stage);
    auto value = [](tavishe::CCScoreInt* n) { return n ? std::to_string(n->getValue()) : std::string("-"); };
    // With a total of 5 and 3 reached this gives 2; -1 marks that one of the two counters is
    // missing.
    const int goalsLeft = stage->goalTotal && stage->goalsReached
                              ? stage->goalTotal->getValue() - stage->goalsReached->getValue()
                              : -1;
    return "moves_left=" + value(stage->remainingMoves) + " used=" + value(stage->usedMoves) +
           " goals_left=" + std::to_string(goalsLeft) + " cleared=" + (stage->isCleared ? "1" : "0") +
           " game_over=" + (stage->isGameOver ? "1" : "0") + " label=" +
           (stage->limitLabel ? stage->limitLabel->getString() : std::string("-")) + " players=" + playerCells(stage) +
           (lesson ? " lesson_step=" + std::to_string(lesson->tutorialStep) : std::string());
}

// Asks the director each time, so an end requested during a step shows as soon as that step
// returns.
bool HostApp::wantsQuit() const { return engine::Director::getInstance()->isEnded(); }

void HostApp::shutdown() {}

}  // namespace host
