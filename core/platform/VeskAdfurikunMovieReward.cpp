/*
 * Relays a movie ad's events from the Java player to the game. The game starts a play with a
 * target and a selector, which are kept here while Java runs the ad. Java reports back through the
 * exports at the end, which store the event in the shared instance and schedule a one-shot
 * callback. When the scheduler runs it, a playing event goes to the target and then out as a
 * notification, while a loading event is only posted. The two kinds keep separate event names and
 * callbacks.
 */
#include "core/platform/VeskAdfurikunMovieReward.h"

#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/scheduler/Scheduler.h"
#include "platform/JavaSide.h"
#include "platform/jni/JniText.h"

namespace {

constexpr char kClass[] = "jp/vesk/android/adfurikun/VeskAdfurikunMovieReward";

}  // namespace

VeskAdfurikunMovieReward* VeskAdfurikunMovieReward::s_instance = nullptr;

// The shared object is made on first use, as the Android subclass. The reference from new belongs
// to s_instance until purgeInstance() releases it.
VeskAdfurikunMovieReward* VeskAdfurikunMovieReward::getInstance()
{
    if (!s_instance) s_instance = new VeskAdfurikunMovieRewardAndroid();
    return s_instance;
}

void VeskAdfurikunMovieReward::purgeInstance()
{
    if (!s_instance) return;
    VeskAdfurikunMovieReward* old = s_instance;
    // Cleared before the release, so that a getInstance() call made while the old object is being
    // destroyed creates a new one instead of returning the dying one.
    s_instance = nullptr;
    old->release();
}

VeskAdfurikunMovieReward::~VeskAdfurikunMovieReward()
{
    // Takes this object's callbacks out of the scheduler before its memory goes.
    engine::Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    engine::safeRelease(m_target);
}

void VeskAdfurikunMovieReward::setTarget(engine::Object* target, SEL_VeskAdfurikunMovieReward selector)
{
    // The target stays retained until a later play replaces it or the destructor releases it, so
    // an event that arrives late still finds it alive.
    engine::assignRetained(m_target, target);
    m_selector = selector;
}

void VeskAdfurikunMovieReward::scheduleOnce(engine::SelSchedule selector)
{
    // With no interval, repeat or delay, the selector runs once from the scheduler, not inside the
    // Java callback that reported the event.
    engine::Director::getInstance()->getScheduler()->scheduleSelector(selector, this, 0, 0, 0, false);
}

// Stores what executeCallback() will read: the status for the target and the name for the
// notification. Both must be set before the callback is scheduled.
void VeskAdfurikunMovieReward::playingEvent(VeskAdfurikunMovieReward_Status status, const char* name)
{
    m_status = status;
    m_playingEventName = name;
    scheduleOnce(engine::sel(&VeskAdfurikunMovieReward::executeCallback));
}

void VeskAdfurikunMovieReward::loadingEvent(const char* name, const std::string& detail)
{
    m_loadingEventName = name;
    m_loadingDetail = detail;
    scheduleOnce(engine::sel(&VeskAdfurikunMovieReward::postLodingStatus));
}

void VeskAdfurikunMovieReward::onStartPlaying()
{
    playingEvent(VeskAdfurikunMovieReward_Status_StartPlaying, "adfurikun_onStartPlaying");
}

void VeskAdfurikunMovieReward::onFinishedPlaying()
{
    playingEvent(VeskAdfurikunMovieReward_Status_FinishedPlaying, "adfurikun_onFinishedPlaying");
}

void VeskAdfurikunMovieReward::onFailedPlaying()
{
    playingEvent(VeskAdfurikunMovieReward_Status_FailedPlaying, "adfurikun_onFailedPlaying");
}

void VeskAdfurikunMovieReward::onStartLoading(const std::string& detail)
{
    loadingEvent("adfurikun_onStartLoading", detail);
}

void VeskAdfurikunMovieReward::onFinishedLoading(const std::string& detail)
{
    // A later playing notification carries the detail of the last finished load.
    m_playingDetail = detail;
    loadingEvent("adfurikun_onFinishedLoading", detail);
}

void VeskAdfurikunMovieReward::onFailedLoading(const std::string& detail)
{
    loadingEvent("adfurikun_onFailedLoading", detail);
}

void VeskAdfurikunMovieReward::executeCallback(float)
{
    // The target may start another play (which lets it go) from inside its own callback.
    engine::Ref<engine::Object> self(this);
    // These copies are taken before the target is called, since a new play replaces m_target and
    // m_selector. The local reference keeps the old target alive until its callback returns, and
    // the notification still carries this event's name and detail.
    engine::Ref<engine::Object> target(m_target);
    const SEL_VeskAdfurikunMovieReward selector = m_selector;
    const std::string name = m_playingEventName;
    const std::string detail = m_playingDetail;
    // Without a target or a selector, only the notification goes out. Otherwise the target hears
    // of the event before the observers do.
    if (target && selector) (target.get()->*selector)(m_status);
    engine::NotificationCenter::getInstance()->postNotification(name, engine::String::create(detail));
}

void VeskAdfurikunMovieReward::postLodingStatus(float)
{
    // Keeps this object alive through the post, in case an observer calls purgeInstance().
    engine::Ref<engine::Object> self(this);
    engine::NotificationCenter::getInstance()->postNotification(m_loadingEventName,
                                                                engine::String::create(m_loadingDetail));
}

// ---- Android -------------------------------------------------------------------------------

void VeskAdfurikunMovieRewardAndroid::play(engine::Object* target, SEL_VeskAdfurikunMovieReward selector)
{
    platform::JavaSide* java = platform::javaSide();
    platform::JavaMethod m;
    // Returning before setTarget() leaves the earlier target and selector in place when Java has
    // no such method.
    if (!java->getInstanceMethod(m, kClass, "play", "()V")) return;
    // Set before the Java call, so that an event reported while play is still running is already
    // meant for the new target.
    setTarget(target, selector);
    java->call(m);
}

bool VeskAdfurikunMovieRewardAndroid::isPrepared()
{
    platform::JavaSide* java = platform::javaSide();
    platform::JavaMethod m;
    // A missing method counts as not prepared.
    if (!java->getInstanceMethod(m, kClass, "isPrepared", "()Z")) return false;
    return java->call(m).asBool();
}

void VeskAdfurikunMovieRewardAndroid::reload()
{
    platform::JavaSide* java = platform::javaSide();
    platform::JavaMethod m;
    if (java->getInstanceMethod(m, kClass, "reload", "()V")) java->call(m);
}

// ---- exports -------------------------------------------------------------------------------

extern "C" {

// An export may be the first to touch the shared object; getInstance() then creates it, and with
// no target set the event reaches observers alone.
JNIEXPORT void JNICALL
Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnStartPlaying(JNIEnv*, jobject)
{
    VeskAdfurikunMovieReward::getInstance()->onStartPlaying();
}

JNIEXPORT void JNICALL
Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFinishedPlaying(JNIEnv*, jobject)
{
    VeskAdfurikunMovieReward::getInstance()->onFinishedPlaying();
}

JNIEXPORT void JNICALL
Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFailedPlaying(JNIEnv*, jobject)
{
    VeskAdfurikunMovieReward::getInstance()->onFailedPlaying();
}

// The text is converted to UTF-8 here because a jstring argument is valid only until this function
// returns, while the notification is posted later from the scheduler. The other two loading
// exports do the same.
JNIEXPORT void JNICALL Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnStartLoading(
    JNIEnv* env, jobject, jstring detail)
{
    VeskAdfurikunMovieReward::getInstance()->onStartLoading(platform::jni::toUtf8(env, detail));
}

JNIEXPORT void JNICALL Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFinishedLoading(
    JNIEnv* env, jobject, jstring detail)
{
    VeskAdfurikunMovieReward::getInstance()->onFinishedLoading(platform::jni::toUtf8(env, detail));
}

JNIEXPORT void JNICALL Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFailedLoading(
    JNIEnv* env, jobject, jstring detail)
{
    VeskAdfurikunMovieReward::getInstance()->onFailedLoading(platform::jni::toUtf8(env, detail));
}

}  // extern "C"
