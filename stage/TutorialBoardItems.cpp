// Lesson 5: board items. A cat is dragged onto a lit board item, which acts as on any stage;
// then a two-page catalogue shows the four board items beside their explanations.

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/data/Log.h"
#include "engine/nodes/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/effects/CCLightingNode.h"
#include "library/popup/SimplePopup.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "stage/CutinLayer.h"
#include "stage/TileGroup.h"
#include "stage/Tutorials.h"

using namespace engine;
using tavishe::CCPScaleUtil;

namespace {

// Runs a ten-step script in which tutorialForIdx turns each step number into a change of the
// message popup, the highlights or the one movable cat, and the next number comes from a touch, a
// finished drag or a call to nextTutorial. The steps share messagePopup, whose pictures are found
// and replaced by tag, and lightingNode, which they empty before lighting anything new. The
// catalogue's two pages must run in order: the first builds the rows and loads itemCatalogMap, the
// second only refills those rows.
constexpr int kCatalogueTag = kTutorialSecondMessageTag;

void removeAllTargets(CCLightingNode* node)
{
    if (node) node->removeAllTargets();
}

}  // namespace

Scene* Tutorial5::scene() { return sceneHolding(new Tutorial5()); }

// Covers a scene destroyed while it still holds the catalogue map's reference; onExit gives it up
// earlier in the usual course.
Tutorial5::~Tutorial5() { safeRelease(itemCatalogMap); }

void Tutorial5::retry(Object*) { retryWith(scene()); }

void Tutorial5::onExit()
{
    TutorialAbstract::onExit();
    safeRelease(itemCatalogMap);
}

// The argument makes no difference during step 5: even the cut-in's clearSpotLight(true) is
// ignored then. The clear in step 6 works only because tutorialStep has left 5.
void Tutorial5::clearSpotLight(bool immediately)
{
    // Touches do not clear the board item's spotlight while the player is led to it.
    if (tutorialStep == 5) return;
    TutorialAbstract::clearSpotLight(immediately);
}

// The cut-in arrives through the same slot as the message popup, so its type tells them apart. The
// base handler runs for both and must stay outside the condition.
void Tutorial5::onSimplePopupShow(tavishe::SimplePopup* popup, float duration)
{
    // A board item's cut-in plays without the lesson's highlights and darkening.
    if (dynamic_cast<CutinLayer*>(popup)) {
        removeAllTargets(lightingNode);
        clearSpotLight(true);
    }
    TutorialAbstract::onSimplePopupShow(popup, duration);
}

void Tutorial5::tutorialForIdx(unsigned step)
{
    switch (step) {
        case 1: openMessage("mongon140.png"); break;
        case 2:
            dismissMessage();
            // The cat stands on (4, 2) but its arrow starts on (3, 2); the step is done when the
            // cat is left on (0, 2).
            dragStep(Point(4, 2), Point(3, 2), Point(0, 2));
            break;
        case 3: dragStep(Point(3, 3), Point(3, 3), Point(3, 0)); break;
        case 4:
            // The cat freed by step 3 would otherwise stay movable behind the message.
            disableAllTileGroup();
            changeMessage("mongon143.png");
            removeAllTargets(lightingNode);
            // Step 2 dismissed the popup, so changing its picture is not enough; it has to be
            // shown again.
            if (messagePopup) messagePopup->show(nullptr, true);
            break;
        case 5: boardItemStep(); break;
        case 6:
            removeAllTargets(lightingNode);
            clearSpotLight(true);
            disableAllTileGroup();
            // Leaves one second between the board item's step and the clean-up in step 7.
            runAction(Sequence::create(DelayTime::create(1), callNextTutorial(), nullptr));
            break;
        case 7:
            if (messagePopup) messagePopup->removeChildByTag(kTutorialMessageTag, true);
            removeAllTargets(lightingNode);
            // This step waits for nothing: it clears the old page and moves straight on to the
            // catalogue.
            nextTutorial();
            break;
        case 8: catalogue(true); break;
        case 9: catalogue(false); break;
        case 10:
            dismissMessage();
            dragStep(Point(0, 3), Point(0, 3), Point(6, 3));
            break;
        default: endOfScript(); break;
    }
}

// Does by hand what dragStep does for a plain drag, because the board item must be lit along with
// the cat, the arrow and the finger. A missing item or cat is logged and the rest of the hint
// still appears.
void Tutorial5::boardItemStep()
{
    dismissMessage();
    // Comes before the spotlights, which look the arrow and the finger up by tag, and makes (4,
    // 0), the board item's cell, the mission cell.
    setArrowWithCoord(Point(4, 3), Point(4, 0));
    if (!tileMap) return;
    shineASpotLightToNode(tileMap->getChildByTag(kTutorialArrowTag), -1, 0);
    TMXLayer* items = tileMap->layerNamed("item");
    if (Sprite* boardItem = items ? tavishe::tileAt(items, Point(4, 0), true) : nullptr) {
        shineASpotLightToNode(boardItem, -1, 0);
        // Emptied first so that the board item is the lighting node's only target.
        removeAllTargets(lightingNode);
        if (lightingNode) lightingNode->addTarget(boardItem);
    } else {
        devLog("lesson 5: no board item on (4, 0)");
    }
    if (TileGroup* piece = occupantAt(Point(4, 3))) {
        shineASpotLightToNode(piece->getDisplaySprite(), -1, 0);
        // Step 4 locked every cat; this frees only the one on (4, 3).
        piece->setIsNotMovable(false);
    } else {
        devLog("lesson 5: no cat on (4, 3)");
    }
    shineASpotLightToNode(tileMap->getChildByTag(kTutorialFingerTag), -1, 0);
}

// Finds the picture of a board item by the "name" property of its tile. Later matches replace
// earlier ones, so among duplicates the smallest y wins, then the largest x. Returns null when the
// map, the layer or the name is missing.
SpriteFrame* Tutorial5::catalogueFrame(const char* name)
{
    TMXLayer* layer = itemCatalogMap ? itemCatalogMap->layerNamed("stage_item") : nullptr;
    if (!layer) return nullptr;
    const Size size = itemCatalogMap->getMapSize();
    const int w = static_cast<int>(size.width);
    SpriteFrame* found = nullptr;
    for (int y = static_cast<int>(size.height) - 1; y >= 0; --y)
        for (int x = 0; x < w - 1; ++x) {
            const Point cell(x, y);
            if (!tavishe::compareTileProperty(layer, cell, "name", name)) continue;
            if (Sprite* tile = tavishe::tileAt(layer, cell, true)) found = tile->displayFrame();
        }
    return found;
}

void Tutorial5::catalogue(bool firstPage)
{
    if (!messagePopup) return;
    static const struct {
        const char* item;
        const char* text;
    } pages[2][2] = {{{"mouse", "mongon145.png"}, {"bed", "mongon146.png"}},
                     {{"box", "mongon147.png"}, {"sharpener", "mongon148.png"}}};

    Node* container = nullptr;
    if (firstPage) {
        messagePopup->removeChildByTag(kTutorialMessageTag, true);
        removeAllTargets(lightingNode);
        // Carrying the ordinary message tag lets the usual removal by tag take the heading away.
        if (Sprite* heading = addMessagePicture("mongon144.png", 0.5f, 0.75f)) heading->setTag(kTutorialMessageTag);
        container = Node::create();
        container->setTag(kCatalogueTag);
        messagePopup->addChild(container);
        const Rect r = frameBox();
        const float rowWidth = popupFrame ? popupFrame->getContentSize().width : 0;
        Array* rows = Array::create();
        for (int tag : {1, 2}) {
            Node* row = Node::create();
            row->setContentSize(Size(rowWidth, CCPScaleUtil::yWithScale(90)));
            row->setAnchorPoint(Point(0.5f, 0.5f));
            // Tags 1 and 2 are how the fill loop below finds the rows, on this page and the next.
            row->setTag(tag);
            container->addChild(row);
            rows->addObject(row);
        }
        // For a frame at (0, 0) measuring 400 by 400, the rows are aligned about (180, 150).
        tavishe::alignItemsVerticallyWithPadding(
            Point(static_cast<float>(r.origin.x + 0.45 * r.size.width), static_cast<float>(r.origin.y + 0.375 * r.size.height)),
            0, rows);
        safeRelease(itemCatalogMap);
        itemCatalogMap = TMXTiledMap::create("stage_item.tmx");
        // The second page reads the map in a later step, so it needs a reference that outlives
        // this call.
        if (itemCatalogMap) itemCatalogMap->retain();
        else devLog("lesson 5: \"stage_item.tmx\" does not load");
    } else {
        container = messagePopup->getChildByTag(kCatalogueTag);
    }
    // Without the first page's container there is nothing to fill, and the touch gate is not
    // started.
    if (!container) return;

    for (int i = 0; i < 2; ++i) {
        Node* row = container->getChildByTag(i + 1);
        if (!row) continue;
        // Takes out the first page's item and text before the second page's are added.
        row->removeAllChildrenWithCleanup(true);
        const auto& entry = pages[firstPage ? 0 : 1][i];
        Array* pair = Array::create();
        // A missing picture only leaves its place out; the row still gets its explanation.
        if (SpriteFrame* frame = catalogueFrame(entry.item))
            pair->addObject(Sprite::createWithSpriteFrame(frame));
        else
            devLog("lesson 5: no board item named \"%s\" in the catalogue", entry.item);
        if (Sprite* text = Sprite::create(entry.text)) pair->addObject(text);
        for (Object* o : *pair) row->addChild(static_cast<Node*>(o));
        const Size rs = row->getContentSize();
        tavishe::alignItemsHorizontallyWithPadding(Point(0.2f * rs.width, 0.5f * rs.height), CCPScaleUtil::xWithScale(10),
                                                   pair);
    }
    // The second page reuses the popup that is already up.
    if (firstPage) messagePopup->show(nullptr, true);
    startTouchGate();
}
