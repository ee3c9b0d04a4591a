#pragma once
// The rewarded-video bridge over "jp/vesk/android/adfurikun/VeskAdfurikunMovieReward". The
// video service's events arrive through the exports below; the bridge keeps each one and hands
// it on in the next scheduler tick: the playing events to the target of the last play (and as
// a notification), the loading events as a notification.

#include <jni.h>

#include <string>

#include "engine/base/Object.h"

enum VeskAdfurikunMovieReward_Status {
    VeskAdfurikunMovieReward_Status_StartPlaying = 0,
    VeskAdfurikunMovieReward_Status_FinishedPlaying = 1,
    VeskAdfurikunMovieReward_Status_FailedPlaying = 2,
};

using SEL_VeskAdfurikunMovieReward = void (engine::Object::*)(VeskAdfurikunMovieReward_Status);
template <class T>
SEL_VeskAdfurikunMovieReward adfurikun_selector(void (T::*m)(VeskAdfurikunMovieReward_Status))
{
    return static_cast<SEL_VeskAdfurikunMovieReward>(m);
}

class VeskAdfurikunMovieReward : public engine::Object {
public:
    // Made as the Android bridge on first use.
    static VeskAdfurikunMovieReward* getInstance();
    static void purgeInstance();

    virtual void reload() = 0;
    virtual bool isPrepared() = 0;
    // Every later playing event goes to this target until another play replaces it. The
    // target is retained until then.
    virtual void play(engine::Object* target, SEL_VeskAdfurikunMovieReward selector) = 0;

    // The video service's events.
    void onStartPlaying();
    void onFinishedPlaying();
    void onFailedPlaying();
    void onStartLoading(const std::string& detail);
    void onFinishedLoading(const std::string& detail);
    void onFailedLoading(const std::string& detail);

    // Scheduled once per event; run in the next tick.
    void executeCallback(float dt = 0);
    void postLodingStatus(float dt = 0);

    VeskAdfurikunMovieReward_Status getStatus() const { return m_status; }
    engine::Object* getTarget() const { return m_target; }
    const std::string& getLoadingEventName() const { return m_loadingEventName; }
    const std::string& getPlayingEventName() const { return m_playingEventName; }
    const std::string& getLoadingDetail() const { return m_loadingDetail; }
    const std::string& getPlayingDetail() const { return m_playingDetail; }

protected:
    VeskAdfurikunMovieReward() = default;
    ~VeskAdfurikunMovieReward() override;
    // Retains the new target before letting the old one go.
    void setTarget(engine::Object* target, SEL_VeskAdfurikunMovieReward selector);

private:
    void playingEvent(VeskAdfurikunMovieReward_Status status, const char* name);
    void loadingEvent(const char* name, const std::string& detail);
    void scheduleOnce(engine::SelSchedule selector);

    engine::Object* m_target = nullptr;
    SEL_VeskAdfurikunMovieReward m_selector = nullptr;
    VeskAdfurikunMovieReward_Status m_status = VeskAdfurikunMovieReward_Status_StartPlaying;
    std::string m_loadingEventName;
    std::string m_playingEventName;
    std::string m_loadingDetail;
    std::string m_playingDetail;

    static VeskAdfurikunMovieReward* s_instance;
};

class VeskAdfurikunMovieRewardAndroid : public VeskAdfurikunMovieReward {
public:
    void reload() override;
    bool isPrepared() override;
    void play(engine::Object* target, SEL_VeskAdfurikunMovieReward selector) override;
};

extern "C" {
JNIEXPORT void JNICALL
Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnStartPlaying(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL
Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFinishedPlaying(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL
Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFailedPlaying(JNIEnv* env, jobject thiz);
JNIEXPORT void JNICALL Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnStartLoading(
    JNIEnv* env, jobject thiz, jstring detail);
JNIEXPORT void JNICALL Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFinishedLoading(
    JNIEnv* env, jobject thiz, jstring detail);
JNIEXPORT void JNICALL Java_jp_vesk_android_adfurikun_VeskAdfurikunMovieReward_nativeAdfurikunOnFailedLoading(
    JNIEnv* env, jobject thiz, jstring detail);
}
