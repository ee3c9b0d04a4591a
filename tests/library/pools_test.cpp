/*
 * Exercises object pooling, pausing of node trees, scrolling layers, sprites fetched over HTTP and
 * particles with a per-axis position mode. Small subclasses count or record what the library calls
 * on them, and the tests then compare positions, retain counts and counters with values worked out
 * by hand. Time is advanced explicitly: director-driven work moves on with step() or run(), while
 * scrolling layers and particle systems get update() calls with a chosen delta. The HTTP tests
 * queue a canned reply on a fake transport before a request goes out, and a reply reaches its
 * receiver only during a later step().
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/actions/ActionInterval.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/network/HttpClient.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/testing/FakeHttpTransport.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/pools/CCParticleSystemQuadEx.h"
#include "library/pools/CCSpriteServerImage.h"
#include "library/pools/OneClassPool.h"
#include "library/pools/Pausable.h"
#include "library/pools/ScrollGameLayer.h"
#include "support/EngineTest.h"
#include "support/Fixtures.h"

using namespace engine;
using namespace tavishe;

namespace {

// Resolves the path from this source file's own location. The name is appended without a
// separator, so the folder has to end in one.
std::string fixture(const std::string& name)
{
    return testsupport::fixtureFolder(__FILE__) + name;
}

// ---- pool -------------------------------------------------------------------------------

class NodePool : public OneClassPool {
public:
    // Reached through get() only when the pool has nothing to hand out, so the counter tells a
    // reused object from a new one. The new node starts with one reference, which passes to
    // whoever called get().
    Object* allocate() override
    {
        ++allocated;
        return failing ? nullptr : new Node();
    }
    int allocated = 0;
    bool failing = false;
};

TEST(OneClassPoolTest, GetFreeAndSize)
{
    NodePool pool;
    Object* a = pool.get();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(pool.allocated, 1);
    EXPECT_EQ(a->retainCount(), 1u);  // the caller's
    EXPECT_EQ(pool.size(), 0u);

    pool.free(a);
    pool.free(a);  // already pooled: ignored
    EXPECT_EQ(pool.size(), 1u);
    EXPECT_EQ(a->retainCount(), 1u);  // the pool's only
    EXPECT_EQ(pool.get(), a);
    EXPECT_EQ(pool.allocated, 1);
    EXPECT_EQ(pool.size(), 0u);

    // The pool is empty at this point because a was just taken out again, so this get() has to
    // allocate a second object.
    Object* b = pool.get();
    pool.free(a);
    pool.free(b);
    // Null is ignored; the size below stays at the two real objects.
    pool.free(nullptr);
    EXPECT_EQ(pool.size(), 2u);
    EXPECT_EQ(pool.get(), b);  // last in, first out
    // get() passed its reference to the test, so the test must drop it. The other node is still
    // pooled and is released by clear().
    b->release();
    pool.clear();
    EXPECT_EQ(pool.size(), 0u);

    // This relies on the pool being empty: a pooled object would be returned without asking
    // allocate(), and the failure would go unnoticed.
    pool.failing = true;
    EXPECT_EQ(pool.get(), nullptr);
}

TEST(OneClassPoolTest, ForcedReleaseDropsOnlyThePoolsReferences)
{
    // Declared outside the inner block so that it outlives the pool, whose destructor is what this
    // test is about.
    Ref<Object> held;
    {
        NodePool pool;
        pool.setIsForceReleaseEnable(true);
        EXPECT_TRUE(pool.getIsForceReleaseEnable());
        Object* x = pool.get();
        held = x;  // someone else keeps it too
        // The caller's reference becomes the pool's, so the count stays at 2: one for the pool,
        // one for held. Destroying the pool may take back only its own, leaving 1.
        pool.free(x);
        EXPECT_EQ(x->retainCount(), 2u);
    }
    // Still alive and still held once: no reference of another holder was taken.
    EXPECT_EQ(held->retainCount(), 1u);
}

// ---- pausing ----------------------------------------------------------------------------

class PausableScene : public Scene, public Pausable {
public:
    static PausableScene* create()
    {
        return createAutoreleased<PausableScene>(&PausableScene::init);
    }
};

class PausableTest : public EngineLogicTest {};

// An exclusion covers just the named node, not its subtree: popup keeps moving while its child
// button stops.
TEST_F(PausableTest, ExcludedNodeKeepsRunningWhileItsChildrenPause)
{
    PausableScene* scene = PausableScene::create();
    Node* other = Node::create();
    Node* popup = Node::create();
    Node* button = Node::create();
    scene->addChild(other);
    scene->addChild(popup);
    popup->addChild(button);
    director()->runWithScene(scene);
    step();
    // The cast gives the braced list a single element type, since scene is a PausableScene pointer
    // and the others are Node pointers.
    for (Node* n : {static_cast<Node*>(scene), other, popup, button}) n->runAction(MoveBy::create(10, Point(100, 0)));

    // The argument list starts with the root, continues with the nodes to leave out and must end
    // in nullptr, which marks where it stops.
    scene->pauseAllChildren(scene, popup, nullptr);
    Scheduler* sched = director()->getScheduler();
    // Thirty steps of 0.1 s are 3 s of a 10 s move, so the excluded popup is still under way and
    // has covered roughly 30 of its 100 units.
    run(30, 0.1f);
    EXPECT_EQ(scene->getPositionX(), 0);
    EXPECT_EQ(other->getPositionX(), 0);
    EXPECT_EQ(button->getPositionX(), 0);
    EXPECT_GT(popup->getPositionX(), 0);
    EXPECT_FALSE(sched->isTargetPaused(popup));

    scene->resumeAllChildren(scene, popup, nullptr);
    // One more second brings popup to about 4 s of its 10 s move. It must still be unfinished
    // here, or the pauseAll() check below would pass on a node that had simply arrived.
    run(10, 0.1f);
    EXPECT_GT(scene->getPositionX(), 0);
    EXPECT_GT(other->getPositionX(), 0);
    EXPECT_GT(button->getPositionX(), 0);

    // Without exclusions, through the node that mixes it in.
    scene->pauseAll();
    const float x = popup->getPositionX();
    run(5, 0.1f);
    EXPECT_EQ(popup->getPositionX(), x);
    scene->resumeAll();
    run(5, 0.1f);
    EXPECT_GT(popup->getPositionX(), x);

    // A null root has to be tolerated with and without exclusions. There is nothing to compare;
    // getting past both calls is the check.
    scene->pauseAllChildren(nullptr);
    scene->pauseAllChildren(nullptr, popup, nullptr);
}

// ---- scrolling --------------------------------------------------------------------------

class Backdrop : public ScrollGameLayer {
public:
    static Backdrop* create()
    {
        return createAutoreleased<Backdrop>(&Backdrop::init);
    }
    // Velocities are units per second: an update of 0.5 s moves a child by -60 * 0.5 = -30 on x
    // and 20 * 0.5 = 10 on y.
    float getScrollVelocityX() override { return -60; }
    float getScrollVelocityY() override { return 20; }
    bool isScrollFinished(Node* node) override { return node->getPositionX() < -100; }
    // The layer only reports a finished child; bringing it back is up to this override. From x
    // -120 the child lands at -120 + 640 = 520, well clear of the finishing limit.
    void scrollFinished(Node* node) override
    {
        ++finished;
        node->setPositionX(node->getPositionX() + 640);
    }
    int finished = 0;
};

// Carrying InterfaceDontMove is what makes the layer skip this child when it scrolls the others.
class Fixed : public Node, public InterfaceDontMove {
public:
    static Fixed* create()
    {
        return createAutoreleased<Fixed>(&Fixed::init);
    }
};

class ScrollGameLayerTest : public EngineTest {};

TEST_F(ScrollGameLayerTest, ChildrenScrollAndFinishedOnesAreHandedBack)
{
    Backdrop* layer = Backdrop::create();
    Node* cloud = Node::create();
    Fixed* hud = Fixed::create();
    layer->addChild(cloud);
    layer->addChild(hud);
    layer->update(0.5f);
    EXPECT_EQ(cloud->getPosition(), Point(-30, 10));
    EXPECT_EQ(hud->getPosition(), Point(0, 0));
    EXPECT_EQ(layer->finished, 0);
    // The x positions are -60, -90 and -120. Only the last is below -100, so the callback comes in
    // the final update.
    for (int i = 0; i < 3; ++i) layer->update(0.5f);  // x -120: finished once, put back
    EXPECT_EQ(layer->finished, 1);
    EXPECT_EQ(cloud->getPositionX(), 520);
    layer->update(0.5f);
    EXPECT_EQ(layer->finished, 1);  // the list was emptied
}

// A sprite wraps once its travel exceeds the set distance, and keeps the excess instead of
// restarting at zero. With 640 and steps of -10, the 65th step would reach -650 and lands on -650
// + 640 = -10.
TEST_F(ScrollGameLayerTest, TurnbackSpritesWrapAfterTheirDistance)
{
    // The plain sprite reports the leftover of a leftward scroll as positive 10, whereas the Ext
    // variant keeps the sign of the direction travelled.
    struct Case {
        bool ext;
        float dx;
        float jumpedX;      // x right after the 65th step
        float remaining;    // scroll delta then
    } cases[] = {{false, -10, -10, 10}, {true, 10, 10, 10}, {true, -10, -10, -10}};
    for (const Case& c : cases) {
        CCAutoTurnbackSprite* s = c.ext ? CCAutoTurnbackSpriteExt::create() : CCAutoTurnbackSprite::create();
        s->setTurnbackPixelsX(640);
        // Sixty-four steps end exactly on the distance, and the sprite has not wrapped yet:
        // reaching the limit is not enough, it has to be passed.
        for (int i = 0; i < 64; ++i) s->scrollX(c.dx);
        EXPECT_EQ(s->getPositionX(), 64 * c.dx);
        s->scrollX(c.dx);
        EXPECT_EQ(s->getPositionX(), c.jumpedX) << c.ext << " " << c.dx;
        EXPECT_EQ(s->getScrollDeltaX(), c.remaining);
    }
    // The same on y; without a distance nothing wraps.
    CCAutoTurnbackSprite* y = CCAutoTurnbackSprite::create();
    // Eleven steps of -10 make -110, which passes 100 by 10, so y comes back to -10 with a
    // leftover of 10.
    y->setTurnbackPixelsY(100);
    for (int i = 0; i < 11; ++i) y->scrollY(-10);
    EXPECT_EQ(y->getPositionY(), -10);
    EXPECT_EQ(y->getScrollDeltaY(), 10);
    // No x distance was set, so even a large jump is kept as it is and no scroll delta builds up
    // on that axis.
    y->scrollX(-1000);
    EXPECT_EQ(y->getPositionX(), -1000);
    EXPECT_EQ(y->getScrollDeltaX(), 0);
}

// Visibility is worked out inside setPosition() and takes the parent's position into account.
// Adding the sprite to a parent is therefore followed by another setPosition() to get a fresh
// answer.
TEST_F(ScrollGameLayerTest, TurnbackSpriteHidesOffScreen)
{
    CCAutoTurnbackSprite* s = CCAutoTurnbackSprite::create(fixture("tmx/tiles.png"));
    ASSERT_NE(s, nullptr);
    s->setPosition(Point(-500, 100));  // no parent: left alone
    EXPECT_TRUE(s->isVisible());
    Node* parent = Node::create();
    parent->setPosition(Point(10, 0));
    parent->addChild(s);
    s->setPosition(Point(-500, 100));
    EXPECT_FALSE(s->isVisible());
    // With the parent at x 10 the sprite's centre is at -50. The picture is 128 wide, so its right
    // edge is at -50 + 64 = 14, inside the window.
    s->setPosition(Point(-60, 100));  // the right half reaches into the window
    EXPECT_TRUE(s->isVisible());
    // Only y puts the sprite out of view here, which shows that the vertical axis is checked too.
    s->setPosition(Point(320, 2000));
    EXPECT_FALSE(s->isVisible());
}

// ---- server image -----------------------------------------------------------------------

class ImageReceiver : public Object {
public:
    // The id is copied during the call because the sprite may be gone by the time a test looks;
    // the stored pointer is then good for comparison only.
    void onImage(Node* node)
    {
        ++calls;
        last = node;
        lastId = node->getID();
    }
    int calls = 0;
    Node* last = nullptr;
    unsigned lastId = 0;
};

class CCSpriteServerImageTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        fake = FakeHttpTransport::install();
        // Binary mode keeps the picture bytes unchanged. The emptiness check below stops the test
        // early if the file could not be read.
        std::ifstream in(fixture("tmx/tiles.png"), std::ios::binary);
        png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(png.empty());
    }
    void TearDown() override
    {
        // The client is reset while the engine still exists, so the base teardown has to come
        // last.
        HttpClient::getInstance()->resetForTests();
        EngineTest::TearDown();
    }
    // Sends a sprite and lets the reply come back.
    Ref<CCSpriteServerImage> fetch(ImageReceiver* receiver)
    {
        // Passing false leaves the sending to sendRequest(), so the target and selector are in
        // place first. The Ref keeps the sprite alive for the caller after the request has let go
        // of it.
        Ref<CCSpriteServerImage> sprite(CCSpriteServerImage::createWithURL("http://127.0.0.1:9/cat.png", false));
        EXPECT_TRUE(sprite);
        sprite->setSelectorTarget(receiver);
        sprite->setSelector(sel(&ImageReceiver::onImage));
        sprite->sendRequest();
        // Being idle means the transfer is over, not that the sprite knows about it; the callback
        // runs in the following step().
        EXPECT_TRUE(HttpClient::getInstance()->waitUntilIdle());
        step();
        return sprite;
    }
    FakeHttpTransport* fake = nullptr;
    std::string png;
};

TEST_F(CCSpriteServerImageTest, SuccessfulReplyBecomesThePicture)
{
    fake->push({200, "", png, "", 0});
    auto receiver = adoptRef(new ImageReceiver());
    Ref<Node> holder(Node::create());
    CCSpriteServerImage* sprite = CCSpriteServerImage::createWithURL("http://127.0.0.1:9/cat.png", false);
    holder->addChild(sprite);
    sprite->setSelectorTarget(receiver.get());
    sprite->setSelector(sel(&ImageReceiver::onImage));
    EXPECT_EQ(receiver->retainCount(), 2u);
    sprite->sendRequest();
    // The request is tagged with the sprite's id in decimal while it is in flight. It is dropped
    // once the reply has been handled, as the null check further down shows.
    EXPECT_EQ(sprite->getHttpRequest()->getTag(), std::to_string(sprite->getID()));
    ASSERT_TRUE(HttpClient::getInstance()->waitUntilIdle());
    step();

    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(receiver->last, sprite);
    EXPECT_EQ(receiver->retainCount(), 1u);  // released after the callback
    EXPECT_EQ(sprite->getHttpRequest(), nullptr);
    ASSERT_NE(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getTexture()->getPixelsWide(), 128);
    EXPECT_EQ(sprite->getContentSize(), Size(128, 128));
    EXPECT_TRUE(VolatileTextures::contains(sprite->getTexture()));
    // Exactly one transfer confirms that creating the sprite with false did not send a request of
    // its own.
    ASSERT_EQ(fake->transferCount(), 1u);
    EXPECT_EQ(fake->transfers()[0].type, HttpRequest::kHttpGet);
    EXPECT_EQ(fake->transfers()[0].url, "http://127.0.0.1:9/cat.png");
}

// Failure uses the same callback as success, so a receiver has to look at the texture to tell them
// apart. A connection that never produced a status counts as a failure as well.
TEST_F(CCSpriteServerImageTest, FailedRepliesCallBackOnceWithoutAPicture)
{
    struct Case {
        FakeHttpTransport::Reply reply;
    } cases[] = {
        {{404, "", png, "", 0}},                // an error status is not decoded, even with picture bytes
        {{500, "", "<html>oops</html>", "", 0}},
        {{0, "", "", "could not connect", 0}},
    };
    for (const Case& c : cases) {
        fake->push(c.reply);
        auto receiver = adoptRef(new ImageReceiver());
        Ref<CCSpriteServerImage> sprite = fetch(receiver.get());
        EXPECT_EQ(receiver->calls, 1) << c.reply.status;
        EXPECT_EQ(receiver->last, sprite.get());
        EXPECT_EQ(sprite->getTexture(), nullptr) << c.reply.status;
    }
}

TEST_F(CCSpriteServerImageTest, RequestKeepsAnUnheldSpriteUntilTheReply)
{
    fake->push({200, "", png, "", 0});
    // Holds the response back until releaseNextResponse(), which leaves room to drain the
    // autorelease pool while the request is still open.
    HttpClient::getInstance()->setDeferredDelivery(true);
    auto receiver = adoptRef(new ImageReceiver());
    // Passing true sends at creation, so no sendRequest() follows. The pointer is deliberately not
    // retained by the test.
    CCSpriteServerImage* sprite = CCSpriteServerImage::createWithURL("http://127.0.0.1:9/cat.png", true);
    sprite->setSelectorTarget(receiver.get());
    sprite->setSelector(sel(&ImageReceiver::onImage));
    // Read now because the pointer may dangle after the reply; the final check compares ids and
    // never touches the sprite.
    const unsigned id = sprite->getID();
    step();  // the pool lets go; only the request holds it now
    ASSERT_TRUE(HttpClient::getInstance()->releaseNextResponse());
    step();
    // Reached alive (the sprite is gone once its request is).
    ASSERT_EQ(receiver->calls, 1);
    EXPECT_EQ(receiver->lastId, id);
}

TEST_F(CCSpriteServerImageTest, CancelledRequestCallsNothing)
{
    fake->push({200, "", png, "", 300});
    auto receiver = adoptRef(new ImageReceiver());
    // The Ref keeps the sprite alive throughout, so the missing callback can only come from the
    // cancellation and not from the sprite having died.
    Ref<CCSpriteServerImage> sprite(CCSpriteServerImage::createWithURL("http://127.0.0.1:9/cat.png", true));
    sprite->setSelectorTarget(receiver.get());
    sprite->setSelector(sel(&ImageReceiver::onImage));
    sprite->cancelRequest();
    EXPECT_TRUE(sprite->getIsRequestCanceled());
    ASSERT_TRUE(HttpClient::getInstance()->waitUntilIdle());
    step();
    EXPECT_EQ(receiver->calls, 0);

    // Without a request nothing is sent or cancelled; a null request is refused.
    EXPECT_EQ(CCSpriteServerImage::createWithHttpRequest(nullptr, true), nullptr);
}

// ---- particles --------------------------------------------------------------------------

class ParticleExTest : public EngineLogicTest {};

// Subclasses read the extra position type through its field.
class ParticleExProbe : public CCParticleSystemQuadEx {
public:
    int field() const { return tCCPositionTypeEx; }
};

TEST_F(ParticleExTest, PositionModePerAxis)
{
    // On an axis that follows the emitter the particle is drawn at 0, and on one that stays behind
    // at minus the distance moved. Mode 4 with a move of (30, 40) therefore gives (0, -40). In the
    // Grouped row, mode 2 changes nothing.
    struct Case {
        int typeEx;
        ParticlePositionType type;
        Point moveBy;
        Point drawn;  // where a particle born at the emitter is drawn, in emitter space
    } cases[] = {
        {2, ParticlePositionType::Free, {50, 0}, {0, 0}},      // follows sideways
        {2, ParticlePositionType::Free, {0, 50}, {0, -50}},    // stays behind vertically
        {1, ParticlePositionType::Free, {50, 0}, {-50, 0}},
        {1, ParticlePositionType::Free, {0, 50}, {0, 0}},
        {4, ParticlePositionType::Relative, {30, 40}, {0, -40}},
        {3, ParticlePositionType::Relative, {30, 40}, {-30, 0}},
        {5, ParticlePositionType::Free, {30, 40}, {-30, -40}},
        {0, ParticlePositionType::Free, {30, 40}, {-30, -40}},  // the engine's own rule
        {2, ParticlePositionType::Grouped, {30, 40}, {0, 0}},
    };
    auto probe = adoptRef(new ParticleExProbe());
    EXPECT_EQ(probe->field(), 0);
    probe->setPositionTypeEx(3);
    EXPECT_EQ(probe->field(), 3);

    for (const Case& c : cases) {
        CCParticleSystemQuadEx* ps = CCParticleSystemQuadEx::create(5);
        ASSERT_NE(ps, nullptr);
        ps->setPositionTypeEx(c.typeEx);
        EXPECT_EQ(ps->getPositionTypeEx(), c.typeEx);
        ps->setPositionType(c.type);
        // One particle every 0.01 s: the 0.025 s update emits two and leaves 0.005 s over. A life
        // of 10 s keeps both alive through the test.
        ps->setEmissionRate(100);
        ps->setLife(10);
        ps->setStartSize(4);
        // Starting away from the origin makes a mix-up of coordinate spaces visible, as the
        // results would then be off by about 100.
        ps->setPosition(Point(100, 100));
        ps->update(0.025f);  // two particles, standing still where they were born
        ASSERT_EQ(ps->getParticleCount(), 2u);
        // Without this, the next 0.01 s on top of the leftover 0.005 s would emit a third particle
        // at the new position, and it would be drawn at 0 instead of staying behind.
        ps->stopSystem();
        ps->setPosition(Point(100, 100) + c.moveBy);
        ps->update(0.01f);
        for (unsigned i = 0; i < ps->getParticleCount(); ++i) {
            const QuadV3F_C4B_T2F& q = ps->quads()[i];
            // The midpoint of two opposite corners gives the particle's position whatever its
            // size.
            const Point centre((q.bl.vertices.x + q.tr.vertices.x) / 2, (q.bl.vertices.y + q.tr.vertices.y) / 2);
            EXPECT_TRUE(centre.fuzzyEquals(c.drawn, 1e-3f))
                << "type " << c.typeEx << ": (" << centre.x << ", " << centre.y << ")";
        }
    }
}

}  // namespace
