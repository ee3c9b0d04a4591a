// Lesson 6: the player solves the board alone; the goal is held back for four pages, two of
// them pictures of the claw game and the cat room drawn off screen at a quarter of their size.

#include <cstdlib>
#include <string>

#include "core/GameTables.h"
#include "core/SceneFlow.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/menus/MenuItem.h"
#include "engine/nodes/Layer.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "library/effects/CCLightingNode.h"
#include "library/popup/SimplePopup.h"
#include "library/render/RenderTextureUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "stage/TileGroup.h"
#include "stage/Tutorials.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

// The snapshots' size: a quarter of the design window.
Size snapshotSize() { return Size(CCPScaleUtil::xWithScale(640) * 0.25f, CCPScaleUtil::yWithScale(900) * 0.25f); }

// Lets the pages drop the highlights even when the stage has no lighting node.
void removeAllTargets(CCLightingNode* node)
{
    if (node) node->removeAllTargets();
}

}  // namespace

Scene* Tutorial6::scene() { return sceneHolding(new Tutorial6()); }

void Tutorial6::retry(Object*) { retryWith(scene()); }

// Holds the stage's own goal back: the piece is remembered, jumps three times in 1.5 seconds, and
// the end of the jump asks for the next step. The real goal is run from step 7 with the remembered
// piece.
void Tutorial6::goal(TileGroup* piece)
{
    removeAllTargets(lightingNode);
    goalPiece = piece;
    if (piece) {
        piece->resetAnimation();
        // The jump's target is the sprite's present position, so it lands where it started.
        if (Sprite* sprite = piece->getDisplaySprite())
            sprite->runAction(Sequence::create(
                JumpTo::create(1.5f, sprite->getPosition(), CCPScaleUtil::yWithScale(50), 3), callNextTutorial(), nullptr));
    }
    // The board takes no more touches; the clear waits for the last page.
    isGameOver = false;
    boardReady = false;
}

void Tutorial6::tutorialForIdx(unsigned step)
{
    switch (step) {
        case 1: openMessage("mongon149.png"); break;
        // With the message gone the player solves the board; no step is requested here, since
        // goal() does that.
        case 2: dismissMessage(); break;
        case 3:
            removeAllTargets(lightingNode);
            changeMessage("mongon150.png");
            // Step 2 dismissed the popup, so it has to be shown again; the pages after this one
            // find it still up.
            if (messagePopup) messagePopup->show(nullptr, true);
            break;
        case 4: clawGamePage(); break;
        case 5: catRoomPage(); break;
        case 6: catPage(); break;
        case 7:
            dismissMessage();
            // The qualified call reaches the stage's goal. An unqualified one would enter this
            // class's goal() again and replay the jump and the pages.
            GameScene::goal(goalPiece);
            break;
        default: endOfScript(); break;
    }
}

// Builds the text as a chain in which each part is placed from the bounding box of the one before,
// then sets the claw game's picture to its right. Moving or resizing the first picture therefore
// shifts everything else.
void Tutorial6::clawGamePage()
{
    if (!messagePopup) return;
    messagePopup->removeChildByTag(kTutorialMessageTag, true);
    removeAllTargets(lightingNode);
    const Rect r = frameBox();
    Node* group = Node::create();
    // The parts hang under one tagged node, so the next page removes them all with a single call.
    group->setTag(kTutorialMessageTag);
    messagePopup->addChild(group);

    // The message runs round the number of paw pads a play costs.
    Sprite* a = Sprite::create("mongon209.png");
    Sprite* b = Sprite::create("mongon210.png");
    Sprite* d = Sprite::create("mongon211.png");
    Sprite* e = Sprite::create("mongon212.png");
    tavishe::ScoreLabel* cost = tavishe::ScoreLabel::createWithFormat("stageseigen_count_number.png", "%d", '.', 13);
    // If one part fails to load none is added, as the later positions depend on the earlier ones;
    // the page can still be touched away.
    if (!a || !b || !d || !e || !cost) {
        devLog("lesson 6: a picture of the claw-game page does not load");
    } else {
        // In a 400 by 400 frame at (0, 0) this is (110, 220).
        a->setPosition(Point(static_cast<float>(r.origin.x + 0.275 * r.size.width),
                             static_cast<float>(r.origin.y + 0.55 * r.size.height)));
        const Rect ab = a->boundingBox();
        // Anchored by its top left corner, it hangs directly below the first picture, flush with
        // its left edge.
        b->setAnchorPoint(Point(0, 1));
        b->setPosition(Point(ab.getMinX(), ab.getMinY()));
        const Rect bb = b->boundingBox();
        cost->setString("30");
        // The number follows on the same line, centred on the height of the picture before it.
        cost->setAnchorPoint(Point(0, 0.5f));
        cost->setPosition(Point(bb.getMaxX(), bb.getMidY()));
        const Rect cb = cost->boundingBox();
        // The picture after the number stands on the number's lower edge.
        d->setAnchorPoint(Point(0, 0));
        d->setPosition(Point(cb.getMaxX(), cb.getMinY()));
        e->setAnchorPoint(Point(0, 1));
        // A new line: back to the first picture's left edge, below the line that holds the number.
        e->setPosition(Point(ab.getMinX(), d->boundingBox().getMinY()));
        for (Node* n : {static_cast<Node*>(a), static_cast<Node*>(b), static_cast<Node*>(cost), static_cast<Node*>(d),
                        static_cast<Node*>(e)})
            group->addChild(n);
    }
    messagePopup->show(nullptr, true);  // still up: refused
    startTouchGate();

    const Size s = snapshotSize();
    if (Sprite* picture = snapshot(SceneFlow::clawGamePicture(),
                                   Point(s.width * 0.5f, CCPScaleUtil::yWithScale(128) + CCPScaleUtil::yWithScale(0)))) {
        picture->setAnchorPoint(Point(0, 0.5f));
        // The box is in the group's coordinates, which match the popup's because the group is
        // neither moved nor scaled.
        const Rect ab = a ? a->boundingBox() : Rect();
        picture->setPosition(
            Point(ab.getMaxX() + CCPScaleUtil::xWithScale(70), ab.getMidY() - CCPScaleUtil::yWithScale(15)));
        // A tag of its own, because the picture is a child of the popup and not of the text group.
        picture->setTag(kTutorialSecondMessageTag);
        messagePopup->addChild(picture);
    }
}

// Mirrors the claw game page: the message sits right of centre and the snapshot to its left. Both
// tags are cleared first, since the previous page left a text group and a picture.
void Tutorial6::catRoomPage()
{
    if (!messagePopup) return;
    messagePopup->removeChildByTag(kTutorialMessageTag, true);
    messagePopup->removeChildByTag(kTutorialSecondMessageTag, true);
    removeAllTargets(lightingNode);
    Sprite* message = addMessagePicture("mongon152.png", 0.65f, 0.5f);
    if (message) message->setTag(kTutorialMessageTag);
    messagePopup->show(nullptr, true);  // still up: refused
    startTouchGate();

    const Size s = snapshotSize();
    if (Sprite* picture = snapshot(SceneFlow::catRoomPicture(), Point(s.width * 0.5f, s.height * 0.5f))) {
        const Rect m = message ? message->boundingBox() : Rect();
        // Anchored at its right edge, so the gap holds whatever the picture's width: with the
        // message's left edge at 300 and a scale of 1, the picture ends at 285.
        picture->setAnchorPoint(Point(1, 0.5f));
        picture->setPosition(Point(m.getMinX() - CCPScaleUtil::xWithScale(15), m.getMidY()));
        picture->setTag(kTutorialSecondMessageTag);
        messagePopup->addChild(picture);
    }
}

// Shows a message left of centre with a cat beside it, whose picture name comes from the cat
// table. The touch gate starts before the lookup, so a missing picture does not hold the lesson
// up.
void Tutorial6::catPage()
{
    if (!messagePopup) return;
    messagePopup->removeChildByTag(kTutorialMessageTag, true);
    messagePopup->removeChildByTag(kTutorialSecondMessageTag, true);
    removeAllTargets(lightingNode);
    Sprite* message = addMessagePicture("mongon153.png", 0.325f, 0.5f);
    if (message) message->setTag(kTutorialMessageTag);
    messagePopup->show(nullptr, true);  // still up: refused
    startTouchGate();

    Dictionary* mike = getVezuDictForVezuID("mike");
    auto* image = mike ? dynamic_cast<String*>(mike->objectForKey("image")) : nullptr;
    Sprite* cat = Sprite::create(image ? image->getCString() : "");
    if (!cat) {
        devLog("lesson 6: no picture of the cat \"mike\"");
        return;
    }
    const Rect m = message ? message->boundingBox() : Rect();
    cat->setAnchorPoint(Point(0, 0.5f));
    // Scaled about the left middle anchor, so the cat's edge stays against the message.
    cat->setScale(0.8f);
    cat->setPosition(Point(m.getMaxX() + CCPScaleUtil::xWithScale(0), m.getMidY()));
    cat->setTag(kTutorialSecondMessageTag);
    messagePopup->addChild(cat);
}

// Draws a screen that is not part of the running scene into a texture and returns it as a sprite,
// or null without a screen or a texture. The position is the screen's centre inside the small
// picture, and the screen is altered for good, so it must not be shown afterwards.
Sprite* Tutorial6::snapshot(Layer* screen, const Point& position)
{
    if (!screen) return nullptr;
    // Holds the screen until the function returns, through the removals and the drawing.
    Ref<Layer> keep(screen);
    // Makes the position mean the layer's centre, so the scaling below shrinks it about that
    // point.
    screen->ignoreAnchorPointForPosition(false);
    screen->setAnchorPoint(Point(0.5f, 0.5f));
    screen->setPosition(position);
    // The screen never enters through a scene, so this is called by hand; onExit below is its
    // counterpart.
    screen->onEnterTransitionDidFinish();
    // Drawn upside down, as the render texture's picture is read.
    screen->setScale(0.25f);
    // Turns the vertical scale from 0.25 to -0.25 and leaves the horizontal one alone.
    screen->setScaleY(-screen->getScaleY());
    // No popup or button in the picture.
    Ref<Array> nodes(tavishe::getAllNodesFromRoot(screen));
    if (nodes)
        for (Object* o : *nodes)
            if (dynamic_cast<tavishe::SimplePopup*>(o) || dynamic_cast<MenuItem*>(o))
                static_cast<Node*>(o)->removeFromParentAndCleanup(true);

    const Size s = snapshotSize();
    // At a scale of 1 this is 160 by 225; fractions of a pixel are cut off at other scales.
    RenderTexture* texture = RenderTexture::create(static_cast<int>(s.width), static_cast<int>(s.height),
                                                   PixelFormat::RGBA8888);
    Sprite* picture = nullptr;
    if (texture) {
        texture->begin();
        screen->visit();
        tavishe::renderTexture_endAndCache(texture, false, false, false);
        picture = Sprite::createWithTexture(texture->getTexture());
    }
    // Runs after the drawing, and also when no texture could be made.
    screen->onExit();
    return picture;
}
