/*
 * Walks node trees to find sprites that use given textures or sprite sheet frames; the checks
 * return nothing and serve as places to halt a debugger. The texture route takes a snapshot of the
 * cache and, for each entry, visits the subtree and tests its sprites. The frame route loads a
 * sheet, rebuilds a frame from each usable entry and tests the subtree's sprites against it. Small
 * field readers give defaults for absent or mistyped values, so lookups can be chained.
 */
#include "library/debug/Diagnostics.h"

#include <cmath>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/nodes/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"

namespace tavishe {

namespace {

// Visits a node before its children, depth first. The callable is copied at each level, so results
// must be kept through references, not inside it. Children are cast without a check, so the arrays
// must hold only nodes, and the callable must not alter a child list that is being walked.
template <class Fn>
void forSubtree(engine::Node* node, Fn fn)
{
    if (!node) return;
    fn(node);
    const engine::Array* children = static_cast<const engine::Node*>(node)->getChildren();
    if (!children) return;
    for (engine::Object* child : *children) forSubtree(static_cast<engine::Node*>(child), fn);
}

// Gives null for a null dictionary and for integer keys, so the result of one failed lookup can be
// passed straight into the next.
engine::Object* field(engine::Dictionary* d, const char* key)
{
    return d && d->keyKind() == engine::Dictionary::KeyKind::String ? d->objectForKey(std::string(key)) : nullptr;
}

std::string text(engine::Object* o)
{
    auto* s = dynamic_cast<engine::String*>(o);
    return s ? s->str() : std::string();
}

// Accepts numbers stored as text or as any of the numeric objects. Null and other types give 0,
// since a failed dynamic_cast falls through to the end.
float number(engine::Object* o)
{
    if (auto* s = dynamic_cast<engine::String*>(o)) return s->floatValue();
    if (auto* i = dynamic_cast<engine::Integer*>(o)) return static_cast<float>(i->getValue());
    if (auto* f = dynamic_cast<engine::Float*>(o)) return f->getValue();
    if (auto* d = dynamic_cast<engine::Double*>(o)) return static_cast<float>(d->getValue());
    if (auto* b = dynamic_cast<engine::Bool*>(o)) return b->getValue() ? 1.f : 0.f;
    return 0;
}

// Text goes through String's own boolValue, not through number; anything else is true when it is
// not zero, so an absent field is false.
bool flag(engine::Object* o)
{
    if (auto* s = dynamic_cast<engine::String*>(o)) return s->boolValue();
    return number(o) != 0;
}

}  // namespace

std::string getClassNameWithParentsName(engine::Node* node)
{
    if (!node) return std::string();
    std::string path = node->className();
    // Each ancestor is put in front, so the path reads from the topmost node down, as in
    // "Scene/Layer/Sprite".
    for (engine::Node* p = node->getParent(); p; p = p->getParent()) path = p->className() + "/" + path;
    return path;
}

void checkTextureReference(engine::Texture* texture, engine::Sprite* sprite, engine::Dictionary* textures)
{
    if (!texture || !sprite || sprite->getTexture() != texture || !textures || textures->count() == 0) return;
    if (textures->keyKind() != engine::Dictionary::KeyKind::String) return;
    for (const auto& entry : *textures) {
        // Compares object identity: another texture object with the same picture does not match.
        // The first matching entry ends the search.
        if (entry.value != texture) continue;
        const std::string& key = entry.strKey;
        const size_t slash = key.rfind('/');
        // "img/hero.png" gives "hero.png"; a key without a slash is used whole.
        const std::string fileName = slash == std::string::npos ? key : key.substr(slash + 1);
        (void)fileName;  // a place to stop in a debugger
        return;
    }
}

void checkTextureReferenceAllChildren(engine::Texture* texture, engine::Node* node, engine::Dictionary* textures)
{
    // A caller that checks many textures can pass its own dictionary and avoid a new snapshot per
    // call. The Ref holds it for the length of the walk.
    engine::Ref<engine::Dictionary> dict(textures ? textures : engine::TextureCache::getInstance()->snapshotTextures());
    forSubtree(node, [&](engine::Node* n) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(n)) checkTextureReference(texture, sprite, dict.get());
    });
}

void checkAllTexturesReference(engine::Node* node)
{
    engine::Ref<engine::Dictionary> snapshot(engine::TextureCache::getInstance()->snapshotTextures());
    if (!snapshot) return;
    // Every texture causes a full walk of the subtree, so the cost is textures times nodes. An
    // entry that is not a Texture is passed as null, and the sprite check then returns at once.
    for (const auto& entry : *snapshot)
        checkTextureReferenceAllChildren(dynamic_cast<engine::Texture*>(entry.value), node, snapshot.get());
}

void checkSpriteFrameReferenceAllChildren(const char*, engine::SpriteFrame* frame, const std::string&,
                                          engine::Node* node)
{
    // The sheet loop passes on the created frame untested, so null is caught here.
    if (!frame) return;
    forSubtree(node, [&](engine::Node* n) {
        if (auto* sprite = dynamic_cast<engine::Sprite*>(n)) {
            const bool shows = sprite->isFrameDisplayed(frame);
            (void)shows;  // a place to stop in a debugger
        }
    });
}

void checkAllSpriteFramesReference(const char* sheet, engine::Node* node)
{
    if (!sheet || !node) return;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    engine::Dictionary* dict = files->dictionaryWithContentsOfFile(files->fullPathForFilename(sheet));
    auto* metadata = dynamic_cast<engine::Dictionary*>(field(dict, "metadata"));
    auto* frames = dynamic_cast<engine::Dictionary*>(field(dict, "frames"));
    if (!metadata || !frames || frames->keyKind() != engine::Dictionary::KeyKind::String) return;
    // An absent format reads as 0 and so selects the layout with separate x, y, width and height
    // fields.
    const int format = static_cast<int>(number(field(metadata, "format")));
    auto* target = dynamic_cast<engine::Dictionary*>(field(metadata, "target"));
    // "hero" and ".png" join to "hero.png"; an absent extension adds nothing.
    const std::string textureName = text(field(target, "textureFileName")) + text(field(target, "textureFileExtension"));
    engine::Texture* texture = textureName.empty() ? nullptr : engine::TextureCache::getInstance()->textureForKey(textureName);
    if (!texture || format < 0 || format > 3) return;

    // Sheet numbers are pixels; frames are in points.
    const float ppp = texture->getContentSize().width > 0
                          ? static_cast<float>(texture->getPixelsWide()) / texture->getContentSize().width
                          : 1.f;
    for (const auto& entry : *frames) {
        auto* fd = dynamic_cast<engine::Dictionary*>(entry.value);
        if (!fd) continue;
        engine::Rect rect;
        engine::Point offset;
        engine::Size original;
        bool rotated = false;
        if (format == 0) {
            rect = engine::Rect(number(field(fd, "x")), number(field(fd, "y")), number(field(fd, "width")),
                                number(field(fd, "height")));
            offset = engine::Point(number(field(fd, "offsetX")), number(field(fd, "offsetY")));
            // Original sizes lose their sign, while the offset above keeps its own because it can
            // point either way. This layout reads no rotation field.
            original = engine::Size(std::fabs(number(field(fd, "originalWidth"))),
                                    std::fabs(number(field(fd, "originalHeight"))));
        } else if (format == 1 || format == 2) {
            rect = engine::rectFromString(text(field(fd, "frame")));
            // Formats 1 and 2 share their keys except for rotation, which stays false for format
            // 1.
            if (format == 2) rotated = flag(field(fd, "rotated"));
            offset = engine::pointFromString(text(field(fd, "offset")));
            original = engine::sizeFromString(text(field(fd, "sourceSize")));
        } else {
            const engine::Rect textureRect = engine::rectFromString(text(field(fd, "textureRect")));
            // Only the origin of textureRect is used. With textureRect {{10,20},{30,40}} and
            // spriteSize {40,30} the result starts at 10,20 and is 40 by 30.
            rect = engine::Rect(textureRect.origin, engine::sizeFromString(text(field(fd, "spriteSize"))));
            offset = engine::pointFromString(text(field(fd, "spriteOffset")));
            original = engine::sizeFromString(text(field(fd, "spriteSourceSize")));
            rotated = flag(field(fd, "textureRotated"));
        }
        // A texture 2048 pixels wide with a content width of 1024 points gives ppp 2, so a frame
        // 64 pixels wide becomes 32 points. Offset and original size need the same division, or
        // the frame would mix units. A content width of 0 makes ppp 1 and avoids dividing by zero.
        const engine::Rect inPoints(rect.origin.x / ppp, rect.origin.y / ppp, rect.size.width / ppp,
                                    rect.size.height / ppp);
        engine::SpriteFrame* frame =
            engine::SpriteFrame::createWithTexture(texture, inPoints, rotated, offset / ppp, original / ppp);
        checkSpriteFrameReferenceAllChildren(sheet, frame, entry.strKey, node);
    }
}

}  // namespace tavishe
