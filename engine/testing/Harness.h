#pragma once
// Headless test harness: one offscreen GLES2 context per process, a GL view over a screen
// framebuffer of the chosen size, fixed-step frames on an injectable clock, touch and
// back-key injection, pixel read-back and the lifecycle events a phone would send.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Geometry.h"
#include "engine/gl/GL.h"
#include "engine/gl/ScreenFramebuffer.h"

namespace engine {
class HeadlessContext;
class GLView;
}  // namespace engine

namespace engine::testing {

struct TouchPoint {
    int id;
    Point location;  // design points
};

class Harness {
public:
    static Harness& instance();

    // Frame of w x h pixels showing the design size. The GL context is made on first use
    // and kept for the process; with `needContext` false a missing context is tolerated
    // (logic-only runs). False when a needed context cannot be made.
    bool setUp(int w, int h, Size design, bool needContext = true);
    bool hasContext() const;
    // Frame size in pixels; the design size is kept.
    bool setFrameSize(int w, int h);
    void setDesignSize(Size design);

    // Puts the process back to a clean state for the next test: every registered reset
    // (engine/base/ResettableState.h: scenes, caches, services, the game's globals), the
    // scratch folder, the clock, the view settings.
    void reset();
    void tearDown() { reset(); }
    // The process's private writable folder; emptied by every reset.
    static const std::string& scratchFolder();

    // ---- frames ----
    // One main-loop step of dt seconds; the clock advances by dt first.
    void step(float dt = 1.f / 60);
    void run(int frames, float dt = 1.f / 60);
    // Skip drawing in each step (textures and programs are still made).
    void setNoDraw(bool noDraw);
    bool isNoDraw() const { return m_noDraw; }

    // ---- clock ----
    double now() const { return m_clock; }
    // Moves the clock without running a frame.
    void advanceClock(double seconds) { m_clock += seconds; }

    // ---- input (dispatched at once) ----
    void touchBegin(int id, Point design);
    void touchMove(int id, Point design);
    void touchEnd(int id, Point design);
    void touchCancel(int id, Point design);
    void touchesBegin(const std::vector<TouchPoint>& touches);
    void touchesMove(const std::vector<TouchPoint>& touches);
    void touchesEnd(const std::vector<TouchPoint>& touches);
    void touchesCancel(const std::vector<TouchPoint>& touches);
    // Begin and end at one place, no frame between.
    void tap(int id, Point design);
    // Window pixels, y down, through the host's entry points.
    void touchBeginPixels(int id, Point windowPixels);
    void touchEndPixels(int id, Point windowPixels);
    void back();

    // ---- read-back ----
    // RGBA of the screen framebuffer; bottom row first unless topFirst.
    std::vector<uint8_t> readPixels(bool topFirst = false) const;
    // Framebuffer pixel, origin bottom-left.
    Color4B pixelAt(int x, int y) const;
    // The pixel under a design point.
    Color4B pixelAtDesign(Point design) const;
    // Any framebuffer (render textures); bottom row first unless topFirst.
    static std::vector<uint8_t> readFramebuffer(GLuint framebuffer, int w, int h, bool topFirst = false);
    static bool colorNear(const Color4B& a, const Color4B& b, int tolerance = 1);
    bool savePNG(const std::string& path) const;

    // ---- lifecycle ----
    // Background handler, director pause, "event_come_to_background".
    void enterBackground();
    // Foreground handler (or, without an application, the director's resume).
    void enterForeground();
    // Recreates the GL context, so every GL object is gone, then runs the renderer-init
    // entry: the one set below, else the director's reloadGLResources().
    bool loseContext();
    void setRendererInit(std::function<void()> init) { m_rendererInit = std::move(init); }

    // ---- configuration ----
    void setDPI(int dpi);
    void setContentScaleFactor(float scale);
    void setRendererOverride(const std::string& renderer);

    GLView* view() const { return m_view; }
    GLuint framebuffer() const { return m_screen.name(); }
    int width() const { return m_width; }
    int height() const { return m_height; }

private:
    Harness();
    bool ensureContext();
    bool createScreenTarget();
    void deleteScreenTarget();
    void injectDesign(int phase, const std::vector<TouchPoint>& touches);
    void injectPixels(int phase, int id, Point windowPixels);

    std::unique_ptr<HeadlessContext> m_context;
    bool m_contextFailed = false;
    GLView* m_view = nullptr;  // retained
    int m_width = 0;
    int m_height = 0;
    Size m_design;
    ScreenFramebuffer m_screen;
    double m_clock = 0;
    bool m_noDraw = false;
    std::function<void()> m_rendererInit;
};

}  // namespace engine::testing
