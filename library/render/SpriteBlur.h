#pragma once
// A sprite drawn through the blur program of "Shaders/example_Blur.fsh": a blur over the
// neighbouring texels at the distance "blurSize", minus "substract".

#include "engine/gl/GL.h"
#include "engine/sprites/Sprite.h"

namespace tavishe {

class SpriteBlur : public engine::Sprite {
public:
    static constexpr const char* kFragmentShaderFile = "Shaders/example_Blur.fsh";

    // Null when the picture cannot be loaded. Without the shader file it draws unblurred.
    static SpriteBlur* create(const std::string& file);
    SpriteBlur() = default;
    ~SpriteBlur() override;

    using Sprite::initWithTexture;
    bool initWithTexture(engine::Texture* texture, const engine::Rect& rect) override;
    void initProgram();
    // "event_come_to_foreground": the program again.
    void listenBackToForeground(engine::Object* sender = nullptr);
    // The blur distance in texels.
    void setBlurSize(float size);
    const engine::Point& getBlur() const { return m_blur; }

    void draw() override;

private:
    engine::Point m_blur;
    float m_sub[4] = {0, 0, 0, 0};
    GLint m_blurLocation = -1;
    GLint m_subLocation = -1;
};

}  // namespace tavishe
