#pragma once
// The game's application object. Constructing one makes it the engine's application; the
// host calls its handlers.

#include <string>

namespace engine {

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The application constructed last, or null.
    static Application* getInstance();

    // Calls the launch handler synchronously. 0 when it succeeded, 1 otherwise.
    int run();

    virtual bool applicationDidFinishLaunching() = 0;
    // The host calls this, then posts "event_come_to_background".
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    // Set by the host.
    void setPackageName(const std::string& name) { m_packageName = name; }
    const std::string& getPackageName() const { return m_packageName; }

private:
    std::string m_packageName;
};

}  // namespace engine
