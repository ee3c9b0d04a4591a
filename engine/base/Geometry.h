/*
 * Supplies the plain value types for positions, areas, transforms, colours and blending, plus a
 * reference-counted list of points. The value types own no resources and are copied freely; apart
 * from the compound assignments on points, their arithmetic returns new values. Rectangles are
 * built from a point and a size, and transforms map all three. Angles are in radians except where
 * the two degree helpers convert them. Equality is exact, component by component.
 */
#pragma once
// Points, sizes, rectangles, affine transforms, colours and blend functions.

#include <cmath>
#include <string>

#include "engine/base/Object.h"

namespace engine {

struct Point {
    float x = 0, y = 0;
    constexpr Point() = default;
    constexpr Point(float x_, float y_) : x(x_), y(y_) {}
    Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
    Point operator-() const { return {-x, -y}; }
    Point operator*(float s) const { return {x * s, y * s}; }
    Point operator/(float s) const { return {x / s, y / s}; }
    Point& operator+=(const Point& o) { x += o.x; y += o.y; return *this; }
    Point& operator-=(const Point& o) { x -= o.x; y -= o.y; return *this; }
    bool operator==(const Point& o) const { return x == o.x && y == o.y; }
    bool operator!=(const Point& o) const { return !(*this == o); }
    float length() const { return std::sqrt(x * x + y * y); }
    // Enough for comparing distances, and it saves the square root.
    float lengthSq() const { return x * x + y * y; }
    float distance(const Point& o) const { return (*this - o).length(); }
    float dot(const Point& o) const { return x * o.x + y * o.y; }
    // The sign tells the turn from this vector to o: (1, 0) with (0, 1) gives 1, counter-clockwise
    // with y up, and the reverse order gives -1. Parallel vectors give 0.
    float cross(const Point& o) const { return x * o.y - y * o.x; }
    // Radians, counter-clockwise from +x.
    float angle() const { return std::atan2(y, x); }
    // A zero vector has no direction and comes back as zero, which avoids dividing 0 by 0.
    Point normalize() const { float l = length(); return l == 0 ? Point() : Point(x / l, y / l); }
    Point midpoint(const Point& o) const { return {(x + o.x) * 0.5f, (y + o.y) * 0.5f}; }
    // Turns about the origin; to turn about another point, subtract it first and add it back
    // afterwards. A quarter turn takes (1, 0) to about (0, 1).
    Point rotate(float radians) const
    {
        float c = std::cos(radians), s = std::sin(radians);
        return {x * c - y * s, x * s + y * c};
    }
    // Each axis is tested alone, so the tolerance is a square and not a circle: (0, 0) and (1, 1)
    // match with var 1 although they are about 1.41 apart. Use this instead of == for computed
    // values, where rounding breaks exact equality.
    bool fuzzyEquals(const Point& o, float var) const
    {
        return std::fabs(x - o.x) <= var && std::fabs(y - o.y) <= var;
    }
};

inline Point operator*(float s, const Point& p) { return p * s; }

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    Size operator*(float s) const { return {width * s, height * s}; }
    Size operator/(float s) const { return {width / s, height / s}; }
    Size operator+(const Size& o) const { return {width + o.width, height + o.height}; }
    Size operator-(const Size& o) const { return {width - o.width, height - o.height}; }
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
    bool operator!=(const Size& o) const { return !(*this == o); }
};

// The origin is the corner with the smallest x and y as long as the size is not negative. Sizes
// are not normalised: with a negative width getMinX is greater than getMaxX, and containsPoint
// accepts nothing.
struct Rect {
    Point origin;
    Size size;
    constexpr Rect() = default;
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    constexpr Rect(const Point& o, const Size& s) : origin(o), size(s) {}
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width * 0.5f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height * 0.5f; }
    float getMaxY() const { return origin.y + size.height; }
    // Edges count as inside.
    bool containsPoint(const Point& p) const
    {
        // Two rectangles side by side therefore both contain the points on their shared edge; (10,
        // 5) lies in (0, 0, 10, 10) and in (10, 0, 10, 10).
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    // Rectangles whose edges only touch intersect.
    bool intersectsRect(const Rect& r) const
    {
        // Two rectangles are apart when one ends before the other begins on either axis, and the
        // test negates that. (0, 0, 10, 10) meets one starting at x 10, but not one starting at x
        // 10.5.
        return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() ||
                 r.getMaxY() < getMinY());
    }
    Rect unionWithRect(const Rect& r) const;
    bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
    bool operator!=(const Rect& o) const { return !(*this == o); }
};

// A 2D affine map with x' = a*x + c*y + tx and y' = b*x + d*y + ty. The pair (a, b) is where the
// unit x vector goes, (c, d) where the unit y vector goes, and (tx, ty) where the origin goes. The
// default values leave points unchanged.
struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static constexpr AffineTransform identity() { return {}; }
    constexpr AffineTransform() = default;
    constexpr AffineTransform(float a_, float b_, float c_, float d_, float tx_, float ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
    Point apply(const Point& p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // A size has no position, so tx and ty are left out. Components can turn negative: a quarter
    // turn (a 0, b 1, c -1, d 0) makes 2 by 1 into -1 by 2. Transform a Rect when the extent of
    // the bounding box is wanted.
    Size apply(const Size& s) const { return {a * s.width + c * s.height, b * s.width + d * s.height}; }
    // Axis-aligned bounding box of the four transformed corners.
    Rect apply(const Rect& r) const;
    // The transform that applies this first, then t.
    AffineTransform concat(const AffineTransform& t) const;
    // Undoes this transform: for a scale of 2 with tx 10, x 1 goes to 12, and the inverse (scale
    // 0.5, tx -5) brings 12 back to 1. A determinant of exactly zero gives the identity.
    AffineTransform invert() const;
    // This and the next two put the new step before the existing ones, as seen by a point, which
    // is the opposite order to concat.
    AffineTransform translate(float x, float y) const;
    AffineTransform rotate(float radians) const;
    AffineTransform scale(float sx, float sy) const;
    bool operator==(const AffineTransform& o) const
    {
        return a == o.a && b == o.b && c == o.c && d == o.d && tx == o.tx && ty == o.ty;
    }
};

// The default is white, which leaves a texture's colours unchanged when multiplied with them.
struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }
};

// Channels run from 0 to 1 in normal use, but nothing here clamps them.
struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color4F() = default;
    constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Dividing by a float keeps the fraction that integer division would lose: 51 becomes 0.2 and
    // 255 exactly 1.
    explicit Color4F(const Color4B& c) : r(c.r / 255.f), g(c.g / 255.f), b(c.b / 255.f), a(c.a / 255.f) {}
};

namespace colors {
constexpr Color3B white{255, 255, 255};
constexpr Color3B black{0, 0, 0};
constexpr Color3B gray{166, 166, 166};
}  // namespace colors

// GL blend factors (source, destination).
struct BlendFunc {
    unsigned src = 1;        // GL_ONE
    unsigned dst = 0x0303;   // GL_ONE_MINUS_SRC_ALPHA
    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }
    // For colours already multiplied by their alpha, so the source is added as it is. Half-opaque
    // 200 is stored as 100, and over 100 it gives 100 + 50 = 150. These are also the default
    // member values.
    static constexpr BlendFunc premultiplied() { return {1, 0x0303}; }
    // For colours not multiplied by alpha: the blend does it, so half-opaque 200 over 100 gives
    // 100 + 50 = 150. Using it on premultiplied colours would apply alpha twice and darken them.
    static constexpr BlendFunc straightAlpha() { return {0x0302, 0x0303}; }  // SRC_ALPHA, ONE_MINUS_SRC_ALPHA
    // The destination is kept whole, so drawing can brighten but not darken: half-opaque 200 over
    // 100 gives 100 + 100 = 200.
    static constexpr BlendFunc additive() { return {0x0302, 1}; }            // SRC_ALPHA, ONE
};

// "{x,y}", "{w,h}", "{{x,y},{w,h}}"; blanks tolerated, malformed text gives zero.
Point pointFromString(const std::string& text);
Size sizeFromString(const std::string& text);
Rect rectFromString(const std::string& text);

// The factor is pi / 180, so 180 degrees gives about 3.14159; the one below is its reciprocal.
inline float degreesToRadians(float deg) { return deg * 0.01745329252f; }
inline float radiansToDegrees(float rad) { return rad * 57.29577951f; }

// Engine object holding a list of points.
class PointArray : public Object {
public:
    static PointArray* create(unsigned capacity);
    unsigned count() const { return static_cast<unsigned>(m_points.size()); }
    // Takes a signed index so that callers may step past either end; the result is then the
    // nearest end point, or (0, 0) for an empty list.
    Point getControlPointAtIndex(int index) const;
    void replaceControlPoint(const Point& p, unsigned index);
    void addControlPoint(const Point& p) { m_points.push_back(p); }
    void insertControlPoint(const Point& p, unsigned index);
    void removeControlPointAtIndex(unsigned index);
    void removeLastControlPoint() { if (!m_points.empty()) m_points.pop_back(); }
    const std::vector<Point>& points() const { return m_points; }
    // Gives direct access to the stored list. Adding points may reallocate it, so do not keep
    // references to its elements across such a change.
    std::vector<Point>& points() { return m_points; }
    // The copy has its own points, so changing one list does not affect the other. It is not
    // autoreleased; the caller must release it.
    Object* copy() override;

private:
    std::vector<Point> m_points;
};

}  // namespace engine
