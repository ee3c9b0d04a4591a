/*
 * Fetches the logged-in player's friend list and pictures for a popup and caches the pictures for
 * the process. fbFriends sends the list request, and friendFinished files the records by picture
 * address and then hands the list to onGotFriendLst. getFriendImage answers from the image cache
 * or by a download, and both roads end in onIconTextureCreated with the friend's record, so the
 * list must have arrived before pictures are asked for. The two caches are shared by all popups,
 * and on return to the foreground FriendTextureCreator refills the textures from the cached
 * images.
 */
#include "core/facebook/FriendLstPopup.h"

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "engine/actions/ActionInstant.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture.h"
#include "library/data/HttpResponseUtils.h"
#include "library/data/StringUtils.h"

namespace {

engine::Dictionary* s_friendImageCache = nullptr;    // picture address -> image
engine::Dictionary* s_friendTextureCache = nullptr;  // image id -> texture

// Only code that stores goes through this creator. Readers test the pointer itself, so a mere
// lookup never makes an empty cache.
engine::Dictionary* imageCache()
{
    if (!s_friendImageCache) s_friendImageCache = new engine::Dictionary();
    return s_friendImageCache;
}

engine::Dictionary* textureCache()
{
    if (!s_friendTextureCache) s_friendTextureCache = new engine::Dictionary();
    return s_friendTextureCache;
}

// Made at load and kept for the process.
FriendTextureCreator* const s_friendTextureCreator = new FriendTextureCreator();

}  // namespace

// Null until the first downloaded picture has been stored, so callers must check.
engine::Dictionary* FriendLstPopup::getFriendImageCache()
{
    return s_friendImageCache;
}

engine::Dictionary* FriendLstPopup::getFriendTextureCache()
{
    return s_friendTextureCache;
}

engine::Color3B FriendLstPopup::getFontColor()
{
    return fontColorCommon;
}

// The reply handlers test this first, since an answer can arrive when the popup is already closing
// or off the stage.
bool FriendLstPopup::isLive() const
{
    return getIsShowing() && isRunning();
}

// The caller owns the returned dictionary and must release it, as fbFriends does. If the width's
// text is "100", the fields become "first_name,last_name,picture.width(100).height(100)"; with
// isFriendIconIsMyVezu set, no picture is asked for.
engine::Dictionary* FriendLstPopup::createFriendsParameters()
{
    std::string fields = "first_name,last_name";
    if (!isFriendIconIsMyVezu) {
        const std::string s = std::to_string(iconSizeWidth);
        fields += ",picture.width(" + s + ").height(" + s + ")";
    }
    engine::Dictionary* parameters = new engine::Dictionary();
    parameters->setObject(engine::String::create(fields), "fields");
    parameters->setObject(engine::String::create(std::to_string(getFriendsLimit())), "limit");
    return parameters;
}

// Does nothing while logged out. Without an "id" in the "me" record, the path is built with empty
// text for the user.
void FriendLstPopup::fbFriends(engine::Object*)
{
    VeskFacebookAgent* agent = VeskFacebookAgent::getInstance();
    if (!agent->isLogIn()) return;
    engine::Dictionary* parameters = createFriendsParameters();
    const engine::String* me = engine::objectForKeyAs<const engine::String>(dictionaryFBMe, "id");
    const std::string path = tavishe::string_replace(friendsGraphPath, "{user-id}", me ? me->str() : std::string());
    agent->sendRequest(VeskFacebookAPIRequest::create(path.c_str(), parameters, this,
                                                      veskfb_selector(&FriendLstPopup::friendFinished)));
    parameters->release();
}

// A friend without picture data is left out of the map but stays in the array given to
// onGotFriendLst. When two friends share an address, the later record replaces the earlier one. A
// reply without a "data" array ends here, and the hook is not called.
void FriendLstPopup::friendFinished(VeskFacebookResponse* response)
{
    if (!response || !isLive()) return;
    engine::Dictionary* graph = response->getJsonDictionary();
    auto* friends = engine::objectForKeyAs<engine::Array>(graph, "data");
    if (!friends) return;
    for (engine::Object* o : *friends) {
        if (!o) break;
        auto* record = dynamic_cast<engine::Dictionary*>(o);
        auto* picture = engine::objectForKeyAs<engine::Dictionary>(record, "picture");
        auto* data = engine::objectForKeyAs<engine::Dictionary>(picture, "data");
        if (!data) continue;
        const engine::String* url = engine::objectForKeyAs<const engine::String>(data, "url");
        if (!friendsByPictureUrl) friendsByPictureUrl = engine::adoptRef(new engine::Dictionary());
        friendsByPictureUrl->setObject(record, url ? url->str() : std::string());
    }
    // Comes after the loop because a picture asked for from this hook needs its record in the map.
    onGotFriendLst(friends);
}

void FriendLstPopup::onGotFriendLstWithDelayTime(engine::Object* object)
{
    if (auto* response = dynamic_cast<VeskFacebookResponse*>(object)) friendFinished(response);
}

// The tag travels with the request and comes back unchanged in onIconTextureCreated, so the
// subclass can tell which icon the picture is for. A null tag or an empty address is ignored.
void FriendLstPopup::getFriendImage(const char* url, const char* tag)
{
    if (!tag || !url || !*url) return;
    // A cached answer never enters pendingImageRequests, so dismiss has nothing to cancel for it.
    if (s_friendImageCache && s_friendImageCache->objectForKey(url)) {
        engine::Dictionary* info = engine::Dictionary::create();
        info->setObject(engine::String::create(url), "url");
        info->setObject(engine::String::create(tag), "tag");
        // Answered on a later frame, like a download.
        runAction(engine::CallFuncO::create(this, engine::sel(&FriendLstPopup::createIconTextureFromCache), info));
        return;
    }
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setUrl(url);
    request->setRequestType(engine::HttpRequest::kHttpGet);
    request->setTag(tag);
    request->setResponseCallback(this, engine::sel(&FriendLstPopup::gotImage));
    engine::HttpClient::getInstance()->send(request);
    if (!pendingImageRequests) pendingImageRequests = engine::adoptRef(new engine::Array());
    // Membership in this list is what lets gotImage accept the reply, and dismiss walks it to
    // cancel.
    pendingImageRequests->addObject(request);
}

void FriendLstPopup::gotImage(engine::HttpClient*, engine::HttpResponse* response)
{
    if (!response || !isLive()) return;
    engine::HttpRequest* request = response->getHttpRequest();
    // An abandoned download (dismissed while in flight) is no longer pending.
    if (!pendingImageRequests || !pendingImageRequests->containsObject(request)) return;
    // A copy, because the address is still needed after the request has left the pending list.
    const std::string url = request->getUrl();
    engine::Image* image = tavishe::getResponseDataImage(response);
    auto* texture = new engine::Texture();
    texture->initWithImage(image);
    engine::Dictionary* record =
        engine::objectForKeyAs<engine::Dictionary>(friendsByPictureUrl.get(), url);
    // Holds the record through the hook, which could otherwise lose it if the map is dropped
    // meanwhile. The members are tested again below for the same reason.
    engine::Ref<engine::Dictionary> keepRecord(record);
    onIconTextureCreated(request->getTag().c_str(), texture, record);
    imageCache()->setObject(image, url);
    // Keyed by the image's id, so the caches chain: an address leads to, say, image 7, and key 7
    // leads to its texture. FriendTextureCreator relies on this link.
    textureCache()->setObject(texture, static_cast<int>(image->getID()));
    // The caches keep their own references; these two releases give up the ones held here.
    image->release();
    texture->release();
    if (pendingImageRequests) pendingImageRequests->removeObject(request);
    if (friendsByPictureUrl) friendsByPictureUrl->removeObjectForKey(url);
}

// Runs a frame or more after getFriendImage, so everything is looked up again, and the call ends
// silently if the record or image has gone by then.
void FriendLstPopup::createIconTextureFromCache(engine::Object* object)
{
    auto* info = dynamic_cast<engine::Dictionary*>(object);
    const engine::String* url = engine::objectForKeyAs<const engine::String>(info, "url");
    const engine::String* tag = engine::objectForKeyAs<const engine::String>(info, "tag");
    if (!url || !tag || !friendsByPictureUrl || !s_friendImageCache) return;
    auto* record = engine::objectForKeyAs<engine::Dictionary>(friendsByPictureUrl.get(), url->str());
    auto* image = engine::objectForKeyAs<engine::Image>(s_friendImageCache, url->str());
    if (!record || !image) return;
    auto* texture = new engine::Texture();
    texture->initWithImage(image);
    // Replaces any texture already stored for this image. The cache's reference keeps the new one
    // alive for the hook after the release below.
    textureCache()->setObject(texture, static_cast<int>(image->getID()));
    texture->release();
    onIconTextureCreated(tag->getCString(), texture, record);
}

void FriendLstPopup::dismiss()
{
    // Cancelled through the client: the worker may be reading these requests, so they are
    // left untouched. Their failed replies are no longer pending and are dropped.
    if (pendingImageRequests) {
        engine::HttpClient* client = engine::HttpClient::getInstance();
        // Cancelling comes before the list is emptied, while the list still holds the requests.
        for (engine::Object* o : *pendingImageRequests)
            if (auto* request = dynamic_cast<engine::HttpRequest*>(o)) client->cancel(request);
        pendingImageRequests->removeAllObjects();
    }
    dismiss(nullptr, true);
}

// Leaving the stage without dismiss cancels no download; with the pending list gone, gotImage
// drops the replies. Both containers are made again on demand.
void FriendLstPopup::onExit()
{
    tavishe::SimplePopup::onExit();
    pendingImageRequests = nullptr;
    friendsByPictureUrl = nullptr;
}

// ---- texture rebuild -----------------------------------------------------------------------

FriendTextureCreator::FriendTextureCreator()
{
    engine::NotificationCenter::getInstance()->addObserver(this, engine::sel(&FriendTextureCreator::create),
                                                           engine::kEventComeToForeground, nullptr);
}

FriendTextureCreator::~FriendTextureCreator()
{
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
}

void FriendTextureCreator::create(engine::Object*)
{
    // Until a first picture has been stored there is nothing to rebuild.
    if (!s_friendImageCache || !s_friendTextureCache) return;
    for (const engine::Dictionary::Entry& e : *s_friendImageCache) {
        auto* image = dynamic_cast<engine::Image*>(e.value);
        if (!image) continue;
        const int key = static_cast<int>(image->getID());
        auto* texture = engine::objectForKeyAs<engine::Texture>(s_friendTextureCache, key);
        // An existing texture object is refilled rather than replaced, so sprites that already
        // hold it show the picture again. Only an image with no texture gets a new object, which
        // the cache then owns.
        if (!texture) {
            texture = new engine::Texture();
            s_friendTextureCache->setObject(texture, key);
            texture->release();
        }
        // The old context's GL objects are gone; the texture takes a new one from the image.
        texture->initWithImage(image);
    }
}
