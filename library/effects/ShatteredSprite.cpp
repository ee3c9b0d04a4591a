/*
 * Breaks a sprite into triangles and moves them. shatterSprite renders the source, scaled and
 * tinted, into a picture, cuts that along a jittered grid, and fills parallel arrays in which
 * index k means the same piece in each. update moves and turns the pieces, subShatter may split
 * one, and draw hands the first m_numPieces entries to GL. Code that adds or shifts a piece must
 * keep all the arrays in step. The cache of rendered pictures is shared by all instances.
 */
#include "library/effects/ShatteredSprite.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "engine/base/Dictionary.h"
#include "engine/data/Random.h"
#include "engine/gl/CustomDraw.h"
#include "engine/gl/ShaderCache.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/textures/Texture.h"
#include "library/render/RenderTextureUtils.h"

using namespace engine;

namespace tavishe {

namespace {

bool g_cacheEnable = false;

Dictionary* renderedPictures()
{
    // Created on first use and kept for the rest of the run; purseTextureCache empties it but does
    // not destroy it.
    static Dictionary* dict = new Dictionary();
    return dict;
}

Point midpoint(const Point& a, const Point& b) { return Point((a.x + b.x) / 2, (a.y + b.y) / 2); }

Point centreOf(const _TriangleVertices& t)
{
    return Point((t.pt1.x + t.pt2.x + t.pt3.x) / 3, (t.pt1.y + t.pt2.y + t.pt3.y) / 3);
}

// (a, b, c) becomes (b, c, a).
void rotateOrder(_TriangleVertices& t)
{
    const Point first = t.pt1;
    t.pt1 = t.pt2;
    t.pt2 = t.pt3;
    t.pt3 = first;
}

Point rotateAbout(const Point& p, const Point& centre, float radians)
{
    const float c = std::cos(radians), s = std::sin(radians);
    const float dx = p.x - centre.x, dy = p.y - centre.y;
    return Point(centre.x + dx * c - dy * s, centre.y + dx * s + dy * c);
}

}  // namespace

float randf(float center, float spread)
{
    if (spread == 0) return center;
    // A spread of 2 gives a range of 40000, so the result runs from center - 2 to center + 1.9999.
    // A tiny spread such as 0.00004 truncates to range 0, which must return early because modulo
    // by zero is undefined.
    const int range = int(2 * spread * 10000);
    if (range == 0) return center;
    return center + float(engine::random::rand() % range) / 10000.f - spread;
}

ShatteredSprite* ShatteredSprite::createWithSprite(Sprite* sprite, int piecesX, int piecesY, float speed,
                                                   float rotation, bool radial, float scaleX, float scaleY)
{
    return createAutoreleased<ShatteredSprite>(&ShatteredSprite::initWithSprite, sprite, piecesX, piecesY, speed,
                                               rotation, radial, scaleX, scaleY);
}

bool ShatteredSprite::initWithSprite(Sprite* sprite, int piecesX, int piecesY, float speed, float rotation,
                                     bool radial, float scaleX, float scaleY)
{
    Sprite::init();
    // Cleared before shattering, so that addPiece gives the pieces their speed at once.
    m_slowExplosion = false;
    m_radial = radial;
    shatterSprite(sprite, piecesX, piecesY, speed, rotation, radial, scaleX, scaleY);
    m_subShatterPercent = 0;
    return true;
}

void ShatteredSprite::setCacheEnable(bool enable) { g_cacheEnable = enable; }
bool ShatteredSprite::isCacheEnable() { return g_cacheEnable; }
void ShatteredSprite::purseTextureCache() { renderedPictures()->removeAllObjects(); }

void ShatteredSprite::shatterSprite(Sprite* sprite, int piecesX, int piecesY, float speed, float rotation,
                                    bool radial, float scaleX, float scaleY)
{
    // Set first, so each early return below leaves a node with no pieces, for which draw does
    // nothing.
    m_numPieces = 0;
    if (!sprite || !sprite->getTexture()) return;
    // The pieces live in fixed arrays: at most 8 x 8 cells of two triangles each.
    piecesX = std::max(1, std::min(kMaxPiecesPerSide, piecesX));
    piecesY = std::max(1, std::min(kMaxPiecesPerSide, piecesY));
    m_radial = radial;

    const Rect& rect = sprite->getTextureRect();
    const Size size(rect.size.width * scaleX, rect.size.height * scaleY);
    const int w = int(size.width), h = int(size.height);
    if (w <= 0 || h <= 0) return;

    Texture* picture = nullptr;
    char key[128];
    std::snprintf(key, sizeof key, "%u_%d_%d_%d_%d", sprite->getTexture()->getID(), int(rect.origin.x),
                  int(rect.origin.y), w, h);
    if (g_cacheEnable) picture = objectForKeyAs<Texture>(renderedPictures(), key);
    if (!picture) {
        RenderTexture* rt = RenderTexture::create(w, h);
        Sprite* copy = Sprite::createWithTexture(sprite->getTexture(), rect, sprite->isTextureRectRotated());
        if (!rt || !copy) return;
        copy->setRotationX(sprite->getRotationX());
        copy->setRotationY(sprite->getRotationY());
        copy->setScaleX(scaleX);
        copy->setScaleY(scaleY);
        copy->setSkewX(sprite->getSkewX());
        copy->setSkewY(sprite->getSkewY());
        copy->setColor(sprite->getColor());
        copy->setOpacity(sprite->getOpacity());
        copy->setFlipX(sprite->isFlipX());
        copy->setFlipY(sprite->isFlipY());
        copy->setPosition(Point(size.width / 2, size.height / 2));
        rt->begin();
        copy->visit();
        renderTexture_endAndCache(rt, false, false, false);
        picture = rt->getTexture();
        if (g_cacheEnable) renderedPictures()->setObject(picture, key);
    }
    setTexture(picture);
    setTextureRect(Rect(Point(), size));
    setShaderProgram(ShaderCache::getInstance()->programForKey(kShader_PositionTexture));
    m_speedRange = speed;
    m_rotationRange = rotation;

    const float cellW = size.width / float(piecesX), cellH = size.height / float(piecesY);
    Point grid[kMaxPiecesPerSide + 1][kMaxPiecesPerSide + 1];
    for (int i = 0; i <= piecesX; ++i)
        for (int j = 0; j <= piecesY; ++j) {
            Point p(float(i) * cellW, float(j) * cellH);
            // Only inner corners are shifted; the border stays straight so the pieces together
            // fill the picture. With cells 20 wide each shift is at most 9, so two neighbours
            // still keep a gap of 2.
            if (i > 0 && i < piecesX && j > 0 && j < piecesY) {
                p.x += std::round(randf(0, cellW * 0.45f));
                p.y += std::round(randf(0, cellH * 0.45f));
            }
            grid[i][j] = p;
        }

    // This is the node's own tint, not the source sprite's, which is already in the picture and
    // would otherwise count twice.
    const Color3B& colour = getColor();
    const Color4B vertexColour(colour.r, colour.g, colour.b, getOpacity());
    auto addPiece = [&](const Point& a, const Point& b, const Point& c) {
        // The clamp above limits this to 8 x 8 x 2 = 128 pieces, exactly kMaxPieces, so the index
        // is not checked here.
        const int k = m_numPieces++;
        m_vertices[k] = _TriangleVertices(a, b, c);
        m_texCoords[k] = _TriangleVertices(Point(a.x / size.width, a.y / size.height),
                                           Point(b.x / size.width, b.y / size.height),
                                           Point(c.x / size.width, c.y / size.height));
        for (Color4B& vc : m_colors[k]) vc = vertexColour;
        m_centers[k] = centreOf(m_vertices[k]);
        if (m_slowExplosion) {
            m_velocities[k] = Point();
            m_rotations[k] = 0;
            return;
        }
        m_velocities[k] = Point(randf(0, speed), randf(0, speed));
        m_rotations[k] = randf(0, rotation);
        if (radial) {
            const float hw = size.width / 2, hh = size.height / 2;
            // Speed grows with the distance from the middle: with a width of 100 and speed 4, a
            // centre at x = 75 gets (75 - 50) / 50 * 4 = 2, and one at x = 25 gets -2.
            m_velocities[k] = Point((m_centers[k].x - hw) / hw * speed, (m_centers[k].y - hh) / hh * speed);
        }
    };
    for (int i = 0; i < piecesX; ++i)
        for (int j = 0; j < piecesY; ++j) {
            const Point& p00 = grid[i][j];
            const Point& p10 = grid[i + 1][j];
            const Point& p01 = grid[i][j + 1];
            const Point& p11 = grid[i + 1][j + 1];
            // A random choice of diagonal varies the pattern. In both cases the diagonal runs from
            // a piece's first to its third vertex, the edge that subShatter splits.
            if (engine::random::rand() % 2 == 0) {
                addPiece(p00, p10, p11);
                addPiece(p00, p01, p11);
            } else {
                addPiece(p10, p00, p01);
                addPiece(p10, p11, p01);
            }
        }
    recomputeShadows();
}

void ShatteredSprite::recomputeShadows()
{
    const Point offset(5, -5);
    for (int k = 0; k < m_numPieces; ++k)
        m_shadowVertices[k] =
            _TriangleVertices(m_vertices[k].pt1 + offset, m_vertices[k].pt2 + offset, m_vertices[k].pt3 + offset);
}

void ShatteredSprite::onEnter()
{
    Sprite::onEnter();
    scheduleUpdate();
}

// The elapsed time is ignored: velocities are points per update and rotations radians per update,
// so the frame rate sets the pace.
void ShatteredSprite::update(float)
{
    for (int k = 0; k < m_numPieces; ++k) {
        _TriangleVertices& t = m_vertices[k];
        const Point& v = m_velocities[k];
        t.pt1 = t.pt1 + v;
        t.pt2 = t.pt2 + v;
        t.pt3 = t.pt3 + v;
        // The centre moves before the turn, since rotating about the old centre would also swing
        // the piece sideways.
        m_centers[k] = m_centers[k] + v;
        const float r = m_rotations[k];
        if (r != 0) {
            t.pt1 = rotateAbout(t.pt1, m_centers[k], r);
            t.pt2 = rotateAbout(t.pt2, m_centers[k], r);
            t.pt3 = rotateAbout(t.pt3, m_centers[k], r);
        }
        const bool atRest = v == Point() && r == 0;
        if (atRest) {
            if (m_slowExplosion && m_slowExplosionChance > 0 &&
                engine::random::rand() % m_slowExplosionChance == 0) {
                m_velocities[k] = Point(randf(0, m_speedRange), randf(0, m_speedRange));
                m_rotations[k] = randf(0, m_rotationRange);
                if (m_slowExplosionStep < m_slowExplosionChance) m_slowExplosionChance -= m_slowExplosionStep;
            }
        } else {
            // Gravity acts from the next update on: velocity (0, 2) with gravity (0, -0.5) moves
            // the piece by 2, then 1.5, then 1.
            m_velocities[k] = m_velocities[k] + m_gravity;
        }
    }
    if (m_subShatterPercent > 0 && engine::random::rand() % 100 < m_subShatterPercent) subShatter();
}

void ShatteredSprite::subShatter()
{
    // A split starts from at most 126 pieces, so a full 8 x 8 shatter with 128 pieces is never
    // split further. The zero test also keeps the modulo below from dividing by zero.
    if (m_numPieces >= kMaxPieces - 1 || m_numPieces == 0) return;
    const int i = engine::random::rand() % m_numPieces;
    _TriangleVertices v = m_vertices[i];
    _TriangleVertices t = m_texCoords[i];
    if (engine::random::rand() % 100 < 75) {
        // The longest edge becomes the one from the first to the third vertex.
        const float e0 = v.pt1.distance(v.pt2), e1 = v.pt2.distance(v.pt3), e2 = v.pt3.distance(v.pt1);
        // One turn brings edge pt1-pt2 to the place between pt3 and pt1, two turns bring pt2-pt3
        // there. Edges of 3, 5 and 4 need two turns. Texture points turn along so each stays with
        // its vertex.
        const int turns = e2 >= e0 && e2 >= e1 ? 0 : (e0 >= e1 ? 1 : 2);
        for (int n = 0; n < turns; ++n) {
            rotateOrder(v);
            rotateOrder(t);
        }
    } else {
        while (engine::random::rand() % 3 == 0) {
            rotateOrder(v);
            rotateOrder(t);
        }
    }
    // Halving the same edge in the piece and in texture space keeps the image unbroken across the
    // cut.
    const Point m = midpoint(v.pt1, v.pt3);
    const Point tm = midpoint(t.pt1, t.pt3);

    // The new piece goes right after the old one; later pieces move up one place.
    for (int k = m_numPieces; k > i + 1; --k) {
        m_vertices[k] = m_vertices[k - 1];
        m_shadowVertices[k] = m_shadowVertices[k - 1];
        m_texCoords[k] = m_texCoords[k - 1];
        std::copy(m_colors[k - 1], m_colors[k - 1] + 3, m_colors[k]);
        m_rotations[k] = m_rotations[k - 1];
        m_velocities[k] = m_velocities[k - 1];
        m_centers[k] = m_centers[k - 1];
    }
    // Copied by value, because the loop below overwrites m_velocities[i] before piece j needs the
    // old value.
    const Point oldVelocity = m_velocities[i];
    const int j = i + 1;
    m_vertices[i] = _TriangleVertices(m, v.pt2, v.pt3);
    m_texCoords[i] = _TriangleVertices(tm, t.pt2, t.pt3);
    m_vertices[j] = _TriangleVertices(v.pt1, v.pt2, m);
    m_texCoords[j] = _TriangleVertices(t.pt1, t.pt2, tm);
    std::copy(m_colors[i], m_colors[i] + 3, m_colors[j]);
    for (int k : {i, j}) {
        m_centers[k] = centreOf(m_vertices[k]);
        // Radial halves stay near the old course: with a speed range of 4, an old x of 2 becomes 1
        // to 3. Otherwise each half gets a fresh random velocity.
        if (m_radial)
            m_velocities[k] = Point(randf(oldVelocity.x, m_speedRange * 0.25f), randf(oldVelocity.y, m_speedRange * 0.25f));
        else
            m_velocities[k] = Point(randf(0, m_speedRange), randf(0, m_speedRange));
        m_rotations[k] = randf(0, m_rotationRange);
    }
    // Raised only after the shift, which uses the old count, and before the shadows, which need
    // the new one.
    ++m_numPieces;
    if (m_shadowed) recomputeShadows();
}

void ShatteredSprite::shadowedPieces()
{
    m_shadowed = true;
    RenderTexture* rt = RenderTexture::create(64, 64);
    if (!rt) return;
    rt->beginWithClear(0, 0, 0, 0.25f);
    renderTexture_endAndCache(rt, false, false, false);
    m_shadowTexture = rt->getTexture();
}

void ShatteredSprite::setOpacity(uint8_t opacity)
{
    Sprite::setOpacity(opacity);
    // Each vertex holds its own copy of the colour, so the pieces would keep their old opacity
    // without this.
    updateColor();
}

void ShatteredSprite::updateColor()
{
    const Color3B& colour = getColor();
    const Color4B vertexColour(colour.r, colour.g, colour.b, getOpacity());
    for (int k = 0; k < m_numPieces; ++k)
        for (Color4B& c : m_colors[k]) c = vertexColour;
}

void ShatteredSprite::draw()
{
    // Sprite::draw is not called, so the whole picture does not appear beneath the pieces.
    if (!m_texture || m_numPieces == 0) return;
    gl::CustomDraw d(getShaderProgram());
    // Read as runs of points: three a triangle, the triangles back to back.
    static_assert(sizeof(_TriangleVertices) == 3 * sizeof(Point), "triangles must stay packed");
    d.blend(m_blendFunc)
        .texture(m_texture)
        .attribute(gl::kVertexAttrib_Position, &m_vertices[0].pt1)
        .attribute(gl::kVertexAttrib_TexCoords, &m_texCoords[0].pt1)
        .attribute(gl::kVertexAttrib_Color, &m_colors[0][0]);
    d.draw(GL_TRIANGLES, m_numPieces * 3);
}

}  // namespace tavishe
