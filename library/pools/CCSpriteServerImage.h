#pragma once
// A sprite whose picture is downloaded over HTTP. The selector is called once the download is
// over, successful or not (not after a cancel); only a successful reply is decoded.

#include <string>

#include "engine/sprites/Sprite.h"

namespace engine {
class HttpClient;
class HttpRequest;
class HttpResponse;
}  // namespace engine

class CCSpriteServerImage : public engine::Sprite {
public:
    // The selector gets the sprite.
    static CCSpriteServerImage* createWithURL(const std::string& url, bool sendNow);
    static CCSpriteServerImage* createWithHttpRequest(engine::HttpRequest* request, bool sendNow);
    CCSpriteServerImage() = default;
    ~CCSpriteServerImage() override;

    // An empty sprite that keeps the request (retained); false for a null request.
    virtual bool initWithURL(const std::string& url, bool sendNow);
    virtual bool initWithHttpRequest(engine::HttpRequest* request, bool sendNow);

    // A GET with this sprite as the reply target and its id as the tag, through the engine's client.
    virtual void sendRequest();
    // The request, when it has not gone out yet, then fails at once; no callback follows.
    virtual void cancelRequest();
    virtual void gotImage(engine::HttpClient* client, engine::HttpResponse* response);

    engine::Object* getSelectorTarget() const { return m_selectorTarget; }
    // Retained until the callback.
    void setSelectorTarget(engine::Object* target);
    engine::SelCallN getSelector() const { return m_selector; }
    void setSelector(engine::SelCallN selector) { m_selector = selector; }
    engine::HttpRequest* getHttpRequest() const { return m_request; }
    bool getIsRequestCanceled() const { return m_canceled; }

protected:
    engine::Object* m_selectorTarget = nullptr;
    engine::SelCallN m_selector = nullptr;
    engine::HttpRequest* m_request = nullptr;
    bool m_canceled = false;
};
