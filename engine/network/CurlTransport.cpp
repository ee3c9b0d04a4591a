#include <curl/curl.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/network/HttpRequest.h"
#include "engine/network/HttpTransport.h"

namespace engine {

namespace {

struct Sink {
    HttpTransferResult* result;
    const std::atomic<bool>* abort;
    size_t maxBody;
    bool tooLong = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    std::vector<char>& body = sink->result->body;
    if (n > sink->maxBody - body.size()) {
        sink->tooLong = true;
        return 0;  // libcurl ends the transfer with a write error
    }
    body.insert(body.end(), data, data + n);
    return n;
}

// libcurl hands over one header line per call. A status line starts a new response (an interim
// 1xx or a redirect hop), so only the final response's block survives.
size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (n >= 5 && std::memcmp(data, "HTTP/", 5) == 0) sink->result->header.clear();
    sink->result->header.insert(sink->result->header.end(), data, data + n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Sink*>(user)->abort->load() ? 1 : 0;
}

bool hasHeader(const std::vector<std::string>& headers, const char* name)
{
    const size_t len = std::strlen(name);
    for (const std::string& h : headers)
        if (h.size() > len && h[len] == ':' && strncasecmp(h.c_str(), name, len) == 0) return true;
    return false;
}

// A "Name:" line with nothing after the colon goes out as an empty header; libcurl would
// otherwise drop it.
std::string headerLineForCurl(const std::string& line)
{
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return line;
    if (line.find_first_not_of(" \t", colon + 1) != std::string::npos) return line;
    return line.substr(0, colon) + ";";
}

}  // namespace

const char* CurlTransport::redirectProtocolsFor(const std::string& url)
{
    return strncasecmp(url.c_str(), "https:", 6) == 0 ? "https" : "http,https";
}

CurlTransport::CurlTransport()
{
    m_handle = curl_easy_init();
}

CurlTransport::~CurlTransport()
{
    if (m_handle) curl_easy_cleanup(static_cast<CURL*>(m_handle));
}

void CurlTransport::perform(const HttpTransfer& t, const std::atomic<bool>& abort, HttpTransferResult& result)
{
    CURL* curl = static_cast<CURL*>(m_handle);
    if (!curl) {
        result.error = "could not start a transfer";
        return;
    }
    curl_easy_reset(curl);

    char errorText[CURL_ERROR_SIZE] = {0};
    Sink sink{&result, &abort, t.maxBodyBytes};

    curl_easy_setopt(curl, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // HTTP/2 would lowercase the header names the game looks up case-sensitively.
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocolsFor(t.url));
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(t.connectTimeoutSeconds > 0 ? t.connectTimeoutSeconds : 0));
    // The read time-out is a stall limit: less than one byte a second for that long fails.
    if (t.readTimeoutSeconds > 0) {
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(t.readTimeoutSeconds));
    }
    // A declared length over the cap fails before any of the body arrives; the write callback
    // holds the cap for bodies of unknown length.
    if (t.maxBodyBytes > 0) curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t.maxBodyBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const bool withBody = t.type == HttpRequest::kHttpPost || t.type == HttpRequest::kHttpPut ||
                          (t.type == HttpRequest::kHttpDelete && !t.body.empty());
    switch (t.type) {
    case HttpRequest::kHttpGet: curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L); break;
    case HttpRequest::kHttpPost: curl_easy_setopt(curl, CURLOPT_POST, 1L); break;
    case HttpRequest::kHttpPut: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT"); break;
    case HttpRequest::kHttpDelete: curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "DELETE"); break;
    default: break;
    }
    if (withBody) {
        // The bytes go out as they are: no form encoding, no terminator.
        static const char kEmpty[] = "";
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t.body.size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t.body.empty() ? kEmpty : t.body.data());
    }

    curl_slist* list = nullptr;
    for (const std::string& h : t.headers) list = curl_slist_append(list, headerLineForCurl(h).c_str());
    if (withBody && !hasHeader(t.headers, "Content-Type"))
        list = curl_slist_append(list, "Content-Type: application/x-www-form-urlencoded");
    // An interim "100 Continue" block would only delay the body.
    if (!hasHeader(t.headers, "Expect")) list = curl_slist_append(list, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);

    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    result.status = static_cast<int>(status);
    if (code == CURLE_OK) {
        result.completed = true;
    } else {
        result.completed = false;
        result.error = errorText[0] ? errorText : curl_easy_strerror(code);
        if (code == CURLE_ABORTED_BY_CALLBACK) result.error = "request cancelled";
        if (sink.tooLong || code == CURLE_FILESIZE_EXCEEDED) {
            result.error = "reply body longer than " + std::to_string(t.maxBodyBytes) + " bytes";
            std::vector<char>().swap(result.body);
        }
    }
    // Detach everything that points into this frame before the next reset.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(list);
}

}  // namespace engine
