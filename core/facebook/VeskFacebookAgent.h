/*
 * Defines the request, response and agent types that carry a Facebook operation from a screen to
 * Java and back. A screen creates a request with a target and a selector and gives it to the
 * agent's sendRequest, which has the request call the wrapper. The answer runs one of the
 * request's on... methods, and the target receives a response whose result code says which
 * operation ended and how. Requests come autoreleased from static factories, and the agent's table
 * holds them while they wait. The class name, method signatures and enum numbers form a contract
 * with the Java side and must change on both sides together.
 */
#pragma once
// Facebook through the application's Java wrapper "jp/vesk/android/facebook/VeskFacebookWrapper".
// Each operation is a request object; the agent gives a pending request an id (the decimal text
// of the object's id), the wrapper answers through the JNI exports below with that id, and the
// agent hands the answer to the request's target as a VeskFacebookResponse. GL thread only.

#include <jni.h>

#include <string>

#include "engine/base/Object.h"

namespace engine {
class Dictionary;
}  // namespace engine

class CCDictionaryNoCheat;
class VeskFacebookResponse;

// These values cross JNI and are read by the screens.
enum VeskFacebookAgent_RequestType {
    VeskFacebookAgent_RequestType_LogIn = 0,
    VeskFacebookAgent_RequestType_LogOut = 1,
    VeskFacebookAgent_RequestType_GraphAPI = 2,
    VeskFacebookAgent_RequestType_SendRequest = 3,
    VeskFacebookAgent_RequestType_AppInvite = 4,
};

// Each answered operation has its own codes, so a handler shared by several requests can tell from
// the code alone what ended: 5 is a sent game request, 8 an accepted app invite. Log-out has none
// because it is never answered, and the Graph API has no cancelled code.
enum VeskFacebookAgent_UserActionResultCode {
    VeskFacebookAgent_UserActionResultCode_LogInSucceed = 0,
    VeskFacebookAgent_UserActionResultCode_LogInFailed = 1,
    VeskFacebookAgent_UserActionResultCode_LogInCancelled = 2,
    VeskFacebookAgent_UserActionResultCode_GraphAPISucceed = 3,
    VeskFacebookAgent_UserActionResultCode_GraphAPIFailed = 4,
    VeskFacebookAgent_UserActionResultCode_SendRequestSucceed = 5,
    VeskFacebookAgent_UserActionResultCode_SendRequestFailed = 6,
    VeskFacebookAgent_UserActionResultCode_SendRequestCancelled = 7,
    VeskFacebookAgent_UserActionResultCode_AppInviteSucceed = 8,
    VeskFacebookAgent_UserActionResultCode_AppInviteFailed = 9,
    VeskFacebookAgent_UserActionResultCode_AppInviteCancelled = 10,
};

// Goes to Java as decimal text, and on success also decides which notification is posted; None
// posts none.
enum VeskFacebookAgent_GameRequestFilter {
    VeskFacebookAgent_GameRequestFilter_None = 0,
    VeskFacebookAgent_GameRequestFilter_AppUsers = 1,
    VeskFacebookAgent_GameRequestFilter_AppNonUsers = 2,
};

// JNI wants slashes in a class name. The same path appears with underscores in the names of the
// exports below, so moving the Java class means changing both.
constexpr const char* kVeskFacebookWrapperClass = "jp/vesk/android/facebook/VeskFacebookWrapper";
// Posted with the address as an engine::String.
constexpr const char* kVeskFacebookAgentOnGotAppLinkTargetURL = "VeskFacebookAgent_onGotAppLinkTargetURL";
// This and the next name are posted when a filtered game request succeeds, with the wrapper's
// extra text as an engine::String.
constexpr const char* kSendGameRequestToAppUserFinished = "sendGameRequestToAppUserFinished";
constexpr const char* kSendGameRequestToAppNonUserFinished = "sendGameRequestToAppNonUserFinished";
// The error message of a Graph API call the wrapper reports as cancelled.
constexpr const char* kVeskFacebookGraphAPICancelled = "cancelled";

// A target's answer handler.
using SEL_VeskFacebookResponse = void (engine::Object::*)(VeskFacebookResponse*);
// Converts a handler of a class derived from engine::Object to the common selector type. The
// target passed with it must really be a T, because the call goes through an engine::Object
// pointer and nothing checks the type at run time. A virtual handler still reaches the override of
// the target's class.
template <class T>
SEL_VeskFacebookResponse veskfb_selector(void (T::*m)(VeskFacebookResponse*))
{
    return static_cast<SEL_VeskFacebookResponse>(m);
}

// The answer as the target sees it. It is released right after the handler returns, so a handler
// that needs it longer must retain it.
class VeskFacebookResponse : public engine::Object {
public:
    static VeskFacebookResponse* create();

    // Null unless a Graph API call succeeded with a JSON object as its root. The pointer is
    // borrowed from the response.
    virtual CCDictionaryNoCheat* getJsonDictionary() const { return m_jsonDictionary.get(); }
    // Retained.
    virtual void setJsonDictionary(CCDictionaryNoCheat* dictionary);
    virtual VeskFacebookAgent_RequestType getRequestType() const { return m_requestType; }
    virtual void setRequestType(VeskFacebookAgent_RequestType type) { m_requestType = type; }
    virtual VeskFacebookAgent_UserActionResultCode getResultCode() const { return m_resultCode; }
    virtual void setResultCode(VeskFacebookAgent_UserActionResultCode code) { m_resultCode = code; }

    // Filled by failures only; for the other outcomes it stays empty.
    const std::string& getErrorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::string& text) { m_errorMessage = text; }
    const std::string& getRequestID() const { return m_requestID; }
    void setRequestID(const std::string& id) { m_requestID = id; }
    // The unparsed Graph API answer, filled on success even when no dictionary could be made from
    // it.
    const std::string& getJsonString() const { return m_jsonString; }
    void setJsonString(const std::string& text) { m_jsonString = text; }
    // Filled when a game request or an app invite succeeds; a Graph API answer uses the JSON
    // fields instead.
    const std::string& getResultData() const { return m_resultData; }
    void setResultData(const std::string& text) { m_resultData = text; }

private:
    // With these defaults a fresh response reads as a successful log-in, so whoever creates one
    // directly must set both type and code.
    VeskFacebookAgent_RequestType m_requestType = VeskFacebookAgent_RequestType_LogIn;
    VeskFacebookAgent_UserActionResultCode m_resultCode = VeskFacebookAgent_UserActionResultCode_LogInSucceed;
    std::string m_requestID;
    std::string m_errorMessage;
    std::string m_jsonString;
    engine::Ref<CCDictionaryNoCheat> m_jsonDictionary;
    std::string m_resultData;
};

// One operation, from sending to its answer. A subclass supplies the Java call and the answers it
// can get; the base keeps the target and ends the exchange through finish.
class VeskFacebookRequest : public engine::Object {
public:

    // An implementation that expects an answer must look up its Java method, then register, then
    // call, passing the registered id as the first argument.
    virtual void executeRequest() = 0;
    // Calls the target's selector when both are set.
    virtual void executeCallback(VeskFacebookResponse* response);
    // The exports answer with text and so call this overload. A subclass that overrides only one
    // of the two hides the other from calls made through the subclass type.
    virtual void onSuccess(const char* result);
    virtual void onSuccess(engine::Object* result);
    virtual void onCancel();
    virtual void onError(const char* message);
    virtual VeskFacebookAgent_RequestType getRequestType() const { return m_requestType; }
    virtual void setRequestType(VeskFacebookAgent_RequestType type) { m_requestType = type; }

    // Empty until the request is registered with the agent.
    const std::string& getRequestID() const { return m_requestID; }
    void setRequestID(const std::string& id) { m_requestID = id; }
    engine::Object* getTarget() const { return m_target.get(); }

protected:
    VeskFacebookRequest(VeskFacebookAgent_RequestType type, engine::Object* target, SEL_VeskFacebookResponse selector);
    // A response of this request with the code; the caller releases it.
    VeskFacebookResponse* newResponse(VeskFacebookAgent_UserActionResultCode code) const;
    // Hands the response to the target and takes the request out of the agent's table.
    void finish(VeskFacebookResponse* response);

private:
    // A pending request thus keeps its target alive: a closed popup is not freed before the answer
    // arrives or the agent is purged.
    engine::Ref<engine::Object> m_target;  // for the request's whole life
    // May be null; the answer is then dropped without a call.
    SEL_VeskFacebookResponse m_selector;
    VeskFacebookAgent_RequestType m_requestType;
    std::string m_requestID;
};

class VeskFacebookLogInRequest : public VeskFacebookRequest {
public:
    // Null permissions are stored as empty text.
    static VeskFacebookLogInRequest* create(const char* permissions, engine::Object* target,
                                            SEL_VeskFacebookResponse selector);
    void executeRequest() override;
    void onSuccess(const char* result) override;
    void onCancel() override;
    void onError(const char* message) override;
    const std::string& getPermissions() const { return m_permissions; }

private:
    VeskFacebookLogInRequest(const char* permissions, engine::Object* target, SEL_VeskFacebookResponse selector);
    std::string m_permissions;
};

// Fire and forget: never registered, never answered.
class VeskFacebookLogOutRequest : public VeskFacebookRequest {
public:
    // Takes no target, as there is no answer to deliver.
    static VeskFacebookLogOutRequest* create();
    void executeRequest() override;

private:
    VeskFacebookLogOutRequest();
};

// A call to a Graph API path. Its outcome is either a parsed success or a failure.
class VeskFacebookAPIRequest : public VeskFacebookRequest {
public:
    static VeskFacebookAPIRequest* create(const char* graphPath, engine::Dictionary* parameters,
                                          engine::Object* target, SEL_VeskFacebookResponse selector);
    // Sends the call without parameters.
    static VeskFacebookAPIRequest* create(const char* graphPath, engine::Object* target,
                                          SEL_VeskFacebookResponse selector);
    void executeRequest() override;
    void onSuccess(const char* result) override;
    // A cancelled call is answered as a failure, so the sender never waits for nothing.
    void onCancel() override;
    void onError(const char* message) override;
    // The request's own dictionary, not a copy, so entries changed before sending go out with the
    // call.
    virtual engine::Dictionary* getParameter() const { return m_parameters.get(); }
    virtual void setParameter(engine::Dictionary* parameters);
    const std::string& getGraphPath() const { return m_graphPath; }

private:
    VeskFacebookAPIRequest(const char* graphPath, engine::Dictionary* parameters, engine::Object* target,
                           SEL_VeskFacebookResponse selector);
    std::string m_graphPath;
    engine::Ref<engine::Dictionary> m_parameters;  // may be null
};

// A game request, aimed either at explicit receivers or at a group chosen by the filter. The
// meaning of the first string depends on the factory and on the number of strings, so check the
// parameter names when changing a call.
class VeskFacebookSendRequest : public VeskFacebookRequest {
public:
    static VeskFacebookSendRequest* createForSendRequestToAppUser(const char* title, engine::Object* target,
                                                                  SEL_VeskFacebookResponse selector);
    static VeskFacebookSendRequest* createForSendRequestToAppUser(const char* message, const char* title,
                                                                  engine::Object* target,
                                                                  SEL_VeskFacebookResponse selector);
    static VeskFacebookSendRequest* createForAppInvite(const char* title, engine::Object* target,
                                                       SEL_VeskFacebookResponse selector);
    static VeskFacebookSendRequest* createForAppInvite(const char* message, const char* title,
                                                       engine::Object* target, SEL_VeskFacebookResponse selector);
    // The receivers are always the last string of the create overloads; a title and then a message
    // are added in front of them.
    static VeskFacebookSendRequest* create(const char* receiverIDs, engine::Object* target,
                                           SEL_VeskFacebookResponse selector);
    static VeskFacebookSendRequest* create(const char* title, const char* receiverIDs, engine::Object* target,
                                           SEL_VeskFacebookResponse selector);
    static VeskFacebookSendRequest* create(const char* message, const char* title, const char* receiverIDs,
                                           engine::Object* target, SEL_VeskFacebookResponse selector);
    void executeRequest() override;
    void onSuccess(const char* result) override;
    void onCancel() override;
    void onError(const char* message) override;

    const std::string& getMessage() const { return m_message; }
    const std::string& getTitle() const { return m_title; }
    const std::string& getReceiverIDs() const { return m_receiverIDs; }
    // Read by the success export to pick the notification. It is fixed at creation and has no
    // setter.
    VeskFacebookAgent_GameRequestFilter getFilter() const { return m_filter; }

private:
    VeskFacebookSendRequest(const char* message, const char* title, const char* receiverIDs,
                            VeskFacebookAgent_GameRequestFilter filter, engine::Object* target,
                            SEL_VeskFacebookResponse selector);
    static VeskFacebookSendRequest* make(const char* message, const char* title, const char* receiverIDs,
                                         VeskFacebookAgent_GameRequestFilter filter, engine::Object* target,
                                         SEL_VeskFacebookResponse selector);
    std::string m_message;
    std::string m_title;
    std::string m_receiverIDs;
    VeskFacebookAgent_GameRequestFilter m_filter;
};

// An app invite made of a link and an optional preview picture. Null texts are stored as empty.
class VeskFacebookInviteRequest : public VeskFacebookRequest {
public:
    static VeskFacebookInviteRequest* create(const char* appLinkURL, engine::Object* target,
                                             SEL_VeskFacebookResponse selector);
    static VeskFacebookInviteRequest* create(const char* appLinkURL, const char* previewImageUrl,
                                             engine::Object* target, SEL_VeskFacebookResponse selector);
    void executeRequest() override;
    void onSuccess(const char* result) override;
    void onCancel() override;
    void onError(const char* message) override;

private:
    VeskFacebookInviteRequest(const char* appLinkURL, const char* previewImageUrl, engine::Object* target,
                              SEL_VeskFacebookResponse selector);
    std::string m_appLinkURL;
    std::string m_previewImageUrl;
};

// Owns the table of pending requests and hands out the one process-wide instance. The class itself
// makes no Java calls: its platform queries return neutral defaults until a subclass overrides
// them.
class VeskFacebookAgent : public engine::Object {
public:
    // Creates and initialises the Android agent on first use, so it does not return null.
    static VeskFacebookAgent* getInstance();
    // Drops the instance together with its pending requests, whose targets get no answer.
    static void purgeInstance();
    ~VeskFacebookAgent() override;

    // The answer comes later through an export, so the caller need not hold the request while it
    // waits.
    virtual void sendRequest(VeskFacebookRequest* request);
    virtual bool isLogIn() { return false; }
    virtual std::string getFaceBookAppId() { return std::string(); }
    // The Android agent does not override this, so it also answers false.
    virtual bool isFaceBookURLSchemeExists(const char*) { return false; }
    // Creates the table and must run before anything is registered, looked up or counted.
    virtual bool init();

    // Files the request under its new id and returns the id.
    std::string registerRequestToDictionary(VeskFacebookRequest* request);
    VeskFacebookRequest* getRequestForID(const std::string& id) const;
    // Does nothing more than drop the entry: the target is not told. Answered requests get here
    // through finish, after their callback.
    void removeRequestFromDictionary(const std::string& id);
    // Counts requests from registration until their handler has returned. Log-outs are not
    // included.
    unsigned getPendingRequestCount() const;

    // "key:value" per entry in the dictionary's order, joined by "@".
    static std::string ccdictionary2String(engine::Dictionary* parameters);

    void onGotAppLinkTargetURL(const char* url);

protected:
    VeskFacebookAgent() = default;

private:
    // A plain pointer, so the destructor has to release it. Null until init.
    engine::Dictionary* m_requests = nullptr;  // request id -> pending request (held)
};

// Answers the platform queries by asking the Java wrapper on each call, without caching, so a
// log-in made in between shows at once.
class VeskFacebookAgentAndroid : public VeskFacebookAgent {
public:
    bool isLogIn() override;
    std::string getFaceBookAppId() override;
    bool init() override;
};

// Lists the exports below with platform::NativeMethods (core/platform/JniExports.h calls it).
void listFacebookJniExports();

extern "C" {
// The name spells out the Java package, class and method, and must match the Java declaration. The
// extra text is used only for game requests with a filter.
JNIEXPORT void JNICALL Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnSuccess(JNIEnv* env, jobject,
                                                                                          jstring requestId,
                                                                                          jstring result,
                                                                                          jstring extra);
JNIEXPORT void JNICALL Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnCancel(JNIEnv* env, jobject,
                                                                                         jstring requestId);
JNIEXPORT void JNICALL Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnError(JNIEnv* env, jobject,
                                                                                        jstring requestId,
                                                                                        jstring message);
// Carries no request id, because the address may arrive without any request having been made.
JNIEXPORT void JNICALL Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnGotAppLinkTargetURL(JNIEnv* env,
                                                                                                      jobject,
                                                                                                      jstring url);
}
