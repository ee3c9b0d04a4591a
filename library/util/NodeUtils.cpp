/*
 * Helpers over the engine's node tree: searches, deep copies of value objects, box arithmetic and
 * placement of nodes in rows or columns. The total-box functions build on each other:
 * getTotalBoundingbox and getChildrensBoundingbox call one another down the tree, with
 * getNodeWorldRect supplying a node's own box in world mode and rectConcat merging the results.
 * The layout wrappers end in alignItems, which grows outward from the middle, or in
 * alignItemsWithAP, which builds from the first node and then shifts the whole block.
 */
#include <algorithm>
#include <cstdarg>

#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/nodes/Node.h"
#include "library/util/Utils.h"

using namespace engine;

namespace tavishe {

// ---- node tree ---------------------------------------------------------------------------

namespace {
void collectAll(Node* node, Array* out)
{
    // A node goes in before its children, so a parent is listed ahead of its descendants.
    out->addObject(node);
    if (const Array* children = static_cast<const Node*>(node)->getChildren())
        for (Object* o : *children) collectAll(static_cast<Node*>(o), out);
}

void collectTagged(Node* node, int tag, Array* out)
{
    if (node->getTag() == tag) out->addObject(node);
    const Array* children = static_cast<const Node*>(node)->getChildren();
    if (!children) return;
    for (Object* o : *children)
        if (static_cast<Node*>(o)->getTag() == tag) out->addObject(o);
    for (Object* o : *children) collectTagged(static_cast<Node*>(o), tag, out);
}

Node* findTagged(Node* node, int tag)
{
    if (node->getTag() == tag) return node;
    const Array* children = static_cast<const Node*>(node)->getChildren();
    if (!children) return nullptr;
    // Direct children are checked before going deeper: if the first child has a match below it and
    // the second child matches itself, the second child is returned.
    for (Object* o : *children)
        if (static_cast<Node*>(o)->getTag() == tag) return static_cast<Node*>(o);
    for (Object* o : *children)
        if (Node* found = findTagged(static_cast<Node*>(o), tag)) return found;
    return nullptr;
}
}  // namespace

Array* getAllNodesFromRoot(Node* root, Array* array)
{
    // A null root hands back the caller's array untouched, which is null if none was given.
    if (!root) return array;
    if (!array) array = Array::create();
    collectAll(root, array);
    return array;
}

Array* getChildsByTagFromRoot(Node* root, int tag, Array* array)
{
    if (!root) return array;
    if (!array) array = Array::create();
    collectTagged(root, tag, array);
    return array;
}

Node* getChildByTagFromRoot(Node* root, int tag) { return root ? findTagged(root, tag) : nullptr; }

bool isVisibleGlobal(Node* node)
{
    if (!node) return false;
    for (Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

bool checkObjectType(const Object* object, const std::type_info& type)
{
    return object && typeid(*object) == type;
}

Object* copyObject(Object* object)
{
    if (!object) return nullptr;
    // Exact types are compared, so a subclass of these skips the branches and reaches its own
    // copy() at the end. Containers are copied recursively, and nothing stops that recursion for a
    // container that holds itself.
    const std::type_info& type = typeid(*object);
    if (type == typeid(String)) return String::create(static_cast<String*>(object)->str());
    if (type == typeid(Integer)) return Integer::create(static_cast<Integer*>(object)->getValue());
    if (type == typeid(Float)) return Float::create(static_cast<Float*>(object)->getValue());
    if (type == typeid(Double)) return Double::create(static_cast<Double*>(object)->getValue());
    if (type == typeid(Bool)) return Bool::create(static_cast<Bool*>(object)->getValue());
    if (type == typeid(Array)) {
        auto* source = static_cast<Array*>(object);
        Array* result = Array::createWithCapacity(source->count());
        // Elements whose copy is null are dropped, so the result can be shorter than the source.
        for (Object* o : *source)
            if (Object* c = copyObject(o)) result->addObject(c);
        return result;
    }
    if (type == typeid(Dictionary)) {
        auto* source = static_cast<Dictionary*>(object);
        Dictionary* result = Dictionary::create();
        const bool intKeys = source->keyKind() == Dictionary::KeyKind::Int;
        for (const Dictionary::Entry& e : *source) {
            Object* c = copyObject(e.value);
            if (!c) continue;
            if (intKeys)
                result->setObject(c, e.intKey);
            else
                result->setObject(c, e.strKey);
        }
        return result;
    }
    // Subclasses (a guarded dictionary, a boxed score) know best how to copy themselves.
    Object* c = object->copy();
    // copy() returns an owned reference, while the create calls above return autoreleased ones;
    // this gives callers one rule for both.
    if (c) c->autorelease();
    return c;
}

Point getNodeWorldPosition(Node* node, Node* parent)
{
    if (!node) return Point();
    if (!parent) parent = node->getParent();
    if (!parent) return node->getPosition();
    return parent->convertToWorldSpace(node->getPosition());
}

// ---- rectangles and boxes ----------------------------------------------------------------

Rect rectConcat(const Rect& a, const Rect& b)
{
    // An empty rectangle still counts by its origin: (50,50,10,10) joined with (0,0,0,0) gives
    // (0,0,60,60). getTotalBoundingbox and getChildrensBoundingbox therefore leave empty boxes
    // out.
    const float minX = std::min(a.getMinX(), b.getMinX());
    const float minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX());
    const float maxY = std::max(a.getMaxY(), b.getMaxY());
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect mergeBoundingbox(const Rect& a, const Rect& b) { return rectConcat(a, b); }

void mergeBoundingbox(const Rect& a, const Rect& b, Rect* out)
{
    if (out) *out = rectConcat(a, b);
}

void createQuadByRect(const Rect& rect, Point* p1, Point* p2, Point* p3, Point* p4)
{
    // p2 and p3 are opposite corners, so taking the points in order does not walk round the
    // rectangle.
    if (p1) *p1 = Point(rect.getMinX(), rect.getMinY());
    if (p2) *p2 = Point(rect.getMinX(), rect.getMaxY());
    if (p3) *p3 = Point(rect.getMaxX(), rect.getMinY());
    if (p4) *p4 = Point(rect.getMaxX(), rect.getMaxY());
}

Rect createRectByQuad(const Point& p1, const Point& p2, const Point& p3, const Point& p4)
{
    const float minX = std::min(std::min(p1.x, p2.x), std::min(p3.x, p4.x));
    const float minY = std::min(std::min(p1.y, p2.y), std::min(p3.y, p4.y));
    const float maxX = std::max(std::max(p1.x, p2.x), std::max(p3.x, p4.x));
    const float maxY = std::max(std::max(p1.y, p2.y), std::max(p3.y, p4.y));
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

Rect convertToNodeRect(Node* node, const Rect& rect)
{
    if (!node) return rect;
    // Four corners are converted because a rotated node turns the rectangle's sides: a 10 x 10
    // rectangle seen from a node rotated by 45 degrees gets a box about 14.1 on a side.
    Point p1, p2, p3, p4;
    createQuadByRect(rect, &p1, &p2, &p3, &p4);
    return createRectByQuad(node->convertToNodeSpace(p1), node->convertToNodeSpace(p2),
                            node->convertToNodeSpace(p3), node->convertToNodeSpace(p4));
}

namespace {
// Overlap along one axis given each rectangle's min and max on it.
float axisOverlap(float aMin, float aMax, float bMin, float bMax)
{
    // The cases are a overlapping from the low side, b overlapping from the low side, b inside a,
    // and a inside b. With a 0..10 and b 6..20 the first gives 10 - 6 = 4; separate ranges give 0.
    if (aMax >= bMin && aMin <= bMin && aMax <= bMax) return aMax - bMin;
    if (bMax >= aMin && bMin <= aMin && bMax <= aMax) return bMax - aMin;
    if (bMin >= aMin && bMax <= aMax) return bMax - bMin;
    if (aMin >= bMin && aMax <= bMax) return aMax - aMin;
    return 0;
}
}  // namespace

Point getRectsIntersection(const Rect& a, const Rect& b, bool horizontally, bool vertically)
{
    Point result;
    if (horizontally) {
        result.x = axisOverlap(a.getMinX(), a.getMaxX(), b.getMinX(), b.getMaxX());
        if (b.getMidX() > a.getMinX()) result.x = -result.x;
    }
    if (vertically) {
        result.y = axisOverlap(a.getMinY(), a.getMaxY(), b.getMinY(), b.getMaxY());
        if (b.getMidY() > a.getMinY()) result.y = -result.y;
    }
    return result;
}

void getRectsIntersection(const Rect& a, const Rect& b, bool horizontally, bool vertically, Point* out)
{
    if (out) *out = getRectsIntersection(a, b, horizontally, vertically);
}

Point getRectsIntersectionHorizonally(const Rect& a, const Rect& b) { return getRectsIntersection(a, b, true, false); }

void getRectsIntersectionHorizonally(const Rect& a, const Rect& b, Point* out)
{
    getRectsIntersection(a, b, true, false, out);
}

Point getRectsIntersectionVertically(const Rect& a, const Rect& b) { return getRectsIntersection(a, b, false, true); }

void getRectsIntersectionVertically(const Rect& a, const Rect& b, Point* out)
{
    getRectsIntersection(a, b, false, true, out);
}

Rect getNodeWorldRect(Node* node, Node* start)
{
    if (!node) return Rect();
    if (!start) start = node->getParent();
    if (!start) return node->boundingBox();

    // The untransformed box first: scale, rotation, skew, anchor and position set aside.
    const float scaleX = node->getScaleX(), scaleY = node->getScaleY();
    const float rotationX = node->getRotationX(), rotationY = node->getRotationY();
    const float skewX = node->getSkewX(), skewY = node->getSkewY();
    const Point anchor = node->getAnchorPoint();
    const Point position = node->getPosition();
    // The node itself is altered for the measurement, so a value changed here has to be saved
    // above and put back below before the node's real transform is used at the end.
    node->setScaleX(1);
    node->setScaleY(1);
    node->setRotationX(0);
    node->setRotationY(0);
    node->setSkewX(0);
    node->setSkewY(0);
    node->setAnchorPoint(Point(0, 0));
    node->setPosition(Point(0, 0));

    Rect box;
    const AffineTransform t = node->nodeToParentTransform();
    if (t.tx == 0 && t.ty == 0) {
        box = node->boundingBox();
    } else {
        // A subclass that offsets its own transform: cancel the offset.
        Point p = node->getPosition();
        if (t.tx != 0) p.x -= t.tx;
        if (t.ty != 0) p.y -= t.ty;
        node->setPosition(p);
        box = node->boundingBox();
        if (box.origin.x > 0) box.origin.x = node->getPositionX();
        if (box.origin.y > 0) box.origin.y = node->getPositionY();
    }

    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
    node->setRotationX(rotationX);
    node->setRotationY(rotationY);
    node->setSkewX(skewX);
    node->setSkewY(skewY);
    node->setAnchorPoint(anchor);
    node->setPosition(position);

    // The restored transform takes the box into the parent's space, then the ancestors take it
    // outward. A box (0,0,10,10) on a node with scale 2, anchor (0,0) and position (5,5) becomes
    // (5,5,20,20); a parent at (100,0) moves it to (105,5,20,20).
    box = node->nodeToParentTransform().apply(box);
    for (Node* n = start; n; n = n->getParent()) box = n->nodeToParentTransform().apply(box);
    return box;
}

namespace {
bool isEmptyBox(const Rect& r) { return r.size.width == 0 || r.size.height == 0; }
}  // namespace

Rect getTotalBoundingbox(Node* node, bool world, bool visibleOnly)
{
    // With visibleOnly set, a hidden node removes its whole branch, since its children are not
    // visited.
    if (!node || (visibleOnly && !node->isVisible())) return Rect();
    const Rect box = world ? getNodeWorldRect(node, node->getParent()) : node->boundingBox();
    Rect children = getChildrensBoundingbox(static_cast<const Node*>(node)->getChildren(), world, visibleOnly);
    // Outside world mode the child boxes are in this node's space, so they are brought to the
    // parent's space, where boundingBox() already is. A group without size at (100,0) whose child
    // box is (0,0,20,10) yields (100,0,20,10).
    if (!world && !isEmptyBox(children)) children = node->nodeToParentTransform().apply(children);
    if (isEmptyBox(box)) return children;
    if (isEmptyBox(children)) return box;
    return rectConcat(box, children);
}

Rect getChildrensBoundingbox(const Array* children, bool world, bool visibleOnly)
{
    Rect result;
    bool any = false;
    if (!children) return result;
    for (Object* o : *children) {
        auto* child = static_cast<Node*>(o);
        if (visibleOnly && !child->isVisible()) continue;
        const Rect box = getTotalBoundingbox(child, world, visibleOnly);
        if (isEmptyBox(box)) continue;
        // The first box is taken as it is; joining it with the initial zero rectangle would
        // stretch the result to the origin.
        result = any ? rectConcat(result, box) : box;
        any = true;
    }
    return result;
}

// ---- layout ------------------------------------------------------------------------------

namespace {
Node* nodeAt(const Array* nodes, unsigned i) { return static_cast<Node*>(nodes->objectAtIndex(i)); }

// Places n after `prev` along the axis: right of it, or below it for a column.
void placeAfter(Node* n, Node* prev, const Point& center, float padding, bool vertical)
{
    // The gap runs between bounding boxes, and the anchor fraction turns an edge into a position.
    // With prev ending at x 50, padding 10, width 20 and anchor 0.5, n goes to 70, so its left
    // edge is at 60.
    const Rect prevBox = prev->boundingBox();
    const Size size = n->boundingBox().size;
    const Point& ap = n->getAnchorPoint();
    if (vertical)
        n->setPosition(Point(center.x, prevBox.getMinY() - (size.height - size.height * ap.y + padding)));
    else
        n->setPosition(Point(prevBox.getMaxX() + size.width * ap.x + padding, center.y));
}

// Places n before `prev`: left of it, or above it for a column.
void placeBefore(Node* n, Node* prev, const Point& center, float padding, bool vertical)
{
    // Mirror of placeAfter: with prev starting at x 50 and the same sizes, n goes to 50 - (20 - 10
    // + 10) = 30 and its right edge is at 40.
    const Rect prevBox = prev->boundingBox();
    const Size size = n->boundingBox().size;
    const Point& ap = n->getAnchorPoint();
    if (vertical)
        n->setPosition(Point(center.x, prevBox.getMaxY() + size.height * ap.y + padding));
    else
        n->setPosition(Point(prevBox.getMinX() - (size.width - size.width * ap.x + padding), center.y));
}

Array* arrayFromList(Node* first, va_list args)
{
    Array* nodes = Array::create();
    // Reading stops at the first null, so the list must end with one and a null in the middle cuts
    // off the rest.
    for (Node* n = first; n; n = va_arg(args, Node*)) nodes->addObject(n);
    return nodes;
}
}  // namespace

void alignItems(const Point& center, float padding, bool vertical, const Array* nodes)
{
    // An empty list has to stop here, because count - 1 below would wrap around for an unsigned
    // zero.
    if (!nodes || nodes->empty()) return;
    const unsigned count = nodes->count();
    int before, after;  // next indexes to place on each side
    // An odd count centres the middle node. Five nodes give m = 2, then 3 and 4 are placed after
    // it and 1 and 0 before it.
    if (count % 2 == 1) {
        const unsigned m = count / 2;
        Node* mid = nodeAt(nodes, m);
        mid->setPosition(center);
        // The box's middle is moved onto the centre, so this node's anchor does not affect where
        // it appears along the axis.
        const Rect box = mid->boundingBox();
        if (vertical)
            mid->setPositionY(mid->getPositionY() + (center.y - box.getMidY()));
        else
            mid->setPositionX(mid->getPositionX() + (center.x - box.getMidX()));
        before = static_cast<int>(m) - 1;
        after = static_cast<int>(m) + 1;
    } else {
        // An even count centres the gap instead of a node. Four nodes give m = 1, the pair 1 and
        // 2; with padding 10, widths of 20, anchors of 0.5 and centre x 100, they go to 85 and
        // 115, leaving 95 to 105 free.
        const unsigned m = (count - 1) / 2;
        Node* first = nodeAt(nodes, m);
        Node* second = nodeAt(nodes, m + 1);
        const float half = padding * 0.5f;
        const Size s1 = first->boundingBox().size, s2 = second->boundingBox().size;
        const Point& a1 = first->getAnchorPoint();
        const Point& a2 = second->getAnchorPoint();
        if (vertical) {
            first->setPosition(Point(center.x, center.y + half + s1.height * a1.y));
            second->setPosition(Point(center.x, center.y - half - (s2.height - s2.height * a2.y)));
        } else {
            first->setPosition(Point(center.x - half - (s1.width - s1.width * a1.x), center.y));
            second->setPosition(Point(center.x + half + s2.width * a2.x, center.y));
        }
        before = static_cast<int>(m) - 1;
        after = static_cast<int>(m) + 2;
    }
    // Both loops run outward, since a node's place is read from the box of the neighbour already
    // set. In a column, higher indexes go down.
    for (int i = after; i < static_cast<int>(count); ++i)
        placeAfter(nodeAt(nodes, i), nodeAt(nodes, i - 1), center, padding, vertical);
    for (int i = before; i >= 0; --i) placeBefore(nodeAt(nodes, i), nodeAt(nodes, i + 1), center, padding, vertical);
}

void alignItemsHorizontallyWithPadding(const Point& center, float padding, const Array* nodes)
{
    alignItems(center, padding, false, nodes);
}

void alignItemsVerticallyWithPadding(const Point& center, float padding, const Array* nodes)
{
    alignItems(center, padding, true, nodes);
}

void alignItemsHorizontallyWithPadding(const Point& center, float padding, Node* first, ...)
{
    va_list args;
    va_start(args, first);
    Array* nodes = arrayFromList(first, args);
    va_end(args);
    alignItems(center, padding, false, nodes);
}

void alignItemsVerticallyWithPadding(const Point& center, float padding, Node* first, ...)
{
    va_list args;
    va_start(args, first);
    Array* nodes = arrayFromList(first, args);
    va_end(args);
    alignItems(center, padding, true, nodes);
}

void alignItemsWithAP(const Point& center, const Point& anchor, float padding, bool vertical, const Array* nodes)
{
    if (!nodes || nodes->empty()) return;
    const unsigned count = nodes->count();
    Node* first = nodeAt(nodes, 0);
    // The first node goes at the centre for now and the rest extend right or, in a column, upward,
    // so index 0 is at the bottom here, the reverse of alignItems.
    first->setPosition(center);
    float total = vertical ? first->boundingBox().size.height : first->boundingBox().size.width;
    for (unsigned i = 1; i < count; ++i) {
        Node* n = nodeAt(nodes, i);
        const Rect prev = nodeAt(nodes, i - 1)->boundingBox();
        const Size size = n->boundingBox().size;
        const Point& ap = n->getAnchorPoint();
        if (vertical) {
            n->setPosition(Point(center.x, prev.getMaxY() + size.height * ap.y + padding));
            total += size.height + padding;
        } else {
            n->setPosition(Point(prev.getMaxX() + size.width * ap.x + padding, center.y));
            total += size.width + padding;
        }
    }
    const Size firstSize = first->boundingBox().size;
    const Point& firstAP = first->getAnchorPoint();
    // total is the block's length with its gaps, and the shift puts the anchor's fraction of that
    // length on the centre. Three nodes 20 wide with padding 10 total 80; at centre 100, with
    // anchors of 0.5, the shift is 40 - 10 = 30 and the block spans 60 to 140.
    const float shift = vertical ? total * anchor.y - firstSize.height * firstAP.y
                                 : total * anchor.x - firstSize.width * firstAP.x;
    for (unsigned i = 0; i < count; ++i) {
        Node* n = nodeAt(nodes, i);
        if (vertical)
            n->setPositionY(n->getPositionY() - shift);
        else
            n->setPositionX(n->getPositionX() - shift);
    }
}

void alignItemsHorizontallyWithAP(const Point& center, const Point& anchor, float padding, const Array* nodes)
{
    alignItemsWithAP(center, anchor, padding, false, nodes);
}

void alignItemsVerticallyWithAP(const Point& center, const Point& anchor, float padding, const Array* nodes)
{
    alignItemsWithAP(center, anchor, padding, true, nodes);
}

void alignItemsHorizontallyWithAP(const Point& center, const Point& anchor, float padding, Node* first, ...)
{
    va_list args;
    va_start(args, first);
    Array* nodes = arrayFromList(first, args);
    va_end(args);
    alignItemsWithAP(center, anchor, padding, false, nodes);
}

void alignItemsVerticallyWithAP(const Point& center, const Point& anchor, float padding, Node* first, ...)
{
    va_list args;
    va_start(args, first);
    Array* nodes = arrayFromList(first, args);
    va_end(args);
    // For a column only anchor.y takes part; anchor.x has no effect.
    alignItemsWithAP(center, anchor, padding, true, nodes);
}

}  // namespace tavishe
