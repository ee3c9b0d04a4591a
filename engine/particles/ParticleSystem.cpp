/*
 * Simulates particles in a pool and turns each live one into a textured quad. Live particles fill
 * the slots from 0 up to m_particleCount; update emits into the next slot, ages and moves the live
 * ones, closes gaps from the end and writes quads through updateQuadWithParticle. A quad goes to
 * the system's own array or, once a batch node is set, to that node's shared array at the system's
 * atlas index. The batch node lays out these ranges from its children's totals and draws them
 * itself.
 */
#include "engine/particles/ParticleSystem.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "engine/data/Log.h"
#include "engine/data/Random.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace engine {

namespace {

// Uniform in [-1, 1], from the engine's seedable generator.
float randomMinus1To1()
{
    return static_cast<float>(random::rand()) / static_cast<float>(RAND_MAX) * 2.f - 1.f;
}

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

uint8_t toByte(float v) { return static_cast<uint8_t>(clamp01(v) * 255.f + 0.5f); }

}  // namespace

// ---- ParticleSystem ----------------------------------------------------------------------

ParticleSystem::ParticleSystem() = default;
ParticleSystem::~ParticleSystem() = default;

bool ParticleSystem::initWithTotalParticles(unsigned numberOfParticles)
{
    if (!Node::init()) return false;
    m_totalParticles = numberOfParticles;
    // Every slot exists from the start, so emitting only fills a slot and advances
    // m_particleCount.
    m_particles.assign(numberOfParticles, Particle());
    m_particleCount = 0;
    m_active = true;
    m_emitCounter = 0;
    m_elapsed = 0;
    return true;
}

void ParticleSystem::onEnter()
{
    Node::onEnter();
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit()
{
    unscheduleUpdate();
    Node::onExit();
}

void ParticleSystem::setTotalParticles(unsigned total)
{
    m_totalParticles = total;
    m_particles.resize(total);
    // After shrinking, the live count must not exceed the pool; particles in the slots cut off are
    // gone.
    m_particleCount = std::min(m_particleCount, total);
}

void ParticleSystem::setTexture(Texture* texture)
{
    m_texture = texture;
    const bool premultiplied = m_texture && m_texture->hasPremultipliedAlpha();
    m_blendFunc = premultiplied ? BlendFunc::premultiplied() : BlendFunc::straightAlpha();
    // Premultiplied blending expects rgb already scaled by alpha, so the vertex colours must be
    // scaled as well.
    m_opacityModifyRGB = premultiplied;
}

// Both a particle's startPos and the later emitter position come from here, so that drawnPosition
// subtracts two points of one space.
Point ParticleSystem::currentPosition()
{
    switch (m_positionType) {
    case ParticlePositionType::Free: return convertToWorldSpace(Point());
    case ParticlePositionType::Relative: return m_position;
    case ParticlePositionType::Grouped: break;
    }
    return Point();
}

bool ParticleSystem::addParticle()
{
    if (isFull()) return false;
    // m_particleCount is both the number alive and the index of the first free slot.
    initParticle(m_particles[m_particleCount]);
    ++m_particleCount;
    return true;
}

// The slot may hold a dead particle's data, so each field the current mode uses is written again.
// The sequence of random draws matters too: adding or moving one changes what a given seed
// produces.
void ParticleSystem::initParticle(Particle& p)
{
    // Each property is its base value plus or minus up to its variance: life 2 with variance 0.5
    // gives 1.5 to 2.5 seconds. A negative life counts as 0.
    p.timeToLive = std::max(0.f, m_life + m_lifeVar * randomMinus1To1());
    p.pos = Point(m_sourcePosition.x + m_posVar.x * randomMinus1To1(),
                  m_sourcePosition.y + m_posVar.y * randomMinus1To1());
    const float life = p.timeToLive > 0 ? p.timeToLive : 1;  // no division by zero; it dies next step

    const Color4F start(clamp01(m_startColor.r + m_startColorVar.r * randomMinus1To1()),
                        clamp01(m_startColor.g + m_startColorVar.g * randomMinus1To1()),
                        clamp01(m_startColor.b + m_startColorVar.b * randomMinus1To1()),
                        clamp01(m_startColor.a + m_startColorVar.a * randomMinus1To1()));
    const Color4F end(clamp01(m_endColor.r + m_endColorVar.r * randomMinus1To1()),
                      clamp01(m_endColor.g + m_endColorVar.g * randomMinus1To1()),
                      clamp01(m_endColor.b + m_endColorVar.b * randomMinus1To1()),
                      clamp01(m_endColor.a + m_endColorVar.a * randomMinus1To1()));
    // The deltas are changes per second: alpha from 1 to 0 over 2 seconds gives -0.5. Clamping
    // both ends first keeps the fade between them in range.
    p.color = start;
    p.deltaColor = Color4F((end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                           (end.a - start.a) / life);

    const float startSize = std::max(0.f, m_startSize + m_startSizeVar * randomMinus1To1());
    p.size = startSize;
    // An exact match with the marker value keeps the size constant; the end size variance is then
    // not applied.
    if (m_endSize == kParticleStartSizeEqualToEndSize) {
        p.deltaSize = 0;
    } else {
        const float endSize = std::max(0.f, m_endSize + m_endSizeVar * randomMinus1To1());
        p.deltaSize = (endSize - startSize) / life;
    }

    const float startSpin = m_startSpin + m_startSpinVar * randomMinus1To1();
    const float endSpin = m_endSpin + m_endSpinVar * randomMinus1To1();
    p.rotation = startSpin;
    p.deltaRotation = (endSpin - startSpin) / life;

    p.startPos = currentPosition();

    const float a = degreesToRadians(m_angle + m_angleVar * randomMinus1To1());
    if (m_emitterMode == ParticleEmitterMode::Gravity) {
        const float speed = m_speed + m_speedVar * randomMinus1To1();
        // A unit vector times the speed: 90 degrees at speed 100 gives about (0, 100).
        p.dir = Point(std::cos(a), std::sin(a)) * speed;
        p.radialAccel = m_radialAccel + m_radialAccelVar * randomMinus1To1();
        p.tangentialAccel = m_tangentialAccel + m_tangentialAccelVar * randomMinus1To1();
    } else {
        const float startRadius = m_startRadius + m_startRadiusVar * randomMinus1To1();
        const float endRadius = m_endRadius == kParticleStartRadiusEqualToEndRadius
                                    ? startRadius
                                    : m_endRadius + m_endRadiusVar * randomMinus1To1();
        p.radius = startRadius;
        p.deltaRadius = (endRadius - startRadius) / life;
        // Only angle and radius are set here; update derives the position from them.
        p.angle = a;
        p.degreesPerSecond = degreesToRadians(m_rotatePerSecond + m_rotatePerSecondVar * randomMinus1To1());
    }
}

// Ends emission only. Live particles are untouched and finish their lives in update.
void ParticleSystem::stopSystem()
{
    m_active = false;
    m_elapsed = m_duration;
    m_emitCounter = 0;
}

void ParticleSystem::resetSystem()
{
    m_active = true;
    m_elapsed = 0;
    // Zeroing the life instead of the count lets the next update remove the particles and blank
    // their quads in the usual way. Since update emits before it removes, a full pool gets new
    // particles one step later.
    for (unsigned i = 0; i < m_particleCount; ++i) m_particles[i].timeToLive = 0;
}

// For an emitter that moved from x = 100 to x = 130, a particle at pos.x = 10 is drawn at 10 -
// (130 - 100) = -20 in emitter space, which is still 110 outside it.
Point ParticleSystem::drawnPosition(const Particle& p, const Point& current) const
{
    if (m_positionType == ParticlePositionType::Grouped) return p.pos;
    // Undo how far the emitter moved since the particle was born.
    return p.pos - (current - p.startPos);
}

void ParticleSystem::update(float dt)
{
    if (m_active && m_emissionRate > 0) {
        // Seconds per particle. At 50 per second this is 0.02, so a step of 0.05 from an empty
        // counter emits two and carries about 0.01 over.
        const float rate = 1.f / m_emissionRate;
        // No time is owed while the pool is full; otherwise a burst would follow as soon as slots
        // came free.
        if (m_particleCount < m_totalParticles) m_emitCounter += dt;
        while (m_particleCount < m_totalParticles && m_emitCounter > rate) {
            addParticle();
            m_emitCounter -= rate;
        }
        m_elapsed += dt;
        // The infinite duration is negative and must be excluded first, or it would count as
        // already exceeded.
        if (m_duration != kParticleDurationInfinity && m_duration < m_elapsed) stopSystem();
    }

    const Point current = currentPosition();
    // Taken after emission and before removal, so the slots from the final count up to this one
    // are those freed in this step.
    const unsigned before = m_particleCount;
    unsigned i = 0;
    while (i < m_particleCount) {
        Particle& p = m_particles[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // Dead: the last live particle takes its slot.
            if (i != m_particleCount - 1) p = m_particles[m_particleCount - 1];
            --m_particleCount;
            // i stays put because the particle moved into this slot has not been aged yet. With 5
            // alive and slot 1 dead, slot 4 is copied to slot 1, the count drops to 4 and slot 1
            // is handled again.
            continue;
        }
        if (m_emitterMode == ParticleEmitterMode::Gravity) {
            // The radial direction points away from the emitter's origin; a particle exactly there
            // has none, so it gets zero rather than a normalised zero vector.
            const Point radial = p.pos == Point() ? Point() : p.pos.normalize();
            // The radial direction turned a quarter counter-clockwise: (1, 0) becomes (0, 1).
            const Point tangential = Point(-radial.y, radial.x) * p.tangentialAccel;
            const Point accel = radial * p.radialAccel + tangential + m_gravity;
            // Velocity changes before position, so this step's acceleration already affects this
            // step's move.
            p.dir += accel * dt;
            p.pos += p.dir * dt;
        } else {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The minus signs put angle 0 on the left: radius 10 gives (-10, 0). The whole
            // position is replaced, so the source position drops out in this mode.
            p.pos = Point(-std::cos(p.angle) * p.radius, -std::sin(p.angle) * p.radius);
        }
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        // The last step can overshoot the end size, and a negative size would flip the quad.
        p.size = std::max(0.f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;

        Point drawn = drawnPosition(p, current);
        // The batch node draws in its own space, not through this node's transform.
        if (m_batchNode) drawn += m_position;
        updateQuadWithParticle(i, p, drawn);
        ++i;
    }
    // Slots that died this step show nothing (the batch node draws whole ranges).
    const Particle none;
    // A default Particle has size 0, so its quad covers no area.
    for (unsigned s = m_particleCount; s < before; ++s) updateQuadWithParticle(s, none, Point());
    postStep();
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batch)
{
    // A repeated call with the same batch node refreshes nothing, which is why
    // updateAllAtlasIndexes calls refreshQuads itself in that case.
    if (batch == m_batchNode) return;
    m_batchNode = batch;
    // Comes after the assignment, because m_batchNode decides which array the quads are written
    // to.
    refreshQuads();
}

// Repeats the drawing half of update without ageing anything. The position and batch offset must
// be worked out the same way in both, or quads would jump between a refresh and the next step.
void ParticleSystem::refreshQuads()
{
    const Point current = currentPosition();
    for (unsigned i = 0; i < m_particleCount; ++i) {
        Point drawn = drawnPosition(m_particles[i], current);
        if (m_batchNode) drawn += m_position;
        updateQuadWithParticle(i, m_particles[i], drawn);
    }
}

// The base class only simulates; a subclass that shows its particles overrides this.
void ParticleSystem::updateQuadWithParticle(unsigned, const Particle&, const Point&) {}

// ---- ParticleSystemQuad ------------------------------------------------------------------

ParticleSystemQuad* ParticleSystemQuad::create(unsigned numberOfParticles)
{
    return createAutoreleased<ParticleSystemQuad>(&ParticleSystemQuad::initWithTotalParticles,
                                                  numberOfParticles);
}

bool ParticleSystemQuad::initWithTotalParticles(unsigned numberOfParticles)
{
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) return false;
    m_quads.assign(numberOfParticles, QuadV3F_C4B_T2F());
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor));
    return true;
}

void ParticleSystemQuad::setTotalParticles(unsigned total)
{
    ParticleSystem::setTotalParticles(total);
    m_quads.resize(total);
    // Last, because the new layout reads the total set above and refreshes quads using texture
    // coordinates from m_quads.
    if (m_batchNode) m_batchNode->updateAllAtlasIndexes();
}

void ParticleSystemQuad::setTexture(Texture* texture)
{
    const Size size = texture ? texture->getContentSize() : Size();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::setTextureWithRect(Texture* texture, const Rect& rect)
{
    // Names the base version explicitly; a virtual call would come back through setTexture to this
    // method without end.
    ParticleSystem::setTexture(texture);
    m_textureRect = rect;
    updateTexCoords();
}

void ParticleSystemQuad::updateTexCoords()
{
    if (!m_texture) return;
    const Size ts = m_texture->getContentSize();
    if (ts.width <= 0 || ts.height <= 0) return;
    // Row 0 of the image is v = 0.
    const float left = m_textureRect.origin.x / ts.width;
    // A rect starting at x = 32 and 32 wide in a texture 128 wide spans u from 0.25 to 0.5.
    const float right = (m_textureRect.origin.x + m_textureRect.size.width) / ts.width;
    const float top = m_textureRect.origin.y / ts.height;
    const float bottom = (m_textureRect.origin.y + m_textureRect.size.height) / ts.height;
    // Covers free slots as well, since writing a newborn particle's own quad sets only colour and
    // corners.
    for (QuadV3F_C4B_T2F& q : m_quads) {
        q.bl.texCoords = {left, bottom};
        q.br.texCoords = {right, bottom};
        q.tl.texCoords = {left, top};
        q.tr.texCoords = {right, top};
    }
    // Live quads are written again so that a batch node's array also receives the new coordinates.
    refreshQuads();
}

void ParticleSystemQuad::updateQuadWithParticle(unsigned index, const Particle& p, const Point& pos)
{
    QuadV3F_C4B_T2F* quad = nullptr;
    if (m_batchNode) {
        std::vector<QuadV3F_C4B_T2F>& atlas = m_batchNode->atlasQuads();
        const size_t slot = size_t(m_atlasIndex) + index;
        // A slot beyond the shared array is skipped, not written.
        if (slot >= atlas.size()) return;
        quad = &atlas[slot];
        if (index < m_quads.size()) {
            // Same texture rect as our own quads.
            quad->bl.texCoords = m_quads[index].bl.texCoords;
            quad->br.texCoords = m_quads[index].br.texCoords;
            quad->tl.texCoords = m_quads[index].tl.texCoords;
            quad->tr.texCoords = m_quads[index].tr.texCoords;
        }
    } else {
        if (index >= m_quads.size()) return;
        quad = &m_quads[index];
    }

    Color4B c(toByte(p.color.r), toByte(p.color.g), toByte(p.color.b), toByte(p.color.a));
    if (m_opacityModifyRGB) {
        // Uses the rounded bytes: red 200 at alpha 128 becomes 100. Alpha itself stays as it is.
        c.r = static_cast<uint8_t>(unsigned(c.r) * c.a / 255u);
        c.g = static_cast<uint8_t>(unsigned(c.g) * c.a / 255u);
        c.b = static_cast<uint8_t>(unsigned(c.b) * c.a / 255u);
    }
    quad->bl.colors = quad->br.colors = quad->tl.colors = quad->tr.colors = c;

    // The size is the full side of the quad, and pos is its centre.
    const float h = p.size / 2;
    if (p.rotation != 0) {
        // Clockwise degrees, about the particle's centre.
        const float r = -degreesToRadians(p.rotation);
        // The corner formula turns counter-clockwise for a positive angle, hence the negated r for
        // clockwise rotation.
        const float cr = std::cos(r), sr = std::sin(r);
        auto corner = [&](float x, float y) {
            return Vertex3F{x * cr - y * sr + pos.x, x * sr + y * cr + pos.y, 0};
        };
        quad->bl.vertices = corner(-h, -h);
        quad->br.vertices = corner(h, -h);
        quad->tl.vertices = corner(-h, h);
        quad->tr.vertices = corner(h, h);
    } else {
        quad->bl.vertices = {pos.x - h, pos.y - h, 0};
        quad->br.vertices = {pos.x + h, pos.y - h, 0};
        quad->tl.vertices = {pos.x - h, pos.y + h, 0};
        quad->tr.vertices = {pos.x + h, pos.y + h, 0};
    }
}

void ParticleSystemQuad::draw()
{
    if (m_batchNode || !m_texture || m_particleCount == 0) return;
    GLProgram* program = getShaderProgram();
    // Live particles sit at the front without gaps, so the first m_particleCount quads are exactly
    // those to draw.
    Renderer::instance().drawQuads(m_texture.get(), program, m_blendFunc, m_quads.data(), m_particleCount);
}

// ---- ParticleBatchNode -------------------------------------------------------------------

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture* texture)
{
    return createAutoreleased<ParticleBatchNode>(&ParticleBatchNode::initWithTexture, texture);
}

ParticleBatchNode* ParticleBatchNode::create(const std::string& file)
{
    Texture* texture = TextureCache::getInstance()->addImage(file);
    return texture ? createWithTexture(texture) : nullptr;
}

ParticleBatchNode::ParticleBatchNode() = default;

ParticleBatchNode::~ParticleBatchNode()
{
    // A system held elsewhere can outlive this node and keeps only a raw pointer to it. Clearing
    // that pointer also rewrites its live quads into its own array, so it can draw itself again.
    if (m_children)
        for (Object* o : *m_children)
            if (auto* s = dynamic_cast<ParticleSystem*>(o)) s->setBatchNode(nullptr);
}

bool ParticleBatchNode::initWithTexture(Texture* texture)
{
    if (!texture || !Node::init()) return false;
    setTexture(texture);
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionTextureColor));
    return true;
}

void ParticleBatchNode::setTexture(Texture* texture)
{
    m_texture = texture;
    m_blendFunc = m_texture && m_texture->hasPremultipliedAlpha() ? BlendFunc::premultiplied()
                                                                   : BlendFunc::straightAlpha();
}

void ParticleBatchNode::addChild(Node* child, int zOrder, int tag)
{
    auto* system = dynamic_cast<ParticleSystem*>(child);
    // The batch draws each range with its own single texture, so a system with another one would
    // show the wrong image.
    if (!system || m_texture != system->getTexture()) {
        devLog("ParticleBatchNode::addChild: only particle systems of the batch's texture; refused");
        return;
    }
    Node::addChild(child, zOrder, tag);
    // The parent pointer tells whether Node::addChild took the child. The layout then also gives
    // the newcomer its batch node.
    if (child->getParent() == this) updateAllAtlasIndexes();
}

void ParticleBatchNode::removeChild(Node* child, bool cleanup)
{
    auto* system = dynamic_cast<ParticleSystem*>(child);
    // A null child fails the cast, so the test stops before child is dereferenced.
    if (!system || child->getParent() != this) {
        Node::removeChild(child, cleanup);
        return;
    }
    system->retain();  // the removal may drop the last reference
    Node::removeChild(child, cleanup);
    // Sends the system's quads back to its own array; the layout below then closes the gap it
    // left.
    system->setBatchNode(nullptr);
    system->release();
    updateAllAtlasIndexes();
}

void ParticleBatchNode::removeAllChildrenWithCleanup(bool cleanup)
{
    // Detaches the systems while the child list still holds them; after the base call they may be
    // gone.
    if (m_children)
        for (Object* o : *m_children)
            if (auto* s = dynamic_cast<ParticleSystem*>(o)) s->setBatchNode(nullptr);
    Node::removeAllChildrenWithCleanup(cleanup);
    m_quads.clear();
}

void ParticleBatchNode::reorderChild(Node* child, int zOrder)
{
    Node::reorderChild(child, zOrder);
    updateAllAtlasIndexes();
}

void ParticleBatchNode::updateAllAtlasIndexes()
{
    // Ranges follow child order, so the drawing order is the children's.
    unsigned index = 0;
    if (m_children)
        for (Object* o : *m_children)
            if (auto* s = dynamic_cast<ParticleSystem*>(o)) index += s->getTotalParticles();
    // The array gets its full size before any index is handed out, because the loop below writes
    // quads into it at once. Ranges use totals, not live counts, so emission never shifts a
    // neighbour: totals of 100 and 50 give 150 quads with indexes 0 and 100.
    m_quads.assign(index, QuadV3F_C4B_T2F());
    index = 0;
    if (!m_children) return;
    for (Object* o : *m_children) {
        auto* s = dynamic_cast<ParticleSystem*>(o);
        if (!s) continue;
        // Must precede both branches below, since each writes the live quads at this index.
        s->setAtlasIndex(index);
        index += s->getTotalParticles();
        if (s->getBatchNode() == this)
            s->refreshQuads();  // into its new range
        else
            s->setBatchNode(this);
    }
}

void ParticleBatchNode::draw()
{
    if (!m_texture || m_quads.empty() || !m_children) return;
    // One range per visible system; consecutive ranges go out in one draw call.
    Renderer& renderer = Renderer::instance();
    for (Object* o : *m_children) {
        auto* s = dynamic_cast<ParticleSystem*>(o);
        if (!s || !s->isVisible() || s->getBatchNode() != this || s->getParticleCount() == 0) continue;
        // A range reaching past the array is left out, so the pointer and count passed on stay
        // within m_quads.
        if (size_t(s->getAtlasIndex()) + s->getParticleCount() > m_quads.size()) continue;
        // Passes only the live front part of the range; the free slots behind it are not sent.
        renderer.drawQuads(m_texture.get(), getShaderProgram(), m_blendFunc, &m_quads[s->getAtlasIndex()],
                           s->getParticleCount());
    }
}

}  // namespace engine
