/*
 * Answers the effect player's Java methods, playing through the engine and queueing preload
 * requests to be reported later. A request goes into m_pending and scheduleDelivery() books a
 * callback, which hands the queue to deliverLoads() to be reported path by path through the native
 * exports. While loading is paused requests still pile up, and resuming books a delivery for them.
 * The registered answers hold this object's address, so it must outlive them.
 */
#include "platform/desktop/AsyncSoundStandIn.h"

#include "engine/data/FileUtils.h"
#include "engine/sound/SoundEngine.h"
#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/DesktopNatives.h"

namespace platform::desktop {

namespace {

using platform::JavaArgs;
using platform::JavaValue;

engine::SoundEngine* sound() { return engine::SoundEngine::getInstance(); }

}  // namespace

// The scheduled flag has to be cleared here: DesktopJava::reset() drops the booked callback that
// would have cleared it, and a flag left true would block every later booking.
void AsyncSoundStandIn::reset()
{
    m_pending.clear();
    m_loadingPaused = false;
    m_deliveryScheduled = false;
    m_volume = 1.f;
}

void AsyncSoundStandIn::registerMethods()
{
    DesktopJava& java = DesktopJava::instance();
    java.registerAnswer(kAsyncSEPlayerClass, "preloadEffectAsync", "(Ljava/lang/String;)V", true,
                        [this](const JavaArgs& a) {
                            queue(a[0].asString());
                            return JavaValue();
                        });
    java.registerAnswer(kAsyncSEPlayerClass, "preloadEffectAsyncArray", "(Ljava/lang/String;)V", true,
                        [this](const JavaArgs& a) {
                            const std::string& list = a[0].asString();
                            size_t start = 0;
                            // For "a,,b" the pieces start at 0, 2 and 3, and the empty middle one
                            // is skipped. The last piece ends at the list's size, which moves
                            // start past it and ends the loop. An empty list queues nothing.
                            while (start <= list.size()) {
                                size_t comma = list.find(',', start);
                                if (comma == std::string::npos) comma = list.size();
                                if (comma > start) queue(list.substr(start, comma - start));
                                start = comma + 1;
                            }
                            return JavaValue();
                        });
    java.registerAnswer(kAsyncSEPlayerClass, "playEffectStatic", "(Ljava/lang/String;Z)I", true,
                        [](const JavaArgs& a) {
                            return JavaValue::integer(static_cast<int32_t>(sound()->playEffect(a[0].asString(), a[1].asBool())));
                        });
    java.registerAnswer(kAsyncSEPlayerClass, "setEffectsVolumeStatic", "(F)V", true, [this](const JavaArgs& a) {
        // One mixer behind both players: the volume is the engine's shared effects volume.
        m_volume = a[0].asFloat();
        sound()->setEffectsVolume(m_volume);
        return JavaValue();
    });
    java.registerAnswer(kAsyncSEPlayerClass, "pauseAllEffectsStatic", "()V", true, [](const JavaArgs&) {
        sound()->pauseAllEffects();
        return JavaValue();
    });
    java.registerAnswer(kAsyncSEPlayerClass, "resumeAllEffectsStatic", "()V", true, [](const JavaArgs&) {
        sound()->resumeAllEffects();
        return JavaValue();
    });
    java.registerAnswer(kAsyncSEPlayerClass, "pauseLoadingTask", "()V", true, [this](const JavaArgs&) {
        m_loadingPaused = true;
        return JavaValue();
    });
    java.registerAnswer(kAsyncSEPlayerClass, "resumeLoadingTask", "()V", true, [this](const JavaArgs&) {
        m_loadingPaused = false;
        // Requests made during the pause booked no callback, so without this they would wait until
        // another file is requested.
        if (!m_pending.empty()) scheduleDelivery();
        return JavaValue();
    });
}

void AsyncSoundStandIn::queue(const std::string& path)
{
    m_pending.push_back(path);
    if (!m_loadingPaused) scheduleDelivery();
}

void AsyncSoundStandIn::scheduleDelivery()
{
    // One callback takes the whole queue, so three requests before it runs need only one booking.
    if (m_deliveryScheduled) return;
    m_deliveryScheduled = true;
    DesktopJava::instance().later([this] {
        // Cleared before delivering, so that a load requested from inside a report can book the
        // next callback.
        m_deliveryScheduled = false;
        // Loading may have been paused after the booking. The queue then stays as it is until
        // loading resumes.
        if (!m_loadingPaused) deliverLoads();
    });
}

void AsyncSoundStandIn::deliverLoads()
{
    // Taken first: a report may ask for more loads.
    std::vector<std::string> batch;
    batch.swap(m_pending);
    for (const std::string& path : batch) {
        const bool ok = engine::FileUtils::getInstance()->isFileExist(path);
        // Comes before the success report, since the game may play the effect straight from that
        // callback.
        if (ok) sound()->preloadEffect(path);
        callNative(kAsyncSEPlayerClass, ok ? "nativeOnLoadSucceed" : "nativeOnLoadFailer", "(Ljava/lang/String;)V",
                   {JavaValue::string(path)});
    }
}

}  // namespace platform::desktop
