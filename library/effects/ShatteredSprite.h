#pragma once
// A sprite broken into up to 128 triangles that fly apart, one step per update: each piece
// moves by its velocity, turns about its centre and (once moving) gains gravity; pieces may
// split further (subShatterPercent) or start one by one (slow explosion).

#include "engine/base/Geometry.h"
#include "engine/sprites/Sprite.h"

namespace engine {
class Texture;
}

namespace tavishe {

// center when spread is 0 (or too small for one step), else uniform in
// [center - spread, center + spread) in steps of 0.0001.
float randf(float center, float spread);

struct _TriangleVertices {
    engine::Point pt1, pt2, pt3;
    _TriangleVertices() = default;
    _TriangleVertices(const engine::Point& a, const engine::Point& b, const engine::Point& c) : pt1(a), pt2(b), pt3(c) {}
};

class ShatteredSprite : public engine::Sprite {
public:
    static constexpr int kMaxPieces = 128;
    static constexpr int kMaxPiecesPerSide = 8;

    // Never null.
    static ShatteredSprite* createWithSprite(engine::Sprite* sprite, int piecesX, int piecesY, float speed,
                                             float rotation, bool radial, float scaleX, float scaleY);
    ShatteredSprite() = default;
    bool initWithSprite(engine::Sprite* sprite, int piecesX, int piecesY, float speed, float rotation, bool radial,
                        float scaleX, float scaleY);
    // Pieces per side are held to 1 .. 8, so the pieces always fit their arrays.
    void shatterSprite(engine::Sprite* sprite, int piecesX, int piecesY, float speed, float rotation, bool radial,
                       float scaleX, float scaleY);
    // Splits one random piece in two; nothing from 127 pieces on.
    void subShatter();
    // A shadow texture (64 x 64, black at alpha 0.25) and shadow triangles are kept; no
    // shadow is drawn.
    void shadowedPieces();
    // Empties the shared cache of rendered pictures.
    static void purseTextureCache();
    // On: rendered pictures are kept and reused by texture, rectangle and size.
    static void setCacheEnable(bool enable);
    static bool isCacheEnable();

    void onEnter() override;
    void update(float dt) override;
    void draw() override;
    void setOpacity(uint8_t opacity) override;
    void updateColor();

    int getcc_subShatterPercent() const { return m_subShatterPercent; }
    void setcc_subShatterPercent(int percent) { m_subShatterPercent = percent; }
    bool getRadial() const { return m_radial; }
    void setRadial(bool radial) { m_radial = radial; }
    bool getSlowExplosion() const { return m_slowExplosion; }
    void setSlowExplosion(bool slow) { m_slowExplosion = slow; }
    bool getShadowed() const { return m_shadowed; }
    void setShadowed(bool shadowed) { m_shadowed = shadowed; }
    const engine::Point& getcc_gravity() const { return m_gravity; }
    void setcc_gravity(const engine::Point& gravity) { m_gravity = gravity; }

    // Read access for tests and tools.
    int getNumberOfPieces() const { return m_numPieces; }
    const _TriangleVertices& getVertices(int i) const { return m_vertices[i]; }
    const _TriangleVertices& getShadowVertices(int i) const { return m_shadowVertices[i]; }
    const _TriangleVertices& getTexCoords(int i) const { return m_texCoords[i]; }
    const engine::Point& getVelocity(int i) const { return m_velocities[i]; }
    float getRotationSpeed(int i) const { return m_rotations[i]; }
    const engine::Point& getCenter(int i) const { return m_centers[i]; }
    engine::Texture* getShadowTexture() const { return m_shadowTexture.get(); }

private:
    void recomputeShadows();

    int m_subShatterPercent = 0;
    engine::Point m_gravity;
    _TriangleVertices m_vertices[kMaxPieces];
    _TriangleVertices m_shadowVertices[kMaxPieces];
    _TriangleVertices m_texCoords[kMaxPieces];
    engine::Color4B m_colors[kMaxPieces][3];
    float m_rotations[kMaxPieces] = {};
    engine::Point m_velocities[kMaxPieces];
    engine::Point m_centers[kMaxPieces];
    float m_speedRange = 0;
    float m_rotationRange = 0;
    int m_numPieces = 0;
    bool m_radial = false;
    bool m_slowExplosion = false;
    int m_slowExplosionChance = 0;
    int m_slowExplosionStep = 0;
    bool m_shadowed = false;
    engine::Ref<engine::Texture> m_shadowTexture;
};

}  // namespace tavishe
