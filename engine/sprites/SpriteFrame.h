#pragma once
// A rectangle of a texture. The rect is in points with its origin at the image's top-left
// corner, y down. Rotated frames are stored turned 90° clockwise in the texture.

#include "engine/base/Geometry.h"
#include "engine/base/Object.h"

namespace engine {

class Texture;

class SpriteFrame : public Object {
public:
    // Original size = rect size, no offset, not rotated.
    static SpriteFrame* createWithTexture(Texture* texture, const Rect& rect);
    static SpriteFrame* createWithTexture(Texture* texture, const Rect& rect, bool rotated, const Point& offset,
                                          const Size& originalSize);
    // Loads the file through the texture cache; null when it cannot be loaded.
    static SpriteFrame* create(const std::string& filename, const Rect& rect);

    SpriteFrame() = default;
    ~SpriteFrame() override;
    bool initWithTexture(Texture* texture, const Rect& rect, bool rotated, const Point& offset,
                         const Size& originalSize);

    Texture* getTexture() const { return m_texture; }
    void setTexture(Texture* texture);
    const Rect& getRect() const { return m_rect; }
    void setRect(const Rect& rect) { m_rect = rect; }
    bool isRotated() const { return m_rotated; }
    void setRotated(bool rotated) { m_rotated = rotated; }
    // Offset of the trimmed rect's centre from the original's centre, in points.
    const Point& getOffset() const { return m_offset; }
    void setOffset(const Point& offset) { m_offset = offset; }
    // Untrimmed size, in points.
    const Size& getOriginalSize() const { return m_originalSize; }
    void setOriginalSize(const Size& size) { m_originalSize = size; }

    Object* copy() override;

private:
    Texture* m_texture = nullptr;
    Rect m_rect;
    bool m_rotated = false;
    Point m_offset;
    Size m_originalSize;
};

}  // namespace engine
