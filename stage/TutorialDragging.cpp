// Lessons 1 and 2: dragging a cat along its row or column.

#include "engine/base/Geometry.h"
#include "stage/Tutorials.h"

using engine::Point;

// Plays two lessons from step numbers: messages open or change the popup, and dragStep frees one
// cat and waits for it to reach its target cell. The first lesson spells its steps out, while the
// second reads its drags from a table, one entry a step. Both dismiss the message before the first
// drag and finish in endOfScript.
engine::Scene* Tutorial1::scene() { return sceneHolding(new Tutorial1()); }

void Tutorial1::retry(engine::Object*) { retryWith(scene()); }

void Tutorial1::tutorialForIdx(unsigned step)
{
    switch (step) {
        case 1: openMessage("mongon138.png"); break;
        case 2: changeMessage("mongon139.png"); break;
        case 3:
            dismissMessage();
            dragStep(Point(0, 3), Point(0, 3), Point(6, 3));
            break;
        default: endOfScript(); break;
    }
}

engine::Scene* Tutorial2::scene() { return sceneHolding(new Tutorial2()); }

void Tutorial2::retry(engine::Object*) { retryWith(scene()); }

void Tutorial2::tutorialForIdx(unsigned step)
{
    // The piece to move, and its arrow's two ends.
    static const struct {
        Point piece, from, to;
    } drags[] = {
        {{4, 0}, {3, 0}, {0, 0}}, {{4, 1}, {3, 1}, {0, 1}}, {{3, 2}, {3, 2}, {3, 0}}, {{4, 2}, {4, 2}, {4, 0}},
        {{5, 2}, {5, 2}, {5, 0}}, {{6, 2}, {6, 2}, {6, 0}}, {{0, 3}, {0, 3}, {6, 3}},
    };
    if (step == 1) {
        openMessage("mongon140.png");
        return;
    }
    // Step 2 uses entry 0 and step 8 entry 6; step 9 gives index 7, past the seven entries, and
    // ends the script.
    if (step < 2 || step - 2 >= sizeof drags / sizeof drags[0]) {
        endOfScript();
        return;
    }
    if (step == 2) dismissMessage();
    const auto& d = drags[step - 2];
    dragStep(d.piece, d.from, d.to);
}
