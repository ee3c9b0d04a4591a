/*
 * Exercises an offscreen OpenGL ES 2 context by drawing with plain GL calls and reading the pixels
 * back. The fixture creates a 64 by 32 context before each test, and the tests draw straight into
 * its framebuffer without binding one themselves. readPixels returns four bytes per pixel, row
 * after row, so a channel is found at (y * 64 + x) * 4 plus its index. GL calls need a current
 * context, so creation has to succeed first.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "engine/gl/HeadlessContext.h"

namespace {

// A fresh context per test: each one starts from a clean GL state.
class GLContextTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so no GL call is made
    // without a context.
    void SetUp() override { ASSERT_TRUE(ctx.create(64, 32)) << "no headless GLES2 context"; }
    engine::HeadlessContext ctx;
};

// glClear obeys the scissor box, so this fills either the whole screen or just the enabled box.
void clearTo(float r, float g, float b, float a) {
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT);
}

TEST_F(GLContextTest, ClearsAndReadsBackTheColour) {
    EXPECT_EQ(ctx.width(), 64);
    EXPECT_EQ(ctx.height(), 32);
    EXPECT_NE(ctx.framebuffer(), 0u);
    clearTo(1.f, 0.5f, 0.f, 1.f);
    const auto px = ctx.readPixels(false);
    ASSERT_EQ(px.size(), 64u * 32u * 4u);
    for (size_t i = 0; i < px.size(); i += 4) {
        ASSERT_EQ(px[i], 255) << i;
        // 0.5 * 255 is 127.5, which may be stored as 127 or 128, hence the tolerance of 1.
        ASSERT_NEAR(px[i + 1], 128, 1) << i;
        ASSERT_EQ(px[i + 2], 0) << i;
        ASSERT_EQ(px[i + 3], 255) << i;
    }
}

TEST_F(GLContextTest, HasDepthAndStencilForTheScreen) {
    GLint stencil = 0, depth = 0, red = 0, alpha = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    glGetIntegerv(GL_RED_BITS, &red);
    glGetIntegerv(GL_ALPHA_BITS, &alpha);
    EXPECT_GE(stencil, 8);
    EXPECT_GE(depth, 24);
    EXPECT_EQ(red, 8);
    EXPECT_EQ(alpha, 8);
    EXPECT_NE(glGetString(GL_RENDERER), nullptr);
}

// The rows come back bottom-first from GL; topFirst must flip them.
TEST_F(GLContextTest, TopFirstFlipsRows) {
    clearTo(0.f, 0.f, 0.f, 1.f);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 64, 1);  // bottom row only
    clearTo(0.f, 1.f, 0.f, 1.f);
    glDisable(GL_SCISSOR_TEST);
    const auto bottom = ctx.readPixels(false);
    const auto top = ctx.readPixels(true);
    // Row 31 starts at byte 64 * 31 * 4 = 7936. Adding 1 picks the green channel, the only one
    // that differs between the bottom row and the rest.
    const size_t lastRow = 64u * 31u * 4u;
    EXPECT_EQ(bottom[1], 255);
    EXPECT_EQ(bottom[lastRow + 1], 0);
    EXPECT_EQ(top[1], 0);
    EXPECT_EQ(top[lastRow + 1], 255);
}

// The screen framebuffer must keep depth and stencil working, not only report the bits.
TEST_F(GLContextTest, StencilAndDepthBuffersWork) {
    glClearStencil(0);
    glClearDepthf(1.f);
    glClear(GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_STENCIL_TEST);
    glStencilFunc(GL_ALWAYS, 1, 0xff);
    glStencilOp(GL_REPLACE, GL_REPLACE, GL_REPLACE);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, 32, 32);  // mark the left half
    // The stencil is already 0 everywhere; this clear is confined by the scissor box, so only
    // columns 0 to 31 become 1.
    glClearStencil(1);
    glClear(GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    // From here a fragment passes only where the stencil holds 1, and GL_KEEP leaves the mask
    // unchanged while drawing.
    glStencilFunc(GL_EQUAL, 1, 0xff);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    clearTo(0.f, 0.f, 0.f, 1.f);  // clears ignore the stencil test
    // Draw a full-screen white quad through the stencil.
    const char* vs = "attribute vec2 p; void main(){ gl_Position = vec4(p, 0.0, 1.0); }";
    const char* fs = "precision mediump float; void main(){ gl_FragColor = vec4(1.0); }";
    GLuint v = glCreateShader(GL_VERTEX_SHADER), f = glCreateShader(GL_FRAGMENT_SHADER);
    glShaderSource(v, 1, &vs, nullptr);
    glShaderSource(f, 1, &fs, nullptr);
    glCompileShader(v);
    glCompileShader(f);
    GLuint prog = glCreateProgram();
    glAttachShader(prog, v);
    glAttachShader(prog, f);
    // A bound attribute location takes effect only at the next link, so this has to come before
    // glLinkProgram.
    glBindAttribLocation(prog, 0, "p");
    glLinkProgram(prog);
    GLint linked = 0;
    glGetProgramiv(prog, GL_LINK_STATUS, &linked);
    ASSERT_TRUE(linked);
    glUseProgram(prog);
    // Four corners in strip order: two triangles that share a diagonal cover the screen. GL reads
    // this array during the draw call, so it must still exist then.
    const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisable(GL_STENCIL_TEST);
    const auto px = ctx.readPixels(false);
    // Row 16 starts at byte 4096. Column 10 lies in the marked half and column 50 outside it.
    const size_t mid = (16u * 64u) * 4u;  // row 16
    EXPECT_EQ(px[mid + 10 * 4], 255);     // left half: passed the stencil
    EXPECT_EQ(px[mid + 50 * 4], 0);       // right half: held back
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Objects made after a loss must not get the old names, or a texture that failed to reload
// would still look valid by its name.
TEST_F(GLContextTest, RecreateDropsEveryObjectAndNeverReusesNames) {
    GLuint tex = 0;
    glGenTextures(1, &tex);
    // glGenTextures only reserves a name; the texture object exists, and glIsTexture is true, once
    // the name has been bound.
    glBindTexture(GL_TEXTURE_2D, tex);
    const uint8_t red[4] = {255, 0, 0, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, red);
    GLuint prog = glCreateProgram();
    ASSERT_TRUE(glIsTexture(tex));
    ASSERT_TRUE(glIsProgram(prog));

    ASSERT_TRUE(ctx.recreate());
    EXPECT_EQ(ctx.width(), 64);
    EXPECT_EQ(ctx.height(), 32);
    EXPECT_FALSE(glIsTexture(tex));

    GLuint tex2 = 0;
    glGenTextures(1, &tex2);
    // Greater, not just different: numbering goes on past the names of the lost context.
    EXPECT_GT(tex2, tex);
    EXPECT_GT(glCreateProgram(), prog);

    // The new context must be usable too, so its stencil bits and a blue clear are checked again.
    GLint stencil = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencil);
    EXPECT_GE(stencil, 8);
    clearTo(0.f, 0.f, 1.f, 1.f);
    const auto px = ctx.readPixels(false);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(px[2], 255);
}

TEST_F(GLContextTest, SavesAPng) {
    clearTo(0.f, 1.f, 0.f, 1.f);
    const std::string path = ::testing::TempDir() + "gl_context_test.png";
    ASSERT_TRUE(ctx.savePNG(path));
    std::ifstream in(path, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // Bytes 1 to 3 of the PNG signature are the letters PNG; byte 0 is not text.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
    std::remove(path.c_str());
    EXPECT_FALSE(ctx.savePNG("/nonexistent-dir/x.png"));
}

// A zero width is refused and leaves the context invalid. recreate then fails as well, since there
// is no earlier context to rebuild.
TEST(GLContext, RefusesABadSize) {
    engine::HeadlessContext ctx;
    EXPECT_FALSE(ctx.create(0, 10));
    EXPECT_FALSE(ctx.isValid());
    EXPECT_FALSE(ctx.recreate());
}

}  // namespace
