// Data benchmarks (Google Benchmark): the engine's readers against the bare libraries on
// the same input.
//
//  TMXLoad/engine   map info of a 100x100 map with four zlib layers (SAX parse, base64,
//                   inflate, records)
//  TMXLoad/bare     expat parse of the same text, base64 and inflate of each layer by hand
//  JSONWalk/engine  parse of a 1 MB document into the engine's tree, then a walk of it
//  JSONWalk/bare    rapidjson DOM parse of the same text, then the same walk
//  The ratio lines (engine time / bare time) are printed at the end.
#include <benchmark/benchmark.h>
#include <expat.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "bench/RunTimes.h"
#include "engine/base/Object.h"
#include "engine/data/Json.h"
#include "engine/tilemap/TMXMapInfo.h"

namespace {

// Three bytes become four characters of six bits each: "Man" gives "TWFu".
std::string base64(const std::vector<uint8_t>& in)
{
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round on inputs shorter than two bytes.
    for (; i + 2 < in.size(); i += 3) {
        uint32_t n = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += t[(n >> s) & 63];
    }
    // One or two bytes are left over and padded to four characters: "M" gives "TQ==" and "Ma"
    // gives "TWE=".
    if (i < in.size()) {
        uint32_t n = uint32_t(in[i]) << 16 | (i + 1 < in.size() ? uint32_t(in[i + 1]) << 8 : 0);
        out += t[(n >> 18) & 63];
        out += t[(n >> 12) & 63];
        out += i + 1 < in.size() ? t[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Built on the first call and kept, so both TMX benchmarks read the same bytes. They call it
// before their timed loops, which keeps the building out of the figures.
const std::string& tmxText()
{
    static std::string xml;
    if (!xml.empty()) return xml;
    constexpr int kSide = 100;
    xml = "<?xml version=\"1.0\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" width=\"100\" height=\"100\" "
          "tilewidth=\"32\" tileheight=\"32\">\n"
          " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"32\" tileheight=\"32\">\n"
          "  <image source=\"tiles.png\" width=\"256\" height=\"256\"/>\n </tileset>\n";
    // A fixed seed gives the same map, and so the same compressed size, in each run with the same
    // zlib.
    uint32_t seed = 12345;
    for (int l = 0; l < 4; ++l) {
        std::vector<uint8_t> raw;
        for (int i = 0; i < kSide * kSide; ++i) {
            // Mostly runs of one tile with scattered others, like a painted map.
            seed = seed * 1103515245u + 12345u;
            // About one cell in eight gets a gid from 1 to 64, the 8 by 8 tiles of the 256 pixel
            // image; the others get the layer's number plus one. No cell is 0, the empty tile.
            uint32_t gid = (seed >> 16) % 8 == 0 ? (seed >> 8) % 64 + 1 : uint32_t(l + 1);
            // TMX stores a gid as four bytes, lowest first.
            for (int b = 0; b < 4; ++b) raw.push_back(uint8_t(gid >> (8 * b)));
        }
        // n goes in as the room available and comes back as the size used, hence the resize after
        // compressing.
        uLongf n = compressBound(uLong(raw.size()));
        std::vector<uint8_t> z(n);
        compress2(z.data(), &n, raw.data(), uLong(raw.size()), 6);
        z.resize(n);
        xml += " <layer name=\"l" + std::to_string(l) + "\" width=\"100\" height=\"100\">\n"
               "  <data encoding=\"base64\" compression=\"zlib\">\n   " + base64(z) + "\n  </data>\n </layer>\n";
    }
    xml += "</map>\n";
    return xml;
}

// Built once like the map text. It stops after the record that reaches 1 MiB, so the document is
// slightly longer than that and ends on a whole record.
const std::string& jsonText()
{
    static std::string text;
    if (!text.empty()) return text;
    text = "[";
    for (int i = 0; text.size() < (1u << 20); ++i) {
        if (i) text += ',';
        // The name holds a JSON escape, not the letter itself, so both parsers have to decode it,
        // to two bytes in UTF-8.
        text += "{\"id\":" + std::to_string(i * 7919) + ",\"name\":\"cat \\u00e9 " + std::to_string(i) +
                "\",\"score\":" + std::to_string(i * 0.25) + ",\"flags\":[true,false,null],\"pos\":{\"x\":" +
                std::to_string(i % 640) + ",\"y\":" + std::to_string(i % 1136) + "}}";
    }
    text += "]";
    return text;
}

// ---- TMX ----------------------------------------------------------------------------

void TMXEngine(benchmark::State& state)
{
    const std::string& xml = tmxText();
    for (auto _ : state) {
        engine::TMXMapInfo* info = engine::TMXMapInfo::formatWithXML(xml, "");
        if (!info || info->getLayers()->count() != 4) state.SkipWithError("map did not load");
        benchmark::DoNotOptimize(info);
        // Drained inside the timed loop, so that freeing autoreleased objects counts here as the
        // frees in TMXBare do, and the objects do not pile up over the iterations.
        engine::AutoreleasePool::instance().drain();
    }
    // Throughput is counted in bytes of XML text, not of inflated tiles, and in the same way for
    // both sides.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

// What the expat callbacks share, handed to them as user data; a fresh one per parse.
struct BareTMX {
    std::string text;
    bool inData = false;
    std::vector<std::vector<uint32_t>> layers;
};

void XMLCALL bareStart(void* ud, const XML_Char* name, const XML_Char**)
{
    auto* b = static_cast<BareTMX*>(ud);
    if (std::strcmp(name, "data") == 0) {
        b->inData = true;
        b->text.clear();
    }
}

// Expat may deliver one element's text in several pieces, and they are not null-terminated, so
// they are appended by length. Text outside a data element, such as the indentation, is dropped.
void XMLCALL bareText(void* ud, const XML_Char* s, int len)
{
    auto* b = static_cast<BareTMX*>(ud);
    if (b->inData) b->text.append(s, size_t(len));
}

// The closing tag is the first moment a layer's text is sure to be whole, so decoding waits for
// it.
void XMLCALL bareEnd(void* ud, const XML_Char* name)
{
    auto* b = static_cast<BareTMX*>(ud);
    if (std::strcmp(name, "data") != 0) return;
    b->inData = false;
    std::vector<uint8_t> z;
    engine::tmx::decodeBase64(b->text, z);
    // Sized for this map alone: 100 x 100 cells of four bytes, 40,000 in all. A map of another
    // size needs another figure here.
    std::vector<uint8_t> raw(100 * 100 * 4);
    uLongf n = uLongf(raw.size());
    uncompress(raw.data(), &n, z.data(), uLong(z.size()));
    // uncompress has set n to the bytes written, so a full layer gives 10,000 cells.
    std::vector<uint32_t> cells(n / 4);
    std::memcpy(cells.data(), raw.data(), cells.size() * 4);
    b->layers.push_back(std::move(cells));
}

void TMXBare(benchmark::State& state)
{
    const std::string& xml = tmxText();
    for (auto _ : state) {
        BareTMX b;
        XML_Parser p = XML_ParserCreate("UTF-8");
        XML_SetUserData(p, &b);
        XML_SetElementHandler(p, bareStart, bareEnd);
        XML_SetCharacterDataHandler(p, bareText);
        // The final 1 tells expat that no more text follows, so an unfinished document counts as
        // an error.
        XML_Parse(p, xml.data(), int(xml.size()), 1);
        XML_ParserFree(p);
        if (b.layers.size() != 4) state.SkipWithError("map did not load");
        benchmark::DoNotOptimize(b.layers.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(xml.size()));
}

// ---- JSON ---------------------------------------------------------------------------

double walkEngine(const engine::JsonNode* n)
{
    double sum = 0;
    for (; n; n = n->next()) {
        sum += double(n->name().size());
        switch (n->type()) {
        case engine::JsonType::Number: sum += n->doubleValue(); break;
        case engine::JsonType::String: sum += double(n->stringValue().size()); break;
        case engine::JsonType::Array:
        case engine::JsonType::Object: sum += walkEngine(n->child()); break;
        default: sum += 1;
        }
    }
    return sum;
}

// Must keep to the same sums as walkEngine, or the two walks would do different work. Here a name
// belongs to the member and not to the value, so the parent object adds its length; x = 3 and y =
// 5 again give 10.
double walkBare(const rapidjson::Value& v)
{
    if (v.IsNumber()) return v.GetDouble();
    if (v.IsString()) return double(v.GetStringLength());
    double sum = 0;
    if (v.IsArray()) {
        for (const auto& e : v.GetArray()) sum += walkBare(e);
    } else if (v.IsObject()) {
        for (const auto& m : v.GetObject()) sum += double(m.name.GetStringLength()) + walkBare(m.value);
    } else {
        // True, false and null add 1 each, as in the default case of walkEngine.
        sum += 1;
    }
    return sum;
}

void JSONEngine(benchmark::State& state)
{
    const std::string& text = jsonText();
    for (auto _ : state) {
        // The document goes out of scope within the iteration, so freeing the tree is part of the
        // time.
        auto doc = engine::JsonDocument::parse(text);
        if (!doc) state.SkipWithError("parse failed");
        else benchmark::DoNotOptimize(walkEngine(doc->root()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void JSONBare(benchmark::State& state)
{
    const std::string& text = jsonText();
    for (auto _ : state) {
        rapidjson::Document d;
        // This flag asks rapidjson for correctly rounded doubles, which cost more than its
        // default. The parse is not in situ, so the shared text stays intact for the next
        // iteration.
        d.Parse<rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
        if (d.HasParseError()) state.SkipWithError("parse failed");
        else benchmark::DoNotOptimize(walkBare(d));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

}  // namespace

// These names are the keys main passes to ratio(); a rename on one side only would print "not
// measured".
BENCHMARK(TMXEngine)->Name("TMXLoad/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(TMXBare)->Name("TMXLoad/bare")->Unit(benchmark::kMillisecond);
BENCHMARK(JSONEngine)->Name("JSONWalk/engine")->Unit(benchmark::kMillisecond);
BENCHMARK(JSONBare)->Name("JSONWalk/bare")->Unit(benchmark::kMillisecond);

// Written out in place of the library's own main because the ratio lines need the times the
// reporter collected.
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench::RunTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // With a filter that leaves out one side, the ratio reads as not measured, and tmxText()
    // builds the text here if no benchmark has.
    std::printf("TMX load (100x100, 4 zlib layers, %zu bytes): engine / bare expat+zlib = %s\n", tmxText().size(),
                reporter.ratio("TMXLoad/engine", "TMXLoad/bare").c_str());
    std::printf("JSON parse+walk (%zu bytes): engine / bare rapidjson DOM = %s\n", jsonText().size(),
                reporter.ratio("JSONWalk/engine", "JSONWalk/bare").c_str());
    benchmark::Shutdown();
    return 0;
}
