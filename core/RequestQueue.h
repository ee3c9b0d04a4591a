#pragma once
// The global request queue `httpReqestQueue` and its protocol, which every screen that changes
// the record follows: save the user info, queue the rebuilt pending request, send the head with
// the screen as the reply target, and on the reply install, dequeue, unsave and send the next.

#include "engine/base/Object.h"

namespace engine {
class HttpRequest;
class HttpResponse;
}  // namespace engine

class CCDictionaryNoCheat;

// Appends the request to `httpReqestQueue` (made when missing); a request already queued is not
// added twice. The queue holds at most one unsent "update_user_info": a newer one takes the
// place of the unsent one. Unsent means not in flight or waiting in VeskHttpClient.
void enqueueHttpRequest(engine::HttpRequest* request);

// Saves the user info as the pending update and queues the rebuilt request (steps 1 and 2).
// Nothing without a user info.
void saveAndQueueUserInfo();

// When the queue's head is a request: makes target/selector its reply target, sends it through
// VeskHttpClient and, with postLoading, posts notificationName_showLoadingSprite. True when sent.
bool sendHttpRequestQueueHead(engine::Object* target, engine::SelHttpResponse selector, bool postLoading = true);

// The record of a good reply: transfer done, HTTP 200, no error text, and a body that is a JSON
// array whose first element is an object. Null for anything else.
CCDictionaryNoCheat* userRecordFromResponse(engine::HttpResponse* response);

// Whether an "update_user_info" other than `answered` waits: in the queue, or saved with another body.
bool isNewerUserInfoUpdateWaiting(engine::HttpRequest* answered);

// The reply step of the protocol. A failure (an error reply, or an "update_user_info" reply
// without a record) posts notificationName_showNetworkErrorPopup and keeps the request queued
// and saved. A success installs the returned record unless a newer update waits, removes the
// request from the queue and its saved copy (same body only), then sends the next head with the
// same target, or posts notificationName_dismissLoadingSprite when the queue is empty.
// True on success.
bool handleHttpRequestQueueReply(engine::HttpResponse* response, engine::Object* target,
                                 engine::SelHttpResponse selector);
