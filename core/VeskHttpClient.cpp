#include "core/VeskHttpClient.h"

#include <unistd.h>

#include <chrono>
#include <set>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/RequestQueue.h"
#include "core/SavedRequests.h"
#include "core/UserInfo.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/data/UserDefault.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "library/data/HttpResponseUtils.h"
#include "library/data/StringUtils.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"
#include "library/values/CCValue.h"

using engine::Array;
using engine::Dictionary;
using engine::HttpRequest;
using engine::HttpResponse;
using engine::Object;
using engine::String;

namespace {

using SelectorBox = tavishe::CCValue<engine::SelHttpResponse>;

VeskHttpClient* g_instance = nullptr;
// Request object id -> callback record.
Dictionary* g_callbacks = nullptr;
// The headers of the reply being handled.
Dictionary* g_replyHeaders = nullptr;

Dictionary* callbacks()
{
    if (!g_callbacks) g_callbacks = new Dictionary();
    return g_callbacks;
}

Dictionary* replyHeaders()
{
    if (!g_replyHeaders) g_replyHeaders = new Dictionary();
    return g_replyHeaders;
}

int callbackKey(const HttpRequest* request) { return static_cast<int>(request->getID()); }

String* headerString(const char* name)
{
    return engine::objectForKeyAs<String>(replyHeaders(), name);
}

// A saved reward's identity, unique across runs: the saved update that holds a reward lists it,
// so the reward is never applied twice whatever the order of the two files' writes.
std::string newRewardId()
{
    static unsigned counter = 0;
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
    return std::to_string(micros) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

const std::string& rewardId(Dictionary* entry)
{
    static const std::string none;
    auto* id = dynamic_cast<String*>(entry->objectForKey(kRewardIdKey));
    return id ? id->str() : none;
}

}  // namespace

Object* VeskHttpClient::CCDictionaryPool::allocate() { return new Dictionary(); }

VeskHttpClient::VeskHttpClient() = default;

VeskHttpClient::~VeskHttpClient()
{
    engine::safeRelease(m_inFlight);
    engine::safeRelease(m_waiting);
    engine::safeRelease(m_pool);
}

VeskHttpClient* VeskHttpClient::getInstance()
{
    if (!g_instance) g_instance = new VeskHttpClient();
    return g_instance;
}

void VeskHttpClient::destroyInstance()
{
    if (g_instance) {
        // A request still in flight holds the client as its target; dropping the client's own
        // hold breaks that cycle, and the late reply then finds nothing to do.
        engine::safeRelease(g_instance->m_inFlight);
        engine::safeRelease(g_instance->m_waiting);
    }
    engine::safeRelease(g_instance);
    engine::safeRelease(g_callbacks);
    // No reply will come for the requests dropped with the client.
    dropHttpRequestQueueHook();
}

namespace {
const engine::ResettableState resetBetweenTests(engine::ResettableState::kClients, [] { VeskHttpClient::destroyInstance(); });
}  // namespace

std::string VeskHttpClient::savedRewardsPath() { return tavishe::getWritablePath() + kSavedRewardsFile; }

bool VeskHttpClient::isRequestPending(const HttpRequest* request) const
{
    if (!request) return false;
    if (m_inFlight == request) return true;
    return m_waiting && m_waiting->containsObject(request);
}

unsigned VeskHttpClient::getWaitingCount() const { return m_waiting ? m_waiting->count() : 0; }

void VeskHttpClient::sendNow(HttpRequest* request)
{
    // Only the common headers: whatever the caller set is dropped.
    request->setHeaders(createCommonHttpRequestHeaders());
    engine::assignRetained(m_inFlight, request);
    engine::HttpClient::getInstance()->send(request);
}

void VeskHttpClient::send(HttpRequest* request)
{
    if (!request) {
        if (!m_inFlight) engine::HttpClient::getInstance()->send(nullptr);
        return;
    }
    // One request object goes out once; a second send would also overwrite its callback.
    if (isRequestPending(request)) {
        // A caller that set a new target meanwhile must not take the reply away from here.
        if (request->getTarget() != this) request->setResponseCallback(this, engine::sel(&VeskHttpClient::cbHttpRequest));
        return;
    }

    Object* target = request->getTarget();
    engine::SelHttpResponse selector = request->getSelector();
    // A request that already went through here carries this client as its target; filing that
    // would call the handler back into itself.
    if (target && selector && target != this) {
        if (!m_pool) m_pool = new CCDictionaryPool();
        auto* record = static_cast<Dictionary*>(m_pool->get());
        record->setObject(target, "pTarget");
        record->setObject(SelectorBox::createWithValue(selector), "pSelector");
        callbacks()->setObject(record, callbackKey(request));
        record->release();  // the table holds it now
    }
    request->setResponseCallback(this, engine::sel(&VeskHttpClient::cbHttpRequest));

    if (m_inFlight) {
        if (!m_waiting) m_waiting = new Array();
        m_waiting->addObject(request);
        return;
    }
    sendNow(request);
}

void VeskHttpClient::cbHttpRequest(engine::HttpClient* client, HttpResponse* response)
{
    if (!response || !response->getHttpRequest()) return;
    engine::Ref<VeskHttpClient> keepSelf(this);
    HttpRequest* request = response->getHttpRequest();
    engine::Ref<HttpRequest> keepRequest(request);
    logIfFailed(response);

    engine::Ref<Dictionary> record(engine::objectForKeyAs<Dictionary>(callbacks(), callbackKey(request)));
    if (record) {
        Dictionary* headers = replyHeaders();
        tavishe::readCCHttpResponseHeader(response, headers);
        engine::UserDefault* settings = engine::UserDefault::getInstance();
        if (String* stamp = headerString("User-Timestamp")) {
            settings->setStringForKey("User-Timestamp", stamp->str());
            settings->flush();
        }
        if (String* version = headerString("App-Version")) appVersionServer = version->str();
        if (String* timing = headerString("Movie-AD-Timing"); timing && movieAdTiming)
            movieAdTiming->setValue(truncToInt(static_cast<double>(textIntReading(timing->str()))));
        readRewardsAndPresents(headers);
        headers->removeAllObjects();

        Object* target = record->objectForKey("pTarget");
        auto* box = engine::objectForKeyAs<SelectorBox>(record.get(), "pSelector");
        if (target && box && box->getValue()) (target->*(box->getValue()))(client, response);

        callbacks()->removeObjectForKey(callbackKey(request));
        // Emptied first, so the pooled record keeps no target alive.
        record->removeAllObjects();
        if (!m_pool) m_pool = new CCDictionaryPool();
        record->retain();
        m_pool->free(record.get());
    }

    // A stray reply (a request that is not the one in flight) leaves the queue alone.
    if (request != m_inFlight) return;
    engine::safeRelease(m_inFlight);

    if (m_waiting && !m_waiting->empty()) {
        if (auto* next = dynamic_cast<HttpRequest*>(m_waiting->firstObject())) {
            engine::Ref<HttpRequest> keepNext(next);
            m_waiting->removeObjectAtIndex(0);
            sendNow(next);
            return;
        }
    }
    drainSavedRewards();
}

void VeskHttpClient::logIfFailed(HttpResponse* response)
{
    if (!isHttpResponseIsError(response, true)) return;
    // The tag and the status only: bodies and the udid never reach the log.
    const std::string tag = response->getHttpRequest()->getTag();
    const int status = response->getResponseCode();
    if (status > 0)
        engine::logPrint(engine::LogPriority::Warn, "server", "%s failed: HTTP %d", tag.c_str(), status);
    else
        engine::logPrint(engine::LogPriority::Warn, "server", "%s failed: no reply (%s)", tag.c_str(),
                         response->getErrorBuffer());
}

namespace {

// The list of "saved_rewards.xml" as it stands, read on first use and kept for one write.
class SavedRewardsFile {
public:
    void append(const std::string& name, int amount)
    {
        if (!m_root) {
            m_root = engine::FileUtils::getInstance()->dictionaryWithContentsOfFile(VeskHttpClient::savedRewardsPath());
            if (!m_root) m_root = Dictionary::create();
            m_rewards = dynamic_cast<Array*>(m_root->objectForKey("rewards"));
            if (!m_rewards) {
                m_rewards = Array::create();
                m_root->setObject(m_rewards, "rewards");
            }
        }
        Dictionary* entry = Dictionary::create();
        entry->setObject(String::createWithFormat("%d", amount), "num");
        entry->setObject(String::create(name), "name");
        entry->setObject(String::create(newRewardId()), kRewardIdKey);
        m_rewards->addObject(entry);
    }
    // Writes the file when anything was appended.
    void write()
    {
        if (m_root) engine::FileUtils::getInstance()->writeToFile(m_root, VeskHttpClient::savedRewardsPath());
    }

private:
    Dictionary* m_root = nullptr;
    Array* m_rewards = nullptr;
};

}  // namespace

void VeskHttpClient::readRewardsAndPresents(Dictionary* headers)
{
    if (!headers || headers->count() == 0) return;
    SavedRewardsFile file;
    for (const Dictionary::Entry& e : *headers) {
        const std::string& name = e.strKey;
        if (name.find("Invitation-Bonus") == std::string::npos && name.find("Reward-Item") == std::string::npos) continue;
        const std::vector<std::string> parts = tavishe::string_split(name, '-');
        if (parts.size() < 3) continue;
        auto* value = dynamic_cast<String*>(e.value);
        file.append(parts[2], value ? truncToInt(static_cast<double>(textIntReading(value->str()))) : 0);
    }
    file.write();
}

void VeskHttpClient::appendSavedReward(const std::string& name, int amount)
{
    SavedRewardsFile file;
    file.append(name, amount);
    file.write();
}

void VeskHttpClient::drainSavedRewards()
{
    // Without a user info the rewards wait in the file for a later drain.
    if (!userInfo) return;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    Dictionary* root = files->dictionaryWithContentsOfFile(savedRewardsPath());
    if (!root) return;
    auto* rewards = dynamic_cast<Array*>(root->objectForKey("rewards"));
    if (rewards) {
        // Entries from before identities were kept get theirs first, durably, so that the save
        // below can name every reward it holds.
        bool named = false;
        for (Object* o : *rewards) {
            auto* entry = dynamic_cast<Dictionary*>(o);
            if (!entry) break;
            if (!rewardId(entry).empty()) continue;
            entry->setObject(String::create(newRewardId()), kRewardIdKey);
            named = true;
        }
        if (named) files->writeToFile(root, savedRewardsPath());
    }

    // Rewards that a saved update already holds (a run that ended before the file was emptied)
    // were applied: only the others are.
    const std::set<std::string> held = savedAppliedRewardIds();
    std::vector<std::string> ids;
    int applied = 0;
    if (rewards) {
        for (Object* o : *rewards) {
            auto* entry = dynamic_cast<Dictionary*>(o);
            if (!entry) break;
            const std::string& id = rewardId(entry);
            ids.push_back(id);
            if (held.count(id)) continue;
            auto* name = dynamic_cast<String*>(entry->objectForKey("name"));
            auto* num = dynamic_cast<String*>(entry->objectForKey("num"));
            const int amount = num ? truncToInt(static_cast<double>(textIntReading(num->str()))) : 0;
            if (natural_AddRewardToUserInfo(name ? name->getCString() : "", amount)) ++applied;
        }
    }
    if (applied > 0) {
        // Applied and consumed in one durable step: the saved update names the rewards it holds.
        saveUserInfoHoldingRewards(userInfo, ids);
        if (HttpRequest* pending = getSavedHttpRequestForTag(kUpdateUserInfoTag)) {
            enqueueHttpRequest(pending);
            pending->release();
        }
    }
    files->writeToFile(Dictionary::create(), savedRewardsPath());
}
