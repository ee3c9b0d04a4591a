/*
 * Keeps a list of heap-allocated rectangles owned by the array, and separately tracks contact
 * sides as bit flags. The list pointer may be null, after plain construction or a null
 * setControlRects, and the methods treat that as an empty list; adding or inserting creates it on
 * demand. The contact status moves in steps: collide with 0 shifts the current sides into the
 * previous ones, then further collide calls gather the new step's sides.
 */
#include "library/util/CCRectArray.h"

#include <algorithm>

#include "engine/base/Value.h"
#include "library/util/CollisionStatusInterface.h"

using engine::Rect;

namespace tavishe {

// ---- CCRectArray -------------------------------------------------------------------------

CCRectArray* CCRectArray::create(unsigned capacity)
{
    return engine::createAutoreleased<CCRectArray>(&CCRectArray::initWithCapacity, capacity);
}

CCRectArray::~CCRectArray() { freeRects(); }

bool CCRectArray::initWithCapacity(unsigned)
{
    freeRects();
    m_controlRects = new RectList();
    return true;
}

void CCRectArray::freeRects()
{
    if (!m_controlRects) return;
    for (Rect* r : *m_controlRects) delete r;
    delete m_controlRects;
    m_controlRects = nullptr;
}

void CCRectArray::addControlRect(const Rect& rect)
{
    if (!m_controlRects) m_controlRects = new RectList();
    m_controlRects->push_back(new Rect(rect));
}

void CCRectArray::insertControlRect(const Rect& rect, unsigned index)
{
    if (!m_controlRects) m_controlRects = new RectList();
    const size_t at = std::min<size_t>(index, m_controlRects->size());
    m_controlRects->insert(m_controlRects->begin() + static_cast<std::ptrdiff_t>(at), new Rect(rect));
}

void CCRectArray::removeControlRectAtIndex(unsigned index)
{
    if (index >= count()) return;
    // The vector holds raw pointers, so erasing alone would leak the rectangle.
    delete (*m_controlRects)[index];
    m_controlRects->erase(m_controlRects->begin() + index);
}

void CCRectArray::replaceControlRect(const Rect& rect, unsigned index)
{
    if (index >= count()) return;
    *(*m_controlRects)[index] = rect;
}

Rect CCRectArray::getControlRectAtIndex(unsigned index) const
{
    const unsigned n = count();
    // This check comes before n - 1, which would wrap around for an unsigned zero.
    if (n == 0) return Rect();
    return *(*m_controlRects)[std::min(index, n - 1)];
}

void CCRectArray::setControlRects(RectList* rects)
{
    // Handing back the current list must change nothing, since freeing it first would leave a
    // dangling pointer.
    if (rects == m_controlRects) return;
    freeRects();
    m_controlRects = rects;
}

CCRectArray* CCRectArray::reverse() const
{
    CCRectArray* result = create(count());
    if (m_controlRects)
        for (auto it = m_controlRects->rbegin(); it != m_controlRects->rend(); ++it) result->addControlRect(**it);
    return result;
}

void CCRectArray::reverseInline()
{
    if (m_controlRects) std::reverse(m_controlRects->begin(), m_controlRects->end());
}

// The caller owns the returned reference. Given such an array, copyObject gets here through copy()
// and autoreleases the result.
CCRectArray* CCRectArray::copyWithZone(void*) const
{
    auto* result = new CCRectArray();
    result->initWithCapacity(count());
    if (m_controlRects)
        for (const Rect* r : *m_controlRects) result->addControlRect(*r);
    return result;
}

// ---- CollisionStatusInterface ------------------------------------------------------------

void CollisionStatusInterface::collide(int32_t sides)
{
    if (sides == 0) {
        collisionStatusPrev = collisionStatus;
        collisionStatus = 0;
        return;
    }
    // Sides add up within a step: top (4) and then right (1) gives 5, with the previous status
    // untouched.
    collisionStatus |= sides;
}

void CollisionStatusInterface::uncollide(int32_t sides)
{
    // From status 5, clearing right (1) leaves previous 5 and current 4; a second call in the same
    // step overwrites previous with 4.
    collisionStatusPrev = collisionStatus;
    collisionStatus &= ~sides;
}

void CollisionStatusInterface::uncollidePrev(int32_t sides) { collisionStatusPrev &= ~sides; }

bool CollisionStatusInterface::isCollide(int32_t sides) const
{
    // With status 5 (top and right), asking for 5 is true, but 6 (top and left) is false because
    // one side is missing.
    return sides == 0 ? collisionStatus == 0 : (collisionStatus & sides) == sides;
}

bool CollisionStatusInterface::isCollidePrev(int32_t sides) const
{
    return sides == 0 ? collisionStatusPrev == 0 : (collisionStatusPrev & sides) == sides;
}

engine::String* CollisionStatusInterface::statusToString(int32_t status)
{
    auto flag = [status](int32_t bit) { return (status & bit) ? "true" : "false"; };
    return engine::String::createWithFormat("top %s / bottom %s / left %s / right %s", flag(kCollisionTop),
                                            flag(kCollisionBottom), flag(kCollisionLeft), flag(kCollisionRight));
}

}  // namespace tavishe
