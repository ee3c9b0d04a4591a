/*
 * Keeps effects and music paths in dictionaries under short keys, and turns calls with a key into
 * calls on the engine's sound engine, an Effect object or the Java loader. A key has to be
 * registered first, since a lookup that misses ends the call without a sound or an error. Finished
 * loads come back as a notification holding the file path, which the manager observes and maps
 * back to a key. Two mute flags block plays and resumes, while stops and pauses still go through.
 */
#include "core/sound/SoundManager.h"

#include "core/Globals.h"
#include "core/sound/Effect.h"
#include "core/sound/VeskAsyncSound.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/nodes/Layer.h"
#include "engine/sound/SoundEngine.h"

namespace {

constexpr char kMuteBGMKey[] = "isMuteBGM";
constexpr char kMuteEffectKey[] = "isMuteEffect";

engine::SoundEngine* soundEngine() { return engine::SoundEngine::getInstance(); }
engine::NotificationCenter* notifications() { return engine::NotificationCenter::getInstance(); }

// A dynamic_cast of null gives null, so a missing dictionary entry and an entry of another type
// look the same to callers, who need only one check.
const engine::String* asString(const engine::Object* o)
{
    return dynamic_cast<const engine::String*>(o);
}

}  // namespace

SoundManager* SoundManager::s_instance = nullptr;

SoundManager* SoundManager::getInstance()
{
    if (!s_instance) s_instance = new SoundManager();
    return s_instance;
}

void SoundManager::purgeInstance()
{
    if (!s_instance) return;
    SoundManager* old = s_instance;
    // Cleared before the release, so a getInstance call made while the old manager is being torn
    // down doesn't hand out the dying object.
    s_instance = nullptr;
    old->release();
}

SoundManager::SoundManager()
    : m_effects(new engine::Dictionary()),
      m_bgms(new engine::Dictionary()),
      m_effectPaths(new engine::Dictionary()),
      m_effectIntervals(new engine::Dictionary()),
      m_sceneEffects(new engine::Dictionary()),
      m_loadedEffects(new engine::Array())
{
    // Listens from construction on, so loads started right after the first getInstance are
    // recorded too. The destructor has to undo this.
    notifications()->addObserver(this, engine::sel(&SoundManager::soundManager_loadEffect_finished),
                                 kSoundManagerLoadEffectFinished);
}

SoundManager::~SoundManager()
{
    // Comes first, so that no notification can reach the handler once the dictionaries it reads
    // have been released.
    notifications()->removeAllObservers(this);
    engine::safeRelease(m_effects);
    engine::safeRelease(m_bgms);
    engine::safeRelease(m_effectPaths);
    engine::safeRelease(m_effectIntervals);
    engine::safeRelease(m_sceneEffects);
    engine::safeRelease(m_loadedEffects);
}

// ---- registration ------------------------------------------------------------------------

void SoundManager::setEffect(const char* path, const char* key, float volume, float interval)
{
    if (debug_sound_off || !path || !key) return;
    Effect* effect = new Effect(path, volume, interval);
    m_effects->setObject(effect, key);
    // Gives back the reference that came from new, which leaves the dictionary as the owner of the
    // effect.
    effect->release();
    m_effectPaths->setObject(engine::String::create(path), key);
    m_effectIntervals->setObject(engine::Float::create(interval), key);
}

void SoundManager::setBGM(const char* path, const char* key)
{
    if (debug_sound_off || !path || !key) return;
    m_bgms->setObject(engine::String::create(path), key);
}

// Stores the fragment under the effect's key, so several effects can share one fragment.
// debug_sound_off isn't checked here because loadEffect and unloadEffect check it later.
void SoundManager::setSceneEffect(const char* key, const char* classFragment)
{
    if (!key || !classFragment) return;
    m_sceneEffects->setObject(engine::String::create(classFragment), key);
}

Effect* SoundManager::effectFor(const char* key) const
{
    // The null test has to come before the std::string is built, as building one from a null
    // pointer is undefined. Methods that look up a key through here can therefore take null and
    // treat it as an unknown key.
    return key ? engine::objectForKeyAs<Effect>(m_effects, std::string(key)) : nullptr;
}

Effect* SoundManager::getEffect(const char* key) const
{
    return effectFor(key);
}

// ---- effects -------------------------------------------------------------------------------

void SoundManager::loadEffect(const char* key)
{
    Effect* effect = effectFor(key);
    if (debug_sound_off || !effect) return;
    effect->load();
    // Kept alive through the post: an observer may purge the manager.
    engine::Ref<engine::String> path(engine::String::create(effect->getPath()));
    // The manager is itself an observer of this post: soundManager_loadEffect_finished adds the
    // key to m_loadedEffects.
    notifications()->postNotification(kSoundManagerLoadEffectFinished, path.get());
}

void SoundManager::unloadEffect(const char* key)
{
    Effect* effect = effectFor(key);
    if (debug_sound_off || !effect) return;
    effect->unload();
}

void SoundManager::loadEffectAsync(const char* key)
{
    Effect* effect = effectFor(key);
    if (debug_sound_off || !effect) return;
    // Nothing is posted here, unlike in loadEffect, so a caller can't take the return of this
    // method as the end of the load.
    effect->loadAsync();
}

// Joins the paths of the known keys with commas for a single Java call. With keys a, b and c,
// where b isn't registered, the list is the path of a, a comma and the path of c.
void SoundManager::loadEffectsAsyncArray(engine::Array* keys)
{
    if (debug_sound_off || !keys || keys->empty()) return;
    std::string list;
    const unsigned n = keys->count();
    for (unsigned i = 0; i < n; ++i) {
        const engine::String* key = asString(keys->objectAtIndex(i));
        Effect* effect = key ? effectFor(key->getCString()) : nullptr;
        if (!effect) continue;
        // Set when the load is requested, not when it ends, so the flag alone doesn't tell that
        // the file is ready.
        effect->setIsAsyncLoaded(true);
        list += effect->getPath();
        if (i + 1 < n) list += ',';
    }
    // When none of the keys is known the list stays empty and Java isn't called.
    if (!list.empty()) veskAsyncSound_preloadEffectAsyncArrayJNI(list.c_str());
}

int SoundManager::playEffect(const char* key, bool loop)
{
    if (debug_sound_off || m_isMuteEffect) return -1;
    // A looping play skips this check and the isMute check below, so it can start at volume 0. The
    // manager's own mute flag above refuses it all the same.
    if (!loop && soundEngine()->getEffectsVolume() == 0.f) return -1;
    Effect* effect = effectFor(key);
    if (!effect) return -1;
    if (!loop && effect->isMute()) return -1;
    return effect->play(loop);
}

void SoundManager::stopEffect(const char* key)
{
    Effect* effect = effectFor(key);
    if (debug_sound_off || !effect) return;
    effect->stop();
}

void SoundManager::stopAllEffects()
{
    if (debug_sound_off) return;
    soundEngine()->stopAllEffects();
}

void SoundManager::pauseAllEffects()
{
    if (debug_sound_off) return;
    soundEngine()->pauseAllEffects();
    veskAsyncSound_pauseAllEffectsJNI();
}

void SoundManager::resumeAllEffects()
{
    // Pausing has no mute check but resuming does, so a resume that arrives while effects are
    // muted can't bring sound back.
    if (debug_sound_off || m_isMuteEffect) return;
    soundEngine()->resumeAllEffects();
    veskAsyncSound_resumeAllEffectsJNI();
}

void SoundManager::pauseLoadingTask()
{
    // Sent whatever debug_sound_off says, as is the matching resume.
    veskAsyncSound_pauseLoadingTaskJNI();
}

void SoundManager::resumeLoadingTask()
{
    veskAsyncSound_resumeLoadingTaskJNI();
}

// Finds the key by searching the path for it, so an effect is listed only if its key occurs in its
// file path: a path ending in "button_cat_like1a.ogg" matches the key "button_cat_like1a". The
// search ends at the first match. Java reports failed loads through the same notification, so a
// listed key means that loading has ended, not that it worked. A key loaded twice is added twice.
void SoundManager::soundManager_loadEffect_finished(engine::Object* object)
{
    const engine::String* path = asString(object);
    if (!path) return;
    for (const auto& entry : *m_effects) {
        if (path->contains(entry.strKey)) {
            m_loadedEffects->addObject(engine::String::create(entry.strKey));
            return;
        }
    }
}

// ---- music ---------------------------------------------------------------------------------

void SoundManager::playBGM(const char* key, bool loop)
{
    // A refused play, here or for an unknown key below, leaves the running music and m_currentBGM
    // as they were.
    if (debug_sound_off || m_isMuteBGM || !key) return;
    const engine::String* path = asString(m_bgms->objectForKey(std::string(key)));
    if (!path) return;
    soundEngine()->playBackgroundMusic(path->str(), loop);
    m_currentBGM = key;
}

// Unlike playBGM this has no mute check, so music can be made ready while it is muted.
void SoundManager::loadBGM(const char* key)
{
    if (debug_sound_off || !key) return;
    const engine::String* path = asString(m_bgms->objectForKey(std::string(key)));
    if (path) soundEngine()->preloadBackgroundMusic(path->str());
}

void SoundManager::stopBGM()
{
    if (debug_sound_off) return;
    soundEngine()->stopBackgroundMusic();
    m_currentBGM.clear();
}

// Keeps m_currentBGM, which stopBGM clears, so the key is still known after a resume.
void SoundManager::pauseBGM()
{
    if (debug_sound_off) return;
    if (soundEngine()->isBackgroundMusicPlaying()) soundEngine()->pauseBackgroundMusic();
}

void SoundManager::resumeBGM()
{
    if (debug_sound_off || m_isMuteBGM) return;
    soundEngine()->resumeBackgroundMusic();
}

bool SoundManager::isBGMPlaying() const
{
    return soundEngine()->isBackgroundMusicPlaying();
}

std::string SoundManager::getCurrentBGM() const
{
    // m_currentBGM can outlast the music, for instance when a track played without looping reaches
    // its end, so the engine is asked first.
    return isBGMPlaying() ? m_currentBGM : std::string();
}

// ---- mute ----------------------------------------------------------------------------------

namespace {

// Stores the new setting and posts `name` only when the stored value changes.
void storeMute(const char* key, bool muted, const char* name)
{
    engine::UserDefault* settings = engine::UserDefault::getInstance();
    // A setting that was never stored reads as 0, not muted. Muting goes on only from 0 and
    // unmuting only from 1, so muting with 1 already stored returns here without a write or a
    // post.
    if (settings->getIntegerForKey(key, 0) != (muted ? 0 : 1)) return;
    settings->setIntegerForKey(key, muted ? 1 : 0);
    // Flushed before the post, so observers find the new value already saved.
    settings->flush();
    notifications()->postNotification(name);
}

}  // namespace

void SoundManager::muteEffect()
{
    if (m_isMuteEffect) return;
    // Set before the stop and the post, so an observer that tries to play an effect in response is
    // refused.
    m_isMuteEffect = true;
    stopAllEffects();
    storeMute(kMuteEffectKey, true, notificationName_onEffectMuted);
}

void SoundManager::unMuteEffect()
{
    if (!m_isMuteEffect) return;
    // Effects stopped by the mute don't come back by themselves; each needs a new playEffect.
    m_isMuteEffect = false;
    storeMute(kMuteEffectKey, false, notificationName_onEffectUnMuted);
}

void SoundManager::muteBGM()
{
    if (m_isMuteBGM) return;
    m_isMuteBGM = true;
    // Also clears m_currentBGM, so the manager no longer knows which track was playing.
    stopBGM();
    storeMute(kMuteBGMKey, true, notificationName_onBGMMuted);
}

void SoundManager::unMuteBGM()
{
    if (!m_isMuteBGM) return;
    // Cleared before the post, so an observer can call playBGM from inside the notification.
    // Nothing else restarts the music.
    m_isMuteBGM = false;
    storeMute(kMuteBGMKey, false, notificationName_onBGMUnMuted);
}

// ---- scene effects -------------------------------------------------------------------------

void SoundManager::loadAllSceneEffect(engine::Layer* layer)
{
    if (!layer) return;
    const std::string name = layer->className();
    for (const auto& entry : *m_sceneEffects) {
        const engine::String* fragment = asString(entry.value);
        // A plain, case-sensitive substring test: the fragment "Shop" matches a layer class named
        // "ShopLayer". An empty fragment would match every layer.
        if (fragment && name.find(fragment->str()) != std::string::npos) loadEffect(entry.strKey.c_str());
    }
}

void SoundManager::unloadAllSceneEffect(engine::Layer* layer)
{
    if (!layer) return;
    const std::string name = layer->className();
    for (const auto& entry : *m_sceneEffects) {
        const engine::String* fragment = asString(entry.value);
        // The same test as in loadAllSceneEffect, so with unchanged registrations a layer unloads
        // the same keys that it loaded.
        if (fragment && name.find(fragment->str()) != std::string::npos) unloadEffect(entry.strKey.c_str());
    }
}
