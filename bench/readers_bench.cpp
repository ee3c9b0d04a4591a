// Readers of outside bytes on hostile input (Google Benchmark): each should cost in proportion
// to the bytes it is given, not to what those bytes claim.
//
//  ReplyHeader/N      N KiB of header lines without a colon through readCCHttpResponseHeader;
//                     the complexity line should read O(N)
//  TMXClaimedLayers/N a map of N layers, each claiming 4096 x 4096 cells in a 16-byte zlib
//                     stream (a few KB of text in all)
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/base/Dictionary.h"
#include "engine/base/Object.h"
#include "engine/data/Log.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "library/data/HttpResponseUtils.h"

namespace {

void ReplyHeader(benchmark::State& state)
{
    std::string block = "HTTP/1.1 200 OK\r\n";
    const std::string line = "X-Padding-without-any-separator-at-all-0123456789abcdef\r\n";
    while (block.size() < static_cast<size_t>(state.range(0)) * 1024) block += line;
    block += "User-Timestamp: 1700000000\r\n\r\n";
    auto* request = new engine::HttpRequest();
    auto* response = new engine::HttpResponse(request);
    response->setResponseHeader(std::vector<char>(block.begin(), block.end()));
    for (auto _ : state) {
        auto* headers = new engine::Dictionary();
        tavishe::readCCHttpResponseHeader(response, headers);
        if (headers->count() != 1) state.SkipWithError("the one header line was not read");
        headers->release();
        engine::AutoreleasePool::instance().drain();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(block.size()));
    state.SetComplexityN(state.range(0));
    response->release();
    request->release();
}

void TMXClaimedLayers(benchmark::State& state)
{
    std::string xml = "<map orientation=\"orthogonal\" width=\"4096\" height=\"4096\" tilewidth=\"8\" tileheight=\"8\">";
    for (int64_t i = 0; i < state.range(0); ++i) {
        // 16 zero bytes, zlib-compressed and base64-encoded.
        xml += "<layer name=\"l" + std::to_string(i) +
               "\"><data encoding=\"base64\" compression=\"zlib\">eNpjYEAFAAAQAAE=</data></layer>";
    }
    xml += "</map>";
    engine::setLogSink([](engine::LogPriority, const char*, const char*) {});  // a refusal line per layer
    for (auto _ : state) {
        engine::TMXMapInfo* info = engine::TMXMapInfo::formatWithXML(xml, "");
        if (!info) state.SkipWithError("map did not load");
        benchmark::DoNotOptimize(info);
        engine::AutoreleasePool::instance().drain();
    }
    engine::setLogSink({});
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

}  // namespace

BENCHMARK(ReplyHeader)->RangeMultiplier(4)->Range(64, 4096)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(TMXClaimedLayers)->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);
