/*
 * Turns the raw bytes of an HTTP reply into strings, an image or dictionary entries. The two text
 * readers share textUpToNul, and the header line reader works on the string the header reader
 * returns, so bytes behind a NUL never reach the dictionary. The image reader passes on the whole
 * body, since picture data may contain NUL bytes.
 */
#include "library/data/HttpResponseUtils.h"

#include <cstring>
#include <vector>

#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/network/HttpResponse.h"
#include "engine/textures/Image.h"
#include "library/data/StringUtils.h"

namespace tavishe {

namespace {

std::string textUpToNul(const std::vector<char>& bytes)
{
    // The bytes need not end in a NUL, so the search is bounded by the size. Empty input leaves
    // early because data() may then be null.
    if (bytes.empty()) return std::string();
    const void* nul = std::memchr(bytes.data(), '\0', bytes.size());
    const size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes.data()) : bytes.size();
    return std::string(bytes.data(), n);
}

const char* const kHeaderBlanks = " \t\v\r\n";

}  // namespace

std::string getResponseHeaderString(engine::HttpResponse* response)
{
    return response ? textUpToNul(response->getResponseHeader()) : std::string();
}

std::string getResponseDataString(engine::HttpResponse* response)
{
    return response ? textUpToNul(response->getResponseData()) : std::string();
}

engine::Image* getResponseDataImage(engine::HttpResponse* response)
{
    if (!response) return nullptr;
    auto* image = new engine::Image();
    const std::vector<char>& body = response->getResponseData();
    // A failed decode leaves the image empty; the caller checks it.
    if (!body.empty()) image->initWithImageData(body.data(), body.size());
    return image;
}

void readCCHttpResponseHeader(engine::HttpResponse* response, engine::Dictionary* dictionary)
{
    if (!response || !dictionary) return;
    const std::string text = getResponseHeaderString(response);
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // an unterminated last line is not used
        // The colon is looked for within the line only, so the whole block reads in linear time.
        const void* found = std::memchr(text.data() + start, ':', end - start);
        // A status line such as "HTTP/1.1 200 OK" has no colon and adds no entry.
        if (found) {
            const size_t colon = static_cast<size_t>(static_cast<const char*>(found) - text.data());
            // Only the first colon splits: "Host: a:80\r" gives the key "Host" and the value
            // "a:80", the trim removing the carriage return.
            const std::string key = string_trim(text.substr(start, colon - start), kHeaderBlanks);
            const std::string value = string_trim(text.substr(colon + 1, end - colon - 1), kHeaderBlanks);
            dictionary->setObject(engine::String::create(value), key);
        }
        start = end + 1;
    }
}

}  // namespace tavishe
