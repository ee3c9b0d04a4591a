// The placeholder resources that the build draws from resources/manifest.tsv: every row is
// there, decodes through the engine at the size the row gives, sheets load into the frame
// cache and sounds open in the mixer.

#include <SDL2/SDL_mixer.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/FileUtils.h"
#include "engine/sound/MixerSoundBackend.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"
#include "engine/textures/Image.h"
#include "support/EngineTest.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct Row {
    int line = 0;
    std::string path, kind, size, colour, label, extra;
};

std::vector<std::string> splitOn(const std::string& text, char sep)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, sep)) parts.push_back(part);
    if (!text.empty() && text.back() == sep) parts.emplace_back();
    return parts;
}

std::vector<Row> readManifest(const std::string& path)
{
    std::vector<Row> rows;
    std::ifstream in(path);
    std::string line;
    for (int n = 1; std::getline(in, line); ++n) {
        if (line.find_first_not_of(" \t") == std::string::npos || line[line.find_first_not_of(" \t")] == '#')
            continue;
        const auto cols = splitOn(line, '\t');
        Row r;
        r.line = n;
        if (cols.size() == 6) {
            r.path = cols[0], r.kind = cols[1], r.size = cols[2];
            r.colour = cols[3], r.label = cols[4], r.extra = cols[5];
        }
        rows.push_back(r);
    }
    return rows;
}

const std::vector<Row>& manifest()
{
    static const std::vector<Row> rows = readManifest(NEKO_RESOURCE_MANIFEST);
    return rows;
}

std::string out(const std::string& rel) { return std::string(NEKO_RESOURCES_DIR) + "/" + rel; }

bool parseSize(const std::string& text, int& w, int& h) { return std::sscanf(text.c_str(), "%dx%d", &w, &h) == 2; }

struct Rgb {
    int r, g, b;
};

bool parseColour(const std::string& text, Rgb& c)
{
    return text.size() == 7 && text[0] == '#' && std::sscanf(text.c_str() + 1, "%2x%2x%2x", &c.r, &c.g, &c.b) == 3;
}

std::string rowName(const Row& r) { return "manifest line " + std::to_string(r.line) + " (" + r.path + ")"; }

}  // namespace

TEST(ResourcesManifest, EveryRowIsWellFormedAndWasGenerated)
{
    ASSERT_FALSE(manifest().empty()) << "no rows in " << NEKO_RESOURCE_MANIFEST;
    for (const Row& r : manifest()) {
        SCOPED_TRACE(rowName(r));
        ASSERT_FALSE(r.path.empty()) << "expected six tab-separated columns";
        EXPECT_TRUE(r.path[0] != '/' && r.path.find("..") == std::string::npos);
        struct stat st {};
        if (r.kind == "dir") {
            EXPECT_TRUE(stat(out(r.path).c_str(), &st) == 0 && S_ISDIR(st.st_mode));
        } else if (r.kind == "sheet") {
            const std::string stem = r.path.substr(0, r.path.rfind('.'));
            EXPECT_TRUE(stat(out(r.path).c_str(), &st) == 0 && st.st_size > 0);
            EXPECT_TRUE(stat(out(stem + ".png").c_str(), &st) == 0 && st.st_size > 0);
        } else {
            EXPECT_TRUE(r.kind == "png" || r.kind == "wav") << "unknown kind " << r.kind;
            EXPECT_TRUE(stat(out(r.path).c_str(), &st) == 0 && st.st_size > 0) << "not generated";
        }
    }
}

// A player reads words on the pictures, never file names: no picture is labelled with its own
// file name (the generator draws that small in a corner by itself).
TEST(ResourcesManifest, PicturesCarryWordsNotFileNames)
{
    for (const Row& r : manifest()) {
        if (r.kind != "png") continue;
        SCOPED_TRACE(rowName(r));
        std::string stem = r.path.substr(r.path.rfind('/') + 1);
        stem = stem.substr(0, stem.rfind('.'));
        std::string words;
        for (char c : r.label) words += c == '|' ? ' ' : char(std::tolower(static_cast<unsigned char>(c)));
        std::string lowerStem;
        for (char c : stem) lowerStem += char(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_NE(r.label, "*");
        EXPECT_NE(words, lowerStem);
    }
}

// Pictures decode through the engine, have the row's size and show the row's colour: the
// filled shapes over at least a quarter of their area, the text images in their glyphs on a
// transparent ground.
TEST(ResourcesPictures, DecodeAtTheRowsSizeInTheRowsColour)
{
    int pictures = 0;
    for (const Row& r : manifest()) {
        if (r.kind != "png") continue;
        SCOPED_TRACE(rowName(r));
        ++pictures;
        int w = 0, h = 0;
        Rgb c{};
        ASSERT_TRUE(parseSize(r.size, w, h));
        ASSERT_TRUE(parseColour(r.colour, c));
        engine::Image image;
        ASSERT_TRUE(image.initWithImageFile(out(r.path)));
        ASSERT_EQ(image.getWidth(), w);
        ASSERT_EQ(image.getHeight(), h);
        ASSERT_TRUE(image.hasAlpha());
        const uint8_t* px = image.getData();
        long hits = 0;
        for (long i = 0; i < long(w) * h; ++i) {
            const uint8_t* p = px + i * 4;
            if (p[3] != 255) continue;  // opaque pixels read the same premultiplied or not
            if (p[0] == c.r && p[1] == c.g && p[2] == c.b) ++hits;
        }
        if (r.extra == "text" || r.extra.rfind("glyphs:", 0) == 0) {
            EXPECT_GT(hits, 0) << "no glyph pixels";
            EXPECT_EQ(px[3], 0) << "text images lie on a transparent ground";
        } else {
            EXPECT_GE(hits * 4, long(w) * h) << "fill colour covers too little";
        }
    }
    EXPECT_GT(pictures, 0);
}

// The game looks pictures up by their bare name under "images/hd" and its three folders (the
// controls' art as "extensions/..." under "images/hd"), and sounds by "Sounds/..." from the root:
// each row must be the file that lookup finds, so no name may sit in two searched folders or in
// a folder outside the search.
TEST(ResourcesLookup, EveryFileIsFoundByTheNameTheGameUses)
{
    auto* files = engine::FileUtils::getInstance();
    files->resetForTests();
    files->setResourceRoot(NEKO_RESOURCES_DIR);
    files->setSearchPaths({"images/hd", "images/hd/mongon", "images/hd/catroom", "images/hd/cutin"});
    for (const Row& r : manifest()) {
        if (r.kind == "dir") continue;
        SCOPED_TRACE(rowName(r));
        const bool picture = r.path.rfind("images/", 0) == 0;
        const bool control = r.path.rfind("images/hd/extensions/", 0) == 0;
        const std::string name = control   ? r.path.substr(std::string("images/hd/").size())
                                 : picture ? r.path.substr(r.path.rfind('/') + 1)
                                           : r.path;
        EXPECT_EQ(files->fullPathForFilename(name), out(r.path)) << "looked up as " << name;
    }
    // The hand-written shaders ship beside them and are found from the root too.
    EXPECT_EQ(files->fullPathForFilename("Shaders/example_Blur.fsh"), out("Shaders/example_Blur.fsh"));
    files->resetForTests();
}

// Sheets: the real manifest's sheets, and one drawn from a small manifest of our own so that
// the sheet path is covered before any screen needs one.
class ResourcesSheets : public EngineTest {
protected:
    void TearDown() override
    {
        engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
        EngineTest::TearDown();
    }

    // Runs the generator on manifest text; its exit status.
    int generate(const std::string& text)
    {
        std::ofstream(tmp / "manifest.tsv") << text;
        const std::string cmd = std::string(NEKO_PYTHON) + " " + NEKO_RESOURCE_GENERATOR + " --manifest " +
                                (tmp / "manifest.tsv").string() + " --out " + (tmp / "out").string() +
                                " 2>/dev/null";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Every frame of a sheet row is in the cache at its size.
    static void expectFrames(const std::string& plist, const std::string& frames)
    {
        auto* cache = engine::SpriteFrameCache::getInstance();
        ASSERT_TRUE(cache->addSpriteFramesWithFile(plist)) << plist;
        for (const std::string& frameEntry : splitOn(frames, ',')) {
            const auto eq = frameEntry.find('='), hash = frameEntry.find('#');
            ASSERT_TRUE(eq != std::string::npos && hash != std::string::npos) << frameEntry;
            int w = 0, h = 0;
            ASSERT_TRUE(parseSize(frameEntry.substr(eq + 1, hash - eq - 1), w, h)) << frameEntry;
            engine::SpriteFrame* f = cache->spriteFrameByName(frameEntry.substr(0, eq));
            ASSERT_NE(f, nullptr) << frameEntry;
            EXPECT_EQ(f->getRect().size.width, w);
            EXPECT_EQ(f->getRect().size.height, h);
            EXPECT_EQ(f->getOriginalSize().width, w);
            EXPECT_NE(f->getTexture(), nullptr);
        }
    }

    testsupport::TempDir dir;
    fs::path tmp = dir.path();
};

TEST_F(ResourcesSheets, ManifestSheetsLoadIntoTheFrameCache)
{
    for (const Row& r : manifest()) {
        if (r.kind != "sheet") continue;
        SCOPED_TRACE(rowName(r));
        expectFrames(out(r.path), r.extra);
    }
}

TEST_F(ResourcesSheets, GeneratedSheetPacksItsFramesWithoutOverlap)
{
    // Wider than one shelf, so the packer has to start a second row.
    const std::string frames = "a.png=200x40#ff0000,b.png=120x90#00ff00,c.png=30x30#0000ff";
    ASSERT_EQ(generate("images/hd/t.plist\tsheet\t-\t-\t-\t" + frames + "\n"), 0);
    const std::string plist = (tmp / "out/images/hd/t.plist").string();
    expectFrames(plist, frames);
    auto* cache = engine::SpriteFrameCache::getInstance();
    const engine::Rect a = cache->spriteFrameByName("a.png")->getRect();
    const engine::Rect b = cache->spriteFrameByName("b.png")->getRect();
    const engine::Rect c = cache->spriteFrameByName("c.png")->getRect();
    EXPECT_FALSE(a.intersectsRect(b));
    EXPECT_FALSE(b.intersectsRect(c));
    EXPECT_FALSE(a.intersectsRect(c));
}

TEST_F(ResourcesSheets, MalformedRowsFailTheRun)
{
    const char* bad[] = {
        "images/hd/a.png\tpng\t10x10\t#ff0000\t*\n",                 // five columns
        "images/hd/a.png\tpng\t10by10\t#ff0000\t*\trect\n",          // size
        "images/hd/a.png\tpng\t10x10\tred\t*\trect\n",               // colour
        "images/hd/a.png\tpng\t10x10\t#ff0000\t*\tstar\n",           // shape
        "../a.png\tpng\t10x10\t#ff0000\t*\trect\n",                  // outside the output
        "Sounds/a.ogg\tmp3\t1\t440\t-\teffect\n",                    // kind
        "images/hd/a.png\tpng\t160x80\t#ff0000\t-\ttiles:0\n",        // tile size
        "images/hd/a.png\tpng\t160x80\t#ff0000\t-\ttiles:80;2~#00ff00\n",  // tile cell
        "images/hd/a.png\tpng\t160x80\t#ff0000\t-\tgrid:x\n",         // grid step
        "images/hd/a.png\tpng\t100x20\t#ff0000\t-\tglyphs:012\n",     // cells of unequal width
    };
    for (const char* row : bad) EXPECT_NE(generate(row), 0) << row;
    EXPECT_EQ(generate("images/hd/a.png\tpng\t10x10\t#ff0000\t*\trect\n"), 0);
}

// A tile sheet numbers and outlines every cell and paints listed cells in their own colour; a
// grid draws its lines every N pixels over the row's colour.
TEST_F(ResourcesSheets, TileSheetsAndGridsMarkTheirCells)
{
    ASSERT_EQ(generate("images/hd/t.png\tpng\t240x80\t#c0c0c0\t-\ttiles:80;2>#ff0000,3=#0000ff:BOX\n"
                       "images/hd/g.png\tpng\t160x160\t#c0c0c0\t-\tgrid:80\n"),
              0);
    const auto pixel = [](const engine::Image& image, int x, int y) {
        const uint8_t* p = image.getData() + (y * image.getWidth() + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    const std::vector<int> ground{0xc0, 0xc0, 0xc0, 255}, frame{0x73, 0x73, 0x73, 255};
    engine::Image tiles;
    ASSERT_TRUE(tiles.initWithImageFile((tmp / "out/images/hd/t.png").string()));
    EXPECT_EQ(pixel(tiles, 40, 70), ground);                                 // cell 1, unlisted
    EXPECT_EQ(pixel(tiles, 120, 60), (std::vector<int>{255, 0, 0, 255}));    // cell 2, its colour
    EXPECT_EQ(pixel(tiles, 200, 62), (std::vector<int>{0, 0, 255, 255}));    // cell 3
    EXPECT_EQ(pixel(tiles, 80, 40), frame);                                  // the outline between
    engine::Image grid;
    ASSERT_TRUE(grid.initWithImageFile((tmp / "out/images/hd/g.png").string()));
    EXPECT_EQ(pixel(grid, 40, 40), ground);
    EXPECT_EQ(pixel(grid, 80, 40), frame);
    EXPECT_EQ(pixel(grid, 40, 80), frame);
}

// A glyph strip draws each character in a cell of its own, on a transparent ground.
TEST_F(ResourcesSheets, GlyphStripsDrawOneCharacterACell)
{
    ASSERT_EQ(generate("images/hd/n.png\tpng\t120x30\t#ff0000\t-\tglyphs:.1:8\n"), 0);
    engine::Image strip;
    ASSERT_TRUE(strip.initWithImageFile((tmp / "out/images/hd/n.png").string()));
    std::vector<long> inked(4, 0);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (strip.getData()[(y * 120 + x) * 4 + 3] == 255) ++inked[x / 30];
    for (long cell : inked) EXPECT_GT(cell, 0);
    EXPECT_LT(inked[0], inked[3]);  // the point is smaller than the 8
    EXPECT_EQ(strip.getData()[3], 0);
}

// A digit strip of the 13 cells '.', '/', '0' to '9' and ':', each glyph in the row's very colour;
// a width that does not split fails the run.
TEST_F(ResourcesSheets, DigitStripsDrawEachGlyphInTheRowsColour)
{
    ASSERT_EQ(generate("images/hd/n.png\tpng\t260x30\t#102030\t-\tglyphs:./0123456789:\n"), 0);
    engine::Image strip;
    ASSERT_TRUE(strip.initWithImageFile((tmp / "out/images/hd/n.png").string()));
    const auto inkIn = [&](int cell) {
        int n = 0;
        for (int y = 0; y < strip.getHeight(); ++y)
            for (int x = cell * 20; x < cell * 20 + 20; ++x) {
                const uint8_t* p = strip.getData() + (y * strip.getWidth() + x) * 4;
                if (p[3] == 255 && p[0] == 0x10 && p[1] == 0x20 && p[2] == 0x30) ++n;
            }
        return n;
    };
    for (int cell = 0; cell < 13; ++cell) EXPECT_GT(inkIn(cell), 0) << "cell " << cell;
    EXPECT_GT(inkIn(10), inkIn(0));  // '8' holds more ink than '.'
    EXPECT_EQ(strip.getData()[3], 0);
    // A label cuts glyph k from cell k: a glyph straying into its neighbour would show there.
    for (int y = 0; y < 30; ++y) EXPECT_EQ(strip.getData()[(y * 260 + 19) * 4 + 3], 0) << "cell edge, row " << y;
    EXPECT_NE(generate("images/hd/n.png\tpng\t250x30\t#102030\t-\tglyphs:./0123456789:\n"), 0);
}

// Sounds: every effect plays on a mixer channel; every music file decodes as a stream. The
// names end in ".ogg" and hold WAV data, which the mixer recognises by content.
class ResourcesSounds : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        mixer = engine::MixerSoundBackend::open();
        if (!mixer) GTEST_SKIP() << "SDL2_mixer can't open the dummy audio driver";
    }
    std::unique_ptr<engine::MixerSoundBackend> mixer;
};

TEST_F(ResourcesSounds, EffectsPlayAndMusicDecodes)
{
    int effects = 0, music = 0;
    for (const Row& r : manifest()) {
        if (r.kind != "wav") continue;
        SCOPED_TRACE(rowName(r));
        const std::string path = out(r.path);
        if (r.extra == "music") {
            ++music;
            Mix_Music* m = Mix_LoadMUS_RW(SDL_RWFromFile(path.c_str(), "rb"), 1);
            ASSERT_NE(m, nullptr) << Mix_GetError();
            EXPECT_EQ(Mix_GetMusicType(m), MUS_WAV);
            Mix_FreeMusic(m);
        } else {
            ++effects;
            EXPECT_EQ(r.extra, "effect");
            const unsigned id = mixer->playEffect(path, false);
            EXPECT_GE(mixer->channelOf(id), 0) << "effect did not start";
            mixer->stopEffect(id);
        }
    }
    EXPECT_GT(effects, 0);
    EXPECT_GT(music, 0);
}

// The claw game's pieces need transparent parts: a margin round the shape (so the alpha test
// keeps it out of the depth buffer) and a window cut out of a frame. (Digit strips: above.)
TEST_F(ResourcesSheets, MarginsAndWindows)
{
    ASSERT_EQ(generate("images/hd/m.png\tpng\t120x80\t#808080\t-\trect+margin:8\n"
                       "images/hd/w.png\tpng\t100x100\t#808080\t-\trect+window:20,30,40,50\n"),
              0);
    const auto alpha = [](const engine::Image& image, int x, int y) {
        return int(image.getData()[(y * image.getWidth() + x) * 4 + 3]);
    };
    engine::Image margin, window;
    ASSERT_TRUE(margin.initWithImageFile((tmp / "out/images/hd/m.png").string()));
    EXPECT_EQ(alpha(margin, 7, 40), 0);
    EXPECT_EQ(alpha(margin, 60, 7), 0);
    EXPECT_EQ(alpha(margin, 8, 40), 255);
    EXPECT_EQ(alpha(margin, 60, 40), 255);
    ASSERT_TRUE(window.initWithImageFile((tmp / "out/images/hd/w.png").string()));
    EXPECT_EQ(alpha(window, 40, 55), 0);
    EXPECT_EQ(alpha(window, 19, 55), 255);
    EXPECT_EQ(alpha(window, 40, 80), 255);
}
