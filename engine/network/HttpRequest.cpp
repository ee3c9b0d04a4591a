/*
 * Stores a request's fields and callback, and ties a response to its request. The transfer fields
 * are read and written under the request's mutex, and the getters return copies, so the worker's
 * snapshot() can overlap a setter. The callback target is left out of the lock and belongs to the
 * main thread.
 */
#include "engine/network/HttpRequest.h"

#include "engine/network/HttpResponse.h"

namespace engine {

HttpRequest* HttpRequest::create()
{
    return autoreleased(new HttpRequest());
}

HttpRequest::~HttpRequest()
{
    // Can destroy the target, so the last reference to a request must go on the main thread.
    safeRelease(m_target);
}

void HttpRequest::setRequestType(Type type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_type = type;
}

HttpRequest::Type HttpRequest::getRequestType() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<Type>(m_type);
}

void HttpRequest::setUrl(const std::string& url)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_url = url;
}

std::string HttpRequest::getUrl() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_url;
}

void HttpRequest::setRequestData(const char* data, size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A null pointer or a zero size clears the body.
    if (data && size)
        m_data.assign(data, data + size);
    else
        m_data.clear();
}

std::vector<char> HttpRequest::getRequestData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

size_t HttpRequest::getRequestDataSize() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data.size();
}

void HttpRequest::setTag(const std::string& tag)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_tag = tag;
}

std::string HttpRequest::getTag() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tag;
}

void HttpRequest::setHeaders(const std::vector<std::string>& headers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_headers = headers;
}

std::vector<std::string> HttpRequest::getHeaders() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_headers;
}

void HttpRequest::setResponseCallback(Object* target, SelHttpResponse selector)
{
    // Only the main thread touches the target and selector, so they need no lock.
    assignRetained(m_target, target);
    m_selector = selector;
}

// One lock covers all four copies, but each setter locks separately, so set the request up fully
// before sending it.
HttpRequest::Snapshot HttpRequest::snapshot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Snapshot s;
    s.type = m_type;
    s.url = m_url;
    s.body = m_data;
    s.headers = m_headers;
    return s;
}

HttpResponse::HttpResponse(HttpRequest* request) : m_request(request)
{
    // Keeps getHttpRequest() valid for as long as the response lives.
    safeRetain(m_request);
}

HttpResponse::~HttpResponse()
{
    safeRelease(m_request);
}

}  // namespace engine
