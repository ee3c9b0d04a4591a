#pragma once
// The engine's sound engine: one music stream and any number of effects, on a pluggable
// backend (SDL2_mixer by default, silent or recording in tests). Main thread only.
//
// Names are resolved through FileUtils, so the backend always sees full paths. A missing or
// undecodable file plays nothing; an effect play still returns a non-zero id, which then
// refers to no sound.

#include <memory>
#include <string>

#include "engine/sound/SoundBackend.h"

namespace engine {

class SoundEngine {
public:
    static SoundEngine* getInstance();

    // Music.
    void preloadBackgroundMusic(const std::string& path);
    void playBackgroundMusic(const std::string& path, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    // False while paused, stopped or after the music ended on its own.
    bool isBackgroundMusicPlaying();
    float getBackgroundMusicVolume() const { return m_musicVolume; }
    void setBackgroundMusicVolume(float volume);  // clamped to 0..1

    // Effects.
    void preloadEffect(const std::string& path);
    void unloadEffect(const std::string& path);
    // Never 0.
    unsigned playEffect(const std::string& path, bool loop = false);
    // Unknown or finished ids are ignored.
    void stopEffect(unsigned soundId);
    void pauseEffect(unsigned soundId);
    void resumeEffect(unsigned soundId);
    void stopAllEffects();
    void pauseAllEffects();
    void resumeAllEffects();
    // Global effects volume, 0..1 (clamped); applies to every channel.
    float getEffectsVolume() const { return m_effectsVolume; }
    void setEffectsVolume(float volume);

    // Replaces the backend and returns it for inspection; the engine owns it. Null picks the
    // default again (SDL2_mixer, or silent when no audio device opens).
    SoundBackend* setBackend(std::unique_ptr<SoundBackend> backend);
    SoundBackend* getBackend();

    // Silent backend, volumes back to 1.
    void resetForTests();

private:
    SoundEngine() = default;
    SoundBackend& backend();
    std::string resolve(const std::string& path) const;

    std::unique_ptr<SoundBackend> m_backend;
    float m_effectsVolume = 1.0f;
    float m_musicVolume = 1.0f;
};

}  // namespace engine
