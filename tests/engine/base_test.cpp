/*
 * Checks the engine's base types: reference counting and the autorelease pool, string readings,
 * arrays, dictionaries and geometry. Object lifetimes are observed through helper classes whose
 * destructors bump a counter, so a test can tell exactly when the last reference went. The
 * autorelease pool is one shared instance and no frame loop runs here, so tests that make
 * autoreleased objects drain it by hand before they end. A pointer to such an object must not be
 * used after that drain unless something else holds a reference.
 */
#include <gtest/gtest.h>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/data/Random.h"

using namespace engine;

namespace {

// Counts its own destruction in an int owned by the test, which must therefore outlive the object.
struct Tracked : Object {
    explicit Tracked(int* deaths) : deaths(deaths) {}
    ~Tracked() override { ++*deaths; }
    int* deaths;
};

// A two-phase class whose init can fail, with the init in its base as well as its own.
struct Counted : Object {
    // Static because the factory under test builds the object itself and leaves no way to pass a
    // counter in. The count carries over between uses, so a test sets it to 0 first.
    static int deaths;
    ~Counted() override { ++deaths; }
    // The value is stored even when the init fails; the returned bool alone decides whether the
    // factory keeps the object.
    bool initWith(bool ok, int v) { value = v; return ok; }
    int value = 0;
};
int Counted::deaths = 0;
// Adds nothing of its own, so its destruction is counted in Counted::deaths too.
struct DerivedCounted : Counted {};

// Hides objectForKey as the game's masked dictionary does: every lookup reads "shadow".
struct ShadowDictionary : Dictionary {
    Object* objectForKey(const std::string&) const { return Dictionary::objectForKey("shadow"); }
};

// Lists the keys in iteration order, which is what the order tests compare. It reads strKey and so
// suits string-keyed dictionaries; integer keys are in intKey.
std::vector<std::string> keysOf(const Dictionary* d)
{
    std::vector<std::string> keys;
    for (const auto& e : *d) keys.push_back(e.strKey);
    return keys;
}

}  // namespace

TEST(BaseObject, IdsGrowAndAreNeverReused)
{
    auto* a = new Object();
    unsigned first = a->getID();
    a->release();
    // The first object is already freed, so this one may get the same memory; its ID must still be
    // higher.
    auto* b = new Object();
    EXPECT_GT(b->getID(), first);
    b->release();
}

TEST(BaseObject, AutoreleaseKeepsAliveUntilDrain)
{
    int deaths = 0;
    auto* t = new Tracked(&deaths);
    // Hands the creation reference to the pool: the test makes no release of its own, and the
    // drain is what destroys the object.
    t->autorelease();
    EXPECT_EQ(deaths, 0);
    AutoreleasePool::instance().drain();
    EXPECT_EQ(deaths, 1);
}

TEST(BaseObject, TwoPhaseCreateAutoreleasesOnSuccessAndFreesOnFailure)
{
    Counted::deaths = 0;
    Counted* made = createAutoreleased<Counted>(&Counted::initWith, true, 7);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->value, 7);
    // A count of 1 means the pool holds the creation reference and the factory added none of its
    // own.
    EXPECT_EQ(made->retainCount(), 1u);
    EXPECT_TRUE(AutoreleasePool::instance().contains(made));

    EXPECT_EQ(createAutoreleased<Counted>(&Counted::initWith, false, 1), nullptr);
    EXPECT_EQ(Counted::deaths, 1);  // the failed one, at once

    // An init inherited from the base, and a callable in place of a member function.
    DerivedCounted* derived = createAutoreleased<DerivedCounted>(&Counted::initWith, true, 3);
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->value, 3);
    // This form takes an object that already exists and owns it from then on: a false result from
    // the callable frees it, bringing the deaths to 2.
    EXPECT_EQ(initAutoreleased(new Counted(), [](Counted* c) { return c->initWith(false, 0); }), nullptr);
    EXPECT_EQ(Counted::deaths, 2);

    // made and derived are still in the pool, so the drain adds two deaths to the two failed
    // inits: 4.
    AutoreleasePool::instance().drain();
    EXPECT_EQ(Counted::deaths, 4);
}

TEST(BaseObject, AdoptingRefTakesOverTheReferenceInsteadOfAddingOne)
{
    int deaths = 0;
    {
        // A new object already counts 1. Adopting keeps it at 1; a second reference here would
        // never be released, and the object would outlive the scope.
        Ref<Tracked> held = Ref<Tracked>::adopt(new Tracked(&deaths));
        EXPECT_EQ(held->retainCount(), 1u);
        auto other = adoptRef(new Tracked(&deaths));
        // Copying a Ref, unlike adopting, adds a reference, so the count goes from 1 to 2.
        Ref<Tracked> copy = other;
        EXPECT_EQ(other->retainCount(), 2u);
    }
    EXPECT_EQ(deaths, 2);
}

TEST(BaseObject, ClassNameDropsEngineNamespaceOnly)
{
    Ref<String> s = String::create("x");
    EXPECT_EQ(s->className(), "String");
    AutoreleasePool::instance().drain();
}

TEST(BaseString, NumericReadings)
{
    struct Case { const char* text; int i; float f; bool b; };
    // Leading spaces are skipped and reading stops at the first character that does not fit: "
    // -7x" gives -7 and "1.5" gives the int 1. The bool goes by the text and not by the number:
    // "abc" reads as 0 yet is true, while "", "0" and "false" are false.
    const Case cases[] = {
        {"42", 42, 42.f, true},   {"  -7x", -7, -7.f, true}, {"1.5", 1, 1.5f, true},
        {"abc", 0, 0.f, true},    {"", 0, 0.f, false},       {"0", 0, 0.f, false},
        {"false", 0, 0.f, false}, {"true", 0, 0.f, true},
    };
    for (const Case& c : cases) {
        String s(c.text);
        EXPECT_EQ(s.intValue(), c.i) << c.text;
        EXPECT_FLOAT_EQ(s.floatValue(), c.f) << c.text;
        EXPECT_EQ(s.boolValue(), c.b) << c.text;
    }
}

TEST(BaseArray, RetainsAndReleasesElements)
{
    int deaths = 0;
    {
        Ref<Array> a = Array::create();
        // The count runs 1 on creation, 3 after being added twice, 2 after the test's own release
        // and 1 after removeObject. removeLastObject(false) leaves that last reference to the
        // test, whose final release destroys the object.
        auto* t = new Tracked(&deaths);
        a->addObject(t);
        a->insertObject(t, 0);
        t->release();
        EXPECT_EQ(a->count(), 2u);
        a->removeObject(t);  // first occurrence only
        EXPECT_EQ(a->count(), 1u);
        EXPECT_EQ(deaths, 0);
        a->removeLastObject(false);  // handed over without a release
        EXPECT_EQ(deaths, 0);
        t->release();
        EXPECT_EQ(deaths, 1);
        AutoreleasePool::instance().drain();
    }
}

TEST(BaseArray, WalkWithCountReReadWhileAppending)
{
    Ref<Array> a = Array::create();
    a->addObject(Integer::create(0));
    // count() must be read again on each pass, as the body appends. Starting from 0, each value
    // below 4 appends the next one, so the walk visits 0, 1, 2, 3, 4 and ends with five elements.
    for (unsigned i = 0; i < a->count(); ++i) {
        int v = static_cast<Integer*>(a->objectAtIndex(i))->getValue();
        if (v < 4) a->addObject(Integer::create(v + 1));
    }
    EXPECT_EQ(a->count(), 5u);
    EXPECT_EQ(a->capacity(), 5u);
    EXPECT_EQ(Array::createWithCapacity(3)->capacity(), 3u);
    AutoreleasePool::instance().drain();
}

TEST(BaseArray, RandomObjectDrawsFromTheLaunchSeededGenerator)
{
    Ref<Array> a = Array::create();
    for (int i = 0; i < 4; ++i) a->addObject(Integer::create(i));
    // lrand48 draws in [0, 2^31): each quarter of the range picks one element.
    struct Case { long draw; int picked; };
    // With four elements a quarter of the range is 2^29 draws. The draw 2^29 - 1 is the last to
    // pick element 0 and 2^29 the first to pick element 1; 2^30 starts element 2, and the top
    // draw, 2^31 - 1, must still give 3 and not run past the end.
    const Case cases[] = {{0, 0}, {(1L << 29) - 1, 0}, {1L << 29, 1}, {1L << 30, 2}, {(1L << 31) - 1, 3}};
    for (const Case& c : cases) {
        random::Source source;
        // The lambda refers to this pass's c, so it may be called only while the loop is on that
        // case.
        source.lrand48 = [&c] { return c.draw; };
        random::setSource(source);
        EXPECT_EQ(static_cast<Integer*>(a->randomObject())->getValue(), c.picked) << c.draw;
    }
    // Takes the last lambda out before anything else draws, since the case it refers to ends with
    // the loop.
    random::setSource({});

    // Without a source the C library's srand48 stream decides: the same seed, the same picks.
    auto picks = [&] {
        // Seeding inside the lambda starts both calls from the same point of the stream; seeding
        // once outside would let the second call continue where the first stopped.
        random::srand48(1234);
        std::vector<int> out;
        for (int i = 0; i < 16; ++i) out.push_back(static_cast<Integer*>(a->randomObject())->getValue());
        return out;
    };
    EXPECT_EQ(picks(), picks());
    // An empty array has no index to pick and answers null.
    EXPECT_EQ(Array::create()->randomObject(), nullptr);
    AutoreleasePool::instance().drain();
}

TEST(BaseDictionary, KeepsInsertionOrderAndMovesResetKeysToTheEnd)
{
    Ref<Dictionary> d = Dictionary::create();
    d->setObject(String::create("1"), "b");
    d->setObject(String::create("2"), "a");
    d->setObject(String::create("3"), "c");
    EXPECT_EQ(keysOf(d.get()), (std::vector<std::string>{"b", "a", "c"}));
    // Setting an existing key does not keep its place: b, a, c becomes a, c, b.
    d->setObject(String::create("4"), "b");
    EXPECT_EQ(keysOf(d.get()), (std::vector<std::string>{"a", "c", "b"}));
    d->removeObjectForKey("c");
    EXPECT_EQ(keysOf(d.get()), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(static_cast<String*>(d->objectForKey("b"))->str(), "4");
    // The keys come back as String objects in the dictionary's own order.
    Array* keys = d->allKeys();
    ASSERT_EQ(keys->count(), 2u);
    EXPECT_EQ(static_cast<String*>(keys->objectAtIndex(0))->str(), "a");
    AutoreleasePool::instance().drain();
}

// The key handed in may be the text of the entry it names, which moves to the end.
TEST(BaseDictionary, ResettingAKeyThroughItsOwnEntrysTextKeepsTheKey)
{
    Ref<Dictionary> d = Dictionary::create();
    // Too long for a string's inline buffer, so the text is on the heap and would go away with its
    // entry.
    const std::string longKey = "a key far too long to sit in place";
    d->setObject(String::create("1"), longKey);
    d->setObject(String::create("2"), "short");
    // The argument refers to the key inside the entry being replaced. Erasing that entry before
    // the key is copied would leave the new entry with a dangling name.
    d->setObject(String::create("3"), d->entries().front().strKey);
    EXPECT_EQ(keysOf(d.get()), (std::vector<std::string>{"short", longKey}));
    EXPECT_EQ(static_cast<String*>(d->objectForKey(longKey))->str(), "3");
    AutoreleasePool::instance().drain();
}

// Large dictionaries look keys up through an index: a key moved to the end, one removed from
// the middle and one added after the index was made must all be found where they are.
TEST(BaseDictionary, LargeDictionariesFindEveryKeyAfterMovesAndRemovals)
{
    // Both dictionaries get the same edits. The integer keys are multiples of 7, so from the
    // second entry on a key differs from its position and the two can't be mixed up unnoticed.
    constexpr int kKeys = 100;
    Ref<Dictionary> byName = Dictionary::create();
    Ref<Dictionary> byNumber = Dictionary::create();
    for (int i = 0; i < kKeys; ++i) {
        byName->setObject(Integer::create(i), "k" + std::to_string(i));
        byNumber->setObject(Integer::create(i), i * 7);
    }
    // These lookups come before the edits, so the moves, removals and additions below happen to
    // dictionaries that have already been searched.
    ASSERT_NE(byName->objectForKey("k3"), nullptr);
    ASSERT_NE(byNumber->objectForKey(21), nullptr);
    byName->setObject(Integer::create(1000), "k5");
    byNumber->setObject(Integer::create(1000), 5 * 7);
    byName->removeObjectForKey("k10");
    byNumber->removeObjectForKey(10 * 7);
    byName->setObject(Integer::create(2000), "k-new");
    byNumber->setObject(Integer::create(2000), -7);

    // Expected order: 0 to 99 without 5 and 10, then 5, which moved to the end when it was set
    // again, then the key added last.
    std::vector<int> order;  // original numbers, in key order
    for (int i = 0; i < kKeys; ++i)
        if (i != 5 && i != 10) order.push_back(i);
    order.push_back(5);
    std::vector<std::string> names;
    for (int i : order) names.push_back("k" + std::to_string(i));
    names.push_back("k-new");
    EXPECT_EQ(keysOf(byName.get()), names);
    std::vector<int> numbers;
    for (const auto& e : *byNumber) numbers.push_back(e.intKey);
    std::vector<int> expectedNumbers;
    for (int i : order) expectedNumbers.push_back(i * 7);
    expectedNumbers.push_back(-7);
    EXPECT_EQ(numbers, expectedNumbers);

    // -1 stands for a missing key; it can't be confused with a stored value, as those are all 0 or
    // more.
    auto value = [](Object* o) { return o ? static_cast<Integer*>(o)->getValue() : -1; };
    for (int i = 0; i < kKeys; ++i) {
        const int want = i == 10 ? -1 : i == 5 ? 1000 : i;
        EXPECT_EQ(value(byName->objectForKey("k" + std::to_string(i))), want) << i;
        EXPECT_EQ(value(byNumber->objectForKey(i * 7)), want) << i;
    }
    EXPECT_EQ(value(byName->objectForKey("k-new")), 2000);
    EXPECT_EQ(value(byNumber->objectForKey(-7)), 2000);
    AutoreleasePool::instance().drain();
}

TEST(BaseDictionary, FirstKeyFixesTheKindAndWrongKindsAreRefused)
{
    Ref<Dictionary> d = Dictionary::create();
    d->setObject(Integer::create(5), 7);
    EXPECT_EQ(d->keyKind(), Dictionary::KeyKind::Int);
    // The dictionary already has an integer key, so this string key is dropped without an error:
    // the count stays 1 and the old entry is untouched.
    d->setObject(Integer::create(6), "seven");
    EXPECT_EQ(d->count(), 1u);
    EXPECT_EQ(d->objectForKey("seven"), nullptr);
    EXPECT_EQ(static_cast<Integer*>(d->objectForKey(7))->getValue(), 5);
    EXPECT_EQ(d->objectForKey(8), nullptr);
    // valueForKey answers an empty String rather than null here, so the chained str() call works.
    EXPECT_EQ(d->valueForKey(7)->str(), "");  // not a string value
    AutoreleasePool::instance().drain();
}

TEST(BaseDictionary, ReplacingReleasesTheOldValue)
{
    int deaths = 0;
    Ref<Dictionary> d = Dictionary::create();
    auto* t = new Tracked(&deaths);
    d->setObject(t, "k");
    t->release();
    // The dictionary holds the only reference by now. Releasing the old value before retaining the
    // new one would destroy the very object being stored.
    d->setObject(t, "k");  // same value again must survive
    EXPECT_EQ(deaths, 0);
    d->setObject(String::create("x"), "k");
    EXPECT_EQ(deaths, 1);
    AutoreleasePool::instance().drain();
}

TEST(BaseDictionary, TypedGetterAnswersTheObjectOfThatClassOrNull)
{
    Ref<Dictionary> d = Dictionary::create();
    d->setObject(String::create("abc"), "text");
    d->setObject(Integer::create(4), "number");
    // Typed as a dictionary pointer so the template can deduce its class; a null dictionary
    // answers null.
    const Dictionary* none = nullptr;
    EXPECT_EQ(objectForKeyAs<String>(none, "text"), nullptr);
    EXPECT_EQ(objectForKeyAs<String>(d.get(), "missing"), nullptr);
    // The key exists but holds an Integer, so asking for a String gives null instead of a wrong
    // cast.
    EXPECT_EQ(objectForKeyAs<String>(d.get(), "number"), nullptr);
    ASSERT_NE(objectForKeyAs<const String>(d.get(), "text"), nullptr);
    EXPECT_EQ(objectForKeyAs<const String>(d.get(), "text")->str(), "abc");
    EXPECT_EQ(objectForKeyAs<Integer>(d.get(), std::string("number"))->getValue(), 4);

    Ref<ShadowDictionary> shadow = adoptRef(new ShadowDictionary());
    shadow->setObject(String::create("hidden"), "shadow");
    // A lookup through the base class would find this Integer and answer null for String. Getting
    // "hidden" back proves the getter calls the objectForKey of the pointer's own class.
    shadow->setObject(Integer::create(1), "k");
    ASSERT_NE(objectForKeyAs<String>(shadow.get(), "k"), nullptr);  // read through the subclass
    EXPECT_EQ(objectForKeyAs<String>(shadow.get(), "k")->str(), "hidden");
    AutoreleasePool::instance().drain();
}

TEST(BaseGeometry, RectEdgesTouchingIntersectAndContainIsInclusive)
{
    // b starts at x 10, exactly where a ends, which counts as touching; c leaves a gap of 0.5. The
    // union with c reaches x 10.5 + 5 = 15.5 and keeps a's height of 10.
    Rect a(0, 0, 10, 10), b(10, 0, 5, 5), c(10.5f, 0, 5, 5);
    EXPECT_TRUE(a.intersectsRect(b));
    EXPECT_FALSE(a.intersectsRect(c));
    EXPECT_TRUE(a.containsPoint(Point(10, 10)));
    EXPECT_EQ(a.unionWithRect(c), Rect(0, 0, 15.5f, 10));
}

TEST(BaseGeometry, TransformConcatInvertAndRectBounds)
{
    // The step added last applies first: (1, 0) is rotated to (0, 1) and then moved to (5, 1).
    AffineTransform t = AffineTransform::identity().translate(5, 0).rotate(degreesToRadians(90));
    Point p = t.apply(Point(1, 0));
    EXPECT_NEAR(p.x, 5, 1e-5);
    EXPECT_NEAR(p.y, 1, 1e-5);
    Point back = t.invert().apply(p);
    EXPECT_NEAR(back.x, 1, 1e-5);
    EXPECT_NEAR(back.y, 0, 1e-5);
    // The flip maps y 0..4 to -4..0. The result is again a rect with positive size, so its origin
    // drops to -4.
    Rect r = AffineTransform(2, 0, 0, -1, 0, 0).apply(Rect(0, 0, 10, 4));
    EXPECT_EQ(r, Rect(0, -4, 20, 4));
    // Moving first gives (4, 5), doubled to (8, 10); the other order would give (5, 6).
    AffineTransform first(1, 0, 0, 1, 3, 4), second(2, 0, 0, 2, 0, 0);
    Point q = first.concat(second).apply(Point(1, 1));  // first, then second
    EXPECT_EQ(q, Point(8, 10));
}

TEST(BaseGeometry, ParsesPlistGeometryStrings)
{
    struct Case { const char* text; Rect expect; };
    // Spaces may stand around the braces, numbers and commas. Text that lacks a number gives an
    // all-zero rect, not one filled in part: "{{1,2},{3}}" does not keep its 1 and 2.
    const Case cases[] = {
        {"{{1,2},{3,4}}", Rect(1, 2, 3, 4)},
        {" { {1.5, 2} , {3 ,4} } ", Rect(1.5f, 2, 3, 4)},
        {"{{1,2},{3}}", Rect()},
        {"garbage", Rect()},
    };
    for (const Case& c : cases) EXPECT_EQ(rectFromString(c.text), c.expect) << c.text;
    EXPECT_EQ(pointFromString("{ 3 , -4 }"), Point(3, -4));
    EXPECT_EQ(sizeFromString("{3,"), Size());
}
