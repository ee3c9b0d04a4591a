// The inbox with 50 rows (the friend limit) while a held finger drags it up and down, headless
// on EGL / Mesa, next to the table-view and engine frame benchmarks.
//
//  Inbox/drag   one frame per iteration: the touch move, the scheduler's update (the table's
//               scrolling and recycling, the rows refilled in place) and the visit of the scene;
//               the batch goes to GL and the frame is finished outside the time, so this is the
//               CPU side of a frame alone
//
// Counters: median_us and p99_us (per frame, over the run's frames), rows_in_use,
// textures_loaded (what the texture cache gained over two openings: each picture once) and
// textures_second_opening (what the second opening added: 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "engine/base/Array.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/director/Director.h"
#include "engine/gl/Matrix.h"
#include "engine/gl/Renderer.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/nodes/Layer.h"
#include "engine/nodes/Scene.h"
#include "engine/scheduler/Scheduler.h"
#include "engine/testing/Harness.h"
#include "engine/textures/TextureCache.h"
#include "library/util/Utils.h"
#include "social/ReceiveMessageLayer.h"

namespace {

using engine::Point;
using engine::Size;

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr unsigned kRows = 50;
constexpr float kDt = 1.f / 60;
constexpr float kStep = 24;        // finger points per frame
constexpr int kFramesPerSweep = 200;  // about all 50 rows, then the finger turns round

engine::testing::Harness& harness() { return engine::testing::Harness::instance(); }

// The friends and the server's notifications as they arrive, handed to the inbox directly.
void fillRows(ReceiveMessageLayer* inbox)
{
    engine::Array* friends = engine::Array::create();
    std::string body = R"([{"present":[)";
    const char* cats[] = {"syam", "mike", "kuro", "tya"};
    for (unsigned i = 0; i < kRows; ++i) {
        const std::string id = std::to_string(1001 + i);
        auto* person = CCDictionaryNoCheat::create();
        person->setObject(engine::String::create(id), "id");
        person->setObject(engine::String::create("ともだち" + std::to_string(i)), "first_name");
        friends->addObject(person);
        body += std::string(i ? "," : "") + R"({"facebook_id":")" + id + R"(","present_type":1,"my_vezu":")" +
                cats[i % 4] + R"("})";
    }
    body += R"(],"request":[],"information":[]}])";
    inbox->onGotFriendLst(friends);  // its own request goes to an unreachable server and fails
    engine::HttpRequest* request = engine::HttpRequest::create();
    request->setTag("get_notification");
    auto* response = new engine::HttpResponse(request);
    response->setSucceed(true);
    response->setResponseCode(200);
    response->setResponseData(std::vector<char>(body.begin(), body.end()));
    inbox->cbHttpRequest(nullptr, response);
    response->release();
}

ReceiveMessageLayer* openInbox(engine::Node* parent)
{
    auto* inbox = new ReceiveMessageLayer();
    inbox->init();
    inbox->ignoreAnchorPointForPosition(false);
    inbox->setAnchorPoint(Point(0.5f, 0.5f));
    inbox->setPosition(Point(kWidth / 2, kHeight / 2));
    parent->addChild(inbox, 1);
    inbox->release();
    inbox->show(nullptr, false);
    harness().run(2, kDt);
    fillRows(inbox);
    harness().run(2, kDt);
    return inbox;
}

void InboxDrag(benchmark::State& state)
{
    if (!harness().setUp(kWidth, kHeight, Size(kWidth, kHeight))) {
        state.SkipWithError("no headless GLES2 context");
        return;
    }
    engine::FileUtils::getInstance()->setResourceRoot(NEKO_RESOURCES_DIR);
    engine::FileUtils::getInstance()->setSearchPaths({"images/hd", "images/hd/mongon"});
    initializeGlobalState();
    quilloryServerURL = "http://127.0.0.1:1";
    engine::Scene* scene = engine::Scene::create();
    engine::Layer* map = engine::Layer::create();
    scene->addChild(map);
    engine::Director::getInstance()->runWithScene(scene);
    harness().run(2, kDt);

    // Opened, closed and opened again: the second opening loads no picture anew.
    const unsigned before = engine::TextureCache::getInstance()->textureCount();
    openInbox(map)->removeFromParent();
    const unsigned afterFirst = engine::TextureCache::getInstance()->textureCount();
    ReceiveMessageLayer* inbox = openInbox(map);
    const unsigned loaded = engine::TextureCache::getInstance()->textureCount() - before;
    const unsigned loadedAgain = engine::TextureCache::getInstance()->textureCount() - afterFirst;
    auto* table = dynamic_cast<engine::TableView*>(inbox->getChildByTag(ReceiveMessageLayer::kTableTag));
    if (!table || inbox->getNotificationRows()->count() != kRows) {
        state.SkipWithError("the inbox has no rows");
        harness().reset();
        return;
    }
    const engine::Rect view = tavishe::getNodeWorldRect(table);
    Point finger(view.getMidX(), view.getMidY());
    harness().touchBegin(0, finger);
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    engine::MatrixStack& stack = engine::MatrixStack::instance();
    std::vector<double> frames;
    float direction = 1;
    int frame = 0;
    for (auto _ : state) {
        if (++frame % kFramesPerSweep == 0) direction = -direction;
        finger.y += direction * kStep;
        const auto start = std::chrono::steady_clock::now();
        harness().touchMove(0, finger);
        scheduler->update(kDt);
        stack.setMode(engine::MatrixStack::kModelView);
        stack.push();
        scene->visit();
        stack.pop();
        engine::AutoreleasePool::instance().drain();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        frames.push_back(seconds * 1e6);
        engine::Renderer::instance().flush();
        glFinish();
    }
    harness().touchEnd(0, finger);
    std::sort(frames.begin(), frames.end());
    if (!frames.empty()) {
        state.counters["median_us"] = frames[frames.size() / 2];
        state.counters["p99_us"] = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
    }
    state.counters["rows_in_use"] = table->numberOfCellsInUse();
    state.counters["textures_loaded"] = loaded;
    state.counters["textures_second_opening"] = loadedAgain;
    harness().reset();
}

}  // namespace

BENCHMARK(InboxDrag)->Name("Inbox/drag")->UseManualTime()->Iterations(600)->Repetitions(3)->Unit(benchmark::kMicrosecond);
