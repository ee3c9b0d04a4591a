/*
 * Builds a tree of dictionaries from SAX events. The buffer form of parse prepares the root, text
 * key and stack, then runs the reader, which calls back into the three handlers; these work on the
 * innermost open element, the last on the stack. The stack and the skip counter must stay in step
 * with the open tags. All of this lives in members, so parses on one instance must not overlap.
 */
#include "library/data/VeskXMLParser.h"

#include <cstring>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "library/data/StringUtils.h"

namespace tavishe {

VeskXMLParser::~VeskXMLParser() { engine::safeRelease(m_stack); }

engine::Dictionary* VeskXMLParser::parse(const char* buffer, unsigned length, const char* textKey,
                                         const char* encoding)
{
    engine::SAXParser sax;
    if (!sax.init(encoding)) return nullptr;
    if (!buffer) buffer = "";
    size_t size = length;
    if (size == 0) size = std::strlen(buffer);

    m_textKey = textKey ? textKey : "";
    m_root = new engine::Dictionary();
    if (!m_stack) m_stack = new engine::Array();
    m_skippedDepth = 0;

    sax.setDelegator(this);
    // Whatever was reported before an error stays in the tree.
    sax.parse(buffer, size);

    // A document that breaks off leaves elements open. Clearing the stack drops its references and
    // lets the next parse start empty, while the tree keeps its own.
    m_stack->removeAllObjects();
    m_textKey.clear();
    engine::Dictionary* root = m_root;
    m_root = nullptr;
    return root;
}

engine::Dictionary* VeskXMLParser::parse(const char* file, const char* textKey, const char* encoding)
{
    if (!file) return nullptr;
    unsigned long size = 0;
    unsigned char* bytes = engine::FileUtils::getInstance()->getFileData(file, "rt", &size);
    if (!bytes || size == 0) {
        delete[] bytes;
        return nullptr;
    }
    engine::Dictionary* root = nullptr;
    // The buffer form's length 0 means "NUL-terminated"; a file has its own length.
    if (size <= 0xffffffffu) root = parse(reinterpret_cast<const char*>(bytes), static_cast<unsigned>(size), textKey, encoding);
    delete[] bytes;
    // The buffer form returns an owned reference; it goes to the autorelease pool here, so callers
    // of this form must not release the root.
    if (root) root->autorelease();
    return root;
}

void VeskXMLParser::startElement(void*, const char* name, const char** atts)
{
    if (!name || !m_root) return;
    // With 512 elements open, the next one is only counted. If it has a child the counter reaches
    // 2, and their two end events bring it back to 0 without popping the stack.
    if (m_skippedDepth > 0 || m_stack->count() >= kMaxDepth) {
        if (m_skippedDepth++ == 0) engine::devLog("VeskXMLParser: elements deeper than %u dropped", kMaxDepth);
        return;
    }
    auto* element = new engine::Dictionary();
    if (atts) {
        // The attribute list alternates names and values and ends at a null name.
        for (const char** a = atts; a[0]; a += 2) element->setObject(engine::String::create(a[1] ? a[1] : ""), a[0]);
    }
    auto* parent = static_cast<engine::Dictionary*>(m_stack->lastObject());
    // With nothing open, this is the document element, which hangs from the root.
    if (!parent) parent = m_root;
    auto* siblings = engine::objectForKeyAs<engine::Array>(parent, name);
    if (!siblings) {
        siblings = engine::Array::create();
        parent->setObject(siblings, name);
    }
    siblings->addObject(element);
    m_stack->addObject(element);
    // The sibling array and the stack now hold the element, so the reference from new is given
    // back.
    element->release();
}

void VeskXMLParser::endElement(void*, const char* name)
{
    if (!name || !m_stack) return;
    if (m_skippedDepth > 0) {
        --m_skippedDepth;
        return;
    }
    if (!m_stack->empty()) m_stack->removeLastObject();
}

void VeskXMLParser::textHandler(void*, const char* text, int length)
{
    if (!text || length <= 0 || !m_stack || m_skippedDepth > 0) return;
    std::string cleaned;
    cleaned.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        if (text[i] != '\n') cleaned += text[i];
    // Line feeds are removed, not turned into blanks, so "a\nb" becomes "ab". A run of blanks
    // alone ends up empty and still replaces earlier text.
    cleaned = string_trim(cleaned, " \t\v\r\n");
    auto* element = static_cast<engine::Dictionary*>(m_stack->lastObject());
    if (element) element->setObject(engine::String::create(cleaned), m_textKey);
}

}  // namespace tavishe
