/*
 * Exercises the saved-request file and the response checks without sending anything. Requests go
 * in through the saving functions and are read back in two forms: as raw plist entries, which show
 * what was stored, and as rebuilt HttpRequest objects, which show what a later start would send.
 * The fixture's helpers open the file again for each look, so checks follow the disk. Later tests
 * cover how a user-info update replaces its predecessor, which common headers are built, and how a
 * response's status and text select a notification, ending with a lost record that clears the
 * local state.
 */
#include "CoreTest.h"
#include "core/CCJson.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

using engine::Array;
using engine::Dictionary;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::String;

namespace {

class CoreSavedRequests : public CoreTest {
protected:
    // Builds a POST whose tag also names the PHP file in the URL. The address is stored and
    // compared here but not contacted.
    static HttpRequest* request(const std::string& tag, const std::string& body)
    {
        auto* r = HttpRequest::create();
        r->setUrl("http://127.0.0.1:1/vezu/" + tag + ".php");
        r->setTag(tag);
        r->setRequestType(HttpRequest::kHttpPost);
        r->setRequestData(body.data(), body.size());
        return r;
    }
    // Reads the plist again on each call, so a check made after a save or removal sees the new
    // file and not an array fetched earlier.
    static Array* savedEntries()
    {
        Dictionary* root = readPlist(kSavedRequestsFile);
        return engine::objectForKeyAs<Array>(root, "requests");
    }
    static std::string field(unsigned index, const char* key)
    {
        Array* entries = savedEntries();
        auto* entry = entries ? dynamic_cast<Dictionary*>(entries->objectAtIndex(index)) : nullptr;
        auto* s = engine::objectForKeyAs<String>(entry, key);
        return s ? s->str() : "<none>";
    }
    static std::string bodyOf(HttpRequest* r)
    {
        std::vector<char> b = r->getRequestData();
        // Built from the iterators and not from a C string, so a zero byte would not cut the body
        // short.
        return std::string(b.begin(), b.end());
    }
    // Writes a saved-request file with one hand-made entry.
    static void writeEntry(Dictionary* entry)
    {
        Dictionary* root = Dictionary::create();
        // The nullptr ends the variadic argument list; the array holds the one entry.
        root->setObject(Array::create(entry, nullptr), "requests");
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeToFile(root, savedRequestsPath()));
    }
};

}  // namespace

TEST_F(CoreSavedRequests, SavingCreatesTheFileAndAppendsInOrder)
{
    EXPECT_FALSE(fileExists(kSavedRequestsFile));
    saveHttpRequestToFile(request("first", "udid=1"));
    ASSERT_NE(savedEntries(), nullptr);
    EXPECT_EQ(savedEntries()->count(), 1u);
    saveHttpRequestToFile(request("second", "0123456789"));
    ASSERT_EQ(savedEntries()->count(), 2u);
    EXPECT_EQ(field(0, "tag"), "first");
    EXPECT_EQ(field(1, "tag"), "second");
    // The ten characters of this body give the stored size "10". Size and type are both kept as
    // text, POST as "1".
    EXPECT_EQ(field(1, "requestData"), "0123456789");
    EXPECT_EQ(field(1, "requestDataSize"), "10");
    EXPECT_EQ(field(1, "requestType"), "1");
    EXPECT_EQ(field(1, "url"), "http://127.0.0.1:1/vezu/second.php");
    // A null request is ignored: the count stays at 2.
    saveHttpRequestToFile(nullptr);
    EXPECT_EQ(savedEntries()->count(), 2u);

    // The caller owns the returned array, so adopt takes over that reference and releases it at
    // the end of the test.
    auto all = engine::Ref<Array>::adopt(getSavedHttpRequests());
    ASSERT_EQ(all->count(), 2u);
    auto* rebuilt = static_cast<HttpRequest*>(all->objectAtIndex(1));
    EXPECT_EQ(rebuilt->getTag(), "second");
    EXPECT_EQ(bodyOf(rebuilt), "0123456789");
    EXPECT_EQ(rebuilt->getRequestType(), HttpRequest::kHttpPost);
}

TEST_F(CoreSavedRequests, RebuildingToleratesMissingAndOddFields)
{
    // fill adds fields to an entry that already has the tag "t"; url, body and type are what the
    // request rebuilt from it must show.
    struct Case {
        const char* label;
        std::function<void(Dictionary*)> fill;
        std::string url, body;
        int type;
    };
    const Case cases[] = {
        {"size beyond the text takes the whole text",
         [](Dictionary* e) {
             // The text has 7 characters and the size claims 99, so the size is capped at the
             // text's length.
             e->setObject(String::create("json={}"), "requestData");
             e->setObject(String::create("99"), "requestDataSize");
         },
         "", "json={}", HttpRequest::kHttpPost},
        {"size cuts the text", [](Dictionary* e) {
             // Seven characters of "udid=abcdef" are "udid=ab". The size is an Integer here and a
             // String in the case above, so both kinds must be read.
             e->setObject(String::create("udid=abcdef"), "requestData");
             e->setObject(engine::Integer::create(7), "requestDataSize");
             e->setObject(String::create("0"), "requestType");
         },
         "", "udid=ab", HttpRequest::kHttpGet},
        {"missing size gives an empty body, missing type POST; an old base gives way to the current one",
         [](Dictionary* e) {
             e->setObject(String::create("udid=x"), "requestData");
             e->setObject(String::create("http://h/u.php"), "url");
         },
         quilloryServerURL + "/u.php", "", HttpRequest::kHttpPost},
        {"a url of the local server on a port of an earlier run", [](Dictionary* e) {
             e->setObject(String::create("http://127.0.0.1:40001/vezu/update_user_info.php"), "url");
         },
         quilloryServerURL + "/update_user_info.php", "", HttpRequest::kHttpPost},
        {"type of another kind is POST", [](Dictionary* e) { e->setObject(engine::Float::create(0), "requestType"); },
         "", "", HttpRequest::kHttpPost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Dictionary* entry = Dictionary::create();
        entry->setObject(String::create("t"), "tag");
        c.fill(entry);
        writeEntry(entry);
        auto r = engine::Ref<HttpRequest>::adopt(getSavedHttpRequestForTag("t"));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->getUrl(), c.url);
        EXPECT_EQ(bodyOf(r.get()), c.body);
        EXPECT_EQ(r->getRequestType(), c.type);
        // The stored field itself stays as it was written.
        EXPECT_EQ(field(0, "url"), entry->objectForKey("url") ? static_cast<String*>(entry->objectForKey("url"))->str() : "<none>");
    }
    // The file still holds the entry tagged "t", so these nulls come from the tag and not from an
    // empty list.
    EXPECT_EQ(getSavedHttpRequestForTag("other"), nullptr);
    EXPECT_EQ(getSavedHttpRequestForTag(""), nullptr);
    EXPECT_EQ(getSavedHttpRequestForTag(nullptr), nullptr);
}

TEST_F(CoreSavedRequests, BrokenOrEmptiedFilesHoldNoRequests)
{
    // The three contents fail at different depths: nothing to parse, text that is no plist, and a
    // well-formed plist whose "requests" is a string instead of an array.
    for (const char* content : {"", "not a plist", "<?xml version=\"1.0\"?><plist><dict><key>requests</key>"
                                                     "<string>x</string></dict></plist>"}) {
        SCOPED_TRACE(content);
        ASSERT_TRUE(engine::FileUtils::writeFileAtomically(savedRequestsPath(), content, std::strlen(content)));
        EXPECT_EQ(getSavedHttpRequests(), nullptr);
        EXPECT_EQ(getSavedHttpRequestForTag("update_user_info"), nullptr);
        EXPECT_FALSE(removeSavedHttpRequest("update_user_info"));
        // Saving over it starts a fresh list.
        saveHttpRequestToFile(request("a", "b"));
        ASSERT_NE(savedEntries(), nullptr);
        EXPECT_EQ(savedEntries()->count(), 1u);
    }
    // Purging leaves a readable file with an empty root dictionary; it does not delete the file.
    purgetAllSavedHttpRequest();
    Dictionary* root = readPlist(kSavedRequestsFile);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->count(), 0u);
}

// Removal has two forms. A request matches on its tag and body together, which an answered request
// needs; a plain string matches on the tag alone.
TEST_F(CoreSavedRequests, RemovingByTagOrByAnsweredBody)
{
    saveHttpRequestToFile(request("update_user_info", "json={\"v\":1}"));
    saveHttpRequestToFile(request("other", "udid=1"));
    // saveHttpRequestToFile appends even when the tag is already there, so the file now has two
    // updates. Replacing the older one is left to saveUserInfo.
    saveHttpRequestToFile(request("update_user_info", "json={\"v\":2}"));

    // The answered request takes only its own entry; the newer save of the same tag stays.
    EXPECT_TRUE(removeSavedHttpRequest(request("update_user_info", "json={\"v\":1}")));
    ASSERT_EQ(savedEntries()->count(), 2u);
    EXPECT_EQ(field(1, "requestData"), "json={\"v\":2}");
    // An entry with this tag is still stored, but its body is v 2, so the same request finds
    // nothing the second time.
    EXPECT_FALSE(removeSavedHttpRequest(request("update_user_info", "json={\"v\":1}")));

    EXPECT_TRUE(removeSavedHttpRequest("update_user_info"));
    ASSERT_EQ(savedEntries()->count(), 1u);
    EXPECT_EQ(field(0, "tag"), "other");
    EXPECT_FALSE(removeSavedHttpRequest("update_user_info"));
    EXPECT_FALSE(removeSavedHttpRequest(""));
    // The cast selects the tag overload; a bare nullptr would fit the request overload as well and
    // not compile.
    EXPECT_FALSE(removeSavedHttpRequest(static_cast<const char*>(nullptr)));
}

TEST_F(CoreSavedRequests, SaveUserInfoKeepsExactlyOnePendingUpdateWithoutPlayData)
{
    installUserInfo(R"({"udid":"u1","matatabi_num":10,"play_data":[{"stage_no":1,"score_move":5}],"id":77})");
    saveUserInfo(userInfo);
    // Changes the record between two saves, so the single entry checked below must be the second
    // save with 20 and not the first with 10.
    userInfo->setObject(engine::Float::create(20), "matatabi_num");
    saveUserInfo(userInfo);

    ASSERT_EQ(savedEntries()->count(), 1u);
    EXPECT_EQ(field(0, "tag"), "update_user_info");
    EXPECT_EQ(field(0, "url"), quilloryServerURL + "/update_user_info.php");
    const std::string body = field(0, "requestData");
    // A key set again moves to the end of the dictionary's order.
    EXPECT_EQ(body, R"(json={"udid":"u1","id":77,"matatabi_num":20})");
    EXPECT_EQ(field(0, "requestDataSize"), std::to_string(body.size()));
    // The record still has its play records.
    auto* plays = engine::objectForKeyAs<Array>(userInfo, "play_data");
    ASSERT_NE(plays, nullptr);
    EXPECT_EQ(plays->count(), 1u);

    // A null record is ignored and leaves the pending update where it is.
    saveUserInfo(nullptr);
    EXPECT_EQ(savedEntries()->count(), 1u);
}

TEST_F(CoreSavedRequests, ASaveOverAPendingUpdateIsOneWrite)
{
    installUserInfo(R"({"udid":"u1","matatabi_num":10})");
    saveHttpRequestToFile(request("other", "udid=1"));
    saveUserInfo(userInfo);
    std::vector<std::string> renamed;
    bool crash = false;
    // The hook runs when the temporary file is written but not yet renamed over the real one.
    // Returning false abandons the rename, as a kill at that moment would; crash is captured by
    // reference so that it can be switched on later.
    engine::FileUtils::setBeforeRenameHookForTests([&](const std::string& tmp) {
        renamed.push_back(tmp);
        return !crash;
    });
    userInfo->setObject(engine::Float::create(20), "matatabi_num");
    saveUserInfo(userInfo);
    // A single rename shows that dropping the old update and adding the new one happen in the same
    // write. With two writes, a kill between them would leave no pending update.
    EXPECT_EQ(renamed.size(), 1u);
    ASSERT_EQ(savedEntries()->count(), 2u);
    EXPECT_EQ(field(0, "tag"), "other");
    EXPECT_EQ(field(1, "requestData"), R"(json={"udid":"u1","matatabi_num":20})");

    // A kill at that one write leaves the pending update it replaces, never none.
    crash = true;
    userInfo->setObject(engine::Float::create(30), "matatabi_num");
    saveUserInfo(userInfo);
    // The hook refers to locals of this test, so it has to be gone before they are.
    engine::FileUtils::setBeforeRenameHookForTests({});
    ASSERT_EQ(savedEntries()->count(), 2u);
    EXPECT_EQ(field(1, "requestData"), R"(json={"udid":"u1","matatabi_num":20})");
}

TEST_F(CoreSavedRequests, UpdateRequestBodyIsByteExact)
{
    CCDictionaryNoCheat* record = CCDictionaryNoCheat::create();
    record->setObject(String::create("a&b+c%20d=e\"f'g"), "name");
    auto r = engine::Ref<HttpRequest>::adopt(createHttpRequestFromUserInfo(record, false));
    // The ampersand, plus sign and percent sequence go out as they are. The one change is JSON's
    // backslash before the double quote, so the text after "json=" is not form-encoded.
    EXPECT_EQ(bodyOf(r.get()), "json={\"name\":\"a&b+c%20d=e\\\"f'g\"}");
    EXPECT_EQ(r->getRequestDataSize(), bodyOf(r.get()).size());
    EXPECT_EQ(r->getTag(), "update_user_info");
    EXPECT_TRUE(r->getHeaders().empty());
    EXPECT_EQ(r->getTarget(), nullptr);
}

TEST_F(CoreSavedRequests, CommonHeaders)
{
    javaAppVersion() = "1.5";
    auto headers = createCommonHttpRequestHeaders();
    ASSERT_EQ(headers.size(), 3u);
    EXPECT_EQ(headers[0], "Device-Type: android");
    EXPECT_EQ(headers[1], "App-Versoion: 1.5");
    // Without a stored timestamp the header is still present, with an empty value, so its index
    // does not shift.
    EXPECT_EQ(headers[2], "User-Timestamp: ");

    engine::UserDefault::getInstance()->setStringForKey("User-Timestamp", "1717\r\n171717\n");
    headers = createCommonHttpRequestHeaders();
    // The line breaks are taken out of the stored value and the digits joined. Left in, a break
    // would end the header line early.
    EXPECT_EQ(headers[2], "User-Timestamp: 1717171717");
}

TEST_F(CoreSavedRequests, ErrorClassesPostTheirNotification)
{
    struct Case {
        const char* label;
        int status;
        bool succeed;
        const char* error;
        const char* body;
        std::vector<std::string> posted;
        std::string object;
        bool error_;
    };
    // Status and body decide together. The maintenance text counts with 503, while the same text
    // with 500 is an internal error. Bodies must match exactly, so one trailing blank leaves the
    // old-app reply without a class. An error text makes even a 200 an error, and errors without a
    // class post nothing.
    const Case cases[] = {
        {"success", 200, true, "", "[{}]", {}, "", false},
        {"200 with an error text", 200, true, "partial", "", {}, "", true},
        {"maintenance", 503, false, "HTTP 503", "Server is maintanance.", {"13"}, "", true},
        {"maintenance text with 500 is an internal error", 500, false, "HTTP 500", "Server is maintanance.", {"11"},
         "mongon221.png", true},
        {"internal error", 500, false, "HTTP 500", "boom", {"11"}, "mongon221.png", true},
        {"old app", 503, false, "HTTP 503", "App version is old.", {"14"}, "", true},
        {"old app with a trailing blank is no class", 503, false, "HTTP 503", "App version is old. ", {}, "", true},
        {"invalid timestamp", 503, false, "HTTP 503", "Timestamp is invalid.", {"34"}, "", true},
        {"other status", 404, false, "HTTP 404", "nope", {}, "", true},
        {"transfer failure", 0, false, "Connection refused", "", {}, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NotificationLog log({"11", "13", "14", "34"});
        auto response = engine::adoptRef(new HttpResponse(request("t", "")));
        response->setResponseCode(c.status);
        response->setSucceed(c.succeed);
        response->setErrorBuffer(c.error);
        response->setResponseData(std::vector<char>(c.body, c.body + std::strlen(c.body)));
        // The first call is silent and the second may post; both must return the same verdict. The
        // log is made anew for each case, so it starts empty.
        EXPECT_EQ(isHttpResponseIsError(response.get(), true), c.error_);
        EXPECT_TRUE(log.posts().empty()) << "silent posts nothing";
        EXPECT_EQ(isHttpResponseIsError(response.get(), false), c.error_);
        EXPECT_EQ(log.names(), c.posted);
        if (!c.object.empty()) {
            ASSERT_EQ(log.posts().size(), 1u);
            EXPECT_EQ(log.posts()[0].objectText, c.object);
        }
    }
    // A null response counts as an error but belongs to no class, so nothing is posted.
    NotificationLog log({"11", "13", "14", "34"});
    EXPECT_TRUE(isHttpResponseIsError(nullptr, false));
    EXPECT_TRUE(log.posts().empty());
}

TEST_F(CoreSavedRequests, LostRecordPurgesLocalDataAndClearsTheUdid)
{
    // Fills each place that has to be cleared: two settings, the user info, the saved file and the
    // request queue.
    engine::UserDefault::getInstance()->setStringForKey("udid", "old-udid");
    engine::UserDefault::getInstance()->setIntegerForKey("dailyLoginBonusFlag", 1);
    installUserInfo(R"({"udid":"old-udid","life_num":5})");
    saveUserInfo(userInfo);
    httpReqestQueue = new Array();
    httpReqestQueue->addObject(request("update_user_info", "json={}"));

    NotificationLog log({"11", "13", "14", "34"});
    auto response = engine::adoptRef(new HttpResponse(request("get_user_info", "udid=old-udid")));
    response->setResponseCode(503);
    const std::string body = "Error: User_info not found (udid)";
    response->setResponseData(std::vector<char>(body.begin(), body.end()));
    EXPECT_TRUE(isHttpResponseIsError(response.get(), false));

    EXPECT_EQ(log.names(), std::vector<std::string>{"34"});
    EXPECT_EQ(userInfo, nullptr);
    // The queue is emptied but the array itself remains, so the global can still be used
    // afterwards.
    EXPECT_EQ(httpReqestQueue->count(), 0u);
    EXPECT_EQ(getSavedHttpRequests(), nullptr);
    // The fallback of 9 tells a stored 0 from a missing key.
    EXPECT_EQ(engine::UserDefault::getInstance()->getIntegerForKey("dailyLoginBonusFlag", 9), 0);
    // The settings are flushed: a restart sees the empty udid too.
    engine::UserDefault::getInstance()->resetForTests();
    EXPECT_EQ(engine::UserDefault::getInstance()->getStringForKey("udid", "unset"), "");
}
