/*
 * Asks the server for news in showFinished and shows the reply as a scrolling column.
 * cbHttpRequest parses the JSON list into pendingInformation and builds rows until the column is
 * taller than the view; scrollViewDidScroll takes further rows from the front of that list, one at
 * a time, while the player drags. Both go through addOneInformationFromDict, whose pieces end in
 * addAnyNode, the one place that grows the content and lays it out. The background and the loading
 * sprite are found again by the tags set in init.
 */
#include "popups/InformationLayer.h"

#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/SavedRequests.h"
#include "core/VeskHttpClient.h"
#include "core/overlay/LoadingSprite.h"
#include "core/ui/CCMenuExt.h"
#include "core/ui/PopupBuilding.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCMenuItemButtons.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "popups/PopupFrame.h"
#include "popups/PopupParts.h"

using namespace engine;
using popupparts::xs;
using popupparts::ys;

namespace {

const Color3B kSpacerColour(0, 0, 0);

// A missing key or a value that is not a String gives an empty text, so a row with gaps is still
// shown.
const char* textOf(Dictionary* row, const char* key)
{
    auto* s = objectForKeyAs<String>(row, key);
    return s ? s->getCString() : "";
}

}  // namespace

CustomScrollView* CustomScrollView::create(const Size& viewSize)
{
    return createAutoreleased<CustomScrollView>(&CustomScrollView::initWithViewSize, viewSize,
                                                static_cast<Node*>(nullptr));
}

InformationLayer::~InformationLayer() { safeRelease(pendingInformation); }

bool InformationLayer::init()
{
    if (!SimplePopup::init()) return false;
    Sprite* background = popupframe::addFrame(this, "big_pop.png");
    background->setTag(kBackground);
    const Rect B = background->boundingBox();
    popupframe::addPicture(background, "info_mongon.png", Point(0.5f, 0.5f),
                           Point(B.getMinX() + 0.5f * B.size.width, B.getMinY() + 0.85f * B.size.height));
    LoadingSprite* loading = LoadingSprite::create();
    if (loading) {
        loading->setPosition(Point(B.getMidX(), B.getMidY()));
        addChild(loading, 0, kLoading);
    }
    Node* close = popupframe::button(this, "batu_btn.png", kClose);
    close->setPosition(Point(B.getMaxX() - xs(10), B.getMaxY() - ys(10)));
    Array* items = Array::create();
    items->addObject(close);
    addPopupMenu(this, items, popupframe::kMenuPriority);
    return true;
}

void InformationLayer::onExit()
{
    SimplePopup::onExit();
    safeRelease(pendingInformation);
}

void InformationLayer::showFinished()
{
    SimplePopup::showFinished();
    // Straight to the client: news is not part of the record, so it waits in no queue.
    HttpRequest* request = HttpRequest::create();
    request->setUrl(quilloryServerURL + "/get_information.php");
    request->setRequestType(HttpRequest::kHttpPost);
    const std::string body = "udid=" + UserDefault::getInstance()->getStringForKey("udid", "");
    request->setRequestData(body.data(), body.size());
    request->setTag("get_information");
    request->setResponseCallback(this, sel(&InformationLayer::cbHttpRequest));
    VeskHttpClient::getInstance()->send(request);
}

void InformationLayer::cbHttpRequest(HttpClient*, HttpResponse* response)
{
    // The reply can come after the popup was closed, when onExit has already dropped the list.
    if (!response || !isRunning()) return;
    if (isHttpResponseIsError(response, false)) {
        NotificationCenter::getInstance()->postNotification(notificationName_showNetworkErrorPopup);
        return;
    }
    const std::vector<char>& data = response->getResponseData();
    const std::string body(data.begin(), data.end());
    // An empty reply only ends the loading display: no scroll view is made and the badge counts
    // stay.
    if (body.empty()) {
        removeChildByTag(kLoading);
        return;
    }
    Node* background = getChildByTag(kBackground);
    const Size B = background->getContentSize();
    infoScrollView = CustomScrollView::create(Size(B.width * 0.85f, B.height * 0.7f));
    infoScrollView->setDirection(ScrollViewDirection::kVertical);
    infoScrollView->ignoreAnchorPointForPosition(false);
    infoScrollView->setAnchorPoint(Point(0.5f, 0));
    infoScrollView->setPosition(Point(B.width * 0.5f, ys(50)));
    infoScrollView->setTouchPriority(popupframe::kMenuPriority);
    infoScrollView->setDelegate(this);
    background->addChild(infoScrollView);
    infoScrollView->setContainer(Node::create());
    // The height begins at zero because addAnyNode adds each node's height to it.
    infoScrollView->setContentSize(Size(infoScrollView->getViewSize().width, 0));

    // Rows of the wrong kind are skipped; a body that is no list shows nothing and clears nothing.
    safeRelease(pendingInformation);
    pendingInformation = new Array();
    auto* rows = dynamic_cast<Array*>(tavishe2::CCJson::JSONObjectWithString(body));
    if (rows)
        for (Object* o : *rows)
            if (dynamic_cast<Dictionary*>(o)) pendingInformation->addObject(o);

    const float viewHeight = infoScrollView->getViewSize().height;
    // Fills until the column is taller than the view. With a view of 560 and rows of 200 it stops
    // after the third, at 600. A row leaves the list only after it is built, since the list may
    // hold its last reference.
    while (!pendingInformation->empty() && infoScrollView->getContentSize().height <= viewHeight) {
        addOneInformationFromDict(static_cast<Dictionary*>(pendingInformation->firstObject()));
        pendingInformation->removeObjectAtIndex(0);
    }
    // The offset moves the content's lower edge against the view's, so -(600 - 560) = -40 brings
    // the top of the column to the top of the view.
    infoScrollView->setContentOffset(Point(0, -(infoScrollView->getContentSize().height - viewHeight)), false);

    // A list counts as read even when it is empty. The total keeps only the other counter: 3 news
    // and 2 notifications leave 2.
    if (rows) {
        sceneBadgeNumber_information = 0;
        sceneBadgeNumber = sceneBadgeNumber_notification;
    }
    removeChildByTag(kLoading);
}

void InformationLayer::addOneInformationFromDict(Dictionary* row)
{
    if (!row) return;
    const std::string date = std::string("    ") + textOf(row, "display_date");
    addInformation(date.c_str(), fontColorCommonRed, ys(25));
    addInformation("\n", kSpacerColour, ys(12));
    addInformation(textOf(row, "body"), fontColorCommonGray, ys(25));
    addInformation("\n", kSpacerColour, ys(12));
    addLine();
}

void InformationLayer::addInformation(const char* text, const Color3B& colour, float fontSize)
{
    if (!text || !infoScrollView) return;
    auto* block = new tavishe::CCTextNode();
    const bool ok = block->init(text, infoScrollView->getViewSize().width, fontSize, 0,
                                tavishe::kHorizonalAlignmentLeft, colour);
    block->autorelease();
    if (ok) addAnyNode(block);
}

void InformationLayer::addLine() { addAnyNode(popupparts::spriteOrEmpty("tuchi_line.png")); }

void InformationLayer::addAnyNode(Node* node)
{
    if (!node || node->getParent() || !infoScrollView) return;
    Node* container = infoScrollView->getContainer();
    container->addChild(node);
    Size content = infoScrollView->getContentSize();
    content.height += node->boundingBox().size.height;
    infoScrollView->setContentSize(content);

    // A column hanging from the top of the content, the newest node at the bottom.
    float top = content.height;
    for (Object* o : *container->getChildren()) {
        auto* child = static_cast<Node*>(o);
        const Size s = child->boundingBox().size;
        const Point& a = child->getAnchorPoint();
        // Puts the node's left edge at 0 and its upper edge at top, whatever its anchor. All nodes
        // are placed anew each time because y counts from the bottom and the content has grown:
        // heights 100 and 40 with centred anchors give y 90 and 20.
        child->setPosition(Point(s.width * a.x, top - s.height * (1 - a.y)));
        top -= s.height;
    }
}

void InformationLayer::scrollViewDidScroll(ScrollView* view)
{
    if (!view || addingRow) return;
    // Undoes the setBounceable(false) of an earlier callback. addingRow is tested first, or the
    // callback caused by setContentOffset below would undo it at once.
    view->setBounceable(true);
    if (!view->isDragging() || !view->isTouchMoved()) return;
    if (!pendingInformation || pendingInformation->empty()) return;
    auto* row = dynamic_cast<Dictionary*>(pendingInformation->firstObject());
    if (!row) return;
    const Rect C = tavishe::getNodeWorldRect(view->getContainer());
    const Rect V = view->getViewRectInWorld();
    if (C.getMinY() < V.getMinY()) return;
    // The end of the list is in view: one more row, and what the player sees stays put.
    view->setBounceable(false);
    const float before = view->getContentSize().height;
    // The list may hold the last reference to the row, which is still needed after its removal.
    Ref<Dictionary> keep(row);
    pendingInformation->removeObjectAtIndex(0);
    addOneInformationFromDict(row);
    // A new row lifts the older ones by its height, so the offset goes down by the same amount:
    // content 600 and offset 0 become 800 and -200.
    const float added = view->getContentSize().height - before;
    const Point offset = view->getContentOffset();
    addingRow = true;
    view->setContentOffset(Point(offset.x, offset.y - added), false);
    addingRow = false;
}
