/*
 * Plays the phone's Java side inside the process: it records the calls the game makes, answers
 * them, and sends delayed replies through the native exports. A call enters the closure built by
 * registerAnswer(), which records it and then runs the method's own answer. Delayed replies pass
 * through later(), which stamps them with m_generation; reset() raises that number, so replies
 * booked earlier do nothing when their turn comes. install() puts the answers into the registry
 * and can be repeated without touching the record or the settings.
 */
#include "platform/desktop/DesktopJava.h"

#include <cmath>

#include "engine/director/Clock.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"
#include "platform/JavaSide.h"
#include "platform/desktop/AsyncSoundStandIn.h"
#include "platform/desktop/DesktopNatives.h"
#include "platform/desktop/FacebookStandIn.h"
#include "platform/desktop/JavaRegistry.h"
#include "platform/desktop/RewardedVideoStandIn.h"

namespace platform::desktop {

namespace {

using platform::JavaArgs;
using platform::JavaValue;

constexpr char kDefaultAppVersion[] = "1.6";

AsyncSoundStandIn& soundStandIn()
{
    static auto* s = new AsyncSoundStandIn();
    return *s;
}

RewardedVideoStandIn& videoStandIn()
{
    static auto* s = new RewardedVideoStandIn();
    return *s;
}

FacebookStandIn& facebookStandIn()
{
    static auto* s = new FacebookStandIn();
    return *s;
}

}  // namespace

const std::string& JavaCall::text(size_t i) const
{
    // The function returns a reference, so the fallback has to outlive the call.
    static const std::string empty;
    return i < args.size() && args[i].kind == JavaValue::Kind::String ? args[i].s : empty;
}

const char* offerWallEventName(OfferWallEvent e)
{
    switch (e) {
    case OfferWallEvent::RequestSuccess: return "tapjoyOnRequestSuccess";
    case OfferWallEvent::RequestFailure: return "tapjoyOnRequestFailure";
    case OfferWallEvent::ContentReady: return "tapjoyOnContentReady";
    case OfferWallEvent::ContentShow: return "tapjoyOnContentShow";
    case OfferWallEvent::ContentDismiss: return "tapjoyOnContentDismiss";
    }
    return "";
}

DesktopJava& DesktopJava::instance()
{
    static auto* java = new DesktopJava();
    return *java;
}

DesktopJava::DesktopJava()
{
    reset();
}

AsyncSoundStandIn& DesktopJava::sound() { return soundStandIn(); }
RewardedVideoStandIn& DesktopJava::rewardedVideo() { return videoStandIn(); }
FacebookStandIn& DesktopJava::facebook() { return facebookStandIn(); }

void DesktopJava::reset()
{
    // A reply booked under generation 1 finds 2 after this and is dropped. The scheduler still
    // runs its wrapper, which then does nothing.
    ++m_generation;
    m_calls.clear();
    m_appVersion = kDefaultAppVersion;
    m_uptimeSource = nullptr;
    m_clipboard.clear();
    m_offerWallScript = {OfferWallEvent::RequestSuccess, OfferWallEvent::ContentReady, OfferWallEvent::ContentShow,
                         OfferWallEvent::ContentDismiss};
    soundStandIn().reset();
    videoStandIn().reset();
    facebookStandIn().reset();
}

size_t DesktopJava::count(const std::string& classPath, const std::string& method) const
{
    size_t n = 0;
    for (const JavaCall& c : m_calls)
        if (c.classPath == classPath && c.method == method) ++n;
    return n;
}

// Searches from the newest call backwards. The pointer leads into m_calls, so it is good only
// until the next call is recorded or the record is cleared.
const JavaCall* DesktopJava::last(const std::string& classPath, const std::string& method) const
{
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it)
        if (it->classPath == classPath && it->method == method) return &*it;
    return nullptr;
}

void DesktopJava::record(const std::string& classPath, const std::string& method, const std::string& signature,
                         const JavaArgs& args)
{
    m_calls.push_back(JavaCall{classPath, method, signature, args});
}

// The generation is copied at booking time and compared when the callback runs. The scheduler
// keeps only the wrapper, so fn's captures live until then even if reset() has cancelled it.
void DesktopJava::later(std::function<void()> fn)
{
    const unsigned gen = m_generation;
    engine::Director::getInstance()->getScheduler()->performInMainThread([this, gen, fn = std::move(fn)] {
        if (gen == m_generation) fn();
    });
}

int64_t DesktopJava::uptime() const
{
    if (m_uptimeSource) return m_uptimeSource();
    // Rounded down to whole seconds: 12.9 gives 12.
    return static_cast<int64_t>(std::floor(engine::Clock::now()));
}

void DesktopJava::registerAnswer(const char* classPath, const char* method, const char* signature, bool isStatic,
                                 std::function<JavaValue(const JavaArgs&)> answer)
{
    // The closure outlives this call, so it keeps its own copies of the names instead of the
    // caller's pointers.
    const std::string cls = classPath, name = method, sig = signature;
    auto fn = [this, cls, name, sig, answer = std::move(answer)](const JavaArgs& args) {
        // Recorded before answering, so that calls the answer itself sets off come later in the
        // record, and a call is listed even while its answer is running.
        record(cls, name, sig, args);
        return answer ? answer(args) : JavaValue();
    };
    JavaRegistry* registry = JavaRegistry::getInstance();
    if (isStatic) registry->registerStaticMethod(cls, name, sig, std::move(fn));
    else registry->registerInstanceMethod(cls, name, sig, std::move(fn));
}

void DesktopJava::sendOfferWallEvent(OfferWallEvent e)
{
    callNative(kNativeCodeADClass, offerWallEventName(e), "()V");
}

// Sends the event at index and books the one after it. The default script goes out as indexes 0 to
// 3 over four frames, and the step with index 4 ends the chain. The script is read again at each
// step, so replacing it midway changes what is still to come.
void DesktopJava::deliverOfferWall(size_t index, unsigned generation)
{
    // The generation is passed along because an event may lead to reset() while it is being sent.
    // The later() call below would then stamp the next step with the new generation and let it
    // run; the old number carried here stops it.
    if (generation != m_generation || index >= m_offerWallScript.size()) return;
    sendOfferWallEvent(m_offerWallScript[index]);
    later([this, index, generation] { deliverOfferWall(index + 1, generation); });
}

void DesktopJava::install()
{
    // The answers below go into the registry, which is consulted only while no other side is
    // installed.
    setJavaSide(nullptr);
    // Answers capture this and read its members when called, so a version or script set after
    // install() takes effect without registering again. A null answer means the call is only
    // recorded.
    auto registerStatic = [this](const char* cls, const char* method, const char* sig,
                                 std::function<JavaValue(const JavaArgs&)> answer) {
        registerAnswer(cls, method, sig, true, std::move(answer));
    };

    // helper/JniHelper
    registerStatic(kJniHelperClass, "getAppVersion", "()Ljava/lang/String;",
                   [this](const JavaArgs&) { return JavaValue::string(m_appVersion); });
    registerStatic(kJniHelperClass, "showMarket", "()V", nullptr);
    registerStatic(kJniHelperClass, "getSystemUptime", "()J",
                   [this](const JavaArgs&) { return JavaValue::longValue(uptime()); });

    // jp/co/brinmoor/vezu/NativeCodeAD: ads and tracking only record.
    for (const char* m : {"initADynamic", "initRask", "displayRask", "displayRaskForResult", "nonDisplayRask",
                          "notificationConversionRask", "initBead", "displayBead", "resumeMAT"})
        registerStatic(kNativeCodeADClass, m, "()V", nullptr);
    registerStatic(kNativeCodeADClass, "displayADynamic", "(Z)V", nullptr);
    registerStatic(kNativeCodeADClass, "startMAT", "(Z)V", nullptr);
    registerStatic(kNativeCodeADClass, "setTapjoyUserId", "(Ljava/lang/String;)V", nullptr);
    registerStatic(kNativeCodeADClass, "showTapjoyAD", "()V", [this](const JavaArgs&) {
        const unsigned gen = m_generation;
        // The Java call returns before the first event is sent, so the game doesn't get a callback
        // in the middle of its own request. Each call starts a chain of its own: two calls deliver
        // the script twice, interleaved.
        if (!m_offerWallScript.empty()) later([this, gen] { deliverOfferWall(0, gen); });
        return JavaValue();
    });

    // jp/co/brinmoor/vezu/NativeCodeLauncher
    for (const char* m : {"showReviewAlert", "showMargeAppsAlert", "showApps", "showRankings", "preloadAppNotifier",
                          "showAppNotifier"})
        registerStatic(kNativeCodeLauncherClass, m, "()V", nullptr);
    registerStatic(kNativeCodeLauncherClass, "reportScore", "(J)V", nullptr);
    registerStatic(kNativeCodeLauncherClass, "tweet", "(ILjava/lang/String;)V", nullptr);
    registerStatic(kNativeCodeLauncherClass, "sendMail", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                   nullptr);
    registerStatic(kNativeCodeLauncherClass, "copyClipBoard", "(Ljava/lang/String;)V", [this](const JavaArgs& a) {
        // Reads a[0] without checking the size, so this relies on the arguments matching the
        // signature.
        m_clipboard = a[0].asString();
        return JavaValue();
    });

    // jp/co/brinmoor/vezu/NativeCodePartyTrack
    registerStatic(kNativeCodePartyTrackClass, "sendEvent", "(I)V", nullptr);

    soundStandIn().registerMethods();
    videoStandIn().registerMethods();
    facebookStandIn().registerMethods();
}

}  // namespace platform::desktop
