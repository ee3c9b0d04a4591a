#include "popups/PopupParts.h"

#include "engine/base/Object.h"
#include "engine/data/Log.h"
#include "engine/nodes/Node.h"
#include "engine/sprites/Sprite.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"

using namespace engine;

namespace popupparts {

Sprite* spriteOrEmpty(const char* file)
{
    Sprite* s = file && *file ? Sprite::create(file) : nullptr;
    if (!s) {
        devLog("popups: missing picture %s", file ? file : "(null)");
        s = Sprite::create();
    }
    return s;
}

float xs(float value) { return tavishe::CCPScaleUtil::xWithScale(value, true); }
float ys(float value) { return tavishe::CCPScaleUtil::yWithScale(value, true); }

Point at(const Rect& box, float fx, float fy)
{
    return Point(box.origin.x + box.size.width * fx, box.origin.y + box.size.height * fy);
}

Point inside(Node* node, float fx, float fy)
{
    const Size s = node->getContentSize();
    return Point(s.width * fx, s.height * fy);
}

tavishe::ScoreLabel* digitLabel(const char* strip, const char* text)
{
    static const char* const kFormat = "%d";
    auto* label = new tavishe::ScoreLabel();
    if (!label->initWithFormat(strip, kFormat, '.', 13)) {
        devLog("popups: missing glyph strip %s", strip);
        label->release();
        return nullptr;
    }
    label->autorelease();
    label->setString(text);
    return label;
}

}  // namespace popupparts
