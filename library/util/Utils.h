#pragma once
// Helpers every screen uses: node-tree searches, rectangles and world boxes of nodes, rows
// and columns of nodes, triangle hit tests, point chains, time and number formatting,
// device checks and the writable folder.

#include <string>
#include <typeinfo>

#include "engine/base/Array.h"
#include "engine/base/Geometry.h"
#include "engine/base/Object.h"

namespace engine {
class AnimationFrame;
class Dictionary;
class Node;
class SpriteFrame;
}  // namespace engine

namespace tavishe {

// ---- node tree ---------------------------------------------------------------------------

// Root and every descendant, depth first, parents before children; appended to `array`
// (a new autoreleased one when null). A null root gives `array` back unchanged.
engine::Array* getAllNodesFromRoot(engine::Node* root, engine::Array* array = nullptr);
// Per node: the node itself when tagged, then its tagged direct children, then each child's
// subtree the same way; so a tagged node below the root is listed twice.
engine::Array* getChildsByTagFromRoot(engine::Node* root, int tag, engine::Array* array = nullptr);
// The first node of that order, or null.
engine::Node* getChildByTagFromRoot(engine::Node* root, int tag);
// The node and every ancestor visible; false for null.
bool isVisibleGlobal(engine::Node* node);
// Exactly that dynamic type, no base classes.
bool checkObjectType(const engine::Object* object, const std::type_info& type);
// Deep, autoreleased copy: boxed values by value, arrays and dictionaries element by element,
// anything else through its own copy (null when it has none).
engine::Object* copyObject(engine::Object* object);
// The node's position in world space, converted by `parent` (null: the node's own parent).
engine::Point getNodeWorldPosition(engine::Node* node, engine::Node* parent = nullptr);

// ---- rectangles and boxes ----------------------------------------------------------------

// The smallest rectangle containing both.
engine::Rect rectConcat(const engine::Rect& a, const engine::Rect& b);
engine::Rect mergeBoundingbox(const engine::Rect& a, const engine::Rect& b);
void mergeBoundingbox(const engine::Rect& a, const engine::Rect& b, engine::Rect* out);
// Corners (minX, minY), (minX, maxY), (maxX, minY), (maxX, maxY).
void createQuadByRect(const engine::Rect& rect, engine::Point* p1, engine::Point* p2, engine::Point* p3,
                      engine::Point* p4);
engine::Rect createRectByQuad(const engine::Point& p1, const engine::Point& p2, const engine::Point& p3,
                              const engine::Point& p4);
// A world rectangle seen from the node's space (its bounding rectangle).
engine::Rect convertToNodeRect(engine::Node* node, const engine::Rect& rect);

// The overlap of two rectangles per asked axis, negative where b's middle lies beyond a's
// minimum edge.
engine::Point getRectsIntersection(const engine::Rect& a, const engine::Rect& b, bool horizontally,
                                   bool vertically);
void getRectsIntersection(const engine::Rect& a, const engine::Rect& b, bool horizontally, bool vertically,
                          engine::Point* out);
engine::Point getRectsIntersectionHorizonally(const engine::Rect& a, const engine::Rect& b);
void getRectsIntersectionHorizonally(const engine::Rect& a, const engine::Rect& b, engine::Point* out);
engine::Point getRectsIntersectionVertically(const engine::Rect& a, const engine::Rect& b);
void getRectsIntersectionVertically(const engine::Rect& a, const engine::Rect& b, engine::Point* out);

// The node's box in world space, mapped from `start` (null: the node's parent) up to the root.
engine::Rect getNodeWorldRect(engine::Node* node, engine::Node* start = nullptr);
// The box of the node and its whole subtree, in world space or in the node's parent's space.
engine::Rect getTotalBoundingbox(engine::Node* node, bool world, bool visibleOnly);
// Union of the children's total boxes; empty boxes are skipped; zero when there is none.
engine::Rect getChildrensBoundingbox(const engine::Array* children, bool world, bool visibleOnly);

// ---- layout ------------------------------------------------------------------------------

// Neighbouring boxes `padding` apart, in array order (left to right, or top to bottom),
// the row centred on `center`.
void alignItems(const engine::Point& center, float padding, bool vertical, const engine::Array* nodes);
void alignItemsHorizontallyWithPadding(const engine::Point& center, float padding, const engine::Array* nodes);
void alignItemsVerticallyWithPadding(const engine::Point& center, float padding, const engine::Array* nodes);
// Null-terminated lists of nodes.
void alignItemsHorizontallyWithPadding(const engine::Point& center, float padding, engine::Node* first, ...);
void alignItemsVerticallyWithPadding(const engine::Point& center, float padding, engine::Node* first, ...);

// A row (or an upward column) that occupies [center - anchor * total, center + (1 - anchor) * total].
void alignItemsWithAP(const engine::Point& center, const engine::Point& anchor, float padding, bool vertical,
                      const engine::Array* nodes);
void alignItemsHorizontallyWithAP(const engine::Point& center, const engine::Point& anchor, float padding,
                                  const engine::Array* nodes);
void alignItemsVerticallyWithAP(const engine::Point& center, const engine::Point& anchor, float padding,
                                const engine::Array* nodes);
void alignItemsHorizontallyWithAP(const engine::Point& center, const engine::Point& anchor, float padding,
                                  engine::Node* first, ...);
void alignItemsVerticallyWithAP(const engine::Point& center, const engine::Point& anchor, float padding,
                                engine::Node* first, ...);

// ---- triangles and point lists -----------------------------------------------------------

// Strictly inside, either winding; a point on an edge is outside.
bool hittest_triangle_and_point(const engine::Point& a, const engine::Point& b, const engine::Point& c,
                                const engine::Point& p);
// Guigue-Devillers overlap test of two triangles in the plane.
bool hittest_two_triangles(const engine::Point& a1, const engine::Point& b1, const engine::Point& c1,
                           const engine::Point& a2, const engine::Point& b2, const engine::Point& c2);
bool tri_tri_overlap_test_2d(const engine::Point& p1, const engine::Point& q1, const engine::Point& r1,
                             const engine::Point& p2, const engine::Point& q2, const engine::Point& r2);
// Both triangles counter-clockwise.
bool ccw_tri_tri_intersection_2d(const engine::Point& p1, const engine::Point& q1, const engine::Point& r1,
                                 const engine::Point& p2, const engine::Point& q2, const engine::Point& r2);

// Index of the point nearest to p (the later one on a tie); -1 for a null or empty list.
int getNearestPointIndex(const engine::PointArray* points, const engine::Point& p);
// A nearest-neighbour chain taken out of `source` (left empty), keeping the first point and
// every second point found; null for a null or empty source.
engine::PointArray* sortCCPointArray(engine::PointArray* source, engine::PointArray* target = nullptr);
// Angle (radians), distance, |dx|, |dy|, velocity at `speed` and middle of a -> b; null outputs skipped.
void get2PointsInfo(const engine::Point& a, const engine::Point& b, float* angle, float* distance,
                    engine::Point* delta, float speed, engine::Point* velocity, engine::Point* middle);

// ---- time and numbers --------------------------------------------------------------------

// Wall-clock milliseconds. Double: a float cannot hold today's time to the millisecond.
double millisecondNow();
// Local time, year in full, month 1-12; null outputs skipped.
void getNowDate(int* year, int* month, int* day, int* hour, int* minute, int* second);
void minsecdecFromFloatTime(float seconds, int* min, int* sec, int* hundredths);
// Hundredths of a second; a negative value leaves the outputs as they are.
void minsecdecFromIntTime(int hundredths, int* min, int* sec, int* hundredthsOut);
// Calls object->update in steps of 0.017 s (the last shorter) until `seconds` are used up;
// at least one step.
void updateBySeconds(engine::Object* object, float seconds);
void updateUntil(engine::Object* object, float seconds);
int getGCD(int a, int b);
// a : b in lowest terms; 0 : 0 when both are 0.
void getRatio(int a, int b, int* x, int* y);
engine::Color3B colorAtRandom();

// ---- engine objects, device and files ----------------------------------------------------

engine::AnimationFrame* createAnimationFrame(engine::SpriteFrame* spriteFrame, float delayUnits,
                                             engine::Dictionary* userInfo);
// The GL renderer names an "NVIDIA Tegra 3"; asked once.
bool checkIsTegra3();
// The GL stencil bit count, asked once; -1 without a GL view.
int getStencilBits();
bool checkStencilBits();
// The engine's writable folder (ends in "/").
std::string getWritablePath();
// The text after the last backslash, else after the last slash, else the whole path.
std::string getFileNameFromPath(const std::string& path);

namespace detail {
// Forgets the remembered device answers (tests that pose as another GPU).
void resetDeviceChecksForTests();
}  // namespace detail

}  // namespace tavishe
