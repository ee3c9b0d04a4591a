#pragma once
// The engine fixtures. EngineTest: the process-wide headless GL context behind a 640x1136 GL
// view (design 640x1136), everything reset after every test. EngineLogicTest: the same engine
// without drawing, for tests that never look at pixels; it runs without GL too.

#include <gtest/gtest.h>

#include "engine/base/Geometry.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/testing/Harness.h"
#include "support/Pixels.h"

namespace testsupport {

constexpr int kWidth = 640;
constexpr int kHeight = 1136;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(harness().setUp(kWidth, kHeight, engine::Size(kWidth, kHeight), needsGL()))
            << "no headless GLES2 context";
        harness().setNoDraw(!needsGL());
    }
    void TearDown() override { harness().reset(); }

    virtual bool needsGL() const { return true; }

    static engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }
    static engine::Director* director() { return engine::Director::getInstance(); }
    static engine::Size winSize() { return engine::Director::getInstance()->getWinSize(); }

    static void step(float dt = 1.f / 60) { harness().step(dt); }
    static void run(int frames, float dt = 1.f / 60) { harness().run(frames, dt); }

    // Pixel under a design point, within `tolerance` per channel.
    static ::testing::AssertionResult pixelNear(engine::Point design, engine::Color4B expected,
                                                int tolerance = 1)
    {
        return atDesign(near(harness().pixelAtDesign(design), expected, tolerance), design);
    }

    // Colour only: blending leaves the screen's alpha at values no one looks at.
    static ::testing::AssertionResult rgbNear(engine::Point design, engine::Color3B expected, int tolerance = 1)
    {
        return atDesign(nearRgb(harness().pixelAtDesign(design), engine::Color4B(expected.r, expected.g, expected.b, 255),
                                tolerance),
                        design);
    }

private:
    static ::testing::AssertionResult atDesign(::testing::AssertionResult r, engine::Point design)
    {
        if (!r) r << " at (" << design.x << ", " << design.y << ")";
        return r;
    }
};

class EngineLogicTest : public EngineTest {
protected:
    bool needsGL() const override { return false; }
};

}  // namespace testsupport

using testsupport::EngineLogicTest;
using testsupport::EngineTest;
