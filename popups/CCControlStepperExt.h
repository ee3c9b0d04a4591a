#pragma once
// The developer screen's stepper: the engine's, with its step read and set as a float.

#include "engine/controls/ControlStepper.h"

class CCControlStepperExt : public engine::ControlStepper {
public:
    ~CCControlStepperExt() override;

    using engine::ControlStepper::setStepValue;
    void setStepValue(float step) { engine::ControlStepper::setStepValue(static_cast<double>(step)); }
    float getStepValue() const { return static_cast<float>(engine::ControlStepper::getStepValue()); }
};
