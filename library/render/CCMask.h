#pragma once
// A sprite that shows a picture through the alpha of a mask: the picture is rendered once
// into a texture of the mask's size, and both are drawn together by a two-texture program
// (colour = vertex colour × (picture rgb, mask alpha × picture alpha)).

#include "engine/gl/GL.h"
#include "engine/sprites/Sprite.h"

namespace engine {
class GLProgram;
class SpriteFrame;
}  // namespace engine

namespace tavishe {

// Builds the one program every mask shares, and builds it again when the application
// comes back to the foreground (the GL context may be new).
class MaskShaderCreator : public engine::Object {
public:
    // The process-wide creator, made (and observing) on first use.
    static MaskShaderCreator* getInstance();
    // Made on first use; may be reinitialised, never replaced.
    static engine::GLProgram* getProgram();

    MaskShaderCreator();
    ~MaskShaderCreator() override;
    // (Re)initialises the shared program from the engine's position-texture-colour vertex
    // shader and its switch-mask fragment shader.
    void create(engine::Object* sender = nullptr);
};

class CCMask : public engine::Sprite {
public:
    // Null on failure.
    static CCMask* create(engine::Sprite* maskSprite, engine::Sprite* sprite);

    CCMask();
    ~CCMask() override;

    bool initWithMaskSprite(engine::Sprite* maskSprite, engine::Sprite* sprite);
    // The node has the mask's size; the picture is rendered into a texture of that size
    // (its lower-left corner on the mask's).
    bool initWithMaskTexture(engine::Texture* maskTexture, engine::Sprite* sprite);
    // A temporary sprite of the picture, when there is one; always true.
    bool initWith2Texture(engine::Texture* maskTexture, engine::Texture* pictureTexture);
    // The frame, drawn into a texture of its original size, becomes the mask.
    bool initWithMaskSpriteFrame(engine::SpriteFrame* frame, engine::Texture* pictureTexture);

    // Renders the picture again into this node's texture (flipped upright with flipSprite).
    void needsLayout(bool flipSprite);
    // A new picture, rendered at once.
    void changeObject(engine::Sprite* sprite);

    virtual engine::Sprite* getSprite() const { return m_sprite.get(); }
    // Retains the new one, releases the old one.
    virtual void setSprite(engine::Sprite* sprite);
    virtual engine::Texture* getMaskTexture() const { return m_maskTexture.get(); }
    virtual void setMaskTexture(engine::Texture* texture);
    virtual GLint getTextureLocation() const { return m_textureLocation; }
    virtual void setTextureLocation(GLint location) { m_textureLocation = location; }
    virtual GLint getMaskLocation() const { return m_maskLocation; }
    virtual void setMaskLocation(GLint location) { m_maskLocation = location; }

    void draw() override;

    // "event_come_to_foreground": the program again, and its uniform locations.
    void listenToForeground(engine::Object* sender);

private:
    void loadMaskShader();
    void readLocations();

    engine::Ref<engine::Sprite> m_sprite;
    engine::Ref<engine::Texture> m_maskTexture;
    GLint m_textureLocation = -1;
    GLint m_maskLocation = -1;
};

}  // namespace tavishe
