#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gl/GL.h"
#include "engine/gl/ScreenFramebuffer.h"

namespace engine {

// An OpenGL ES 2.0 context with no window: EGL on Mesa (surfaceless platform, or a pbuffer
// on the default display), drawing into an offscreen framebuffer with RGBA8 colour,
// 24-bit depth and 8-bit stencil. That framebuffer stands for the screen.
class HeadlessContext {
public:
    HeadlessContext() = default;
    ~HeadlessContext();
    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    // Brings up the context and the w x h screen framebuffer and leaves both current and
    // bound, with the viewport covering it. False, with a log line, when EGL or
    // GLES 2 is not available.
    bool create(int w, int h);
    void destroy();
    // Throws the context away and makes a new one of the same size, so every GL object of
    // the old one is gone (a lost context). Names the old context used are not handed out
    // again by the new one, so an object made after the loss never gets a stale name.
    bool recreate();

    bool isValid() const { return context_ != nullptr; }
    bool makeCurrent();

    GLuint framebuffer() const { return screen_.name(); }
    int width() const { return width_; }
    int height() const { return height_; }
    // Which EGL path came up: "surfaceless", "pbuffer" or "default display".
    const char* kind() const { return kind_; }

    // Waits until everything drawn so far is done, as a swap would: a host that finishes each
    // frame before the next begins never lets the renderer queue frames up.
    void finishFrame();

    // RGBA of the screen framebuffer; bottom row first unless topFirst.
    std::vector<uint8_t> readPixels(bool topFirst) const;
    bool savePNG(const std::string& path) const;

private:
    bool createEgl();
    bool createFramebuffer();
    void reserveNames();
    void noteNextNames();

    void* display_ = nullptr;   // EGLDisplay
    void* config_ = nullptr;    // EGLConfig
    void* context_ = nullptr;   // EGLContext
    void* surface_ = nullptr;   // EGLSurface (pbuffer path only)
    const char* kind_ = "none";
    int width_ = 0;
    int height_ = 0;
    ScreenFramebuffer screen_;
    // First unused names of the context being destroyed (see recreate()).
    GLuint nextTexture_ = 0;
    GLuint nextBuffer_ = 0;
    GLuint nextProgram_ = 0;
    GLuint nextFramebuffer_ = 0;
    GLuint nextRenderbuffer_ = 0;
};

}  // namespace engine
