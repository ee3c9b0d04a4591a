/*
 * Answers HTTP transfers from memory. perform() logs each transfer and picks one reply while
 * holding the mutex, then waits and fills in the result after letting go of it. The script,
 * default reply and log share that mutex, so a test can queue replies or read the log while
 * another thread performs a transfer.
 */
#include "engine/testing/FakeHttpTransport.h"

#include <chrono>
#include <memory>
#include <thread>

#include "engine/network/HttpClient.h"

namespace engine {

FakeHttpTransport* FakeHttpTransport::install()
{
    auto fake = std::make_unique<FakeHttpTransport>();
    // Taken before the move, which leaves the unique_ptr empty.
    FakeHttpTransport* installed = fake.get();
    HttpClient::getInstance()->setTransport(std::move(fake));
    return installed;
}

void FakeHttpTransport::push(Reply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_script.push_back(std::move(reply));
}

void FakeHttpTransport::setDefaultReply(Reply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = std::move(reply);
}

std::vector<HttpTransfer> FakeHttpTransport::transfers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_transfers;
}

size_t FakeHttpTransport::transferCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_transfers.size();
}

void FakeHttpTransport::perform(const HttpTransfer& transfer, const std::atomic<bool>& abort, HttpTransferResult& result)
{
    Reply reply;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Logged before the outcome is known, so cancelled and failing transfers count too, and
        // each uses up its scripted reply.
        m_transfers.push_back(transfer);
        if (!m_script.empty()) {
            reply = std::move(m_script.front());
            m_script.pop_front();
        } else {
            reply = m_default;
        }
    }
    // Sleep in small slices so a cancel cuts the delay short.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
    while (std::chrono::steady_clock::now() < until) {
        if (abort.load()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Checked again outside the loop so that a reply without delay can be cancelled too.
    if (abort.load()) {
        result.error = "request cancelled";
        return;
    }
    if (!reply.error.empty()) {
        result.error = reply.error;
        return;
    }
    result.completed = true;
    result.status = reply.status;
    std::string header = reply.header;
    // A reply with status 404 and no header gets "HTTP/1.1 404" and a blank line.
    if (header.empty()) header = "HTTP/1.1 " + std::to_string(reply.status) + "\r\n\r\n";
    result.header.assign(header.begin(), header.end());
    result.body.assign(reply.body.begin(), reply.body.end());
}

}  // namespace engine
