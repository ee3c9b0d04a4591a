/*
 * Brings up an EGL context for OpenGL ES 2.0 without a window and gives it an offscreen
 * framebuffer to draw into and read back. create() runs createEgl() and then createFramebuffer(),
 * and calls destroy() if either fails, so partly filled members are released in one place.
 * recreate() imitates a lost context: it notes the highest live names in the old context, destroys
 * it, and reserves those names in the new one before anything else is made there. Drawing and
 * reading work on the thread's current context, so makeCurrent() is needed after another context
 * has been used.
 */
#include "engine/gl/HeadlessContext.h"

// Must come before the EGL headers: it keeps them from including the X11 headers and their macros.
#define EGL_NO_X11 1
#include <EGL/egl.h>
#include <EGL/eglext.h>


#include "engine/data/Log.h"
#include "engine/gl/Capture.h"

namespace engine {

namespace {

const char* eglErrorText(EGLint e) {
    switch (e) {
        case EGL_SUCCESS: return "EGL_SUCCESS";
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        case EGL_BAD_SURFACE: return "EGL_BAD_SURFACE";
        default: return "EGL error";
    }
}

void fail(const char* what) {
    // eglGetError() also clears the stored error, so it is read once, and before any other EGL
    // call could replace it.
    const EGLint e = eglGetError();
    devLog("HeadlessContext: %s (%s 0x%04x)", what, eglErrorText(e), e);
}

// The surfaceless platform needs no display server at all, so it is tried first.
EGLDisplay openSurfacelessDisplay() {
    // Querying with no display returns the client extensions, which can be known before a display
    // is opened.
    const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensionListHas(client, "EGL_MESA_platform_surfaceless")) return EGL_NO_DISPLAY;
    // Extension functions are fetched at run time. A non-null pointer does not prove support,
    // which is why the extension string is checked first.
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return EGL_NO_DISPLAY;
    EGLDisplay d = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    if (!eglInitialize(d, nullptr, nullptr)) {
        fail("surfaceless display did not initialise");
        return EGL_NO_DISPLAY;
    }
    return d;
}

EGLDisplay openDefaultDisplay() {
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (d == EGL_NO_DISPLAY) return EGL_NO_DISPLAY;
    if (!eglInitialize(d, nullptr, nullptr)) {
        fail("default display did not initialise");
        return EGL_NO_DISPLAY;
    }
    return d;
}

bool chooseConfig(EGLDisplay d, EGLint surfaceType, EGLConfig* out) {
    // The sizes are minimums, so a config with more bits can match. The surface type has to be
    // given because EGL otherwise asks for window support, which an offscreen config may lack.
    const EGLint attrs[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                            EGL_SURFACE_TYPE, surfaceType,
                            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                            EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8,
                            EGL_NONE};
    EGLint n = 0;
    // Finding no match still counts as success in EGL, so the number of configs has to be tested
    // as well.
    return eglChooseConfig(d, attrs, out, 1, &n) && n > 0;
}

// Names 1..limit are scanned for live objects of the kind `isLive` tests.
GLuint highestLiveName(GLboolean (*isLive)(GLuint)) {
    // Names may have gaps, so the scan cannot stop at the first dead one: with 1, 2 and 5 live the
    // result is 5. Names above 65536 are not seen, and no live name gives 0.
    constexpr GLuint kLimit = 1u << 16;
    GLuint highest = 0;
    for (GLuint n = 1; n <= kLimit; ++n)
        if (isLive(n)) highest = n;
    return highest;
}

GLboolean isProgramOrShader(GLuint n) { return glIsProgram(n) || glIsShader(n); }

}  // namespace

HeadlessContext::~HeadlessContext() { destroy(); }

bool HeadlessContext::create(int w, int h) {
    // The old context goes first, so it is gone even when the new size is then refused.
    destroy();
    if (w <= 0 || h <= 0) {
        devLog("HeadlessContext: bad size %dx%d", w, h);
        return false;
    }
    width_ = w;
    height_ = h;
    if (!createEgl() || !createFramebuffer()) {
        destroy();
        return false;
    }
    return true;
}

bool HeadlessContext::createEgl() {
    EGLDisplay d = openSurfacelessDisplay();
    bool surfaceless = d != EGL_NO_DISPLAY;
    if (!surfaceless) d = openDefaultDisplay();
    if (d == EGL_NO_DISPLAY) {
        devLog("HeadlessContext: no EGL display (is Mesa's libegl-mesa0 installed?)");
        return false;
    }
    // Each handle is stored as soon as it exists, so that destroy() can release it if a later step
    // fails.
    display_ = d;
    if (!eglBindAPI(EGL_OPENGL_ES_API)) {
        fail("eglBindAPI(GLES) failed");
        return false;
    }
    const bool noSurfaceOk =
        surfaceless || extensionListHas(eglQueryString(d, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context");
    EGLConfig cfg = nullptr;
    // A pbuffer config is preferred. One without pbuffer support will do only when the context can
    // be current with no surface.
    if (!chooseConfig(d, EGL_PBUFFER_BIT, &cfg) &&
        !(noSurfaceOk && chooseConfig(d, EGL_DONT_CARE, &cfg))) {
        fail("no RGBA8888 / depth 24 / stencil 8 GLES2 config");
        return false;
    }
    config_ = cfg;
    const EGLint ctxAttrs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext ctx = eglCreateContext(d, cfg, EGL_NO_CONTEXT, ctxAttrs);
    if (ctx == EGL_NO_CONTEXT) {
        fail("eglCreateContext(GLES 2) failed");
        return false;
    }
    context_ = ctx;
    EGLSurface surf = EGL_NO_SURFACE;
    if (!noSurfaceOk) {
        const EGLint pbAttrs[] = {EGL_WIDTH, width_, EGL_HEIGHT, height_, EGL_NONE};
        surf = eglCreatePbufferSurface(d, cfg, pbAttrs);
        if (surf == EGL_NO_SURFACE) {
            fail("eglCreatePbufferSurface failed");
            return false;
        }
        surface_ = surf;
    }
    if (!eglMakeCurrent(d, surf, surf, ctx)) {
        fail("eglMakeCurrent failed");
        return false;
    }
    // "default display" means the default display came up with a context that needs no surface.
    kind_ = surfaceless ? "surfaceless" : surf != EGL_NO_SURFACE ? "pbuffer" : "default display";
    return true;
}

bool HeadlessContext::createFramebuffer() {
    // Reserving comes before the screen framebuffer is made, or its own objects could take names
    // the old context had in use. After a plain create() on a new object there is nothing to
    // reserve.
    reserveNames();
    if (!screen_.create(width_, height_)) return false;
    // A context made current without a surface starts with an empty viewport, so it has to be set
    // here.
    glViewport(0, 0, width_, height_);
    return true;
}

// Called in the old context just before it goes: remembers the highest name of each kind.
void HeadlessContext::noteNextNames() {
    nextTexture_ = highestLiveName(glIsTexture) + 1;
    nextBuffer_ = highestLiveName(glIsBuffer) + 1;
    nextFramebuffer_ = highestLiveName(glIsFramebuffer) + 1;
    nextRenderbuffer_ = highestLiveName(glIsRenderbuffer) + 1;
    nextProgram_ = highestLiveName(isProgramOrShader) + 1;
}

// Called in the new context: takes (and keeps) every name below the remembered ones, so
// objects made from now on get names the old context never used for a live object.
void HeadlessContext::reserveNames() {
    auto take = [](GLuint next, void (*gen)(GLsizei, GLuint*)) {
        // With 5 as the highest old name, next is 6 and five names are generated. They are never
        // deleted, so they stay taken for the life of the context; a next of 0 or 1 reserves
        // nothing.
        if (next <= 1) return;
        std::vector<GLuint> names(next - 1);
        gen(static_cast<GLsizei>(names.size()), names.data());
    };
    take(nextTexture_, glGenTextures);
    take(nextBuffer_, glGenBuffers);
    take(nextFramebuffer_, glGenFramebuffers);
    take(nextRenderbuffer_, glGenRenderbuffers);
    // Programs and shaders share one name space; only programs can be made without a type.
    for (GLuint i = 1; i < nextProgram_; ++i) {
        const GLuint p = glCreateProgram();
        // Stops once the highest old name is reached: with nextProgram_ at 4, getting program 3
        // ends the loop. A zero means creation failed.
        if (p == 0 || p + 1 >= nextProgram_) break;
    }
    // Cleared so that a later create() does not reserve the same names again.
    nextTexture_ = nextBuffer_ = nextFramebuffer_ = nextRenderbuffer_ = nextProgram_ = 0;
}

void HeadlessContext::destroy() {
    EGLDisplay d = static_cast<EGLDisplay>(display_);
    if (d != EGL_NO_DISPLAY) {
        // Another context of the process may be current; only ours is released.
        if (context_ && eglGetCurrentContext() == static_cast<EGLContext>(context_)) {
            // Deleting GL objects needs their context to be current. When it is not, they go with
            // the context and forget() below just drops the names.
            screen_.destroy();
            glFinish();
            // EGL puts off destroying a context while it is current, so it is released first.
            eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        if (surface_) eglDestroySurface(d, static_cast<EGLSurface>(surface_));
        if (context_) eglDestroyContext(d, static_cast<EGLContext>(context_));
        // The display stays initialised: EGL shares it between every context of the process.
    }
    screen_.forget();
    display_ = config_ = context_ = surface_ = nullptr;
    kind_ = "none";
}

bool HeadlessContext::recreate() {
    if (!isValid()) return false;
    // If the old context cannot be made current its names cannot be scanned, and the new context
    // then starts with none reserved.
    if (makeCurrent()) noteNextNames();
    destroy();  // keeps the size and the remembered names
    // After a failure here the object is no longer valid, so another recreate() returns false and
    // create() is needed.
    if (!createEgl() || !createFramebuffer()) {
        destroy();
        return false;
    }
    return true;
}

bool HeadlessContext::makeCurrent() {
    if (!isValid()) return false;
    EGLSurface s = static_cast<EGLSurface>(surface_);
    return eglMakeCurrent(static_cast<EGLDisplay>(display_), s ? s : EGL_NO_SURFACE,
                          s ? s : EGL_NO_SURFACE, static_cast<EGLContext>(context_));
}

void HeadlessContext::finishFrame() {
    // glFinish() waits on whichever context is current, so this one must be current for the wait
    // to cover its drawing.
    if (isValid()) glFinish();
}

std::vector<uint8_t> HeadlessContext::readPixels(bool topFirst) const {
    if (!isValid()) return {};
    return readFramebufferRGBA(screen_.name(), width_, height_, topFirst);
}

bool HeadlessContext::savePNG(const std::string& path) const {
    if (!isValid()) {
        devLog("HeadlessContext: no context to save %s from", path.c_str());
        return false;
    }
    // PNG stores the top row first while GL reads from the bottom, so the rows are asked for in
    // top-first order.
    return writePNG(path, width_, height_, readPixels(true));
}

}  // namespace engine
