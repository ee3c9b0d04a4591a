/*
 * Ties a game-server request to its answer: one function adds the callback to the core's request,
 * another filters what reaches that callback, which then picks its branch by the tag.
 */
#include "social/GameServerRequest.h"

#include "core/GameServerRequest.h"
#include "core/Globals.h"
#include "core/SavedRequests.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Node.h"

engine::HttpRequest* createGameServerRequest(const std::string& file, const std::string& body, engine::Object* target,
                                             engine::SelHttpResponse selector)
{
    engine::HttpRequest* request = createGameServerRequest(file, body);
    request->setResponseCallback(target, selector);
    return request;
}

std::string udidBody()
{
    return "udid=" + engine::UserDefault::getInstance()->getStringForKey("udid", "");
}

bool acceptGameServerReply(engine::Node* receiver, engine::HttpResponse* response, std::string& tag)
{
    // Checked before the error test, so a popup that has gone raises no network notice.
    if (!response || !receiver || !receiver->isRunning()) return false;
    if (isHttpResponseIsError(response, false)) {
        engine::NotificationCenter::getInstance()->postNotification(notificationName_showNetworkErrorPopup, nullptr);
        return false;
    }
    // The tag is written only on the way to true; a response without its request gives an empty
    // one.
    tag = response->getHttpRequest() ? response->getHttpRequest()->getTag() : std::string();
    return true;
}
