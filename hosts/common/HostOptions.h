#pragma once
// Command-line options and input scripts shared by the hosts.
#include <string>
#include <vector>

namespace host {

struct Shot {
    int frame = 0;
    std::string path;
};

// One scripted input. Coordinates are window pixels, y down.
struct ScriptEvent {
    enum class Kind {
        Down,
        Move,
        Up,
        Cancel,
        Back,
        Shot,
        // Typing into the text field being edited.
        Type,
        Return,
        // Board only: holds the board events after it until the running stage is in a state.
        Wait,
    };
    // What a board wait waits for (a lesson's step S, or the stage's popups).
    enum class Until {
        Message,  // step S shows its message, and a touch on it now counts
        Arrow,    // step S shows its drag hint, with no message or cut-in over the board
        Play,     // step S leaves the board to the player: no message up, no cut-in
        CutIn,    // a cut-in rests on the stage
        Clear,    // the clear popup is up and its buttons answer
    };
    int frame = 0;
    Kind kind = Kind::Down;
    int id = 0;
    float x = 0.f;
    float y = 0.f;
    std::string path;  // Shot only
    std::string text;  // Type only: the characters typed, in UTF-8
    // Board events: x and y are a cell of the running stage's board (x from the left, y from
    // the top row), and the frame counts from the first frame after its board loaded.
    bool onBoard = false;
    // Board touches at window pixels instead of a cell, for a popup over the board.
    bool onScreen = false;
    Until until = Until::Message;  // Wait only
    int step = 0;                  // Wait only: the lesson's step, for the waits on one
};

struct Options {
    int width = 640;
    int height = 1136;
    int frames = -1;          // -1: not given
    double dt = 1.0 / 60.0;
    bool demo = false;        // the engine's demo scene instead of the game
    bool realtime = false;    // headless: each step takes the wall time since the previous one
    bool untilTitle = false;  // headless: stop once the title's buttons take touches
    int stage = 0;            // > 0: press the title's start, then enter this stage from the map
    int lesson = 0;           // > 0: the same, entering this lesson on its stage instead
    bool videoReady = false;  // the rewarded video reports itself ready, and a shown one plays to its end
    std::vector<Shot> shots;  // from --shot and script "shot" lines
    std::vector<ScriptEvent> events;  // sorted by frame, stable
    std::vector<ScriptEvent> boardEvents;  // the script's board events, sorted by board frame
};

// "640x1136" -> (640, 1136). False on anything else or a non-positive side.
bool parseSize(const std::string& text, int* w, int* h);

// One script line: "F tap x y", "F down id x y", "F move id x y", "F up id x y",
// "F cancel id x y", "F back", "F shot path.png". A word starting with '#' begins a comment
// that runs to the end of the line; blank and comment-only lines give no event and succeed. A tap becomes a down at F and an up at F + 1 (touch id 0).
// Typing into the text field being edited: "F type TEXT", where TEXT is the rest of the line
// after one blank, taken as it stands ('#' included), with the escapes \s (blank), \t, \n,
// \r, \v and \\; "F return" presses the return key.
// False, with `error` set, on a malformed line.
bool parseScriptLine(const std::string& line, std::vector<ScriptEvent>* out, std::string* error);
bool parseScript(const std::string& text, std::vector<ScriptEvent>* out, std::string* error);
// Board events: "F board tap cx cy", "F board down|move|up|cancel id cx cy", "F board shot
// path.png", with F counted from the first frame after the running stage's board loaded. A
// down touches the centre of cell (cx, cy); a move, up or cancel puts the finger where it
// carries a piece picked at that touch's down cell to (cx, cy). A board shot also prints the
// stage's counters.
// "F board screen tap x y" and "F board screen down|move|up|cancel id x y" touch window pixels
// in the board's timeline. "F board wait message|arrow|play S" and "F board wait cutin|clear"
// hold the board events after them until the running stage is in that state (a lesson's step
// S waiting on a touch on its message, showing its drag hint, or leaving the board to the
// player; a cut-in at rest; the clear popup answering); the events after a wait keep their
// distances in frames from it.

// Parses argv. `headless` enables the headless-only options (--dt, --script). False with
// `error` set on an unknown option or a bad value. --help sets `error` to the usage text.
bool parseOptions(int argc, char** argv, bool headless, Options* opts, std::string* error);
std::string usage(const char* program, bool headless);

// Frames --until-title runs at most when --frames is not given: a minute at 60 frames a second,
// well past any boot that can end, so a boot that never reaches the title cannot run for ever.
constexpr int kUntilTitleFrameLimit = 3600;

// Frames to run when --frames is not given: enough to reach the last scripted event or shot;
// with --until-title at least kUntilTitleFrameLimit.
int defaultFrameCount(const Options& opts, int fallback);

// Prints a line to stderr for every shot whose frame the run did not reach; false if any.
bool reportShotsNotTaken(const Options& opts, int framesRun, const char* program);

}  // namespace host
