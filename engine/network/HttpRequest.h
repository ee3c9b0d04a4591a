#pragma once
// One HTTP request as the game builds it: method, URL, raw body bytes, tag, header lines and
// the reply callback. Setters run on the main thread; the client's worker copies the transfer
// fields under the request's lock when it picks the request up, so later changes never touch a
// transfer in flight.

#include <mutex>
#include <string>
#include <vector>

#include "engine/base/Object.h"

namespace engine {

class HttpRequest : public Object {
public:
    // The numbering is stored in saved request files, so it must not change.
    // Any other value (the game uses 99) performs no transfer and fails.
    enum Type : int {
        kHttpGet = 0,
        kHttpPost = 1,
        kHttpPut = 2,
        kHttpDelete = 3,
        kHttpUnknown = 99,
    };

    // Autoreleased.
    static HttpRequest* create();
    HttpRequest() = default;
    ~HttpRequest() override;

    void setRequestType(Type type);
    Type getRequestType() const;

    void setUrl(const std::string& url);
    std::string getUrl() const;

    // The bytes are sent exactly as given; no terminating NUL is added or expected.
    void setRequestData(const char* data, size_t size);
    std::vector<char> getRequestData() const;
    size_t getRequestDataSize() const;

    void setTag(const std::string& tag);
    std::string getTag() const;

    // "Name: value" lines; the set call replaces the whole list.
    void setHeaders(const std::vector<std::string>& headers);
    std::vector<std::string> getHeaders() const;

    void setUserData(void* data) { m_userData = data; }
    void* getUserData() const { return m_userData; }

    // Retains the new target and releases the old one. The target stays retained until the
    // request dies, so a reply can reach a scene that has already left the stage.
    void setResponseCallback(Object* target, SelHttpResponse selector);
    Object* getTarget() const { return m_target; }
    SelHttpResponse getSelector() const { return m_selector; }

    // What the worker reads when it picks the request up.
    struct Snapshot {
        int type = kHttpGet;
        std::string url;
        std::vector<char> body;
        std::vector<std::string> headers;
    };
    Snapshot snapshot() const;

private:
    mutable std::mutex m_mutex;  // guards the transfer fields against the worker's snapshot
    int m_type = kHttpGet;
    std::string m_url;
    std::vector<char> m_data;
    std::string m_tag;
    std::vector<std::string> m_headers;
    void* m_userData = nullptr;
    Object* m_target = nullptr;
    SelHttpResponse m_selector = nullptr;
};

}  // namespace engine
