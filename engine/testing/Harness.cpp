/*
 * Drives the engine without a window. setUp() obtains a GL context, creates the view and points
 * the engine clock at the harness, then sizes a screen framebuffer and attaches it to the view.
 * From there step() advances time and runs the director, the touch calls feed its dispatchers, and
 * the read-back calls inspect the screen framebuffer. The singleton keeps its context and view
 * between tests, while reset() restores the state around them.
 */
#include "engine/testing/Harness.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "engine/base/ResettableState.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Application.h"
#include "engine/director/Clock.h"
#include "engine/director/Director.h"
#include "engine/director/GLView.h"
#include "engine/events/NotificationCenter.h"
#include "engine/gl/Capture.h"
#include "engine/gl/HeadlessContext.h"
#include "engine/input/KeypadDispatcher.h"
#include "engine/input/TouchDispatcher.h"

namespace engine::testing {

Harness& Harness::instance()
{
    // Leaked on purpose, like every engine singleton.
    static Harness* harness = new Harness();
    return *harness;
}

Harness::Harness() = default;

bool Harness::ensureContext()
{
    // Other code may have made its own context current meanwhile.
    if (m_context && m_context->isValid()) return m_context->makeCurrent();
    // A failed creation is remembered, so later calls give up at once instead of trying again.
    if (m_contextFailed) return false;
    // Software rendering keeps pixels identical from machine to machine.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    // The zero passed to setenv above keeps a value already present in the environment, so a run
    // can choose its own setting.
    m_context = std::make_unique<HeadlessContext>();
    // The context's own framebuffer is not used: the harness makes a screen of the size asked.
    if (!m_context->create(16, 16)) {
        m_context.reset();
        m_contextFailed = true;
        return false;
    }
    return true;
}

bool Harness::hasContext() const { return m_context && m_context->isValid(); }

bool Harness::setUp(int w, int h, Size design, bool needContext)
{
    // The context is attempted even when it is not needed; needContext only decides whether a
    // failure ends the set-up.
    if (!ensureContext() && needContext) return false;
    if (!m_view) {
        m_view = new GLView();
        // Engine time now reads m_clock, which moves only through step(), advanceClock() and
        // reset(), so timing does not depend on how fast the test runs.
        Clock::setSource([] { return Harness::instance().now(); });
        // Runs here only when the view is first made. Later setUp() calls do not clean up by
        // themselves; that is left to reset() or tearDown().
        reset();
    }
    Director* director = Director::getInstance();
    // Compared on each call because the director may no longer hold this view, although the
    // harness keeps it.
    if (director->getOpenGLView() != m_view) director->setOpenGLView(m_view);
    // Without a needed context a refused size is tolerated as well, and the previous frame size
    // then stays.
    if (!setFrameSize(w, h) && needContext) return false;
    setDesignSize(design);
    return true;
}

bool Harness::setFrameSize(int w, int h)
{
    if (w <= 0 || h <= 0) return false;
    // The framebuffer is rebuilt only when the size changes or none exists yet. The name test
    // covers a context that arrives after the same size was set in a run without GL.
    if (hasContext() && (w != m_width || h != m_height || !m_screen.name())) {
        deleteScreenTarget();
        // Stored before the call below, since createScreenTarget() takes its size from these
        // members.
        m_width = w;
        m_height = h;
        if (!createScreenTarget()) return false;
    }
    m_width = w;
    m_height = h;
    m_view->setFrameSize(float(w), float(h));
    m_view->setFramebuffer(m_screen.name());
    // Setting the projection to its present value looks redundant, but it makes the director apply
    // it again now that the view has its new frame size.
    Director::getInstance()->setProjection(Director::getInstance()->getProjection());
    return true;
}

void Harness::setDesignSize(Size design)
{
    // Only the view and projection change here; the frame and its framebuffer keep their pixel
    // size.
    m_design = design;
    m_view->setDesignResolutionSize(design.width, design.height, ResolutionPolicy::kShowAll);
    Director::getInstance()->setProjection(Director::getInstance()->getProjection());
}

bool Harness::createScreenTarget() { return m_screen.create(m_width, m_height); }

void Harness::deleteScreenTarget()
{
    // GL names can be deleted only while their context is valid. forget() runs in either case, so
    // no old name remains for setFrameSize() to mistake for a usable target.
    if (hasContext()) m_screen.destroy();
    m_screen.forget();
}

const std::string& Harness::scratchFolder()
{
    // One private folder per test process, so parallel test binaries never share files.
    static const std::string folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "neko-tests-XXXXXX").string();
        const char* made = mkdtemp(tmpl.data());
        return std::string(made ? made : "/tmp") + "/";
    }();
    return folder;
}

void Harness::reset()
{
    // Every service, cache and global that registered its reset, the game's among them.
    ResettableState::resetAll();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder(), ec))
        std::filesystem::remove_all(entry.path(), ec);
    FileUtils::getInstance()->setWritablePath(scratchFolder());
    // Back to zero, so the next test starts from the same time whatever ran before it.
    m_clock = 0;
    m_noDraw = false;
    // Without this callback loseContext() falls back to the director's reload, so a test that
    // needs its own must set it again after a reset.
    m_rendererInit = nullptr;
    if (m_view) {
        // The view itself survives the reset, so settings a test changed on it are put back one by
        // one.
        m_view->setDPI(GLView::kDefaultDPI);
        m_view->setRendererOverride(std::string());
        while (m_view->isOffscreenTargetBound()) m_view->popOffscreenTarget();
    }
}

// ---- frames --------------------------------------------------------------------------

void Harness::step(float dt)
{
    // Added before the director runs, so code reading the clock within this frame sees the time at
    // its end: the first step of 0.5 after a reset runs at 0.5, not 0.
    m_clock += dt;
    Director::getInstance()->mainLoopStep(dt);
}

void Harness::run(int frames, float dt)
{
    for (int i = 0; i < frames; ++i) step(dt);
}

void Harness::setNoDraw(bool noDraw)
{
    m_noDraw = noDraw;
    Director::getInstance()->setDrawEnabled(!noDraw);
}

// ---- input ---------------------------------------------------------------------------

void Harness::injectDesign(int phase, const std::vector<TouchPoint>& touches)
{
    // The dispatcher takes parallel arrays, so entry i of ids, locations and inView describes the
    // same touch. All touches of one call arrive as a single event.
    const size_t n = touches.size();
    std::vector<int> ids(n);
    std::vector<Point> locations(n), inView(n);
    for (size_t i = 0; i < n; ++i) {
        ids[i] = touches[i].id;
        locations[i] = touches[i].location;
        // Each touch carries its design point and the matching window point. Before setUp() there
        // is no view to convert with, and the design point serves as both.
        inView[i] = m_view ? m_view->convertToWindow(touches[i].location) : touches[i].location;
    }
    Director::getInstance()->getTouchDispatcher()->handleTouches(static_cast<TouchDispatcher::Phase>(phase),
                                                                  static_cast<int>(n), ids.data(), locations.data(),
                                                                  inView.data());
}

void Harness::touchBegin(int id, Point design) { injectDesign(TouchDispatcher::kBegan, {{id, design}}); }
void Harness::touchMove(int id, Point design) { injectDesign(TouchDispatcher::kMoved, {{id, design}}); }
void Harness::touchEnd(int id, Point design) { injectDesign(TouchDispatcher::kEnded, {{id, design}}); }
void Harness::touchCancel(int id, Point design) { injectDesign(TouchDispatcher::kCancelled, {{id, design}}); }
void Harness::touchesBegin(const std::vector<TouchPoint>& t) { injectDesign(TouchDispatcher::kBegan, t); }
void Harness::touchesMove(const std::vector<TouchPoint>& t) { injectDesign(TouchDispatcher::kMoved, t); }
void Harness::touchesEnd(const std::vector<TouchPoint>& t) { injectDesign(TouchDispatcher::kEnded, t); }
void Harness::touchesCancel(const std::vector<TouchPoint>& t) { injectDesign(TouchDispatcher::kCancelled, t); }

void Harness::tap(int id, Point design)
{
    touchBegin(id, design);
    touchEnd(id, design);
}

void Harness::touchBeginPixels(int id, Point px)
{
    // Bypasses injectDesign(): the raw window position goes in, so the conversion to design points
    // is exercised as well.
    Director::getInstance()->getTouchDispatcher()->handleTouchesBegin(1, &id, &px.x, &px.y);
}

void Harness::touchEndPixels(int id, Point px)
{
    Director::getInstance()->getTouchDispatcher()->handleTouchesEnd(1, &id, &px.x, &px.y);
}

void Harness::back() { Director::getInstance()->getKeypadDispatcher()->dispatchBackClicked(); }

// ---- read-back -----------------------------------------------------------------------

std::vector<uint8_t> Harness::readPixels(bool topFirst) const
{
    // An empty vector means there was nothing to read; savePNG() relies on this to report failure.
    if (!hasContext() || !m_screen.name()) return {};
    return readFramebufferRGBA(m_screen.name(), m_width, m_height, topFirst);
}

std::vector<uint8_t> Harness::readFramebuffer(GLuint framebuffer, int w, int h, bool topFirst)
{
    return readFramebufferRGBA(framebuffer, w, h, topFirst);
}

Color4B Harness::pixelAt(int x, int y) const
{
    // Positions outside the frame give transparent black, the same value as a missing context, so
    // a test expecting that colour cannot tell them apart.
    if (!hasContext() || !m_screen.name() || x < 0 || y < 0 || x >= m_width || y >= m_height) return Color4B(0, 0, 0, 0);
    GLint previous = 0;
    // The binding is saved and restored so that a read in the middle of a test does not redirect
    // later drawing.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_FRAMEBUFFER, m_screen.name());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    uint8_t px[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    return Color4B(px[0], px[1], px[2], px[3]);
}

Color4B Harness::pixelAtDesign(Point design) const
{
    if (!m_view) return Color4B(0, 0, 0, 0);
    const Rect& vp = m_view->getViewPortRect();
    // Scales the design point and adds the viewport's offset. With scale 2 and a viewport origin
    // of (0, 40), design point (240, 160) reads framebuffer pixel (480, 360). The casts below drop
    // any fraction.
    const float x = design.x * m_view->getScaleX() + vp.origin.x;
    const float y = design.y * m_view->getScaleY() + vp.origin.y;
    return pixelAt(static_cast<int>(x), static_cast<int>(y));
}

bool Harness::colorNear(const Color4B& a, const Color4B& b, int tolerance)
{
    // Each channel, alpha included, is compared on its own. With tolerance 1, (255, 0, 0, 255)
    // matches (254, 1, 0, 255), but a difference of 2 in a single channel fails.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

bool Harness::savePNG(const std::string& path) const
{
    // GL reads the bottom row first while PNG stores the top row first, hence the flipped read.
    const std::vector<uint8_t> pixels = readPixels(true);
    return !pixels.empty() && writePNG(path, m_width, m_height, pixels);
}

// ---- lifecycle -----------------------------------------------------------------------

void Harness::enterBackground()
{
    // The application's handler runs while the director is still unpaused; observers of the
    // notification run after the pause.
    if (Application* app = Application::getInstance()) app->applicationDidEnterBackground();
    Director::getInstance()->pause();
    NotificationCenter::getInstance()->postNotification(kEventComeToBackground);
}

void Harness::enterForeground()
{
    // With an application, resuming is left to its handler, and nothing here resumes the director.
    if (Application* app = Application::getInstance())
        app->applicationWillEnterForeground();
    else
        Director::getInstance()->resume();
}

bool Harness::loseContext()
{
    if (!hasContext()) return false;
    // Every name dies with the context; none is deleted.
    m_screen.forget();
    if (!m_context->recreate()) return false;
    if (!createScreenTarget()) return false;
    // The view must have the new framebuffer before the reload below, which may already use it.
    m_view->setFramebuffer(m_screen.name());
    if (m_rendererInit)
        m_rendererInit();
    else
        Director::getInstance()->reloadGLResources();
    return true;
}

// ---- configuration -------------------------------------------------------------------

void Harness::setDPI(int dpi)
{
    // Ignored before the first setUp(), when there is no view to hold the setting.
    if (m_view) m_view->setDPI(dpi);
}

void Harness::setContentScaleFactor(float scale) { Director::getInstance()->setContentScaleFactor(scale); }

void Harness::setRendererOverride(const std::string& renderer)
{
    if (m_view) m_view->setRendererOverride(renderer);
}

}  // namespace engine::testing
