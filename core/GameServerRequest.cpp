/*
 * Builds a tagged POST request for the caller to send.
 */
#include "core/GameServerRequest.h"

#include "core/Globals.h"
#include "engine/network/HttpRequest.h"

engine::HttpRequest* createGameServerRequest(const std::string& file, const std::string& body)
{
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(quilloryServerURL + "/" + file);
    request->setRequestType(engine::HttpRequest::kHttpPost);
    // A name without ".php" makes rfind give npos, so the whole name is the tag.
    request->setTag(file.substr(0, file.rfind(".php")));
    request->setRequestData(body.data(), body.size());
    return request;
}
