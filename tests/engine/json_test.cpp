/*
 * Checks JSON reading in its two forms, a node tree and a stream of events, together with the
 * writers for numbers and quoted strings. Tree tests parse a text, assert that a document came
 * back before touching its root, then walk the children or look them up by index or name. Event
 * tests feed a handler that turns events into one line of tokens, so order and early stops show up
 * in a plain string comparison. Bad texts go through both readers, which must agree on refusing
 * them. Written strings also pass through a property list and back through the parser, so the
 * output has to survive both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Json.h"
#include "engine/data/Plist.h"

using namespace engine;

namespace {

// Follows the child and sibling links instead of calling itemAt, so it checks the chain separately
// from indexed lookup. An empty container has a null first child and gives an empty vector.
std::vector<JsonType> kindsOf(const JsonNode* parent)
{
    std::vector<JsonType> kinds;
    for (const JsonNode* n = parent->child(); n; n = n->next()) kinds.push_back(n->type());
    return kinds;
}

}  // namespace

TEST(Json, ArrayKeepsNullNodes)
{
    auto doc = JsonDocument::parse("[1,null,2]");
    ASSERT_TRUE(doc);
    const JsonNode* root = doc->root();
    EXPECT_EQ(root->type(), JsonType::Array);
    // The null takes a place of its own: the size is 3 and the number 2 stays at index 2. Dropping
    // nulls would shift the later elements.
    EXPECT_EQ(root->size(), 3);
    EXPECT_EQ(kindsOf(root), (std::vector<JsonType>{JsonType::Number, JsonType::Null, JsonType::Number}));
    EXPECT_EQ(root->itemAt(2)->floatValue(), 2.0f);
    EXPECT_EQ(root->itemAt(1)->type(), JsonType::Null);
    EXPECT_EQ(root->itemAt(0)->floatValue(), 1.0f);  // backwards after forwards
    // With three items, 3 and -1 both lie just outside the range and give null, not the nearest
    // element.
    EXPECT_EQ(root->itemAt(3), nullptr);
    EXPECT_EQ(root->itemAt(-1), nullptr);
}

TEST(Json, RejectedTexts)
{
    // The entries cover absent values, unclosed containers, a missing comma, a missing member
    // value, a cut literal, trailing text, single quotes, half a surrogate pair, a leading zero,
    // NaN, a number past the range of a double (about 1.8e308), and a raw tab inside a string.
    const char* bad[] = {"", "   ", "{", "[1,", "[1 2]", "{\"a\":}", "nul", "[1]x", "{'a':1}",
                         "\"\\ud83d\"", "01", "[NaN]", "1e400", "\"tab\there\""};
    for (const char* t : bad) EXPECT_FALSE(JsonDocument::parse(t)) << t;
    EXPECT_FALSE(JsonDocument::parse(nullptr, 0));
    // A NUL inside the text is not a way to hide trailing bytes.
    EXPECT_FALSE(JsonDocument::parse(std::string("[1]\0[2]", 7)));
}

TEST(Json, EmptyObjectAndRootScalars)
{
    auto obj = JsonDocument::parse("{}");
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->root()->type(), JsonType::Object);
    EXPECT_EQ(obj->root()->child(), nullptr);
    EXPECT_EQ(obj->root()->size(), 0);

    // A root needs no container around it. The padded 3 shows that blanks around a value are
    // accepted, although blanks alone are refused as text.
    struct Case {
        const char* text;
        JsonType type;
    } cases[] = {{"null", JsonType::Null}, {" 3 ", JsonType::Number}, {"\"x\"", JsonType::String},
                 {"true", JsonType::True}, {"false", JsonType::False}};
    for (const auto& c : cases) {
        auto doc = JsonDocument::parse(c.text);
        ASSERT_TRUE(doc) << c.text;
        EXPECT_EQ(doc->root()->type(), c.type) << c.text;
        EXPECT_FALSE(doc->root()->hasName());
    }
}

TEST(Json, NumbersKeepTheDoubleExact)
{
    // A float has 24 significant bits, so 16777217, which is 2^24 + 1, becomes 16777216. A double
    // has 53: 9007199254740991 is 2^53 - 1 and stays exact, while 12345678901234567 lies where
    // doubles are 2 apart and ends in 568.
    struct Case {
        const char* text;
        float asFloat;
        double asDouble;
    } const cases[] = {
        {"16777217", 16777216.0f, 16777217.0},  // the float rounds, the double is exact
        {"1234567", 1234567.0f, 1234567.0},
        {"9007199254740991", 9007199254740992.0f, 9007199254740991.0},
        {"-0.5", -0.5f, -0.5},
        {"0.1", 0.1f, 0.1},
        {"1e3", 1000.0f, 1000.0},
        {"-2147483649", -2147483648.0f, -2147483649.0},
        {"0", 0.0f, 0.0},
        {"999999999999999", 999999999999999.0f, 999999999999999.0},      // the longest short integer
        {"-1234567890123456", -1234567890123456.0f, -1234567890123456.0},  // one digit more
        {"12345678901234567", 12345678901234568.0f, 12345678901234568.0},  // rounds to the nearest double
    };
    for (const auto& c : cases) {
        auto doc = JsonDocument::parse(c.text);
        ASSERT_TRUE(doc) << c.text;
        // Compared exactly, without a tolerance, because a result one rounding step away would
        // already be wrong here.
        EXPECT_EQ(doc->root()->floatValue(), c.asFloat) << c.text;
        EXPECT_EQ(doc->root()->doubleValue(), c.asDouble) << c.text;
    }
    auto negativeZero = JsonDocument::parse("-0");
    ASSERT_TRUE(negativeZero);
    // Negative zero compares equal to zero, so the sign bit is the way to see that the minus
    // survived.
    EXPECT_TRUE(std::signbit(negativeZero->root()->doubleValue()));
}

TEST(Json, NumberTextForWriters)
{
    // Whole numbers keep all their digits up to 2^53 - 1. From 2^53 on, and for fractions, six
    // significant digits remain, so 3.14159265 becomes 3.14159 and such values do not come back
    // exactly. Negative zero loses its sign.
    struct Case {
        double value;
        const char* text;
    } const cases[] = {
        {1234567, "1234567"}, {16777217, "16777217"}, {-42, "-42"}, {0, "0"}, {-0.0, "0"},
        {9007199254740991.0, "9007199254740991"}, {9007199254740992.0, "9.0072e+15"},
        {0.5, "0.5"}, {3.14159265, "3.14159"}, {1e-7, "1e-07"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatJsonNumber(c.value), c.text) << c.value;
}

TEST(Json, StringsDecodeEscapesAndSurrogatePairs)
{
    // The raw literal passes the backslashes to the parser untouched. The pair d83d, de00 joins as
    // 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which is four bytes in UTF-8, not two separate
    // characters.
    auto doc = JsonDocument::parse(R"(["\u00e9\ud83d\ude00", "a\"b\\c\/\n\t", "\u0000z", ""])");
    ASSERT_TRUE(doc);
    const JsonNode* root = doc->root();
    EXPECT_EQ(root->itemAt(0)->stringValue(), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(root->itemAt(1)->stringValue(), "a\"b\\c/\n\t");
    // The length is given because a string built from the bare literal would end at the NUL. The
    // decoded value must keep that NUL and the z after it.
    EXPECT_EQ(root->itemAt(2)->stringValue(), std::string("\0z", 2));
    EXPECT_EQ(root->itemAt(3)->stringValue(), "");
    EXPECT_EQ(root->itemAt(3)->type(), JsonType::String);
}

TEST(Json, MembersKeepDocumentOrderAndDuplicates)
{
    auto doc = JsonDocument::parse(R"({"b":1,"a":{"x":[true,false]},"b":"two","":null})");
    ASSERT_TRUE(doc);
    const JsonNode* root = doc->root();
    std::vector<std::string> names;
    for (const JsonNode* n = root->child(); n; n = n->next()) {
        // The last member has an empty name and must still report one: hasName tells whether a
        // name exists, not whether it has characters.
        EXPECT_TRUE(n->hasName());
        names.emplace_back(n->name());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"b", "a", "b", ""}));
    ASSERT_NE(root->member("b"), nullptr);
    EXPECT_EQ(root->member("b")->stringValue(), "two");  // the later duplicate
    const JsonNode* x = root->member("a")->member("x");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(kindsOf(x), (std::vector<JsonType>{JsonType::True, JsonType::False}));
    EXPECT_FALSE(x->child()->hasName());  // array elements carry no name
    EXPECT_EQ(root->member("none"), nullptr);
    EXPECT_EQ(x->member("x"), nullptr);  // arrays have no members
}

TEST(Json, NestingLimit)
{
    // The limit is inclusive: kMaxDepth brackets parse, one more is refused.
    auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(JsonDocument::parse(nested(JsonDocument::kMaxDepth)));
    EXPECT_FALSE(JsonDocument::parse(nested(JsonDocument::kMaxDepth + 1)));
    EXPECT_FALSE(JsonDocument::parse(nested(100000)));  // no stack overflow
    std::string objects;
    // Objects count towards the depth as arrays do, so 300 well-formed levels are refused as well.
    for (int i = 0; i < 300; ++i) objects += "{\"k\":";
    objects += "1" + std::string(300, '}');
    EXPECT_FALSE(JsonDocument::parse(objects));
}

TEST(Json, LargeDocumentsAndTruncation)
{
    std::string big = "[";
    for (int i = 0; i < 200000; ++i) big += (i ? "," : "") + std::string("{\"id\":") + std::to_string(i) + ",\"n\":\"cat\"}";
    big += "]";
    auto doc = JsonDocument::parse(big);
    ASSERT_TRUE(doc);
    const JsonNode* root = doc->root();
    ASSERT_EQ(root->size(), 200000);
    long long sum = 0;
    // Starting from the first child for each index would take about 20 billion steps over 200000
    // items, so this loop relies on ascending lookups being cheap.
    for (int i = 0; i < root->size(); ++i) sum += static_cast<long long>(root->itemAt(i)->member("id")->doubleValue());
    // The ids 0 to 199999 add up to 19999900000, too large for 32 bits. A skipped or repeated
    // element would normally change the total.
    EXPECT_EQ(sum, 199999LL * 200000 / 2);
    // The buffer goes on past the cut, so the parser must stop at the given length. The cuts drop
    // the last bracket, fall in the middle, and leave just the opening bracket.
    for (size_t cut : {big.size() - 1, big.size() / 2, size_t(1)})
        EXPECT_FALSE(JsonDocument::parse(big.data(), cut)) << cut;
    // A zero followed by blanks is valid JSON, which leaves the size as the one reason to refuse
    // this text.
    std::string oversized(JsonDocument::kMaxTextBytes + 1, ' ');
    oversized[0] = '0';
    EXPECT_FALSE(JsonDocument::parse(oversized));
}

TEST(Json, StringLiteralsAreWellFormedTextAnXmlFileHoldsUnchanged)
{
    // Ill-formed UTF-8 turns into one U+FFFD per byte: a surrogate in three bytes gives three, a
    // sequence cut to two gives two. U+FFFE and U+FFFF are escaped because XML 1.0 does not allow
    // them. Splitting a literal before b keeps the hex escape from swallowing it.
    struct Case {
        std::string text;
        std::string literal;  // between the quotes
    } const cases[] = {
        {"\xEF\xBF\xBF", "\\uffff"},
        {"\xEF\xBF\xBE", "\\ufffe"},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},                      // U+FFFD itself stays
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},                      // a stray byte
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // an overlong '/'
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
        {"\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
        {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},              // cut short
        {"\xF0\x9F\x98\xBA", "\xF0\x9F\x98\xBA"},              // astral, kept as it is
        {std::string("\x01\x1F\x7F\0", 4), "\\u0001\\u001f\x7F\\u0000"},
        {"\r\n\t\"\\", "\\r\\n\\t\\\"\\\\"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.literal);
        std::string out;
        appendJsonString(out, c.text);
        EXPECT_EQ(out, "\"" + c.literal + "\"");
        // Kept in a property list and read back, the literal is the same bytes.
        Dictionary* d = Dictionary::create();
        d->setObject(String::create(out), "body");
        const std::string xml = plist::serialize(d);
        Object* back = plist::parse(xml.data(), xml.size());
        auto* dict = dynamic_cast<Dictionary*>(back);
        ASSERT_NE(dict, nullptr);
        EXPECT_EQ(dict->valueForKey("body")->str(), out);
        // The parsed tree is released by hand, while the objects made with create() are left to
        // the pool drained after the loop.
        back->release();
        // And the JSON reader gives the text the writer meant.
        auto doc = JsonDocument::parse(out);
        ASSERT_TRUE(doc);
        std::string again;
        appendJsonString(again, doc->root()->stringValue());
        // Literals are compared, not texts, since replaced bytes cannot come back. Writing the
        // decoded text again must change nothing further.
        EXPECT_EQ(again, out);
    }
    AutoreleasePool::instance().drain();
}

TEST(Json, EscapesAnywhereInALongPlainRun)
{
    // Plain text is scanned eight bytes at a time: each byte that needs care, and its plain
    // neighbours, at every place of a run longer than two such steps.
    struct Case {
        // Characters beside the special ones are included, such as '!' and '#' around the quote
        // and '[' and ']' around the backslash, so a range test that is off by one shows up.
        char byte;
        std::string literal;
    } const cases[] = {
        {'\0', "\\u0000"}, {'\x1F', "\\u001f"}, {' ', " "}, {'!', "!"},   {'"', "\\\""}, {'#', "#"},
        {'[', "["},        {'\\', "\\\\"},      {']', "]"}, {'\x7F', "\x7F"}, {'\xFF', "\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        // Twenty bytes make two steps of eight and a tail of four, so the byte visits each
        // position of a step and of the tail.
        for (size_t at = 0; at < 20; ++at) {
            std::string text(20, 'a');
            text[at] = c.byte;
            std::string out;
            appendJsonString(out, text);
            EXPECT_EQ(out, "\"" + std::string(at, 'a') + c.literal + std::string(19 - at, 'a') + "\"")
                << int(static_cast<unsigned char>(c.byte)) << " at " << at;
        }
    }
}

namespace {

// Writes each event as a short token, so a test compares one line.
struct EventLog final : JsonHandler {
    std::string log;
    int stopAfter = -1;  // events to accept before refusing one; -1 for all

    // Counts down before logging. With stopAfter at 3, three events are logged, then the counter
    // is 0 and the fourth is refused without a trace. At -1 neither test applies and nothing is
    // refused.
    bool note(const std::string& token)
    {
        if (stopAfter == 0) return false;
        if (stopAfter > 0) --stopAfter;
        log += (log.empty() ? "" : " ") + token;
        return true;
    }
    bool null() override { return note("null"); }
    bool boolean(bool value) override { return note(value ? "true" : "false"); }
    bool number(double value) override { return note(formatJsonNumber(value)); }
    // The quotes tell a string holding null from the null literal; keys are told apart by their
    // colon.
    bool string(std::string_view text) override { return note("'" + std::string(text) + "'"); }
    bool key(std::string_view name) override { return note(std::string(name) + ":"); }
    bool startObject() override { return note("{"); }
    bool endObject() override { return note("}"); }
    bool startArray() override { return note("["); }
    bool endArray() override { return note("]"); }
};

// Uses a fresh handler per call and replaces the caller's log instead of adding to it. The log is
// filled on failure too, with the events accepted before the stop.
bool readsAs(const std::string& text, std::string* log = nullptr)
{
    EventLog events;
    const bool read = readJson(text.data(), text.size(), events);
    if (log) *log = events.log;
    return read;
}

}  // namespace

TEST(Json, EventsComeInDocumentOrder)
{
    std::string log;
    ASSERT_TRUE(readsAs(R"({"b":[1,-0.5,"x\u00e9"],"a":{},"b":null,"t":true,"f":false,"e":[]} )", &log));
    EXPECT_EQ(log, "{ b: [ 1 -0.5 'x\xC3\xA9' ] a: { } b: null t: true f: false e: [ ] }");
    // Numbers are logged through formatJsonNumber, so 1e2 appears as 100 and -0 as 0.
    ASSERT_TRUE(readsAs("[1e2,-0,9007199254740991]", &log));
    EXPECT_EQ(log, "[ 100 0 9007199254740991 ]");
}

TEST(Json, EventReaderRefusesWhatTheTreeReaderRefuses)
{
    // Exactly at the depth limit. The last bad entry wraps it in one more pair of brackets, so
    // both sides of the limit are tested on the event reader.
    const std::string nested = std::string(JsonDocument::kMaxDepth, '[') + std::string(JsonDocument::kMaxDepth, ']');
    const std::string bad[] = {"", "   ", "{", "[1,", "[1 2]", "{\"a\":}", "nul", "[1]x", "{'a':1}", "\"\\ud83d\"",
                               "01", "[NaN]", "1e400", "\"tab\there\"", std::string("[1]\0[2]", 7), "[" + nested + "]"};
    for (const std::string& t : bad) {
        EXPECT_FALSE(JsonDocument::parse(t)) << t;
        EXPECT_FALSE(readsAs(t)) << t;
    }
    EXPECT_TRUE(readsAs(nested));
    EventLog none;
    EXPECT_FALSE(readJson(nullptr, 0, none));
}

TEST(Json, AHandlerThatRefusesStopsTheReading)
{
    EventLog events;
    events.stopAfter = 3;
    const std::string text = R"({"a":1,"b":2})";
    // The text is valid, yet the result is false: the handler takes the brace, the key a and the
    // 1, then refuses the key b. No closing event follows.
    EXPECT_FALSE(readJson(text.data(), text.size(), events));
    EXPECT_EQ(events.log, "{ a: 1");
}
