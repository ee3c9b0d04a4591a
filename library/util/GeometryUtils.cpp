/*
 * Plane geometry on points: hit tests for triangles, nearest-point search and figures derived from
 * two points. The triangle overlap test first gives both triangles the same winding, then sorts
 * out where p1 lies and, unless it is inside, hands over to a vertex or an edge test with the
 * second triangle's corners rotated to fit. The point ordering walks from neighbour to neighbour
 * by repeated nearest-point searches and uses up its source array on the way.
 */
#include <cmath>

#include "library/util/Utils.h"

using engine::Point;
using engine::PointArray;

namespace tavishe {

bool hittest_triangle_and_point(const Point& a, const Point& b, const Point& c, const Point& p)
{
    const float d1 = (b - a).cross(p - b);
    const float d2 = (c - b).cross(p - c);
    const float d3 = (a - c).cross(p - a);
    // The three signs must agree, which accepts either winding; a point exactly on an edge gives 0
    // and misses. For (0,0), (4,0), (0,4) and point (1,1) the products are 4, 8 and 4.
    return (d1 > 0 && d2 > 0 && d3 > 0) || (d1 < 0 && d2 < 0 && d3 < 0);
}

// Guigue and Devillers: with both triangles counter-clockwise, locate p1 against the edges of
// the second triangle, then decide with a few orientation signs.
namespace {
float orient(const Point& a, const Point& b, const Point& c)
{
    // Twice the signed area: positive when a, b, c run counter-clockwise, 0 when they are in line.
    // (0,0), (4,0), (0,4) gives 16.
    return (a.x - c.x) * (b.y - c.y) - (a.y - c.y) * (b.x - c.x);
}

// p1 lies beyond both edges that meet at the second triangle's vertex r2.
bool testVertex(const Point& p1, const Point& q1, const Point& r1, const Point& p2, const Point& q2,
                const Point& r2)
{
    if (orient(r2, p2, q1) >= 0) {
        if (orient(r2, q2, q1) <= 0) {
            if (orient(p1, p2, q1) > 0) return orient(p1, q2, q1) <= 0;
            return orient(p1, p2, r1) >= 0 && orient(q1, r1, p2) >= 0;
        }
        return orient(p1, q2, q1) <= 0 && orient(r2, q2, r1) <= 0 && orient(q1, r1, q2) >= 0;
    }
    if (orient(r2, p2, r1) >= 0) {
        if (orient(q1, r1, r2) >= 0) return orient(p1, p2, r1) >= 0;
        return orient(q1, r1, q2) >= 0 && orient(r2, r1, q2) >= 0;
    }
    // Neither q1 nor r1 reaches the inner side of the line r2-p2, and p1 is beyond it too, so the
    // line separates the triangles.
    return false;
}

// p1 lies beyond the second triangle's edge r2-p2 only.
bool testEdge(const Point& p1, const Point& q1, const Point& r1, const Point& p2, const Point&,
              const Point& r2)
{
    if (orient(r2, p2, q1) >= 0) {
        if (orient(p1, p2, q1) >= 0) return orient(p1, q1, r2) >= 0;
        return orient(q1, r1, p2) >= 0 && orient(r1, p1, p2) >= 0;
    }
    if (orient(r2, p2, r1) >= 0) {
        if (orient(p1, p2, r1) >= 0) return orient(p1, r1, r2) >= 0 || orient(q1, r1, r2) >= 0;
    }
    return false;
}
}  // namespace

bool ccw_tri_tri_intersection_2d(const Point& p1, const Point& q1, const Point& r1, const Point& p2,
                                 const Point& q2, const Point& r2)
{
    if (orient(p2, q2, p1) >= 0) {
        if (orient(q2, r2, p1) >= 0) {
            if (orient(r2, p2, p1) >= 0) return true;  // p1 inside the second triangle
            return testEdge(p1, q1, r1, p2, q2, r2);
        }
        // The two helpers expect the crossed edge or the corner at fixed parameter positions. Here
        // p1 is beyond q2-r2, so q2 goes last and r2 first; rotating the corners keeps the
        // winding.
        if (orient(r2, p2, p1) >= 0) return testEdge(p1, q1, r1, r2, p2, q2);
        return testVertex(p1, q1, r1, p2, q2, r2);
    }
    if (orient(q2, r2, p1) >= 0) {
        if (orient(r2, p2, p1) >= 0) return testEdge(p1, q1, r1, q2, r2, p2);
        return testVertex(p1, q1, r1, q2, r2, p2);
    }
    return testVertex(p1, q1, r1, r2, p2, q2);
}

bool tri_tri_overlap_test_2d(const Point& p1, const Point& q1, const Point& r1, const Point& p2, const Point& q2,
                             const Point& r2)
{
    const bool firstClockwise = orient(p1, q1, r1) < 0;
    const bool secondClockwise = orient(p2, q2, r2) < 0;
    if (firstClockwise) {
        // Swapping the last two corners reverses the winding while p1 stays first.
        if (secondClockwise) return ccw_tri_tri_intersection_2d(p1, r1, q1, p2, r2, q2);
        return ccw_tri_tri_intersection_2d(p1, r1, q1, p2, q2, r2);
    }
    if (secondClockwise) return ccw_tri_tri_intersection_2d(p1, q1, r1, p2, r2, q2);
    return ccw_tri_tri_intersection_2d(p1, q1, r1, p2, q2, r2);
}

bool hittest_two_triangles(const Point& a1, const Point& b1, const Point& c1, const Point& a2, const Point& b2,
                           const Point& c2)
{
    // Touching counts as overlap here, unlike in hittest_triangle_and_point.
    return tri_tri_overlap_test_2d(a1, b1, c1, a2, b2, c2);
}

int getNearestPointIndex(const PointArray* points, const Point& p)
{
    if (!points || points->count() == 0) return -1;
    int best = -1;
    float bestDistance = 0;
    const auto& list = points->points();
    for (size_t i = 0; i < list.size(); ++i) {
        const float d = list[i].distance(p);
        // On a tie the later point wins: distances 5, 3, 3 give index 2.
        if (best < 0 || d <= bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    return best;
}

PointArray* sortCCPointArray(PointArray* source, PointArray* target)
{
    if (!source || source->count() == 0) return nullptr;
    if (!target) target = PointArray::create(source->count());
    auto& points = source->points();
    // A copy, because the erase below invalidates references into the vector.
    Point current = points.front();
    points.erase(points.begin());
    target->addControlPoint(current);
    bool keep = true;
    while (!points.empty()) {
        const int i = getNearestPointIndex(source, current);
        current = points[static_cast<size_t>(i)];
        points.erase(points.begin() + i);
        // After the start point, visited points are added and skipped in turn: points at 0, 1, 2,
        // 3, 4 on a line give 0, 1, 3.
        if (keep) target->addControlPoint(current);
        keep = !keep;
    }
    return target;
}

void get2PointsInfo(const Point& a, const Point& b, float* angle, float* distance, Point* delta, float speed,
                    Point* velocity, Point* middle)
{
    const Point d = b - a;
    const float theta = std::atan2(d.y, d.x);
    const float length = d.length();
    // From (0,0) to (3,4) with speed 10 the length is 5, the velocity (6, 8) and the middle (1.5,
    // 2). Equal points give angle 0, so the direction is then (1, 0).
    const Point direction(std::cos(theta), std::sin(theta));
    if (angle) *angle = theta;
    if (distance) *distance = length;
    if (delta) *delta = Point(std::fabs(d.x), std::fabs(d.y));
    if (velocity) *velocity = direction * speed;
    if (middle) *middle = a + direction * (length / 2);
}

}  // namespace tavishe
