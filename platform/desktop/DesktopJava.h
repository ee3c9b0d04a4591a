#pragma once
// The phone's Java side on the desktop: C++ stand-ins of the application's Java classes,
// registered with the seam's registry (JavaRegistry.h) under the class paths, method names and
// signatures the game calls, and answering back through the library's JNI exports
// (DesktopNatives.h; the library lists them first: listJniExports() of core/platform/JniExports.h).
//
//   "helper/JniHelper"                         app version (a setting, "1.6"), store page,
//                                              system uptime (the engine's monotonic clock)
//   "jp/co/brinmoor/vezu/NativeCodeAD"         ads, install tracking, the Tapjoy offer wall
//   "jp/co/brinmoor/vezu/NativeCodeLauncher"   review, other apps, rankings, score, app
//                                              notifier, tweet, mail, clipboard
//   "jp/co/brinmoor/vezu/NativeCodePartyTrack" game events
//   "helper/CCAsyncSEPlayer"                   the asynchronous effect player (AsyncSoundStandIn.h)
//   "jp/vesk/android/adfurikun/VeskAdfurikunMovieReward"  rewarded video (RewardedVideoStandIn.h)
//   "jp/vesk/android/facebook/VeskFacebookWrapper"        Facebook (FacebookStandIn.h)
//
// Every call a stand-in answers is recorded, in order, with its arguments; the record stays in
// memory and is never logged (it holds the udid). Answers that the phone's Java side would
// send later arrive in the delivery phase of the next frame, on the GL thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/JavaValue.h"

namespace platform::desktop {

class AsyncSoundStandIn;
class FacebookStandIn;
class RewardedVideoStandIn;

constexpr char kJniHelperClass[] = "helper/JniHelper";
constexpr char kNativeCodeADClass[] = "jp/co/brinmoor/vezu/NativeCodeAD";
constexpr char kNativeCodeLauncherClass[] = "jp/co/brinmoor/vezu/NativeCodeLauncher";
constexpr char kNativeCodePartyTrackClass[] = "jp/co/brinmoor/vezu/NativeCodePartyTrack";
constexpr char kAsyncSEPlayerClass[] = "helper/CCAsyncSEPlayer";
constexpr char kMovieRewardClass[] = "jp/vesk/android/adfurikun/VeskAdfurikunMovieReward";
constexpr char kFacebookWrapperClass[] = "jp/vesk/android/facebook/VeskFacebookWrapper";

struct JavaCall {
    std::string classPath;
    std::string method;
    std::string signature;
    JavaArgs args;

    // The argument at i as text ("" when absent or not a string).
    const std::string& text(size_t i) const;
};

// The five offer-wall events, each the name of its export on "jp/co/brinmoor/vezu/NativeCodeAD".
enum class OfferWallEvent { RequestSuccess, RequestFailure, ContentReady, ContentShow, ContentDismiss };
const char* offerWallEventName(OfferWallEvent e);

class DesktopJava {
public:
    static DesktopJava& instance();

    // Registers every stand-in with the registry and puts the seam on the registry side.
    // Needed again after the registry was reset (the test fixtures reset it after every test).
    void install();
    // Scripts back to their defaults, the record emptied, answers not yet delivered dropped.
    void reset();

    // ---- the record ----
    const std::vector<JavaCall>& calls() const { return m_calls; }
    size_t count(const std::string& classPath, const std::string& method) const;
    // The latest call of that method, or null.
    const JavaCall* last(const std::string& classPath, const std::string& method) const;
    void clearCalls() { m_calls.clear(); }

    // ---- helper/JniHelper ----
    // What "getAppVersion" answers; "1.6" by default.
    void setAppVersion(const std::string& version) { m_appVersion = version; }
    const std::string& appVersion() const { return m_appVersion; }
    // What "getSystemUptime" answers, in whole seconds: engine::Clock (monotonic, and driven by
    // the test harness) unless a source is set here. An empty function restores that.
    void setUptimeSource(std::function<int64_t()> source) { m_uptimeSource = std::move(source); }
    int64_t uptime() const;

    // ---- jp/co/brinmoor/vezu/NativeCodeLauncher ----
    // The last text "copyClipBoard" was given.
    const std::string& clipboard() const { return m_clipboard; }

    // ---- the offer wall ----
    // What "showTapjoyAD" brings, delivered one per frame from the next one: by default request
    // success, content ready, show and dismiss. An empty script brings nothing.
    void setOfferWallScript(std::vector<OfferWallEvent> events) { m_offerWallScript = std::move(events); }
    // Sends one event now, through its export.
    void sendOfferWallEvent(OfferWallEvent e);

    // ---- the other stand-ins ----
    AsyncSoundStandIn& sound();
    RewardedVideoStandIn& rewardedVideo();
    FacebookStandIn& facebook();

    // ---- for the stand-ins ----
    // Registers a method whose calls are recorded, then answered by `answer` (none: the
    // default result).
    void registerAnswer(const char* classPath, const char* method, const char* signature, bool isStatic,
                        std::function<JavaValue(const JavaArgs&)> answer);
    void record(const std::string& classPath, const std::string& method, const std::string& signature,
                const JavaArgs& args);
    // Runs fn in the delivery phase of the next frame, unless reset() comes first.
    void later(std::function<void()> fn);
    unsigned generation() const { return m_generation; }

private:
    DesktopJava();
    void deliverOfferWall(size_t index, unsigned generation);

    std::vector<JavaCall> m_calls;
    std::string m_appVersion;
    std::function<int64_t()> m_uptimeSource;
    std::string m_clipboard;
    std::vector<OfferWallEvent> m_offerWallScript;
    unsigned m_generation = 0;
};

}  // namespace platform::desktop
