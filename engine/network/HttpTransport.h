#pragma once
// The pluggable transfer layer under HttpClient. perform() runs on the client's worker thread
// and must not touch engine objects; it only sees plain copies of the request's fields.

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

namespace engine {

struct HttpTransfer {
    int type = 0;                      // HttpRequest::Type, already checked to be a supported one
    std::string url;
    std::vector<char> body;
    std::vector<std::string> headers;  // "Name: value"
    int connectTimeoutSeconds = 30;
    int readTimeoutSeconds = 30;
    size_t maxBodyBytes = 32u << 20;   // a longer reply body fails the transfer
};

struct HttpTransferResult {
    bool completed = false;            // the transfer itself worked, whatever the status
    int status = 0;                    // 0 when no status line arrived
    std::vector<char> header;          // raw header block of the final response
    std::vector<char> body;
    std::string error;                 // transport message when !completed
};

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // `abort` turns true when the request is cancelled while in flight; the transport should
    // then give up soon and report a failure.
    virtual void perform(const HttpTransfer& transfer, const std::atomic<bool>& abort,
                         HttpTransferResult& result) = 0;
};

// libcurl: HTTP/1.1, TLS peer and host verification on, no "Expect: 100-continue",
// http and https only. One instance lives on the worker and reuses its connections.
class CurlTransport : public HttpTransport {
public:
    CurlTransport();
    ~CurlTransport() override;
    void perform(const HttpTransfer& transfer, const std::atomic<bool>& abort,
                 HttpTransferResult& result) override;

    // Where a redirect may lead: an https request stays on https, so a body (which can hold
    // the account id) never goes out in the clear.
    static const char* redirectProtocolsFor(const std::string& url);

private:
    void* m_handle = nullptr;  // CURL*, kept across transfers for connection reuse
};

}  // namespace engine
