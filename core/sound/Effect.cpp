/*
 * Plays one sound file through either the engine's player or the Java player and counts the time
 * since its last play. play starts the count and puts the effect on the scheduler, update counts
 * down and takes it off again after a rest. m_isScheduled mirrors that registration, so it is
 * added once and removed once.
 */
#include "core/sound/Effect.h"

#include "core/Globals.h"
#include "core/sound/VeskAsyncSound.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sound/SoundEngine.h"

namespace {

constexpr int kUpdatePriority = -2;
// How long an effect stays scheduled after its cool-down ended.
constexpr float kRestAfterCoolDown = 5.f;

engine::SoundEngine* soundEngine() { return engine::SoundEngine::getInstance(); }
engine::Scheduler* scheduler() { return engine::Director::getInstance()->getScheduler(); }

}  // namespace

Effect::Effect(const std::string& path, float volume, float interval)
    : m_path(path), m_interval(interval), m_volume(volume)
{
}

Effect::~Effect()
{
    if (m_isScheduled) scheduler()->unscheduleUpdateForTarget(this);
}

std::string Effect::resolvedPath() const
{
    std::string full = engine::FileUtils::getInstance()->fullPathForFilename(m_path);
    // "assets/sound/a.ogg" becomes "sound/a.ogg"; a path without the prefix is returned whole.
    static const std::string kAssets = "assets/";
    if (full.compare(0, kAssets.size(), kAssets) == 0) full.erase(0, kAssets.size());
    return full;
}

int Effect::play(bool loop)
{
    // With sound off, the id of the last sound is returned and no cool-down starts.
    if (debug_sound_off) return m_key;
    m_coolDown = m_interval;
    if (!m_isScheduled) {
        scheduler()->scheduleUpdateForTarget(this, kUpdatePriority, false);
        m_isScheduled = true;
    }
    if (m_isAsyncLoaded) {
        // Set before the start, so that the new sound begins at this effect's volume.
        veskAsyncSound_setEffectsVolumeJNI(m_volume);
        m_key = veskAsyncSound_playEffectJNI(resolvedPath().c_str(), loop);
    } else {
        soundEngine()->setEffectsVolume(m_volume);
        m_key = static_cast<int>(soundEngine()->playEffect(m_path, loop));
    }
    return m_key;
}

void Effect::update(float dt)
{
    m_coolDown -= dt;
    // With an interval of 0.5 this is reached about 5.5 seconds after the last play. Adding the 5
    // back leaves a value at or just below 0, so isMute stays false.
    if (m_coolDown <= -kRestAfterCoolDown) {
        scheduler()->unscheduleUpdateForTarget(this);
        m_isScheduled = false;
        m_coolDown += kRestAfterCoolDown;
    }
}

void Effect::stop()
{
    // -1 means nothing was started yet, and must not be cast to an unsigned id.
    if (debug_sound_off || m_key == -1) return;
    soundEngine()->stopEffect(static_cast<unsigned>(m_key));
}

void Effect::pause()
{
    if (debug_sound_off || m_key == -1) return;
    soundEngine()->pauseEffect(static_cast<unsigned>(m_key));
}

void Effect::load()
{
    if (debug_sound_off) return;
    soundEngine()->preloadEffect(m_path);
}

void Effect::unload()
{
    if (debug_sound_off) return;
    soundEngine()->unloadEffect(m_path);
}

void Effect::loadAsync()
{
    if (debug_sound_off) return;
    veskAsyncSound_preloadEffectAsyncJNI(resolvedPath().c_str());
    // Set without waiting for the loader, so the very next play already takes the Java path.
    m_isAsyncLoaded = true;
}
