#pragma once
// The lessons: each one the script of one lesson stage on the framework's step patterns.

#include "stage/TutorialAbstract.h"

namespace engine {
class Scene;
}

// Lesson 1 (stage 1): two messages, then one drag across the board.
class Tutorial1 : public TutorialAbstract {
public:
    static engine::Scene* scene();
    void retry(engine::Object* sender) override;
    void onPopupTouched() override { nextTutorial(); }
    void onOneMissionClear() override { nextTutorial(); }
    void tutorialForIdx(unsigned step) override;
};

// Lesson 2 (stage 2): one message, then seven drags in a fixed order.
class Tutorial2 : public TutorialAbstract {
public:
    static engine::Scene* scene();
    void retry(engine::Object* sender) override;
    void onPopupTouched() override { nextTutorial(); }
    void onOneMissionClear() override { nextTutorial(); }
    void tutorialForIdx(unsigned step) override;
};
