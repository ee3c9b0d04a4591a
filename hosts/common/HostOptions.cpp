/*
 * Turns the command line, and any script file it names, into an Options, then answers from it how
 * many frames to run and which shots were missed. Script text is split into lines, each line
 * appends zero or more events to one vector, and parseOptions afterwards divides that vector into
 * events timed by the run's frames and events timed by the board's. Board lines are rewritten as
 * plain lines and sent through parseScriptLine again, so both kinds share one set of checks. The
 * script and option parsers stop at the first bad input, returning false with the reason in an
 * error string.
 */
#include "hosts/common/HostOptions.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {

namespace {

// Takes a whole decimal number or nothing: "12x" stops at the x and fails, and *out keeps its old
// value. The limit of a billion either way lets the result fit an int and leaves room for the
// frame + 1 of a tap and the last + 1 of defaultFrameCount.
bool parseInt(const std::string& s, int* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
    *out = static_cast<int>(v);
    return true;
}

// Same scheme as parseInt, but with no limits beyond what a double holds; a range, where one
// matters, is the caller's check.
bool parseDouble(const std::string& s, double* out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(s.c_str(), &end);
    if (errno != 0 || *end != '\0') return false;
    *out = v;
    return true;
}

bool parseFloat(const std::string& s, float* out) {
    double d = 0;
    if (!parseDouble(s, &d)) return false;
    *out = static_cast<float>(d);
    return true;
}

// The words of a line up to a comment: a word that starts with '#' ends the line.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    // The '#' is tested at the start of a word, so "a#1.png" stays one word while "#1" ends the
    // line. An extracted word has at least one character, which makes s[0] valid.
    for (std::string s; in >> s && s[0] != '#';) w.push_back(s);
    return w;
}

// Splits at the first colon, so the path may hold more of them: "3:a:b.png" is frame 3 and path
// "a:b.png". An empty path is refused, as is a negative frame.
bool parseShot(const std::string& text, Shot* shot) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon + 1 >= text.size()) return false;
    if (!parseInt(text.substr(0, colon), &shot->frame) || shot->frame < 0) return false;
    shot->path = text.substr(colon + 1);
    return true;
}

// ---- typing into a text field ----

// The text of "F type TEXT": what follows the verb and one blank, escapes undone.
bool typedText(const std::string& line, std::string* text, std::string* error) {
    // Works on the raw line because words() would drop repeated blanks and cut the text at a '#'.
    size_t at = 0;
    // Each round skips blanks and then one word, leaving `at` on the blank after it. In "5 type
    // hi" that is index 1, then index 6, so the text starts at 7 and keeps the second blank.
    for (int word = 0; word < 2; ++word) {  // the frame, then the verb
        at = line.find_first_not_of(" \t", at);
        at = line.find_first_of(" \t", at);
    }
    // Catches both "5 type", where no blank follows the verb, and "5 type " with nothing after the
    // blank.
    if (at == std::string::npos || at + 1 >= line.size()) {
        *error = "'type' needs the text to type";
        return false;
    }
    text->clear();
    for (size_t i = at + 1; i < line.size(); ++i) {
        if (line[i] != '\\') {
            *text += line[i];
            continue;
        }
        // A backslash that ends the line has no letter after it; the '\0' put in its place leads
        // to the unknown escape error.
        const char e = i + 1 < line.size() ? line[++i] : '\0';
        // The two strings run in parallel: the index of the letter in `from` picks the character
        // in `to`. For \n the letter is at index 2, and to[2] is the newline.
        const char* const from = "stnrv\\";
        const char* const to = " \t\n\r\v\\";
        // The test of e is needed because strchr finds the terminator when asked for '\0' and
        // would report a hit.
        const char* hit = e ? std::strchr(from, e) : nullptr;
        if (!hit) {
            *error = std::string("unknown escape in '") + line + "' (\\s \\t \\n \\r \\v \\\\ are known)";
            return false;
        }
        *text += to[hit - from];
    }
    return true;
}

// "type" and "return"; true when the verb is one of them, with `ok` telling how it parsed.
bool parseTyping(const std::string& line, const std::vector<std::string>& w, ScriptEvent ev,
                 std::vector<ScriptEvent>* out, std::string* error, bool* ok) {
    // The event comes in by value with its frame already set, so filling it here leaves the
    // caller's own event untouched.
    if (w[1] == "type") {
        ev.kind = ScriptEvent::Kind::Type;
        *ok = typedText(line, &ev.text, error);
    } else if (w[1] == "return") {
        ev.kind = ScriptEvent::Kind::Return;
        *ok = w.size() == 2;
        if (!*ok) *error = "'return' takes 0 argument(s)";
    } else {
        // Another verb: `ok` and `error` stay as they were and the caller goes on with its own
        // commands.
        return false;
    }
    if (*ok) out->push_back(ev);
    return true;
}

}  // namespace

// Either case of x separates the sides. "640x" fails on its empty second half and "640x480x2" on
// "480x2". The results are written after both sides pass, so a refused text leaves the caller's
// size alone.
bool parseSize(const std::string& text, int* w, int* h) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return false;
    int a = 0, b = 0;
    if (!parseInt(text.substr(0, x), &a) || !parseInt(text.substr(x + 1), &b)) return false;
    if (a <= 0 || b <= 0 || a > 16384 || b > 16384) return false;
    *w = a;
    *h = b;
    return true;
}

namespace {
// Declared ahead because the two parsers call each other: parseScriptLine passes board lines on,
// and parseBoardEvent passes the plain form back.
bool parseBoardEvent(const std::vector<std::string>& w, std::vector<ScriptEvent>* out, std::string* error);
}  // namespace

// Events are appended to what *out already holds, and a line that fails appends none. The frame is
// parsed before the verb and stays in `ev` for whichever branch fills in the rest.
bool parseScriptLine(const std::string& line, std::vector<ScriptEvent>* out, std::string* error) {
    const std::vector<std::string> w = words(line);
    if (w.empty()) return true;
    ScriptEvent ev;
    if (!parseInt(w[0], &ev.frame) || ev.frame < 0) {
        *error = "bad frame number '" + w[0] + "'";
        return false;
    }
    if (w.size() < 2) {
        *error = "missing command";
        return false;
    }
    // Typing comes first since it needs the line itself. For "5 type #1" the words are just "5"
    // and "type", which still passes the check above.
    if (bool ok = false; parseTyping(line, w, ev, out, error, &ok)) return ok;
    const std::string& cmd = w[1];
    // Counts the words after the frame and the verb: "5 tap 10 20" has four words, so n is 2.
    auto needArgs = [&](size_t n) {
        if (w.size() == n + 2) return true;
        *error = "'" + cmd + "' takes " + std::to_string(n) + " argument(s)";
        return false;
    };
    // `first` is the index of x in the words, with y right after it. Call needArgs before this, as
    // the indices are not checked here.
    auto coords = [&](size_t first) {
        if (parseFloat(w[first], &ev.x) && parseFloat(w[first + 1], &ev.y)) return true;
        *error = "bad coordinates in '" + line + "'";
        return false;
    };
    if (cmd == "tap") {
        if (!needArgs(2) || !coords(2)) return false;
        ev.kind = ScriptEvent::Kind::Down;
        ev.id = 0;
        out->push_back(ev);
        ev.kind = ScriptEvent::Kind::Up;
        // push_back copied the event, so this changes just the Up. With the Up one frame later, a
        // tap at 10 ends at 11 and may land behind events of the next script line; parseScript's
        // sort puts them in order.
        ev.frame += 1;
        out->push_back(ev);
        return true;
    }
    if (cmd == "down" || cmd == "move" || cmd == "up" || cmd == "cancel") {
        if (!needArgs(3)) return false;
        // The ids index a table of ten down cells in HostApp, so widening this range means
        // enlarging that table too.
        if (!parseInt(w[2], &ev.id) || ev.id < 0 || ev.id > 9) {
            *error = "touch id must be 0..9 in '" + line + "'";
            return false;
        }
        if (!coords(3)) return false;
        ev.kind = cmd == "down"   ? ScriptEvent::Kind::Down
                  : cmd == "move" ? ScriptEvent::Kind::Move
                  : cmd == "up"   ? ScriptEvent::Kind::Up
                                  : ScriptEvent::Kind::Cancel;
        out->push_back(ev);
        return true;
    }
    if (cmd == "back") {
        if (!needArgs(0)) return false;
        ev.kind = ScriptEvent::Kind::Back;
        out->push_back(ev);
        return true;
    }
    if (cmd == "board") return parseBoardEvent(w, out, error);
    if (cmd == "shot") {
        if (!needArgs(1)) return false;
        ev.kind = ScriptEvent::Kind::Shot;
        // The path is a single word: "5 shot a b.png" has one argument too many and is refused.
        ev.path = w[2];
        out->push_back(ev);
        return true;
    }
    *error = "unknown command '" + cmd + "'";
    return false;
}

// ---- board events: touches on cells of the running stage, frames from its board's load ----

namespace {

// "F board wait WHAT [S]".
bool parseBoardWait(const std::vector<std::string>& w, std::vector<ScriptEvent>* out, std::string* error) {
    using Until = ScriptEvent::Until;
    // The words after "board wait", the state each stands for, and whether a step number must
    // follow. A new wait needs a row here, and its word in the error texts and the usage.
    const struct {
        const char* word;
        Until until;
        bool step;
    } kinds[] = {{"message", Until::Message, true}, {"arrow", Until::Arrow, true}, {"play", Until::Play, true},
                 {"cutin", Until::CutIn, false},    {"clear", Until::Clear, false}};
    ScriptEvent ev;
    // atoi is enough: parseScriptLine has already checked this word as a frame number before
    // handing the line on.
    ev.frame = std::atoi(w[0].c_str());
    ev.kind = ScriptEvent::Kind::Wait;
    ev.onBoard = true;
    for (const auto& k : kinds) {
        if (w.size() < 4 || w[3] != k.word) continue;
        ev.until = k.until;
        // The word count must match exactly: "10 board wait arrow 3" has five words, "10 board
        // wait clear" four. Step numbers start at 1, so the 0 of an event without a step cannot be
        // typed.
        const bool ok = k.step ? w.size() == 5 && parseInt(w[4], &ev.step) && ev.step > 0 : w.size() == 4;
        if (!ok) {
            *error = std::string("'board wait ") + k.word +
                     (k.step ? "' takes a step number from 1" : "' takes nothing");
            return false;
        }
        out->push_back(ev);
        return true;
    }
    *error = "a board wait is for message S, arrow S, play S, cutin or clear";
    return false;
}

// The plain event after the word "board", with a cell where a window point would be; after
// "board screen", a touch at window pixels.
bool parseBoardEvent(const std::vector<std::string>& w, std::vector<ScriptEvent>* out, std::string* error) {
    if (w.size() >= 3 && w[2] == "wait") return parseBoardWait(w, out, error);
    const bool screen = w.size() >= 3 && w[2] == "screen";
    // Index of the verb: 2 in "5 board tap 1 2", 3 in "5 board screen tap 10 20".
    const size_t verb = screen ? 3 : 2;
    // These words have to be refused here because parseScriptLine would accept some of them once
    // the prefix is gone, "back" for one.
    if (w.size() <= verb || w[verb] == "back" || w[verb] == "board" || w[verb] == "screen" ||
        (screen && w[verb] == "shot")) {
        *error = screen ? "a board screen event is tap, down, move, up or cancel"
                        : "a board event is tap, down, move, up, cancel, shot, screen or wait";
        return false;
    }
    // Drops the prefix: "5 board screen tap 10 20" becomes "5 tap 10 20". The coordinates are
    // parsed alike whether they mean cells or pixels; the flags set below tell them apart.
    std::string plain = w[0];
    for (size_t i = verb; i < w.size(); ++i) plain += " " + w[i];
    // One line can add two events, as a tap does, so the old size marks where the new ones begin
    // and earlier events keep their flags.
    const size_t first = out->size();
    if (!parseScriptLine(plain, out, error)) return false;
    for (size_t i = first; i < out->size(); ++i) {
        (*out)[i].onBoard = true;
        (*out)[i].onScreen = screen;
    }
    return true;
}

}  // namespace

bool parseScript(const std::string& text, std::vector<ScriptEvent>* out, std::string* error) {
    std::istringstream in(text);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines are counted too, so the number in an error matches the one a
        // text editor shows.
        ++lineNo;
        std::string why;
        if (!parseScriptLine(line, out, &why)) {
            *error = "line " + std::to_string(lineNo) + ": " + why;
            return false;
        }
    }
    // Stable, so events of one frame keep the order they were written in, which a down and a move
    // on the same frame depend on. The whole vector is sorted, so a second --script merges with
    // the first.
    std::stable_sort(out->begin(), out->end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return true;
}

// The text is kept by hand alongside parseOptions: an option added there needs its line here,
// inside the headless block if the window host does not take it.
std::string usage(const char* program, bool headless) {
    std::string u = std::string("usage: ") + program + " [options]\n"
                    "  --size WxH        window size in pixels (default 640x1136)\n"
                    "  --frames N        quit after N frames\n"
                    "  --shot N:FILE     write a PNG of frame N, counted from 0 (repeatable)\n"
                    "  --demo            run the engine's demo scene instead of the game\n"
                    "  --stage N         press the title's start, then enter stage N from the map\n"
                    "  --lesson N        the same with lesson N (1 to 7) on its stage\n"
                    "  --video-ready     the rewarded video is ready to show, and a shown one plays to its end\n";
    if (headless) {
        u += "  --dt S            fixed frame step in seconds (default 1/60)\n"
             "  --script FILE     replay input: lines 'F tap x y', 'F down|move|up|cancel id x y',\n"
             "                    'F back', 'F shot FILE' (F = frame, x y = window pixels, y down);\n"
             "                    a word starting with '#' comments out the rest of its line;\n"
             "                    'F type TEXT' types the rest of the line into the field being\n"
             "                    edited (escapes \\s \\t \\n \\r \\v \\\\), 'F return' presses return\n"
             "                    'F board tap cx cy', 'F board down|move|up|cancel id cx cy',\n"
             "                    'F board shot FILE' aim at cells of the running stage's board,\n"
             "                    F counted from its load (a move carries the piece to the cell);\n"
             "                    'F board screen tap x y' (and down|move|up|cancel) at window pixels;\n"
             "                    'F board wait message|arrow|play S', 'F board wait cutin|clear'\n"
             "                    hold the board events after them until the stage is so\n"
             "  --realtime        step by the wall time since the previous frame, not by --dt\n"
             "  --until-title     stop once the title's buttons take touches and print the time it\n"
             "                    took (without --frames: at most " +
             std::to_string(kUntilTitleFrameLimit) + " frames)\n";
    }
    if (!headless) u += "The mouse's left button is touch 0, Escape the back key.\n";
    u += "The game server is NEKO_SERVER_URL, else NEKO_DEVSERVER_URL (the local server's scripts set it).\n"
         "Exit status: 0 done, 1 the run failed (a shot not taken";
    u += headless ? ", the title not reached" : "";
    u += "), 2 bad options";
    u += headless ? "." : ", 3 no display to open a window on.";
    return u;
}

bool parseOptions(int argc, char** argv, bool headless, Options* opts, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. The next argument is taken whatever it looks like: in "--stage --demo" the value
        // is "--demo", which then fails as a number.
        auto value = [&](std::string* v) {
            if (i + 1 >= argc) {
                *error = a + " needs a value";
                return false;
            }
            *v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            *error = usage(argv[0], headless);
            return false;
        } else if (a == "--demo") {
            opts->demo = true;
        } else if (a == "--video-ready") {
            opts->videoReady = true;
        } else if (a == "--stage") {
            if (!value(&v)) return false;
            if (!parseInt(v, &opts->stage) || opts->stage < 1 || opts->stage > 500) {
                *error = "bad --stage '" + v + "' (want 1 to 500)";
                return false;
            }
        } else if (a == "--lesson") {
            if (!value(&v)) return false;
            if (!parseInt(v, &opts->lesson) || opts->lesson < 1 || opts->lesson > 7) {
                *error = "bad --lesson '" + v + "' (want 1 to 7)";
                return false;
            }
        } else if (a == "--size") {
            if (!value(&v)) return false;
            if (!parseSize(v, &opts->width, &opts->height)) {
                *error = "bad --size '" + v + "' (want WxH)";
                return false;
            }
        } else if (a == "--frames") {
            if (!value(&v)) return false;
            if (!parseInt(v, &opts->frames) || opts->frames < 0) {
                *error = "bad --frames '" + v + "'";
                return false;
            }
        } else if (a == "--shot") {
            if (!value(&v)) return false;
            Shot s;
            if (!parseShot(v, &s)) {
                *error = "bad --shot '" + v + "' (want N:file.png)";
                return false;
            }
            opts->shots.push_back(s);
        } else if (headless && a == "--dt") {
            if (!value(&v)) return false;
            // Written as !(dt > 0) so that "nan", which strtod accepts, is refused along with zero
            // and negatives; "inf" fails the upper limit.
            if (!parseDouble(v, &opts->dt) || !(opts->dt > 0.0) || opts->dt > 10.0) {
                *error = "bad --dt '" + v + "'";
                return false;
            }
        } else if (headless && a == "--realtime") {
            opts->realtime = true;
        } else if (headless && a == "--until-title") {
            opts->untilTitle = true;
        } else if (headless && a == "--script") {
            if (!value(&v)) return false;
            std::error_code ec;
            // A folder can often be opened like a file on Linux, so it is ruled out by name first.
            // The error_code form does not throw for a missing path, which is left to the open
            // below to report.
            if (std::filesystem::is_directory(v, ec)) {
                *error = "--script '" + v + "' is a folder, not a script file";
                return false;
            }
            std::ifstream in(v);
            std::stringstream text;
            // For an empty file this sets the fail bit on `text`, not on `in`, so an empty script
            // passes and gives no events.
            if (in) text << in.rdbuf();
            if (!in || in.bad()) {
                *error = "cannot read script '" + v + "'";
                return false;
            }
            std::string why;
            if (!parseScript(text.str(), &opts->events, &why)) {
                *error = v + ": " + why;
                return false;
            }
        } else {
            *error = "unknown option '" + a + "'\n" + usage(argv[0], headless);
            return false;
        }
    }
    // Board events wait for a board; the rest run by the frame.
    for (const ScriptEvent& ev : opts->events)
        if (ev.onBoard) opts->boardEvents.push_back(ev);
    // The board events were copied out first, and remove_if keeps the order of the rest, so both
    // lists stay sorted. This happens after the loop, once every script has been read.
    opts->events.erase(std::remove_if(opts->events.begin(), opts->events.end(),
                                      [](const ScriptEvent& ev) { return ev.onBoard; }),
                       opts->events.end());
    // Board shots are no longer in `events`, which matters because their frames count from the
    // board's load and would be wrong in this list.
    for (const ScriptEvent& ev : opts->events)
        if (ev.kind == ScriptEvent::Kind::Shot) opts->shots.push_back({ev.frame, ev.path});
    return true;
}

// Board events are left out, since the frame at which a board loads is not known beforehand. A tap
// at 10 has its up at 11, so 12 frames are needed; with no events or shots the fallback is used.
int defaultFrameCount(const Options& opts, int fallback) {
    int last = -1;
    for (const ScriptEvent& ev : opts.events) last = std::max(last, ev.frame);
    for (const Shot& s : opts.shots) last = std::max(last, s.frame);
    // The boot's own length decides when the run ends, not the input given for it.
    if (opts.untilTitle) return std::max(last + 1, kUntilTitleFrameLimit);
    return last < 0 ? fallback : last + 1;
}

bool reportShotsNotTaken(const Options& opts, int framesRun, const char* program) {
    bool all = true;
    for (const Shot& s : opts.shots) {
        // Frames count from 0, so a run of 10 frames covers 0 to 9 and a shot of frame 10 is
        // reported.
        if (s.frame < framesRun) continue;
        std::fprintf(stderr, "%s: shot of frame %d (%s) not taken: the run ended after %d frames\n", program,
                     s.frame, s.path.c_str(), framesRun);
        all = false;
    }
    return all;
}

}  // namespace host
