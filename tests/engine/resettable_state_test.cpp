// The registry of resettable state: the harness's reset runs every registered reset, stage by
// stage with the autorelease pool drained between stages, and the engine's services and caches
// are back at their defaults after it.

#include <string>
#include <vector>

#include "engine/base/ResettableState.h"
#include "engine/data/FileUtils.h"
#include "engine/data/UserDefault.h"
#include "engine/gl/Matrix.h"
#include "engine/labels/FontRenderer.h"
#include "engine/network/HttpClient.h"
#include "engine/nodes/Scene.h"
#include "engine/sound/SoundEngine.h"
#include "engine/sprites/Animation.h"
#include "engine/sprites/AnimationCache.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/TextureCache.h"
#include "engine/ui/TextInput.h"
#include "support/EngineTest.h"
#include "support/Textures.h"

using namespace engine;

namespace {

// Checks the reset in two ways. Probes registered for the four stages write their names into one
// shared log, and two tests compare that log with the expected order. The other tests go through a
// table of services: each row changes something, proves that the change took, resets through the
// harness and asks whether the default is back. The log outlives a single test and grows with each
// reset, so a test empties it before it resets.
std::vector<std::string>& calls()
{
    static std::vector<std::string> list;
    return list;
}

// Logs its own destruction, which makes the moment of the pool's drain visible among the stage
// names.
struct Drained : Object {
    ~Drained() override { calls().push_back("drained"); }
};

// Registered out of stage order, so only the stages can put them in order.
const ResettableState servicesProbe(ResettableState::kServices, [] { calls().push_back("services"); });
const ResettableState cachesProbe(ResettableState::kCaches, [] { calls().push_back("caches"); });
// The object's only reference belongs to the autorelease pool, so it dies at the next drain. Its
// entry must come right after this stage's and before that of the scenes.
const ResettableState clientsProbe(ResettableState::kClients, [] {
    calls().push_back("clients");
    (new Drained())->autorelease();
});
const ResettableState scenesProbe(ResettableState::kScenes, [] { calls().push_back("scenes"); });

class ResettableStateTest : public EngineTest {};

TEST_F(ResettableStateTest, HarnessResetRunsEveryStageInOrderDrainingBetween)
{
    // Other resets in this process run the same probes, so entries from before would spoil the
    // comparison.
    calls().clear();
    harness().reset();
    EXPECT_EQ(calls(), (std::vector<std::string>{"clients", "drained", "scenes", "caches", "services"}));
}

TEST_F(ResettableStateTest, OneStageRunsAlone)
{
    calls().clear();
    // No other stage may add its name, yet the pool is drained here too: the drain belongs to each
    // stage, not just to the full reset.
    ResettableState::resetStage(ResettableState::kClients);
    EXPECT_EQ(calls(), (std::vector<std::string>{"clients", "drained"}));
}

// A row of the table: change() moves one service away from its default and isDefault() looks at
// the same value. Both are plain function pointers, so the lambdas in the table cannot capture
// anything.
struct Leftover {
    const char* name;
    void (*change)();
    bool (*isDefault)();
};

// Ignores all input. It exists so that the text input has a delegate to be attached to and
// isEditing() becomes true.
class NoTextField : public TextInputDelegate {
public:
    void insertText(const std::string&) override {}
    void deleteBackward() override {}
    void returnPressed() override {}
    void textInputDetached() override {}
};

class ServicesAfterReset : public EngineTest, public ::testing::WithParamInterface<Leftover> {};

TEST_P(ServicesAfterReset, LeftoverStateIsGone)
{
    GetParam().change();
    // Without this check a change that had no effect would let the test pass whatever the reset
    // does.
    ASSERT_FALSE(GetParam().isDefault()) << "the change did not take";
    harness().reset();
    EXPECT_TRUE(GetParam().isDefault());
}

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages in place
// of the struct's raw bytes.
void PrintTo(const Leftover& l, std::ostream* os) { *os << l.name; }

INSTANTIATE_TEST_SUITE_P(
    Engine, ServicesAfterReset,
    ::testing::Values(
        Leftover{"RunningScene",
                 [] {
                     Director::getInstance()->runWithScene(Scene::create());
                     // A frame is run so that the director takes up the scene before the test asks
                     // for the running one.
                     engine::testing::Harness::instance().step();
                 },
                 [] { return Director::getInstance()->getRunningScene() == nullptr; }},
        Leftover{"MatrixDepth", [] { MatrixStack::instance().push(); },
                 [] { return MatrixStack::instance().depth(MatrixStack::kModelView) == 1; }},
        Leftover{"DeferredTextureLoads", [] { TextureCache::getInstance()->setDeferredMode(true); },
                 [] { return !TextureCache::getInstance()->isDeferredMode(); }},
        Leftover{"SpriteFrame",
                 [] {
                     SpriteFrame* f = SpriteFrame::createWithTexture(testsupport::solidTexture(2, 2, testsupport::kRed),
                                                                     Rect(0, 0, 1, 1));
                     // Stored under a fixed name, so the lookup after the reset shows whether the
                     // cache was emptied.
                     SpriteFrameCache::getInstance()->addSpriteFrame(f, "probe");
                 },
                 [] { return SpriteFrameCache::getInstance()->spriteFrameByName("probe") == nullptr; }},
        Leftover{"Animation", [] { AnimationCache::getInstance()->addAnimation(Animation::create(), "probe"); },
                 [] { return AnimationCache::getInstance()->animationByName("probe") == nullptr; }},
        Leftover{"SearchPaths", [] { FileUtils::getInstance()->setSearchPaths({"images/hd"}); },
                 [] { return FileUtils::getInstance()->getSearchPaths().empty(); }},
        Leftover{"Setting", [] { UserDefault::getInstance()->setStringForKey("probe", "left over"); },
                 [] { return UserDefault::getInstance()->getStringForKey("probe", "none") == "none"; }},
        Leftover{"HttpTimeout", [] { HttpClient::getInstance()->setTimeoutForConnect(1); },
                 [] { return HttpClient::getInstance()->getTimeoutForConnect() == 30; }},
        Leftover{"EffectsVolume", [] { SoundEngine::getInstance()->setEffectsVolume(0.25f); },
                 [] { return SoundEngine::getInstance()->getEffectsVolume() == 1.f; }},
        Leftover{"TextField",
                 [] {
                     // Static because the text input still refers to it after this lambda has
                     // returned, up to the reset that detaches it.
                     static NoTextField field;
                     TextInput::getInstance()->attach(&field);
                 },
                 [] { return !TextInput::getInstance()->isEditing(); }},
        Leftover{"FontName", [] { FontMap::instance().setFontFile("Probe", "/nowhere/probe.ttf", 0); },
                 [] { return FontMap::instance().resolve("Probe").path == FontMap::instance().defaultFont().path; }}),
    [](const ::testing::TestParamInfo<Leftover>& info) { return std::string(info.param.name); });

}  // namespace
