#pragma once
// Named countdowns on the game clock that survive background time and restarts. Each timer
// keeps its state in a plist file of its own name in the writable folder, posts
// notificationName_veskTimer with itself as the object up to one second before each interval
// ends, and catches up the intervals that passed while the game was away.

#include <cstdint>
#include <string>

#include "engine/base/Object.h"

namespace engine {
class Array;
class Dictionary;
}  // namespace engine

namespace tavishe {
class CCScoreFloat;
}  // namespace tavishe

class VeskTimer : public engine::Object {
public:
    // Keys of the timer file besides the six date fields.
    static constexpr const char* kKeyTimestamp = "timestamp";  // game-clock epoch seconds
    static constexpr const char* kKeyBackground = "timerBackgroundTime";
    // A catch-up never posts more than this many fires, whatever the files say.
    static constexpr int64_t kMaxCatchUpFires = 100000;

    explicit VeskTimer(const char* name);
    ~VeskTimer() override;

    void update(float dt) override;
    virtual float getTimerBackgroundTime() const { return timerBackgroundTime; }
    virtual void setTimerBackgroundTime(float ms) { timerBackgroundTime = ms; }
    virtual bool getIsIgnoreBackgroundTime() const { return isIgnoreBackgroundTime; }
    virtual void setIsIgnoreBackgroundTime(bool ignore) { isIgnoreBackgroundTime = ignore; }

    // An interval of 0 or less does nothing.
    void start(float interval, bool repeat, bool save);
    void pause();
    // Takes effect at the next update, which is not counted.
    void resume();
    void end();
    // The scheduled selector: update with the director's delta time.
    void step(float dt);
    void saveToFile();
    void appComeToBackground(engine::Object* object = nullptr);
    void appComeToForeground(engine::Object* object = nullptr);

    // A restored, started timer with one reference owned by the caller, or null for a missing,
    // unreadable or dust file.
    static VeskTimer* createWithContentsOfFileThreadSafe(const char* name);
    // The same, autoreleased.
    static VeskTimer* createWithContentsOfFile(const char* name);

    const std::string& getName() const { return name; }
    float getRemaining() const;
    float getInterval() const;
    bool getIsEnded() const { return isEnded; }
    bool getIsRepeat() const { return isRepeat; }
    bool getIsPaused() const { return isPaused; }
    bool getIsFired() const { return isFired; }
    bool getIsStarted() const { return isStarted; }
    // Cleared around an advance that must not post (a life added by hand).
    void setIsStarted(bool started) { isStarted = started; }

    // The timer file's path: the writable folder followed by the name.
    static std::string pathForName(const std::string& name);

private:
    tavishe::CCScoreFloat* remaining;
    tavishe::CCScoreFloat* interval;
    bool isEnded = false;
    bool isRepeat = false;
    bool isPaused = false;
    bool isResumeRequested = false;
    bool isFired = false;
    bool isStarted = false;
    float timerBackgroundTime = 0;  // milliseconds the next update subtracts
    bool isIgnoreBackgroundTime = false;
    std::string name;
};

// The registry of named timers; "timer_manager.xml" lists every name made through it.
class VeskTimerHolder : public engine::Object {
public:
    static VeskTimerHolder* getInstance();

    VeskTimer* getTimer(const char* name) const;
    // Registers (and retains) the timer under its name.
    void setTimer(VeskTimer* timer);
    // Lists the name in "timer_manager.xml" and returns a new unstarted timer that the caller
    // owns; it is not registered. Null for a null name.
    VeskTimer* createTimer(const char* name);
    // Unlists the name, ends and unregisters its timer. Nothing without the list file.
    void removeTimer(const char* name);
    // The listed names, autoreleased; null when the list file is missing or unreadable.
    engine::Array* getAllTimerName() const;

    static std::string listPath();
    // Drops every registered timer (tests).
    void resetForTests();

private:
    VeskTimerHolder();
    engine::Dictionary* timers;
};

// Turns each fire of the timer named "lifeTimer" into one life.
class LifeTimerDelegate : public engine::Object {
public:
    LifeTimerDelegate();
    ~LifeTimerDelegate() override;
    void veskTimer(engine::Object* timer);
};
