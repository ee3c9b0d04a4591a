// The one helper every draw outside the sprite batch goes through: it draws with the state it
// was given, puts back what it changed, flushes the batch first and counts one draw call.

#include <gtest/gtest.h>

#include <vector>

#include "engine/base/Object.h"
#include "engine/gl/CustomDraw.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"
#include "engine/gl/Vertex.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/textures/Texture.h"
#include "support/Pixels.h"
#include "support/EngineTest.h"

using namespace engine;
using namespace testsupport;

namespace {

// Holds the geometry the tests share. The corner and colour arrays are members, so the pointers
// given to attribute() stay valid until draw() reads them.
class CustomDrawTest : public EngineTest {
protected:
    static GLProgram* positionColor() { return ShaderCache::getInstance()->programForKey(kShader_PositionColor); }
    static unsigned drawCalls() { return Renderer::instance().drawCalls(); }

    // An 8 x 8 render texture, begun with a clear to opaque blue.
    static RenderTexture* blueTarget()
    {
        RenderTexture* rt = RenderTexture::create(8, 8);
        // The target is still begun when this returns, so each test draws into it, reads it back
        // and then calls end() itself.
        rt->beginWithClear(0, 0, 1, 1);
        return rt;
    }
    // Two triangles over the whole 8 x 8 target in half-transparent red.
    const Point corners[4] = {{0, 0}, {8, 0}, {0, 8}, {8, 8}};
    const Color4B halfRed[4] = {{255, 0, 0, 128}, {255, 0, 0, 128}, {255, 0, 0, 128}, {255, 0, 0, 128}};
};

TEST_F(CustomDrawTest, DrawsWithItsOwnStateAndPutsBackWhatItChanged)
{
    RenderTexture* rt = blueTarget();
    Texture* onUnit1 = new Texture();
    const uint8_t white[4] = {255, 255, 255, 255};
    ASSERT_TRUE(onUnit1->initWithData(white, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));

    // What was there before: additive blending, no alpha writes, lines 2 wide.
    gl::blendFunc(GL_SRC_ALPHA, GL_ONE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glLineWidth(2);
    GLfloat lineBefore = 0;
    // An implementation may clamp the width it was asked for, so the value GL reports is kept for
    // the comparison instead of assuming 2.
    glGetFloatv(GL_LINE_WIDTH, &lineBefore);
    const unsigned before = drawCalls();

    gl::CustomDraw d(positionColor());
    ASSERT_TRUE(d.ready());
    // Replace, writing red and alpha only: blue stays, green stays 0.
    d.blend(BlendFunc{GL_ONE, GL_ZERO})
        .colorMask(true, false, false, true)
        .lineWidth(1)
        .texture(onUnit1, 1)
        .attribute(gl::kVertexAttrib_Position, corners)
        .attribute(gl::kVertexAttrib_Color, halfRed);
    EXPECT_TRUE(d.draw(GL_TRIANGLE_STRIP, 4));
    // Nothing is queued in the batch here, so the flush adds no call and the count rises by
    // exactly one.
    EXPECT_EQ(drawCalls(), before + 1);

    GLint src = 0, dst = 0, active = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(src, GL_SRC_ALPHA);
    EXPECT_EQ(dst, GL_ONE);
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0], GL_TRUE);
    EXPECT_EQ(mask[1], GL_TRUE);
    EXPECT_EQ(mask[2], GL_TRUE);
    EXPECT_EQ(mask[3], GL_FALSE);
    GLfloat lineAfter = 0;
    glGetFloatv(GL_LINE_WIDTH, &lineAfter);
    EXPECT_EQ(lineAfter, lineBefore);
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0) << "unit 0 is the active one again";
    GLint onOne = 0;
    // A 2D binding can be read only for the active unit, so unit 1 is selected for the query and
    // unit 0 afterwards. The texture is expected to stay bound there: the binding is not among the
    // things put back.
    gl::activeTexture(1);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &onOne);
    gl::activeTexture(0);
    EXPECT_EQ(GLuint(onOne), onUnit1->getName());

    // These two were changed with plain GL calls above, so the test itself has to return them to
    // the defaults.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glLineWidth(1);
    // Red 255 and alpha 128 come straight from the source, because ONE, ZERO replaces. The mask
    // holds back green and blue, which keep the target's 0 and 255. With the additive blend from
    // before, alpha would not have been replaced by 128.
    EXPECT_TRUE(pixelIs(readTarget(rt), 4, 4, Color4B(255, 0, 255, 128), 2)) << "drawn with its own mask and blend";
    rt->end();
    onUnit1->release();
}

TEST_F(CustomDrawTest, BlendingOffComesBackOff)
{
    RenderTexture* rt = blueTarget();
    // Replacing the destination needs no blending, so this leaves GL_BLEND disabled. That disabled
    // state is what the draw must restore after turning blending on for itself.
    gl::blendFunc(GL_ONE, GL_ZERO);
    gl::CustomDraw d(positionColor());
    d.blend(BlendFunc::straightAlpha())
        .attribute(gl::kVertexAttrib_Position, corners)
        .attribute(gl::kVertexAttrib_Color, halfRed);
    ASSERT_TRUE(d.draw(GL_TRIANGLE_STRIP, 4));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    // Source alpha is 128/255, about 0.502. Red gives 255 x 0.502 = 128, blue 255 x 0.498 = 127,
    // and alpha 128 x 0.502 + 255 x 0.498 = 191.
    EXPECT_TRUE(pixelIs(readTarget(rt), 4, 4, Color4B(128, 0, 127, 191), 2)) << "blended while it drew";
    rt->end();
}

// The batch is flushed before the program is used (so what was queued is drawn first), and
// only a draw that happened is counted.
TEST_F(CustomDrawTest, FlushesTheBatchAndCountsOnlyDrawsThatHappen)
{
    // Setting the sources reports nothing yet. The failure shows up only when CustomDraw tries to
    // use the program.
    auto broken = adoptRef(new GLProgram());
    broken->setSources("not a shader", "not a shader either");

    // One program and what it should cause: flushes tells whether constructing the helper empties
    // the batch, draws whether ready() and draw() succeed.
    struct Case {
        const char* name;
        GLProgram* program;
        bool flushes;
        bool draws;
    };
    const std::vector<Case> cases = {
        {"no program", nullptr, false, false},
        {"a program that does not build", broken.get(), true, false},
        {"a built-in program", positionColor(), true, true},
    };

    RenderTexture* rt = blueTarget();
    Texture* texture = new Texture();
    const uint8_t red[4] = {255, 0, 0, 255};
    ASSERT_TRUE(texture->initWithData(red, PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    GLProgram* sprites = ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadV3F_C4B_T2F quad;
        Renderer::instance().drawQuad(texture, sprites, BlendFunc::premultiplied(), quad);
        ASSERT_EQ(Renderer::instance().pendingQuads(), 1u);
        const unsigned before = drawCalls();

        gl::CustomDraw d(c.program);
        // Checked before draw() is called, so the flush has to happen in the constructor.
        EXPECT_EQ(Renderer::instance().pendingQuads(), c.flushes ? 0u : 1u);
        EXPECT_EQ(d.ready(), c.draws);
        d.attribute(gl::kVertexAttrib_Position, corners).attribute(gl::kVertexAttrib_Color, halfRed);
        EXPECT_EQ(d.draw(GL_TRIANGLE_STRIP, 4), c.draws);
        // The flushed quad is a draw call too. The count grows by 0 without a program, by 1 for
        // the broken one (flush only) and by 2 for the built-in one.
        EXPECT_EQ(drawCalls(), before + (c.flushes ? 1u : 0u) + (c.draws ? 1u : 0u));
        // Without a program the quad is still queued. Emptying the batch here lets the next case
        // start with exactly one pending quad.
        Renderer::instance().flush();
    }
    rt->end();
    texture->release();
}

}  // namespace
