/*
 * Stands in for a real sound device by appending each command to a list that can be searched
 * afterwards. Commands are logged even when they change nothing, such as a pause with no music on.
 * Besides the log, only two music flags and the id counter are kept, and clearing the log leaves
 * those as they are.
 */
#include "engine/sound/SoundBackend.h"

namespace engine {

// An empty path matches calls with any path. After plays of a, a and b, count("playEffect") gives
// 3 and with path a it gives 2.
size_t RecordingSoundBackend::count(const std::string& op, const std::string& path) const
{
    size_t n = 0;
    for (const Call& c : m_calls)
        if (c.op == op && (path.empty() || c.path == path)) ++n;
    return n;
}

// Unlike count, an empty path here is compared literally and matches only plays logged with an
// empty path.
size_t RecordingSoundBackend::playCount(const std::string& path, bool loop) const
{
    size_t n = 0;
    for (const Call& c : m_calls)
        if (c.op == "playEffect" && c.path == path && c.loop == loop) ++n;
    return n;
}

void RecordingSoundBackend::add(const char* op, const std::string& path, bool loop, unsigned id, float volume)
{
    Call c;
    c.op = op;
    c.path = path;
    c.loop = loop;
    c.id = id;
    c.volume = volume;
    m_calls.push_back(std::move(c));
}

void RecordingSoundBackend::preloadMusic(const std::string& path) { add("preloadMusic", path); }

void RecordingSoundBackend::playMusic(const std::string& path, bool loop)
{
    add("playMusic", path, loop);
    m_musicOn = true;
    // A new play starts unpaused even if the previous piece was paused.
    m_musicPaused = false;
}

void RecordingSoundBackend::stopMusic()
{
    add("stopMusic");
    m_musicOn = false;
    m_musicPaused = false;
}

void RecordingSoundBackend::pauseMusic()
{
    add("pauseMusic");
    // Without music there is nothing to pause, so the flag stays off although the call is logged.
    if (m_musicOn) m_musicPaused = true;
}

void RecordingSoundBackend::resumeMusic()
{
    add("resumeMusic");
    m_musicPaused = false;
}

void RecordingSoundBackend::setMusicVolume(float volume) { add("setMusicVolume", {}, false, 0, volume); }
void RecordingSoundBackend::preloadEffect(const std::string& path) { add("preloadEffect", path); }
void RecordingSoundBackend::unloadEffect(const std::string& path) { add("unloadEffect", path); }

unsigned RecordingSoundBackend::playEffect(const std::string& path, bool loop)
{
    // The same id is logged and returned, so a later stopEffect entry can be matched to its play.
    const unsigned id = m_nextId++;
    add("playEffect", path, loop, id);
    return id;
}

void RecordingSoundBackend::stopEffect(unsigned id) { add("stopEffect", {}, false, id); }
void RecordingSoundBackend::pauseEffect(unsigned id) { add("pauseEffect", {}, false, id); }
void RecordingSoundBackend::resumeEffect(unsigned id) { add("resumeEffect", {}, false, id); }
void RecordingSoundBackend::stopAllEffects() { add("stopAllEffects"); }
void RecordingSoundBackend::pauseAllEffects() { add("pauseAllEffects"); }
void RecordingSoundBackend::resumeAllEffects() { add("resumeAllEffects"); }
void RecordingSoundBackend::setEffectsVolume(float volume) { add("setEffectsVolume", {}, false, 0, volume); }

}  // namespace engine
