#pragma once
// Text nodes: a bitmap-digit number label that redraws only when its number changes, and a
// multi-line text laid out as a stack of wrapped text labels.

#include <string>

#include "engine/labels/LabelAtlas.h"

namespace tavishe {

class CCScoreInt;

class ScoreLabel : public engine::LabelAtlas {
public:
    // "%05d" over a strip of the twelve glyphs '.' to '9'.
    static ScoreLabel* create(const std::string& imageFile);
    // `format` (one integer conversion) is kept by pointer: the caller keeps it alive.
    static ScoreLabel* createWithFormat(const std::string& imageFile, const char* format, char startChar,
                                        unsigned glyphCount);
    ScoreLabel() = default;

    using engine::LabelAtlas::init;
    bool init(const std::string& imageFile);
    // Glyph width = strip pixel width / glyphCount (whole pixels), height = the strip's.
    bool initWithFormat(const std::string& imageFile, const char* format, char startChar, unsigned glyphCount);

    using engine::LabelAtlas::update;
    void update(int value) { updateWithFormat(value, m_format, false); }
    // Unless forced, nothing happens when the number is already shown. The format is used
    // for this one text only.
    void updateWithFormat(int value, const char* format, bool force);
    // Adds delta, never below 0.
    void add(int delta);
    void reset() { update(0); }
    int getScore() const;

    virtual const char* getFormat() const { return m_format; }
    virtual void setFormat(const char* format) { m_format = format; }

private:
    void showText(int value, const char* format);

    engine::Ref<CCScoreInt> m_score;  // the number shown, masked
    const char* m_format = nullptr;
};

enum HorizonalAlignment {
    kHorizonalAlignmentLeft = 0,
    kHorizonalAlignmentRight = 1,
    kHorizonalAlignmentCenter = 2,
};

// One child per line, top down without gaps; content size (width, total line height),
// anchor (0.5, 0.5). Built with new, then init.
class CCTextNode : public engine::Node {
public:
    using engine::Node::init;
    // A newline right after text ends that line; each further newline adds an empty line of
    // height fontSize; lines wider than `width` wrap inside it. `spare` is not read. Any
    // alignment other than right and centre is left.
    bool init(const char* text, float width, float fontSize, float spare, HorizonalAlignment alignment,
              const engine::Color3B& colour);
    engine::Rect boundingBox() override;

private:
    float m_anchorX = 0;
};

}  // namespace tavishe
