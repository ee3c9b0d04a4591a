/*
 * Answers the Java rewarded-video class and reports playback and loading events to the library's
 * exports. A scripted play returns at once and queues its events, while under Manual the event
 * methods have to be called directly. The registered and queued lambdas hold this, so the object
 * must outlive them.
 */
#include "platform/desktop/RewardedVideoStandIn.h"

#include "platform/desktop/DesktopJava.h"
#include "platform/desktop/DesktopNatives.h"

namespace platform::desktop {

namespace {

using platform::JavaArgs;
using platform::JavaValue;

// The two overloads differ in the signature they look up, so an event must be sent through the one
// its export is listed under.
void send(const char* name)
{
    callNative(kMovieRewardClass, name, "()V");
}

void send(const char* name, const std::string& detail)
{
    callNative(kMovieRewardClass, name, "(Ljava/lang/String;)V", {JavaValue::string(detail)});
}

}  // namespace

void RewardedVideoStandIn::reset()
{
    m_prepared = false;
    m_playScript = PlayScript::Finish;
}

void RewardedVideoStandIn::registerMethods()
{
    DesktopJava& java = DesktopJava::instance();
    java.registerAnswer(kMovieRewardClass, "play", "()V", false, [this](const JavaArgs&) {
        if (m_playScript == PlayScript::Manual) return JavaValue();
        // One event per frame, as a video that plays a while: the bridge hands each on.
        const bool finish = m_playScript == PlayScript::Finish;
        // The ending is fixed when play is called. The second step is queued only after the start
        // event has been sent, so the start comes first.
        DesktopJava::instance().later([this, finish] {
            startPlaying();
            DesktopJava::instance().later([this, finish] {
                if (finish) finishPlaying();
                else failPlaying();
            });
        });
        return JavaValue();
    });
    java.registerAnswer(kMovieRewardClass, "isPrepared", "()Z", false,
                        [this](const JavaArgs&) { return JavaValue::boolean(m_prepared); });
    java.registerAnswer(kMovieRewardClass, "reload", "()V", false, nullptr);
}

void RewardedVideoStandIn::startPlaying() { send("nativeAdfurikunOnStartPlaying"); }
void RewardedVideoStandIn::finishPlaying() { send("nativeAdfurikunOnFinishedPlaying"); }
void RewardedVideoStandIn::failPlaying() { send("nativeAdfurikunOnFailedPlaying"); }
// Loading events leave m_prepared alone, so sending one does not change what isPrepared answers.
void RewardedVideoStandIn::startLoading(const std::string& detail) { send("nativeAdfurikunOnStartLoading", detail); }
void RewardedVideoStandIn::finishLoading(const std::string& detail) { send("nativeAdfurikunOnFinishedLoading", detail); }
void RewardedVideoStandIn::failLoading(const std::string& detail) { send("nativeAdfurikunOnFailedLoading", detail); }

}  // namespace platform::desktop
