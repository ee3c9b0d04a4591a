#pragma once
// The base of the popups that list the player's Facebook friends (ask friends, inbox, stage
// detail). It asks the Graph API for the friend list, indexes the friends by picture address,
// downloads pictures on request into a process-wide cache (one download per picture per run)
// and hands each picture to the subclass as a texture with the friend's record. While friends
// are shown by their chosen cat (`isFriendIconIsMyVezu`) no picture is asked for.

#include <string>

#include "engine/base/Geometry.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Array;
class Dictionary;
class HttpClient;
class HttpResponse;
class Texture;
}  // namespace engine

class VeskFacebookResponse;

class FriendLstPopup : public tavishe::SimplePopup {
public:
    using tavishe::SimplePopup::dismiss;

    virtual void fbFriends(engine::Object* sender);
    // Closes the popup (queued, no animation) and abandons its picture downloads.
    virtual void dismiss();
    virtual void getFriendImage(const char* url, const char* tag);
    virtual void friendFinished(VeskFacebookResponse* response);
    virtual void gotImage(engine::HttpClient* client, engine::HttpResponse* response);
    virtual void onGotFriendLst(engine::Array*) {}
    // The texture is new; the callee retains it if it keeps it.
    virtual void onIconTextureCreated(const char*, engine::Texture*, engine::Dictionary*) {}
    virtual unsigned getFriendsLimit() { return 5; }
    virtual engine::Color3B getFontColor();
    void onExit() override;

    void createIconTextureFromCache(engine::Object* info);
    void onGotFriendLstWithDelayTime(engine::Object* object);

    // The Graph API parameters fbFriends sends: "fields" and "limit".
    engine::Dictionary* createFriendsParameters();
    engine::Array* getPendingImageRequests() const { return pendingImageRequests.get(); }
    engine::Dictionary* getFriendsByPictureUrl() const { return friendsByPictureUrl.get(); }

    // The process-wide caches (null until first used).
    static engine::Dictionary* getFriendImageCache();
    static engine::Dictionary* getFriendTextureCache();

protected:
    FriendLstPopup() = default;

private:
    bool isLive() const;

    engine::Ref<engine::Array> pendingImageRequests;
    engine::Ref<engine::Dictionary> friendsByPictureUrl;
};

// Gives every cached friend picture a working texture again after the GL context was
// recreated. One instance lives for the process.
class FriendTextureCreator : public engine::Object {
public:
    FriendTextureCreator();
    ~FriendTextureCreator() override;
    // The "event_come_to_foreground" handler.
    void create(engine::Object* object = nullptr);
};
