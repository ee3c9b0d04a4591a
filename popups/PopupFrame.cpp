/*
 * Assembles the common parts of a popup: a frame that sets its size, buttons and pictures placed
 * on it, and the sending of queued requests. Pictures come from popupparts::spriteOrEmpty, so a
 * missing file still gives a node to position.
 */
#include "popups/PopupFrame.h"

#include "core/Globals.h"
#include "core/RequestQueue.h"
#include "core/ui/CCMenuExt.h"
#include "engine/base/Array.h"
#include "engine/network/HttpRequest.h"
#include "engine/sprites/Sprite.h"
#include "library/popup/SimplePopup.h"
#include "library/ui/CCMenuItemButtons.h"
#include "popups/PopupParts.h"

using namespace engine;

namespace popupframe {

// The popup takes the frame's size, so positions worked out from the frame also hold in the
// popup's own space.
Sprite* addFrame(tavishe::SimplePopup* popup, const char* file)
{
    Sprite* frame = popupparts::spriteOrEmpty(file);
    const Size size = frame->getContentSize();
    popup->setContentSize(size);
    frame->setPosition(Point(size.width * 0.5f, size.height * 0.5f));
    popup->addChild(frame);
    return frame;
}

tavishe::CCMenuItemElasticButton* button(tavishe::SimplePopup* popup, const char* file, int tag)
{
    tavishe::CCMenuItemElasticButton* item =
        tavishe::createCentredElasticButton(popupparts::spriteOrEmpty(file), popup, sel(&tavishe::SimplePopup::menu));
    item->setTag(tag);
    return item;
}

Sprite* addPicture(Node* parent, const char* file, const Point& anchor, const Point& position, int tag)
{
    Sprite* picture = popupparts::spriteOrEmpty(file);
    place(parent, picture, anchor, position);
    // The default of -1 leaves the sprite's tag untouched.
    if (tag != -1) picture->setTag(tag);
    return picture;
}

void sendQueueWaitingOn(tavishe::SimplePopup* popup)
{
    // An empty queue has no first object, so the cast gives null and nothing is sent.
    if (!httpReqestQueue || !dynamic_cast<HttpRequest*>(httpReqestQueue->firstObject())) return;
    RequestQueueHook hook;
    hook.screen = popup;
    sendHttpRequestQueueHead(hook);
}

Node* place(Node* parent, Node* node, const Point& anchor, const Point& position)
{
    node->setAnchorPoint(anchor);
    node->setPosition(position);
    parent->addChild(node);
    return node;
}

}  // namespace popupframe
