#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hosts/common/BoardTimeline.h"
#include "hosts/common/HostOptions.h"

namespace {

// A script's board events run over board frames 0..last; its waits hold from `opensAt` on
// (never with -1). Each event given, as "frame:path" for shots and "frame:kind@x" for touches.
std::vector<std::string> played(const std::string& script, int opensAt, int last, int firstBoardFrame = 0) {
    std::vector<host::ScriptEvent> events;
    std::string error;
    EXPECT_TRUE(host::parseScript(script, &events, &error)) << error;
    host::BoardTimeline board(events);
    std::vector<std::string> got;
    for (int frame = -2; frame <= last; ++frame) {
        const int boardFrame = frame < firstBoardFrame ? -1 : frame;
        for (const host::ScriptEvent* ev :
             board.due(boardFrame, [&](const host::ScriptEvent&) { return opensAt >= 0 && frame >= opensAt; })) {
            got.push_back(std::to_string(frame) + ":" +
                          (ev->kind == host::ScriptEvent::Kind::Shot
                               ? ev->path
                               : std::string(ev->kind == host::ScriptEvent::Kind::Down ? "down" : "up") + "@" +
                                     std::to_string(static_cast<int>(ev->x))));
        }
    }
    return got;
}

TEST(BoardTimeline, AWaitHoldsTheEventsAfterItWhichKeepTheirDistances) {
    const std::string script = "1 board shot a.png\n3 board wait message 2\n3 board shot b.png\n"
                               "4 board tap 7 0\n6 board shot c.png\n";
    const struct {
        const char* what;
        int opensAt;
        std::vector<std::string> want;
    } cases[] = {
        {"open at once", 0, {"1:a.png", "3:b.png", "4:down@7", "5:up@7", "6:c.png"}},
        // Held three frames: what follows the wait comes three frames later, the shot before it once.
        {"open at frame 6", 6, {"1:a.png", "6:b.png", "7:down@7", "8:up@7", "9:c.png"}},
        {"never open", -1, {"1:a.png"}},
    };
    for (const auto& c : cases) EXPECT_EQ(played(script, c.opensAt, 12), c.want) << c.what;
}

TEST(BoardTimeline, NothingComesBeforeTheBoardAndTheHeldWaitIsNamed) {
    // Board frames start with the board; before it no event is given, not even a late one.
    EXPECT_EQ(played("0 board shot a.png\n2 board shot b.png\n", 0, 4, 3),
              (std::vector<std::string>{"3:a.png", "3:b.png"}));

    std::vector<host::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::parseScript("0 board wait clear\n1 board shot a.png\n", &events, &error)) << error;
    host::BoardTimeline board(events);
    EXPECT_TRUE(board.due(0, [](const host::ScriptEvent&) { return false; }).empty());
    ASSERT_NE(board.waitingAt(), nullptr);
    EXPECT_EQ(board.waitingAt()->until, host::ScriptEvent::Until::Clear);
    EXPECT_TRUE(board.due(1, [](const host::ScriptEvent&) { return true; }).empty());  // the shot: frame 1 + 1 held
    EXPECT_EQ(board.waitingAt(), nullptr);
    EXPECT_EQ(board.due(2, [](const host::ScriptEvent&) { return true; }).size(), 1u);
}

}  // namespace
