#pragma once
// Readers of the engine's HTTP reply: body text, body picture, header block and header lines.

#include <string>

namespace engine {
class Dictionary;
class HttpResponse;
class Image;
}  // namespace engine

namespace tavishe {

// The header bytes up to the first NUL; empty for a null reply.
std::string getResponseHeaderString(engine::HttpResponse* response);
// The body bytes up to the first NUL; empty for a null reply.
std::string getResponseDataString(engine::HttpResponse* response);
// A new image (the caller owns its reference) decoded from the body; it holds no picture when
// the body is not one. Null for a null reply.
engine::Image* getResponseDataImage(engine::HttpResponse* response);
// One String per "Name: value" header line, name and value trimmed; a later line replaces an
// earlier one of the same name. Lines without ":" and text after the last line feed are skipped.
void readCCHttpResponseHeader(engine::HttpResponse* response, engine::Dictionary* dictionary);

}  // namespace tavishe
