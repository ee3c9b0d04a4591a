#pragma once
// The developer page: steppers that edit the player's currencies, lives, stage, tutorial step
// and items, and the lengths of the life refill and the stage lock. Leaving sends the changed
// record and returns to the map once the last reply is in. Reached only while the developer
// switch is on.

#include <string>

#include "engine/base/Geometry.h"
#include "engine/nodes/Layer.h"

namespace engine {
class Dictionary;
class HttpClient;
class HttpResponse;
class Scene;
class ScrollView;
}  // namespace engine
class CCControlStepperExt;

class TestScene : public engine::Layer {
public:
    static engine::Scene* scene();
    static TestScene* create();
    ~TestScene() override;

    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void keyBackClicked() override;

    void valueChanged(engine::Object* sender, int controlEvent);
    void stageChanged(engine::Object* sender, int controlEvent);
    void timeChanged(engine::Object* sender, int controlEvent);
    void cbHttpReq(engine::HttpClient* client, engine::HttpResponse* response);

    CCControlStepperExt* createStepper(const engine::Point& position, const char* key, const char* label,
                                       double minimum, double maximum, bool isItem);
    CCControlStepperExt* createStepperTime(const char* timerName, int part, const engine::Point& position,
                                           double value, double minimum, double maximum);
    CCControlStepperExt* makeControlStepper();

    bool isUserInfoChanged = false;
    bool isStageMoved = false;
    int entryStage = 0;
    unsigned topStage = 0;
    engine::ScrollView* scrollView = nullptr;
    bool isBuilt = false;
    engine::Dictionary* hourSteppers = nullptr;    // owned
    engine::Dictionary* minuteSteppers = nullptr;  // owned
    engine::Dictionary* secondSteppers = nullptr;  // owned

private:
    void back(engine::Object* sender);
    void popWhenIndicatorCloses();
    void postCountsAfterLastReply();
    void runGatePasses(unsigned chosen);
    void addRowLabels(CCControlStepperExt* stepper, const engine::Size& box, const std::string& value,
                      const std::string& name);
};
