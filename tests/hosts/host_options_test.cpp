/*
 * Checks how script lines and command line options turn into events, shots and settings.
 * parseScriptLine handles a single line, while parseScript takes a whole text and orders its
 * events by frame. parseOptions fills an Options from argv and, for a script file, keeps the board
 * events apart from those counted in run frames. Failures are reported through an error string,
 * whose presence or wording the tests check too. The frame count and the report of missed shots
 * are then worked out from the filled Options.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "hosts/common/HostOptions.h"

namespace {

using Kind = host::ScriptEvent::Kind;

// One script line with its expected outcome. ok and events are separate because a blank or comment
// line is accepted yet gives no event, while a tap gives two: the touch down and the touch up.
struct LineCase {
    const char* line;
    bool ok;
    size_t events;
};

// Each row is one line of the script language. Too few words, too many, or a number out of range
// all refuse the line as a whole, so no refused row leaves an event behind. A '#' starts a comment
// only at the start of a word, and not at all in the text of a type line.
TEST(HostScript, AcceptsWellFormedLinesAndRefusesTheRest) {
    const LineCase cases[] = {
        {"", true, 0},
        {"   # a comment", true, 0},
        {"3 tap 10 20", true, 2},
        {"0 down 1 5.5 6", true, 1},
        {"0 move 1 5 6", true, 1},
        {"0 up 1 5 6", true, 1},
        {"0 cancel 9 5 6", true, 1},
        {"7 back", true, 1},
        {"4 shot out.png", true, 1},
        {"3 tap 10 20 # the start button", true, 2},  // a comment after the event
        {"7 back #", true, 1},
        {"4 shot a#b.png", true, 1},  // '#' inside a word is no comment
        {"3 tap 1 # 2", false, 0},
        {"x tap 1 2", false, 0},
        {"-1 back", false, 0},
        {"3", false, 0},
        {"3 tap 1", false, 0},
        {"3 tap 1 2 3", false, 0},
        {"3 tap one 2", false, 0},
        {"3 down 10 1 2", false, 0},  // at most 10 touches: ids 0..9
        {"3 back now", false, 0},
        {"3 shot", false, 0},
        {"3 swipe 1 2", false, 0},
        {"5 type AB12", true, 1},
        {"5 type # kept", true, 1},  // the typed text has no comments
        {"5 type", false, 0},
        {"5 type ", false, 0},
        {"5 type a\\qb", false, 0},  // an unknown escape
        {"5 type ab\\", false, 0},   // a lone backslash at the end
        {"5 return", true, 1},
        {"5 return # done", true, 1},
        {"5 return now", false, 0},
        // board events: cells of the running stage
        {"0 board tap 2 3", true, 2},
        {"4 board down 1 0 3", true, 1},
        {"5 board move 1 6.5 3", true, 1},
        {"5 board move 0 -2 3", true, 1},  // beyond the board's edge: a drag there stops at it
        {"6 board up 1 6 3 # to the edge", true, 1},
        {"6 board cancel 0 6 3", true, 1},
        {"9 board shot goal.png", true, 1},
        {"3 board", false, 0},
        {"3 board tap 2", false, 0},
        {"3 board down 10 1 2", false, 0},
        {"3 board shot", false, 0},
        {"3 board back", false, 0},
        {"3 board board tap 1 2", false, 0},
        {"3 board jump 1 2", false, 0},
        // board touches at window pixels, and the waits for the stage's states
        {"3 board screen tap 320 700", true, 2},
        {"3 board screen up 1 320 700", true, 1},
        {"3 board screen shot a.png", false, 0},
        {"3 board screen wait clear", false, 0},
        {"3 board screen", false, 0},
        {"3 board wait message 2", true, 1},
        {"3 board wait arrow 3 # the drag hint", true, 1},
        {"3 board wait play 2", true, 1},
        {"3 board wait cutin", true, 1},
        {"3 board wait clear", true, 1},
        {"3 board wait message", false, 0},
        {"3 board wait arrow 0", false, 0},
        {"3 board wait play two", false, 0},
        {"3 board wait clear 2", false, 0},
        {"3 board wait goal", false, 0},
        {"3 board wait", false, 0},
    };
    for (const LineCase& c : cases) {
        // Fresh for each row, so that events or an error from an earlier line can't affect the
        // counts.
        std::vector<host::ScriptEvent> out;
        std::string error;
        EXPECT_EQ(host::parseScriptLine(c.line, &out, &error), c.ok) << c.line;
        EXPECT_EQ(out.size(), c.events) << c.line;
        // The error is tied to the result both ways: a refusal must explain itself and an accepted
        // line must leave no message.
        EXPECT_EQ(error.empty(), c.ok) << c.line << ": " << error;
        // Both halves of a board tap must carry the flag. The search wants a blank on each side of
        // the word, so the bare "3 board" doesn't match, but that line is refused and has no
        // events to check.
        for (const host::ScriptEvent& ev : out)
            EXPECT_EQ(ev.onBoard, std::string(c.line).find(" board ") != std::string::npos) << c.line;
    }
}

// The tap on frame 2 becomes a down on 2 and an up on 3. Sorted, the three lines give down 2, shot
// 2, up 3 and back 5: the shot comes between the halves of the tap, and the back written first
// comes last.
TEST(HostScript, TapIsDownThenUpOnTheNextFrameAndEventsAreSortedByFrame) {
    std::vector<host::ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(host::parseScript("5 back\n2 tap 100 200\n2 shot a.png\n", &ev, &error)) << error;
    ASSERT_EQ(ev.size(), 4u);
    EXPECT_EQ(ev[0].frame, 2);
    EXPECT_EQ(ev[0].kind, Kind::Down);
    // A tap names no touch in the script; it uses id 0.
    EXPECT_EQ(ev[0].id, 0);
    EXPECT_FLOAT_EQ(ev[0].x, 100.f);
    EXPECT_FLOAT_EQ(ev[0].y, 200.f);
    EXPECT_EQ(ev[1].kind, Kind::Shot);  // same frame keeps file order
    EXPECT_EQ(ev[1].path, "a.png");
    EXPECT_EQ(ev[2].frame, 3);
    EXPECT_EQ(ev[2].kind, Kind::Up);
    EXPECT_EQ(ev[3].frame, 5);
    EXPECT_EQ(ev[3].kind, Kind::Back);
}

// The doubled backslashes are C++ escapes, so the script itself holds \s, \t, \n, \r, \v and \\.
// They become a blank, a tab, a line feed, a carriage return, a vertical tab and one backslash.
// The blank before the line's end belongs to the text and must not be trimmed.
TEST(HostScript, TypedTextIsTheRestOfTheLineWithItsEscapesUndone) {
    std::vector<host::ScriptEvent> ev;
    std::string error;
    // Blanks inside and after the first one, '#', quotes and form characters stay as written.
    ASSERT_TRUE(host::parseScript("9 type \\s\\t AB & + % = \" #1\\n\\r\\v\\\\ \n9\treturn\n", &ev, &error)) << error;
    // The second line has a tab between the frame and the verb, which separates them as a blank
    // does.
    ASSERT_EQ(ev.size(), 2u);
    EXPECT_EQ(ev[0].frame, 9);
    EXPECT_EQ(ev[0].kind, Kind::Type);
    EXPECT_EQ(ev[0].text, " \t AB & + % = \" #1\n\r\v\\ ");
    EXPECT_EQ(ev[1].kind, Kind::Return);
    std::vector<host::ScriptEvent> two;
    ASSERT_TRUE(host::parseScript("1 type  two\n", &two, &error)) << error;
    ASSERT_EQ(two.size(), 1u);
    EXPECT_EQ(two[0].text, " two");  // one blank separates the verb, the next is typed
}

TEST(HostScript, ErrorNamesTheLine) {
    std::vector<host::ScriptEvent> ev;
    std::string error;
    EXPECT_FALSE(host::parseScript("1 back\n\n2 jump\n", &ev, &error));
    // Empty lines count too: "2 jump" is the second event line but the third line of the text.
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

// Runs parseOptions on args as if they came from a command line, with a program name in front as
// argv[0]. args is taken by value because argv needs writable characters, and the copies live
// until the call returns.
bool parse(std::vector<std::string> args, host::Options* o, std::string* error) {
    args.insert(args.begin(), "neko_headless");
    std::vector<char*> argv;
    // The pointers are taken only after the insert above, which moves the strings and would leave
    // earlier pointers invalid.
    for (std::string& a : args) argv.push_back(a.data());
    return host::parseOptions(static_cast<int>(argv.size()), argv.data(), true, o, error);
}

TEST(HostOptions, DefaultsAndValues) {
    host::Options o;
    std::string error;
    ASSERT_TRUE(parse({}, &o, &error)) << error;
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 1136);
    EXPECT_DOUBLE_EQ(o.dt, 1.0 / 60.0);
    // With neither shots nor a title to wait for, the fallback passed in is the result.
    EXPECT_EQ(host::defaultFrameCount(o, 60), 60);

    host::Options p;
    ASSERT_TRUE(parse({"--size", "480x320", "--frames", "5", "--dt", "0.5", "--shot", "4:/tmp/a.png",
                       "--shot", "9:b.png"},
                      &p, &error))
        << error;
    EXPECT_EQ(p.width, 480);
    EXPECT_EQ(p.height, 320);
    EXPECT_EQ(p.frames, 5);
    EXPECT_DOUBLE_EQ(p.dt, 0.5);
    ASSERT_EQ(p.shots.size(), 2u);
    EXPECT_EQ(p.shots[0].frame, 4);
    EXPECT_EQ(p.shots[0].path, "/tmp/a.png");
    // Frames count from 0, so a shot on frame 9 needs ten frames. The shots decide here, not the
    // fallback of 60 nor the 5 given with --frames.
    EXPECT_EQ(host::defaultFrameCount(p, 60), 10);  // reaches the last shot
    EXPECT_EQ(p.stage, 0);
    EXPECT_FALSE(p.videoReady);

    host::Options s;
    // The same Options goes through the next three calls, and after each one only the value just
    // given is checked.
    ASSERT_TRUE(parse({"--stage", "12"}, &s, &error)) << error;
    EXPECT_EQ(s.stage, 12);
    ASSERT_TRUE(parse({"--lesson", "7"}, &s, &error)) << error;
    EXPECT_EQ(s.lesson, 7);
    ASSERT_TRUE(parse({"--video-ready"}, &s, &error)) << error;
    EXPECT_TRUE(s.videoReady);

    // --until-title alone runs as long as a boot can take, early shots or not.
    host::Options t;
    ASSERT_TRUE(parse({"--until-title", "--shot", "40:s.png"}, &t, &error)) << error;
    EXPECT_EQ(host::defaultFrameCount(t, 60), host::kUntilTitleFrameLimit);
    // A shot beyond the limit lengthens the run: frame limit + 5 is reached only after limit + 6
    // frames. The earlier shot on frame 40 changed nothing.
    t.shots.push_back({host::kUntilTitleFrameLimit + 5, "late.png"});
    EXPECT_EQ(host::defaultFrameCount(t, 60), host::kUntilTitleFrameLimit + 6);
}

TEST(HostOptions, ShotsPastTheRunsEndAreReported)
{
    host::Options o;
    o.shots = {{4, "a.png"}, {9, "b.png"}};
    // True means that every shot fell within the run. A run of n frames covers frames 0 to n - 1,
    // so ten frames include the shot on frame 9, nine miss it and zero miss both.
    EXPECT_TRUE(host::reportShotsNotTaken(o, 10, "test"));
    EXPECT_FALSE(host::reportShotsNotTaken(o, 9, "test"));  // frame 9 is the tenth
    EXPECT_FALSE(host::reportShotsNotTaken(o, 0, "test"));
}

TEST(HostOptions, AFolderIsNoScript)
{
    host::Options o;
    std::string error;
    // The current folder does exist, so a message about a missing file would mislead; the error
    // has to say that it is a folder.
    EXPECT_FALSE(parse({"--script", "."}, &o, &error));
    EXPECT_NE(error.find("folder"), std::string::npos) << error;
}

TEST(HostOptions, RefusesBadValues) {
    // Each inner list is a whole command line. They cover a missing value, trailing characters
    // after a number, a zero or negative size, values just outside a range, such as stages 0 and
    // 501 or lessons 0 and 8, and an unknown option.
    const std::vector<std::vector<std::string>> bad = {
        {"--size", "640"},   {"--size", "0x10"},  {"--size", "10x-3"}, {"--size"},
        {"--frames", "-2"},  {"--frames", "3x"},  {"--dt", "0"},       {"--dt", "abc"},
        {"--shot", "4"},     {"--shot", "a:x.png"}, {"--shot", "4:"},  {"--script", "/nonexistent"},
        {"--stage", "0"},    {"--stage", "501"}, {"--stage", "x"},    {"--stage"},
        {"--lesson", "0"},   {"--lesson", "8"},  {"--lesson"},
        {"--bogus"},
    };
    for (const auto& args : bad) {
        host::Options o;
        std::string error;
        EXPECT_FALSE(parse(args, &o, &error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

// ---- board events: cells of the running stage, frames from its board's load ----------------

namespace {

// The file mixes both kinds of event out of order, so this checks the split and the sorting
// together, through a real file given to --script.
TEST(HostScript, BoardEventsAreKeptApartFromTheFrameEventsAndShots) {
    const std::string path = ::testing::TempDir() + "board_script.txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("10 board shot b.png\n2 board tap 1 3\n5 shot a.png\n3 back\n", f);
        // Closing writes out the buffered text, which must be on disk before parse opens the file.
        std::fclose(f);
    }
    host::Options o;
    std::string error;
    ASSERT_TRUE(parse({"--script", path}, &o, &error)) << error;
    // These are the back on frame 3 and the shot on frame 5. The shot counts as an event and is
    // listed in shots as well.
    ASSERT_EQ(o.events.size(), 2u);
    EXPECT_FALSE(o.events[0].onBoard);
    ASSERT_EQ(o.shots.size(), 1u);
    EXPECT_EQ(o.shots[0].path, "a.png");
    // The tap gives a down on 2 and an up on 3, followed by the shot on 10. A board shot stays
    // here and doesn't enter shots.
    ASSERT_EQ(o.boardEvents.size(), 3u);
    EXPECT_EQ(o.boardEvents[0].kind, Kind::Down);
    EXPECT_EQ(o.boardEvents[0].frame, 2);
    EXPECT_FLOAT_EQ(o.boardEvents[0].x, 1.f);
    EXPECT_FLOAT_EQ(o.boardEvents[0].y, 3.f);
    EXPECT_EQ(o.boardEvents[1].kind, Kind::Up);
    EXPECT_EQ(o.boardEvents[2].kind, Kind::Shot);
    EXPECT_EQ(o.boardEvents[2].frame, 10);
    // Board frames say nothing of the run's length.
    EXPECT_EQ(host::defaultFrameCount(o, 60), 6);
    std::remove(path.c_str());
}

TEST(HostScript, BoardWaitsKeepTheirStateAndStepAndScreenTouchesTheirPixels) {
    using Until = host::ScriptEvent::Until;
    std::vector<host::ScriptEvent> ev;
    std::string error;
    ASSERT_TRUE(host::parseScript("7 board wait clear\n4 board wait arrow 3\n8 board screen tap 210 860\n"
                                  "2 board wait message 12\n5 board tap 1 3\n",
                                  &ev, &error))
        << error;
    // Five lines give seven events, as each of the two taps counts twice.
    ASSERT_EQ(ev.size(), 7u);
    // The expected events in frame order. A clear takes no number, so its step is 0. The until and
    // step of the touch rows are filled in only to complete the row and are not compared.
    const struct {
        int frame;
        Kind kind;
        Until until;
        int step;
        bool screen;
    } want[] = {
        {2, Kind::Wait, Until::Message, 12, false}, {4, Kind::Wait, Until::Arrow, 3, false},
        {5, Kind::Down, Until::Message, 0, false},  {6, Kind::Up, Until::Message, 0, false},
        {7, Kind::Wait, Until::Clear, 0, false},    {8, Kind::Down, Until::Message, 0, true},
        {9, Kind::Up, Until::Message, 0, true},
    };
    for (size_t i = 0; i < ev.size(); ++i) {
        // Adds the row's index to any failure message, since the checks below don't print it.
        SCOPED_TRACE(i);
        EXPECT_EQ(ev[i].frame, want[i].frame);
        EXPECT_EQ(ev[i].kind, want[i].kind);
        EXPECT_TRUE(ev[i].onBoard);
        EXPECT_EQ(ev[i].onScreen, want[i].screen);
        // State and step have a meaning only for waits, so touches end their checks here.
        if (ev[i].kind != Kind::Wait) continue;
        EXPECT_EQ(ev[i].until, want[i].until);
        EXPECT_EQ(ev[i].step, want[i].step);
    }
    // Event 5 is the down of the screen tap on frame 8. Its position stays in window pixels, just
    // as written, and only onScreen tells it from a cell position.
    EXPECT_FLOAT_EQ(ev[5].x, 210.f);
    EXPECT_FLOAT_EQ(ev[5].y, 860.f);
}

}  // namespace
