/*
 * Plays sound through SDL_mixer with one loaded music piece and a cache of decoded effects keyed
 * by path. Each effect play gets a fresh id, which is written into the slot of the channel it
 * started on. Stopping, pausing or resuming by id goes through channelOf, which turns the id back
 * into a channel or into nothing. The device is opened in open() and closed in the destructor, so
 * an existing object implies a running mixer.
 */
#include "engine/sound/MixerSoundBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "engine/data/Log.h"

namespace engine {

namespace {

constexpr int kChannels = 32;

// Maps 0..1 to the mixer's integer range, rounding to nearest: 0.5 gives 64 of 128. The range
// isn't checked here, so callers must pass clamped values.
int mixerVolume(float v)
{
    return static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
}

}  // namespace

std::unique_ptr<MixerSoundBackend> MixerSoundBackend::open()
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        devLog("sound: SDL audio failed: %s", SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        devLog("sound: mixer failed: %s", Mix_GetError());
        // Balances the successful SDL_InitSubSystem above, since no object exists yet whose
        // destructor would do it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG);
    std::unique_ptr<MixerSoundBackend> b(new MixerSoundBackend());
    // Sized by the number of channels actually granted; 0 marks a channel on which nothing has
    // started.
    b->m_channelIds.assign(static_cast<size_t>(Mix_AllocateChannels(kChannels)), 0u);
    return b;
}

MixerSoundBackend::~MixerSoundBackend()
{
    // Playback stops before the chunks and music are freed, and both are freed while the mixer is
    // still open.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& entry : m_chunks) Mix_FreeChunk(entry.second);
    if (m_music) Mix_FreeMusic(m_music);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Holds one piece at a time: the same path returns the loaded one, another path halts and frees it
// first. After a failure m_music is null and the path is empty, so the next call tries again.
Mix_Music* MixerSoundBackend::loadMusic(const std::string& path)
{
    if (m_music && m_musicPath == path) return m_music;
    if (m_music) {
        Mix_HaltMusic();
        Mix_FreeMusic(m_music);
        m_music = nullptr;
        m_musicPath.clear();
    }
    // Through an RWops the decoder is picked by content, not by the file's extension.
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    // The 1 hands the RWops to the mixer, which closes it, so it needs no close here.
    m_music = rw ? Mix_LoadMUS_RW(rw, 1) : nullptr;
    if (!m_music) {
        devLog("sound: can't load music %s: %s", path.c_str(), Mix_GetError());
        return nullptr;
    }
    m_musicPath = path;
    return m_music;
}

// A paused piece also counts as playing for Mix_PlayingMusic, so it is kept as well.
void MixerSoundBackend::preloadMusic(const std::string& path)
{
    // Preloading while another piece plays would cut it off; the play loads it then.
    if (Mix_PlayingMusic() && m_musicPath != path) return;
    loadMusic(path);
}

void MixerSoundBackend::playMusic(const std::string& path, bool loop)
{
    Mix_Music* music = loadMusic(path);
    if (!music) return;
    // Music counts passes, so 1 plays once; the channel call in playEffect counts extra repeats,
    // so there 0 plays once.
    Mix_PlayMusic(music, loop ? -1 : 1);
}

void MixerSoundBackend::stopMusic() { Mix_HaltMusic(); }
void MixerSoundBackend::pauseMusic() { Mix_PauseMusic(); }
void MixerSoundBackend::resumeMusic() { Mix_ResumeMusic(); }
// Mix_PlayingMusic stays true during a pause, hence the second test.
bool MixerSoundBackend::isMusicPlaying() { return Mix_PlayingMusic() && !Mix_PausedMusic(); }
void MixerSoundBackend::setMusicVolume(float volume) { Mix_VolumeMusic(mixerVolume(volume)); }

Mix_Chunk* MixerSoundBackend::loadChunk(const std::string& path)
{
    auto it = m_chunks.find(path);
    if (it != m_chunks.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (!chunk) {
        devLog("sound: can't load effect %s: %s", path.c_str(), Mix_GetError());
        return nullptr;  // not cached: the file may appear later
    }
    m_chunks.emplace(path, chunk);
    return chunk;
}

void MixerSoundBackend::preloadEffect(const std::string& path) { loadChunk(path); }

void MixerSoundBackend::unloadEffect(const std::string& path)
{
    auto it = m_chunks.find(path);
    if (it == m_chunks.end()) return;
    Mix_FreeChunk(it->second);  // halts the channels that still play it
    m_chunks.erase(it);
}

unsigned MixerSoundBackend::playEffect(const std::string& path, bool loop)
{
    // The id is taken before loading, so a failed play uses one up too and still returns non-zero.
    unsigned id = m_nextId++;
    if (id == 0) id = m_nextId++;  // after wrap-around; 0 means "never started"
    Mix_Chunk* chunk = loadChunk(path);
    if (!chunk) return id;
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) return id;  // every channel busy: the id refers to nothing
    if (static_cast<size_t>(channel) >= m_channelIds.size()) m_channelIds.resize(static_cast<size_t>(channel) + 1, 0u);
    m_channelIds[static_cast<size_t>(channel)] = id;
    // Set on each play so that the channel has the current effects volume whatever it had before.
    Mix_Volume(channel, m_effectsVolume);
    return id;
}

// The slot keeps its id after the sound ends, so Mix_Playing decides whether it still counts; it
// is also true for paused channels, which lets resumeEffect find them. If id 7 ended on channel 3
// and id 9 started there, 7 matches no slot and gives -1.
int MixerSoundBackend::channelOf(unsigned id) const
{
    if (id == 0) return -1;
    for (size_t ch = 0; ch < m_channelIds.size(); ++ch)
        if (m_channelIds[ch] == id) return Mix_Playing(static_cast<int>(ch)) ? static_cast<int>(ch) : -1;
    return -1;
}

bool MixerSoundBackend::isEffectPaused(unsigned id) const
{
    const int ch = channelOf(id);
    return ch >= 0 && Mix_Paused(ch);
}

void MixerSoundBackend::stopEffect(unsigned id)
{
    const int ch = channelOf(id);
    if (ch >= 0) Mix_HaltChannel(ch);
}

void MixerSoundBackend::pauseEffect(unsigned id)
{
    const int ch = channelOf(id);
    if (ch >= 0) Mix_Pause(ch);
}

void MixerSoundBackend::resumeEffect(unsigned id)
{
    const int ch = channelOf(id);
    if (ch >= 0) Mix_Resume(ch);
}

void MixerSoundBackend::stopAllEffects() { Mix_HaltChannel(-1); }
void MixerSoundBackend::pauseAllEffects() { Mix_Pause(-1); }
void MixerSoundBackend::resumeAllEffects() { Mix_Resume(-1); }

void MixerSoundBackend::setEffectsVolume(float volume)
{
    // Kept for later plays, while the next call changes the existing channels.
    m_effectsVolume = mixerVolume(volume);
    Mix_Volume(-1, m_effectsVolume);
}

}  // namespace engine
