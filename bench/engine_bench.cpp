// Engine benchmarks (Google Benchmark), headless on EGL / Mesa.
//
//  SpriteThroughput/engine   10,000 moving sprites of one atlas, full engine frames
//  SpriteThroughput/handGL   the same quads moved the same way, one hand-written GLES2 draw
//  SpriteThroughput/ratio    both in turns, frame by frame: engine fps / hand-written fps
//                            from the median frame times (goal: 0.8 or more)
//  FrameCPU/nodes            update + visit of a 5,000-node tree with running actions
//  FrameCPU/sprites          the same tree made of sprites: visit also batches their quads
//                            (the GL submission of the batch is not timed)
//
// Both throughput loops call glFinish every frame, so the GPU work is inside the time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/Object.h"
#include "engine/director/Director.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/gl/ShaderCache.h"
#include "engine/gl/Vertex.h"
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
constexpr int kSprites = 10000;
constexpr float kSpriteSize = 24;   // points, drawn 1:1
constexpr int kCells = 4;           // the atlas is kCells x kCells frames of 64x64
constexpr int kAtlasSize = 256;
constexpr float kDt = 1.f / 60;

double g_engineFps = 0;
double g_handFps = 0;

engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

// One atlas of coloured discs on transparent, premultiplied.
engine::Texture* atlasTexture()
{
    static engine::Texture* texture = nullptr;
    if (texture) return texture;
    std::vector<uint8_t> px(kAtlasSize * kAtlasSize * 4, 0);
    const int cell = kAtlasSize / kCells;
    for (int y = 0; y < kAtlasSize; ++y)
        for (int x = 0; x < kAtlasSize; ++x) {
            const int i = (y / cell) * kCells + x / cell;
            const float dx = float(x % cell) - cell / 2 + 0.5f, dy = float(y % cell) - cell / 2 + 0.5f;
            if (dx * dx + dy * dy > (cell / 2 - 2) * (cell / 2 - 2)) continue;
            uint8_t* p = &px[(size_t(y) * kAtlasSize + x) * 4];
            p[0] = uint8_t(60 + 12 * i), p[1] = uint8_t(250 - 14 * i), p[2] = uint8_t(i & 1 ? 230 : 90), p[3] = 255;
        }
    texture = new engine::Texture();  // kept for the process
    texture->initWithData(px.data(), engine::PixelFormat::RGBA8888, kAtlasSize, kAtlasSize,
                          Size(kAtlasSize, kAtlasSize));
    texture->setHasPremultipliedAlpha(true);
    return texture;
}

Rect cellRect(int i)
{
    const float cell = float(kAtlasSize / kCells);
    return Rect(float(i % kCells) * cell, float((i / kCells) % kCells) * cell, cell, cell);
}

// The motion both loops share: straight lines, bouncing off the window edges.
struct Mover {
    float x, y, vx, vy;
};

std::vector<Mover> makeMovers()
{
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> px(0, kWidth), py(0, kHeight), v(-200, 200);
    std::vector<Mover> m(kSprites);
    for (Mover& s : m) s = Mover{px(rng), py(rng), v(rng), v(rng)};
    return m;
}

inline void stepMovers(std::vector<Mover>& movers, float dt)
{
    for (Mover& m : movers) {
        m.x += m.vx * dt;
        m.y += m.vy * dt;
        if (m.x < 0) { m.x = -m.x; m.vx = -m.vx; }
        else if (m.x > kWidth) { m.x = 2 * kWidth - m.x; m.vx = -m.vx; }
        if (m.y < 0) { m.y = -m.y; m.vy = -m.vy; }
        else if (m.y > kHeight) { m.y = 2 * kHeight - m.y; m.vy = -m.vy; }
    }
}

bool setUpHarness(benchmark::State& state)
{
    if (!harness().setUp(kWidth, kHeight, Size(kWidth, kHeight))) {
        state.SkipWithError("no headless GLES2 context");
        return false;
    }
    return true;
}

// ---- (a) sprite throughput ---------------------------------------------------------------

// Moves its sprites every frame through the ordinary node path (setPosition).
class MoverNode : public engine::Node {
public:
    static MoverNode* create()
    {
        return engine::createAutoreleased<MoverNode>(&MoverNode::init);
    }
    void populate()
    {
        m_movers = makeMovers();
        engine::Texture* tex = atlasTexture();
        for (int i = 0; i < kSprites; ++i) {
            engine::Sprite* s = engine::Sprite::createWithTexture(tex, cellRect(i));
            s->setScale(kSpriteSize / cellRect(i).size.width);
            s->setPosition(Point(m_movers[i].x, m_movers[i].y));
            addChild(s);
            m_sprites.push_back(s);
        }
        scheduleUpdate();
    }
    void update(float dt) override
    {
        stepMovers(m_movers, dt);
        for (size_t i = 0; i < m_sprites.size(); ++i) m_sprites[i]->setPosition(Point(m_movers[i].x, m_movers[i].y));
    }

private:
    std::vector<Mover> m_movers;
    std::vector<engine::Sprite*> m_sprites;  // children
};

// The engine side: a scene of moving sprites, one full main-loop step per frame.
class EngineLoop {
public:
    void start()
    {
        engine::Scene* scene = engine::Scene::create();
        MoverNode* movers = MoverNode::create();
        movers->populate();
        scene->addChild(movers);
        engine::Director::getInstance()->runWithScene(scene);
        harness().run(3, kDt);  // scene in, programs built, buffers sized
        glFinish();
    }
    void frame()
    {
        harness().step(kDt);
        glFinish();
    }
    unsigned drawCalls() const { return engine::Renderer::instance().drawCalls(); }
    void stop() { harness().reset(); }
};

// The hand-written side: the same motion, one VBO rewritten per frame, a static index
// buffer, the engine's sprite program, one draw.
class HandLoop {
public:
    void start()
    {
        m_texture = atlasTexture();
        engine::GLProgram* program =
            engine::ShaderCache::getInstance()->programForKey(engine::kShader_PositionTextureColor);
        program->use();
        m_program = program->getProgram();
        m_mvpLoc = glGetUniformLocation(m_program, engine::kUniformNameMVP);
        m_samplerLoc = glGetUniformLocation(m_program, engine::kUniformNameSampler);
        m_posLoc = GLuint(glGetAttribLocation(m_program, engine::kAttributeNamePosition));
        m_colLoc = GLuint(glGetAttribLocation(m_program, engine::kAttributeNameColor));
        m_uvLoc = GLuint(glGetAttribLocation(m_program, engine::kAttributeNameTexCoord));

        m_movers = makeMovers();
        m_vertices.resize(size_t(kSprites) * 4);
        std::vector<GLushort> indices(size_t(kSprites) * 6);
        for (int i = 0; i < kSprites; ++i) {
            const GLushort b = GLushort(i * 4);
            GLushort* q = &indices[size_t(i) * 6];
            q[0] = b, q[1] = GLushort(b + 1), q[2] = GLushort(b + 2);
            q[3] = GLushort(b + 3), q[4] = GLushort(b + 2), q[5] = GLushort(b + 1);
        }
        m_indexCount = GLsizei(indices.size());
        m_uvs.resize(kSprites);
        for (int i = 0; i < kSprites; ++i) {
            const Rect r = cellRect(i);
            m_uvs[i] = UV{r.origin.x / kAtlasSize, r.origin.y / kAtlasSize, r.getMaxX() / kAtlasSize,
                          r.getMaxY() / kAtlasSize};
        }
        glGenBuffers(2, m_buffers);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
        m_mvp = engine::Mat4::orthographic(0, kWidth, 0, kHeight, -1024, 1024);
        for (int i = 0; i < 3; ++i) frame();
    }

    void frame()
    {
        stepMovers(m_movers, kDt);
        const float h = kSpriteSize / 2;
        const engine::Color4B white(255, 255, 255, 255);
        for (int i = 0; i < kSprites; ++i) {
            const Mover& m = m_movers[i];
            const UV& t = m_uvs[i];
            engine::V3F_C4B_T2F* v = &m_vertices[size_t(i) * 4];
            v[0] = {{m.x - h, m.y + h, 0}, white, {t.u0, t.v0}};  // tl
            v[1] = {{m.x - h, m.y - h, 0}, white, {t.u0, t.v1}};  // bl
            v[2] = {{m.x + h, m.y + h, 0}, white, {t.u1, t.v0}};  // tr
            v[3] = {{m.x + h, m.y - h, 0}, white, {t.u1, t.v1}};  // br
        }
        glBindFramebuffer(GL_FRAMEBUFFER, harness().framebuffer());
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(m_program);
        glUniformMatrix4fv(m_mvpLoc, 1, GL_FALSE, m_mvp.m);
        glUniform1i(m_samplerLoc, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, m_texture->getName());
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
        // A fresh store each frame, so the driver never waits on last frame's draw.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(m_vertices[0])), m_vertices.data(),
                     GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_buffers[1]);
        const GLsizei stride = sizeof(engine::V3F_C4B_T2F);
        glEnableVertexAttribArray(m_posLoc);
        glEnableVertexAttribArray(m_colLoc);
        glEnableVertexAttribArray(m_uvLoc);
        glVertexAttribPointer(m_posLoc, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(m_colLoc, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(engine::V3F_C4B_T2F, colors)));
        glVertexAttribPointer(m_uvLoc, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(engine::V3F_C4B_T2F, texCoords)));
        glDrawElements(GL_TRIANGLES, m_indexCount, GL_UNSIGNED_SHORT, nullptr);
        glFinish();
        // Raw GL went past the engine's state cache.
        engine::gl::invalidateStateCache();
    }

    void stop()
    {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDeleteBuffers(2, m_buffers);
        engine::gl::invalidateStateCache();
    }

private:
    struct UV {
        float u0, v0, u1, v1;
    };
    engine::Texture* m_texture = nullptr;
    GLuint m_program = 0;
    GLint m_mvpLoc = -1, m_samplerLoc = -1;
    GLuint m_posLoc = 0, m_colLoc = 0, m_uvLoc = 0;
    std::vector<Mover> m_movers;
    std::vector<engine::V3F_C4B_T2F> m_vertices;
    std::vector<UV> m_uvs;
    GLuint m_buffers[2] = {0, 0};
    GLsizei m_indexCount = 0;
    engine::Mat4 m_mvp;
};

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

double median(std::vector<double> v)
{
    if (v.empty()) return 0;
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

void SpriteThroughputEngine(benchmark::State& state)
{
    if (!setUpHarness(state)) return;
    EngineLoop loop;
    loop.start();
    const auto start = Clock::now();
    for (auto _ : state) loop.frame();
    state.counters["fps"] = double(state.iterations()) / seconds(start, Clock::now());
    state.counters["sprites"] = kSprites;
    state.counters["draw_calls"] = loop.drawCalls();
    loop.stop();
}

void SpriteThroughputHandGL(benchmark::State& state)
{
    if (!setUpHarness(state)) return;
    HandLoop loop;
    loop.start();
    const auto start = Clock::now();
    for (auto _ : state) loop.frame();
    state.counters["fps"] = double(state.iterations()) / seconds(start, Clock::now());
    state.counters["sprites"] = kSprites;
    state.counters["draw_calls"] = 1;
    loop.stop();
}

// Both loops in turns, one frame each per iteration, so a change in machine load hits both
// alike; fps from the median frame time of each.
void SpriteThroughputRatio(benchmark::State& state)
{
    if (!setUpHarness(state)) return;
    EngineLoop engineLoop;
    HandLoop handLoop;
    engineLoop.start();
    handLoop.start();
    std::vector<double> engineTimes, handTimes;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        engineLoop.frame();
        const auto t1 = Clock::now();
        handLoop.frame();
        const auto t2 = Clock::now();
        engineTimes.push_back(seconds(t0, t1));
        handTimes.push_back(seconds(t1, t2));
    }
    g_engineFps = 1 / median(engineTimes);
    g_handFps = 1 / median(handTimes);
    state.counters["engine_fps"] = g_engineFps;
    state.counters["hand_fps"] = g_handFps;
    state.counters["ratio"] = g_engineFps / g_handFps;
    handLoop.stop();
    engineLoop.stop();
}

// ---- (b) CPU time of update + visit ------------------------------------------------------

// 50 groups of 99 leaves (5,000 nodes): every group turns, every leaf moves to and fro,
// turns or pulses. The groups sit off screen: the engine visits and batches everything all
// the same (it does not cull), while llvmpipe's rasterising threads stay idle and cannot
// disturb the timing.
template <class Leaf>
engine::Scene* buildTree(Leaf* (*makeLeaf)())
{
    engine::Scene* scene = engine::Scene::create();
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(0, 600);
    for (int g = 0; g < 50; ++g) {
        engine::Node* group = engine::Node::create();
        group->setPosition(Point(-4000 - pos(rng), -4000 - pos(rng)));
        group->runAction(engine::RepeatForever::create(engine::RotateBy::create(3.f + float(g % 5), 360)));
        scene->addChild(group);
        for (int i = 0; i < 99; ++i) {
            Leaf* leaf = makeLeaf();
            leaf->setPosition(Point(pos(rng) / 4, pos(rng) / 4));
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
            group->addChild(leaf);
        }
    }
    return scene;
}

engine::Node* makeNode() { return engine::Node::create(); }
engine::Sprite* makeSprite() { return engine::Sprite::createWithTexture(atlasTexture(), cellRect(3)); }

template <class Leaf>
void FrameCPU(benchmark::State& state, Leaf* (*makeLeaf)())
{
    if (!setUpHarness(state)) return;
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = buildTree(makeLeaf);
    director->runWithScene(scene);
    harness().run(2, kDt);
    glFinish();
    engine::Scheduler* scheduler = director->getScheduler();
    engine::MatrixStack& stack = engine::MatrixStack::instance();
    for (auto _ : state) {
        scheduler->update(kDt);
        stack.setMode(engine::MatrixStack::kModelView);
        stack.push();
        scene->visit();
        stack.pop();
        // Handing the batch to GL is the driver's work (llvmpipe runs its vertex stage on
        // this thread), so it stays out of the time; the CPU batching above stays in.
        state.PauseTiming();
        engine::Renderer::instance().flush();
        glFinish();
        state.ResumeTiming();
    }
    glFinish();
    state.counters["nodes"] = 50 + 50 * 99;
    harness().reset();
}

void FrameCPUNodes(benchmark::State& state) { FrameCPU(state, &makeNode); }
void FrameCPUSprites(benchmark::State& state) { FrameCPU(state, &makeSprite); }

}  // namespace

BENCHMARK(SpriteThroughputEngine)->Name("SpriteThroughput/engine")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SpriteThroughputHandGL)->Name("SpriteThroughput/handGL")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(SpriteThroughputRatio)->Name("SpriteThroughput/ratio")->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(4.0);
BENCHMARK(FrameCPUNodes)->Name("FrameCPU/nodes")->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameCPUSprites)->Name("FrameCPU/sprites")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    if (g_engineFps > 0 && g_handFps > 0)
        std::printf("sprite throughput: engine %.1f fps, hand-written GLES2 %.1f fps, ratio %.2f (goal >= 0.80)\n",
                    g_engineFps, g_handFps, g_engineFps / g_handFps);
    benchmark::Shutdown();
    return 0;
}
