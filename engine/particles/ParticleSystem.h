#pragma once
// Particle emitters. ParticleSystem emits, ages, moves and removes particles (gravity or
// radius mode); ParticleSystemQuad draws each particle as a textured quad. Systems can draw
// through a ParticleBatchNode of the same texture, which holds one quad range per system.

#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/gl/Vertex.h"
#include "engine/nodes/Node.h"

namespace engine {

class ParticleBatchNode;
class Texture;

// Endless emission.
constexpr float kParticleDurationInfinity = -1;
// As end size or end radius: keep the start value.
constexpr float kParticleStartSizeEqualToEndSize = -1;
constexpr float kParticleStartRadiusEqualToEndRadius = -1;

enum class ParticlePositionType {
    Free,      // particles stay where they were emitted in the world when the emitter moves
    Relative,  // they stay in the emitter's parent's space
    Grouped,   // they move with the emitter
};

enum class ParticleEmitterMode { Gravity, Radius };

struct Particle {
    // Relative to the emitter's origin, before the position type is applied.
    Point pos;
    // The emitter's position when the particle was emitted (world for Free, parent space for
    // Relative, zero for Grouped).
    Point startPos;
    Color4F color;
    Color4F deltaColor;
    float size = 0;
    float deltaSize = 0;
    float rotation = 0;  // degrees, clockwise
    float deltaRotation = 0;
    float timeToLive = 0;
    // Gravity mode.
    Point dir;
    float radialAccel = 0;
    float tangentialAccel = 0;
    // Radius mode.
    float angle = 0;  // radians
    float degreesPerSecond = 0;  // radians per second, despite the name
    float radius = 0;
    float deltaRadius = 0;
};

class ParticleSystem : public Node {
public:
    ParticleSystem();
    ~ParticleSystem() override;
    virtual bool initWithTotalParticles(unsigned numberOfParticles);

    // Scheduled while running.
    void onEnter() override;
    void onExit() override;

    // Emits at the emission rate up to the total, ages and moves the particles, removes dead
    // ones and updates their quads (with the batch node's offset when batched).
    void update(float dt) override;
    // Where a particle is drawn, in the emitter's space, given where the emitter is now (in
    // the space its position type uses). Free and relative particles keep their place while
    // the emitter moves; grouped ones move with it.
    virtual Point drawnPosition(const Particle& particle, const Point& currentPosition) const;

    // False when full.
    bool addParticle();
    void stopSystem();
    // Kills every particle and starts emitting again.
    void resetSystem();
    bool isFull() const { return m_particleCount == m_totalParticles; }
    bool isActive() const { return m_active; }

    unsigned getParticleCount() const { return m_particleCount; }
    const Particle* getParticles() const { return m_particles.data(); }
    unsigned getTotalParticles() const { return m_totalParticles; }
    virtual void setTotalParticles(unsigned total);

    // ---- emission --------------------------------------------------------------------
    // Particles per second.
    float getEmissionRate() const { return m_emissionRate; }
    void setEmissionRate(float rate) { m_emissionRate = rate; }
    // Seconds of emission owed (fractional particles).
    float getEmitCounter() const { return m_emitCounter; }
    // Seconds, or kParticleDurationInfinity.
    float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }
    float getElapsed() const { return m_elapsed; }
    float getLife() const { return m_life; }
    void setLife(float life) { m_life = life; }
    float getLifeVar() const { return m_lifeVar; }
    void setLifeVar(float v) { m_lifeVar = v; }
    // Emission direction, degrees counter-clockwise from +x.
    float getAngle() const { return m_angle; }
    void setAngle(float degrees) { m_angle = degrees; }
    float getAngleVar() const { return m_angleVar; }
    void setAngleVar(float v) { m_angleVar = v; }
    // Where particles are born, in the emitter's space, and the spread around it.
    const Point& getSourcePosition() const { return m_sourcePosition; }
    void setSourcePosition(const Point& p) { m_sourcePosition = p; }
    const Point& getPosVar() const { return m_posVar; }
    void setPosVar(const Point& v) { m_posVar = v; }

    ParticleEmitterMode getEmitterMode() const { return m_emitterMode; }
    void setEmitterMode(ParticleEmitterMode mode) { m_emitterMode = mode; }
    ParticlePositionType getPositionType() const { return m_positionType; }
    void setPositionType(ParticlePositionType type) { m_positionType = type; }

    // ---- gravity mode ----------------------------------------------------------------
    const Point& getGravity() const { return m_gravity; }
    void setGravity(const Point& g) { m_gravity = g; }
    float getSpeed() const { return m_speed; }
    void setSpeed(float s) { m_speed = s; }
    float getSpeedVar() const { return m_speedVar; }
    void setSpeedVar(float v) { m_speedVar = v; }
    float getTangentialAccel() const { return m_tangentialAccel; }
    void setTangentialAccel(float a) { m_tangentialAccel = a; }
    float getTangentialAccelVar() const { return m_tangentialAccelVar; }
    void setTangentialAccelVar(float v) { m_tangentialAccelVar = v; }
    float getRadialAccel() const { return m_radialAccel; }
    void setRadialAccel(float a) { m_radialAccel = a; }
    float getRadialAccelVar() const { return m_radialAccelVar; }
    void setRadialAccelVar(float v) { m_radialAccelVar = v; }

    // ---- radius mode -----------------------------------------------------------------
    float getStartRadius() const { return m_startRadius; }
    void setStartRadius(float r) { m_startRadius = r; }
    float getStartRadiusVar() const { return m_startRadiusVar; }
    void setStartRadiusVar(float v) { m_startRadiusVar = v; }
    // Or kParticleStartRadiusEqualToEndRadius.
    float getEndRadius() const { return m_endRadius; }
    void setEndRadius(float r) { m_endRadius = r; }
    float getEndRadiusVar() const { return m_endRadiusVar; }
    void setEndRadiusVar(float v) { m_endRadiusVar = v; }
    // Degrees per second.
    float getRotatePerSecond() const { return m_rotatePerSecond; }
    void setRotatePerSecond(float d) { m_rotatePerSecond = d; }
    float getRotatePerSecondVar() const { return m_rotatePerSecondVar; }
    void setRotatePerSecondVar(float v) { m_rotatePerSecondVar = v; }

    // ---- looks -----------------------------------------------------------------------
    const Color4F& getStartColor() const { return m_startColor; }
    void setStartColor(const Color4F& c) { m_startColor = c; }
    const Color4F& getStartColorVar() const { return m_startColorVar; }
    void setStartColorVar(const Color4F& c) { m_startColorVar = c; }
    const Color4F& getEndColor() const { return m_endColor; }
    void setEndColor(const Color4F& c) { m_endColor = c; }
    const Color4F& getEndColorVar() const { return m_endColorVar; }
    void setEndColorVar(const Color4F& c) { m_endColorVar = c; }
    // Points.
    float getStartSize() const { return m_startSize; }
    void setStartSize(float s) { m_startSize = s; }
    float getStartSizeVar() const { return m_startSizeVar; }
    void setStartSizeVar(float v) { m_startSizeVar = v; }
    // Or kParticleStartSizeEqualToEndSize.
    float getEndSize() const { return m_endSize; }
    void setEndSize(float s) { m_endSize = s; }
    float getEndSizeVar() const { return m_endSizeVar; }
    void setEndSizeVar(float v) { m_endSizeVar = v; }
    // Degrees.
    float getStartSpin() const { return m_startSpin; }
    void setStartSpin(float s) { m_startSpin = s; }
    float getStartSpinVar() const { return m_startSpinVar; }
    void setStartSpinVar(float v) { m_startSpinVar = v; }
    float getEndSpin() const { return m_endSpin; }
    void setEndSpin(float s) { m_endSpin = s; }
    float getEndSpinVar() const { return m_endSpinVar; }
    void setEndSpinVar(float v) { m_endSpinVar = v; }

    // Retained. Setting it resets the blend function to the texture's default.
    Texture* getTexture() const { return m_texture.get(); }
    virtual void setTexture(Texture* texture);
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }
    bool isOpacityModifyRGB() const { return m_opacityModifyRGB; }
    void setOpacityModifyRGB(bool value) { m_opacityModifyRGB = value; }

    // ---- batch -----------------------------------------------------------------------
    // Not retained: the batch node is the parent. Set by the batch node when the system is
    // added; null makes the system draw itself (its quads are refreshed at once either way).
    ParticleBatchNode* getBatchNode() const { return m_batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batch);
    // First quad of this system in the batch's atlas.
    unsigned getAtlasIndex() const { return m_atlasIndex; }
    void setAtlasIndex(unsigned index) { m_atlasIndex = index; }
    // Re-writes every live particle's quad (the batch node calls it when ranges move).
    void refreshQuads();

protected:
    virtual void initParticle(Particle& particle);
    // Writes the quad of the particle in slot `index` at `newPosition`.
    virtual void updateQuadWithParticle(unsigned index, const Particle& particle, const Point& newPosition);
    // After the particles moved in an update.
    virtual void postStep() {}
    // The emitter's place in the space of its position type.
    Point currentPosition();

    std::vector<Particle> m_particles;
    unsigned m_particleCount = 0;
    unsigned m_totalParticles = 0;
    bool m_active = true;

    float m_emissionRate = 0;
    float m_emitCounter = 0;
    float m_duration = kParticleDurationInfinity;
    float m_elapsed = 0;
    float m_life = 0, m_lifeVar = 0;
    float m_angle = 0, m_angleVar = 0;
    Point m_sourcePosition, m_posVar;
    ParticleEmitterMode m_emitterMode = ParticleEmitterMode::Gravity;
    ParticlePositionType m_positionType = ParticlePositionType::Free;

    Point m_gravity;
    float m_speed = 0, m_speedVar = 0;
    float m_tangentialAccel = 0, m_tangentialAccelVar = 0;
    float m_radialAccel = 0, m_radialAccelVar = 0;

    float m_startRadius = 0, m_startRadiusVar = 0;
    float m_endRadius = 0, m_endRadiusVar = 0;
    float m_rotatePerSecond = 0, m_rotatePerSecondVar = 0;

    Color4F m_startColor, m_startColorVar{0, 0, 0, 0};
    Color4F m_endColor, m_endColorVar{0, 0, 0, 0};
    float m_startSize = 0, m_startSizeVar = 0;
    float m_endSize = kParticleStartSizeEqualToEndSize, m_endSizeVar = 0;
    float m_startSpin = 0, m_startSpinVar = 0;
    float m_endSpin = 0, m_endSpinVar = 0;

    Ref<Texture> m_texture;
    BlendFunc m_blendFunc = BlendFunc::premultiplied();
    bool m_opacityModifyRGB = false;

    ParticleBatchNode* m_batchNode = nullptr;
    unsigned m_atlasIndex = 0;
};

// Each particle a quad of its size, turned by its rotation, in its colour.
class ParticleSystemQuad : public ParticleSystem {
public:
    static ParticleSystemQuad* create(unsigned numberOfParticles);
    ParticleSystemQuad() = default;
    bool initWithTotalParticles(unsigned numberOfParticles) override;

    void setTotalParticles(unsigned total) override;
    // The whole texture.
    void setTexture(Texture* texture) override;
    // Part of it, in points (origin top-left, y down).
    void setTextureWithRect(Texture* texture, const Rect& rect);

    // Quads of the live particles when drawing itself, in slot order.
    const std::vector<QuadV3F_C4B_T2F>& quads() const { return m_quads; }

    // Nothing while batched: the batch node draws.
    void draw() override;

protected:
    void updateQuadWithParticle(unsigned index, const Particle& particle, const Point& newPosition) override;
    void updateTexCoords();

    std::vector<QuadV3F_C4B_T2F> m_quads;
    Rect m_textureRect;  // points
};

// Draws the quads of its particle-system children (all of its texture) in one go, in its own
// space; each system's quads are offset by the system's position.
class ParticleBatchNode : public Node {
public:
    static ParticleBatchNode* createWithTexture(Texture* texture);
    // Through the texture cache; null when the file cannot be loaded.
    static ParticleBatchNode* create(const std::string& file);
    ParticleBatchNode();
    ~ParticleBatchNode() override;
    virtual bool initWithTexture(Texture* texture);

    Texture* getTexture() const { return m_texture.get(); }
    void setTexture(Texture* texture);
    const BlendFunc& getBlendFunc() const { return m_blendFunc; }
    void setBlendFunc(const BlendFunc& blend) { m_blendFunc = blend; }

    using Node::addChild;
    // Only particle systems of the batch's texture; anything else is refused with a log line.
    void addChild(Node* child, int zOrder, int tag) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;

    // Gives every batched child its quad range again (after a child's total changed).
    void updateAllAtlasIndexes();
    // Every child's range, back to back; unused slots are empty quads.
    std::vector<QuadV3F_C4B_T2F>& atlasQuads() { return m_quads; }

    void draw() override;

private:
    Ref<Texture> m_texture;
    BlendFunc m_blendFunc = BlendFunc::premultiplied();
    std::vector<QuadV3F_C4B_T2F> m_quads;
};

}  // namespace engine
