#pragma once
// SAX XML parser on expat. Character data between two markup events reaches the delegate as
// one text call, however expat splits it (line breaks, entities, buffer boundaries, CDATA).

#include <cstddef>
#include <string>

namespace engine {

class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;
    // atts: null-terminated name, value, name, value... with entities decoded.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // s is not NUL-terminated.
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class SAXParser {
public:
    // Documents above this size are refused without parsing.
    static constexpr size_t kMaxDocumentBytes = 64u << 20;

    SAXParser();
    ~SAXParser();
    SAXParser(const SAXParser&) = delete;
    SAXParser& operator=(const SAXParser&) = delete;

    // Accepts "UTF-8" (any case), "UTF-16", "ISO-8859-1" and "US-ASCII"; false for anything else.
    bool init(const char* encoding);
    void setDelegator(SAXDelegator* delegator) { m_delegator = delegator; }

    // One whole document. On a malformed document the events before the error are delivered
    // and the result is false. The delegate's context argument is this parser.
    bool parse(const char* data, size_t length);
    // The file is read through FileUtils; false when it is missing or empty.
    bool parse(const std::string& filename);

    // Incremental form: feed pieces of one document, the last with isFinal true. The first
    // call after a finished document starts a new one.
    bool feed(const char* data, size_t length, bool isFinal);

    // Line and column of the last error, for log lines.
    int errorLine() const { return m_errorLine; }
    const std::string& errorText() const { return m_errorText; }

private:
    struct Impl;
    bool begin();
    void flushText();
    void finish(bool ok);

    Impl* m_impl = nullptr;
    SAXDelegator* m_delegator = nullptr;
    std::string m_encoding;
    std::string m_text;        // pending character data of the current run
    size_t m_fed = 0;          // bytes of the current document
    bool m_inDocument = false;
    bool m_failed = false;
    int m_errorLine = 0;
    std::string m_errorText;
};

}  // namespace engine
