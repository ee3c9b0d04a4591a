#pragma once
// Background music and effects by short keys, with the mute choices kept in the settings
// ("isMuteBGM", "isMuteEffect"). Effects play through the engine's sound engine, or through the
// Java player once handed to the Java loader. GL thread only.

#include <string>

#include "engine/base/Object.h"

namespace engine {
class Array;
class Dictionary;
class Layer;
}  // namespace engine

class Effect;

class SoundManager : public engine::Object {
public:
    static SoundManager* getInstance();
    // Releases the manager and its effects; the next getInstance builds a fresh, empty one.
    static void purgeInstance();

    // ---- registration ----
    void setEffect(const char* path, const char* key, float volume, float interval);
    void setBGM(const char* path, const char* key);
    // Null arguments are ignored.
    void setSceneEffect(const char* key, const char* classFragment);
    // Null when the key is not registered.
    Effect* getEffect(const char* key) const;

    // ---- effects ----
    // Preloads in the engine, then posts "soundManager_loadEffect_finished" with the path.
    void loadEffect(const char* key);
    void unloadEffect(const char* key);
    void loadEffectAsync(const char* key);
    // One call to the Java loader for the whole list of keys (engine strings).
    void loadEffectsAsyncArray(engine::Array* keys);
    // The new sound id, or -1 when the play is refused (muted, effects volume 0, unknown key,
    // cooling down; a looping play ignores the cool-down).
    int playEffect(const char* key, bool loop = false);
    void stopEffect(const char* key);
    // The engine's effects only.
    void stopAllEffects();
    // Both players.
    void pauseAllEffects();
    void resumeAllEffects();
    void pauseLoadingTask();
    void resumeLoadingTask();
    // Keys (engine strings) whose load has finished, in the order reported.
    virtual engine::Array* getLoadedEffects() const { return m_loadedEffects; }

    // ---- music ----
    void playBGM(const char* key, bool loop = true);
    void loadBGM(const char* key);
    void stopBGM();
    void pauseBGM();
    void resumeBGM();
    bool isBGMPlaying() const;
    // The key of the music last started while it plays, else "".
    std::string getCurrentBGM() const;

    // ---- mute ----
    void muteEffect();
    void unMuteEffect();
    void muteBGM();
    void unMuteBGM();
    bool getIsMuteEffect() const { return m_isMuteEffect; }
    bool getIsMuteBGM() const { return m_isMuteBGM; }

    // ---- scene effects: keys whose class-name fragment occurs in the layer's class name ----
    void loadAllSceneEffect(engine::Layer* layer);
    void unloadAllSceneEffect(engine::Layer* layer);

    // Observer of "soundManager_loadEffect_finished".
    void soundManager_loadEffect_finished(engine::Object* path);

private:
    SoundManager();
    ~SoundManager() override;
    Effect* effectFor(const char* key) const;

    engine::Dictionary* m_effects;
    engine::Dictionary* m_bgms;
    engine::Dictionary* m_effectPaths;
    engine::Dictionary* m_effectIntervals;
    engine::Dictionary* m_sceneEffects;
    bool m_isMuteEffect = false;
    bool m_isMuteBGM = false;
    std::string m_currentBGM;
    engine::Array* m_loadedEffects;

    static SoundManager* s_instance;
};
