// Engine benchmarks (Google Benchmark), headless on EGL / Mesa.
//
//  Sprites/N        N moving 32x32 sprites of one texture (1,000, 5,000, 10,000): full engine frames
//                   and frames of the reference loop (bench/ReferenceSpriteLoop.h, the least work
//                   per sprite), in turns, frame by frame. Each frame ends with a one-pixel
//                   read-back, so it is finished. Counters from the median frames: frames per
//                   second of both and their ratio (goal >= 0.95), CPU time of the submission (the
//                   step, or the reference's vertex writing and draws) and its ratio (goal <= 1.1).
//  FrameCPU/nodes   update + visit of a 5,000-node tree with running actions
//  FrameCPU/sprites the same tree made of sprites: visit also batches their quads (the GL
//                   submission of the batch is not timed)
//  FrameCPU/update  the scheduler's update alone on the sprite tree: the 3,775 actions
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "bench/FrameCPU.h"
#include "bench/ReferenceSpriteLoop.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Object.h"
#include "engine/director/Director.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/sprites/Sprite.h"
#include "engine/testing/Harness.h"
#include "engine/textures/Texture.h"

namespace {

using engine::Point;
using engine::Rect;
using engine::Size;

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr int kSpriteSide = 32;  // texture pixels and points: drawn 1:1
constexpr float kDt = 1.f / 60;

engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

bool setUpHarness(benchmark::State& state)
{
    if (!harness().setUp(kWidth, kHeight, Size(kWidth, kHeight))) {
        state.SkipWithError("no headless GLES2 context");
        return false;
    }
    return true;
}

// A disc on transparent, premultiplied: the sprite both loops draw.
const std::vector<uint8_t>& spritePixels()
{
    static std::vector<uint8_t> px;
    if (!px.empty()) return px;
    px.assign(size_t(kSpriteSide) * kSpriteSide * 4, 0);
    const float r = kSpriteSide / 2.f - 1;
    for (int y = 0; y < kSpriteSide; ++y)
        for (int x = 0; x < kSpriteSide; ++x) {
            const float dx = float(x) - kSpriteSide / 2.f + 0.5f, dy = float(y) - kSpriteSide / 2.f + 0.5f;
            if (dx * dx + dy * dy > r * r) continue;
            uint8_t* p = &px[(size_t(y) * kSpriteSide + x) * 4];
            p[0] = uint8_t(40 + 6 * x), p[1] = uint8_t(240 - 6 * y), p[2] = 120, p[3] = 255;
        }
    return px;
}

engine::Texture* spriteTexture()
{
    static engine::Texture* texture = nullptr;
    if (texture) return texture;
    texture = new engine::Texture();  // kept for the process
    texture->initWithData(spritePixels().data(), engine::PixelFormat::RGBA8888, kSpriteSide, kSpriteSide,
                          Size(kSpriteSide, kSpriteSide));
    texture->setHasPremultipliedAlpha(true);
    return texture;
}

// ---- (a) sprites against the reference loop ----------------------------------------------

// The motion both loops share: straight lines, bouncing off the window edges.
struct Movers {
    explicit Movers(size_t count) : at(count), velocity(count)
    {
        std::mt19937 rng(42);
        std::uniform_real_distribution<float> px(0, kWidth), py(0, kHeight), v(-300, 300);
        for (size_t i = 0; i < count; ++i) {
            at[i] = {px(rng), py(rng)};
            velocity[i] = {v(rng), v(rng)};
        }
    }
    void step(float dt)
    {
        for (size_t i = 0; i < at.size(); ++i) {
            bounce(at[i].x, velocity[i].x, dt, kWidth);
            bounce(at[i].y, velocity[i].y, dt, kHeight);
        }
    }
    static void bounce(float& p, float& v, float dt, float limit)
    {
        p += v * dt;
        if (p < 0) p = -p, v = -v;
        else if (p > limit) p = 2 * limit - p, v = -v;
    }
    using XY = bench::ReferenceSpriteLoop::Sprite;
    std::vector<XY> at;
    std::vector<XY> velocity;
};

// Moves its sprite children every frame through the ordinary node path (setPosition).
class MoverNode : public engine::Node {
public:
    static MoverNode* create(size_t count)
    {
        MoverNode* n = engine::initAutoreleased(new MoverNode(count), &MoverNode::init);
        for (size_t i = 0; i < count; ++i) {
            engine::Sprite* s = engine::Sprite::createWithTexture(spriteTexture());
            s->setPosition(Point(n->m_movers.at[i].x, n->m_movers.at[i].y));
            n->addChild(s);
            n->m_sprites.push_back(s);
        }
        n->scheduleUpdate();
        return n;
    }
    void update(float dt) override
    {
        m_movers.step(dt);
        for (size_t i = 0; i < m_sprites.size(); ++i) m_sprites[i]->setPosition(Point(m_movers.at[i].x, m_movers.at[i].y));
    }

private:
    explicit MoverNode(size_t count) : m_movers(count) {}
    Movers m_movers;
    std::vector<engine::Sprite*> m_sprites;  // children
};

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Submission and whole-frame times of one loop.
struct FrameTimes {
    std::vector<double> submit, frame;
    template <class Submit>
    void time(Submit&& submit)
    {
        const auto t0 = Clock::now();
        submit();
        const auto t1 = Clock::now();
        // One pixel read back: the frame is finished before the next begins.
        uint8_t px[4];
        glBindFramebuffer(GL_FRAMEBUFFER, harness().framebuffer());
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        const auto t2 = Clock::now();
        this->submit.push_back(seconds(t0, t1));
        frame.push_back(seconds(t0, t2));
    }
};

void Sprites(benchmark::State& state)
{
    if (!setUpHarness(state)) return;
    const auto count = size_t(state.range(0));

    engine::Scene* scene = engine::Scene::create();
    scene->addChild(MoverNode::create(count));
    engine::Director::getInstance()->runWithScene(scene);
    harness().run(3, kDt);  // scene in, programs built, buffers sized

    bench::ReferenceSpriteLoop reference;
    Movers referenceMovers(count);
    reference.start(harness().framebuffer(), kWidth, kHeight, spritePixels().data(), kSpriteSide, kSpriteSide, count);
    auto referenceFrame = [&] {
        referenceMovers.step(kDt);
        reference.submit(referenceMovers.at);
    };
    for (int i = 0; i < 3; ++i) referenceFrame();
    glFinish();
    // Raw GL went past the engine's state cache.
    engine::gl::invalidateStateCache();

    FrameTimes engineTimes, referenceTimes;
    for (auto _ : state) {
        engineTimes.time([] { harness().step(kDt); });
        referenceTimes.time(referenceFrame);
        engine::gl::invalidateStateCache();
    }
    const double engineFps = 1 / median(engineTimes.frame), referenceFps = 1 / median(referenceTimes.frame);
    const double engineSubmit = median(engineTimes.submit), referenceSubmit = median(referenceTimes.submit);
    state.counters["engine_fps"] = engineFps;
    state.counters["ref_fps"] = referenceFps;
    state.counters["fps_ratio"] = engineFps / referenceFps;
    state.counters["engine_submit_ms"] = engineSubmit * 1e3;
    state.counters["ref_submit_ms"] = referenceSubmit * 1e3;
    state.counters["submit_ratio"] = engineSubmit / referenceSubmit;
    state.counters["draw_calls"] = engine::Renderer::instance().drawCalls();
    reference.stop();
    engine::gl::invalidateStateCache();
    harness().reset();
}

// ---- (b) CPU time of update + visit ------------------------------------------------------

// 50 layers of 99 leaves (5,000 nodes) and 3,775 running actions: every layer turns, and 3,725
// leaves, spread over the layers, move to and fro, turn or pulse. The layers sit off screen: the
// engine visits and batches everything all the same (it does not cull), while llvmpipe's
// rasterising threads stay idle and cannot disturb the timing.
constexpr int kGroups = 50;
constexpr int kLeaves = 99;
constexpr int kMovingLeaves = 3725;

template <class Leaf>
engine::Scene* buildTree(Leaf* (*makeLeaf)())
{
    engine::Scene* scene = engine::Scene::create();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 600);
    std::vector<bool> moving(kGroups * kLeaves, false);
    std::fill(moving.begin(), moving.begin() + kMovingLeaves, true);
    std::shuffle(moving.begin(), moving.end(), rng);
    for (int g = 0; g < kGroups; ++g) {
        engine::Layer* group = engine::Layer::create();
        group->setPosition(Point(-4000 - pos(rng), -4000 - pos(rng)));
        group->runAction(engine::RepeatForever::create(engine::RotateBy::create(3.f + float(g % 5), 360)));
        scene->addChild(group);
        for (int i = 0; i < kLeaves; ++i) {
            Leaf* leaf = makeLeaf();
            leaf->setPosition(Point(pos(rng) / 4, pos(rng) / 4));
            group->addChild(leaf);
            if (!moving[size_t(g * kLeaves + i)]) continue;
            engine::ActionInterval* a = nullptr;
            switch (i % 3) {
                case 0: {
                    engine::MoveBy* move = engine::MoveBy::create(1.f, Point(30, 10));
                    a = engine::Sequence::create(move, move->reverse());
                    break;
                }
                case 1: a = engine::RotateBy::create(2.f, 180); break;
                default: a = engine::Sequence::create(engine::ScaleTo::create(0.5f, 1.5f), engine::ScaleTo::create(0.5f, 1.f)); break;
            }
            leaf->runAction(engine::RepeatForever::create(a));
        }
    }
    return scene;
}

engine::Node* makeNode() { return engine::Node::create(); }
engine::Sprite* makeSprite() { return engine::Sprite::createWithTexture(spriteTexture()); }

enum class Part { UpdateAndVisit, Update };

template <class Leaf>
void FrameCPU(benchmark::State& state, Leaf* (*makeLeaf)(), Part part)
{
    if (!setUpHarness(state)) return;
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = buildTree(makeLeaf);
    director->runWithScene(scene);
    harness().run(2, kDt);
    bench::timeFrames(state, scene, kDt, part == Part::UpdateAndVisit);
    state.counters["nodes"] = kGroups + kGroups * kLeaves;
    state.counters["actions"] = kGroups + kMovingLeaves;
    harness().reset();
}

void FrameCPUNodes(benchmark::State& state) { FrameCPU(state, &makeNode, Part::UpdateAndVisit); }
void FrameCPUSprites(benchmark::State& state) { FrameCPU(state, &makeSprite, Part::UpdateAndVisit); }
void FrameCPUUpdate(benchmark::State& state) { FrameCPU(state, &makeSprite, Part::Update); }

}  // namespace

BENCHMARK(Sprites)->Name("Sprites")->Arg(1000)->Arg(5000)->Arg(10000)->UseRealTime()->MinTime(3.0)->Unit(benchmark::kMillisecond);
BENCHMARK(FrameCPUNodes)->Name("FrameCPU/nodes")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameCPUSprites)->Name("FrameCPU/sprites")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameCPUUpdate)->Name("FrameCPU/update")->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
