#pragma once
// A render texture that the engine never saves and restores around a pause: its owner
// renders it again after the GL context comes back.

#include "engine/rendertexture/RenderTexture.h"

class CCRenderTextureExt : public engine::RenderTexture {
public:
    // RGBA 8888 without depth or stencil buffer; autoreleased, or null.
    static CCRenderTextureExt* create(int width, int height);

    // Stops listening to "event_come_to_background" and "event_come_to_foreground".
    CCRenderTextureExt();

    // After the GL context was lost: the texture (and its copy) leave the texture cache and
    // the list of textures to reload, and the framebuffer and depth buffer names are
    // forgotten. The next begin builds an empty target of the same size.
    void reset();

protected:
    // reset(), then the texture and its copy re-created from `data` (width x height RGBA 8888,
    // rows bottom first) when the size is not empty.
    void resetWithData(const void* data, int width, int height);
};
