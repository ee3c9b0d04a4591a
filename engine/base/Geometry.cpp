/*
 * Implements the larger rectangle and transform operations, the parsing of brace-delimited text
 * and the point list. Transforms are values: each operation returns a new one and leaves its
 * operand unchanged. The text readers share parsePair, which moves a position along the string so
 * that a rectangle can be read as two pairs inside outer braces. Point list indices are clamped or
 * ignored when out of range.
 */
#include "engine/base/Geometry.h"

#include <algorithm>
#include <cstdlib>

namespace engine {

// A zero-sized rectangle still counts as a point: the default Rect joined with (10, 10, 5, 5)
// gives (0, 0, 15, 15).
Rect Rect::unionWithRect(const Rect& r) const
{
    float minX = std::min(getMinX(), r.getMinX());
    float minY = std::min(getMinY(), r.getMinY());
    float maxX = std::max(getMaxX(), r.getMaxX());
    float maxY = std::max(getMaxY(), r.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect AffineTransform::apply(const Rect& r) const
{
    // All four corners are needed because rotation can make any of them the extreme. A quarter
    // turn (a 0, b 1, c -1, d 0) takes (0, 0, 2, 1) to (-1, 0, 1, 2).
    Point p[4] = {apply(Point(r.getMinX(), r.getMinY())), apply(Point(r.getMaxX(), r.getMinY())),
                  apply(Point(r.getMinX(), r.getMaxY())), apply(Point(r.getMaxX(), r.getMaxY()))};
    float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Point& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// Order matters: doubling and then moving by 5 takes x 1 to 7, while moving first and then
// doubling takes it to 12.
AffineTransform AffineTransform::concat(const AffineTransform& t) const
{
    // Apply this first, then t.
    return {a * t.a + b * t.c, a * t.b + b * t.d, c * t.a + d * t.c, c * t.b + d * t.d,
            tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::invert() const
{
    float det = a * d - b * c;
    // A transform that flattens the plane has no inverse, and dividing by zero would spread
    // infinities. Callers get the identity and no sign of failure.
    if (det == 0) return identity();
    float inv = 1.0f / det;
    return {inv * d, -inv * b, -inv * c, inv * a, inv * (c * ty - d * tx), inv * (b * tx - a * ty)};
}

// The offset acts before the existing transform, so it passes through its linear part:
// translate(5, 0) on a scale of 2 raises tx by 10.
AffineTransform AffineTransform::translate(float x, float y) const
{
    return {a, b, c, d, tx + a * x + c * y, ty + b * x + d * y};
}

// The rotation, like scale below, acts on points before the existing transform, so tx and ty stay
// as they are.
AffineTransform AffineTransform::rotate(float radians) const
{
    float s = std::sin(radians), co = std::cos(radians);
    return {a * co + c * s, b * co + d * s, c * co - a * s, d * co - b * s, tx, ty};
}

AffineTransform AffineTransform::scale(float sx, float sy) const
{
    return {a * sx, b * sx, c * sy, d * sy, tx, ty};
}

namespace {

// Splits "{a,b}" into its two numbers; false when the text is not of that shape.
bool parsePair(const std::string& text, size_t& pos, float& first, float& second)
{
    auto skip = [&]() { while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos; };
    skip();
    if (pos >= text.size() || text[pos] != '{') return false;
    ++pos;
    const char* start = text.c_str() + pos;
    char* end = nullptr;
    first = std::strtof(start, &end);
    // strtof leaves end at start when it finds no number. It skips leading blanks itself, so skip
    // is needed just before the braces and the comma.
    if (end == start) return false;
    pos += static_cast<size_t>(end - start);
    skip();
    if (pos >= text.size() || text[pos] != ',') return false;
    ++pos;
    start = text.c_str() + pos;
    second = std::strtof(start, &end);
    if (end == start) return false;
    pos += static_cast<size_t>(end - start);
    skip();
    if (pos >= text.size() || text[pos] != '}') return false;
    // Leaves pos just past the closing brace, where rectFromString goes on reading. On failure pos
    // and the outputs may be partly changed, so callers must drop them.
    ++pos;
    return true;
}

}  // namespace

Point pointFromString(const std::string& text)
{
    size_t pos = 0;
    // Left unset, since they are read just when parsePair has succeeded and filled both.
    float x, y;
    return parsePair(text, pos, x, y) ? Point(x, y) : Point();
}

Size sizeFromString(const std::string& text)
{
    size_t pos = 0;
    float w, h;
    return parsePair(text, pos, w, h) ? Size(w, h) : Size();
}

Rect rectFromString(const std::string& text)
{
    size_t pos = 0;
    auto skip = [&]() { while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos; };
    skip();
    if (pos >= text.size() || text[pos] != '{') return Rect();
    ++pos;
    float x, y, w, h;
    // For "{{1,2},{3,4}}" this reads the first pair and stops at the comma between the pairs; the
    // second call reads 3 and 4 and stops at the outer closing brace.
    if (!parsePair(text, pos, x, y)) return Rect();
    skip();
    if (pos >= text.size() || text[pos] != ',') return Rect();
    ++pos;
    if (!parsePair(text, pos, w, h)) return Rect();
    skip();
    if (pos >= text.size() || text[pos] != '}') return Rect();
    return Rect(x, y, w, h);
}

PointArray* PointArray::create(unsigned capacity)
{
    auto* a = new PointArray();
    // Reserves room without adding points, so count still starts at 0.
    a->m_points.reserve(capacity);
    a->autorelease();
    return a;
}

Point PointArray::getControlPointAtIndex(int index) const
{
    if (m_points.empty()) return Point();
    // Indices past either end give the nearest end point: with 3 points, -1 reads the first and 5
    // the last. The empty list is handled above because it has no such point.
    index = std::min(static_cast<int>(m_points.size()) - 1, std::max(index, 0));
    return m_points[static_cast<size_t>(index)];
}

void PointArray::replaceControlPoint(const Point& p, unsigned index)
{
    if (index < m_points.size()) m_points[index] = p;
}

void PointArray::insertControlPoint(const Point& p, unsigned index)
{
    // An index past the end appends, whereas replacing or removing at such an index does nothing.
    if (index > m_points.size()) index = static_cast<unsigned>(m_points.size());
    m_points.insert(m_points.begin() + index, p);
}

void PointArray::removeControlPointAtIndex(unsigned index)
{
    if (index < m_points.size()) m_points.erase(m_points.begin() + index);
}

Object* PointArray::copy()
{
    auto* a = new PointArray();
    a->m_points = m_points;
    return a;
}

}  // namespace engine
