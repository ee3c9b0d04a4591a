#pragma once
// SDL2_mixer: music through the music API, effects as chunks on mixer channels. An effect id
// names a channel and the play that started on it, so an old id never stops a newer sound
// that reuses the channel.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/sound/SoundBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class MixerSoundBackend : public SoundBackend {
public:
    // Opens the audio device; null when SDL audio or the mixer can't start.
    static std::unique_ptr<MixerSoundBackend> open();
    ~MixerSoundBackend() override;

    void preloadMusic(const std::string& path) override;
    void playMusic(const std::string& path, bool loop) override;
    void stopMusic() override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() override;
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

    // Tests: the channel an id still owns (playing or paused), or -1; and its pause state.
    int channelOf(unsigned id) const;
    bool isEffectPaused(unsigned id) const;

private:
    MixerSoundBackend() = default;
    Mix_Music* loadMusic(const std::string& path);
    Mix_Chunk* loadChunk(const std::string& path);

    Mix_Music* m_music = nullptr;
    std::string m_musicPath;
    std::unordered_map<std::string, Mix_Chunk*> m_chunks;
    std::vector<unsigned> m_channelIds;  // id of the play last started on each channel
    unsigned m_nextId = 1;
    int m_effectsVolume = 128;
};

}  // namespace engine
