// Stencil clipping and render-texture benchmark (Google Benchmark), headless on EGL / Mesa.
//
//  ClippingRT/frame/50/20   one full main-loop step per iteration of a scene with 50 clipping
//                           nodes (sprite stencils with an alpha threshold, polygon stencils,
//                           some inverted, each over a few sprites) and 20 render textures
//                           redrawn every frame (clear, a handful of sprites and a draw node,
//                           then shown on screen through their sprites)
//  ClippingRT/frame/50/0    the clipping nodes alone
//  ClippingRT/frame/0/20    the render-texture redraws alone
//
// Counters: fps (frames per second, wall clock, GL work included) and draw_calls of the
// screen pass (the render-texture redraws run in the update, before the counter is reset).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "engine/clipping/ClippingNode.h"
#include "engine/director/Director.h"
#include "engine/draw/DrawNode.h"
#include "engine/gl/Renderer.h"
#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "engine/testing/Harness.h"
#include "engine/textures/Texture.h"

namespace {

using engine::Color4F;
using engine::Point;
using engine::Rect;
using engine::Size;

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr float kDt = 1.f / 60;
constexpr int kTextureSize = 128;

engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

// 64x64: a gradient picture on the left half, a soft-edged disc (the stencil) on the right.
engine::Texture* sheet()
{
    static engine::Texture* texture = nullptr;
    if (texture) return texture;
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[(size_t(y) * 64 + size_t(x)) * 4];
            if (x < 32) {
                p[0] = uint8_t(x * 8), p[1] = uint8_t(y * 4), p[2] = 160, p[3] = 255;
            } else {
                const float dx = x - 47.5f, dy = y - 31.5f;
                const float d = std::sqrt(dx * dx + dy * dy);
                const uint8_t a = d < 12 ? 255 : d < 16 ? uint8_t(255 * (16 - d) / 4) : 0;
                p[0] = p[1] = p[2] = p[3] = a;  // premultiplied white
            }
        }
    texture = new engine::Texture();  // kept for the process
    texture->initWithData(px.data(), engine::PixelFormat::RGBA8888, 64, 64, Size(64, 64));
    texture->setHasPremultipliedAlpha(true);
    return texture;
}

engine::Sprite* picture(float x, float y, float scale)
{
    engine::Sprite* s = engine::Sprite::createWithTexture(sheet(), Rect(0, 0, 32, 64));
    s->setPosition(x, y);
    s->setScale(scale);
    return s;
}

// Turns the stencils and redraws the render textures every frame.
class Driver : public engine::Node {
public:
    static Driver* create()
    {
        return engine::createAutoreleased<Driver>(&Driver::init);
    }
    void build(engine::Scene* scene, int clips, int textures)
    {
        for (int i = 0; i < clips; ++i) {
            engine::Node* stencil;
            if (i % 2 == 0) {
                stencil = engine::Sprite::createWithTexture(sheet(), Rect(32, 0, 32, 64));
                stencil->setScale(2.5f);
            } else {
                engine::DrawNode* d = engine::DrawNode::create();
                const Point star[5] = {{0, 40}, {38, 12}, {24, -32}, {-24, -32}, {-38, 12}};
                d->drawPolygon(star, 5, Color4F(1, 1, 1, 1), 0, Color4F());
                stencil = d;
            }
            engine::ClippingNode* clip = engine::ClippingNode::create(stencil);
            if (i % 2 == 0) clip->setAlphaThreshold(0.5f);
            clip->setInverted(i % 5 == 4);
            clip->setPosition(64 + 128 * float(i % 5), 56 + 112 * float(i / 5));
            clip->addChild(picture(0, 0, 3));
            clip->addChild(picture(-20, 10, 1));
            clip->addChild(picture(20, -10, 1));
            scene->addChild(clip);
            m_stencils.push_back(stencil);
        }
        for (int i = 0; i < textures; ++i) {
            engine::RenderTexture* rt = engine::RenderTexture::create(kTextureSize, kTextureSize);
            rt->retain();
            m_textures.push_back(rt);
            engine::Sprite* shown = rt->getSprite();
            shown->setPosition(40 + 70 * float(i % 9), 1000 - 70 * float(i / 9));
            shown->setScale(0.5f);
            scene->addChild(shown);
        }
        m_content = engine::Node::create();
        m_content->retain();
        for (int k = 0; k < 6; ++k) m_content->addChild(picture(20 + 18 * float(k), 64, 1.5f));
        engine::DrawNode* dots = engine::DrawNode::create();
        for (int k = 0; k < 40; ++k)
            dots->drawDot(Point(64 + 50 * std::cos(k * 0.157f), 64 + 50 * std::sin(k * 0.157f)), 4,
                          Color4F(1, 0.5f, 0, 1));
        m_content->addChild(dots);
        scheduleUpdate();
    }
    ~Driver() override
    {
        for (engine::RenderTexture* rt : m_textures) rt->release();
        engine::safeRelease(m_content);
    }
    void update(float dt) override
    {
        m_angle += 90 * dt;
        for (engine::Node* s : m_stencils) s->setRotation(m_angle);
        // Outside the draw pass, as screens that snapshot nodes do.
        for (size_t i = 0; i < m_textures.size(); ++i) {
            m_content->setRotation(m_angle + float(i) * 10);
            m_textures[i]->beginWithClear(0.1f, 0.1f, 0.2f, 1);
            m_content->visit();
            m_textures[i]->end();
        }
    }

private:
    std::vector<engine::Node*> m_stencils;  // held by their clipping nodes
    std::vector<engine::RenderTexture*> m_textures;
    engine::Node* m_content = nullptr;
    float m_angle = 0;
};

using Clock = std::chrono::steady_clock;

void Frame(benchmark::State& state)
{
    if (!harness().setUp(kWidth, kHeight, Size(kWidth, kHeight))) {
        state.SkipWithError("no headless GLES2 context");
        return;
    }
    engine::Scene* scene = engine::Scene::create();
    Driver* driver = Driver::create();
    driver->build(scene, int(state.range(0)), int(state.range(1)));
    scene->addChild(driver);
    engine::Director::getInstance()->runWithScene(scene);
    for (int i = 0; i < 10; ++i) harness().step(kDt);  // warm up: programs built, buffers grown

    const auto start = Clock::now();
    for (auto _ : state) harness().step(kDt);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    state.counters["fps"] = seconds > 0 ? double(state.iterations()) / seconds : 0;
    state.counters["draw_calls"] = engine::Renderer::instance().drawCalls();
    harness().reset();
}

}  // namespace

BENCHMARK(Frame)
    ->Name("ClippingRT/frame")
    ->Args({50, 20})
    ->Args({50, 0})
    ->Args({0, 20})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);
