/*
 * Turns UTF-8 text into a block of coverage bytes with FreeType. renderText takes an open face
 * from FaceCache, decodes the text to code points, rasterises the distinct characters, splits the
 * text into lines and then draws the glyphs into the output. FontMap works before that step: it
 * turns a font name into the FontFile that goes into a TextStyle. FontMap and FaceCache are
 * process-wide singletons, and cached faces are shared between renderText calls. Horizontal layout
 * runs in 26.6 fixed point, 64 units to the pixel, and is rounded to whole pixels only for the
 * block width and the glyph positions.
 */
#include "engine/labels/FontRenderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "engine/base/ResettableState.h"
#include "engine/data/Log.h"

namespace engine {

namespace {

// Tests by opening, so a file that exists but may not be read counts as absent.
bool isReadableFile(const std::string& path)
{
    if (path.empty()) return false;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Faces stay open for the life of the process: labels re-render often and opening a
// 20 MB collection each time would dominate.
class FaceCache {
public:
    static FaceCache& instance()
    {
        static FaceCache* cache = new FaceCache();  // leaked on purpose
        return *cache;
    }

    // The cache keeps ownership of the returned face, so callers must not release it. Null means
    // that FreeType did not start, the path is empty, or the file gave no usable face.
    FT_Face open(const FontFile& font)
    {
        if (!m_library || font.path.empty()) return nullptr;
        // The key holds the requested face number, not the resolved one: "a.ttc#-1" and "a.ttc#2"
        // are separate entries even if both end up at face 2.
        const std::string key = font.path + '#' + std::to_string(font.face);
        auto it = m_faces.find(key);
        if (it != m_faces.end()) return it->second;
        FT_Face face = nullptr;
        const int index = font.face >= 0 ? font.face : japaneseFaceIndex(font.path);
        if (FT_New_Face(m_library, font.path.c_str(), index, &face) != 0) face = nullptr;
        // renderText asks for arbitrary pixel sizes, which a bitmap-only face cannot supply, so
        // such a face counts as a failure.
        if (face && !FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            face = nullptr;
        }
        if (!face) devLog("cannot open font %s (face %d)", font.path.c_str(), index);
        m_faces[key] = face;  // failures are remembered too, so the log comes once
        return face;
    }

private:
    FaceCache()
    {
        if (FT_Init_FreeType(&m_library) != 0) m_library = nullptr;
    }

    // A CJK collection orders its faces by region; pick the proportional Japanese one.
    int japaneseFaceIndex(const std::string& path)
    {
        FT_Face probe = nullptr;
        // With index -1 FreeType only reports how many faces the file holds; this probe cannot be
        // used for drawing and is closed at once.
        if (FT_New_Face(m_library, path.c_str(), -1, &probe) != 0) return 0;
        const FT_Long count = probe->num_faces;
        FT_Done_Face(probe);
        for (FT_Long i = 0; i < count; ++i) {
            FT_Face f = nullptr;
            if (FT_New_Face(m_library, path.c_str(), i, &f) != 0) continue;
            const char* family = f->family_name ? f->family_name : "";
            // Matches a family such as "Noto Sans CJK JP" and rejects "Noto Sans Mono CJK JP".
            // Without a match the first face is used.
            const bool jp = std::strstr(family, " JP") != nullptr && std::strstr(family, "Mono") == nullptr;
            FT_Done_Face(f);
            if (jp) return static_cast<int>(i);
        }
        return 0;
    }

    FT_Library m_library = nullptr;
    std::unordered_map<std::string, FT_Face> m_faces;
};

// 0x3000 is the full-width ideographic space.
bool isSpace(char32_t c) { return c == ' ' || c == '\t' || c == 0x3000; }

bool isCJK(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FFFF);
}

// The list must end in a zero code point, as a U"" literal does.
bool inList(char32_t c, const char32_t* list)
{
    for (; *list; ++list)
        if (*list == c) return true;
    return false;
}

// Closing marks and small kana never start a line; opening brackets never end one.
bool mayNotStartLine(char32_t c)
{
    static const char32_t kList[] = U"、。，．・：；？！ー」』）】〕〉》ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ々ゝゞヽヾ,.!?;:)]}";
    return inList(c, kList);
}

bool mayNotEndLine(char32_t c)
{
    static const char32_t kList[] = U"「『（【〔〈《([{";
    return inList(c, kList);
}

// Decides whether a line may end between prev and c. A run of blanks stays with the line before
// it, so the break comes after the last blank, where the punctuation rules are not consulted. Two
// non-CJK characters hold together as a word; if either one is CJK, a break is allowed unless c
// may not start a line or prev may not end one.
bool canBreakBefore(char32_t prev, char32_t c)
{
    if (isSpace(c)) return false;
    if (isSpace(prev)) return true;
    if (!isCJK(prev) && !isCJK(c)) return false;
    return !mayNotStartLine(c) && !mayNotEndLine(prev);
}

// A cached raster of one character. left is the offset from the pen to the first column, top the
// height of the first row above the baseline. The zero defaults serve as the entry for a character
// that the font lacks.
struct Glyph {
    long advance = 0;  // 26.6
    int left = 0, top = 0, width = 0, rows = 0;
    std::vector<uint8_t> pixels;
};

// Indexes refer to the decoded code points, not to the UTF-8 bytes.
struct Line {
    size_t begin = 0, end = 0;  // code point range, trailing blanks excluded
    long width = 0;             // 26.6
};

}  // namespace

// ---------------------------------------------------------------------------------------

FontMap& FontMap::instance()
{
    static FontMap* map = new FontMap();  // leaked on purpose
    return *map;
}

FontMap::FontMap()
{
    static const char* const kCandidates[] = {
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Medium.ttc",
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc",
        "/usr/share/fonts/opentype/noto/NotoSerifCJK-Regular.ttc",
        "/usr/share/fonts/truetype/noto/NotoSansCJK-Regular.ttc",
        // Latin only: better than nothing when no CJK font is installed.
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    // The first readable candidate wins, so the order of the list is the order of preference.
    for (const char* path : kCandidates) {
        if (isReadableFile(path)) {
            m_default.path = path;
            break;
        }
    }
    if (m_default.path.empty()) devLog("no font installed; labels stay empty");
    // Must come after the search, because it copies m_default into the name table.
    resetForTests();
}

// Replaces an earlier mapping of the same name. The path is not checked here; a bad one shows up
// when renderText tries to open it.
void FontMap::setFontFile(const std::string& name, const std::string& path, int face)
{
    m_names[name] = FontFile{path, face};
}

FontFile FontMap::resolve(const std::string& name) const
{
    auto it = m_names.find(name);
    if (it != m_names.end()) return it->second;
    // Face -1 leaves the choice of face to FaceCache.
    if (isReadableFile(name)) return FontFile{name, -1};
    return m_default;
}

const FontFile& FontMap::defaultFont() const { return m_default; }

// Affects only the name table: the default font is not searched for again, and faces already
// opened stay in FaceCache.
void FontMap::resetForTests()
{
    m_names.clear();
    m_names[""] = m_default;
    m_names["Arial"] = m_default;
}

namespace {
const ResettableState resetBetweenTests(ResettableState::kServices, [] { FontMap::instance().resetForTests(); });
}  // namespace

// ---------------------------------------------------------------------------------------

std::vector<char32_t> decodeUtf8(const std::string& text)
{
    std::vector<char32_t> out;
    // A code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        int len = 0;
        char32_t cp = 0;
        // The high bits of the lead byte give the sequence length, its low bits start the code
        // point, and each continuation byte adds six bits. E3 81 82 gives 3, then 0xC1, then
        // 0x3042.
        if (b < 0x80) { len = 1; cp = b; }
        else if ((b & 0xE0) == 0xC0) { len = 2; cp = b & 0x1F; }
        else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; }
        else if ((b & 0xF8) == 0xF0) { len = 4; cp = b & 0x07; }
        else { ++i; continue; }
        if (i + len > n) break;
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Skips only the lead byte, so a valid character right behind it survives: C3 41 still
        // yields 'A'.
        if (!ok) { ++i; continue; }
        i += len;
        out.push_back(cp);
    }
    return out;
}

bool renderText(const std::string& utf8, const TextStyle& style, TextBitmap* out)
{
    *out = TextBitmap();
    out->width = std::max(0, style.boxWidth);
    out->height = std::max(0, style.boxHeight);
    FT_Face face = FaceCache::instance().open(style.font);
    if (!face) {
        out->alpha.assign(static_cast<size_t>(out->width) * out->height, 0);
        return false;
    }
    // At 72 dpi a point equals a pixel, so 12 pixels are passed as 768. The size has to be set on
    // each call because the shared face keeps the size of the previous one.
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(std::max(1.f, style.pixelSize) * 64)), 72, 72);
    // Ascender and descender are both rounded away from the baseline, so a line has room for whole
    // pixels: 700 becomes 11 and -200 becomes -4, a line height of 15.
    const long ascender = (face->size->metrics.ascender + 63) >> 6;
    const long descender = face->size->metrics.descender >> 6;  // negative
    const long lineHeight = std::max(1L, ascender - descender);

    // Rasterise each distinct character once; layout and blitting both use the result.
    const std::vector<char32_t> text = decodeUtf8(utf8);
    std::unordered_map<char32_t, Glyph> glyphs;
    for (char32_t c : text) {
        if (c == '\n' || glyphs.count(c)) continue;
        // Creates the entry before loading, so a character that fails to load is not tried again
        // and keeps zero advance.
        Glyph& g = glyphs[c];
        // A tab takes the glyph, and so the width, of a space.
        const FT_UInt index = FT_Get_Char_Index(face, c == '\t' ? ' ' : c);
        if (index == 0 || FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;  // missing: no room, no ink
        const FT_GlyphSlot slot = face->glyph;
        // Stored before the bitmap checks below, since a space has no ink but must still move the
        // pen.
        g.advance = slot->advance.x;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            g.width = g.rows = 0;  // only anti-aliased coverage is expected from outline fonts
            continue;
        }
        // A bitmap with rows but no columns (or the reverse) has no ink to copy or draw.
        if (g.width <= 0 || g.rows <= 0) {
            g.width = g.rows = 0;
            continue;
        }
        g.pixels.resize(static_cast<size_t>(g.width) * g.rows);
        // Copied row by row because FreeType's pitch, the distance between rows, can differ from
        // the width.
        for (int y = 0; y < g.rows; ++y)
            std::memcpy(&g.pixels[static_cast<size_t>(y) * g.width], slot->bitmap.buffer + y * slot->bitmap.pitch,
                        static_cast<size_t>(g.width));
    }
    // Newlines have no entry in glyphs; every other character of the text was entered above.
    auto advance = [&](char32_t c) { return c == '\n' ? 0L : glyphs[c].advance; };

    // Break into lines.
    const long maxWidth = style.boxWidth > 0 ? static_cast<long>(style.boxWidth) * 64 : 0;
    std::vector<Line> lines;
    // Closes the line [begin, end). Trailing blanks are dropped before measuring, so they do not
    // shift centred or right-aligned text.
    auto emit = [&](size_t begin, size_t end) {
        Line line{begin, end, 0};
        while (line.end > line.begin && isSpace(text[line.end - 1])) --line.end;
        for (size_t k = line.begin; k < line.end; ++k) line.width += advance(text[k]);
        lines.push_back(line);
    };
    if (!text.empty()) {
        size_t lineStart = 0, lastBreak = 0;
        long width = 0;
        // i also takes the value text.size(), which closes the last line. Text ending in a newline
        // therefore gets a further empty line: "a\n" makes two.
        for (size_t i = 0; i <= text.size();) {
            if (i == text.size() || text[i] == '\n') {
                emit(lineStart, i);
                lineStart = lastBreak = i + 1;
                width = 0;
                ++i;
                continue;
            }
            const char32_t c = text[i];
            if (maxWidth > 0 && i > lineStart && canBreakBefore(text[i - 1], c)) lastBreak = i;
            const long adv = advance(c);
            // Blanks may overhang the box, since emit trims them. The test i > lineStart keeps at
            // least one character on each line, so a glyph wider than the box cannot stall the
            // loop. With a 10 pixel box (640) and advances of 256, "ab cd" overflows at 'c' (768 +
            // 256) and breaks after the space.
            if (maxWidth > 0 && i > lineStart && !isSpace(c) && width + adv > maxWidth) {
                // lastBreak equal to lineStart means no break was found on this line, so the word
                // is split before c.
                const size_t brk = lastBreak > lineStart ? lastBreak : i;
                emit(lineStart, brk);
                lineStart = brk;
                while (lineStart < text.size() && isSpace(text[lineStart])) ++lineStart;
                lastBreak = lineStart;
                width = 0;
                // Goes back to the new line's start, because characters between the break and the
                // old i must be measured again.
                i = lineStart;
                continue;
            }
            width += adv;
            ++i;
        }
    }

    long textWidth = 0;
    for (const Line& l : lines) textWidth = std::max(textWidth, l.width);
    const int textHeight = static_cast<int>(lines.size() * lineHeight);
    // Rounds up so the last partial pixel fits: 641 units give 11 pixels.
    if (style.boxWidth <= 0) out->width = static_cast<int>((textWidth + 63) >> 6);
    if (style.boxHeight <= 0) out->height = textHeight;
    out->lineCount = static_cast<int>(lines.size());
    const int W = out->width, H = out->height;
    out->alpha.assign(static_cast<size_t>(W) * H, 0);
    if (W <= 0 || H <= 0) return true;  // nothing to draw into

    int top = 0;
    // top goes negative when the text is taller than the box. With H 20 and 30 rows of text,
    // centring gives -5 and cuts both ends, while bottom alignment gives -10 and cuts the first
    // rows.
    if (style.vAlign == kVerticalTextAlignmentCenter) top = (H - textHeight) / 2;
    else if (style.vAlign == kVerticalTextAlignmentBottom) top = H - textHeight;

    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& line = lines[li];
        long pen = 0;  // 26.6
        const long spare = static_cast<long>(W) * 64 - line.width;
        if (style.hAlign == kTextAlignmentCenter) pen = spare / 2;
        else if (style.hAlign == kTextAlignmentRight) pen = spare;
        const long baseline = top + static_cast<long>(li) * lineHeight + ascender;
        for (size_t k = line.begin; k < line.end; ++k) {
            const Glyph& g = glyphs[text[k]];
            // Rounds the pen to the nearest pixel; pen itself keeps its fraction, so rounding
            // errors do not add up along the line.
            const long gx = ((pen + 32) >> 6) + g.left;
            const long gy = baseline - g.top;
            for (int y = 0; y < g.rows; ++y) {
                const long py = gy + y;
                if (py < 0 || py >= H) continue;
                const uint8_t* src = &g.pixels[static_cast<size_t>(y) * g.width];
                uint8_t* dst = &out->alpha[static_cast<size_t>(py) * W];
                for (int x = 0; x < g.width; ++x) {
                    const long px = gx + x;
                    // Taking the maximum keeps ink where neighbouring glyph boxes overlap; a plain
                    // copy would erase it with zeros.
                    if (px >= 0 && px < W) dst[px] = std::max(dst[px], src[x]);
                }
            }
            pen += g.advance;
        }
    }
    return true;
}

}  // namespace engine
