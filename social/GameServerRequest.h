#pragma once
// The friends screens' game-server requests and the reply check they share.

#include <string>

#include "core/GameServerRequest.h"
#include "engine/base/Object.h"

namespace engine {
class HttpRequest;
class HttpResponse;
class Node;
}  // namespace engine

// The core's game-server request whose reply goes to target's selector (the request holds the
// target); autoreleased.
engine::HttpRequest* createGameServerRequest(const std::string& file, const std::string& body, engine::Object* target,
                                             engine::SelHttpResponse selector);

// The body "udid=" and the player's udid (empty when none is stored).
std::string udidBody();

// The reply path every friends-screen popup and screen shares: false for a null reply or a
// receiver that left the running scene (errors included), and for an error reply after the
// classifier's own notice and notificationName_showNetworkErrorPopup. Otherwise true, with
// the request's tag.
bool acceptGameServerReply(engine::Node* receiver, engine::HttpResponse* response, std::string& tag);
