// Table view benchmark (Google Benchmark), headless on EGL / Mesa.
//
//  TableView/scroll   a 500-row table scrolled at a fixed 24 points per frame, back and forth:
//                     the offset change, recycling of the rows that leave and the data source
//                     calls for the rows that enter (CPU only)
//  TableView/frame/1  the same plus the visit of the scene (clip, transforms, quad batching);
//                     the clip draws the pending batch before it sets and after it resets the
//                     scissor, so that GL submission is inside the time
//  TableView/frame/0  the same without the clip: the batch goes to GL outside the time, as in
//                     FrameCPU of engine_bench, so this is the CPU side alone
//
// Counters: rows_in_use (visible cells), requests_per_frame (cells asked of the data source)
// and allocs_per_frame (operator new calls inside the timed part; 0 means recycling does not
// allocate in the steady state).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/director/Director.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/testing/Harness.h"
#include "engine/textures/Texture.h"
#include "engine/views/TableView.h"

namespace {

using engine::Point;
using engine::Rect;
using engine::Size;

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr unsigned kRows = 500;
constexpr float kRowHeight = 80;
constexpr float kSpeed = 24;  // points per frame
constexpr float kDt = 1.f / 60;

engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

// A 64x64 texture: the row background on the left half, eight icon cells on the right.
engine::Texture* rowTexture()
{
    static engine::Texture* texture = nullptr;
    if (texture) return texture;
    std::vector<uint8_t> px(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = &px[(size_t(y) * 64 + x) * 4];
            p[0] = uint8_t(x * 4), p[1] = uint8_t(y * 4), p[2] = uint8_t(x < 32 ? 200 : 60), p[3] = 255;
        }
    texture = new engine::Texture();  // kept for the process
    texture->initWithData(px.data(), engine::PixelFormat::RGBA8888, 64, 64, Size(64, 64));
    return texture;
}

// A row as lists build them: a stretched background, an icon that depends on the row, a badge.
class Row : public engine::TableViewCell {
public:
    static Row* create()
    {
        return engine::createAutoreleased<Row>(&Row::init);
    }
    bool init() override
    {
        engine::TableViewCell::init();
        engine::Texture* t = rowTexture();
        background = engine::Sprite::createWithTexture(t, Rect(0, 0, 32, 64));
        background->setAnchorPoint(Point());
        background->setScaleX(600.f / 32);
        background->setScaleY(kRowHeight / 64);
        addChild(background);
        icon = engine::Sprite::createWithTexture(t, Rect(32, 0, 16, 16));
        icon->setScale(4);
        icon->setPosition(Point(50, kRowHeight / 2));
        addChild(icon);
        badge = engine::Sprite::createWithTexture(t, Rect(48, 48, 16, 16));
        badge->setPosition(Point(560, kRowHeight / 2));
        addChild(badge);
        return true;
    }
    void show(unsigned idx)
    {
        const float cell = float(idx % 8);
        icon->setTextureRect(Rect(32 + (cell < 4 ? 0 : 16), 16 * std::fmod(cell, 4.f), 16, 16));
        badge->setVisible(idx % 3 == 0);
    }
    engine::Sprite* background = nullptr;
    engine::Sprite* icon = nullptr;
    engine::Sprite* badge = nullptr;
};

class Rows : public engine::TableViewDataSource {
public:
    Size cellSizeForTable(engine::TableView*) override { return Size(600, kRowHeight); }
    engine::TableViewCell* tableCellAtIndex(engine::TableView* table, unsigned idx) override
    {
        ++requests;
        auto* row = static_cast<Row*>(table->dequeueCell());
        if (!row) row = Row::create();
        row->show(idx);
        return row;
    }
    unsigned numberOfCellsInTableView(engine::TableView*) override { return kRows; }
    long requests = 0;
};

// Moves the table by kSpeed, turning round at either end.
class Scroller {
public:
    explicit Scroller(engine::TableView* table) : m_table(table) {}
    void frame()
    {
        Point o = m_table->getContentOffset();
        o.y += m_direction * kSpeed;
        const float lo = m_table->minContainerOffset().y;
        if (o.y >= 0 || o.y <= lo) m_direction = -m_direction;
        m_table->setContentOffset(o);
    }

private:
    engine::TableView* m_table;
    float m_direction = 1;
};

struct Fixture {
    Rows rows;
    engine::Scene* scene = nullptr;
    engine::TableView* table = nullptr;

    bool start(benchmark::State& state)
    {
        if (!harness().setUp(kWidth, kHeight, Size(kWidth, kHeight))) {
            state.SkipWithError("no headless GLES2 context");
            return false;
        }
        scene = engine::Scene::create();
        table = engine::TableView::create(&rows, Size(600, 900));
        table->setPosition(Point(20, 100));
        table->setBounceable(false);
        scene->addChild(table);
        engine::Director::getInstance()->runWithScene(scene);
        harness().run(2, kDt);
        table->reloadData();
        // One full pass first: every queue and list reaches its working size.
        Scroller warm(table);
        for (int i = 0; i < int(kRows * kRowHeight / kSpeed) * 2 + 10; ++i) warm.frame();
        harness().run(2, kDt);
        return true;
    }
    void stop() { harness().reset(); }
};

void TableViewScroll(benchmark::State& state)
{
    Fixture f;
    if (!f.start(state)) return;
    Scroller scroller(f.table);
    f.rows.requests = 0;
    bench::g_allocations = 0;
    bench::g_countingAllocations = true;
    for (auto _ : state) {
        scroller.frame();
        engine::AutoreleasePool::instance().drain();  // as the frame loop does
    }
    bench::g_countingAllocations = false;
    const double frames = double(state.iterations());
    state.counters["rows_in_use"] = f.table->numberOfCellsInUse();
    state.counters["requests_per_frame"] = double(f.rows.requests) / frames;
    state.counters["allocs_per_frame"] = double(bench::g_allocations.load()) / frames;
    f.stop();
}

void TableViewFrame(benchmark::State& state)
{
    Fixture f;
    if (!f.start(state)) return;
    f.table->setClippingToBounds(state.range(0) != 0);
    Scroller scroller(f.table);
    engine::MatrixStack& stack = engine::MatrixStack::instance();
    f.rows.requests = 0;
    bench::g_allocations = 0;
    for (auto _ : state) {
        bench::g_countingAllocations = true;
        scroller.frame();
        stack.setMode(engine::MatrixStack::kModelView);
        stack.push();
        f.scene->visit();
        stack.pop();
        engine::AutoreleasePool::instance().drain();
        bench::g_countingAllocations = false;
        state.PauseTiming();
        engine::Renderer::instance().flush();
        glFinish();
        state.ResumeTiming();
    }
    const double frames = double(state.iterations());
    state.counters["rows_in_use"] = f.table->numberOfCellsInUse();
    state.counters["requests_per_frame"] = double(f.rows.requests) / frames;
    state.counters["allocs_per_frame"] = double(bench::g_allocations.load()) / frames;
    f.stop();
}

}  // namespace

BENCHMARK(TableViewScroll)->Name("TableView/scroll")->Unit(benchmark::kMicrosecond);
// A fixed number of frames: the untimed flush and finish of each frame cost a hundred times the
// timed part, so letting the library size the run from the timed part alone took minutes.
BENCHMARK(TableViewFrame)->Name("TableView/frame")->Arg(1)->Arg(0)->Iterations(1000)->Unit(benchmark::kMicrosecond);
