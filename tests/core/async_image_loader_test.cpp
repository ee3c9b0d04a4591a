// VeskAsyncImageLoader over the texture cache's deferred mode: the test decides when each
// decode finishes, the answer comes in the next frame's delivery phase.
#include <string>
#include <vector>

#include "core/images/VeskAsyncImageLoader.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "support/EngineTest.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"

using engine::Texture;

namespace {

// Every answer, in order, as "<target>:<file>" (or "<target>:null").
std::vector<std::string>& answers()
{
    // One log shared by the targets of a test. It outlives the test, so SetUp clears it, and tests
    // that loop over cases clear it again for each case.
    static std::vector<std::string> log;
    return log;
}

class Target : public engine::Object {
public:
    explicit Target(std::string name) : name(std::move(name)) {}
    // The answer carries no file name, so the texture is looked up by pointer in the cache and
    // named after its key: "/w/A.png" is logged as "A.png". A texture that isn't in the cache
    // would be logged as "null" too.
    void loaded(Texture* texture)
    {
        std::string file = "null";
        if (texture) {
            for (const auto& entry : *engine::TextureCache::getInstance()->snapshotTextures())
                if (entry.value == texture) file = entry.strKey.substr(entry.strKey.rfind('/') + 1);
        }
        answers().push_back(name + ":" + file);
        // Runs after the answer is logged, so a request made from here can't get its own answer in
        // front of it.
        if (onLoaded) onLoaded(texture);
    }
    std::string name;
    std::function<void(Texture*)> onLoaded;
};

class AsyncImageLoader : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        answers().clear();
        // In this mode a decode stays pending until completeAsyncLoad is called, which lets a test
        // look at the queue between two loads.
        engine::TextureCache::getInstance()->setDeferredMode(true);
        for (const char* name : {"A", "B", "C", "X", "L"}) picture(name);
    }
    void TearDown() override
    {
        // The loader goes first, while the targets it may still hold are alive; the fixture then
        // gives up its own reference to each. It also keeps queued paths from reaching the next
        // test.
        VeskAsyncImageLoader::destroyInstance();
        for (Target* t : targets) t->release();
        EngineTest::TearDown();
    }

    // A 2 x 2 PNG in the writable folder; its full path.
    std::string picture(const std::string& name)
    {
        const std::string path = engine::FileUtils::getInstance()->getWritablePath() + name + ".png";
        // 2 x 2 pixels of 4 channels make the 16 bytes.
        const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
        engine::Image::writePNGFile(path, pixels, 2, 2, 4);
        return path;
    }
    std::string path(const std::string& name)
    {
        return engine::FileUtils::getInstance()->getWritablePath() + name + ".png";
    }

    Target* target(const std::string& name)
    {
        // The new object's first reference belongs to this list and is released in TearDown, so a
        // target stays valid for the whole test, whatever the loader does with it.
        targets.push_back(new Target(name));
        return targets.back();
    }

    // Without a target the selector is null as well and no answer is wanted. swap names a path
    // whose place in the queue the new one should take.
    void load(const std::string& name, Target* t = nullptr, const char* swap = nullptr)
    {
        const std::string p = path(name);
        const std::string s = swap ? path(swap) : std::string();
        loader()->loadImageAsync(p.c_str(), t, t ? engine::sel(&Target::loaded) : nullptr, swap ? s.c_str() : nullptr);
    }

    // Finishes the one load in progress and delivers it. A path already in the cache needs no
    // decode: its answer just waits for the next frame.
    ::testing::AssertionResult finishCurrent()
    {
        auto* cache = engine::TextureCache::getInstance();
        const auto pending = cache->pendingAsyncLoads();
        // Every step through this helper also checks the loader's rule of one decode at a time.
        if (pending.size() > 1) return ::testing::AssertionFailure() << pending.size() << " loads pending";
        if (pending.empty() && !VeskAsyncImageLoader::getInstance()->getLoadingPath())
            return ::testing::AssertionFailure() << "nothing is being loaded";
        // With a cached path nothing is pending, and the frame below is enough to bring the
        // answer.
        if (pending.size() == 1) cache->completeAsyncLoad(0);
        step();
        return ::testing::AssertionSuccess();
    }
    std::string current() const
    {
        engine::String* p = VeskAsyncImageLoader::getInstance()->getLoadingPath();
        return p ? p->str().substr(p->str().rfind('/') + 1) : std::string("idle");
    }
    std::vector<std::string> waiting() const
    {
        std::vector<std::string> out;
        if (engine::Array* w = VeskAsyncImageLoader::getInstance()->getWaitingPaths())
            for (engine::Object* o : *w) {
                const std::string& s = static_cast<engine::String*>(o)->str();
                // Cuts off the folder and ".png": the 5 is the slash plus four characters. For
                // "/w/A.png" the size is 8 and the slash is at 2, so one character from index 3 is
                // taken, "A".
                out.push_back(s.substr(s.rfind('/') + 1, s.size() - s.rfind('/') - 5));
            }
        return out;
    }
    static VeskAsyncImageLoader* loader() { return VeskAsyncImageLoader::getInstance(); }

    std::vector<Target*> targets;
};

using Names = std::vector<std::string>;

TEST_F(AsyncImageLoader, LoadsOneAtATimeInRequestOrder)
{
    Target* t = target("t");
    // The first request starts at once, so it is the path being loaded and no longer a waiting
    // one; B and C queue behind it.
    load("A", t);
    load("B", t);
    load("C", t);
    EXPECT_EQ(engine::TextureCache::getInstance()->pendingAsyncLoads().size(), 1u) << "one load at a time";
    EXPECT_EQ(current(), "A.png");
    EXPECT_EQ(waiting(), (Names{"B", "C"}));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(finishCurrent());
    EXPECT_EQ(answers(), (Names{"t:A.png", "t:B.png", "t:C.png"}));
    EXPECT_EQ(current(), "idle");
    EXPECT_TRUE(engine::TextureCache::getInstance()->pendingAsyncLoads().empty());
}

TEST_F(AsyncImageLoader, SwapPathGivesTheNewPathItsPlace)
{
    struct Case {
        const char* swap;
        Names order;
    };
    // With swap "B", A is being loaded and B waits; C takes B's place and B goes to the back, so
    // the order is A, C, B.
    const Case cases[] = {
        {"B", {"A", "C", "B"}},
        {"X", {"A", "B", "C"}},   // not waiting: the new path stays at the back
        {"A", {"A", "B", "C"}},   // being loaded is not waiting
    };
    // After the first case the pictures are already cached, so later cases go through the loader
    // without a decode and must keep the same order rules.
    for (const Case& c : cases) {
        answers().clear();
        Target* t = target("t");
        load("A", t);
        load("B", t);
        load("C", t, c.swap);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(finishCurrent()) << c.swap;
        Names got;
        // In "t:A.png" index 2 is the picture's letter.
        for (const std::string& a : answers()) got.push_back(a.substr(2, 1));
        EXPECT_EQ(got, c.order) << "swap " << c.swap;
    }
}

TEST_F(AsyncImageLoader, SwapTakesTheFirstMatchingEntry)
{
    load("L");
    load("A");
    load("B");
    load("A");
    // The queue is A, B, A when C comes. C takes the place of the first A, which moves to the back
    // behind the other one: C, B, A, A.
    load("C", nullptr, "A");
    EXPECT_EQ(waiting(), (Names{"C", "B", "A", "A"}));
}

TEST_F(AsyncImageLoader, CancelAndLowPriorityKeepTheOthersInOrder)
{
    load("L");
    for (const char* n : {"A", "X", "A", "B"}) load(n);
    // Both entries for A move behind the rest, while X and B keep their order.
    loader()->updatePriorityLow(path("A").c_str());
    EXPECT_EQ(waiting(), (Names{"X", "B", "A", "A"}));
    // C isn't waiting, so the queue is left as it is.
    loader()->updatePriorityLow(path("C").c_str());
    EXPECT_EQ(waiting(), (Names{"X", "B", "A", "A"}));
    loader()->cancel(path("A").c_str());
    EXPECT_EQ(waiting(), (Names{"X", "B"}));
    // A null path is accepted by both calls and changes nothing.
    loader()->cancel(nullptr);
    loader()->updatePriorityLow(nullptr);
    EXPECT_EQ(waiting(), (Names{"X", "B"}));
    EXPECT_EQ(current(), "L.png");
}

TEST_F(AsyncImageLoader, CancelFromTheFrontAsWell)
{
    load("L");
    for (const char* n : {"A", "X", "A", "B"}) load(n);
    // Removing X leaves two A entries side by side; they stay separate requests and aren't merged.
    loader()->cancel(path("X").c_str());
    EXPECT_EQ(waiting(), (Names{"A", "A", "B"}));
    loader()->cancel(path("L").c_str());
    EXPECT_EQ(waiting(), (Names{"A", "A", "B"})) << "the load in progress is no waiting entry";
}

TEST_F(AsyncImageLoader, LaterTargetForAPathReplacesTheEarlier)
{
    Target* first = target("first");
    Target* second = target("second");
    load("L");
    load("A", first);
    load("A", second);
    ASSERT_TRUE(finishCurrent());  // L
    ASSERT_TRUE(finishCurrent());  // A, the first of the two
    ASSERT_TRUE(finishCurrent());  // A again
    // Targets are kept by path, not by request, so the second replaces the first. The first
    // finished A answers it and uses up the record, and the second A, though still loaded, has
    // nobody left to answer.
    EXPECT_EQ(answers(), (Names{"second:A.png"}));
}

TEST_F(AsyncImageLoader, RequestWithoutTargetLoadsQuietly)
{
    load("A");
    ASSERT_TRUE(finishCurrent());
    EXPECT_TRUE(answers().empty());
    EXPECT_NE(engine::TextureCache::getInstance()->textureForKey(path("A")), nullptr) << "the texture is cached";
    EXPECT_EQ(current(), "idle");
}

TEST_F(AsyncImageLoader, PathBeingLoadedStillReportsAfterCancel)
{
    Target* t = target("t");
    load("A", t);
    // Cancelling works on waiting entries, so the load in progress keeps its target.
    loader()->cancel(path("A").c_str());
    ASSERT_TRUE(finishCurrent());
    EXPECT_EQ(answers(), (Names{"t:A.png"}));
}

TEST_F(AsyncImageLoader, CancelledPathForgetsItsTarget)
{
    Target* t = target("t");
    load("L");
    load("A", t);
    // Taken after the request, so it includes the loader's reference, which the cancel must give
    // back.
    const unsigned held = t->retainCount();
    loader()->cancel(path("A").c_str());
    EXPECT_EQ(t->retainCount(), held - 1) << "the target is let go";
    // Had the cancelled record survived, this request for the same path would answer the old
    // target.
    load("A");  // later asked for again by someone who wants no answer
    ASSERT_TRUE(finishCurrent());
    ASSERT_TRUE(finishCurrent());
    EXPECT_TRUE(answers().empty());
}

TEST_F(AsyncImageLoader, TargetMayAskAgainFromItsAnswer)
{
    Target* t = target("t");
    int asked = 0;
    t->onLoaded = [&](Texture*) {
        // Asks again only on the first answer, otherwise the requests would go on without end. A
        // record removed only after the target was called would take this new request's record
        // with it.
        if (asked++ == 0) load("A", t);
    };
    load("A", t);
    ASSERT_TRUE(finishCurrent());
    EXPECT_EQ(current(), "A.png") << "the request made from the answer starts next";
    ASSERT_TRUE(finishCurrent());
    EXPECT_EQ(answers(), (Names{"t:A.png", "t:A.png"})) << "its new record survived the first answer";
}

TEST_F(AsyncImageLoader, UnloadablePictureAnswersNullAndTheNextStarts)
{
    // A downloaded profile picture whose size no texture could hold counts as a missing one.
    const std::vector<uint8_t> row(size_t(engine::Image::kMaxDimension + 1) * 4, 255);
    // One pixel wider than the limit and one high. The file itself is written properly, so the
    // failure comes from loading it and not from a missing file.
    ASSERT_TRUE(engine::Image::writePNGFile(path("W"), row.data(), engine::Image::kMaxDimension + 1, 1, 4));
    for (const char* name : {"missing", "W"}) {
        SCOPED_TRACE(name);
        answers().clear();
        Target* t = target("t");
        load(name, t);
        load("B", t);
        // The first step delivers the failure and the second B: a failed load must free the loader
        // for the next path.
        ASSERT_TRUE(finishCurrent());
        ASSERT_TRUE(finishCurrent());
        EXPECT_EQ(answers(), (Names{"t:null", "t:B.png"}));
    }
}

TEST_F(AsyncImageLoader, DestroyedLoaderLetsItsLastAnswerGo)
{
    Target* t = target("t");
    load("A", t);
    load("B", t);
    // A's decode is already with the cache and still completes, but its target is forgotten; B was
    // only waiting and goes with the queue.
    VeskAsyncImageLoader::destroyInstance();
    ASSERT_TRUE(finishCurrent());
    EXPECT_TRUE(answers().empty()) << "the table of targets went with the loader";
    EXPECT_TRUE(engine::TextureCache::getInstance()->pendingAsyncLoads().empty()) << "nothing more starts";
    // Asking for the instance again makes a fresh loader, which works as usual.
    load("C", t);
    EXPECT_EQ(current(), "C.png");
    ASSERT_TRUE(finishCurrent());
    EXPECT_EQ(answers(), (Names{"t:C.png"}));
}

}  // namespace
