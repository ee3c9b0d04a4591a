/*
 * Checks that property lists survive being written and read, and that bad input gives null and not
 * a partial result. Most tests build a Dictionary or a piece of XML, put it in a file in the
 * temporary directory and read it back through FileUtils; the depth and number tests also hand
 * text straight to plist::parse. Objects from create belong to the autorelease pool, which the
 * fixture drains after each test, so plain pointers stay usable within a test body. What
 * plist::parse returns must be released by the caller.
 */
#include <gtest/gtest.h>

#include <climits>
#include <variant>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Plist.h"
#include "support/TempDir.h"

using namespace engine;
using testsupport::TempDir;

namespace {

// Follows the dictionary's own iteration order, so comparing the result checks the order of the
// keys as well as their names.
std::vector<std::string> keysOf(const Dictionary* d)
{
    std::vector<std::string> keys;
    for (const auto& e : *d) keys.push_back(e.strKey);
    return keys;
}

// Has one of each value element, nested and empty containers included. One test reads it whole,
// another cuts it in half to get a truncated file.
const char* kHandWritten = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>metadata</key>
    <dict>
        <key>format</key><integer>2</integer>
        <key>scale</key><real>0.5</real>
        <key>premultiplied</key><true/>
        <key>rotated</key><false/>
        <key>when</key><date>2014-01-01T00:00:00Z</date>
        <key>blob</key><data>AAEC</data>
        <key>textureFileName</key><string>road_sprites1.png</string>
    </dict>
    <key>list</key>
    <array><string>a</string><integer>-3</integer><array/><dict/></array>
</dict>
</plist>
)";

class PlistTest : public ::testing::Test {
protected:
    // Draining here and not earlier keeps the autoreleased dictionaries and strings alive until
    // the last expectation has run.
    void TearDown() override { AutoreleasePool::instance().drain(); }
    TempDir dir;
    FileUtils* fu = FileUtils::getInstance();
};

}  // namespace

TEST_F(PlistTest, RoundTripKeepsStringsAndKeyOrder)
{
    // Markup characters, both kinds of quotes, a line break and a tab. An XML reader turns a raw
    // CR LF into a single LF, so the text comes back equal only if the writer escapes the carriage
    // return.
    const std::string hostile = "json={\"a\":\"<&>\"} 'q' \r\n\ttab";
    auto* entry = Dictionary::create();
    entry->setObject(String::create("http://localhost/api?x=1&y=2"), "url");
    entry->setObject(String::create(hostile), "requestData");
    entry->setObject(String::create("1"), "requestType");
    // The leading space is part of the value and must not be trimmed on the way.
    entry->setObject(String::create(" 900"), "timer");
    auto* requests = Array::create();
    requests->addObject(entry);
    auto* root = Dictionary::create();
    root->setObject(String::create("true"), "zeta");
    root->setObject(requests, "requests");
    // Keys need the same escaping as values, and an empty string is still an entry: its key is
    // expected back below.
    root->setObject(String::create(""), "<key & 'quoted'>");

    std::string path = dir.file("saved_requests.xml");
    ASSERT_TRUE(fu->writeToFile(root, path));
    Dictionary* back = fu->dictionaryWithContentsOfFile(path);
    ASSERT_NE(back, nullptr);
    // Insertion order is not alphabetical here, so a writer or reader that sorted its keys would
    // fail.
    EXPECT_EQ(keysOf(back), (std::vector<std::string>{"zeta", "requests", "<key & 'quoted'>"}));
    auto* list = objectForKeyAs<Array>(back, "requests");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1u);
    // The cast gives null for any other type, so the assertion after it also checks that the
    // element came back as a dictionary.
    auto* e = dynamic_cast<Dictionary*>(list->objectAtIndex(0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(keysOf(e), (std::vector<std::string>{"url", "requestData", "requestType", "timer"}));
    EXPECT_EQ(e->valueForKey("requestData")->str(), hostile);
    EXPECT_EQ(e->valueForKey("url")->str(), "http://localhost/api?x=1&y=2");
    EXPECT_EQ(e->valueForKey("timer")->str(), " 900");
    EXPECT_EQ(back->valueForKey("zeta")->str(), "true");
}

TEST_F(PlistTest, HandWrittenTypesMapToTheirObjects)
{
    std::string path = dir.write("sheet.plist", kHandWritten);
    Dictionary* d = fu->dictionaryWithContentsOfFile(path);
    ASSERT_NE(d, nullptr);
    auto* meta = objectForKeyAs<Dictionary>(d, "metadata");
    ASSERT_NE(meta, nullptr);
    auto* format = objectForKeyAs<Integer>(meta, "format");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->getValue(), 2);
    auto* scale = objectForKeyAs<Double>(meta, "scale");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getValue(), 0.5);
    auto* pre = objectForKeyAs<Bool>(meta, "premultiplied");
    ASSERT_NE(pre, nullptr);
    EXPECT_TRUE(pre->getValue());
    auto* rot = objectForKeyAs<Bool>(meta, "rotated");
    ASSERT_NE(rot, nullptr);
    EXPECT_FALSE(rot->getValue());
    // Dates and data have no object type of their own here: both arrive as the text between the
    // tags, and the data is not decoded.
    EXPECT_EQ(meta->valueForKey("when")->str(), "2014-01-01T00:00:00Z");
    EXPECT_EQ(meta->valueForKey("blob")->str(), "AAEC");
    EXPECT_EQ(meta->valueForKey("textureFileName")->str(), "road_sprites1.png");
    auto* list = objectForKeyAs<Array>(d, "list");
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 4u);
    // Index 0 is the string, so the integer is at 1 and the two self-closed containers, which must
    // read as empty objects and not as null, are at 2 and 3.
    EXPECT_EQ(dynamic_cast<Integer*>(list->objectAtIndex(1))->getValue(), -3);
    EXPECT_EQ(dynamic_cast<Array*>(list->objectAtIndex(2))->count(), 0u);
    EXPECT_EQ(dynamic_cast<Dictionary*>(list->objectAtIndex(3))->count(), 0u);
}

TEST_F(PlistTest, BrokenFilesReadNull)
{
    std::string full = kHandWritten;
    // Some rows are broken XML, others are well-formed but not a usable plist. An array or string
    // root belongs to the second kind: it may be a valid plist, yet a dictionary was asked for.
    struct Case {
        const char* label;
        std::string text;
    } cases[] = {
        {"truncated", full.substr(0, full.size() / 2)},
        {"truncated after the root opens", "<plist><dict><key>a</key><string>b</string>"},
        {"root is an array", "<plist><array><string>a</string></array></plist>"},
        {"root is a string", "<plist><string>a</string></plist>"},
        {"value without key", "<plist><dict><string>a</string></dict></plist>"},
        {"key without value", "<plist><dict><key>a</key></dict></plist>"},
        {"unknown element", "<plist><dict><key>a</key><float>1</float></dict></plist>"},
        {"not xml", "{\"a\": 1}"},
        {"two roots", "<plist><dict/><dict/></plist>"},
    };
    // Each case overwrites the same file, and the label tells which one failed.
    for (const auto& c : cases) {
        std::string path = dir.write("broken.plist", c.text);
        EXPECT_EQ(fu->dictionaryWithContentsOfFile(path), nullptr) << c.label;
    }
    EXPECT_EQ(fu->dictionaryWithContentsOfFile(dir.file("missing.plist")), nullptr);
    // A file that exists but holds no bytes is a separate case from the missing file above.
    dir.write("empty.plist", "");
    EXPECT_EQ(fu->dictionaryWithContentsOfFile(dir.file("empty.plist")), nullptr);
}

TEST_F(PlistTest, TextThatIsNotValidUtf8KeepsTheFileReadable)
{
    // U+FFFD, the replacement character, as its three UTF-8 bytes.
    const std::string fffd = "\xEF\xBF\xBD";
    // Every byte that cannot be kept turns into one replacement character of its own, not one for
    // each broken sequence: the cut E6 97 gives two, the surrogate ED A0 80 three. U+FFFE is
    // correctly encoded, but XML 1.0 does not allow the character, so its three bytes are replaced
    // too. In "stray bytes" the literal is split because b would otherwise be read as another hex
    // digit of \xFE.
    struct Case {
        const char* label;
        std::string written;
        std::string readBack;
    } cases[] = {
        {"valid multi-byte text", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE6\x97\xA5 \xF0\x9F\x98\x80"},
        {"stray bytes", "a\xFF\xFE" "b", "a" + fffd + fffd + "b"},
        {"cut sequence at the end", "x\xE6\x97", "x" + fffd + fffd},
        {"overlong slash", "\xC0\xAF", fffd + fffd},
        {"encoded surrogate", "\xED\xA0\x80", fffd + fffd + fffd},
        {"U+FFFE", "\xEF\xBF\xBE", fffd + fffd + fffd},
        {"above U+10FFFF", "\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
    };
    for (const auto& c : cases) {
        auto* d = Dictionary::create();
        // A healthy neighbour, to show that bad text in one entry does not cost the rest of the
        // file.
        d->setObject(String::create("kept"), "saved");
        d->setObject(String::create(c.written), "outside");
        // The same bytes go into a key as well, since keys pass through the writer too.
        d->setObject(String::create("v"), "key " + c.written);
        std::string path = dir.file("saved_game_request_ids.xml");
        ASSERT_TRUE(fu->writeToFile(d, path)) << c.label;
        Dictionary* back = fu->dictionaryWithContentsOfFile(path);
        ASSERT_NE(back, nullptr) << c.label;
        EXPECT_EQ(back->valueForKey("saved")->str(), "kept") << c.label;
        EXPECT_EQ(back->valueForKey("outside")->str(), c.readBack) << c.label;
        // This key was inserted last and order is kept, so it is found at the back.
        EXPECT_EQ(keysOf(back).back(), "key " + c.readBack) << c.label;
    }
}

TEST_F(PlistTest, WriterMapsEveryTypeAndEmptiesToEmptyDict)
{
    auto* inner = Dictionary::create();
    inner->setObject(String::create("x"), 7);  // integer keys are written as decimal text
    auto* d = Dictionary::create();
    d->setObject(Integer::create(-12), "i");
    d->setObject(Float::create(0.1f), "f");
    d->setObject(Double::create(0.1), "d");
    d->setObject(Bool::create(true), "b");
    d->setObject(inner, "byInt");
    d->setObject(Array::create(), "arr");
    // A bare Object matches none of the plist types, so the writer must leave out the entry, key
    // included, and still succeed.
    auto* plain = new Object();
    d->setObject(plain, "skipped");
    // The dictionary holds its own reference, so the one from new can go before the file is
    // written.
    plain->release();

    std::string path = dir.file("all.xml");
    ASSERT_TRUE(fu->writeToFile(d, path));
    std::string text = testsupport::readAll(path);
    // Searching backwards from position 0 can only match at the very start, which makes this a
    // test for the prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0), 0u);
    EXPECT_EQ(text.find("skipped"), std::string::npos);
    Dictionary* back = fu->dictionaryWithContentsOfFile(path);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(keysOf(back), (std::vector<std::string>{"i", "f", "d", "b", "byInt", "arr"}));
    EXPECT_EQ(objectForKeyAs<Integer>(back, "i")->getValue(), -12);
    // <real> reads as a Double: a Float comes back as that float, a Double as that double.
    EXPECT_EQ(static_cast<float>(objectForKeyAs<Double>(back, "f")->getValue()), 0.1f);
    EXPECT_EQ(objectForKeyAs<Double>(back, "d")->getValue(), 0.1);
    EXPECT_TRUE(objectForKeyAs<Bool>(back, "b")->getValue());
    EXPECT_EQ(objectForKeyAs<Dictionary>(back, "byInt")->valueForKey("7")->str(), "x");
    EXPECT_EQ(objectForKeyAs<Array>(back, "arr")->count(), 0u);

    // An emptied file is an empty root dictionary.
    ASSERT_TRUE(fu->writeToFile(Dictionary::create(), path));
    // The empty root must be written as an element of its own, because a file without one would
    // read back as null.
    EXPECT_NE(testsupport::readAll(path).find("<dict/>"), std::string::npos);
    Dictionary* empty = fu->dictionaryWithContentsOfFile(path);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0u);

    // The folders do not exist and are not created; the write reports failure.
    EXPECT_FALSE(fu->writeToFile(d, dir.file("no/such/folder/x.xml")));
    EXPECT_FALSE(fu->writeToFile(nullptr, path));
}

TEST_F(PlistTest, NestingBeyondTheLimitReadsAsNull)
{
    // Builds arrays inside one another: depth 2 gives two opening tags followed by two closing
    // ones.
    auto nested = [](size_t depth) {
        std::string text;
        for (size_t i = 0; i < depth; ++i) text += "<array>";
        for (size_t i = 0; i < depth; ++i) text += "</array>";
        return text;
    };
    // The limit itself still reads and one level more does not. The depth of 100000 is there
    // because a reader that recursed without a limit could use up the stack on it.
    struct Case {
        size_t depth;
        bool reads;
    } const cases[] = {{plist::kMaxDepth, true}, {plist::kMaxDepth + 1, false}, {100000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // The plist element does not count as a level, as kMaxDepth arrays inside it are still
        // accepted.
        const std::string text = "<plist version=\"1.0\">" + nested(c.depth) + "</plist>";
        Object* root = plist::parse(text.data(), text.size());
        EXPECT_EQ(root != nullptr, c.reads);
        // The caller owns the parsed root; without this release it would leak.
        if (root) root->release();
    }
    // A dictionary file nested too deep is no dictionary: its reader sees nothing.
    const std::string deepDict = "<plist><dict><key>k</key>" + nested(100000) + "</dict></plist>";
    EXPECT_EQ(fu->dictionaryWithContentsOfFile(dir.write("deep.plist", deepDict)), nullptr);
}

TEST_F(PlistTest, IntegersReadInSixtyFourBitsAndRealsInDoublePrecision)
{
    struct Case {
        const char* element;
        // The alternative held here states the expected type as well as the value. An integer
        // element that fits in an int becomes an Integer, a larger one a Double: 2147483647 is
        // INT_MAX and stays an Integer, while 2147483648 has to be a Double.
        std::variant<int, double> value;  // an Integer, or a Double
    } const cases[] = {
        {"<integer>4294967296</integer>", 4294967296.0},
        {"<integer>2147483647</integer>", INT_MAX},
        {"<integer>-2147483648</integer>", INT_MIN},
        {"<integer>2147483648</integer>", 2147483648.0},
        {"<integer>-9007199254740992</integer>", -9007199254740992.0},
        {"<integer> 42</integer>", 42},
        {"<integer>12abc</integer>", 12},  // as it always read: up to the first non-digit
        {"<integer></integer>", 0},
        {"<real>1735000001</real>", 1735000001.0},
        {"<real>1.7350000010000000e+09</real>", 1735000001.0},
        {"<real>0.1</real>", 0.1},
        {"<real>-2.5e-300</real>", -2.5e-300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        const std::string text = std::string("<plist><array>") + c.element + "</array></plist>";
        Object* root = plist::parse(text.data(), text.size());
        // A failed parse gives null, the cast passes null on, and the assertion below catches both
        // that and a root of the wrong type.
        auto* array = dynamic_cast<Array*>(root);
        ASSERT_NE(array, nullptr);
        Object* value = array->firstObject();
        if (std::holds_alternative<int>(c.value)) {
            auto* i = dynamic_cast<Integer*>(value);
            ASSERT_NE(i, nullptr);
            EXPECT_EQ(i->getValue(), std::get<int>(c.value));
        } else {
            auto* d = dynamic_cast<Double*>(value);
            ASSERT_NE(d, nullptr);
            // Exact equality is intended. 1735000001 needs 31 bits and a float holds 24, so a
            // detour through float would change it.
            EXPECT_EQ(d->getValue(), std::get<double>(c.value));
        }
        // Releasing the root comes last because value points into the array.
        root->release();
    }
    // Doubles the game writes (the Facebook "me" file's ids among them) read back unchanged.
    auto* d = Dictionary::create();
    // The key is the number with six decimals, such as "0.333333" for 1.0 / 3. It only has to
    // differ between entries; the value is compared in full.
    for (double v : {1735000001.0, 0.1, 1e300, 4294967296.0, 1.0 / 3})
        d->setObject(Double::create(v), std::to_string(v));
    const std::string path = dir.file("doubles.xml");
    ASSERT_TRUE(fu->writeToFile(d, path));
    Dictionary* back = fu->dictionaryWithContentsOfFile(path);
    ASSERT_NE(back, nullptr);
    for (const auto& e : *d) {
        auto* read = objectForKeyAs<Double>(back, e.strKey);
        ASSERT_NE(read, nullptr) << e.strKey;
        // The static cast is valid because the loop above put nothing but Doubles into d.
        EXPECT_EQ(read->getValue(), static_cast<Double*>(e.value)->getValue()) << e.strKey;
    }
}
