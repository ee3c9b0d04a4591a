#pragma once
// What SoundEngine drives. Paths arrive resolved; volumes arrive clamped to 0..1.

#include <string>
#include <vector>

namespace engine {

class SoundBackend {
public:
    virtual ~SoundBackend() = default;

    virtual void preloadMusic(const std::string& path) = 0;
    virtual void playMusic(const std::string& path, bool loop) = 0;
    virtual void stopMusic() = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() = 0;
    virtual void setMusicVolume(float volume) = 0;

    virtual void preloadEffect(const std::string& path) = 0;
    virtual void unloadEffect(const std::string& path) = 0;
    // Must return a non-zero id, also when nothing could be played.
    virtual unsigned playEffect(const std::string& path, bool loop) = 0;
    virtual void stopEffect(unsigned id) = 0;
    virtual void pauseEffect(unsigned id) = 0;
    virtual void resumeEffect(unsigned id) = 0;
    virtual void stopAllEffects() = 0;
    virtual void pauseAllEffects() = 0;
    virtual void resumeAllEffects() = 0;
    virtual void setEffectsVolume(float volume) = 0;
};

// Plays nothing; ids count up from 1.
class SilentSoundBackend : public SoundBackend {
public:
    void preloadMusic(const std::string&) override {}
    void playMusic(const std::string&, bool) override {}
    void stopMusic() override {}
    void pauseMusic() override {}
    void resumeMusic() override {}
    bool isMusicPlaying() override { return false; }
    void setMusicVolume(float) override {}
    void preloadEffect(const std::string&) override {}
    void unloadEffect(const std::string&) override {}
    unsigned playEffect(const std::string&, bool) override { return m_nextId++; }
    void stopEffect(unsigned) override {}
    void pauseEffect(unsigned) override {}
    void resumeEffect(unsigned) override {}
    void stopAllEffects() override {}
    void pauseAllEffects() override {}
    void resumeAllEffects() override {}
    void setEffectsVolume(float) override {}

private:
    unsigned m_nextId = 1;
};

// Logs every call in order and answers effect plays with ids 1, 2, 3, ...
// Music "plays" from playMusic until stopMusic, and not while paused.
class RecordingSoundBackend : public SoundBackend {
public:
    struct Call {
        std::string op;      // the method name, e.g. "playEffect"
        std::string path;    // empty for calls without a path
        bool loop = false;
        unsigned id = 0;     // the id passed in, or the id returned by playEffect
        float volume = 0;    // for the volume setters
    };

    const std::vector<Call>& calls() const { return m_calls; }
    // Number of calls of op (and path, when given).
    size_t count(const std::string& op, const std::string& path = {}) const;
    // Number of plays of path with that loop flag.
    size_t playCount(const std::string& path, bool loop) const;
    void clear() { m_calls.clear(); }

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() override { return m_musicOn && !m_musicPaused; }
    void setMusicVolume(float volume) override;
    void preloadEffect(const std::string& path) override;
    void unloadEffect(const std::string& path) override;
    unsigned playEffect(const std::string& path, bool loop) override;
    void stopEffect(unsigned id) override;
    void pauseEffect(unsigned id) override;
    void resumeEffect(unsigned id) override;
    void stopAllEffects() override;
    void pauseAllEffects() override;
    void resumeAllEffects() override;
    void setEffectsVolume(float volume) override;

private:
    void add(const char* op, const std::string& path = {}, bool loop = false, unsigned id = 0, float volume = 0);

    std::vector<Call> m_calls;
    unsigned m_nextId = 1;
    bool m_musicOn = false;
    bool m_musicPaused = false;
};

}  // namespace engine
