#pragma once
// One registered sound effect. It remembers the id of the sound it started last and refuses a
// repeat play within its replay interval (cool-down). Once handed to the Java loader, its plays
// go to the Java player.

#include <string>

#include "engine/base/Object.h"

class Effect : public engine::Object {
public:
    Effect(const std::string& path, float volume, float interval);
    ~Effect() override;

    // Per frame while scheduled: counts the cool-down down, and rests five seconds after it ended.
    void update(float dt) override;
    // The id of the last sound started; -1 before the first play.
    virtual int getKey() const { return m_key; }
    virtual float getVolume() const { return m_volume; }
    virtual void setVolume(float volume) { m_volume = volume; }
    virtual bool getIsAsyncLoaded() const { return m_isAsyncLoaded; }
    virtual void setIsAsyncLoaded(bool loaded) { m_isAsyncLoaded = loaded; }

    // Starts the sound and returns its id. The effect's volume becomes the player's effects volume.
    int play(bool loop);
    void stop();
    void pause();
    void load();
    void unload();
    // Hands the file to the Java loader; plays go to the Java player from now on.
    void loadAsync();
    // True while cooling down.
    bool isMute() const { return m_coolDown > 0; }

    const std::string& getPath() const { return m_path; }
    float getInterval() const { return m_interval; }
    float getCoolDown() const { return m_coolDown; }
    bool getIsScheduled() const { return m_isScheduled; }

private:
    // The engine's full path, less a leading "assets/": what the Java player is given.
    std::string resolvedPath() const;

    std::string m_path;
    int m_key = -1;
    float m_interval;
    float m_volume;
    float m_coolDown = 0;
    bool m_isScheduled = false;
    bool m_isAsyncLoaded = false;
};
