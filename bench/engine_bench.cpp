// Engine benchmarks (Google Benchmark), headless on EGL / Mesa.
//
//  SpriteThroughput/engine   10,000 moving sprites of one atlas, full engine frames
//  SpriteThroughput/handGL   the same quads moved the same way, one hand-written GLES2 draw
//  SpriteThroughput/ratio    engine fps / hand-written fps (goal: 0.8 or more)
//  FrameCPU/nodes            update + visit of a 5,000-node tree with running actions
//  FrameCPU/sprites          the same tree made of sprites: visit also batches their quads
//                            (the GL submission of the batch is not timed)
//
// Both throughput loops call glFinish every frame, so the GPU work is inside the time.
#include <benchmark/benchmark.h>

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
        auto* n = new MoverNode();
        n->init();
        n->autorelease();
        return n;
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

void SpriteThroughputEngine(benchmark::State& state)
{
    if (!setUpHarness(state)) return;
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    MoverNode* movers = MoverNode::create();
    movers->populate();
    scene->addChild(movers);
    director->runWithScene(scene);
    harness().run(3, kDt);  // scene in, programs built, buffers sized
    glFinish();

    unsigned drawCalls = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        harness().step(kDt);
        glFinish();
        drawCalls = engine::Renderer::instance().drawCalls();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_engineFps = double(state.iterations()) / seconds;
    state.counters["fps"] = g_engineFps;
    state.counters["sprites"] = kSprites;
    state.counters["draw_calls"] = drawCalls;
    harness().reset();
}

// The hand-written loop: one VBO rewritten per frame, a static index buffer, one draw.
void SpriteThroughputHandGL(benchmark::State& state)
{
    if (!setUpHarness(state)) return;
    engine::Texture* tex = atlasTexture();
    engine::GLProgram* program = engine::ShaderCache::getInstance()->programForKey(engine::kShader_PositionTextureColor);
    program->use();
    const GLuint prog = program->getProgram();
    const GLint mvpLoc = glGetUniformLocation(prog, engine::kUniformNameMVP);
    const GLint samplerLoc = glGetUniformLocation(prog, engine::kUniformNameSampler);
    const GLint posLoc = glGetAttribLocation(prog, engine::kAttributeNamePosition);
    const GLint colLoc = glGetAttribLocation(prog, engine::kAttributeNameColor);
    const GLint uvLoc = glGetAttribLocation(prog, engine::kAttributeNameTexCoord);
    engine::gl::invalidateStateCache();  // raw GL from here on

    std::vector<Mover> movers = makeMovers();
    std::vector<engine::V3F_C4B_T2F> vertices(size_t(kSprites) * 4);
    std::vector<GLushort> indices(size_t(kSprites) * 6);
    for (int i = 0; i < kSprites; ++i) {
        const GLushort b = GLushort(i * 4);
        GLushort* q = &indices[size_t(i) * 6];
        q[0] = b, q[1] = GLushort(b + 1), q[2] = GLushort(b + 2), q[3] = GLushort(b + 3), q[4] = GLushort(b + 2),
        q[5] = GLushort(b + 1);
    }
    struct UV {
        float u0, v0, u1, v1;
    };
    std::vector<UV> uvs(kSprites);
    for (int i = 0; i < kSprites; ++i) {
        const Rect r = cellRect(i);
        uvs[i] = UV{r.origin.x / kAtlasSize, r.origin.y / kAtlasSize, r.getMaxX() / kAtlasSize,
                    r.getMaxY() / kAtlasSize};
    }
    GLuint buffers[2];
    glGenBuffers(2, buffers);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(vertices[0])), nullptr, GL_DYNAMIC_DRAW);

    const engine::Mat4 mvp = engine::Mat4::orthographic(0, kWidth, 0, kHeight, -1024, 1024);
    auto frame = [&] {
        stepMovers(movers, kDt);
        const float h = kSpriteSize / 2;
        const engine::Color4B white(255, 255, 255, 255);
        for (int i = 0; i < kSprites; ++i) {
            const Mover& m = movers[i];
            const UV& t = uvs[i];
            engine::V3F_C4B_T2F* v = &vertices[size_t(i) * 4];
            v[0] = {{m.x - h, m.y + h, 0}, white, {t.u0, t.v0}};  // tl
            v[1] = {{m.x - h, m.y - h, 0}, white, {t.u0, t.v1}};  // bl
            v[2] = {{m.x + h, m.y + h, 0}, white, {t.u1, t.v0}};  // tr
            v[3] = {{m.x + h, m.y - h, 0}, white, {t.u1, t.v1}};  // br
        }
        glBindFramebuffer(GL_FRAMEBUFFER, harness().framebuffer());
        glViewport(0, 0, kWidth, kHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(prog);
        glUniformMatrix4fv(mvpLoc, 1, GL_FALSE, mvp.m);
        glUniform1i(samplerLoc, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, tex->getName());
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(vertices.size() * sizeof(vertices[0])), vertices.data());
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        const GLsizei stride = sizeof(engine::V3F_C4B_T2F);
        glEnableVertexAttribArray(GLuint(posLoc));
        glEnableVertexAttribArray(GLuint(colLoc));
        glEnableVertexAttribArray(GLuint(uvLoc));
        glVertexAttribPointer(GLuint(posLoc), 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(GLuint(colLoc), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<const void*>(offsetof(engine::V3F_C4B_T2F, colors)));
        glVertexAttribPointer(GLuint(uvLoc), 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(offsetof(engine::V3F_C4B_T2F, texCoords)));
        glDrawElements(GL_TRIANGLES, GLsizei(indices.size()), GL_UNSIGNED_SHORT, nullptr);
    };
    for (int i = 0; i < 3; ++i) frame();
    glFinish();

    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        frame();
        glFinish();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    g_handFps = double(state.iterations()) / seconds;
    state.counters["fps"] = g_handFps;
    state.counters["sprites"] = kSprites;
    state.counters["draw_calls"] = 1;

    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDeleteBuffers(2, buffers);
    engine::gl::invalidateStateCache();
    harness().reset();
}

void SpriteThroughputRatio(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(g_engineFps);
    if (g_engineFps <= 0 || g_handFps <= 0) {
        state.SkipWithError("needs SpriteThroughput/engine and SpriteThroughput/handGL in the same run");
        return;
    }
    state.counters["engine_fps"] = g_engineFps;
    state.counters["hand_fps"] = g_handFps;
    state.counters["ratio"] = g_engineFps / g_handFps;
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
BENCHMARK(SpriteThroughputRatio)->Name("SpriteThroughput/ratio")->Iterations(1);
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
