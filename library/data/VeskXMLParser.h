#pragma once
// XML document to nested engine dictionaries, on the engine's SAX reader.
//
// The root stands for the document: its one entry is keyed by the document element's name and
// holds a one-element array. Every element is a Dictionary of its attributes (String values, as
// written), one Array per child element name (children of that name in document order, a single
// child still in an array) and, when it received text, that text under the text key, with line
// feeds removed and surrounding blanks trimmed. The last text run of an element wins.

#include <string>

#include "engine/base/Object.h"
#include "engine/data/SAXParser.h"

namespace engine {
class Array;
class Dictionary;
}  // namespace engine

namespace tavishe {

class VeskXMLParser : public engine::Object, public engine::SAXDelegator {
public:
    // Elements nested deeper than this are dropped with their content, so a hostile document
    // cannot build a tree too deep to free.
    static constexpr unsigned kMaxDepth = 512;

    VeskXMLParser() = default;
    ~VeskXMLParser() override;

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* text, int length) override;

    // The root with one reference owned by the caller, or null when the SAX reader refuses the
    // encoding. A length of 0 means the buffer is NUL-terminated. A malformed document gives the
    // elements reported before the error.
    engine::Dictionary* parse(const char* buffer, unsigned length, const char* textKey, const char* encoding);
    // The whole file through the file utilities; the root autoreleased, or null when the file
    // cannot be read, is empty, or the buffer form gives null.
    engine::Dictionary* parse(const char* file, const char* textKey, const char* encoding);

private:
    std::string m_textKey;
    engine::Dictionary* m_root = nullptr;   // the parse in progress; owned by the caller afterwards
    engine::Array* m_stack = nullptr;       // open elements, innermost last
    unsigned m_skippedDepth = 0;            // open elements below kMaxDepth being dropped
};

}  // namespace tavishe
