/*
 * Formats numbers for a glyph-strip label and lays out multi-line text. Initial text and later
 * score changes of the label both pass through formatNumber; after initialisation, showText stores
 * the value and redraws the string together, so the stored score can tell whether an update is
 * needed. The text node does its work once, in init: it splits the text into lines, measures them,
 * takes its own size from the sum, then stacks the lines from the top down.
 */
#include "library/ui/ScoreLabel.h"

#include <cstdio>
#include <vector>

#include "engine/labels/LabelTTF.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/values/CCScore.h"

using namespace engine;

namespace tavishe {

namespace {
// The value 7 prints as 00007. The strip's twelve glyphs run in character order from '.' through
// '/' to the ten digits.
const char* const kDefaultFormat = "%05d";
constexpr char kDefaultStartChar = '.';
constexpr unsigned kDefaultGlyphCount = 12;

std::string formatNumber(const char* format, int value)
{
    if (!format) return std::to_string(value);
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, value);
    if (n < 0) return std::string();
    // snprintf reports the length without the terminator: 63 characters still fit the 64-byte
    // buffer, while 64 need the second pass with 65 bytes.
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::snprintf(big.data(), big.size(), format, value);
    return std::string(big.data(), static_cast<size_t>(n));
}
}  // namespace

// ---- ScoreLabel --------------------------------------------------------------------------

ScoreLabel* ScoreLabel::create(const std::string& imageFile)
{
    return createWithFormat(imageFile, kDefaultFormat, kDefaultStartChar, kDefaultGlyphCount);
}

ScoreLabel* ScoreLabel::createWithFormat(const std::string& imageFile, const char* format, char startChar,
                                         unsigned glyphCount)
{
    return createAutoreleased<ScoreLabel>(&ScoreLabel::initWithFormat, imageFile, format, startChar, glyphCount);
}

bool ScoreLabel::init(const std::string& imageFile)
{
    return initWithFormat(imageFile, kDefaultFormat, kDefaultStartChar, kDefaultGlyphCount);
}

bool ScoreLabel::initWithFormat(const std::string& imageFile, const char* format, char startChar,
                                unsigned glyphCount)
{
    Texture* strip = TextureCache::getInstance()->addImage(imageFile);
    // No glyphs means no glyph width.
    if (!strip || glyphCount == 0) return false;
    // Integer division drops the remainder: 200 pixels over 12 glyphs gives 16 per glyph.
    const unsigned glyphWidth = static_cast<unsigned>(strip->getPixelsWide()) / glyphCount;
    const unsigned glyphHeight = static_cast<unsigned>(strip->getPixelsHigh());
    if (!initWithString(formatNumber(format, 0), strip, glyphWidth, glyphHeight,
                        static_cast<unsigned char>(startChar)))
        return false;
    m_score = engine::adoptRef(new CCScoreInt(0));
    m_format = format;
    return true;
}

int ScoreLabel::getScore() const { return m_score ? m_score->getValue() : 0; }

void ScoreLabel::showText(int value, const char* format)
{
    if (m_score) m_score->setValue(value);
    setString(formatNumber(format, value));
}

void ScoreLabel::updateWithFormat(int value, const char* format, bool force)
{
    // Only the number is compared, so a new format for an unchanged value shows up only when
    // forced.
    if (!force && getScore() == value) return;
    showText(value, format);
}

void ScoreLabel::add(int delta)
{
    if (delta == 0) return;
    // The sum is widened so that adding cannot overflow int. A score of 5 with delta -8 gives -3,
    // shown as 0.
    const long long sum = static_cast<long long>(getScore()) + delta;
    showText(sum < 0 ? 0 : static_cast<int>(sum), m_format);
}

// ---- CCTextNode --------------------------------------------------------------------------

bool CCTextNode::init(const char* text, float width, float fontSize, float, HorizonalAlignment alignment,
                      const Color3B& colour)
{
    if (!Node::init()) return false;
    if (!text) return true;

    switch (alignment) {
    case kHorizonalAlignmentRight: m_anchorX = 1; break;
    case kHorizonalAlignmentCenter: m_anchorX = 0.5f; break;
    default: m_anchorX = 0; break;
    }

    std::vector<Node*> lines;
    std::vector<float> heights;
    auto addEmpty = [&](float w) {
        Node* n = Node::create();
        n->setContentSize(Size(w, fontSize));
        lines.push_back(n);
        heights.push_back(fontSize);
    };
    auto addText = [&](const std::string& line) {
        LabelTTF* label = LabelTTF::create(std::string(), std::string(), fontSize);
        label->setColor(colour);
        label->setString(line);
        if (label->getContentSize().width > width) label->setDimensions(Size(width, 0));
        lines.push_back(label);
        heights.push_back(label->boundingBox().size.height);
    };

    std::string current;
    // True right after a newline that ended a text line, so in "a\n\nb" the second newline makes
    // the empty line between a and b.
    bool closedLine = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') {
            if (closedLine) {
                addEmpty(width);
                closedLine = false;
            } else {
                addText(current);
                closedLine = true;
            }
            current.clear();
        } else {
            current += *p;
            closedLine = false;
        }
    }
    // Text that is empty or ends in a newline still gets a final line of height fontSize and zero
    // width.
    if (!current.empty())
        addText(current);
    else
        addEmpty(0);

    float total = 0;
    for (float h : heights) total += h;
    setContentSize(Size(width, total));
    setAnchorPoint(Point(0.5f, 0.5f));

    // This equals anchor times width: 0 for left, half for centre, the full width for right.
    const float x = width * 0.5f + (m_anchorX - 0.5f) * width;
    float y = total;  // top of the next line
    for (size_t i = 0; i < lines.size(); ++i) {
        Node* line = lines[i];
        line->setAnchorPoint(Point(m_anchorX, 0.5f));
        addChild(line);
        line->setPosition(Point(x, y - heights[i] * 0.5f));
        y = line->boundingBox().getMinY();
    }
    return true;
}

Rect CCTextNode::boundingBox() { return Node::boundingBox(); }

}  // namespace tavishe
