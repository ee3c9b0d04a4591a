// neko_desktop: the engine in an SDL2 window with an OpenGL ES 2.0 context. The mouse is
// touch 0, Escape is the back key, and losing or regaining the window focus sends the
// engine to the background or brings it back.
#include <SDL.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/gl/Capture.h"
#include "hosts/common/HostApp.h"
#include "hosts/common/HostOptions.h"

namespace {

constexpr double kFrameInterval = 1.0 / 60.0;

struct Sdl {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    ~Sdl() {
        if (gl) SDL_GL_DeleteContext(gl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

constexpr int kExitNoDisplay = 3;

bool hasValue(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

// Picks the display's driver. Left to itself SDL falls back to its offscreen driver, and the
// window would run where nobody sees it. False when there is no display to try.
bool chooseVideoDriver() {
    if (hasValue("SDL_VIDEODRIVER")) return true;  // the user's own choice stands
    const bool x11 = hasValue("DISPLAY"), wayland = hasValue("WAYLAND_DISPLAY");
    if (!x11 && !wayland) return false;
    setenv("SDL_VIDEODRIVER", wayland && x11 ? "wayland,x11" : wayland ? "wayland" : "x11", 1);
    return true;
}

// Runs `f` with stderr sent to /dev/null: the sound libraries print their failed probes there.
template <class F>
auto quietly(F f) {
    std::fflush(stderr);
    const int saved = dup(2);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    auto result = f();
    if (saved >= 0) dup2(saved, 2);
    if (saved >= 0) close(saved);
    if (null >= 0) close(null);
    return result;
}

// Without a sound device the mixer's probes print a screen of driver errors: try one quietly
// first and, if none opens, let the game run on SDL's silent driver.
void chooseAudioDriver() {
    if (hasValue("SDL_AUDIODRIVER")) return;
    const bool found = quietly([] {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        SDL_AudioSpec want{}, have{};
        want.freq = 44100;
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device) SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return device != 0;
    });
    if (found) return;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::printf("neko_desktop: no sound device, the game runs silent\n");
}

// 0 when the window is open; else the exit status.
int openWindow(Sdl* sdl, int w, int h) {
    if (!chooseVideoDriver()) {
        std::fprintf(stderr, "neko_desktop: no display (DISPLAY and WAYLAND_DISPLAY are not set); "
                             "neko_headless runs the game without one\n");
        return kExitNoDisplay;
    }
    // Mesa serves GLES through EGL on X11; GLX would not give an ES context everywhere.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        const char* display = std::getenv("DISPLAY");
        std::fprintf(stderr, "neko_desktop: no display: cannot open %s (%s)\n",
                     display && *display ? display : std::getenv("WAYLAND_DISPLAY"), SDL_GetError());
        return kExitNoDisplay;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    sdl->window = SDL_CreateWindow("neko", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
    if (!sdl->window) {
        std::fprintf(stderr, "neko_desktop: cannot open a %dx%d window: %s\n", w, h, SDL_GetError());
        return 1;
    }
    sdl->gl = SDL_GL_CreateContext(sdl->window);
    if (!sdl->gl) {
        std::fprintf(stderr, "neko_desktop: no GLES 2 context: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_MakeCurrent(sdl->window, sdl->gl);
    SDL_GL_SetSwapInterval(1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Lines keep their order when both streams go to one log.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    host::Options opts;
    std::string error;
    if (!host::parseOptions(argc, argv, false, &opts, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return error.rfind("usage:", 0) == 0 ? 0 : 2;
    }

    Sdl sdl;
    if (const int failed = openWindow(&sdl, opts.width, opts.height)) return failed;
    chooseAudioDriver();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(sdl.window, &dw, &dh);
    std::printf("neko_desktop: window %dx%d, drawable %dx%d\n", opts.width, opts.height, dw, dh);

    host::HostApp app;
    if (!app.start(dw, dh, 0, opts.demo)) return 1;
    if (opts.stage > 0 && !opts.demo) app.enterStage(opts.stage);
    if (opts.lesson > 0 && !opts.demo) app.enterLesson(opts.lesson);
    if (opts.videoReady && !opts.demo) app.makeVideoReady();

    int status = 0;
    int framesRun = 0;
    bool running = true;
    bool mouseDown = false;
    float mouseX = 0.f, mouseY = 0.f;  // last touch position, drawable pixels
    const Uint64 freq = SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    // Window coordinates to drawable pixels, for windows whose drawable is scaled.
    const float sx = static_cast<float>(dw) / static_cast<float>(opts.width);
    const float sy = static_cast<float>(dh) / static_cast<float>(opts.height);

    for (int frame = 0; running && (opts.frames < 0 || frame < opts.frames); ++frame) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
                case SDL_QUIT: running = false; break;
                case SDL_KEYDOWN:
                    if (e.key.keysym.sym == SDLK_ESCAPE && !e.key.repeat)
                        app.back();
                    else if (e.key.keysym.sym == SDLK_BACKSPACE)
                        app.typeBackspace();
                    else if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER)
                        app.typeReturn();
                    break;
                case SDL_TEXTINPUT: app.typeText(e.text.text); break;
                case SDL_MOUSEBUTTONDOWN:
                    if (e.button.button == SDL_BUTTON_LEFT && !mouseDown) {
                        mouseDown = true;
                        mouseX = e.button.x * sx;
                        mouseY = e.button.y * sy;
                        app.touch(host::ScriptEvent::Kind::Down, 0, mouseX, mouseY);
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (mouseDown) {
                        mouseX = e.motion.x * sx;
                        mouseY = e.motion.y * sy;
                        app.touch(host::ScriptEvent::Kind::Move, 0, mouseX, mouseY);
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    if (e.button.button == SDL_BUTTON_LEFT && mouseDown) {
                        mouseDown = false;
                        mouseX = e.button.x * sx;
                        mouseY = e.button.y * sy;
                        app.touch(host::ScriptEvent::Kind::Up, 0, mouseX, mouseY);
                    }
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                        if (mouseDown) {
                            mouseDown = false;
                            app.touch(host::ScriptEvent::Kind::Cancel, 0, mouseX, mouseY);
                        }
                        app.enterBackground();
                    } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                        app.enterForeground();
                    }
                    break;
                default: break;
            }
        }
        if (!running) break;

        const Uint64 now = SDL_GetPerformanceCounter();
        const double dt = static_cast<double>(now - last) / static_cast<double>(freq);
        last = now;
        app.step(static_cast<float>(dt));
        framesRun = frame + 1;
        if (app.wantsQuit()) running = false;

        for (const host::Shot& s : opts.shots) {
            if (s.frame != frame) continue;
            // Read the back buffer before it is swapped away.
            if (engine::writePNG(s.path, dw, dh, engine::readFramebufferRGBA(0, dw, dh, true))) {
                std::printf("neko_desktop: frame %d -> %s\n", frame, s.path.c_str());
            } else {
                status = 1;
            }
        }
        SDL_GL_SwapWindow(sdl.window);

        // Without vsync (as under a virtual display) keep to the animation interval.
        const double spent =
            static_cast<double>(SDL_GetPerformanceCounter() - now) / static_cast<double>(freq);
        if (spent < kFrameInterval) SDL_Delay(static_cast<Uint32>((kFrameInterval - spent) * 1000.0));
    }
    if (!host::reportShotsNotTaken(opts, framesRun, "neko_desktop")) status = 1;
    app.shutdown();
    return status;
}
