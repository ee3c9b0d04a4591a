#pragma once
// A scripted transport for tests: answers each transfer with the next scripted reply (or the
// default reply when the script is empty) and records what it was asked to send.

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "engine/network/HttpTransport.h"

namespace engine {

class FakeHttpTransport : public HttpTransport {
public:
    struct Reply {
        int status = 200;
        std::string header;   // raw block; empty makes "HTTP/1.1 <status>\r\n\r\n"
        std::string body;
        std::string error;    // non-empty: the transfer fails with this text and no status
        int delayMs = 0;      // waits this long (abortable) before answering
    };

    // A new fake made the HTTP client's transport. The client owns it: the pointer is good until
    // the client's transport is replaced or reset.
    static FakeHttpTransport* install();

    void push(Reply reply);
    void setDefaultReply(Reply reply);

    // Copies of what perform() saw, in order.
    std::vector<HttpTransfer> transfers() const;
    size_t transferCount() const;

    void perform(const HttpTransfer& transfer, const std::atomic<bool>& abort,
                 HttpTransferResult& result) override;

private:
    mutable std::mutex m_mutex;
    std::deque<Reply> m_script;
    Reply m_default;
    std::vector<HttpTransfer> m_transfers;
};

}  // namespace engine
