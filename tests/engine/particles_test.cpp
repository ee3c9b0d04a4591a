// The quad particle system: emission, ageing, the two emitter modes, position types, the
// drawn-position hook, drawing and the batch node.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gl/Renderer.h"
#include "engine/nodes/Scene.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/rendertexture/RenderTexture.h"
#include "support/EngineTest.h"
#include "support/Pixels.h"
#include "support/SceneTest.h"
#include "support/Textures.h"

using namespace engine;
using namespace testsupport;

namespace {

// Tests that call update by hand control time exactly; those that add a system to the scene
// advance it in frames and check pixels.
class ParticlesTest : public PendingSceneTest {
protected:

    // Particles that sit still where they are born: no variance, endless, `size` points wide.
    static ParticleSystemQuad* still(unsigned total, float size = 10)
    {
        // At 4 particles a second one is due every 0.25 s, so a first update of 0.3 s yields
        // exactly one. With a life of 10 s it outlasts the short tests.
        ParticleSystemQuad* s = ParticleSystemQuad::create(total);
        s->setEmissionRate(4);
        s->setLife(10);
        s->setStartSize(size);
        s->setStartColor(Color4F(1, 1, 1, 1));
        s->setEndColor(Color4F(1, 1, 1, 1));
        return s;
    }
    static Point quadCentre(const QuadV3F_C4B_T2F& q)
    {
        // Averaging two opposite corners gives the centre of the quad.
        return Point((q.bl.vertices.x + q.tr.vertices.x) / 2, (q.bl.vertices.y + q.tr.vertices.y) / 2);
    }

    TempDir dir;
};

// Keeps the particles' x in place while the emitter moves, and lets them follow on y.
class KeepsX : public ParticleSystemQuad {
public:
    static KeepsX* create(unsigned total)
    {
        // The object leaves here autoreleased, so a caller that wants to keep it must retain it or
        // add it to a parent.
        auto* s = new KeepsX();
        s->initWithTotalParticles(total);
        s->autorelease();
        return s;
    }
    Point drawnPosition(const Particle& p, const Point& current) const override
    {
        // Taking away the emitter's movement since birth leaves the particle fixed in the world.
        // With pos and startPos at (0, 0) and current at (100, 40), free is (-100, -40); only its
        // x is used, so the result is (-100, 0).
        const Point free = p.pos - (current - p.startPos);
        return Point(free.x, p.pos.y);
    }
};

}  // namespace

TEST_F(ParticlesTest, EmitsAtItsRateUpToTheTotal)
{
    ParticleSystemQuad* s = still(2);
    EXPECT_EQ(s->getParticleCount(), 0u);
    s->update(0.3f);  // one particle every 0.25 s
    EXPECT_EQ(s->getParticleCount(), 1u);
    // The 0.3 s less the 0.25 s spent on one particle leaves 0.05 s, which counts towards the
    // next.
    EXPECT_NEAR(s->getEmitCounter(), 0.05f, 1e-4);
    s->update(0.3f);
    EXPECT_EQ(s->getParticleCount(), 2u);
    EXPECT_TRUE(s->isFull());
    // A whole second would be enough for four more particles, but the system is full and must stay
    // at its total.
    s->update(1.f);
    EXPECT_EQ(s->getParticleCount(), 2u);
    EXPECT_EQ(s->getTotalParticles(), 2u);
}

TEST_F(ParticlesTest, DurationStopsEmissionAndDeadParticlesGo)
{
    ParticleSystemQuad* s = still(100);
    s->setEmissionRate(10);
    s->setDuration(0.55f);
    s->setLife(1);
    // Six steps add up to 0.606 s, past the duration of 0.55 s. Each step is a little longer than
    // the 0.1 s between particles, so five steps are enough for five of them.
    for (int i = 0; i < 6; ++i) s->update(0.101f);
    EXPECT_FALSE(s->isActive());
    const unsigned emitted = s->getParticleCount();
    // A lower bound, as the duration runs out within the sixth step and the test leaves open
    // whether that step still emits.
    EXPECT_GE(emitted, 5u);
    s->update(0.101f);
    EXPECT_EQ(s->getParticleCount(), emitted) << "no more after the duration";
    // This step alone is as long as a whole life, so even the youngest particle is gone after it.
    s->update(1.f);
    EXPECT_EQ(s->getParticleCount(), 0u);

    s->resetSystem();
    EXPECT_TRUE(s->isActive());
    // At 10 a second, 0.15 s is enough for one particle and not for two. Emission also shows that
    // the elapsed time was reset, since the old value was already past the duration.
    s->update(0.15f);
    EXPECT_EQ(s->getParticleCount(), 1u);
}

TEST_F(ParticlesTest, GravityModeMovesBySpeedAndGravity)
{
    ParticleSystemQuad* s = still(1);
    s->setSpeed(100);
    s->setAngle(0);
    s->setGravity(Point(0, -50));
    s->setStartSize(10);
    s->setEndSize(30);
    s->setStartColor(Color4F(1, 0, 0, 1));
    s->setEndColor(Color4F(0, 0, 1, 1));
    s->setLife(1);
    s->update(0.3f);  // born and moved in the same step
    ASSERT_EQ(s->getParticleCount(), 1u);
    const Particle& p = s->getParticles()[0];
    EXPECT_NEAR(p.pos.x, 30, 1e-3);
    // Gravity changes the velocity first and the new velocity then moves the particle: -50 * 0.3 =
    // -15, and -15 * 0.3 = -4.5. Moving before accelerating would give 0. The size has gone 0.3 of
    // the way from 10 to 30, which is 16.
    EXPECT_NEAR(p.pos.y, -4.5f, 1e-3);
    EXPECT_NEAR(p.size, 16, 1e-3);
    // The age is now 0.5 s of a life of 1 s, so size and colour stand halfway. The reference p
    // still points at the same particle and shows the new values.
    s->update(0.2f);
    EXPECT_NEAR(p.size, 20, 1e-3);
    EXPECT_NEAR(p.color.r, 0.5f, 1e-3);
    EXPECT_NEAR(p.color.b, 0.5f, 1e-3);
    EXPECT_NEAR(p.timeToLive, 0.5f, 1e-3);
}

TEST_F(ParticlesTest, RadiusModeCirclesTheEmitter)
{
    ParticleSystemQuad* s = still(1);
    s->setEmitterMode(ParticleEmitterMode::Radius);
    s->setStartRadius(50);
    // This constant asks for a radius that does not change over the particle's life, hence the 50
    // expected below.
    s->setEndRadius(kParticleStartRadiusEqualToEndRadius);
    s->setRotatePerSecond(90);
    s->setAngle(0);
    // The particle is born in this step and must already turn 27 degrees in it; the next step adds
    // 63 to complete the 90.
    s->update(0.3f);
    s->update(0.7f);  // a quarter turn in one second
    const Particle& p = s->getParticles()[0];
    EXPECT_NEAR(p.radius, 50, 1e-3);
    EXPECT_NEAR(p.pos.x, 0, 1e-2);
    EXPECT_NEAR(p.pos.y, -50, 1e-2);
}

struct PositionCase {
    const char* name;
    ParticlePositionType type;
    Point expectedShift;  // of the drawn place in the emitter's space after it moved by (100, 40)
};

class ParticlesPosition : public ParticlesTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(ParticlesPosition, MovingTheEmitter)
{
    const PositionCase& c = GetParam();
    Node* parent = Node::create();
    parent->setPosition(10, 10);
    ParticleSystemQuad* s = still(1);
    // The type is set before the first update, so the particle is born under it.
    s->setPositionType(c.type);
    parent->addChild(s);
    s->update(0.3f);
    // Quads are in the emitter's own space. A particle that stays put in the world therefore
    // shifts by minus the emitter's move, and one that travels along does not shift.
    const Point before = quadCentre(s->quads()[0]);
    s->setPosition(100, 40);
    // The short update places the quads again after the move. With a total of 1 it cannot add a
    // particle. The parent stays still, which is why Free and Relative expect the same shift.
    s->update(0.01f);
    const Point after = quadCentre(s->quads()[0]);
    EXPECT_NEAR(after.x - before.x, c.expectedShift.x, 1e-3);
    EXPECT_NEAR(after.y - before.y, c.expectedShift.y, 1e-3);
}

INSTANTIATE_TEST_SUITE_P(Cases, ParticlesPosition,
                         ::testing::Values(PositionCase{"FreeStaysInTheWorld", ParticlePositionType::Free, {-100, -40}},
                                           PositionCase{"RelativeStaysInTheParent", ParticlePositionType::Relative,
                                                        {-100, -40}},
                                           PositionCase{"GroupedMovesAlong", ParticlePositionType::Grouped, {0, 0}}),
                         [](const ::testing::TestParamInfo<PositionCase>& i) { return std::string(i.param.name); });

TEST_F(ParticlesTest, DrawnPositionHookDecidesWhereQuadsGo)
{
    KeepsX* s = KeepsX::create(1);
    s->setEmissionRate(4);
    s->setLife(10);
    s->setStartSize(10);
    s->update(0.3f);
    s->setPosition(100, 40);
    s->update(0.01f);
    const Point c = quadCentre(s->quads()[0]);
    // On x the hook cancels the emitter's move of 100; on y it returns the plain position, so the
    // quad follows the emitter.
    EXPECT_NEAR(c.x, -100, 1e-3);
    EXPECT_NEAR(c.y, 0, 1e-3);
}

TEST_F(ParticlesTest, DrawsItsQuadsWithItsTextureWhileRunning)
{
    ParticleSystemQuad* s = still(4, 20);
    s->setTexture(solid(dir, "white.png", 8, 8, kWhite));
    // Start and end colour are the same, so the tint of the white texture does not depend on the
    // particle's age.
    s->setStartColor(Color4F(1, 0, 0, 1));
    s->setEndColor(Color4F(1, 0, 0, 1));
    s->setPosition(200, 300);
    scene->addChild(s);
    run(20, 1.f / 60);  // scheduled by entering: a third of a second emits one
    EXPECT_EQ(s->getParticleCount(), 1u);
    EXPECT_TRUE(rgbNear(Point(200, 300), Color3B(255, 0, 0)));
    // The quad is 20 wide and reaches 10 from its centre, so an offset of 8 lies inside and the 12
    // checked next lies outside.
    EXPECT_TRUE(rgbNear(Point(208, 308), Color3B(255, 0, 0)));
    EXPECT_TRUE(rgbNear(Point(212, 300), Color3B(0, 0, 0)));
}

TEST_F(ParticlesTest, BatchNodeDrawsItsSystemsInOneCallAndTheyCanLeaveIt)
{
    Texture* t = solid(dir, "white.png", 8, 8, kWhite);
    ParticleBatchNode* batch = ParticleBatchNode::createWithTexture(t);
    ParticleSystemQuad* a = still(3, 10);
    ParticleSystemQuad* b = still(3, 10);
    for (ParticleSystemQuad* s : {a, b}) {
        // The systems use the same texture as the batch, which is what allows a single draw call.
        s->setTexture(t);
        s->setPositionType(ParticlePositionType::Grouped);
    }
    a->setPosition(100, 100);
    b->setPosition(300, 100);
    batch->addChild(a);
    batch->addChild(b);
    EXPECT_EQ(a->getBatchNode(), batch);
    // Each system takes room for its total, not for its live particles: a has quads 0 to 2, b
    // starts at 3, and the atlas holds 6 before anything is emitted.
    EXPECT_EQ(b->getAtlasIndex(), 3u);
    EXPECT_EQ(batch->atlasQuads().size(), 6u);
    scene->addChild(batch);
    batch->addChild(Node::create());  // refused
    EXPECT_EQ(batch->getChildrenCount(), 2u);
    run(20, 1.f / 60);
    EXPECT_EQ(Renderer::instance().drawCalls(), 1u);
    EXPECT_TRUE(rgbNear(Point(100, 100), Color3B(255, 255, 255)));
    EXPECT_TRUE(rgbNear(Point(300, 100), Color3B(255, 255, 255)));
    EXPECT_TRUE(rgbNear(Point(200, 100), Color3B(0, 0, 0)));

    // Drawn alone (as a copy into a texture) without its batch node, then put back.
    a->setBatchNode(nullptr);
    // The target is 20 by 20 and the particle 10 wide at (10, 10), so it covers 5 to 15. Pixel
    // (10, 10) is painted and (1, 1) stays clear.
    RenderTexture* rt = RenderTexture::create(20, 20);
    a->setPosition(10, 10);
    // A step of zero ages and emits nothing, but gives the system an update at its new place
    // before it is drawn.
    a->update(0);
    rt->beginWithClear(0, 0, 0, 0);
    a->visit();
    rt->end();
    // The old position is restored before the system rejoins the batch, as the next frame must
    // show it where it was.
    a->setPosition(100, 100);
    a->setBatchNode(batch);
    EXPECT_TRUE(pixelIs(readTarget(rt), 10, 10, kWhite));
    EXPECT_TRUE(pixelIs(readTarget(rt), 1, 1, kClear));
    step();
    EXPECT_TRUE(rgbNear(Point(100, 100), Color3B(255, 255, 255)));

    // Holds b through the removal, so that it can still be asked for its batch node afterwards.
    Ref<ParticleSystemQuad> removed(b);
    batch->removeChild(b, true);
    EXPECT_EQ(removed->getBatchNode(), nullptr);
    // Only the three quads of a remain; b's share of the atlas is given back.
    EXPECT_EQ(batch->atlasQuads().size(), 3u);
    step();
    EXPECT_TRUE(rgbNear(Point(300, 100), Color3B(0, 0, 0)));
}
