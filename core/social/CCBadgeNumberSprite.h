#pragma once
// The small number badge of the map's buttons: a nine-slice image that watches a counter every
// frame and shows it, hidden while it is 0 (unless told otherwise), with an optional action
// each time it appears.

#include "engine/sprites/Scale9Sprite.h"

namespace engine {
class Action;
}  // namespace engine

namespace tavishe {
class CCScoreInt;
class ScoreLabel;
}  // namespace tavishe

class CCBadgeNumberSprite : public engine::Scale9Sprite {
public:
    CCBadgeNumberSprite();
    ~CCBadgeNumberSprite() override;

    void setBadgeNumber(int n);
    int getBadgeNumber() const;
    void setScoreLabel(tavishe::ScoreLabel* label);
    tavishe::ScoreLabel* getScoreLabel() const { return label; }
    void setIsVisibleAtZero(bool v) { isVisibleAtZero = v; }
    bool getIsVisibleAtZero() const { return isVisibleAtZero; }

    // One watched variable at a time; the newest call wins. The variable must outlive the
    // watching (or be replaced by a null one first).
    void startMonitoringNumberVariable(int* p);
    void startMonitoringNumberVariable(unsigned int* p);
    void startMonitoringNumberVariable(tavishe::CCScoreInt* s);
    // Keeps a copy.
    void setActionForAppearance(engine::Action* action);
    void updateContentSize();

    void monitoring(float dt = 0);
    void scheduleStepAction(float dt);

private:
    void startMonitoring();
    void forgetWatched();

    tavishe::CCScoreInt* number;       // owned
    tavishe::ScoreLabel* label = nullptr;  // a child
    bool isVisibleAtZero = false;
    int* watchedInt = nullptr;
    int lastInt = 0;
    unsigned int* watchedUnsigned = nullptr;
    unsigned int lastUnsigned = 0;
    tavishe::CCScoreInt* watchedScore = nullptr;  // retained
    tavishe::CCScoreInt* lastScore = nullptr;     // owned, made on first use
    engine::Action* appearAction = nullptr;       // owned copy
};
