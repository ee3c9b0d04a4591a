#pragma once
// The HTTP client singleton: a FIFO of requests served by one worker thread, every reply handed
// back to the main thread through the scheduler's delivery queue.
//
// Lifetime: send() retains the request; the reply callback gets (client, response) on the main
// thread during a scheduler tick; after it returns the client releases the response and the
// request. Every sent request gets exactly one response, whether it succeeded, failed, was
// cancelled or had an unsupported type.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "engine/base/Object.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/HttpTransport.h"

namespace engine {

class HttpClient : public Object {
public:
    static HttpClient* getInstance();

    // Queues the request (retained). send(nullptr) only starts the worker.
    void send(HttpRequest* request);
    // Thread-safe. A queued request fails without a transfer; one in flight is aborted and
    // fails. A request that already completed keeps its reply.
    void cancel(HttpRequest* request);

    void setTimeoutForConnect(int seconds) { m_connectTimeout = seconds; }
    int getTimeoutForConnect() const { return m_connectTimeout; }
    void setTimeoutForRead(int seconds) { m_readTimeout = seconds; }
    int getTimeoutForRead() const { return m_readTimeout; }
    // A reply body longer than this fails its request as a transfer error (nothing of it is
    // kept). Far above the largest reply the game server sends.
    static constexpr size_t kDefaultMaxResponseBodyBytes = 32u << 20;
    void setMaxResponseBodyBytes(size_t bytes) { m_maxResponseBody = bytes; }
    size_t getMaxResponseBodyBytes() const { return m_maxResponseBody; }

    // --- Test seam -------------------------------------------------------------------------
    // Replaces the transport (the client takes ownership); null goes back to libcurl.
    // Call it while nothing is in flight.
    void setTransport(std::unique_ptr<HttpTransport> transport);
    // In deferred mode finished replies are held back until the test releases them.
    void setDeferredDelivery(bool deferred);
    // Waits up to timeoutMs for the next finished reply and hands it to the delivery queue;
    // it then reaches its callback on the next scheduler tick. False when none arrived.
    bool releaseNextResponse(int timeoutMs = 5000);
    // Waits up to timeoutMs until every sent request has finished (its reply is queued for the
    // main thread or held back). False on time-out.
    bool waitUntilIdle(int timeoutMs = 5000);
    // Finished replies held back in deferred mode.
    size_t heldResponseCount() const;
    // Cancels everything, drops held replies, forgets replies still waiting in the delivery
    // queue (their callbacks will not run), restores libcurl, the 30 s time-outs and the body
    // cap.
    void resetForTests();

private:
    struct Job;
    using JobPtr = std::shared_ptr<Job>;

    HttpClient();
    void startWorker();
    void workerLoop();
    // Any thread: the job is done; hands it (and the caller's reference) to the main thread.
    void finish(JobPtr job);
    // Main thread: builds the response, calls back, releases.
    void deliver(const JobPtr& job);

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;      // worker: new job or stop
    std::condition_variable m_progress;  // tests: a job finished
    std::deque<JobPtr> m_queue;
    JobPtr m_current;
    std::deque<JobPtr> m_held;
    size_t m_unfinished = 0;             // sent and not yet finished
    bool m_deferred = false;
    unsigned m_generation = 1;           // bumped by resetForTests; stale deliveries are dropped
    std::shared_ptr<HttpTransport> m_transport;  // the worker holds its own copy during a transfer
    std::thread m_worker;
    std::atomic<int> m_connectTimeout{30};
    std::atomic<int> m_readTimeout{30};
    std::atomic<size_t> m_maxResponseBody{kDefaultMaxResponseBodyBytes};
};

}  // namespace engine
