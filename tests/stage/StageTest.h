#pragma once
// Fixtures of the stage tests: the engine without drawing over the generated resources of this
// build (the game's search path "images/hd") or over a fixture folder of tests/stage/fixtures,
// and a compact text of the board tables, keys sorted, for comparing them whole.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Geometry.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "library/values/CCValue.h"
#include "support/EngineTest.h"
#include "support/Fixtures.h"

namespace stagetest {

inline std::string number(float v)
{
    std::string s = std::to_string(v);
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// Strings bare, integers as digits, arrays [a,b], dictionaries {k:v,...} with keys sorted
// (integers numerically), boxed rectangles (x,y,w,h); anything else "?".
inline std::string text(const engine::Object* o)
{
    using namespace engine;
    if (!o) return "null";
    if (auto* s = dynamic_cast<const String*>(o)) return s->str();
    if (auto* n = dynamic_cast<const Integer*>(o)) return std::to_string(n->getValue());
    if (auto* r = dynamic_cast<const tavishe::CCValue<Rect>*>(o)) {
        const Rect v = r->getValue();
        return "(" + number(v.origin.x) + "," + number(v.origin.y) + "," + number(v.size.width) + "," +
               number(v.size.height) + ")";
    }
    if (auto* a = dynamic_cast<const Array*>(o)) {
        std::string out = "[";
        for (Object* item : *a) out += (out.size() > 1 ? "," : "") + text(item);
        return out + "]";
    }
    if (auto* d = dynamic_cast<const Dictionary*>(o)) {
        std::vector<const Dictionary::Entry*> entries;
        for (const Dictionary::Entry& e : *d) entries.push_back(&e);
        std::sort(entries.begin(), entries.end(), [](const Dictionary::Entry* a, const Dictionary::Entry* b) {
            return a->strKey == b->strKey ? a->intKey < b->intKey : a->strKey < b->strKey;
        });
        std::string out = "{";
        for (const Dictionary::Entry* e : entries)
            out += (out.size() > 1 ? "," : "") + (d->keyKind() == Dictionary::KeyKind::Int ? std::to_string(e->intKey)
                                                                                          : e->strKey) +
                   ":" + text(e->value);
        return out + "}";
    }
    return "?";
}

// The value under a key of a dictionary (null when either is missing), for walking the tables.
inline engine::Object* at(const engine::Object* dict, const std::string& key)
{
    return engine::objectForKeyAs<engine::Object>(dynamic_cast<const engine::Dictionary*>(dict), key);
}
inline engine::Object* at(const engine::Object* dict, int key)
{
    return engine::objectForKeyAs<engine::Object>(dynamic_cast<const engine::Dictionary*>(dict), key);
}

// The generated resources of this build under the game's search path.
inline void useGameResources()
{
    engine::FileUtils::getInstance()->setResourceRoot(NEKO_RESOURCES_DIR);
    engine::FileUtils::getInstance()->setSearchPaths({"images/hd"});
}

// A folder of tests/stage/fixtures as the whole resource tree.
inline void useFixtures(const std::string& folder)
{
    engine::FileUtils::getInstance()->setResourceRoot(testsupport::fixtureFolder(__FILE__) + folder);
    engine::FileUtils::getInstance()->setSearchPaths({});
}

// The engine without drawing over the game's resources.
class StageLogicTest : public EngineLogicTest {
protected:
    void SetUp() override
    {
        EngineLogicTest::SetUp();
        useGameResources();
    }
};

}  // namespace stagetest
