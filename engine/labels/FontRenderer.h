#pragma once
// Text to pixels on freetype: font-name lookup, line breaking, alignment and rasterising.
// Labels use it; it knows nothing about GL.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

enum TextAlignment { kTextAlignmentLeft, kTextAlignmentCenter, kTextAlignmentRight };
enum VerticalTextAlignment {
    kVerticalTextAlignmentTop,
    kVerticalTextAlignmentCenter,
    kVerticalTextAlignmentBottom
};

// A font file and the face inside it (.ttc files hold several). A negative face means
// "the Japanese face if the collection has one, else the first".
struct FontFile {
    std::string path;
    int face = -1;
};

// The table from font names used by callers ("" and "Arial") to installed files.
class FontMap {
public:
    static FontMap& instance();

    void setFontFile(const std::string& name, const std::string& path, int face = -1);
    // Mapped names first; else a name that is itself a readable font file; else the default.
    FontFile resolve(const std::string& name) const;
    // The first installed font of a list that starts with the Japanese Noto fonts; an
    // empty path when none is installed (labels then render nothing).
    const FontFile& defaultFont() const;
    // Back to the built-in table ("" and "Arial" mapped to the default font).
    void resetForTests();

private:
    FontMap();
    std::map<std::string, FontFile> m_names;
    FontFile m_default;
};

// A rendered text block: one coverage byte per pixel, top row first.
struct TextBitmap {
    int width = 0;
    int height = 0;
    int lineCount = 0;
    std::vector<uint8_t> alpha;
};

struct TextStyle {
    FontFile font;
    float pixelSize = 12;
    // Box in pixels. width > 0 wraps lines at it; height > 0 fixes the block height
    // (extra lines are cut). 0 means "fit the text".
    int boxWidth = 0;
    int boxHeight = 0;
    TextAlignment hAlign = kTextAlignmentLeft;
    VerticalTextAlignment vAlign = kVerticalTextAlignmentTop;
};

// Lays out UTF-8 text: "\n" starts a line; with a box width, lines break at spaces and
// between CJK characters (a word wider than the box breaks anywhere). Characters the
// font lacks take no room and draw nothing. False only when the font cannot be opened;
// `out` is then an empty block of the box size.
bool renderText(const std::string& utf8, const TextStyle& style, TextBitmap* out);

// UTF-8 to code points; malformed bytes are skipped.
std::vector<char32_t> decodeUtf8(const std::string& text);

}  // namespace engine
