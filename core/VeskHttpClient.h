#pragma once
// The front through which the game sends its game-server requests: one request in flight, the
// rest first in first out, the common headers added just before sending, the reply headers
// the game depends on read from every reply, then the caller's target called. Once idle it
// applies the rewards that replies announced.

#include <string>

#include "engine/base/Object.h"
#include "library/pools/OneClassPool.h"

namespace engine {
class Array;
class Dictionary;
class HttpClient;
class HttpRequest;
class HttpResponse;
}  // namespace engine

constexpr const char* kSavedRewardsFile = "saved_rewards.xml";
// Each saved reward's identity, a key that readers of "num" and "name" pass over.
constexpr const char* kRewardIdKey = "id";

class VeskHttpClient : public engine::Object {
public:
    // Pools the callback records: {"pTarget": target, "pSelector": boxed selector}.
    class CCDictionaryPool : public tavishe::OneClassPool {
    public:
        engine::Object* allocate() override;
    };

    static VeskHttpClient* getInstance();
    static void destroyInstance();

    // Sends the request, or queues it while another is in flight. A request already in flight
    // or waiting is ignored and keeps its first callback. A null request while idle only starts
    // the engine's transport.
    void send(engine::HttpRequest* request);
    // The reply handler installed on every request sent.
    void cbHttpRequest(engine::HttpClient* client, engine::HttpResponse* response);
    // Appends the reward headers of one reply ("...Invitation-Bonus-<name>" or
    // "...Reward-Item-<name>", the value the amount) to "saved_rewards.xml".
    void readRewardsAndPresents(engine::Dictionary* headers);
    // Appends one reward to "saved_rewards.xml", granted with the others once the client is
    // idle with a user info (a reward earned while there is none).
    static void appendSavedReward(const std::string& name, int amount);

    // In flight or waiting here.
    bool isRequestPending(const engine::HttpRequest* request) const;
    bool isIdle() const { return m_inFlight == nullptr; }
    engine::HttpRequest* getRequestInFlight() const { return m_inFlight; }
    unsigned getWaitingCount() const;

    static std::string savedRewardsPath();

private:
    // One log line for a failed reply: its tag and status.
    static void logIfFailed(engine::HttpResponse* response);

    VeskHttpClient();
    ~VeskHttpClient() override;

    void sendNow(engine::HttpRequest* request);
    void drainSavedRewards();

    engine::HttpRequest* m_inFlight = nullptr;
    engine::Array* m_waiting = nullptr;
    CCDictionaryPool* m_pool = nullptr;
};
