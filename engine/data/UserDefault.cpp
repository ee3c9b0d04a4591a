/*
 * Keeps settings in memory as tagged text and mirrors them to a property list file. The first
 * access loads the file: SAXParser feeds StoreReader, whose items go through set into m_values and
 * m_order. Getters convert the stored text on each call, and setters replace it in memory. Only
 * flush writes, and it rewrites the whole file from those two members, which must hold the same
 * keys.
 */
#include "engine/data/UserDefault.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/ResettableState.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/data/Plist.h"
#include "engine/data/SAXParser.h"

namespace engine {

namespace {

// Reads the flat <dict> of the store, keeping each value's raw text and its element as the tag.
class StoreReader : public SAXDelegator {
public:
    struct Item {
        std::string key, element, text;
    };
    std::vector<Item> items;
    bool bad = false;

    void startElement(void*, const char* name, const char**) override
    {
        // An empty element gets no text call, so without this <string></string> would take the
        // text left over from before it.
        m_text.clear();
        // Depth is 1 inside plist, 2 inside dict and 3 inside a key or value.
        ++m_depth;
        if (std::strcmp(name, "dict") == 0) {
            if (m_depth != 2) bad = true;  // plist > dict only
        } else if (std::strcmp(name, "plist") != 0 && m_depth != 3) {
            bad = true;
        }
    }
    void endElement(void*, const char* name) override
    {
        --m_depth;
        // Closing a key or value brings the depth back to 2; closing dict brings it to 1 and is
        // ignored here.
        if (m_depth != 2) return;
        if (std::strcmp(name, "key") == 0) {
            m_key = m_text;
            m_haveKey = true;
            return;
        }
        // Each value uses up one key, so a second value in a row marks the store as bad.
        if (!m_haveKey) {
            bad = true;
            return;
        }
        items.push_back({m_key, name, m_text});
        m_haveKey = false;
    }
    // Assigning is enough because SAXParser delivers a run of text in one call.
    void textHandler(void*, const char* s, int len) override { m_text.assign(s, static_cast<size_t>(len)); }

private:
    int m_depth = 0;
    std::string m_key, m_text;
    bool m_haveKey = false;
};

// Text other than these three counts as true, so an integer stored as "2" reads as true.
bool stringBool(const std::string& text) { return !(text.empty() || text == "0" || text == "false"); }

}  // namespace

UserDefault* UserDefault::getInstance()
{
    static UserDefault* instance = new UserDefault();  // leaked on purpose
    return instance;
}

std::string UserDefault::getXMLFilePath() { return FileUtils::getInstance()->getWritablePath() + "UserDefault.xml"; }

void UserDefault::ensureLoaded()
{
    if (m_loaded) return;
    // Set before reading, so a missing or unreadable file is not tried again on each access.
    m_loaded = true;
    m_values.clear();
    m_order.clear();
    std::string path = getXMLFilePath();
    std::vector<uint8_t> bytes;
    if (!FileUtils::getInstance()->getFileData(path, bytes)) return;  // first run
    SAXParser parser;
    parser.init("UTF-8");
    StoreReader reader;
    parser.setDelegator(&reader);
    bool ok = parser.parse(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Items wait in the reader until the whole document has passed, so a broken file never leaves
    // a partial store.
    if (!ok || reader.bad) {
        devLog("UserDefault: %s does not parse; starting empty", path.c_str());
        return;
    }
    for (auto& item : reader.items) {
        Type type;
        // Float and Double share the real element, so a Float comes back tagged Double. Elements
        // not named here load as String.
        if (item.element == "integer") type = Type::Integer;
        else if (item.element == "real") type = Type::Double;
        else if (item.element == "true" || item.element == "false") {
            type = Type::Bool;
            // These elements carry their value in their name and have no text.
            item.text = item.element;
        } else type = Type::String;
        set(item.key.c_str(), type, std::move(item.text));
    }
}

// Null means a missing or null key, and getters then return their default. The pointer refers into
// m_values, so it must not be kept across a reset.
const UserDefault::Value* UserDefault::find(const char* key)
{
    ensureLoaded();
    if (!key) return nullptr;
    auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : &it->second;
}

// Callers load the store first; otherwise the later load would clear the new value. Setting a key
// again replaces its type and text but keeps its place in m_order.
void UserDefault::set(const char* key, Type type, std::string text)
{
    if (!key) return;
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        m_order.emplace_back(key);
        m_values.emplace(key, Value{type, std::move(text)});
    } else {
        it->second = Value{type, std::move(text)};
    }
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue)
{
    const Value* v = find(key);
    return v ? stringBool(v->text) : defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue)
{
    const Value* v = find(key);
    // Parsing stops at the first character that doesn't fit: "3.7" gives 3 and "abc" gives 0, not
    // the default.
    return v ? std::atoi(v->text.c_str()) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue)
{
    const Value* v = find(key);
    return v ? static_cast<float>(std::atof(v->text.c_str())) : defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue)
{
    const Value* v = find(key);
    return v ? std::atof(v->text.c_str()) : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue)
{
    const Value* v = find(key);
    return v ? v->text : defaultValue;
}

void UserDefault::setBoolForKey(const char* key, bool value)
{
    ensureLoaded();
    set(key, Type::Bool, value ? "true" : "false");
}

void UserDefault::setIntegerForKey(const char* key, int value)
{
    ensureLoaded();
    set(key, Type::Integer, std::to_string(value));
}

void UserDefault::setFloatForKey(const char* key, float value)
{
    ensureLoaded();
    char buf[32];
    // Nine significant digits bring a float back exactly: 0.1f is stored as 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(value));
    set(key, Type::Float, buf);
}

void UserDefault::setDoubleForKey(const char* key, double value)
{
    ensureLoaded();
    char buf[40];
    // A double needs seventeen digits for the same: 0.1 is stored as 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", value);
    set(key, Type::Double, buf);
}

void UserDefault::setStringForKey(const char* key, const std::string& value)
{
    ensureLoaded();
    set(key, Type::String, value);
}

bool UserDefault::flush()
{
    // Loads first, so a flush before any other access rewrites the saved values instead of an
    // empty dict.
    ensureLoaded();
    std::string out =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n<dict>\n";
    // Indexed by Type, so the order must match the enum. The Bool slot is never used because the
    // loop writes booleans itself.
    static const char* const kElement[] = {"string", "integer", "real", "real", ""};
    for (const auto& key : m_order) {
        const Value& v = m_values.at(key);
        out += "\t<key>";
        plist::appendEscaped(out, key);
        out += "</key>\n\t";
        if (v.type == Type::Bool) {
            out += stringBool(v.text) ? "<true/>\n" : "<false/>\n";
            continue;
        }
        const char* el = kElement[static_cast<int>(v.type)];
        out += '<';
        out += el;
        out += '>';
        plist::appendEscaped(out, v.text);
        out += "</";
        out += el;
        out += ">\n";
    }
    out += "</dict>\n</plist>\n";
    std::string path = getXMLFilePath();
    if (!FileUtils::writeFileAtomically(path, out.data(), out.size(), 0600)) {
        devLog("UserDefault: flush to %s failed", path.c_str());
        return false;
    }
    return true;
}

void UserDefault::resetForTests()
{
    // Values set since the last flush are lost.
    m_loaded = false;
    m_values.clear();
    m_order.clear();
}

namespace {
const ResettableState resetBetweenTests(ResettableState::kServices,
                                        [] { UserDefault::getInstance()->resetForTests(); });
}  // namespace

}  // namespace engine
