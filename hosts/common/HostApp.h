#pragma once
// What both hosts drive: one object that owns the engine side of a run. The hosts own the
// window or the offscreen context, the clock and the input devices; everything they learn
// goes through here.
#include <string>

#include "engine/gl/GL.h"
#include "hosts/common/HostOptions.h"

namespace host {

class HostApp {
public:
    // The GL context is current. `screenFramebuffer` is the framebuffer that stands for the
    // screen (0 for a window). Sizes are window pixels.
    // Runs the game through the entry points the phone's Java side calls, or with `demo` the
    // engine's demo scene.
    bool start(int width, int height, GLuint screenFramebuffer, bool demo = false);
    // One main-loop step of `dt` seconds: update, draw into the screen framebuffer.
    void step(float dt);
    // From the next steps on: press the title's start once it takes touches, and once the map
    // runs enter the stage as the map does. The number of the step that entered it, or -1.
    void enterStage(int stage) { stage_ = stage; }
    // The same for a lesson, on its stage (lessons 1 to 6 on stages 1 to 6, lesson 7 on 9).
    void enterLesson(int lesson)
    {
        lesson_ = lesson;
        stage_ = lesson == 7 ? 9 : lesson;
    }
    int stageEnteredAtStep() const { return stageEnteredAt_; }
    // The rewarded video's stand-in reports a video ready from now on; a shown one plays to
    // its end, as the stand-in plays every video.
    void makeVideoReady();
    // Input between steps. Window pixels, y down.
    void touch(ScriptEvent::Kind kind, int id, float x, float y);
    void back();
    // Typed text for the edit box being edited; false when none is.
    bool typeText(const char* utf8);
    bool typeBackspace();
    bool typeReturn();
    // After the GL context was recreated, as the phone's renderer does.
    void restoreContext();
    void enterBackground();
    void enterForeground();
    // The title scene runs and its buttons take touches (the boot is over).
    bool titleReady() const;
    // ---- the running stage's board: the scripts' board events --------------------------------
    // The board frame of the next step: 0 for the first step after the running stage's board
    // loaded, -1 before.
    int boardFrame() const;
    // A board event (cells of the running stage, or window pixels): false, with nothing sent,
    // without a board.
    bool boardTouch(const ScriptEvent& ev);
    // Whether the running stage is in the state a board wait waits for.
    bool boardWaitHolds(const ScriptEvent& wait) const;
    // The running stage's counters on one line: moves left and used, goals left, cleared,
    // game over, the limit label's text and the player pieces' cells; in a lesson its step.
    std::string boardState() const;
    // The engine asked to stop (the director's end).
    bool wantsQuit() const;
    void shutdown();

private:
    static std::string resourceRoot();
    // Which game server the run talks to, or how to set one.
    static void reportGameServer();

    int width_ = 0;
    int height_ = 0;
    GLuint screen_ = 0;
    bool background_ = false;
    // Towards --stage: the stage, whether the title's start was pressed, the step it was entered.
    void advanceToStage();
    int stage_ = 0;
    int lesson_ = 0;
    bool startPressed_ = false;
    int steps_ = 0;
    int stageEnteredAt_ = -1;
    // The board events: the step after which the board was first seen loaded, each touch's down cell.
    void watchBoard();
    int boardReadyAt_ = -1;
    float downCell_[10][2] = {};
};

}  // namespace host
