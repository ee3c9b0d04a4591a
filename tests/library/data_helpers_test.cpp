/*
 * Checks helpers that turn outside data into the engine's own objects and back: an XML reader, a
 * JSON reader and writer, readers for HTTP replies, and small string functions. The XML and JSON
 * readers build trees of Dictionary, Array and value objects, which the tests walk with str() and
 * dictAt(). Ownership is part of what is checked: some results are left to the autorelease pool,
 * others must be released by the caller. Null, empty and broken input is tried too, and the answer
 * may be null, an empty container or an empty string.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Json.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Node.h"
#include "engine/testing/Harness.h"
#include "engine/textures/Image.h"
#include "library/data/CCJson.h"
#include "library/data/HttpResponseUtils.h"
#include "library/data/StringUtils.h"
#include "library/data/VeskXMLParser.h"
#include "support/EngineTest.h"
#include "support/Fixtures.h"

using namespace engine;
using namespace tavishe;

namespace {

std::string fixture(const std::string& name)
{
    return testsupport::fixtureFolder(__FILE__) + name;
}

// The cast gives null for a null object and for another type alike, so a failed lookup shows up as
// text that does not match instead of a crash.
std::string str(Object* o)
{
    auto* s = dynamic_cast<String*>(o);
    return s ? s->str() : "<not a string>";
}

Dictionary* dictAt(Object* array, unsigned i) { return dynamic_cast<Dictionary*>(dynamic_cast<Array*>(array)->objectAtIndex(i)); }

// ---- XML --------------------------------------------------------------------------------

class VeskXMLParserTest : public EngineLogicTest {
protected:
    // Parses with the game's arguments; the root is handed to the pool like the file form's.
    Dictionary* parse(const std::string& xml)
    {
        auto* parser = autoreleased(new VeskXMLParser());
        Dictionary* root = parser->parse(xml.c_str(), static_cast<unsigned>(xml.size()), "text", "UTF-8");
        if (root) root->autorelease();
        return root;
    }
};

TEST_F(VeskXMLParserTest, DocumentTreeOfAMap)
{
    Dictionary* root = parse(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<map version=\"1.0\" orientation=\"orthogonal\">\n"
        " <tileset name=\"a\" firstgid=\"1\"><image source=\"a.png\"/></tileset>\n"
        " <tileset name=\"b\" firstgid=\"5\"><image source=\"b.png\"/></tileset>\n"
        " <layer name=\"board\">\n"
        "  <data encoding=\"csv\">\n1,2,3,\n4,5,6\n  </data>\n"
        " </layer>\n"
        " <empty/>\n"
        "</map>\n");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->count(), 1u);
    // Child elements are grouped by name, and a name leads to an Array even when there is just one
    // such element, hence the dictAt(..., 0) steps. Attributes are Strings in the element's own
    // Dictionary, next to those arrays.
    auto* maps = objectForKeyAs<Array>(root, "map");
    ASSERT_NE(maps, nullptr);
    ASSERT_EQ(maps->count(), 1u);
    Dictionary* map = dictAt(maps, 0);
    EXPECT_EQ(str(map->objectForKey("version")), "1.0");
    EXPECT_EQ(str(map->objectForKey("orientation")), "orthogonal");

    auto* tilesets = objectForKeyAs<Array>(map, "tileset");
    ASSERT_NE(tilesets, nullptr);
    ASSERT_EQ(tilesets->count(), 2u);
    EXPECT_EQ(str(dictAt(tilesets, 0)->objectForKey("name")), "a");
    EXPECT_EQ(str(dictAt(tilesets, 1)->objectForKey("firstgid")), "5");  // numbers stay text
    Dictionary* image = dictAt(dictAt(tilesets, 1)->objectForKey("image"), 0);
    EXPECT_EQ(str(image->objectForKey("source")), "b.png");

    Dictionary* data = dictAt(dictAt(map->objectForKey("layer"), 0)->objectForKey("data"), 0);
    EXPECT_EQ(str(data->objectForKey("text")), "1,2,3,4,5,6");  // line feeds vanish without a trace

    Dictionary* empty = dictAt(map->objectForKey("empty"), 0);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0u);
}

TEST_F(VeskXMLParserTest, ElementTextRules)
{
    // The text loses its outer white space, and raw line feeds inside it are dropped. An element
    // holding white space alone keeps an entry with an empty string, which differs from an element
    // with no text at all, checked at the end.
    struct Case {
        const char* xml;
        const char* text;
    } cases[] = {
        {"<a>\n   value \n\n</a>", "value"},
        {"<a>x\ny</a>", "xy"},
        {"<a>one&#13;two&#9;three four</a>", "one\rtwo\tthree four"},  // inner CR, tab, space stay
        {"<a>fish &amp; chips &lt;3</a>", "fish & chips <3"},           // entities do not split it
        {"<a><![CDATA[1,\n2]]>,3</a>", "1,2,3"},
        {"<a>first<b/>second</a>", "second"},                            // the last run wins
        {"<a> \n\t </a>", ""},
    };
    for (const Case& c : cases) {
        Dictionary* a = dictAt(parse(c.xml)->objectForKey("a"), 0);
        ASSERT_NE(a, nullptr) << c.xml;
        EXPECT_EQ(str(a->objectForKey("text")), c.text) << c.xml;
    }
    // Text arriving in many pieces from the reader still comes whole.
    std::string rows;
    // 2000 rows of 22 characters make 44,000, with an entity and a line feed in each row to break
    // the text up. A row shrinks to 17 as the entity becomes one character and the line feed goes.
    for (int i = 0; i < 2000; ++i) rows += "1,2,3,4,5,6,7,8,&amp;\n";
    Dictionary* big = dictAt(parse("<a>" + rows + "</a>")->objectForKey("a"), 0);
    std::string want;
    for (int i = 0; i < 2000; ++i) want += "1,2,3,4,5,6,7,8,&";
    EXPECT_EQ(str(big->objectForKey("text")), want);
    // No text event, no text entry.
    EXPECT_EQ(dictAt(parse("<a/>")->objectForKey("a"), 0)->objectForKey("text"), nullptr);
}

TEST_F(VeskXMLParserTest, ReuseFailuresAndHostileDocuments)
{
    auto* parser = autoreleased(new VeskXMLParser());
    const char* doc = "<map w=\"1\"><layer/></map>";
    // The parser is called directly here, so both roots belong to the test and are released below.
    // Different objects for the same input show that a parser can be reused without the second
    // tree sharing the first.
    Dictionary* one = parser->parse(doc, 0, "text", "UTF-8");  // 0: NUL-terminated
    Dictionary* two = parser->parse(doc, 0, "text", "UTF-8");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    EXPECT_NE(one->objectForKey("map"), two->objectForKey("map"));
    EXPECT_EQ(str(dictAt(two->objectForKey("map"), 0)->objectForKey("w")), "1");
    one->release();
    two->release();

    EXPECT_EQ(parser->parse(doc, 0, "text", "EBCDIC"), nullptr);

    // A broken document keeps what came before the error.
    Dictionary* broken = parse("<map><layer name=\"x\"/><layer");
    ASSERT_NE(broken, nullptr);
    // The closed layer counts, while the unfinished one at the end of the input adds nothing, so
    // the count is 1. Input without any element gives an empty Dictionary and not null.
    EXPECT_EQ(objectForKeyAs<Array>(dictAt(broken->objectForKey("map"), 0), "layer")->count(), 1u);
    Dictionary* garbage = parse("not xml at all");
    ASSERT_NE(garbage, nullptr);
    EXPECT_EQ(garbage->count(), 0u);

    // Deep nesting is cut off instead of building a tree too deep to free.
    std::string deep;
    for (int i = 0; i < 20000; ++i) deep += "<e>";
    deep += "x";
    for (int i = 0; i < 20000; ++i) deep += "</e>";
    Dictionary* node = parse(deep);
    ASSERT_NE(node, nullptr);
    unsigned depth = 0;
    // Walks down the first child of each level until there is no "e" left. The root itself is not
    // counted, so depth is the number of nested elements that were kept out of the 20,000 written.
    while (auto* children = objectForKeyAs<Array>(node, "e")) {
        node = dictAt(children, 0);
        ++depth;
    }
    EXPECT_EQ(depth, VeskXMLParser::kMaxDepth);
}

TEST_F(VeskXMLParserTest, FileForm)
{
    auto* parser = autoreleased(new VeskXMLParser());
    Dictionary* root = parser->parse(fixture("tmx/iso.tmx").c_str(), "text", "UTF-8");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(AutoreleasePool::instance().contains(root));
    Dictionary* map = dictAt(root->objectForKey("map"), 0);
    EXPECT_EQ(str(map->objectForKey("orientation")), "isometric");
    Dictionary* data = dictAt(dictAt(map->objectForKey("layer"), 0)->objectForKey("data"), 0);
    EXPECT_EQ(str(data->objectForKey("text")), "1,2,3,4,2,3,4,1,3,4,1,2,4,1,2,3");

    EXPECT_EQ(parser->parse(fixture("tmx/missing.tmx").c_str(), "text", "UTF-8"), nullptr);
    const std::string empty = engine::testing::Harness::scratchFolder() + "empty.xml";
    // Opening for writing and closing at once leaves a file of zero bytes. It must give null, like
    // a missing file and a null path.
    std::fclose(std::fopen(empty.c_str(), "wb"));
    EXPECT_EQ(parser->parse(empty.c_str(), "text", "UTF-8"), nullptr);
    EXPECT_EQ(parser->parse(static_cast<const char*>(nullptr), "text", "UTF-8"), nullptr);
}

// ---- JSON -------------------------------------------------------------------------------

class CCJsonTest : public EngineLogicTest {};

TEST_F(CCJsonTest, RootKindsAndValueMapping)
{
    // A root object comes wrapped in an Array of one element. Of the three names just "a" and "b"
    // are left: the null "c" is dropped, and the second "a" wins with 2. Nulls in arrays go too,
    // so "x" moves from index 2 to index 1 of "b".
    Object* obj = CCJson::JSONObjectWithString(R"({"a":1,"b":[true,null,"x"],"c":null,"a":2})");
    auto* wrapped = dynamic_cast<Array*>(obj);
    ASSERT_NE(wrapped, nullptr);
    ASSERT_EQ(wrapped->count(), 1u);
    Dictionary* d = dictAt(wrapped, 0);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->count(), 2u);  // the null member is dropped, the later "a" replaced the first
    EXPECT_EQ(objectForKeyAs<Double>(d, "a")->getValue(), 2.0);
    auto* b = objectForKeyAs<Array>(d, "b");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->count(), 2u);
    EXPECT_TRUE(dynamic_cast<Bool*>(b->objectAtIndex(0))->getValue());
    EXPECT_EQ(str(b->objectAtIndex(1)), "x");

    auto* arr = dynamic_cast<Array*>(CCJson::JSONObjectWithString(std::string("[1,{\"k\":\"v\"}]")));
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->count(), 2u);
    EXPECT_EQ(str(dictAt(arr, 1)->objectForKey("k")), "v");

    auto* three = dynamic_cast<Double*>(CCJson::JSONObjectWithString("3"));
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->getValue(), 3.0);
    EXPECT_EQ(str(CCJson::JSONObjectWithString("\"t\"")), "t");
    EXPECT_FALSE(dynamic_cast<Bool*>(CCJson::JSONObjectWithString("false"))->getValue());
    // A valid null gives the same null pointer as broken or empty text, so the result cannot tell
    // them apart.
    EXPECT_EQ(CCJson::JSONObjectWithString("null"), nullptr);
    EXPECT_EQ(CCJson::JSONObjectWithString("{\"a\":"), nullptr);
    EXPECT_EQ(CCJson::JSONObjectWithString(""), nullptr);
    EXPECT_EQ(CCJson::JSONObjectWithString(static_cast<const char*>(nullptr)), nullptr);

    // Integers beyond float precision stay exact.
    auto* big = dynamic_cast<Double*>(CCJson::JSONObjectWithString("9007199254740991"));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(outputJsonFromObject(big, ""), "9007199254740991");
}

TEST_F(CCJsonTest, NamedNodesAreWrapped)
{
    auto doc = JsonDocument::parse(std::string(R"({"m":5,"n":null})"));
    ASSERT_TRUE(doc);
    const JsonNode* m = doc->root()->child();
    auto* wrapped = dynamic_cast<Array*>(CCJson::arrayWithJson(m));
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(outputJsonFromArray(wrapped), R"([{"m":5}])");
    EXPECT_EQ(outputJsonFromObject(CCJson::arrayWithJson(m->next()), ""), "[{}]");
    EXPECT_EQ(CCJson::arrayWithJson(nullptr), nullptr);
    EXPECT_EQ(CCJson::parseValue(nullptr), nullptr);
}

TEST_F(CCJsonTest, WriterForms)
{
    // Fractions are written with six significant digits, so 1/3 becomes 0.333333. Integral values
    // can take another form: 1234567 has seven digits and still comes out whole, yet 1e300 uses an
    // exponent. NaN and infinity have no JSON form and become null, as does the Node, which is no
    // data value.
    struct Case {
        Object* value;
        const char* json;
    } cases[] = {
        {Float::create(1234567.f), "1234567"},  // integral numbers stay plain integers
        {Float::create(0.5f), "0.5"},
        {Double::create(1.0 / 3), "0.333333"},
        {Double::create(-2.5e-7), "-2.5e-07"},
        {Double::create(1e300), "1e+300"},
        {Integer::create(-42), "-42"},
        {Bool::create(true), "true"},
        {Bool::create(false), "false"},
        {String::create("q\"b\\s\n\t\x01/é"), "\"q\\\"b\\\\s\\n\\t\\u0001/é\""},
        {Dictionary::create(), "{}"},
        {Array::create(), "[]"},
        {Node::create(), "null"},                           // no placeholder: still JSON
        {Double::create(std::nan("")), "null"},
        {Float::create(1.f / 0.f), "null"},
    };
    for (const Case& c : cases) EXPECT_EQ(outputJsonFromObject(c.value, ""), c.json) << c.json;
    // An empty key writes the value alone, while a key such as "k" writes a member to go inside an
    // object, not a document by itself.
    EXPECT_EQ(outputJsonFromObject(Integer::create(1), "k"), "\"k\":1");
    EXPECT_EQ(outputJsonFromObject(nullptr, ""), "null");
}

TEST_F(CCJsonTest, ContainersFollowTheDictionaryKeyOrder)
{
    auto* obj = dynamic_cast<Array*>(CCJson::JSONObjectWithString(R"({"z":1,"a":{"y":[1,2.5,"s"]},"m":true})"));
    ASSERT_NE(obj, nullptr);
    Dictionary* d = dictAt(obj, 0);
    d->setObject(Integer::create(7), "z");  // setting again moves the key to the end
    d->setObject(String::create("e"), "");   // an empty key is still written as a key
    EXPECT_EQ(outputJsonFromDictionary(d), R"({"a":{"y":[1,2.5,"s"]},"m":true,"z":7,"":"e"})");
    EXPECT_EQ(outputJsonFromArray(obj), R"([{"a":{"y":[1,2.5,"s"]},"m":true,"z":7,"":"e"}])");

    Dictionary* byInt = Dictionary::create();
    byInt->setObject(String::create("v"), 3);
    EXPECT_EQ(outputJsonFromDictionary(byInt), R"({"3":"v"})");
    // A null container is written as an empty one of its kind, while a null Object gives null, as
    // checked in WriterForms.
    EXPECT_EQ(outputJsonFromDictionary(nullptr), "{}");
    EXPECT_EQ(outputJsonFromArray(nullptr), "[]");

    // A container that holds itself ends in null instead of running out of stack.
    Array* loop = Array::create();
    loop->addObject(loop);
    const std::string text = outputJsonFromArray(loop);
    EXPECT_NE(text.find("null"), std::string::npos);
    EXPECT_NE(CCJson::JSONObjectWithString(text), nullptr);
    // The array holds a reference to itself, so it would not be freed unless the cycle is broken
    // here.
    loop->removeAllObjects();
}

// ---- HTTP replies -----------------------------------------------------------------------

class HttpResponseUtilsTest : public EngineLogicTest {
protected:
    HttpResponse* reply(const std::string& header, const std::string& body)
    {
        auto* r = autoreleased(new HttpResponse(HttpRequest::create()));
        r->setResponseHeader(std::vector<char>(header.begin(), header.end()));
        r->setResponseData(std::vector<char>(body.begin(), body.end()));
        return r;
    }
};

TEST_F(HttpResponseUtilsTest, HeaderLines)
{
    HttpResponse* r = reply(
        "HTTP/1.1 200 OK\r\n"
        "Date: Mon, 01 Jan 2024 10:20:30 GMT\r\n"
        "X-Reward:1\r\n"
        "X-Reward:  2 \r\n"
        "User-Timestamp:\t1700000000\r\n"
        "no colon here\r\n"
        "\r\n"
        "Tail: never ended",
        "");
    Dictionary* d = Dictionary::create();
    readCCHttpResponseHeader(r, d);
    // Three entries are left: the status line and the line without a colon are skipped, the second
    // X-Reward replaces the first, and Tail has no line end. The split is at the first colon, so
    // the time in Date keeps its colons; white space around a value is trimmed.
    EXPECT_EQ(d->count(), 3u);
    EXPECT_EQ(str(d->objectForKey("Date")), "Mon, 01 Jan 2024 10:20:30 GMT");
    EXPECT_EQ(str(d->objectForKey("X-Reward")), "2");
    EXPECT_EQ(str(d->objectForKey("User-Timestamp")), "1700000000");
    EXPECT_EQ(d->objectForKey("Tail"), nullptr);

    Dictionary* untouched = Dictionary::create();
    untouched->setObject(String::create("v"), "k");
    readCCHttpResponseHeader(nullptr, untouched);
    EXPECT_EQ(untouched->count(), 1u);
}

TEST_F(HttpResponseUtilsTest, BodyAndHeaderTextStopAtNul)
{
    // The lengths are given because a std::string made from the literal alone would stop at the
    // embedded NUL. For the body, 5 + 1 + 4 = 10 takes in the tail, so the test sees whether the
    // helpers cut at the NUL.
    HttpResponse* r = reply(std::string("HTTP/1.1 200 OK\n\0junk", 22), std::string("[1,2]\0tail", 10));
    EXPECT_EQ(getResponseDataString(r), "[1,2]");
    EXPECT_EQ(getResponseHeaderString(r), "HTTP/1.1 200 OK\n");
    EXPECT_EQ(getResponseDataString(reply("", "")), "");
    EXPECT_EQ(getResponseDataString(nullptr), "");
    EXPECT_EQ(getResponseHeaderString(nullptr), "");
}

TEST_F(HttpResponseUtilsTest, BodyAsImage)
{
    std::ifstream in(fixture("tmx/tiles.png"), std::ios::binary);
    const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(png.empty());
    Image* image = getResponseDataImage(reply("", png));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(AutoreleasePool::instance().contains(image));  // the caller owns it
    EXPECT_TRUE(image->hasData());
    EXPECT_EQ(image->getWidth(), 128);
    image->release();

    // A body that is not a picture still gives an Image to release, just without data, so callers
    // must check hasData() and not the pointer alone. A null response gives null.
    Image* notAPicture = getResponseDataImage(reply("", "<html>error</html>"));
    ASSERT_NE(notAPicture, nullptr);
    EXPECT_FALSE(notAPicture->hasData());
    notAPicture->release();
    EXPECT_EQ(getResponseDataImage(nullptr), nullptr);
}

// ---- strings ----------------------------------------------------------------------------

TEST(StringUtilsTest, SplitReplaceTrimCompare)
{
    using V = std::vector<std::string>;
    // Empty fields are kept, so n separators give n + 1 fields: the three commas in the first text
    // give four. Empty text is one empty field.
    EXPECT_EQ(string_split("a,,b,", ','), (V{"a", "", "b", ""}));
    EXPECT_EQ(string_split("abc", ','), (V{"abc"}));
    EXPECT_EQ(string_split("", ','), (V{""}));
    EXPECT_EQ(string_split(",", ','), (V{"", ""}));

    // Replaced text is not searched again: "aaa" with "a" to "aa" stops at six letters instead of
    // growing without end. An empty search string leaves the text as it is.
    struct R {
        const char *text, *from, *to, *want;
    } replaces[] = {
        {"aaa", "a", "aa", "aaaaaa"}, {"abcabc", "bc", "", "aa"}, {"xyz", "", "q", "xyz"},
        {"hello", "lo", "p", "help"}, {"", "a", "b", ""},          {"%s-%s", "%s", "%", "%-%"},
    };
    for (const R& r : replaces) EXPECT_EQ(string_replace(r.text, r.from, r.to), r.want) << r.text;

    // The second argument is a set of characters, not a string to match, and those inside the text
    // stay. A null or empty set trims nothing.
    EXPECT_EQ(string_trim("  \tab c\r\n", " \t\r\n"), "ab c");
    EXPECT_EQ(string_trim("xxxx", "x"), "");
    EXPECT_EQ(string_trim(" a ", nullptr), " a ");
    EXPECT_EQ(string_trim(" a ", ""), " a ");

    EXPECT_TRUE(string_cmp("a", "a"));
    EXPECT_FALSE(string_cmp("a", "b"));
    EXPECT_FALSE(string_cmp(nullptr, "a"));
    EXPECT_FALSE(string_cmp(nullptr, nullptr));
    EXPECT_TRUE(string_str("tileset", "les"));
    EXPECT_FALSE(string_str("tileset", "map"));
    EXPECT_FALSE(string_str(nullptr, "a"));
    EXPECT_FALSE(string_str("a", nullptr));
}

}  // namespace
