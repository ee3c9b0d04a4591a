#pragma once
// The sprite's own quad as a custom draw, for the sprites that draw it through a program of
// their own (the mask and the blur sprite).

#include "engine/gl/CustomDraw.h"
#include "engine/gl/Vertex.h"

namespace tavishe {

// The quad's four corners as a strip, with the blend, textures and uniforms already set on `d`.
inline bool drawSpriteQuad(engine::gl::CustomDraw& d, const engine::QuadV3F_C4B_T2F& quad)
{
    using engine::V3F_C4B_T2F;
    const V3F_C4B_T2F* corners = &quad.tl;
    d.attribute(engine::gl::kVertexAttrib_Position, corners, &V3F_C4B_T2F::vertices)
        .attribute(engine::gl::kVertexAttrib_Color, corners, &V3F_C4B_T2F::colors)
        .attribute(engine::gl::kVertexAttrib_TexCoords, corners, &V3F_C4B_T2F::texCoords);
    return d.draw(GL_TRIANGLE_STRIP, 4);
}

}  // namespace tavishe
