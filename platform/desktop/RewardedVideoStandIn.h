#pragma once
// "jp/vesk/android/adfurikun/VeskAdfurikunMovieReward" on the desktop: the instance methods
// "play", "isPrepared" and "reload", and the six events the video service reports back through
// the library's "nativeAdfurikun..." exports.

#include <string>

namespace platform::desktop {

class RewardedVideoStandIn {
public:
    // What a "play" brings: "start playing" in the next frame, then "finished playing" (or
    // "failed playing") in the one after; or nothing (the test sends the events).
    enum class PlayScript { Finish, Fail, Manual };

    void registerMethods();
    void reset();

    // What "isPrepared" answers; false at start.
    void setPrepared(bool prepared) { m_prepared = prepared; }
    bool isPrepared() const { return m_prepared; }
    // Finish at start.
    void setPlayScript(PlayScript script) { m_playScript = script; }

    // The events, sent at once through their exports (the Java side calls them on the GL thread).
    void startPlaying();
    void finishPlaying();
    void failPlaying();
    void startLoading(const std::string& detail);
    void finishLoading(const std::string& detail);
    void failLoading(const std::string& detail);

private:
    bool m_prepared = false;
    PlayScript m_playScript = PlayScript::Finish;
};

}  // namespace platform::desktop
