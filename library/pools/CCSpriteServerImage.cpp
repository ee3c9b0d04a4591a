/*
 * Downloads a picture over HTTP and turns the sprite into it. Both create functions end in
 * initWithHttpRequest(), which keeps the request; sendRequest() hands it to the shared client with
 * gotImage() as the callback, and gotImage() decodes the body into an image, then a texture, then
 * the sprite's own picture. The selector and its target must be set before the reply arrives,
 * since gotImage() reads them once and then lets the target go.
 */
#include "library/pools/CCSpriteServerImage.h"

#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

CCSpriteServerImage* CCSpriteServerImage::createWithURL(const std::string& url, bool sendNow)
{
    return engine::createAutoreleased<CCSpriteServerImage>(&CCSpriteServerImage::initWithURL, url, sendNow);
}

CCSpriteServerImage* CCSpriteServerImage::createWithHttpRequest(engine::HttpRequest* request, bool sendNow)
{
    return engine::createAutoreleased<CCSpriteServerImage>(&CCSpriteServerImage::initWithHttpRequest, request,
                                                           sendNow);
}

CCSpriteServerImage::~CCSpriteServerImage()
{
    engine::safeRelease(m_selectorTarget);
    engine::safeRelease(m_request);
}

bool CCSpriteServerImage::initWithURL(const std::string& url, bool sendNow)
{
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(url);
    return initWithHttpRequest(request, sendNow);
}

bool CCSpriteServerImage::initWithHttpRequest(engine::HttpRequest* request, bool sendNow)
{
    if (!request || !engine::Sprite::init()) return false;
    engine::assignRetained(m_request, request);
    if (sendNow) sendRequest();
    return true;
}

void CCSpriteServerImage::setSelectorTarget(engine::Object* target) { engine::assignRetained(m_selectorTarget, target); }

void CCSpriteServerImage::sendRequest()
{
    if (!m_request) return;
    m_request->setRequestType(engine::HttpRequest::kHttpGet);
    // The request holds this sprite until it dies, so the reply always finds it.
    m_request->setResponseCallback(this, engine::sel(&CCSpriteServerImage::gotImage));
    // gotImage() drops a reply whose request has an empty tag, so the tag has to be set before
    // sending.
    m_request->setTag(std::to_string(getID()));
    engine::HttpClient::getInstance()->send(m_request);
}

void CCSpriteServerImage::cancelRequest()
{
    if (!m_request) return;
    m_request->setUrl("");
    m_request->setRequestType(engine::HttpRequest::kHttpUnknown);
    // For a request already on its way: gotImage() sees the flag and drops the reply without
    // calling the selector.
    m_canceled = true;
}

void CCSpriteServerImage::gotImage(engine::HttpClient*, engine::HttpResponse* response)
{
    engine::Ref<CCSpriteServerImage> keep(this);  // the selector may drop the last other holder
    if (!response || m_canceled || !response->getHttpRequest() || response->getHttpRequest()->getTag().empty()) {
        engine::safeRelease(m_request);
        return;
    }
    // An error page is not a picture: only a successful reply is decoded.
    const std::vector<char>& body = response->getResponseData();
    if (response->isSucceed() && !body.empty()) {
        auto image = engine::adoptRef(new engine::Image());
        if (image->initWithImageData(body.data(), body.size())) {
            auto texture = engine::adoptRef(new engine::Texture());
            if (texture->initWithImage(image.get())) {
                engine::VolatileTextures::addImage(texture.get(), image.get());
                // The sprite is initialised a second time, now with the picture. If any step above
                // fails, it stays the empty sprite it was.
                initWithTexture(texture.get());
            }
        }
    }
    // Called once, picture or not.
    engine::Object* target = m_selectorTarget;
    engine::SelCallN selector = m_selector;
    // The member's reference moves to the local one, so a selector that sets a new target on this
    // sprite does not have that one released below.
    m_selectorTarget = nullptr;
    if (target && selector) (target->*selector)(this);
    engine::safeRelease(target);
    engine::safeRelease(m_request);
}
