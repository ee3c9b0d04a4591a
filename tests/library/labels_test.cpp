/*
 * Checks two text nodes inside a running test engine: a score label that draws digits cut from a
 * strip image, and a text node that makes one child per line of a string. The score tests write a
 * white strip to the scratch folder, create a label from its path, and then compare its string,
 * size and drawn pixels. The text tests build a node through init and walk its children in order,
 * so a child's index is its line number.
 */
#include <string>
#include <vector>

#include "engine/labels/LabelTTF.h"
#include "engine/nodes/Scene.h"
#include "support/EngineTest.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture.h"
#include "library/ui/ScoreLabel.h"

using namespace engine;
using tavishe::CCTextNode;
using tavishe::ScoreLabel;

namespace {

class ScoreLabelTest : public EngineTest {
protected:
    // The file name carries the width but not the height, so two strips of equal width share one
    // file and the later call overwrites it. The callers here all use a height of 32.
    static std::string strip(int w, int h)
    {
        const std::string path =
            engine::testing::Harness::scratchFolder() + "/digits" + std::to_string(w) + ".png";
        // Four bytes per pixel: a 240 x 32 strip takes 30720 bytes, all 255, which is opaque
        // white.
        std::vector<uint8_t> pixels(static_cast<size_t>(w * h * 4), 255);
        EXPECT_TRUE(Image::writePNGFile(path, pixels.data(), w, h, 4));
        return path;
    }
};

}  // namespace

TEST_F(ScoreLabelTest, DefaultStripOfTwelveGlyphs)
{
    ScoreLabel* label = ScoreLabel::create(strip(240, 32));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "00000");
    EXPECT_EQ(label->getContentSize(), Size(100, 32));  // 5 glyphs of 20 x 32
    EXPECT_STREQ(label->getFormat(), "%05d");
    EXPECT_EQ(label->getScore(), 0);
    // '.' is the first glyph: '0' is the third cell, so five zeros draw five quads.
    EXPECT_EQ(label->getQuads().size(), 5u);
}

// A label whose text is set to "x" by hand still holds its old score. If the next call leaves "x"
// standing, it did not redraw.
TEST_F(ScoreLabelTest, UpdateRedrawsOnlyWhenTheNumberChanges)
{
    ScoreLabel* label = ScoreLabel::create(strip(240, 32));
    label->update(7);
    EXPECT_EQ(label->getString(), "00007");
    label->setString("x");  // marks whether the next call redraws
    label->update(7);
    EXPECT_EQ(label->getString(), "x");
    // The score is still 7, so the new text shows that this call redraws even for an equal number.
    label->updateWithFormat(7, "%d!", true);
    EXPECT_EQ(label->getString(), "7!");
    // The format given there was for that one text.
    label->update(8);
    EXPECT_EQ(label->getString(), "00008");
    label->reset();
    EXPECT_EQ(label->getString(), "00000");
}

TEST_F(ScoreLabelTest, AddNeverGoesBelowZero)
{
    ScoreLabel* label = ScoreLabel::create(strip(240, 32));
    label->update(3);
    // 3 - 10 would be -7; the score is held at 0, and the add(5) that follows counts from there,
    // giving 5 and not -2.
    label->add(-10);
    EXPECT_EQ(label->getString(), "00000");
    EXPECT_EQ(label->getScore(), 0);
    label->add(5);
    EXPECT_EQ(label->getString(), "00005");
    label->setString("x");
    label->add(0);
    EXPECT_EQ(label->getString(), "x");
}

TEST_F(ScoreLabelTest, GlyphWidthIsTheWholeQuotientAndFailuresGiveNull)
{
    // 250 / 12 leaves a remainder of 10 pixels that belongs to no glyph. With "%d" the score 0 is
    // a single digit, so the label is one glyph wide.
    ScoreLabel* label = ScoreLabel::createWithFormat(strip(250, 32), "%d", '0', 12);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "0");
    EXPECT_EQ(label->getContentSize(), Size(20, 32));  // 250 / 12 = 20
    // The glyph count divides the strip's width, so a count of 0 has to end in null, as does a
    // file that cannot be loaded.
    EXPECT_EQ(ScoreLabel::createWithFormat(strip(250, 32), "%d", '0', 0), nullptr);
    EXPECT_EQ(ScoreLabel::create("no/such/strip.png"), nullptr);
}

TEST_F(ScoreLabelTest, DrawsItsDigits)
{
    Scene* scene = Scene::create();
    ScoreLabel* label = ScoreLabel::create(strip(240, 32));
    label->setAnchorPoint(Point(0, 0));
    label->setPosition(Point(100, 100));
    scene->addChild(label);
    director()->runWithScene(scene);
    step();
    // With its anchor at the corner the label covers x 100 to 200 and y 100 to 132. The first
    // point lies in the middle of it, the second 50 to the right of its end.
    EXPECT_TRUE(rgbNear(Point(150, 116), Color3B(255, 255, 255)));
    EXPECT_TRUE(rgbNear(Point(250, 116), Color3B(0, 0, 0)));
}

// ---- CCTextNode --------------------------------------------------------------------------

namespace {
class TextNodeTest : public EngineTest {
protected:
    // The reference from new goes to the autorelease pool, so tests must not release the node
    // themselves.
    CCTextNode* make(const char* text, float width, tavishe::HorizonalAlignment alignment = tavishe::kHorizonalAlignmentLeft)
    {
        auto* node = new CCTextNode();
        EXPECT_TRUE(node->init(text, width, 20, 0, alignment, Color3B(10, 20, 30)));
        node->autorelease();
        return node;
    }
    // The cast is unchecked and the index must be below the child count, which is why tests assert
    // the count first or loop up to it.
    static Node* line(CCTextNode* n, unsigned i) { return static_cast<Node*>(n->getChildren()->objectAtIndex(i)); }
};
}  // namespace

TEST_F(TextNodeTest, NewlinesMakeLinesAndEmptyLines)
{
    CCTextNode* n = make("A\n\nB", 200);
    ASSERT_EQ(n->getChildrenCount(), 3u);
    auto* a = dynamic_cast<LabelTTF*>(line(n, 0));
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getString(), "A");
    EXPECT_EQ(a->getColor(), Color3B(10, 20, 30));
    // An empty line is a plain node, not a label; it only holds the height of 20 open between its
    // neighbours.
    EXPECT_EQ(dynamic_cast<LabelTTF*>(line(n, 1)), nullptr);
    EXPECT_EQ(line(n, 1)->getContentSize(), Size(200, 20));
    EXPECT_EQ(dynamic_cast<LabelTTF*>(line(n, 2))->getString(), "B");

    CCTextNode* trailing = make("A\n", 200);
    ASSERT_EQ(trailing->getChildrenCount(), 2u);
    EXPECT_NE(dynamic_cast<LabelTTF*>(line(trailing, 0)), nullptr);
    // The empty line after a final newline still takes its height, but its width is 0, unlike the
    // 200 of an empty line in the middle.
    EXPECT_EQ(line(trailing, 1)->getContentSize(), Size(0, 20));

    auto* empty = new CCTextNode();
    EXPECT_TRUE(empty->init(nullptr, 100, 20, 0, tavishe::kHorizonalAlignmentLeft, Color3B()));
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    empty->release();
}

TEST_F(TextNodeTest, LinesStackTopDownWithoutGaps)
{
    // Sixty wide letters without a space cannot fit in 150, so this line has to wrap inside its
    // own label and stay one child.
    const std::string longLine(60, 'W');
    const std::string text = "top\n" + longLine + "\nend";
    CCTextNode* n = make(text.c_str(), 150);
    ASSERT_EQ(n->getChildrenCount(), 3u);
    auto* wrapped = static_cast<LabelTTF*>(line(n, 1));
    EXPECT_EQ(wrapped->getDimensions().width, 150.f);
    EXPECT_LE(wrapped->getContentSize().width, 150.f);
    const float single = line(n, 0)->boundingBox().size.height;
    EXPECT_GT(wrapped->boundingBox().size.height, single * 1.5f);

    float total = 0;
    for (unsigned i = 0; i < 3; ++i) total += line(n, i)->boundingBox().size.height;
    EXPECT_EQ(n->getContentSize(), Size(150, total));
    EXPECT_EQ(n->getAnchorPoint(), Point(0.5f, 0.5f));
    // y grows upwards: the first line's top is at the total height, each next top meets the bottom
    // before it, and the last line ends at 0.
    EXPECT_NEAR(line(n, 0)->boundingBox().getMaxY(), total, 1e-3);
    for (unsigned i = 1; i < 3; ++i)
        EXPECT_NEAR(line(n, i)->boundingBox().getMaxY(), line(n, i - 1)->boundingBox().getMinY(), 1e-3);
    EXPECT_NEAR(line(n, 2)->boundingBox().getMinY(), 0, 1e-3);
    EXPECT_EQ(n->boundingBox(), n->Node::boundingBox());
}

TEST_F(TextNodeTest, AlignmentSetsTheLinesAnchorAndX)
{
    struct Case {
        int alignment;
        float anchorX, x;
    };
    // x is the width times the anchor: 120 * 0.5 = 60 for centred lines. The value 7 stands for an
    // unknown alignment, which falls back to left.
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 120}, Case{2, 0.5f, 60}, Case{7, 0, 0}}) {
        CCTextNode* n = make("ab\ncd", 120, static_cast<tavishe::HorizonalAlignment>(c.alignment));
        for (unsigned i = 0; i < n->getChildrenCount(); ++i) {
            EXPECT_EQ(line(n, i)->getAnchorPoint().x, c.anchorX) << c.alignment;
            EXPECT_EQ(line(n, i)->getPositionX(), c.x) << c.alignment;
        }
    }
}
