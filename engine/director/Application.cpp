/*
 * Tracks the current application in one global pointer.
 */
#include "engine/director/Application.h"

namespace engine {

namespace {
Application* g_application = nullptr;
}

Application::Application() { g_application = this; }

Application::~Application()
{
    // Destroying an older application leaves a newer one registered.
    if (g_application == this) g_application = nullptr;
}

Application* Application::getInstance() { return g_application; }

int Application::run() { return applicationDidFinishLaunching() ? 0 : 1; }

}  // namespace engine
