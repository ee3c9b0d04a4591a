#pragma once
// How the map's popups put themselves together: the frame that gives the popup its size, the
// buttons that hand their press to the popup's delegate, the button menu, and a picture placed
// by anchor and point.

#include "engine/base/Geometry.h"

namespace engine {
class Array;
class Node;
class Sprite;
}  // namespace engine

namespace tavishe {
class CCMenuItemElasticButton;
class SimplePopup;
}  // namespace tavishe

class CCMenuExt;

namespace popupframe {

// The touch priority of a popup's buttons: one step before the popup's own.
constexpr int kMenuPriority = -130;

// The frame picture, centred in the popup, whose size becomes the popup's content size.
engine::Sprite* addFrame(tavishe::SimplePopup* popup, const char* file);
// An elastic button on the picture of that file, whose press goes to the popup's delegate.
tavishe::CCMenuItemElasticButton* button(tavishe::SimplePopup* popup, const char* file, int tag);
// The picture of that file (an empty sprite when missing) added to the parent at the anchor
// and point.
engine::Sprite* addPicture(engine::Node* parent, const char* file, const engine::Point& anchor,
                           const engine::Point& position, int tag = -1);
// Sends the global request queue's head with the loading indicator up, the popup waiting on
// the replies: the shared reply path installs each record, drops each answered copy and sends
// the next head. Nothing when no request waits.
void sendQueueWaitingOn(tavishe::SimplePopup* popup);
// The node added to the parent at the anchor and point; returns it.
engine::Node* place(engine::Node* parent, engine::Node* node, const engine::Point& anchor,
                    const engine::Point& position);

}  // namespace popupframe
