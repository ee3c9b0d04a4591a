// The engine's refusals reach the log sink (and so a test or a host's log), never stderr
// behind its back: refused container values, bad scene requests, a matrix stack underflow, a
// picture that cannot be written.

#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/director/Director.h"
#include "engine/gl/Capture.h"
#include "engine/gl/Matrix.h"
#include "engine/nodes/Scene.h"
#include "support/LogCapture.h"
#include "support/SceneTest.h"

using namespace engine;

namespace {

// One refused call. act is a plain function pointer, so the lambdas below cannot capture anything,
// and line is the whole text expected in the log.
struct Refusal {
    const char* name;
    void (*act)();
    const char* line;
};

// GoogleTest finds this by argument lookup and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class EngineDiagnostics : public LogicSceneTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(EngineDiagnostics, RefusalIsLoggedAndChangesNothing)
{
    // The capture has to exist before the act, or the line would be missed.
    testsupport::LogCapture log;
    GetParam().act();
    step();  // scene requests are applied in the frame
    // Comparing the whole list means that an additional line fails the test as well as a missing
    // one.
    EXPECT_EQ(log.texts(), std::vector<std::string>{GetParam().line});
    EXPECT_EQ(director()->getRunningScene(), scene);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, EngineDiagnostics,
    ::testing::Values(
        Refusal{"NullArrayObject", [] { Array::create()->addObject(nullptr); }, "engine: Array refuses a null object"},
        Refusal{"NullDictionaryValue", [] { Dictionary::create()->setObject(nullptr, "k"); },
                "engine: Dictionary refuses a null value"},
        Refusal{"DictionaryKeyOfTheOtherKind",
                [] {
                    // The first entry settles that this dictionary uses integer keys. Only the
                    // second call, with a string key, is refused, so one line is logged.
                    Dictionary* d = Dictionary::create();
                    d->setObject(Integer::create(1), 7);
                    d->setObject(Integer::create(2), "seven");
                },
                "engine: Dictionary key of the wrong kind refused"},
        Refusal{"RunWithSceneWhileOneRuns", [] { Director::getInstance()->runWithScene(Scene::create()); },
                "engine: runWithScene while a scene runs; use replaceScene"},
        Refusal{"PopOfTheOnlyScene", [] { Director::getInstance()->popScene(); },
                "engine: popScene with no scene below the running one"},
        Refusal{"MatrixStackUnderflow", [] { MatrixStack::instance().pop(); }, "engine: matrix stack underflow"},
        Refusal{"PictureOfNoSize", [] { writePNG("never.png", 0, 0, {}); },
                "engine: writePNG: bad image size for never.png"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

}  // namespace
