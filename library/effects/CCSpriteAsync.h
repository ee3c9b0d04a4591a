#pragma once
// A sprite that loads its picture in the background and calls back once it is there.

#include <string>

#include "engine/sprites/Sprite.h"

namespace tavishe {

class CCSpriteAsync;
// Called on the target with the sprite, once its picture arrived.
using SelSpriteAsync = void (engine::Object::*)(CCSpriteAsync*);
template <class T>
SelSpriteAsync selSpriteAsync(void (T::*m)(CCSpriteAsync*))
{
    return static_cast<SelSpriteAsync>(m);
}

class CCSpriteAsync : public engine::Sprite {
public:
    CCSpriteAsync() = default;
    ~CCSpriteAsync() override;

    // No picture yet; the target is held until the load has finished.
    bool initWithFile(const std::string& file, engine::Object* target, SelSpriteAsync selector);
    bool initWithFile(const std::string& file) override;
    // Asks the texture cache for the file in the background.
    void load(const std::string& file);
    // The load's completion: a new texture is shown whole; the callback fires when a texture
    // came (at most once); the target is let go in any case.
    void imageLoaded(engine::Texture* texture);

    virtual engine::Object* getSelectorTarget() const { return m_selectorTarget; }
    // Retains the new target, releases the old one.
    virtual void setSelectorTarget(engine::Object* target);
    virtual SelSpriteAsync getSelector() const { return m_selector; }
    virtual void setSelector(SelSpriteAsync selector) { m_selector = selector; }

private:
    engine::Object* m_selectorTarget = nullptr;
    SelSpriteAsync m_selector = nullptr;
};

}  // namespace tavishe
