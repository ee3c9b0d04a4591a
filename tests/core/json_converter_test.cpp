/*
 * Checks the conversion between JSON text and the engine's object tree in both directions. Reading
 * turns text, or an already parsed node tree, into arrays, dictionaries, strings and number
 * holders, with a root object wrapped in a one-element array. Objects become masking dictionaries,
 * which store guarded numbers in changed form and give the real value back through their own
 * lookup. Writing starts from such a tree and must yield the real values in key order, so text
 * that is read and written again can be compared directly.
 */
#include <typeinfo>

#include "CoreTest.h"
#include "core/CCJson.h"
#include "engine/data/Json.h"


// Adds nothing to CoreTest; it exists to group these tests under their own name.
class CoreJson : public CoreTest {};

using engine::Array;
using engine::Dictionary;
using engine::Object;
using engine::String;
using tavishe2::CCJson;

TEST_F(CoreJson, ReaderShapesOfTheRoot)
{
    // A root object arrives as the single element of an array, so callers can treat one record and
    // a list of records alike.
    auto* obj = dynamic_cast<Array*>(CCJson::JSONObjectWithString("{}"));
    ASSERT_NE(obj, nullptr);
    ASSERT_EQ(obj->count(), 1u);
    // typeid demands exactly this class, where dynamic_cast would also accept one derived from it.
    // The assertion makes the static_cast below valid.
    ASSERT_EQ(typeid(*obj->objectAtIndex(0)), typeid(CCDictionaryNoCheat));
    EXPECT_EQ(static_cast<Dictionary*>(obj->objectAtIndex(0))->count(), 0u);

    auto* empty = dynamic_cast<Array*>(CCJson::JSONObjectWithString("[]"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->count(), 0u);

    // Valid text that holds just null gives the same result as malformed text, so a caller cannot
    // tell the two apart by the returned pointer.
    for (const char* nothing : {"null", "", "{", "[1,]", "{\"a\":}", "tru"})
        EXPECT_EQ(CCJson::JSONObjectWithString(nothing), nullptr) << nothing;
    // The cast picks the C string overload; a bare nullptr could also convert to std::string.
    EXPECT_EQ(CCJson::JSONObjectWithString(static_cast<const char*>(nullptr)), nullptr);

    // A dropped null leaves no gap: the 2 moves from index 2 to index 1, so array positions may
    // differ from those in the text.
    auto* numbers = dynamic_cast<Array*>(CCJson::JSONObjectWithString("[1,null,2]"));
    ASSERT_NE(numbers, nullptr);
    ASSERT_EQ(numbers->count(), 2u);
    // Numbers are read as Double holders even when the text has no fraction.
    EXPECT_DOUBLE_EQ(static_cast<engine::Double*>(numbers->objectAtIndex(0))->getValue(), 1);
    EXPECT_DOUBLE_EQ(static_cast<engine::Double*>(numbers->objectAtIndex(1))->getValue(), 2);

    // A root that is a plain value is returned as it is, without the array that wraps a root
    // object.
    auto* text = dynamic_cast<String*>(CCJson::JSONObjectWithString(std::string("\"neko\"")));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->str(), "neko");
    auto* three = dynamic_cast<engine::Double*>(CCJson::JSONObjectWithString("3"));
    ASSERT_NE(three, nullptr);
    EXPECT_DOUBLE_EQ(three->getValue(), 3);
    auto* yes = dynamic_cast<engine::Bool*>(CCJson::JSONObjectWithString("true"));
    ASSERT_NE(yes, nullptr);
    EXPECT_TRUE(yes->getValue());
}

TEST_F(CoreJson, ReaderDropsNullsMasksGuardedMembersAndKeepsLaterDuplicates)
{
    auto* rows = dynamic_cast<Array*>(
        CCJson::JSONObjectWithString(R"({"a":null,"b":true,"matatabi_num":250,"x":1,"x":2,"list":[{"stage_no":7}]})"));
    ASSERT_NE(rows, nullptr);
    auto* d = dynamic_cast<CCDictionaryNoCheat*>(rows->objectAtIndex(0));
    ASSERT_NE(d, nullptr);
    // A member that was null looks just like one that was absent.
    EXPECT_EQ(d->objectForKey("a"), nullptr);
    EXPECT_TRUE(static_cast<engine::Bool*>(d->objectForKey("b"))->getValue());
    EXPECT_DOUBLE_EQ(static_cast<engine::Double*>(d->objectForKey("matatabi_num"))->getValue(), 250);
    // The qualified call goes past the masking lookup to the stored holder, whose number must
    // differ from 250.
    EXPECT_NE(static_cast<engine::Double*>(d->Dictionary::objectForKey("matatabi_num"))->getValue(), 250);
    // With x given as 1 and then 2, the later value wins.
    EXPECT_DOUBLE_EQ(static_cast<engine::Double*>(d->objectForKey("x"))->getValue(), 2);
    // Objects at any depth are masking dictionaries.
    auto* list = engine::objectForKeyAs<Array>(d, "list");
    ASSERT_NE(list, nullptr);
    auto* inner = dynamic_cast<CCDictionaryNoCheat*>(list->objectAtIndex(0));
    ASSERT_NE(inner, nullptr);
    EXPECT_DOUBLE_EQ(static_cast<engine::Double*>(inner->objectForKey("stage_no"))->getValue(), 7);
}

TEST_F(CoreJson, WriterForms)
{
    // Each case holds a function instead of an object, so the object is made when its turn comes
    // and not while the table is built.
    struct Case {
        const char* label;
        std::function<Object*()> make;
        const char* text;
    };
    // Fractions are shortened, so 3.14159265 is written with six significant digits, while whole
    // numbers keep every digit up to 2^53 - 1. Control characters are escaped, but a slash and
    // non-ASCII text pass through unchanged.
    const Case cases[] = {
        // Integral numbers stay exact: an id or a time the server sent must come back unchanged.
        {"float 1234567", [] { return engine::Float::create(1234567); }, "1234567"},
        {"float 9999", [] { return engine::Float::create(9999); }, "9999"},
        {"float 2.5", [] { return engine::Float::create(2.5f); }, "2.5"},
        {"float 0.1", [] { return engine::Float::create(0.1f); }, "0.1"},
        {"negative float", [] { return engine::Float::create(-7.25f); }, "-7.25"},
        {"double epoch", [] { return engine::Double::create(1717171717); }, "1717171717"},
        {"double 2^53 - 1", [] { return engine::Double::create(9007199254740991.0); }, "9007199254740991"},
        {"double fraction", [] { return engine::Double::create(3.14159265); }, "3.14159"},
        {"integer -3", [] { return engine::Integer::create(-3); }, "-3"},
        {"true", [] { return engine::Bool::create(true); }, "true"},
        {"false", [] { return engine::Bool::create(false); }, "false"},
        {"escapes", [] { return String::create("a\"b\\c\n\t\x01/é"); }, "\"a\\\"b\\\\c\\n\\t\\u0001/é\""},
        {"empty dict", [] { return Dictionary::create(); }, "{}"},
        {"empty array", [] { return Array::create(); }, "[]"},
        {"masked holder", [] { return tavishe::CCScoreFloat::create(12); }, "12"},
    };
    for (const Case& c : cases) EXPECT_EQ(CCJson::outputJsonFromObject(c.make(), ""), c.text) << c.label;
    // With a key given, the value is written as a member, ready to stand inside an object.
    EXPECT_EQ(CCJson::outputJsonFromObject(String::create("v"), "k"), "\"k\":\"v\"");
}

TEST_F(CoreJson, WriterUnmasksAndKeepsKeyOrderAndRoundTrips)
{
    CCDictionaryNoCheat* record = CCDictionaryNoCheat::create();
    record->setObject(String::create("abc"), "udid");
    record->setObject(engine::Float::create(120), "matatabi_num");
    CCDictionaryNoCheat* items = CCDictionaryNoCheat::create();
    items->setObject(engine::Integer::create(4), "heater");
    record->setObject(items, "item_data");
    // The closing nullptr ends the argument list and is not an element, as the two-element array
    // in the expected text shows.
    record->setObject(Array::create(String::create("mike"), engine::Double::create(1.5), nullptr), "vezu_data");
    const std::string text = CCJson::outputJsonFromDictionary(record);
    // Members appear in the order they were set, not sorted, and matatabi_num shows 120 because
    // the writer reads through the mask.
    EXPECT_EQ(text, R"({"udid":"abc","matatabi_num":120,"item_data":{"heater":4},"vezu_data":["mike",1.5]})");

    // What a reply held comes back byte for byte.
    const std::string reply = R"({"id":1234567,"last_login_date":"2024-06-07 10:00:00","life_num":5,)"
                              R"("q":"say \"hi\"","big":9007199254740991,"neg":-12,"f":0.25,"on":false})";
    auto* rows = dynamic_cast<Array*>(CCJson::JSONObjectWithString(reply));
    ASSERT_NE(rows, nullptr);
    // Reading wrapped the object in an array, so the record is taken out before comparing. Writing
    // the whole array gives the same text with brackets around it.
    EXPECT_EQ(CCJson::outputJsonFromDictionary(static_cast<Dictionary*>(rows->objectAtIndex(0))), reply);
    EXPECT_EQ(CCJson::outputJsonFromArray(rows), "[" + reply + "]");
}

TEST_F(CoreJson, NodesConvertAsTheirTextDoes)
{
    // Read from a node tree or straight from the text, a value comes out the same: nulls
    // dropped, guarded members masked (the raw stored number differs from the text's), the
    // later duplicate kept, nested objects masking dictionaries.
    const std::string text = R"({"a":null,"matatabi_num":250,"x":1,"x":"two","list":[{"stage_no":7},null,[true]],"s":"12"})";
    auto doc = engine::JsonDocument::parse(text);
    ASSERT_TRUE(doc);
    auto* fromText = dynamic_cast<Array*>(CCJson::JSONObjectWithString(text));
    // The same text goes through both routes, so any difference below comes from the route and not
    // from the input.
    auto* fromNodes = dynamic_cast<Array*>(CCJson::dictionaryWithJson(doc->root()));
    ASSERT_NE(fromText, nullptr);
    ASSERT_NE(fromNodes, nullptr);
    auto* a = dynamic_cast<CCDictionaryNoCheat*>(fromText->objectAtIndex(0));
    auto* b = dynamic_cast<CCDictionaryNoCheat*>(fromNodes->objectAtIndex(0));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(CCJson::outputJsonFromDictionary(b), CCJson::outputJsonFromDictionary(a));
    // Comparing the two outputs alone would pass if both routes made the same mistake, so one is
    // also held against fixed text.
    EXPECT_EQ(CCJson::outputJsonFromDictionary(a), R"({"matatabi_num":250,"x":"two","list":[{"stage_no":7},[true]],"s":"12"})");
    // The masked forms as stored, which the writer hides.
    EXPECT_EQ(static_cast<engine::Double*>(b->Dictionary::objectForKey("matatabi_num"))->getValue(),
              static_cast<engine::Double*>(a->Dictionary::objectForKey("matatabi_num"))->getValue());
    // Both routes store the same masked number, and it is not the plain 250.
    EXPECT_NE(static_cast<engine::Double*>(b->Dictionary::objectForKey("matatabi_num"))->getValue(), 250);

    // The other node entry points: a member chain as one object, a node's children as an array.
    const engine::JsonNode* list = doc->root()->member("list");
    // The first child is the list's first object and its child is that object's first member.
    // parseObject therefore takes the start of a member chain, not the object node itself.
    auto* members = dynamic_cast<CCDictionaryNoCheat*>(CCJson::parseObject(list->child()->child()));
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(CCJson::outputJsonFromDictionary(members), R"({"stage_no":7})");
    EXPECT_NE(static_cast<engine::Double*>(members->Dictionary::objectForKey("stage_no"))->getValue(), 7);
    // parseArray, in contrast, takes the parent node and walks its children, dropping the null
    // between them.
    EXPECT_EQ(CCJson::outputJsonFromArray(dynamic_cast<Array*>(CCJson::parseArray(list))), R"([{"stage_no":7},[true]])");
    // No node gives an empty array, unlike the null result for missing text.
    EXPECT_EQ(CCJson::outputJsonFromArray(dynamic_cast<Array*>(CCJson::parseArray(nullptr))), "[]");
    // A named plain value keeps its name: it comes back as a one-member dictionary inside an
    // array.
    auto* named = dynamic_cast<Array*>(CCJson::dictionaryWithJson(doc->root()->member("s")));
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(CCJson::outputJsonFromDictionary(static_cast<Dictionary*>(named->objectAtIndex(0))), R"({"s":"12"})");
}
