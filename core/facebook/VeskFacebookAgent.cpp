/*
 * Sends Facebook operations to the Java wrapper and turns the wrapper's JNI callbacks into typed
 * responses for the object that asked. A request that expects an answer looks up its Java method,
 * enters the agent's table and passes its id along. An export later finds it by that id and calls
 * onSuccess, onCancel or onError. The answering subclasses build a response there and end in
 * finish, which calls the target and drops the table entry. The table's reference is what keeps an
 * autoreleased request alive between sending and answering. Log-out skips the table and passes no
 * id.
 */
#include "core/facebook/VeskFacebookAgent.h"

#include <cctype>
#include <cstdio>

#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "platform/JavaSide.h"
#include "platform/NativeMethods.h"
#include "platform/jni/JniText.h"

namespace {

// Holds the reference that new gives, from the first getInstance until purgeInstance releases it.
VeskFacebookAgent* s_agent = nullptr;

// The wrapper method, found on the instance "getInstance" answers; false when either is missing.
bool wrapperMethod(platform::JavaMethod& out, const char* name, const char* signature)
{
    // JNI matches a method by name and exact signature, so a changed Java parameter needs the same
    // change in the caller's signature text. Callers return on false and leave the out value
    // unused.
    return platform::javaSide()->getInstanceMethod(out, kVeskFacebookWrapperClass, name, signature);
}

platform::JavaValue text(const std::string& s)
{
    return platform::JavaValue::string(s);
}

// Turns null text into empty text, because building a std::string from a null pointer is undefined
// behaviour. It returns the pointer it was given, not a copy.
const char* orEmpty(const char* s)
{
    return s ? s : "";
}

// The root object of a Graph API answer; null unless the text is a JSON object (a root array
// whose first element is an object must not pass for one).
CCDictionaryNoCheat* graphRootObject(const char* result)
{
    if (!result) return nullptr;
    // White space is legal before a JSON root and is skipped. The cast keeps isspace in its valid
    // range: where char is signed, a byte above 127 would be negative and the call undefined.
    const char* p = result;
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    // The first character tells the two roots apart: {"id":"1"} goes on to the parser, while
    // [{"id":"1"}] stops here, although both could come back as one dictionary row.
    if (*p != '{') return nullptr;
    // A failed cast gives null, so text that yields no array, an array without exactly one row, or
    // a row of another type all end as null. The dictionary is not retained here; the response
    // takes its own hold in setJsonDictionary.
    auto* rows = dynamic_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(result));
    if (!rows || rows->count() != 1) return nullptr;
    return dynamic_cast<CCDictionaryNoCheat*>(rows->firstObject());
}

}  // namespace

// ---- response ------------------------------------------------------------------------------

VeskFacebookResponse* VeskFacebookResponse::create()
{
    return engine::autoreleased(new VeskFacebookResponse());
}

void VeskFacebookResponse::setJsonDictionary(CCDictionaryNoCheat* dictionary)
{
    m_jsonDictionary = dictionary;
}

// ---- request base --------------------------------------------------------------------------

VeskFacebookRequest::VeskFacebookRequest(VeskFacebookAgent_RequestType type, engine::Object* target,
                                         SEL_VeskFacebookResponse selector)
    : m_target(target), m_selector(selector), m_requestType(type)
{
}

void VeskFacebookRequest::executeCallback(VeskFacebookResponse* response)
{
    // A request without a target or selector is still finished normally, just silently. The
    // response is only lent for the call.
    if (m_target && m_selector) (m_target.get()->*m_selector)(response);
}

// The base answers do nothing and do not call finish. A subclass that registers itself must
// therefore override those the wrapper can send, or its table entry stays after the answer.
void VeskFacebookRequest::onSuccess(const char*) {}
void VeskFacebookRequest::onSuccess(engine::Object*) {}
void VeskFacebookRequest::onCancel() {}
void VeskFacebookRequest::onError(const char*) {}

// Creates a response that is not autoreleased: the creation reference goes to the caller, and
// finish gives it up. The id is the one set at registration, so a request must be registered
// before it is answered.
VeskFacebookResponse* VeskFacebookRequest::newResponse(VeskFacebookAgent_UserActionResultCode code) const
{
    auto* response = new VeskFacebookResponse();
    response->setRequestType(getRequestType());
    response->setRequestID(m_requestID);
    response->setResultCode(code);
    return response;
}

void VeskFacebookRequest::finish(VeskFacebookResponse* response)
{
    // The table holds the last reference; keep this alive until the end of the answer.
    engine::Ref<VeskFacebookRequest> self(this);
    // The target runs while the request is still in the table, so a pending count read inside the
    // handler includes this request. A handler that wants the response afterwards must retain it,
    // since the next line drops the creation reference.
    executeCallback(response);
    response->release();
    // The id is passed by reference and lives in this object. Without the hold above, removing the
    // entry could free the string while the table is still using it.
    VeskFacebookAgent::getInstance()->removeRequestFromDictionary(m_requestID);
}

// ---- log-in --------------------------------------------------------------------------------

VeskFacebookLogInRequest::VeskFacebookLogInRequest(const char* permissions, engine::Object* target,
                                                   SEL_VeskFacebookResponse selector)
    : VeskFacebookRequest(VeskFacebookAgent_RequestType_LogIn, target, selector), m_permissions(orEmpty(permissions))
{
}

VeskFacebookLogInRequest* VeskFacebookLogInRequest::create(const char* permissions, engine::Object* target,
                                                           SEL_VeskFacebookResponse selector)
{
    return engine::autoreleased(new VeskFacebookLogInRequest(permissions, target, selector));
}

void VeskFacebookLogInRequest::executeRequest()
{
    platform::JavaMethod m;
    // The method is looked up before the request is registered, so a missing method leaves no
    // entry behind waiting for an answer that cannot come. The other registering requests keep the
    // same order.
    if (!wrapperMethod(m, "logIn", "(Ljava/lang/String;Ljava/lang/String;)V")) return;
    const std::string id = VeskFacebookAgent::getInstance()->registerRequestToDictionary(this);
    // Registration comes before the call, so the id is already known even if the wrapper answers
    // from inside it.
    platform::javaSide()->call(m, {text(id), text(m_permissions)});
}

// The wrapper's result text is dropped: a log-in success tells the target only its code, type and
// id.
void VeskFacebookLogInRequest::onSuccess(const char*)
{
    finish(newResponse(VeskFacebookAgent_UserActionResultCode_LogInSucceed));
}

void VeskFacebookLogInRequest::onCancel()
{
    finish(newResponse(VeskFacebookAgent_UserActionResultCode_LogInCancelled));
}

void VeskFacebookLogInRequest::onError(const char* message)
{
    // The message must be set before finish, which calls the target and then releases the
    // response.
    VeskFacebookResponse* response = newResponse(VeskFacebookAgent_UserActionResultCode_LogInFailed);
    response->setErrorMessage(orEmpty(message));
    finish(response);
}

// ---- log-out -------------------------------------------------------------------------------

VeskFacebookLogOutRequest::VeskFacebookLogOutRequest()
    : VeskFacebookRequest(VeskFacebookAgent_RequestType_LogOut, nullptr, nullptr)
{
}

VeskFacebookLogOutRequest* VeskFacebookLogOutRequest::create()
{
    return engine::autoreleased(new VeskFacebookLogOutRequest());
}

void VeskFacebookLogOutRequest::executeRequest()
{
    platform::JavaMethod m;
    // No id goes to Java, so no answer could be matched to this request. Nothing here holds it
    // after the call, and it may die with its autorelease pool.
    if (!wrapperMethod(m, "logOut", "()V")) return;
    platform::javaSide()->call(m);
}

// ---- Graph API -----------------------------------------------------------------------------

VeskFacebookAPIRequest::VeskFacebookAPIRequest(const char* graphPath, engine::Dictionary* parameters,
                                               engine::Object* target, SEL_VeskFacebookResponse selector)
    : VeskFacebookRequest(VeskFacebookAgent_RequestType_GraphAPI, target, selector), m_graphPath(orEmpty(graphPath))
{
    // A virtual call in a constructor runs this class's own version, even when a further subclass
    // overrides it.
    setParameter(parameters);
}

VeskFacebookAPIRequest* VeskFacebookAPIRequest::create(const char* graphPath, engine::Dictionary* parameters,
                                                       engine::Object* target, SEL_VeskFacebookResponse selector)
{
    return engine::autoreleased(new VeskFacebookAPIRequest(graphPath, parameters, target, selector));
}

VeskFacebookAPIRequest* VeskFacebookAPIRequest::create(const char* graphPath, engine::Object* target,
                                                       SEL_VeskFacebookResponse selector)
{
    return create(graphPath, nullptr, target, selector);
}

// Null is accepted and is sent as empty text. A change made after executeRequest has run does not
// affect the call already sent.
void VeskFacebookAPIRequest::setParameter(engine::Dictionary* parameters)
{
    m_parameters = parameters;
}

void VeskFacebookAPIRequest::executeRequest()
{
    platform::JavaMethod m;
    if (!wrapperMethod(m, "api", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V")) return;
    const std::string id = VeskFacebookAgent::getInstance()->registerRequestToDictionary(this);
    // The dictionary becomes text at this moment, so edits made between creating and sending the
    // request still count. The three arguments follow the signature above: id, path, parameters.
    platform::javaSide()->call(m, {text(id), text(m_graphPath),
                                   text(VeskFacebookAgent::ccdictionary2String(m_parameters.get()))});
}

// The raw text is kept next to the parsed form. An answer that is not a single JSON object still
// counts as a success, but its dictionary is null, so a target must check the dictionary before
// reading it.
void VeskFacebookAPIRequest::onSuccess(const char* result)
{
    VeskFacebookResponse* response = newResponse(VeskFacebookAgent_UserActionResultCode_GraphAPISucceed);
    response->setJsonString(orEmpty(result));
    response->setJsonDictionary(graphRootObject(result));
    finish(response);
}

// The result codes have no cancelled value for the Graph API, so a target sees GraphAPIFailed and
// can tell the case only by the error message.
void VeskFacebookAPIRequest::onCancel()
{
    onError(kVeskFacebookGraphAPICancelled);
}

void VeskFacebookAPIRequest::onError(const char* message)
{
    VeskFacebookResponse* response = newResponse(VeskFacebookAgent_UserActionResultCode_GraphAPIFailed);
    response->setErrorMessage(orEmpty(message));
    finish(response);
}

// ---- game request --------------------------------------------------------------------------

VeskFacebookSendRequest::VeskFacebookSendRequest(const char* message, const char* title, const char* receiverIDs,
                                                 VeskFacebookAgent_GameRequestFilter filter, engine::Object* target,
                                                 SEL_VeskFacebookResponse selector)
    : VeskFacebookRequest(VeskFacebookAgent_RequestType_SendRequest, target, selector),
      m_message(orEmpty(message)),
      m_title(orEmpty(title)),
      m_receiverIDs(orEmpty(receiverIDs)),
      m_filter(filter)
{
}

// All seven public factories end here and differ only in the texts they leave empty and the filter
// they choose. The result is autoreleased, so the caller must send or retain it before the pool
// drains.
VeskFacebookSendRequest* VeskFacebookSendRequest::make(const char* message, const char* title,
                                                       const char* receiverIDs,
                                                       VeskFacebookAgent_GameRequestFilter filter,
                                                       engine::Object* target, SEL_VeskFacebookResponse selector)
{
    return engine::autoreleased(new VeskFacebookSendRequest(message, title, receiverIDs, filter, target, selector));
}

// The single string is the title; message and receivers stay empty, and the filter alone says who
// may be chosen.
VeskFacebookSendRequest* VeskFacebookSendRequest::createForSendRequestToAppUser(const char* title,
                                                                                engine::Object* target,
                                                                                SEL_VeskFacebookResponse selector)
{
    return make("", title, "", VeskFacebookAgent_GameRequestFilter_AppUsers, target, selector);
}

VeskFacebookSendRequest* VeskFacebookSendRequest::createForSendRequestToAppUser(const char* message,
                                                                                const char* title,
                                                                                engine::Object* target,
                                                                                SEL_VeskFacebookResponse selector)
{
    return make(message, title, "", VeskFacebookAgent_GameRequestFilter_AppUsers, target, selector);
}

// Takes the same arguments as the app-user form. Only the filter differs, and with it the
// notification posted on success.
VeskFacebookSendRequest* VeskFacebookSendRequest::createForAppInvite(const char* title, engine::Object* target,
                                                                     SEL_VeskFacebookResponse selector)
{
    return make("", title, "", VeskFacebookAgent_GameRequestFilter_AppNonUsers, target, selector);
}

VeskFacebookSendRequest* VeskFacebookSendRequest::createForAppInvite(const char* message, const char* title,
                                                                     engine::Object* target,
                                                                     SEL_VeskFacebookResponse selector)
{
    return make(message, title, "", VeskFacebookAgent_GameRequestFilter_AppNonUsers, target, selector);
}

// Here the single string is the receiver list, not the title as in the filtered factories above.
// The compiler cannot catch a mix-up, since both are plain C strings.
VeskFacebookSendRequest* VeskFacebookSendRequest::create(const char* receiverIDs, engine::Object* target,
                                                         SEL_VeskFacebookResponse selector)
{
    return make("", "", receiverIDs, VeskFacebookAgent_GameRequestFilter_None, target, selector);
}

// With two strings the title comes first and the receivers last; the message is sent empty.
VeskFacebookSendRequest* VeskFacebookSendRequest::create(const char* title, const char* receiverIDs,
                                                         engine::Object* target, SEL_VeskFacebookResponse selector)
{
    return make("", title, receiverIDs, VeskFacebookAgent_GameRequestFilter_None, target, selector);
}

VeskFacebookSendRequest* VeskFacebookSendRequest::create(const char* message, const char* title,
                                                         const char* receiverIDs, engine::Object* target,
                                                         SEL_VeskFacebookResponse selector)
{
    return make(message, title, receiverIDs, VeskFacebookAgent_GameRequestFilter_None, target, selector);
}

void VeskFacebookSendRequest::executeRequest()
{
    platform::JavaMethod m;
    // Five strings in this order: id, message, title, receivers, filter. The signature and the
    // argument list below must change together.
    if (!wrapperMethod(m, "sendGameRequest",
                       "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V"))
        return;
    const std::string id = VeskFacebookAgent::getInstance()->registerRequestToDictionary(this);
    // The filter travels as decimal text because the Java method takes only strings; AppNonUsers
    // becomes "2". The longest 32-bit int, "-2147483648", needs 12 bytes with its terminator, so
    // 16 are enough.
    char filter[16];
    std::snprintf(filter, sizeof filter, "%d", static_cast<int>(m_filter));
    platform::javaSide()->call(m, {text(id), text(m_message), text(m_title), text(m_receiverIDs), text(filter)});
}

// The result text reaches the target unparsed. The matching notification, if there is one, has
// already been posted by the export that calls this.
void VeskFacebookSendRequest::onSuccess(const char* result)
{
    VeskFacebookResponse* response = newResponse(VeskFacebookAgent_UserActionResultCode_SendRequestSucceed);
    response->setResultData(orEmpty(result));
    finish(response);
}

void VeskFacebookSendRequest::onCancel()
{
    finish(newResponse(VeskFacebookAgent_UserActionResultCode_SendRequestCancelled));
}

void VeskFacebookSendRequest::onError(const char* message)
{
    VeskFacebookResponse* response = newResponse(VeskFacebookAgent_UserActionResultCode_SendRequestFailed);
    response->setErrorMessage(orEmpty(message));
    finish(response);
}

// ---- app invite ----------------------------------------------------------------------------

VeskFacebookInviteRequest::VeskFacebookInviteRequest(const char* appLinkURL, const char* previewImageUrl,
                                                     engine::Object* target, SEL_VeskFacebookResponse selector)
    : VeskFacebookRequest(VeskFacebookAgent_RequestType_AppInvite, target, selector),
      m_appLinkURL(orEmpty(appLinkURL)),
      m_previewImageUrl(orEmpty(previewImageUrl))
{
}

// Leaves the preview picture address empty and goes through the longer form, so both build the
// request in one place.
VeskFacebookInviteRequest* VeskFacebookInviteRequest::create(const char* appLinkURL, engine::Object* target,
                                                             SEL_VeskFacebookResponse selector)
{
    return create(appLinkURL, "", target, selector);
}

VeskFacebookInviteRequest* VeskFacebookInviteRequest::create(const char* appLinkURL, const char* previewImageUrl,
                                                             engine::Object* target,
                                                             SEL_VeskFacebookResponse selector)
{
    return engine::autoreleased(new VeskFacebookInviteRequest(appLinkURL, previewImageUrl, target, selector));
}

void VeskFacebookInviteRequest::executeRequest()
{
    platform::JavaMethod m;
    if (!wrapperMethod(m, "appInvite", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V")) return;
    const std::string id = VeskFacebookAgent::getInstance()->registerRequestToDictionary(this);
    // The order is id, link, preview, as the Java method's three string parameters expect.
    platform::javaSide()->call(m, {text(id), text(m_appLinkURL), text(m_previewImageUrl)});
}

void VeskFacebookInviteRequest::onSuccess(const char* result)
{
    VeskFacebookResponse* response = newResponse(VeskFacebookAgent_UserActionResultCode_AppInviteSucceed);
    response->setResultData(orEmpty(result));
    finish(response);
}

void VeskFacebookInviteRequest::onCancel()
{
    finish(newResponse(VeskFacebookAgent_UserActionResultCode_AppInviteCancelled));
}

void VeskFacebookInviteRequest::onError(const char* message)
{
    VeskFacebookResponse* response = newResponse(VeskFacebookAgent_UserActionResultCode_AppInviteFailed);
    response->setErrorMessage(orEmpty(message));
    finish(response);
}

// ---- agent ---------------------------------------------------------------------------------

VeskFacebookAgent* VeskFacebookAgent::getInstance()
{
    // After a purge the next call builds a new agent with an empty table, so answers to older
    // requests no longer find a match.
    if (!s_agent) {
        s_agent = new VeskFacebookAgentAndroid();
        // The table exists only after init, and the methods that use it do not check for null, so
        // the agent is not handed out before this has run.
        s_agent->init();
    }
    return s_agent;
}

void VeskFacebookAgent::purgeInstance()
{
    if (!s_agent) return;
    VeskFacebookAgent* old = s_agent;
    // The pointer is cleared before the release, so code reached from the agent's destruction that
    // asks for the instance does not get the dying one.
    s_agent = nullptr;
    old->release();
}

VeskFacebookAgent::~VeskFacebookAgent()
{
    // Requests still pending are let go without a callback. Those held by nobody else die here and
    // release their targets.
    engine::safeRelease(m_requests);
}

bool VeskFacebookAgent::init()
{
    // A second init keeps the existing table, and with it the requests still waiting.
    if (!m_requests) m_requests = new engine::Dictionary();
    return true;
}

// Runs the request at once, with no queue. Null is ignored.
void VeskFacebookAgent::sendRequest(VeskFacebookRequest* request)
{
    if (request) request->executeRequest();
}

std::string VeskFacebookAgent::registerRequestToDictionary(VeskFacebookRequest* request)
{
    // A request whose object id is 42 is filed under "42"; Java receives that text and must return
    // it unchanged. Sending the same object again uses the same key.
    const std::string id = std::to_string(request->getID());
    request->setRequestID(id);
    // The table's reference is what carries an autoreleased request through to its answer.
    m_requests->setObject(request, id);
    return id;
}

// Gives null for an unknown id. The pointer is borrowed from the table, so a caller that may
// trigger a removal must take its own hold first.
VeskFacebookRequest* VeskFacebookAgent::getRequestForID(const std::string& id) const
{
    return engine::objectForKeyAs<VeskFacebookRequest>(m_requests, id);
}

// This may drop the last reference and destroy the request, so its caller must not touch the
// request afterwards without a hold of its own.
void VeskFacebookAgent::removeRequestFromDictionary(const std::string& id)
{
    m_requests->removeObjectForKey(id);
}

unsigned VeskFacebookAgent::getPendingRequestCount() const
{
    return m_requests->count();
}

std::string VeskFacebookAgent::ccdictionary2String(engine::Dictionary* parameters)
{
    std::string out;
    // A null dictionary and an empty one both give empty text.
    if (!parameters) return out;
    // The flag puts the separator between entries only. With fields = "id,name" and then limit =
    // "5", the first pass writes "fields:id,name" and the second "@limit:5", giving
    // "fields:id,name@limit:5".
    bool first = true;
    for (const engine::Dictionary::Entry& e : *parameters) {
        // Only engine::String values are written. A value of another type leaves its key with
        // nothing after the colon, such as "limit:", so numbers must be stored as strings.
        auto* value = dynamic_cast<engine::String*>(e.value);
        if (!first) out += "@";
        first = false;
        out += e.strKey;
        out += ":";
        if (value) out += value->str();
    }
    return out;
}

void VeskFacebookAgent::onGotAppLinkTargetURL(const char* url)
{
    if (!url) return;
    // App links belong to no request, so they go out as a notification whose object is the address
    // as an engine::String.
    engine::NotificationCenter::getInstance()->postNotification(kVeskFacebookAgentOnGotAppLinkTargetURL,
                                                                engine::String::create(url));
}

bool VeskFacebookAgentAndroid::isLogIn()
{
    platform::JavaMethod m;
    // False covers both a player who is not logged in and a wrapper method that was not found.
    if (!wrapperMethod(m, "isLogIn", "()Z")) return false;
    return platform::javaSide()->call(m).asBool();
}

std::string VeskFacebookAgentAndroid::getFaceBookAppId()
{
    platform::JavaMethod m;
    // An empty id likewise stands for a method that was not found.
    if (!wrapperMethod(m, "getFaceBookAppId", "()Ljava/lang/String;")) return std::string();
    return platform::javaSide()->call(m).asString();
}

bool VeskFacebookAgentAndroid::init()
{
    return VeskFacebookAgent::init();
}

void listFacebookJniExports()
{
    // Makes repeated calls harmless: the methods are added once per process.
    static bool listed = false;
    if (listed) return;
    listed = true;
    // Each row ties a Java native method to its C++ function by name and signature. The signature
    // leaves out the JNIEnv and jobject parameters, so the three strings of the first row are
    // requestId, result and extra.
    platform::NativeMethods::add(kVeskFacebookWrapperClass, {
        PLATFORM_NATIVE("nativeFBOnSuccess", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V",
                        Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnSuccess),
        PLATFORM_NATIVE("nativeFBOnCancel", "(Ljava/lang/String;)V",
                        Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnCancel),
        PLATFORM_NATIVE("nativeFBOnError", "(Ljava/lang/String;Ljava/lang/String;)V",
                        Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnError),
        PLATFORM_NATIVE("nativeFBOnGotAppLinkTargetURL", "(Ljava/lang/String;)V",
                        Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnGotAppLinkTargetURL),
    });
}

// ---- exports -------------------------------------------------------------------------------

extern "C" {

JNIEXPORT void JNICALL Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnSuccess(JNIEnv* env, jobject,
                                                                                          jstring requestId,
                                                                                          jstring result,
                                                                                          jstring extra)
{
    VeskFacebookRequest* request =
        VeskFacebookAgent::getInstance()->getRequestForID(platform::jni::toUtf8(env, requestId));
    // An id also becomes unknown once its request is finished or the agent is purged, so a second
    // answer to the same request ends here.
    if (!request) return;
    // An observer of the post below must not be able to free the request under us.
    engine::Ref<VeskFacebookRequest> keep(request);
    if (auto* send = dynamic_cast<VeskFacebookSendRequest*>(request)) {
        // Stays null for a request with explicit receivers, whose filter is None; such a request
        // posts no notification.
        const char* name = nullptr;
        if (send->getFilter() == VeskFacebookAgent_GameRequestFilter_AppUsers)
            name = kSendGameRequestToAppUserFinished;
        else if (send->getFilter() == VeskFacebookAgent_GameRequestFilter_AppNonUsers)
            name = kSendGameRequestToAppNonUserFinished;
        // Observers are told before the request's own target, while the request is still in the
        // table. They receive the extra text, whereas the target gets the result text.
        if (name)
            engine::NotificationCenter::getInstance()->postNotification(
                name, engine::String::create(platform::jni::toUtf8(env, extra)));
    }
    // The holder is a named local so that the text it hands out stays valid for the whole call.
    const platform::jni::Utf8 resultText(env, result);
    request->onSuccess(resultText.get());
}

JNIEXPORT void JNICALL Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnCancel(JNIEnv* env, jobject,
                                                                                         jstring requestId)
{
    VeskFacebookRequest* request =
        VeskFacebookAgent::getInstance()->getRequestForID(platform::jni::toUtf8(env, requestId));
    // No extra hold is needed here: nothing runs between the lookup and the call, and finish
    // protects the request itself.
    if (request) request->onCancel();
}

JNIEXPORT void JNICALL Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnError(JNIEnv* env, jobject,
                                                                                        jstring requestId,
                                                                                        jstring message)
{
    VeskFacebookRequest* request =
        VeskFacebookAgent::getInstance()->getRequestForID(platform::jni::toUtf8(env, requestId));
    if (!request) return;
    // The converted text must outlive onError, which copies it into the response.
    const platform::jni::Utf8 text(env, message);
    request->onError(text.get());
}

JNIEXPORT void JNICALL Java_jp_vesk_android_facebook_VeskFacebookWrapper_nativeFBOnGotAppLinkTargetURL(JNIEnv* env,
                                                                                                      jobject,
                                                                                                      jstring url)
{
    const platform::jni::Utf8 text(env, url);
    // This callback carries no request id and needs no pending request. It creates the agent if
    // none exists yet.
    VeskFacebookAgent::getInstance()->onGotAppLinkTargetURL(text.get());
}

}  // extern "C"
