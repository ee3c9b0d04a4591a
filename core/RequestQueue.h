#pragma once
// The global request queue `httpReqestQueue` and the one reply path of the game server, which
// every screen that sends the queue uses: save the user info, queue the rebuilt pending
// request, send the head. On each reply the shared step installs the record, takes the request
// out of the queues and its saved copy out of the file, and sends the next head; the screen
// that sent adds only its own tags' steps, through its hook.

#include <string>

#include "engine/base/Object.h"

namespace engine {
class Array;
class HttpRequest;
class HttpResponse;
}  // namespace engine

class CCDictionaryNoCheat;

constexpr const char* kGetUserInfoTag = "get_user_info";
// The update sent after the offer wall closed: unsaved, its reply brings the server's record
// with what the wall credited, installed like an update's.
constexpr const char* kUpdateAfterTapjoyTag = "update_user_info_after_tapjoy";

// Appends the request to `httpReqestQueue` (made when missing); a request already queued is not
// added twice. The queue holds at most one unsent "update_user_info": a newer one takes the
// place of the unsent one. Unsent means not in flight or waiting in VeskHttpClient.
void enqueueHttpRequest(engine::HttpRequest* request);

// Saves the user info as the pending update and queues the rebuilt request. Nothing without a
// user info.
void saveAndQueueUserInfo();

// The record of a good reply: transfer done, HTTP 200, no error text, and a body that is a JSON
// array whose first element is an object. Null for anything else.
CCDictionaryNoCheat* userRecordFromResponse(engine::HttpResponse* response);

// Whether an "update_user_info" other than `answered` waits: in the queue, or saved with another body.
bool isNewerUserInfoUpdateWaiting(engine::HttpRequest* answered);

// ---- the reply path -------------------------------------------------------------------------

// A good reply as the shared step hands it to a screen's steps.
struct QueueReply {
    engine::HttpRequest* request = nullptr;
    engine::HttpResponse* response = nullptr;
    // The player's record of a record reply ("update_user_info" and the one after the offer
    // wall, a "get_user_info" with a body), else null.
    CCDictionaryNoCheat* record = nullptr;
    // Whether the shared step made it the user info: an update's record is kept out while a
    // newer update waits, since the local user info already holds that newer change.
    bool installed = false;

    std::string tag() const;
    // The reply's bytes as text.
    std::string body() const;
};

// A screen's judgement of a good reply of its own tag, before the shared step changes anything.
enum class QueueReplyCheck {
    Go,      // the shared step goes on
    Failed,  // the body lacks what the tag needs: a failed reply, kept queued and saved
    Left,    // the screen moved the game elsewhere: the request leaves the queues, nothing more
};

using SelQueueReplyCheck = QueueReplyCheck (engine::Object::*)(QueueReply&);
using SelQueueReplyStep = void (engine::Object::*)(QueueReply&);
using SelQueueReplyFailed = bool (engine::Object::*)(QueueReply&);
template <class T> SelQueueReplyCheck queueSel(QueueReplyCheck (T::*m)(QueueReply&)) { return static_cast<SelQueueReplyCheck>(m); }
template <class T> SelQueueReplyStep queueSel(void (T::*m)(QueueReply&)) { return static_cast<SelQueueReplyStep>(m); }
template <class T> SelQueueReplyFailed queueSel(bool (T::*m)(QueueReply&)) { return static_cast<SelQueueReplyFailed>(m); }

// What a screen adds to the path, for the tags it sends; every step may be left out. The steps
// are member functions of `screen`.
struct RequestQueueHook {
    // The hook runs only while this node is running. A reply that comes after the screen left
    // is left alone: the request stays queued and saved, and the next screen sends it again.
    engine::Node* screen = nullptr;
    // Before anything changes.
    SelQueueReplyCheck check = nullptr;
    // After the record is installed, before the request leaves the queues.
    SelQueueReplyStep step = nullptr;
    // A failed reply, after the classifier posted its own notification: true when the screen
    // reported it; otherwise the path posts notificationName_showNetworkErrorPopup.
    SelQueueReplyFailed failed = nullptr;
    // Nothing is left to send; notificationName_dismissLoadingSprite has been posted.
    engine::SelCall drained = nullptr;
    // Requests sent before those of httpReqestQueue (the title's boot queue).
    engine::Array* frontQueue = nullptr;
};

// Sends the head (frontQueue's first request, else httpReqestQueue's) through VeskHttpClient,
// with the path as its reply target, and makes the hook the one the replies run from now on.
// A head already on its way (an earlier screen sent it) is not sent again, as one request
// object goes out once, but its reply runs this hook. With postLoading it posts
// notificationName_showLoadingSprite, now and with every next head the path sends for the hook.
// The head, or null when nothing waits.
engine::HttpRequest* sendHttpRequestQueueHead(const RequestQueueHook& hook, bool postLoading = true);

// The shared reply step, for every request the path sent, in this order:
// 1. While the hook's screen is not running the reply is left alone (false).
// 2. An error reply, or a record reply without a record, fails: the hook's `failed` or the
//    network-error popup; the request stays queued and saved (false). The path then holds no
//    hook until a screen sends again, as it does after its last reply and when a screen left.
// 3. The hook's `check`; then the record is installed (an update's only when no newer update
//    waits); then the hook's `step`.
// 4. The request leaves the front queue and httpReqestQueue, and its saved copy the file: only
//    an entry with the request's very body, so a newer save of the same tag stays. Where a
//    screen removes the saved request of a tag after a good reply (removeSavedHttpRequest(tag,
//    flag)), it leaves that to this step: removing every entry of the tag would drop a newer
//    saved change.
// 5. The next head goes out with the same hook; with none left it posts
//    notificationName_dismissLoadingSprite and runs the hook's `drained`.
bool handleHttpRequestQueueReply(engine::HttpResponse* response);

// Forgets the hook the replies run (VeskHttpClient::destroyInstance: its requests are gone).
void dropHttpRequestQueueHook();
