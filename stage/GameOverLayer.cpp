/*
 * Lays out the popup for a lost stage and puts its three buttons into one menu. The offer text is
 * assembled from separate pictures and digit labels, each placed from the box of an earlier one,
 * so moving or resizing one shifts those that follow. The button tags are all this code attaches
 * to a choice; no life or catnip is spent here.
 */
#include "stage/GameOverLayer.h"

#include "core/Globals.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/base/Array.h"
#include "engine/menus/Menu.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupframe::addPicture;
using popupframe::place;
using popupparts::at;
using tavishe::CCPScaleUtil;

GameOverLayer::~GameOverLayer() = default;

bool GameOverLayer::init()
{
    if (!SimplePopup::init()) return false;
    Sprite* background = popupframe::addFrame(this, "big_pop.png");
    const Rect B(0, 0, background->getContentSize().width, background->getContentSize().height);
    const Point centre(0.5f, 0.5f);
    addPicture(background, "mongon62.png", centre, at(B, 0.5f, 0.8f));
    const Rect C = addPicture(background, "item_kakin_matatabi1.png", Point(0.5f, 1), at(B, 0.16f, 0.7f))->boundingBox();

    // "Continue for 9 catnip" / "with twice the moves (time)"
    const float five = CCPScaleUtil::xWithScale(5, true);
    const Rect D = addPicture(this, "mongon176.png", Point(0, 0), Point(C.getMaxX() + five, C.getMidY()))->boundingBox();
    // This 9 and the 2 below are only drawn. The price and the factor that take effect are passed
    // elsewhere, so a change must be made in both places.
    const Rect E = place(this, popupparts::digitLabel("stageseigen_count_number.png", "9"), Point(0, 0.5f), Point(D.getMaxX(), D.getMidY()))->boundingBox();
    addPicture(this, "mongon186.png", Point(0, 0), Point(E.getMaxX(), E.getMinY()));
    // Starts the second row under the left edge of the first; only this picture depends on the
    // kind of limit.
    const Rect G = addPicture(this, isStageTypeTimeLimit ? "mongon187.png" : "mongon190.png", Point(0, 1),
                              Point(D.getMinX(), D.getMinY()))
                       ->boundingBox();
    const Rect H = place(this, popupparts::digitLabel("stageseigen_count_number.png", "2"), Point(0, 0.5f), Point(G.getMaxX(), G.getMidY()))->boundingBox();
    const Rect I = addPicture(this, "mongon188.png", Point(0, 0), Point(H.getMaxX(), H.getMinY()))->boundingBox();
    addPicture(this, "mongon189.png", Point(0, 0), Point(I.getMaxX(), I.getMinY()));

    Node* retry = popupframe::button(this, "retry_btn.png", kRetry);
    Node* back = popupframe::button(this, "map_modoru_btn.png", kBackToMap);
    Node* resume = popupframe::button(this, "matatabi_tukau_btn.png", kContinue);
    // This order sets the places on screen, with the closing nullptr ending the list; the array
    // below only gathers the same buttons for the menu.
    tavishe::alignItemsVerticallyWithPadding(at(B, 0.5f, 0.35f), CCPScaleUtil::xWithScale(20, true), resume, retry,
                                             back, nullptr);
    Array* items = Array::create();
    items->addObject(retry);
    items->addObject(back);
    items->addObject(resume);
    addPopupMenu(this, items, popupframe::kMenuPriority);
    return true;
}

void GameOverLayer::onExit() { SimplePopup::onExit(); }

// Holds a reference to the layer across the base call, then switches the menu off, so it does not
// take presses as the showing starts.
void GameOverLayer::showStart(Object* boxedDuration)
{
    Ref<GameOverLayer> self(this);
    SimplePopup::showStart(boxedDuration);
    if (Menu* buttons = getMenu()) buttons->setEnabled(false);
}
