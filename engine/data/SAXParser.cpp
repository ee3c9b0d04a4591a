/*
 * Drives expat over one document at a time and turns its callbacks into delegate events. The first
 * piece given to feed starts a document through begin, and the final piece, an error or the size
 * limit ends it through finish. Character data collects in m_text until a tag or the end of the
 * document flushes it, which keeps text and tags in document order. An encoding has to be accepted
 * by init before anything can be parsed.
 */
#include "engine/data/SAXParser.h"

#include <expat.h>
#include <strings.h>

#include <vector>

#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"

namespace engine {

struct SAXParser::Impl {
    XML_Parser parser = nullptr;

    static void XMLCALL onStart(void* ud, const XML_Char* name, const XML_Char** atts)
    {
        auto* self = static_cast<SAXParser*>(ud);
        // Text before the tag has to go out first: for a<b> the delegate gets "a", then the start
        // of b.
        self->flushText();
        if (self->m_delegator) self->m_delegator->startElement(self, name, atts);
    }
    static void XMLCALL onEnd(void* ud, const XML_Char* name)
    {
        auto* self = static_cast<SAXParser*>(ud);
        self->flushText();
        if (self->m_delegator) self->m_delegator->endElement(self, name);
    }
    static void XMLCALL onText(void* ud, const XML_Char* s, int len)
    {
        // Buffered: expat hands character data over in pieces.
        static_cast<SAXParser*>(ud)->m_text.append(s, static_cast<size_t>(len));
    }
};

SAXParser::SAXParser() : m_impl(new Impl) {}

SAXParser::~SAXParser()
{
    // The expat parser exists only after a first document was begun.
    if (m_impl->parser) XML_ParserFree(m_impl->parser);
    delete m_impl;
}

bool SAXParser::init(const char* encoding)
{
    static const char* const kAccepted[] = {"UTF-8", "UTF-16", "ISO-8859-1", "US-ASCII"};
    if (!encoding) return false;
    for (const char* name : kAccepted) {
        if (strcasecmp(encoding, name) == 0) {
            // Stores the table's spelling, so "utf-8" becomes "UTF-8". A refused name leaves an
            // earlier accepted encoding in place.
            m_encoding = name;
            return true;
        }
    }
    devLog("SAXParser: unsupported encoding \"%s\"", encoding);
    return false;
}

bool SAXParser::begin()
{
    if (m_encoding.empty()) {
        devLog("SAXParser: parse before init");
        return false;
    }
    // A reference, so the parser created here stays in m_impl and is reset for later documents.
    XML_Parser& p = m_impl->parser;
    if (!p) {
        p = XML_ParserCreate(m_encoding.c_str());
        if (!p) return false;
    } else if (!XML_ParserReset(p, m_encoding.c_str())) {
        return false;
    }
    // A reset drops the user data and handlers, so they are set again for each document.
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &Impl::onStart, &Impl::onEnd);
    XML_SetCharacterDataHandler(p, &Impl::onText);
    // No external DTDs or parameter entities; expat's expansion limits stay at their defaults.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    m_text.clear();
    m_fed = 0;
    m_failed = false;
    m_errorLine = 0;
    m_errorText.clear();
    m_inDocument = true;
    return true;
}

void SAXParser::flushText()
{
    if (m_text.empty()) return;
    // Cleared before the delegate runs, so the next run starts empty.
    std::string run;
    run.swap(m_text);
    if (m_delegator) m_delegator->textHandler(this, run.data(), static_cast<int>(run.size()));
}

// Pending text is delivered even after an error, since it came before the failure. With
// m_inDocument false, the next feed begins a new document.
void SAXParser::finish(bool ok)
{
    flushText();
    m_inDocument = false;
    m_failed = !ok;
}

bool SAXParser::feed(const char* data, size_t length, bool isFinal)
{
    if (!data) length = 0;  // a null buffer holds nothing, whatever length came with it
    if (!m_inDocument && !begin()) return false;
    // The limit covers the sum of the pieces: with two of 40 MiB, the second is refused before
    // expat sees it.
    m_fed += length;
    if (m_fed > kMaxDocumentBytes) {
        m_errorText = "document too large";
        devLog("SAXParser: document larger than %zu bytes refused", kMaxDocumentBytes);
        finish(false);
        return false;
    }
    // The size check above keeps length within 64 MiB, so it fits expat's int.
    if (XML_Parse(m_impl->parser, data, static_cast<int>(length), isFinal) != XML_STATUS_OK) {
        m_errorLine = static_cast<int>(XML_GetCurrentLineNumber(m_impl->parser));
        const XML_LChar* msg = XML_ErrorString(XML_GetErrorCode(m_impl->parser));
        m_errorText = msg ? msg : "parse error";
        devLog("SAXParser: %s at line %d", m_errorText.c_str(), m_errorLine);
        finish(false);
        return false;
    }
    if (isFinal) finish(true);
    return true;
}

bool SAXParser::parse(const char* data, size_t length)
{
    // Without this, feed would append the new bytes to the old document instead of calling begin.
    if (m_inDocument) finish(false);  // an unfinished incremental document is abandoned
    if (!data) length = 0;
    if (length > kMaxDocumentBytes) {
        m_errorText = "document too large";
        devLog("SAXParser: document larger than %zu bytes refused", kMaxDocumentBytes);
        return false;
    }
    return feed(data, length, true);
}

bool SAXParser::parse(const std::string& filename)
{
    std::vector<uint8_t> bytes;
    if (!FileUtils::getInstance()->getFileData(filename, bytes)) {
        devLog("SAXParser: cannot read %s", filename.c_str());
        return false;
    }
    return parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

}  // namespace engine
