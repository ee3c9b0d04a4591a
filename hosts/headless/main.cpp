// neko_headless: runs the engine offscreen (EGL on Mesa) at a fixed step, replays a script
// of input and writes PNG screenshots of chosen frames.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/gl/HeadlessContext.h"
#include "hosts/common/BoardTimeline.h"
#include "hosts/common/FramePacer.h"
#include "hosts/common/HostApp.h"
#include "hosts/common/HostOptions.h"

namespace {

// A scripted key press for the field being edited; false, said on stderr, when none is.
bool typeInto(host::HostApp& app, const host::ScriptEvent& ev) {
    // Stays true for empty text, which sends nothing and so counts as taken even when no field is
    // being edited.
    bool taken = true;
    if (ev.kind == host::ScriptEvent::Kind::Return) {
        taken = app.typeReturn();
    } else {
        // One character at a time, as a keyboard sends them.
        for (size_t i = 0; i < ev.text.size() && taken;) {
            // n counts the bytes of one UTF-8 character: bytes of the form 10xxxxxx continue the
            // character before them. For "aé" (61 C3 A9) the first pass sends 1 byte and the
            // second sends 2, so no call gets half a character.
            size_t n = 1;
            while (i + n < ev.text.size() && (static_cast<unsigned char>(ev.text[i + n]) & 0xC0) == 0x80) ++n;
            taken = app.typeText(ev.text.substr(i, n).c_str());
            i += n;
        }
    }
    if (!taken) std::fprintf(stderr, "neko_headless: frame %d: no text field is being edited\n", ev.frame);
    return taken;
}

}  // namespace

int main(int argc, char** argv) {
    // Lines keep their order when both streams go to one log.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    host::Options opts;
    std::string error;
    if (!host::parseOptions(argc, argv, true, &opts, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        // A message that starts with "usage:" ends the run with status 0; other refusals give 2.
        return error.rfind("usage:", 0) == 0 ? 0 : 2;
    }
    // A negative count means none was set, so the length then comes from the options; an explicit
    // 0 is kept and runs no frame.
    const int frames = opts.frames >= 0 ? opts.frames : host::defaultFrameCount(opts, 60);

    engine::HeadlessContext ctx;
    if (!ctx.create(opts.width, opts.height)) {
        std::fprintf(stderr, "neko_headless: no GL context\n");
        return 1;
    }
    std::printf("neko_headless: %s EGL context, %dx%d, %d frames at dt %g\n", ctx.kind(),
                ctx.width(), ctx.height(), frames, opts.dt);

    // No sound card here: the mixer runs on SDL's silent driver.
    setenv("SDL_AUDIODRIVER", "dummy", 0);

    host::HostApp app;
    // The engine is handed the context's own framebuffer, so the context has to be created first.
    if (!app.start(ctx.width(), ctx.height(), ctx.framebuffer(), opts.demo)) return 1;
    if (opts.stage > 0 && !opts.demo) app.enterStage(opts.stage);
    if (opts.lesson > 0 && !opts.demo) app.enterLesson(opts.lesson);
    if (opts.videoReady && !opts.demo) app.makeVideoReady();

    // Timed from the first renderer-init, which start() makes.
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto last = started;
    host::FramePacer pacer(60);
    bool titleReady = false;

    int status = 0;
    int framesRun = 0;
    // Index of the first event not yet handled. It only moves forward, so the events need to be in
    // frame order.
    size_t next = 0;
    host::BoardTimeline board(opts.boardEvents);
    size_t boardShotsTaken = 0;
    for (int frame = 0; frame < frames && !app.wantsQuit(); ++frame) {
        // Input is dispatched between steps, before the step of its frame.
        for (; next < opts.events.size() && opts.events[next].frame <= frame; ++next) {
            const host::ScriptEvent& ev = opts.events[next];
            // With events in order this skips just those before frame 0. Out of order, as with
            // frames 5 then 3, the second is reached at frame 5 and dropped rather than replayed
            // late.
            if (ev.frame < frame) continue;
            switch (ev.kind) {
                case host::ScriptEvent::Kind::Back: app.back(); break;
                case host::ScriptEvent::Kind::Shot: break;  // taken after the step below
                case host::ScriptEvent::Kind::Type:
                case host::ScriptEvent::Kind::Return:
                    if (!typeInto(app, ev)) status = 1;
                    break;
                default: app.touch(ev.kind, ev.id, ev.x, ev.y); break;
            }
        }
        // Board events by the board's own frames, once the running stage's board has loaded.
        const int boardFrame = app.boardFrame();
        // Shots wait here until the step has run, so that it has taken in the touches due on the
        // same board frame.
        std::vector<const host::ScriptEvent*> shotsDue;
        for (const host::ScriptEvent* ev :
             board.due(boardFrame, [&app](const host::ScriptEvent& wait) { return app.boardWaitHolds(wait); })) {
            if (ev->kind == host::ScriptEvent::Kind::Shot) {
                shotsDue.push_back(ev);
            } else if (!app.boardTouch(*ev)) {
                std::fprintf(stderr, "neko_headless: board frame %d: no stage board to touch\n", ev->frame);
                status = 1;
            }
        }
        float dt = static_cast<float>(opts.dt);
        if (opts.realtime) {
            const auto now = Clock::now();
            // Frame 0 has no earlier frame to measure from and takes the fixed step. Later ones
            // take the time since the previous reading, so a slow PNG write lengthens the next dt.
            dt = frame == 0 ? static_cast<float>(opts.dt) : std::chrono::duration<float>(now - last).count();
            last = now;
        }
        app.step(dt);
        framesRun = frame + 1;
        ctx.finishFrame();
        if (opts.realtime) pacer.wait();
        for (const host::Shot& s : opts.shots) {
            if (s.frame != frame) continue;
            if (ctx.savePNG(s.path)) {
                std::printf("neko_headless: frame %d -> %s\n", frame, s.path.c_str());
            } else {
                status = 1;
            }
        }
        for (const host::ScriptEvent* ev : shotsDue) {
            // Counted before saving: a failed write sets the status here and isn't reported again
            // below as a shot not taken.
            ++boardShotsTaken;
            if (!ctx.savePNG(ev->path)) {
                status = 1;
                continue;
            }
            std::printf("neko_headless: board frame %d -> %s: %s\n", boardFrame, ev->path.c_str(),
                        app.boardState().c_str());
        }
        // Checked after the shots, so those due on the frame that makes the title ready are still
        // saved.
        if (opts.untilTitle && app.titleReady()) {
            const double took = std::chrono::duration<double>(Clock::now() - started).count();
            std::printf("neko_headless: title ready after %.3f s (%d frames)\n", took, frame + 1);
            titleReady = true;
            break;
        }
    }
    // framesRun can be less than frames, as a quit or a ready title ends the loop early.
    if (!host::reportShotsNotTaken(opts, framesRun, "neko_headless")) status = 1;
    size_t boardShots = 0;
    // The comparison adds 1 for a shot and 0 for other events. With 3 shots asked for and 1
    // reached, the message says 2 of 3.
    for (const host::ScriptEvent& ev : opts.boardEvents) boardShots += ev.kind == host::ScriptEvent::Kind::Shot;
    if (boardShotsTaken < boardShots) {
        std::fprintf(stderr, "neko_headless: %zu of %zu board shots not taken (board frame at the end: %d)\n",
                     boardShots - boardShotsTaken, boardShots, app.boardFrame());
        if (const host::ScriptEvent* wait = board.waitingAt())
            std::fprintf(stderr, "neko_headless: still waiting at the board wait of frame %d: %s\n", wait->frame,
                         app.boardState().c_str());
        status = 1;
    }
    if (opts.untilTitle && !titleReady) {
        std::fprintf(stderr, "neko_headless: the title was not ready within %d frames\n", framesRun);
        status = 1;
    }
    // The app goes down before the context it was started on.
    app.shutdown();
    ctx.destroy();
    return status;
}
