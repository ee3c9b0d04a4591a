/*
 * Defines the stepper's defaulted destructor; its float conversions sit in the header.
 */
#include "popups/CCControlStepperExt.h"

CCControlStepperExt::~CCControlStepperExt() = default;
