#include "social/GameServerRequest.h"

#include "core/Globals.h"
#include "engine/data/UserDefault.h"
#include "engine/network/HttpRequest.h"

engine::HttpRequest* createGameServerRequest(const std::string& file, const std::string& body, engine::Object* target,
                                             engine::SelHttpResponse selector)
{
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(quilloryServerURL + "/" + file);
    request->setRequestType(engine::HttpRequest::kHttpPost);
    request->setTag(file.substr(0, file.rfind(".php")));
    request->setRequestData(body.data(), body.size());
    request->setResponseCallback(target, selector);
    return request;
}

std::string udidBody()
{
    return "udid=" + engine::UserDefault::getInstance()->getStringForKey("udid", "");
}
