// Lesson 7: two messages on the warp cells, then the stage is the player's, heads-up buttons and all.

#include "engine/base/Array.h"
#include "engine/menus/MenuItem.h"
#include "engine/sprites/Sprite.h"
#include "library/popup/SimplePopup.h"
#include "core/ui/CCMenuExt.h"
#include "stage/Tutorials.h"

using namespace engine;

// Plays a lesson as numbered steps, with both onPopupTouched and onOneMissionClear asking for the
// next one. Step 1 opens the popup with three tagged pictures, step 2 swaps them for a single one,
// and step 3 dismisses the popup. Any other number ends the script.
Scene* Tutorial7::scene() { return sceneHolding(new Tutorial7()); }

void Tutorial7::retry(Object*) { retryWith(scene()); }

void Tutorial7::onStageStart()
{
    TutorialAbstract::onStageStart();
    // Comes after the base start so that these enables have the last word; children that are not
    // menu items are skipped.
    if (hudMenu && hudMenu->getChildren())
        for (Object* o : *hudMenu->getChildren())
            if (auto* item = dynamic_cast<MenuItem*>(o)) item->setEnabled(true);
    setKeypadEnabled(true);
}

void Tutorial7::tutorialForIdx(unsigned step)
{
    switch (step) {
        case 1: {
            openMessagePopup();
            const struct {
                const char* picture;
                float fx, fy;
                int tag;
            } pictures[] = {{"warp.png", 0.4f, 0.75f, 1}, {"warp2.png", 0.6f, 0.75f, 2}, {"warp_mongon1.png", 0.55f, 0.4f, 3}};
            for (const auto& p : pictures)
                if (Sprite* sprite = addMessagePicture(p.picture, p.fx, p.fy)) sprite->setTag(p.tag);
            startTouchGate();
            break;
        }
        case 2:
            // Tags 1 to 3 are those set in step 1, so the popup itself stays open between the two
            // messages.
            if (messagePopup)
                for (int tag : {1, 2, 3}) messagePopup->removeChildByTag(tag, true);
            addMessagePicture("warp_mongon2.png", 0.54f, 0.5f);
            startTouchGate();
            break;
        case 3: dismissMessage(); break;
        default: endOfScript(); break;
    }
}
