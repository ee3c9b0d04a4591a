/*
 * Front door for sound: it resolves names to full paths, clamps volumes and passes each request to
 * the current backend. The backend is created on first use, so even a stop or a query can open the
 * audio device. The engine keeps its own copy of both volumes, which lets it hand them to any
 * backend it creates or is given.
 */
#include "engine/sound/SoundEngine.h"

#include <algorithm>

#include "engine/base/ResettableState.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/sound/MixerSoundBackend.h"

namespace engine {

namespace {

// Limits v to 0..1: 1.5 becomes 1 and -0.2 becomes 0. The test is negated because every comparison
// with NaN is false.
float clamp01(float v)
{
    // NaN reads as silence rather than passing through.
    if (!(v > 0.0f)) return 0.0f;
    return std::min(v, 1.0f);
}

}  // namespace

SoundEngine* SoundEngine::getInstance()
{
    // Allocated once and never deleted, so it stays usable while other static objects are being
    // destroyed.
    static SoundEngine* instance = new SoundEngine();
    return instance;
}

// Every access goes through here, so callers never meet a null backend. If the mixer can't open,
// the silent backend stays in place until setBackend replaces it.
SoundBackend& SoundEngine::backend()
{
    if (!m_backend) {
        m_backend = MixerSoundBackend::open();
        if (!m_backend) {
            devLog("sound: no audio device, sounds are silent");
            m_backend = std::make_unique<SilentSoundBackend>();
        }
        // A fresh backend doesn't know volumes set earlier, so both are passed on before its first
        // use.
        m_backend->setEffectsVolume(m_effectsVolume);
        m_backend->setMusicVolume(m_musicVolume);
    }
    return *m_backend;
}

SoundBackend* SoundEngine::setBackend(std::unique_ptr<SoundBackend> backend)
{
    // Drop the old one first: two mixer backends must never hold the device at once.
    m_backend.reset();
    m_backend = std::move(backend);
    // With null, backend() creates the default. With a given backend, it returns that one without
    // passing on the stored volumes. The pointer is valid until the next setBackend.
    return &this->backend();
}

SoundBackend* SoundEngine::getBackend()
{
    return &backend();
}

std::string SoundEngine::resolve(const std::string& path) const
{
    // An empty name stays empty instead of being looked up as a file.
    if (path.empty()) return path;
    return FileUtils::getInstance()->fullPathForFilename(path);
}

void SoundEngine::preloadBackgroundMusic(const std::string& path) { backend().preloadMusic(resolve(path)); }
void SoundEngine::playBackgroundMusic(const std::string& path, bool loop) { backend().playMusic(resolve(path), loop); }
void SoundEngine::stopBackgroundMusic() { backend().stopMusic(); }
void SoundEngine::pauseBackgroundMusic() { backend().pauseMusic(); }
void SoundEngine::resumeBackgroundMusic() { backend().resumeMusic(); }
bool SoundEngine::isBackgroundMusicPlaying() { return backend().isMusicPlaying(); }

void SoundEngine::setBackgroundMusicVolume(float volume)
{
    // Stored before backend() is called, so a backend created by that call already starts with the
    // new value.
    m_musicVolume = clamp01(volume);
    backend().setMusicVolume(m_musicVolume);
}

void SoundEngine::preloadEffect(const std::string& path) { backend().preloadEffect(resolve(path)); }
void SoundEngine::unloadEffect(const std::string& path) { backend().unloadEffect(resolve(path)); }

unsigned SoundEngine::playEffect(const std::string& path, bool loop)
{
    const unsigned id = backend().playEffect(resolve(path), loop);
    return id ? id : 1u;  // callers treat 0 as "never started"
}

void SoundEngine::stopEffect(unsigned soundId) { backend().stopEffect(soundId); }
void SoundEngine::pauseEffect(unsigned soundId) { backend().pauseEffect(soundId); }
void SoundEngine::resumeEffect(unsigned soundId) { backend().resumeEffect(soundId); }
void SoundEngine::stopAllEffects() { backend().stopAllEffects(); }
void SoundEngine::pauseAllEffects() { backend().pauseAllEffects(); }
void SoundEngine::resumeAllEffects() { backend().resumeAllEffects(); }

void SoundEngine::setEffectsVolume(float volume)
{
    m_effectsVolume = clamp01(volume);
    backend().setEffectsVolume(m_effectsVolume);
}

void SoundEngine::resetForTests()
{
    m_effectsVolume = 1.0f;
    m_musicVolume = 1.0f;
    setBackend(std::make_unique<SilentSoundBackend>());
}

namespace {
// Silent: tests never open an audio device.
const ResettableState resetBetweenTests(ResettableState::kServices, [] { SoundEngine::getInstance()->resetForTests(); });
}  // namespace

}  // namespace engine
