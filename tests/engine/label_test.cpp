// Text layout and rasterising (no GL): line breaking, alignment, the font table, and the
// default font's Japanese coverage.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/director/Director.h"
#include "engine/labels/FontRenderer.h"
#include "engine/labels/LabelAtlas.h"
#include "engine/labels/LabelTTF.h"
#include "engine/nodes/Scene.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "support/EngineTest.h"
#include "support/SceneTest.h"

namespace {

using engine::FontMap;
using engine::TextBitmap;
using engine::TextStyle;

// The empty name resolves to the default font. A box side of 0 sets no limit: the width then
// follows the longest line and the height follows the number of lines.
TextStyle style(int boxW = 0, int boxH = 0)
{
    TextStyle s;
    s.font = FontMap::instance().resolve("");
    s.pixelSize = 20;
    s.boxWidth = boxW;
    s.boxHeight = boxH;
    return s;
}

// Checks on each call that rendering succeeded and that the bitmap holds one byte per pixel with
// no row padding, which the ink helpers rely on for indexing. These are EXPECT checks because a
// fatal assertion cannot be used in a function that returns a value.
TextBitmap render(const std::string& text, const TextStyle& s)
{
    TextBitmap b;
    EXPECT_TRUE(engine::renderText(text, s, &b)) << text;
    EXPECT_EQ(b.alpha.size(), static_cast<size_t>(b.width) * b.height);
    return b;
}

// Counts pixels with any coverage at all, including faint antialiased edges, so callers compare it
// with loose thresholds.
int inkCount(const TextBitmap& b)
{
    return static_cast<int>(std::count_if(b.alpha.begin(), b.alpha.end(), [](uint8_t a) { return a > 0; }));
}

// First and last columns (or rows) that hold ink; -1 when blank.
std::pair<int, int> inkColumns(const TextBitmap& b)
{
    int lo = -1, hi = -1;
    // The break leaves just the inner loop: one inked pixel settles a column, and the scan moves
    // on to the next. The first hit fixes lo, and hi keeps moving to the latest inked column.
    for (int x = 0; x < b.width; ++x)
        for (int y = 0; y < b.height; ++y)
            if (b.alpha[static_cast<size_t>(y) * b.width + x]) {
                if (lo < 0) lo = x;
                hi = x;
                break;
            }
    return {lo, hi};
}

std::pair<int, int> inkRows(const TextBitmap& b)
{
    int lo = -1, hi = -1;
    // The same scan with the loops swapped. Row 0 is the top of the bitmap, so smaller results
    // mean higher text.
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.alpha[static_cast<size_t>(y) * b.width + x]) {
                if (lo < 0) lo = y;
                hi = y;
                break;
            }
    return {lo, hi};
}

class LabelFontTest : public ::testing::Test {
protected:
    // The font table is a process-wide singleton. Resetting it before and after each test keeps a
    // name registered by one test from changing what another resolves. Without an installed font
    // the fatal assertion ends the test before its body runs.
    void SetUp() override
    {
        FontMap::instance().resetForTests();
        ASSERT_FALSE(FontMap::instance().defaultFont().path.empty()) << "no font installed";
    }
    void TearDown() override { FontMap::instance().resetForTests(); }
};

TEST_F(LabelFontTest, DefaultFontIsTheInstalledCJKFont)
{
    const engine::FontFile& def = FontMap::instance().defaultFont();
    EXPECT_NE(def.path.find("CJK"), std::string::npos) << def.path;
    EXPECT_EQ(FontMap::instance().resolve("").path, def.path);
    // A name without a table entry gives the default font, not an error, so text is still drawn
    // under a font name the machine does not have.
    EXPECT_EQ(FontMap::instance().resolve("Arial").path, def.path);
    EXPECT_EQ(FontMap::instance().resolve("NoSuchFontName").path, def.path);
}

TEST_F(LabelFontTest, TableOverridesAndFilePathsResolve)
{
    const std::string path = FontMap::instance().defaultFont().path;
    // Registering does not check that the file exists. The path and the face number come back as
    // given, and a bad path first shows when text is rendered.
    FontMap::instance().setFontFile("Arial", "/nonexistent/font.ttf", 3);
    EXPECT_EQ(FontMap::instance().resolve("Arial").path, "/nonexistent/font.ttf");
    EXPECT_EQ(FontMap::instance().resolve("Arial").face, 3);
    EXPECT_EQ(FontMap::instance().resolve(path).path, path);
}

TEST_F(LabelFontTest, JapaneseTextDrawsInk)
{
    for (const char* text : {"またたび", "キャットキャッチャーチケット", "猫の森"}) {
        const TextBitmap b = render(text, style());
        EXPECT_EQ(b.lineCount, 1) << text;
        // The characters are counted after decoding, since each of these takes three bytes. A
        // full-width character advances about the pixel size, 20 here, and 18 leaves some slack:
        // four characters must be at least 72 pixels wide.
        EXPECT_GE(b.width, static_cast<int>(engine::decodeUtf8(text).size()) * 18) << text;
        EXPECT_GT(inkCount(b), 50) << text;
    }
}

// A collection holds Japanese, Korean and Chinese faces whose kanji shapes differ ("骨");
// the default pick must be the Japanese one.
TEST_F(LabelFontTest, CollectionPicksTheJapaneseFace)
{
    TextStyle s = style();
    // A large size lets the small stroke differences between the faces reach the pixels.
    s.pixelSize = 48;
    const TextBitmap picked = render("骨直", s);
    s.font.face = 0;  // "Noto Sans CJK JP" in Debian's collections
    const TextBitmap jp = render("骨直", s);
    s.font.face = 2;  // "Noto Sans CJK SC"
    const TextBitmap sc = render("骨直", s);
    // The same face, size and text give identical bytes, so equality identifies the face. The
    // second check shows that this text really tells the faces apart; otherwise the first would
    // hold for any of them.
    EXPECT_EQ(picked.alpha, jp.alpha);
    EXPECT_NE(picked.alpha, sc.alpha);
}

// A sign can come out with no pixel columns, or a whole text zero pixels wide, at small sizes:
// the label is then empty, and nothing reads or writes outside a bitmap (the sanitizer build
// checks every access).
TEST_F(LabelFontTest, SignsRenderAtEverySize)
{
    TextStyle s = style();
    // Most of the checking happens inside render, which expects success and a matching buffer size
    // at each step. A width of zero is allowed here.
    for (int size = 1; size <= 64; ++size) {
        s.pixelSize = static_cast<float>(size);
        for (const char* text : {"-", "+", "|", "1-1"}) {
            const TextBitmap b = render(text, s);
            EXPECT_GE(b.width, 0) << text << " at " << size;
        }
    }
    // At 32 pixels the sign has to be visible, so a renderer that left signs blank at all sizes
    // would not pass.
    s.pixelSize = 32;
    EXPECT_GT(inkCount(render("+", s)), 0);
}

TEST_F(LabelFontTest, NewlinesStartLines)
{
    const TextBitmap one = render("ab", style());
    const TextBitmap three = render("ab\ncd\nef", style());
    EXPECT_EQ(three.lineCount, 3);
    // The height is an exact multiple because a line's height comes from the font and not from the
    // letters on it.
    EXPECT_EQ(three.height, one.height * 3);
    EXPECT_LE(std::abs(three.width - one.width), 2);  // the widest line, not the sum
}

// The name becomes part of the test's name, so it must consist of letters, digits or underscores.
struct WrapCase {
    const char* name;
    std::string text;
};

// Makes googletest print the short name in its messages instead of dumping the struct.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

// Takes its setup from the font fixture, so the font table is reset for each text as well.
class LabelFontWrapTest : public LabelFontTest, public ::testing::WithParamInterface<WrapCase> {};

// Wrapped blocks keep the box width, grow in whole lines, and no line overflows the box.
TEST_P(LabelFontWrapTest, WrapsAtTheBoxWidthAndGrowsDownwards)
{
    const std::string& text = GetParam().text;
    const TextBitmap single = render(text, style());
    // One letter is enough to measure the height of a line, the unit that wrapped heights are
    // checked against.
    const TextBitmap line = render("A", style());
    // Text that already fitted would never wrap, and the checks below would then say nothing about
    // wrapping.
    ASSERT_GT(single.width, 350) << "fixture text must be longer than the box";
    // The width is fixed and the height is 0, so the block grows by as many lines as it needs.
    const TextBitmap wrapped = render(text, style(350, 0));
    EXPECT_EQ(wrapped.width, 350);
    EXPECT_GE(wrapped.lineCount, 2);
    EXPECT_EQ(wrapped.height, wrapped.lineCount * line.height);
    // Every line's ink is inside the box and the text is not lost.
    EXPECT_GT(inkCount(wrapped), inkCount(single) * 9 / 10);
    // A blank bitmap gives -1 for the first column, so the lower bound also proves that something
    // was drawn.
    const auto cols = inkColumns(wrapped);
    EXPECT_GE(cols.first, 0);
    EXPECT_LT(cols.second, 350);
}

// The texts need different breaks: at spaces, between Japanese characters that have no spaces, a
// mixture of the two, and inside a single word wider than the box. The lambda takes the test name
// from the case.
INSTANTIATE_TEST_SUITE_P(
    Texts, LabelFontWrapTest,
    ::testing::Values(
        WrapCase{"Latin", "The quick brown fox jumps over the lazy dog and keeps on running far away"},
        WrapCase{"Japanese", "ねこがパズルのうえをすべってゆきます。またたびをあつめてステージをクリアしよう"},
        WrapCase{"Mixed", "今日のニュース: new stage 12 is open, またたび x3 をプレゼント!"},
        WrapCase{"OneLongWord", "Supercalifragilisticexpialidociouslyextraordinarilylongword"}),
    [](const ::testing::TestParamInfo<WrapCase>& info) { return std::string(info.param.name); });

TEST_F(LabelFontTest, WrapBreaksAtSpacesNotInsideWords)
{
    // "aaaa bbbb" in a box that fits one word: two lines, the break at the space.
    const TextBitmap word = render("aaaa", style());
    // The 4 extra pixels let one word fit without leaving room for a second.
    const TextBitmap b = render("aaaa bbbb", style(word.width + 4, 0));
    EXPECT_EQ(b.lineCount, 2);
    // A third word gives a third line, so the break is repeated and the rest is not left on the
    // second line.
    const TextBitmap three = render("aaaa bbbb cccc", style(word.width + 4, 0));
    EXPECT_EQ(three.lineCount, 3);
}

TEST_F(LabelFontTest, HorizontalAlignmentMovesLinesInTheBox)
{
    // One style is reused and just the alignment changes, so a difference in position cannot come
    // from anything else.
    TextStyle s = style(300, 0);
    s.hAlign = engine::kTextAlignmentLeft;
    const auto left = inkColumns(render("Neko", s));
    s.hAlign = engine::kTextAlignmentCenter;
    const auto centre = inkColumns(render("Neko", s));
    s.hAlign = engine::kTextAlignmentRight;
    const auto right = inkColumns(render("Neko", s));
    EXPECT_LT(left.first, 5);
    // The middle of the 300-pixel box is 150. The last column is 299, so ink past 294 lies within
    // five pixels of the right edge.
    EXPECT_NEAR((centre.first + centre.second) / 2.0, 150, 4);
    EXPECT_GT(right.second, 294);
}

TEST_F(LabelFontTest, VerticalAlignmentMovesTheBlockInTheBox)
{
    // A box taller than one line is needed, or the three alignments would coincide.
    TextStyle s = style(200, 120);
    s.vAlign = engine::kVerticalTextAlignmentTop;
    const TextBitmap top = render("Neko", s);
    EXPECT_EQ(top.height, 120);
    s.vAlign = engine::kVerticalTextAlignmentCenter;
    const TextBitmap centre = render("Neko", s);
    s.vAlign = engine::kVerticalTextAlignmentBottom;
    const TextBitmap bottom = render("Neko", s);
    const auto t = inkRows(top), c = inkRows(centre), b = inkRows(bottom);
    EXPECT_LT(t.second, 40);
    // The tolerance is wider than in the horizontal test: Neko has no descenders, so its ink need
    // not sit in the middle of its line.
    EXPECT_NEAR((c.first + c.second) / 2.0, 60, 8);
    EXPECT_GT(b.first, 80);
}

TEST_F(LabelFontTest, MissingGlyphsAndBadBytesDrawNothing)
{
    // Private-use characters are in no font; broken UTF-8 is skipped.
    const TextBitmap missing = render("\xEE\x80\x80\xEE\x80\x81", style());
    // A character without a glyph takes no width either; there is no placeholder box and no gap.
    EXPECT_EQ(missing.width, 0);
    EXPECT_EQ(inkCount(missing), 0);
    // The literal is split before B because B is a hex digit and would join the escape. FF can
    // never occur in UTF-8, and C3 starts a sequence that the end of the text cuts off.
    const TextBitmap mixed = render("A\xEE\x80\x80" "B\xFF\xC3", style());
    const TextBitmap plain = render("AB", style());
    EXPECT_EQ(mixed.width, plain.width);
    // Identical bitmaps show that the skipped bytes do not move the letters around them.
    EXPECT_EQ(mixed.alpha, plain.alpha);
}

TEST_F(LabelFontTest, EmptyTextIsAnEmptyBlockOfTheBox)
{
    // Empty text counts as success, since render expects it, and gives a bitmap of no size. With a
    // box, the result is a blank bitmap of that size.
    const TextBitmap none = render("", style());
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    const TextBitmap boxed = render("", style(64, 32));
    EXPECT_EQ(boxed.width, 64);
    EXPECT_EQ(boxed.height, 32);
    EXPECT_EQ(inkCount(boxed), 0);
}

TEST_F(LabelFontTest, UnopenableFontFailsQuietly)
{
    TextStyle s = style(40, 20);
    s.font = engine::FontFile{"/nonexistent/font.ttf", 0};
    TextBitmap b;
    // Calls renderText directly because the helper expects success. Even on failure the bitmap is
    // sized to the box and its buffer filled to match, so a caller can use it without a special
    // case.
    EXPECT_FALSE(engine::renderText("abc", s, &b));
    EXPECT_EQ(b.width, 40);
    EXPECT_EQ(b.height, 20);
    EXPECT_EQ(b.alpha.size(), 40u * 20u);
}

// ---- labels on screen -------------------------------------------------------------------

using engine::Color3B;
using engine::Color4B;
using engine::LabelAtlas;
using engine::LabelTTF;
using engine::Point;
using engine::Rect;
using engine::Size;

// Colour of cell i of the test strip: opaque and distinct per cell.
Color4B cellColour(int i) { return Color4B(uint8_t(20 * i + 15), uint8_t(200 - 10 * i), uint8_t(i & 1 ? 255 : 60), 255); }

// A 240x32 strip of 12 solid 20x32 cells, ". / 0-9" from '.' on.
engine::Texture* makeStrip()
{
    std::vector<uint8_t> px(240 * 32 * 4);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 240; ++x) {
            // Integer division picks the cell: x = 45 falls in cell 2, whose colour is (55, 180,
            // 60).
            const Color4B c = cellColour(x / 20);
            uint8_t* p = &px[(static_cast<size_t>(y) * 240 + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    auto* t = new engine::Texture();
    EXPECT_TRUE(t->initWithData(px.data(), engine::PixelFormat::RGBA8888, 240, 32, Size(240, 32)));
    // All pixels are opaque, so their colours are the same with or without premultiplied alpha.
    t->setHasPremultipliedAlpha(true);
    // Hands the creating reference to the pool. The texture lives on only if something else, such
    // as a label, retains it before the pool drains.
    t->autorelease();
    return t;
}

class LabelTest : public SceneTest {
protected:
    void SetUp() override
    {
        // The scene fixture comes up before the fonts are reset and goes down after them, so the
        // two steps undo each other in reverse order.
        SceneTest::SetUp();
        FontMap::instance().resetForTests();
    }
    void TearDown() override
    {
        FontMap::instance().resetForTests();
        SceneTest::TearDown();
    }

    // Pixels of a design rect that are not the black background.
    int inkIn(const Rect& r)
    {
        int n = 0;
        // Reads one sample per design unit, at its centre, so the count cannot exceed the
        // rectangle's area. Design y grows upwards, unlike the bitmap rows above. Channels up to 8
        // count as background, which ignores the faintest edges.
        for (int y = int(r.getMinY()); y < int(r.getMaxY()); ++y)
            for (int x = int(r.getMinX()); x < int(r.getMaxX()); ++x) {
                const Color4B c = harness().pixelAtDesign(Point(x + 0.5f, y + 0.5f));
                if (c.r > 8 || c.g > 8 || c.b > 8) ++n;
            }
        return n;
    }
};

struct AtlasCase {
    const char* name;
    std::string text;
    float width;      // content width
    size_t quads;     // cells drawn
};

void PrintTo(const AtlasCase& c, std::ostream* os) { *os << c.name; }

class LabelAtlasTest : public LabelTest, public ::testing::WithParamInterface<AtlasCase> {};

TEST_P(LabelAtlasTest, ContentSizeCountsEveryCharacterButDrawsOnlyStripOnes)
{
    const AtlasCase& c = GetParam();
    LabelAtlas* label = LabelAtlas::create(c.text, makeStrip(), 20, 32, '.');
    ASSERT_NE(label, nullptr);
    // The width counts bytes, 20 points each: the three bytes of one Japanese character give 60
    // with nothing drawn. In -12 the minus lies one code before the first character '.', so it has
    // no cell, but it still keeps its 20 points.
    EXPECT_EQ(label->getContentSize(), Size(c.width, 32));
    EXPECT_EQ(label->getQuads().size(), c.quads);
}

INSTANTIATE_TEST_SUITE_P(
    Strings, LabelAtlasTest,
    ::testing::Values(AtlasCase{"Zeros", "00000", 100, 5}, AtlasCase{"Minus", "-12", 60, 2},
                      AtlasCase{"Colon", "1:00", 80, 3},  // ':' is the 13th cell, not in a 12-cell strip
                      AtlasCase{"Slash", "3/5.", 80, 4}, AtlasCase{"Empty", "", 0, 0},
                      AtlasCase{"HighBytes", "\xE3\x81\x82", 60, 0}),
    [](const ::testing::TestParamInfo<AtlasCase>& info) { return std::string(info.param.name); });

// Each character shows its own cell; '-' leaves its cell empty.
TEST_F(LabelTest, AtlasDrawsTheCellOfEachCharacter)
{
    LabelAtlas* label = LabelAtlas::create("0-9.", makeStrip(), 20, 32, '.');
    ASSERT_NE(label, nullptr);
    // The label's lower left corner lands on this point, so cell centres are at x = 110, 130 and
    // so on, and at y = 216. A character's cell is its distance from '.', which makes '0' cell 2
    // and '9' cell 11.
    label->setPosition(Point(100, 200));
    scene->addChild(label);
    step();
    EXPECT_TRUE(pixelNear(Point(110, 216), cellColour(2)));   // '0'
    EXPECT_TRUE(pixelNear(Point(130, 216), Color4B(0, 0, 0, 255)));  // '-'
    EXPECT_TRUE(pixelNear(Point(150, 216), cellColour(11)));  // '9'
    EXPECT_TRUE(pixelNear(Point(170, 216), cellColour(0)));   // '.'
    EXPECT_TRUE(pixelNear(Point(190, 216), Color4B(0, 0, 0, 255)));  // past the end
}

TEST_F(LabelTest, AtlasTakesColourAndOpacityLikeOtherRGBANodes)
{
    LabelAtlas* label = LabelAtlas::create("8", makeStrip(), 20, 32, '.');
    label->setPosition(Point(0, 0));
    label->setOpacity(128);
    scene->addChild(label);
    step();
    // '8' is ten codes after '.', so its cell is (215, 100, 60). At opacity 128 over black the red
    // becomes 215 * 128 / 255 = 107; the tolerance of 2 covers rounding.
    const Color4B cell = cellColour(10);
    EXPECT_TRUE(pixelNear(Point(10, 16), Color4B(uint8_t(cell.r * 128 / 255), uint8_t(cell.g * 128 / 255),
                                                 uint8_t(cell.b * 128 / 255), 255), 2));
}

TEST_F(LabelTest, AtlasFromAMissingFileIsNull)
{
    // A missing strip gives no label at all, so the result must be checked before use. A text
    // label with an unreadable font behaves differently and is still created.
    EXPECT_EQ(LabelAtlas::create("00", "no/such/strip.png", 20, 32, '.'), nullptr);
}

TEST_F(LabelTest, JapaneseLabelDrawsPixels)
{
    LabelTTF* label = LabelTTF::create("またたび", "", 32);
    ASSERT_NE(label, nullptr);
    const Size size = label->getContentSize();
    // Four full-width characters at size 32 advance about 32 points each; 30 leaves slack.
    EXPECT_GE(size.width, 4 * 30);
    EXPECT_GT(size.height, 32);
    label->setPosition(Point(320, 568));
    scene->addChild(label);
    step();
    const Rect box = label->boundingBox();
    EXPECT_GT(inkIn(box), 200);
}

TEST_F(LabelTest, WrappedLabelKeepsItsWidthAndGrowsDownwards)
{
    const std::string text = "ねこがパズルのうえをすべってゆきます。またたびをあつめてステージをクリアしよう! "
                             "Collect every star before the timer runs out.";
    LabelTTF* single = LabelTTF::create(text, "Arial", 24);
    LabelTTF* wrapped = LabelTTF::create(text, "Arial", 24, Size(350, 0), engine::kTextAlignmentLeft);
    ASSERT_NE(single, nullptr);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_GT(single->getContentSize().width, 350);
    EXPECT_EQ(wrapped->getContentSize().width, 350);
    // At least three lines are needed, since the check on the lowest third below expects text
    // there.
    EXPECT_GE(wrapped->getContentSize().height, 3 * single->getContentSize().height);
    EXPECT_EQ(wrapped->getTextureRect().size, wrapped->getContentSize());

    // Growing downwards: with the anchor at the top, the block hangs below it on screen.
    wrapped->setAnchorPoint(Point(0, 1));
    // With the top anchor at y = 1000 and y growing upwards, the block covers 1000 - h to 1000.
    // Its last lines are at the low end, and the strip above 1000 must stay black.
    wrapped->setPosition(Point(100, 1000));
    scene->addChild(wrapped);
    step();
    const float h = wrapped->getContentSize().height;
    EXPECT_GT(inkIn(Rect(100, 1000 - h, 350, h / 3)), 100);  // the last third holds text too
    EXPECT_EQ(inkIn(Rect(100, 1000, 350, 40)), 0);
}

TEST_F(LabelTest, SetStringRerendersIntoTheSameTexture)
{
    LabelTTF* label = LabelTTF::create("1", "", 20);
    // Kept to show that setString refills this same texture object, so other holders of the
    // texture see the new text too.
    engine::Texture* texture = label->getTexture();
    const float oneWidth = label->getContentSize().width;
    label->setString("1234567");
    EXPECT_EQ(label->getString(), "1234567");
    EXPECT_EQ(label->getTexture(), texture);
    EXPECT_GT(label->getContentSize().width, oneWidth * 5);
    label->setString("a\nb");
    // The height is measured against a fresh one-line label, because a line's height depends on
    // the installed font.
    EXPECT_NEAR(label->getContentSize().height, 2 * LabelTTF::create("a", "", 20)->getContentSize().height, 1);
    label->setString("");
    EXPECT_EQ(label->getContentSize(), Size(0, 0));
    // An empty label still has a texture, so code that asks for it needs no null case.
    EXPECT_NE(label->getTexture(), nullptr);
}

// At content scale 2 the text is rendered at twice the pixels; sizes in points stay.
TEST_F(LabelTest, ContentScaleRendersMorePixelsForTheSamePoints)
{
    LabelTTF* one = LabelTTF::create("ねこ cat", "", 24, Size(200, 0), engine::kTextAlignmentLeft);
    // The factor applies to labels made while it is set. It goes back to 1 right after, and the
    // first label keeps its 200 pixels.
    harness().setContentScaleFactor(2);
    LabelTTF* two = LabelTTF::create("ねこ cat", "", 24, Size(200, 0), engine::kTextAlignmentLeft);
    harness().setContentScaleFactor(1);
    EXPECT_EQ(two->getContentSize().width, 200);
    EXPECT_NEAR(two->getContentSize().height, one->getContentSize().height, 1);
    // 200 points at a scale of 2 make 400 pixels. The height check above allows one point, as line
    // heights can round differently at the larger size.
    EXPECT_EQ(two->getTexture()->getPixelsWide(), 400);
    EXPECT_EQ(one->getTexture()->getPixelsWide(), 200);
}

TEST_F(LabelTest, FixedBoxAlignsTheText)
{
    LabelTTF* label = LabelTTF::create("OK", "", 24, Size(200, 100), engine::kTextAlignmentRight,
                                       engine::kVerticalTextAlignmentBottom);
    EXPECT_EQ(label->getContentSize(), Size(200, 100));
    // With the anchor and the position both at zero, the label's own box coordinates equal design
    // coordinates, and the rectangles below can be read as parts of the box.
    label->setAnchorPoint(Point(0, 0));
    label->setPosition(Point(0, 0));
    scene->addChild(label);
    step();
    EXPECT_EQ(inkIn(Rect(0, 50, 200, 50)), 0);   // top half empty
    EXPECT_EQ(inkIn(Rect(0, 0, 120, 50)), 0);    // left part empty
    EXPECT_GT(inkIn(Rect(120, 0, 80, 50)), 50);  // text bottom right
}

TEST_F(LabelTest, ColourTintsTheText)
{
    // A solid square puts the sampled point well inside the glyph, where edge smoothing does not
    // weaken the colour.
    LabelTTF* label = LabelTTF::create("■", "", 60);
    label->setColor(Color3B(255, 0, 0));
    label->setPosition(Point(320, 568));
    scene->addChild(label);
    step();
    const Point centre(320, 568);
    const Color4B c = harness().pixelAtDesign(centre);
    EXPECT_GT(c.r, 200);
    EXPECT_LE(c.g, 1);
    EXPECT_LE(c.b, 1);
}

// The texture is drawn again after a context loss, with a new GL name, also for a sprite
// frame that outlived its label.
TEST_F(LabelTest, TextureRerendersAfterContextLossAndServesSpriteFrames)
{
    LabelTTF* label = LabelTTF::create("またたび", "", 32);
    label->setPosition(Point(200, 300));
    scene->addChild(label);
    // The frame covers the label's whole area of the texture, so the sprite made from it shows the
    // same text.
    engine::SpriteFrame* frame =
        engine::SpriteFrame::createWithTexture(label->getTexture(), Rect(Point(), label->getContentSize()));
    engine::Sprite* copy = engine::Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(copy, nullptr);
    copy->setPosition(Point(200, 700));
    scene->addChild(copy);
    step();
    // The boxes are saved now because the label is removed before its old place is looked at
    // again.
    const Rect labelBox = label->boundingBox();
    const Rect copyBox = copy->boundingBox();
    const int labelInk = inkIn(labelBox);
    EXPECT_GT(labelInk, 200);
    // Label and sprite draw the same texture at the same size, so their counts must match exactly.
    // This number is also the reference after the context loss.
    EXPECT_EQ(inkIn(copyBox), labelInk);

    scene->removeChild(label, true);  // the frame and the sprite keep the texture
    engine::Texture* texture = copy->getTexture();
    // A GL name dies with its context, so a changed and nonzero name shows that the texture was
    // created again.
    const GLuint oldName = texture->getName();
    ASSERT_TRUE(harness().loseContext());
    step();
    EXPECT_NE(texture->getName(), oldName);
    EXPECT_NE(texture->getName(), 0u);
    // The label is out of the scene by now, so the text must be restored through the texture
    // itself. The same count means the same text came back, not a blank image.
    EXPECT_EQ(inkIn(copyBox), labelInk);
    EXPECT_EQ(inkIn(labelBox), 0);
}

TEST_F(LabelTest, UnknownFontFallsBackAndABrokenFontDrawsNothing)
{
    LabelTTF* fallback = LabelTTF::create("abc", "Helvetica-Bold", 20);
    EXPECT_GT(fallback->getContentSize().width, 10);
    // The name is registered without a check, and the reset in TearDown removes it again.
    LabelTTF::setFontFile("Broken", "/nonexistent/font.ttf");
    LabelTTF* broken = LabelTTF::create("abc", "Broken", 20);
    // Creation succeeds although the font cannot be opened. Without a box there is nothing to give
    // the label a size, so it is empty.
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getContentSize(), Size(0, 0));
}

}  // namespace
