/*
 * Runs HTTP requests one at a time on a worker thread and brings the outcomes back to the main
 * thread. send() wraps a request in a Job and queues it; workerLoop() takes the job, copies the
 * request's fields, runs the transport and calls finish(). That either posts deliver() to the
 * scheduler or parks the job in m_held, and deliver() builds the response and calls the target.
 * m_mutex guards the queue, the current job and the held list, and is let go before the transport
 * or the scheduler is called.
 */
#include "engine/network/HttpClient.h"

#include <curl/curl.h>

#include <chrono>

#include "engine/base/ResettableState.h"
#include "engine/director/Director.h"
#include "engine/scheduler/Scheduler.h"

namespace engine {

// Only the main thread ever drops the last reference to a job (the delivery queue, the held
// list), so releasing the request here is safe.
struct HttpClient::Job {
    ~Job() { safeRelease(request); }
    HttpRequest* request = nullptr;  // retained by the client; released on the main thread
    Scheduler* scheduler = nullptr;  // the director's, taken on the main thread at send time
    // The client's m_generation at send time. A job sent at 1 and delivered after a reset has made
    // it 2 gets no callback.
    unsigned generation = 0;
    // Atomic because cancel() and resetForTests() set it while the worker and its transport read
    // it without the mutex.
    std::atomic<bool> abort{false};
    std::string failure;             // set when the request ends without a transfer
    HttpTransferResult result;
};

namespace {

// Relies on the supported types running from 0 to 3 without a gap, so both 99 and -1 are refused.
bool isSupportedType(int type)
{
    return type >= HttpRequest::kHttpGet && type <= HttpRequest::kHttpDelete;
}

constexpr int kDefaultTimeoutSeconds = 30;

}  // namespace

HttpClient* HttpClient::getInstance()
{
    // Only the pointer is static, so no destructor runs at exit while the worker still waits on
    // the mutex and queue.
    static HttpClient* instance = new HttpClient();
    return instance;
}

HttpClient::HttpClient()
{
    // Must run before any other thread uses libcurl.
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

void HttpClient::startWorker()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The check and the assignment share one lock, so two callers cannot both start a thread.
    if (m_worker.joinable()) return;
    m_worker = std::thread([this] { workerLoop(); });
}

void HttpClient::send(HttpRequest* request)
{
    startWorker();
    if (!request) return;
    // Taken before the worker can see the job, as the caller's own reference may be gone by
    // pick-up.
    request->retain();
    auto job = std::make_shared<Job>();
    job->request = request;
    job->scheduler = Director::getInstance()->getScheduler();
    {
        // Push and count share one lock, so waitUntilIdle() cannot miss a job that is already
        // queued.
        std::lock_guard<std::mutex> lock(m_mutex);
        job->generation = m_generation;
        m_queue.push_back(job);
        ++m_unfinished;
    }
    m_wake.notify_one();
}

void HttpClient::cancel(HttpRequest* request)
{
    if (!request) return;
    std::vector<JobPtr> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Keeps going after a match: a request sent twice has two jobs, and both must go.
        for (auto it = m_queue.begin(); it != m_queue.end();) {
            if ((*it)->request == request) {
                dropped.push_back(*it);
                it = m_queue.erase(it);
            } else {
                ++it;
            }
        }
        if (m_current && m_current->request == request) m_current->abort = true;
    }
    // Done outside the lock, because finish() locks m_mutex itself and a std::mutex is not
    // recursive.
    for (JobPtr& job : dropped) {
        job->failure = "request cancelled";
        finish(std::move(job));
    }
}

void HttpClient::workerLoop()
{
    for (;;) {
        JobPtr job;
        std::shared_ptr<HttpTransport> transport;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return !m_queue.empty(); });
            // The job leaves the queue and becomes m_current under the same lock, so cancel()
            // finds it in one place or the other.
            job = m_queue.front();
            m_queue.pop_front();
            m_current = job;
            if (!m_transport) m_transport = std::make_shared<CurlTransport>();
            // This copy keeps the transport alive through perform() even if setTransport()
            // replaces m_transport meanwhile.
            transport = m_transport;
        }
        // The pick-up: changes made on the main thread from here on do not reach this transfer.
        HttpRequest::Snapshot s = job->request->snapshot();
        if (!isSupportedType(s.type)) {
            job->failure = "unsupported request type";
        } else if (job->abort) {
            job->failure = "request cancelled";
        } else {
            HttpTransfer t;
            t.type = s.type;
            t.url = std::move(s.url);
            t.body = std::move(s.body);
            t.headers = std::move(s.headers);
            // The limits are read at pick-up, so a change also applies to requests already waiting
            // in the queue.
            t.connectTimeoutSeconds = m_connectTimeout;
            t.readTimeoutSeconds = m_readTimeout;
            t.maxBodyBytes = m_maxResponseBody;
            transport->perform(t, job->abort, job->result);
            // The transport's own error text is kept if there is one. Without it, a cancel that
            // arrives before this check turns even a completed transfer into a failure.
            if (job->abort && job->result.error.empty()) job->failure = "request cancelled";
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_current.reset();
        }
        // Let go before finish() counts the job down, so a caller that waited for idle knows the
        // worker no longer holds the transport.
        transport.reset();
        finish(std::move(job));  // the worker keeps no reference past this point
    }
}

void HttpClient::finish(JobPtr job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The move leaves job null, and the test below uses that to tell a parked job from one to
        // post.
        if (m_deferred) m_held.push_back(std::move(job));
    }
    if (job) {
        // Copied out first, because the lambda's capture empties job.
        Scheduler* scheduler = job->scheduler;
        scheduler->performInMainThread([this, j = std::move(job)] { deliver(j); });
    }
    // Counted down only once the reply is queued, so a test that waited for idle and then
    // ticks the scheduler sees every reply.
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_unfinished;
    }
    m_progress.notify_all();
}

void HttpClient::deliver(const JobPtr& job)
{
    HttpRequest* request = job->request;
    job->request = nullptr;  // released below, after the callback
    if (!request) return;
    // A stale job skips the callback, but its request is still released at the end.
    if (job->generation == m_generation) {
        auto* response = new HttpResponse(request);
        const HttpTransferResult& r = job->result;
        // With a failure text there is no transfer to report: the code stays 0 and header and body
        // stay empty.
        if (!job->failure.empty()) {
            response->setErrorBuffer(job->failure);
        } else {
            response->setResponseCode(r.status);
            response->setResponseHeader(std::move(job->result.header));
            response->setResponseData(std::move(job->result.body));
            if (!r.completed) {
                response->setErrorBuffer(r.error.empty() ? "transfer failed" : r.error);
            } else if (r.status >= 200 && r.status <= 299) {
                // A completed 204 succeeds; a completed 404 gives "HTTP 404" and still carries its
                // body.
                response->setSucceed(true);
            } else if (r.status == 0) {
                response->setErrorBuffer("no HTTP status");
            } else {
                response->setErrorBuffer("HTTP " + std::to_string(r.status));
            }
        }
        Object* target = request->getTarget();
        SelHttpResponse selector = request->getSelector();
        if (target && selector) (target->*selector)(this, response);
        // A callback that wants the response for longer must retain it.
        response->release();
    }
    request->release();
}

void HttpClient::setTransport(std::unique_ptr<HttpTransport> transport)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (transport)
        m_transport = std::shared_ptr<HttpTransport>(std::move(transport));
    else
        m_transport.reset();  // the worker makes a libcurl transport at the next pick-up
}

void HttpClient::setDeferredDelivery(bool deferred)
{
    std::deque<JobPtr> flush;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_deferred = deferred;
        // Parked jobs were already counted down by finish(), so they go straight to the scheduler,
        // oldest first.
        if (!deferred) flush.swap(m_held);
    }
    for (JobPtr& job : flush) {
        Scheduler* scheduler = job->scheduler;
        scheduler->performInMainThread([this, j = std::move(job)] { deliver(j); });
    }
}

bool HttpClient::releaseNextResponse(int timeoutMs)
{
    JobPtr job;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The condition is tested before sleeping, so a reply already held is taken at once.
        if (!m_progress.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_held.empty(); }))
            return false;
        job = m_held.front();
        m_held.pop_front();
    }
    Scheduler* scheduler = job->scheduler;
    scheduler->performInMainThread([this, j = std::move(job)] { deliver(j); });
    return true;
}

bool HttpClient::waitUntilIdle(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_progress.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_unfinished == 0; });
}

size_t HttpClient::heldResponseCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_held.size();
}

void HttpClient::resetForTests()
{
    std::deque<JobPtr> queued;
    std::deque<JobPtr> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_generation;  // replies already on their way reach no callback
        // Cleared before the queued jobs are finished below, or finish() would park them in m_held
        // again.
        m_deferred = false;
        queued.swap(m_queue);
        held.swap(m_held);
        if (m_current) m_current->abort = true;
    }
    for (JobPtr& job : queued) {
        job->failure = "request cancelled";
        finish(std::move(job));
    }
    // Lets the aborted transfer end before the transport is dropped.
    waitUntilIdle(10000);
    held.clear();  // their requests are released with them
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_transport.reset();
    }
    m_connectTimeout = kDefaultTimeoutSeconds;
    m_readTimeout = kDefaultTimeoutSeconds;
    m_maxResponseBody = kDefaultMaxResponseBodyBytes;
}

namespace {
const ResettableState resetBetweenTests(ResettableState::kServices, [] { HttpClient::getInstance()->resetForTests(); });
}  // namespace

}  // namespace engine
