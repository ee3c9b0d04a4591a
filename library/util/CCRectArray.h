#pragma once
// A reference-counted list of rectangles (for example the control rectangles of a sprite).

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"

namespace tavishe {

class CCRectArray : public engine::Object {
public:
    using RectList = std::vector<engine::Rect*>;

    // The capacity is not used.
    static CCRectArray* create(unsigned capacity);
    CCRectArray() = default;
    ~CCRectArray() override;
    bool initWithCapacity(unsigned capacity);

    // Copies of rect; an index past the end inserts at the end.
    void addControlRect(const engine::Rect& rect);
    void insertControlRect(const engine::Rect& rect, unsigned index);
    // Out-of-range indexes are ignored.
    void removeControlRectAtIndex(unsigned index);
    void replaceControlRect(const engine::Rect& rect, unsigned index);
    // A copy; past the end the last one, and the zero rectangle when there is none.
    engine::Rect getControlRectAtIndex(unsigned index) const;
    unsigned count() const { return m_controlRects ? static_cast<unsigned>(m_controlRects->size()) : 0; }

    RectList* getControlRects() const { return m_controlRects; }
    // Frees the current rectangles and takes ownership of the given list and its rectangles.
    void setControlRects(RectList* rects);

    // New autoreleased array of copies in reverse order.
    CCRectArray* reverse() const;
    void reverseInline();

    // New array (not autoreleased) with copies of every rectangle.
    CCRectArray* copyWithZone(void* zone) const;
    engine::Object* copy() override { return copyWithZone(nullptr); }

private:
    void freeRects();

    RectList* m_controlRects = nullptr;
};

}  // namespace tavishe
