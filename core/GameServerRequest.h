#pragma once
// A game-server request: a POST to an endpoint file under the server base, tagged with the
// file's name without ".php", its body exactly as given.

#include <string>

namespace engine {
class HttpRequest;
}  // namespace engine

// Autoreleased.
engine::HttpRequest* createGameServerRequest(const std::string& file, const std::string& body);
