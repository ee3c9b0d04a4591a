#include "hosts/common/HostApp.h"

#include <cstdio>

#include "engine/director/Application.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/events/NotificationCenter.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"
#include "engine/ui/TextInput.h"
#include "hosts/demo/DemoScene.h"

namespace host {

bool HostApp::start(int width, int height, GLuint screenFramebuffer) {
    width_ = width;
    height_ = height;
    screen_ = screenFramebuffer;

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
    engine::Director::getInstance()->setOpenGLView(view);
    return demo::runDemo();
}

void HostApp::step(float dt) { engine::Director::getInstance()->mainLoopStep(dt); }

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

bool HostApp::wantsQuit() const { return engine::Director::getInstance()->isEnded(); }

void HostApp::shutdown() {}

}  // namespace host
