/*
 * Small helpers for building popups: sprites and digit labels that fall back to empty nodes,
 * scaled lengths, points from fractions, and text conversions. The fallbacks let callers go on
 * with layout without checking for null.
 */
#include "popups/PopupParts.h"

#include <cstdio>

#include "core/CCDictionaryNoCheat.h"
#include "core/Globals.h"
#include "engine/base/Object.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Log.h"
#include "engine/menus/Menu.h"
#include "engine/nodes/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/TextureCache.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/util/Utils.h"
#include "library/values/CCScore.h"

using namespace engine;

namespace popupparts {

Sprite* spriteOrEmpty(const char* file)
{
    // A null or empty name skips the load and takes the same path as a file that fails.
    Sprite* s = file && *file ? Sprite::create(file) : nullptr;
    if (!s) {
        devLog("popups: missing picture %s", file ? file : "(null)");
        s = Sprite::create();
    }
    return s;
}

float xs(float value) { return tavishe::CCPScaleUtil::xWithScale(value, true); }
float ys(float value) { return tavishe::CCPScaleUtil::yWithScale(value, true); }

// For a box at (10, 20) sized 200 by 100, fractions 0.5 and 0.25 give (110, 45).
Point at(const Rect& box, float fx, float fy)
{
    return Point(box.origin.x + box.size.width * fx, box.origin.y + box.size.height * fy);
}

Point inside(Node* node, float fx, float fy)
{
    const Size s = node->getContentSize();
    return Point(s.width * fx, s.height * fy);
}

void placeAtOrigin(Menu* menu, int priority)
{
    menu->ignoreAnchorPointForPosition(false);
    menu->setAnchorPoint(Point(0, 0));
    menu->setPosition(Point(0, 0));
    menu->setTouchPriority(priority);
}

std::string textOf(Dictionary* dictionary, const char* key)
{
    auto* s = dictionary ? dynamic_cast<String*>(lookupValue(dictionary, key)) : nullptr;
    return s ? s->str() : std::string();
}

Node* digitLabel(const char* strip, const std::string& text)
{
    static const char* const kFormat = "%d";
    auto* label = new tavishe::ScoreLabel();
    if (!label->initWithFormat(strip, kFormat, '.', 13)) {
        devLog("popups: missing glyph strip %s", strip);
        // Not yet autoreleased at this point, so the failed label has to be released by hand.
        label->release();
        return Node::create();
    }
    label->autorelease();
    label->setString(text);
    return label;
}

void setDigits(Node* label, const std::string& text)
{
    // The empty node from a failed digitLabel does not pass this cast.
    if (auto* digits = dynamic_cast<tavishe::ScoreLabel*>(label)) digits->setString(text);
}

// 6543 hundredths are 65.43 seconds and give "01:05.43".
std::string recordTimeText(int hundredths)
{
    int minutes = 0, seconds = 0, rest = 0;
    tavishe::minsecdecFromIntTime(hundredths, &minutes, &seconds, &rest);
    // Three ints of up to 11 characters, two separators and the terminator need 36 bytes at most.
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d.%02d", minutes, seconds, rest);
    return text;
}

}  // namespace popupparts
