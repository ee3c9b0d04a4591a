/*
 * Turns the query of an app link into a stored set of game-request ids and takes ids out again
 * once the server has answered their report. The notification handler merges new ids into a
 * dictionary file, the report is built from that file, and the reply removes exactly the ids found
 * in the body of the request it answers. Each step reads the file anew instead of keeping the ids
 * in memory, so they outlast a failed request or a restart. The last URL is held apart from this,
 * in a global behind the static getter.
 */
#include "core/social/AppLinkReceiver.h"

#include <cctype>

#include "core/CCJson.h"
#include "core/Globals.h"
#include "core/VeskHttpClient.h"
#include "core/facebook/VeskFacebookAgent.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/events/NotificationCenter.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "library/data/StringUtils.h"
#include "library/util/Utils.h"

using engine::Array;
using engine::Dictionary;
using engine::Object;
using engine::String;

namespace {

constexpr const char* kReportEndpoint = "delete_facebook_app_request_from_mobile_app.php";
constexpr const char* kReportTag = "delete_facebook_app_request_from_mobile_app";
constexpr const char* kBodyPrefix = "json=";

String* g_appLinkTargetURL = nullptr;

// The value every stored id maps to.
String* trueString()
{
    // Made on first use and shared by all entries. The ids themselves are the keys, so an id that
    // arrives twice is stored once.
    static String* value = new String("true");
    return value;
}

bool isLoggedInToFacebook() { return VeskFacebookAgent::getInstance()->isLogIn(); }

int hexValue(char c)
{
    // The result is 0 to 15, or -1 for any other character, which percentDecode takes as the sign
    // to copy the "%" unchanged.
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%XX" becomes its byte; a "%" without two hex digits stays as it is.
std::string percentDecode(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Two characters must follow the "%". In "%2C", i is 0 and 2 < 3 holds, so 2 * 16 + 12 =
        // 44 gives a comma; i += 2 and the loop's own step then pass all three characters.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

bool isAllDigits(const std::string& text)
{
    // The loop below would accept an empty text, so it is turned down first.
    if (text.empty()) return false;
    // isdigit is undefined for negative values other than EOF, and a plain char can be negative,
    // hence the cast.
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The stored ids, or null when the file is missing or can't be read.
Dictionary* loadSavedIds()
{
    return engine::FileUtils::getInstance()->dictionaryWithContentsOfFile(AppLinkReceiver::savedIdsPath());
}

// The ids a report carried, read back from its body.
std::vector<std::string> idsInReport(const engine::HttpRequest* request)
{
    // Reverses what postRequestIdsToServer built: the prefix is cut off, the rest is parsed, and
    // the object is the first row of the parser's result. A body that doesn't fit gives an empty
    // list, and the reply then removes nothing.
    std::vector<std::string> ids;
    const std::vector<char> data = request->getRequestData();
    const std::string body(data.begin(), data.end());
    if (body.compare(0, std::char_traits<char>::length(kBodyPrefix), kBodyPrefix) != 0) return ids;
    auto* rows = dynamic_cast<Array*>(
        tavishe2::CCJson::JSONObjectWithString(body.substr(std::char_traits<char>::length(kBodyPrefix))));
    auto* object = rows ? dynamic_cast<Dictionary*>(rows->firstObject()) : nullptr;
    auto* list = engine::objectForKeyAs<Array>(object, "facebook_game_request_ids");
    if (!list) return ids;
    for (Object* o : *list)
        if (auto* id = dynamic_cast<String*>(o)) ids.push_back(id->str());
    return ids;
}

}  // namespace

AppLinkReceiver::AppLinkReceiver()
{
    engine::NotificationCenter::getInstance()->addObserver(this, engine::sel(&AppLinkReceiver::onGotAppLinkTargetURL),
                                                           kVeskFacebookAgentOnGotAppLinkTargetURL);
}

// Ends the observation begun in the constructor, so that no notification reaches a destroyed
// receiver.
AppLinkReceiver::~AppLinkReceiver() { engine::NotificationCenter::getInstance()->removeAllObservers(this); }

String* AppLinkReceiver::getAppLinkTargetURL() { return g_appLinkTargetURL; }

std::string AppLinkReceiver::savedIdsPath() { return tavishe::getWritablePath() + kSavedGameRequestIdsFile; }

std::vector<std::string> AppLinkReceiver::requestIdsFromURL(const std::string& url)
{
    std::vector<std::string> ids;
    // Without a "#", find gives npos and the whole URL is kept. Cutting here first keeps a "?"
    // inside the fragment from passing for the start of the query.
    const std::string withoutFragment = url.substr(0, url.find('#'));
    const size_t question = withoutFragment.find('?');
    if (question == std::string::npos) return ids;
    const std::string query = withoutFragment.substr(question + 1);
    for (const std::string& parameter : tavishe::string_split(query, '&')) {
        const size_t equals = parameter.find('=');
        if (equals == std::string::npos || parameter.substr(0, equals) != "request_ids") continue;
        // Decoding comes after the splits at "&" and "=", so encoded separators stay inside the
        // value, but before the split at ",", so encoded commas do separate ids:
        // "request_ids=12%2C34,x" gives 12 and 34.
        for (const std::string& id : tavishe::string_split(percentDecode(parameter.substr(equals + 1)), ','))
            if (isAllDigits(id)) ids.push_back(id);
        // The first "request_ids" parameter that has a "=" decides; later ones are not read.
        break;
    }
    return ids;
}

void AppLinkReceiver::onGotAppLinkTargetURL(Object* object)
{
    auto* url = dynamic_cast<String*>(object);
    if (!url) return;
    if (url != g_appLinkTargetURL) engine::assignRetained(g_appLinkTargetURL, url);

    const std::vector<std::string> ids = requestIdsFromURL(url->str());
    if (!ids.empty()) {
        // New ids are added to those already waiting. Starting from an empty dictionary each time
        // would lose the ids of earlier links.
        engine::Ref<Dictionary> saved(loadSavedIds());
        if (!saved) saved = Dictionary::create();
        for (const std::string& id : ids) saved->setObject(trueString(), id);
        engine::FileUtils::getInstance()->writeToFile(saved.get(), savedIdsPath());
    }

    // Must come after the write, because the report is made from the file. It also runs for a link
    // without ids, which sends out whatever was still waiting.
    if (isLoggedInToFacebook()) postRequestIdsToServer();
}

void AppLinkReceiver::postRequestIdsToServer()
{
    Dictionary* saved = loadSavedIds();
    if (!saved || saved->count() == 0) return;

    auto* body = new Dictionary();
    body->setObject(String::create(engine::UserDefault::getInstance()->getStringForKey("udid", "")), "udid");
    // When logged out the body has no "facebook_user_id"; when logged in without a known id it
    // carries an empty one.
    if (isLoggedInToFacebook()) {
        auto* fbId = engine::objectForKeyAs<String>(dictionaryFBMe, "id");
        body->setObject(String::create(fbId ? fbId->str() : std::string()), "facebook_user_id");
    }
    Array* ids = Array::createWithCapacity(saved->count());
    for (const Dictionary::Entry& entry : *saved) ids->addObject(String::create(entry.strKey));
    body->setObject(ids, "facebook_game_request_ids");

    // idsInReport parses this text again when the reply comes, so the prefix and the key of the id
    // list must stay the same in both places.
    const std::string text = std::string(kBodyPrefix) + tavishe2::CCJson::outputJsonFromDictionary(body);
    auto* request = new engine::HttpRequest();
    request->setUrl(quilloryServerURL + "/" + kReportEndpoint);
    request->setRequestType(engine::HttpRequest::kHttpPost);
    request->setRequestData(text.data(), text.size());
    request->setTag(kReportTag);
    request->setResponseCallback(this, engine::sel(&AppLinkReceiver::cbHttpRequest));

    VeskHttpClient::getInstance()->send(nullptr);
    VeskHttpClient::getInstance()->send(request);
    request->release();
    body->release();
}

void AppLinkReceiver::cbHttpRequest(engine::HttpClient*, engine::HttpResponse* response)
{
    // A failed report leaves the file untouched, so its ids go out again with the next one.
    if (!response || response->getResponseCode() != 200 || !response->isSucceed()) return;
    // Ids that came while the report was out stay for the next one.
    const std::vector<std::string> sent = idsInReport(response->getHttpRequest());
    if (sent.empty()) return;
    // With 1 and 2 sent and 3 filed in the meantime, the file now holds all three, and only 3 is
    // written back.
    engine::Ref<Dictionary> saved(loadSavedIds());
    if (!saved) return;
    for (const std::string& id : sent) saved->removeObjectForKey(id);
    engine::FileUtils::getInstance()->writeToFile(saved.get(), savedIdsPath());
}
