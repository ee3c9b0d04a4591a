#pragma once
// The reply to one request: always carries its request, whatever happened to the transfer.

#include <string>
#include <vector>

#include "engine/base/Object.h"
#include "engine/network/HttpRequest.h"

namespace engine {

class HttpResponse : public Object {
public:
    // Retains the request; never null in a delivered response.
    explicit HttpResponse(HttpRequest* request);
    ~HttpResponse() override;

    HttpRequest* getHttpRequest() const { return m_request; }

    // The transfer completed and the status is 2xx.
    bool isSucceed() const { return m_succeed; }
    // 0 when no HTTP status was received.
    int getResponseCode() const { return m_code; }
    // Body bytes for every status, error pages included.
    const std::vector<char>& getResponseData() const { return m_data; }
    // The raw header block of the final response, status line included.
    const std::vector<char>& getResponseHeader() const { return m_header; }
    // The transport's message, "HTTP <code>" for a non-2xx status, empty on success.
    const char* getErrorBuffer() const { return m_error.c_str(); }

    void setSucceed(bool v) { m_succeed = v; }
    void setResponseCode(int code) { m_code = code; }
    void setResponseData(std::vector<char> data) { m_data = std::move(data); }
    void setResponseHeader(std::vector<char> header) { m_header = std::move(header); }
    void setErrorBuffer(std::string text) { m_error = std::move(text); }

private:
    HttpRequest* m_request;
    bool m_succeed = false;
    int m_code = 0;
    std::vector<char> m_data;
    std::vector<char> m_header;
    std::string m_error;
};

}  // namespace engine
