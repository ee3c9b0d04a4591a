// A user info with 476 stages of play data, parsed and written back the game's way (the JSON
// converter into masking dictionaries and out again) and by the JSON library alone, apart and
// side by side; the last lines give the ratio of the two (the medians when repeated), the last
// from the side-by-side run. The converter's "allocs" counts its operator new calls per round trip.

#include <benchmark/benchmark.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench/AllocationCounter.h"
#include "bench/RunTimes.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/CCJson.h"
#include "engine/base/Array.h"

namespace {

std::string userInfoText()
{
    std::string s = R"({"udid":"0f3a9c2e7b1d4a6f8e5c3b2a1d0e9f8c","id":1234567,"facebook_id":"",)"
                    R"("matatabi_num":1250,"niku9_num":873,"life_num":5,"ticket_num":2,)"
                    R"("item_data":{"nekojarashi":3,"osakana":1,"catfood":0,"ball":12,"nezumi":4,"heater":2},)"
                    R"("vezu_data":["mike","kuro","singa","begal"],"my_vezu":"kuro","tutorial_idx":7,)"
                    R"("invitation_code":"QWERTYUI","device_transfer_code":"ABCDEFGHJKLM",)"
                    R"("last_login_date":"2024-05-31 16:08:37","last_review_request_date":"",)"
                    R"("unlock_stage_info":[{"stage_no":30,"unlock_user_id":-1,"enable_flag":1,"del_flag":0}],)"
                    R"("play_data":[)";
    char row[128];
    for (int n = 1; n <= 476; ++n) {
        std::snprintf(row, sizeof row, R"(%s{"stage_no":%d,"score_time":%d,"score_move":%d})", n > 1 ? "," : "", n,
                      2000 + n * 37 % 9000, 5 + n % 40);
        s += row;
    }
    s += "]}";
    return s;
}

const std::string& document()
{
    static const std::string text = userInfoText();
    return text;
}

// One round trip the game's way; the size of the text written.
size_t convertRoundTrip(const std::string& text)
{
    auto* rows = static_cast<engine::Array*>(tavishe2::CCJson::JSONObjectWithString(text));
    auto* record = static_cast<CCDictionaryNoCheat*>(rows->firstObject());
    std::string out = tavishe2::CCJson::outputJsonFromDictionary(record);
    benchmark::DoNotOptimize(out.data());
    engine::AutoreleasePool::instance().drain();
    return out.size();
}

// One round trip through the library's DOM alone.
size_t libraryRoundTrip(const std::string& text)
{
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    d.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
    return buffer.GetSize();
}

void BM_UserInfo_CCJson(benchmark::State& state)
{
    const std::string& text = document();
    size_t written = 0;
    long allocations = 0;
    for (auto _ : state) {
        bench::AllocationCount count;
        written = convertRoundTrip(text);
        allocations = count.count();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["written"] = static_cast<double>(written);
    state.counters["allocs"] = static_cast<double>(allocations);
}
BENCHMARK(BM_UserInfo_CCJson);

void BM_UserInfo_RapidJsonAlone(benchmark::State& state)
{
    const std::string& text = document();
    size_t written = 0;
    for (auto _ : state) written = libraryRoundTrip(text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["written"] = static_cast<double>(written);
}
BENCHMARK(BM_UserInfo_RapidJsonAlone);

// Both round trips in each iteration, taking turns at going first, so the two halves of the
// ratio see the machine alike: this virtual machine's speed can change twofold from one run to
// the next, which moves a ratio of two separate runs as much as any change of the code.
void BM_UserInfo_SideBySide(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const std::string& text = document();
    Clock::duration converter{}, library{};
    bool converterFirst = true;
    for (auto _ : state) {
        for (int half = 0; half < 2; ++half) {
            const bool convert = (half == 0) == converterFirst;
            const Clock::time_point start = Clock::now();
            benchmark::DoNotOptimize(convert ? convertRoundTrip(text) : libraryRoundTrip(text));
            (convert ? converter : library) += Clock::now() - start;
        }
        converterFirst = !converterFirst;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["converter_us"] = std::chrono::duration<double, std::micro>(converter).count() / n;
    state.counters["library_us"] = std::chrono::duration<double, std::micro>(library).count() / n;
    state.counters["ratio"] = static_cast<double>(converter.count()) / static_cast<double>(library.count());
}
BENCHMARK(BM_UserInfo_SideBySide);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double game = reporter.seconds("BM_UserInfo_CCJson");
    const double alone = reporter.seconds("BM_UserInfo_RapidJsonAlone");
    std::printf("user info of %zu bytes: converter %.1f us, library alone %.1f us, ratio %s\n", document().size(),
                game * 1e6, alone * 1e6, reporter.ratio("BM_UserInfo_CCJson", "BM_UserInfo_RapidJsonAlone").c_str());
    if (const double sideBySide = reporter.counter("BM_UserInfo_SideBySide", "ratio"); sideBySide > 0)
        std::printf("side by side: converter %.1f us, library alone %.1f us, ratio %.2f (goal <= 2)\n",
                    reporter.counter("BM_UserInfo_SideBySide", "converter_us"),
                    reporter.counter("BM_UserInfo_SideBySide", "library_us"), sideBySide);
    benchmark::Shutdown();
    return 0;
}
