/*
 * Converts between property-list XML and the engine's object tree. For reading, parse drives a SAX
 * parser whose events go to a Reader; it keeps a stack of open containers, hangs each finished
 * value on the innermost one and gives up the root only if the whole document held together. For
 * writing, serialize walks a dictionary through two mutually recursive writers that append
 * indented text to one string. Keys and strings pass through appendEscaped, so the output stays
 * XML that parse can read.
 */
#include "engine/data/Plist.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/data/SAXParser.h"
#include "engine/data/Utf8.h"

namespace engine {
namespace plist {

namespace {

// Builds the object tree from SAX events; any structural fault marks the document bad.
class Reader : public SAXDelegator {
public:
    // Frees a partly built tree after a failure; takeRoot clears m_root, so a tree handed out is
    // left alone.
    ~Reader() override { safeRelease(m_root); }

    Object* takeRoot()
    {
        // A container still open or a document without a value counts as a failure too. On success
        // the caller takes over the one reference.
        if (m_bad || !m_stack.empty() || !m_root) return nullptr;
        Object* r = m_root;
        m_root = nullptr;
        return r;
    }

    void startElement(void*, const char* name, const char**) override
    {
        // After a failure the stack may lack a container whose end tag is still to come, so later
        // events must not touch it.
        if (m_bad) return;
        m_text.clear();
        m_collecting = false;
        if (std::strcmp(name, "plist") == 0) {
            if (m_root || !m_stack.empty()) fail("nested <plist>");
            return;
        }
        if (std::strcmp(name, "dict") == 0 || std::strcmp(name, "array") == 0) {
            // Never built deeper, so neither reading nor releasing a tree recurses far.
            if (m_stack.size() >= kMaxDepth) return fail("containers nested too deep");
            // Only "dict" and "array" get here, so the first letter decides.
            Object* container = name[0] == 'd' ? static_cast<Object*>(new Dictionary) : new Array;
            // When attach fails it has already given up the reference, so the pointer must not
            // reach the stack.
            if (attach(container)) m_stack.push_back(container);
            return;
        }
        if (isScalar(name)) {
            m_collecting = true;
            return;
        }
        // These carry no text; their object is made at the end tag.
        if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) return;
        fail("unknown element");
    }

    void endElement(void*, const char* name) override
    {
        if (m_bad) return;
        if (std::strcmp(name, "dict") == 0 || std::strcmp(name, "array") == 0) {
            if (m_stack.empty()) return fail("unbalanced container");
            m_stack.pop_back();
            // Catches a dict that closes right after a <key>. The flag is needed because an empty
            // <key></key> leaves m_key empty as well.
            if (!m_key.empty() || m_haveKey) return fail("key without value");
        } else if (std::strcmp(name, "key") == 0) {
            // A key is accepted only directly inside an open dict, and only once the previous key
            // has received its value.
            auto* dict = m_stack.empty() ? nullptr : dynamic_cast<Dictionary*>(m_stack.back());
            if (!dict || m_haveKey) return fail("misplaced <key>");
            m_key = m_text;
            m_haveKey = true;
        } else if (std::strcmp(name, "string") == 0 || std::strcmp(name, "date") == 0 ||
                   std::strcmp(name, "data") == 0) {
            // Dates and data keep their raw text: nothing is decoded, and serialize writes them
            // back as <string>.
            attach(new String(m_text));
        } else if (std::strcmp(name, "integer") == 0) {
            attach(integerObject(m_text));
        } else if (std::strcmp(name, "real") == 0) {
            attach(new Double(std::strtod(m_text.c_str(), nullptr)));
        } else if (std::strcmp(name, "true") == 0) {
            attach(new Bool(true));
        } else if (std::strcmp(name, "false") == 0) {
            attach(new Bool(false));
        }
        m_collecting = false;
        m_text.clear();
    }

    void textHandler(void*, const char* s, int len) override
    {
        // Appends, because a parser may deliver one text in several pieces. Blanks between
        // elements arrive with m_collecting off and are ignored.
        if (m_collecting) m_text.append(s, static_cast<size_t>(len));
    }

private:
    // 64 bits, read as strtoll reads (leading blanks and a sign, digits up to the first other
    // character). A value beyond int becomes a Double, which every numeric reader takes.
    static Object* integerObject(const std::string& text)
    {
        // With a 32-bit int, 2147483647 stays an Integer and 2147483648 becomes a Double. Text
        // without digits gives 0, and strtoll stops at the limits of long long for anything
        // larger.
        const long long v = std::strtoll(text.c_str(), nullptr, 10);
        if (v >= INT_MIN && v <= INT_MAX) return new Integer(static_cast<int>(v));
        return new Double(static_cast<double>(v));
    }

    static bool isScalar(const char* name)
    {
        static const char* const kScalars[] = {"key", "string", "integer", "real", "date", "data"};
        for (const char* s : kScalars)
            if (std::strcmp(name, s) == 0) return true;
        return false;
    }

    void fail(const char* why)
    {
        // Logs the first reason only.
        if (!m_bad) devLog("plist: %s", why);
        m_bad = true;
    }

    // Hands obj (one reference, ours) to its parent, or makes it the root.
    bool attach(Object* obj)
    {
        // With no container open the value is the root, and our reference moves into m_root
        // instead of being released.
        if (m_stack.empty()) {
            if (m_root) {
                // obj is given up on the failing paths too, so callers never release it
                // themselves.
                obj->release();
                fail("more than one root object");
                return false;
            }
            m_root = obj;
            return true;
        }
        Object* parent = m_stack.back();
        if (auto* dict = dynamic_cast<Dictionary*>(parent)) {
            if (!m_haveKey) {
                obj->release();
                fail("value without <key>");
                return false;
            }
            dict->setObject(obj, m_key);
            // The key is used up here, before a container value is pushed, so its own children
            // start with no key pending.
            m_key.clear();
            m_haveKey = false;
        } else {
            // Only dicts and arrays are ever pushed, so a parent that is not a Dictionary is an
            // Array.
            static_cast<Array*>(parent)->addObject(obj);
        }
        // The parent holds its own reference by now, which also keeps a container alive while it
        // is on the stack.
        obj->release();
        return true;
    }

    Object* m_root = nullptr;
    std::vector<Object*> m_stack;  // open containers, owned through the root
    std::string m_key;
    bool m_haveKey = false;
    std::string m_text;
    bool m_collecting = false;
    bool m_bad = false;
};

// Must name the same classes as the branches of writeObject: a class missing there but accepted
// here would leave a <key> with no value, which Reader refuses.
bool isWritable(const Object* obj)
{
    return dynamic_cast<const String*>(obj) || dynamic_cast<const Integer*>(obj) || dynamic_cast<const Float*>(obj) ||
           dynamic_cast<const Double*>(obj) || dynamic_cast<const Bool*>(obj) ||
           dynamic_cast<const Dictionary*>(obj) || dynamic_cast<const Array*>(obj);
}

// Length of the UTF-8 sequence at text[i] when it encodes an XML 1.0 character (well-formed,
// and not U+FFFE or U+FFFF); 0 otherwise.
size_t validUtf8Length(const std::string& text, size_t i)
{
    uint32_t cp = 0;
    const size_t len = utf8SequenceAt(text, i, &cp);
    return cp == 0xFFFE || cp == 0xFFFF ? 0 : len;
}

void indent(std::string& out, int depth) { out.append(static_cast<size_t>(depth), '\t'); }

void writeObject(std::string& out, const Object* obj, int depth);

void writeDict(std::string& out, const Dictionary* dict, int depth)
{
    if (dict->count() == 0) {
        indent(out, depth);
        out += "<dict/>\n";
        return;
    }
    indent(out, depth);
    out += "<dict>\n";
    for (const auto& e : *dict) {
        if (!e.value) continue;
        if (!isWritable(e.value)) {  // skipped with its key, so the dict stays well-formed
            devLog("plist: skipped an object of class %s", e.value->className().c_str());
            continue;
        }
        indent(out, depth + 1);
        out += "<key>";
        // Int keys go out as decimal text, and Reader stores every key as a string: 7 comes back
        // as "7".
        if (dict->keyKind() == Dictionary::KeyKind::Int) out += std::to_string(e.intKey);
        else appendEscaped(out, e.strKey);
        out += "</key>\n";
        writeObject(out, e.value, depth + 1);
    }
    indent(out, depth);
    out += "</dict>\n";
}

void writeObject(std::string& out, const Object* obj, int depth)
{
    // The longest line is a double such as -1.2345678901234567e-308: 24 characters, 14 for the
    // tags and newline, and the NUL make 39. Widen this before adding digits or longer tags.
    char num[40];
    if (auto* s = dynamic_cast<const String*>(obj)) {
        indent(out, depth);
        out += "<string>";
        appendEscaped(out, s->str());
        out += "</string>\n";
    } else if (auto* i = dynamic_cast<const Integer*>(obj)) {
        indent(out, depth);
        std::snprintf(num, sizeof num, "<integer>%d</integer>\n", i->getValue());
        out += num;
    } else if (auto* f = dynamic_cast<const Float*>(obj)) {
        indent(out, depth);
        // Nine significant digits bring any float back exactly, as 17 do for a double: 0.1f is
        // written as 0.100000001. Reader makes a Double of either.
        std::snprintf(num, sizeof num, "<real>%.9g</real>\n", static_cast<double>(f->getValue()));
        out += num;
    } else if (auto* d = dynamic_cast<const Double*>(obj)) {
        indent(out, depth);
        std::snprintf(num, sizeof num, "<real>%.17g</real>\n", d->getValue());
        out += num;
    } else if (auto* b = dynamic_cast<const Bool*>(obj)) {
        indent(out, depth);
        out += b->getValue() ? "<true/>\n" : "<false/>\n";
    } else if (auto* dict = dynamic_cast<const Dictionary*>(obj)) {
        writeDict(out, dict, depth);
    } else if (auto* arr = dynamic_cast<const Array*>(obj)) {
        indent(out, depth);
        if (arr->empty()) {
            out += "<array/>\n";
            return;
        }
        out += "<array>\n";
        // An item of a class with no plist form writes nothing, so the items after it move up one
        // place when read back.
        for (const Object* item : *arr) writeObject(out, item, depth + 1);
        indent(out, depth);
        out += "</array>\n";
    } else {
        devLog("plist: skipped an object of class %s", obj->className().c_str());
    }
}

}  // namespace

Object* parse(const char* data, size_t length)
{
    if (!data || length == 0) return nullptr;
    SAXParser parser;
    parser.init("UTF-8");
    Reader reader;
    parser.setDelegator(&reader);
    // On a refused text, the reader's destructor releases whatever was built so far.
    if (!parser.parse(data, length)) return nullptr;
    return reader.takeRoot();
}

std::string serialize(const Dictionary* dict)
{
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // A null dict gives the same document as an empty one.
    if (dict) writeDict(out, dict, 0);
    else out += "<dict/>\n";
    out += "</plist>\n";
    return out;
}

void appendEscaped(std::string& out, const std::string& text)
{
    bool dropped = false;
    bool replaced = false;
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const char c = text[i];
        if (static_cast<unsigned char>(c) >= 0x80) {
            // The parser refuses the whole document over one bad sequence, so an outside text
            // that is not valid XML UTF-8 would lose every entry of the file.
            const size_t len = validUtf8Length(text, i);
            if (len == 0) {
                out += "\xEF\xBF\xBD";  // U+FFFD
                replaced = true;
                // Moves on by one byte, not by a whole sequence, so the three bytes of U+FFFE
                // become three U+FFFD.
                ++i;
            } else {
                out.append(text, i, len);
                i += len;
            }
            continue;
        }
        ++i;
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        // A literal CR would come back as LF after the parser's line-end normalisation.
        case '\r': out += "&#13;"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n') {
                dropped = true;  // not representable in XML 1.0
            } else {
                out += c;
            }
        }
    }
    // The flags keep this to one line of each kind per value, and the text itself stays out of the
    // log.
    if (dropped) devLog("plist: control characters dropped from a value");
    if (replaced) devLog("plist: invalid UTF-8 replaced in a value");
}

}  // namespace plist
}  // namespace engine
