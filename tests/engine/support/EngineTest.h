#pragma once
// Shared fixtures. EngineTest: the process-wide headless GL context behind a 640x1136 GL
// view (design 640x1136), engine state reset after every test. EngineLogicTest: the same
// engine without drawing, for tests that never look at pixels; it runs without GL too.

#include <gtest/gtest.h>

#include "engine/base/Geometry.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/testing/Harness.h"

namespace enginetest {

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
        const engine::Color4B got = harness().pixelAtDesign(design);
        if (engine::testing::Harness::colorNear(got, expected, tolerance)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "pixel at (" << design.x << ", " << design.y << ") is (" << int(got.r) << ", " << int(got.g)
               << ", " << int(got.b) << ", " << int(got.a) << "), expected (" << int(expected.r) << ", "
               << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
    }

    // Colour only: blending leaves the screen's alpha at values no one looks at.
    static ::testing::AssertionResult rgbNear(engine::Point design, engine::Color3B expected, int tolerance = 1)
    {
        const engine::Color4B got = harness().pixelAtDesign(design);
        if (engine::testing::Harness::colorNear(got, engine::Color4B(expected.r, expected.g, expected.b, got.a),
                                                tolerance))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "pixel at (" << design.x << ", " << design.y << ") is ("
                                             << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                             << "), expected (" << int(expected.r) << ", " << int(expected.g)
                                             << ", " << int(expected.b) << ")";
    }
};

class EngineLogicTest : public EngineTest {
protected:
    bool needsGL() const override { return false; }
};

}  // namespace enginetest

using enginetest::EngineLogicTest;
using enginetest::EngineTest;
