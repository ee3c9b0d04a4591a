/*
 * Supplies helpers for text, tints, tile maps, popup movement, generated sprites and popup
 * queries; the only state kept here is a test switch and one reused node list. The popup slides
 * wrap an absolute or relative move in an elastic ease, and their durations come from the window
 * size. The sprite builders draw into render textures and hand the result to a mask, the icon
 * being built on top of the rounded picture. The popup queries share a single scratch list, so
 * each must finish its walk and empty the list before another begins.
 */
#include "core/helpers/CommonHelpers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/Globals.h"
#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/ResettableState.h"
#include "engine/base/Value.h"
#include "engine/data/FileUtils.h"
#include "engine/data/Random.h"
#include "engine/director/Director.h"
#include "engine/nodes/Scene.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/data/StringUtils.h"
#include "library/data/VeskXMLParser.h"
#include "library/popup/SimplePopup.h"
#include "library/render/CCMask.h"
#include "library/render/RenderTextureUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"

using engine::Array;
using engine::Dictionary;
using engine::Node;
using engine::Object;
using engine::Point;
using engine::String;

// ---- text ----------------------------------------------------------------------------------

String* replaceString(String* text, String* search, String* replacement)
{
    // A null argument counts as empty text, so a null replacement deletes the matches.
    const std::string source = text ? text->str() : std::string();
    const std::string from = search ? search->str() : std::string();
    const std::string to = replacement ? replacement->str() : std::string();
    return String::create(tavishe::string_replace(source, from, to));
}

namespace {

int printedWidth(int n)
{
    // Sixteen bytes hold the longest int, -2147483648, with its 11 characters and the terminator.
    // snprintf returns the length without the terminator: -45 gives 3.
    char buffer[16];
    return std::snprintf(buffer, sizeof buffer, "%d", n);
}

const char* countedFormat(int width)
{
    // The percent sign goes in as an argument so that the formatter doesn't read it as the start
    // of a conversion.
    return String::createWithFormat("%s%d%s", "%", width, "d")->getCString();
}

}  // namespace

const char* getStringFormatInt(int n) { return countedFormat(printedWidth(n)); }

const char* getStringFormatUInt(unsigned n)
{
    // Printed as "%d" as the format text is; values above INT_MAX print their signed reading.
    const int width = printedWidth(static_cast<int>(n));
    // One digit needs no width: 7 gives "%d", where getStringFormatInt gives "%1d"; 42 goes on to
    // "%2d".
    if (width < 2) return String::create("%d")->getCString();
    return countedFormat(width);
}

// ---- colour and tint -----------------------------------------------------------------------

engine::Color3B colorAtRandom()
{
    auto component = [] {
        // lrand48 gives 0 to 2147483647, so the scaled value stays below 256 and the cast cuts it
        // to 0 to 255: a draw of 1073741824 gives 128. The arithmetic is in double because a float
        // would round the largest draw up to 2147483648 and reach 256.
        const long draw = engine::random::lrand48();
        return static_cast<uint8_t>(static_cast<double>(draw) * 256.0 / 2147483648.0);
    };
    // Separate statements fix the order of the draws. As constructor arguments they could be
    // evaluated in another order, and the same random sequence could give another colour.
    const uint8_t r = component();
    const uint8_t g = component();
    const uint8_t b = component();
    return engine::Color3B(r, g, b);
}

engine::Sequence* createRainbowAction(float stepDuration)
{
    using engine::TintTo;
    const float d = stepDuration;
    // The tints run one after another, so the whole action lasts seven steps: 0.5 gives 3.5.
    // Ending on white leaves a sprite's texture in its own colours.
    return engine::Sequence::create(TintTo::create(d, 255, 0, 0), TintTo::create(d, 0, 255, 0),
                                    TintTo::create(d, 0, 0, 255), TintTo::create(d, 0, 255, 255),
                                    TintTo::create(d, 255, 255, 0), TintTo::create(d, 255, 0, 255),
                                    TintTo::create(d, 255, 255, 255));
}

// ---- build and device switches -------------------------------------------------------------

namespace {
// The store review's build hides the invitation and serial codes; the product never is one, so
// only tests turn it on.
bool appIsPendingForTests = false;
// Puts the switch back to false on a reset, so a value set by one test doesn't carry over to the
// next.
const engine::ResettableState resetAppPending(engine::ResettableState::kClients,
                                              [] { appIsPendingForTests = false; });
}  // namespace

bool isAppIsPending() { return appIsPendingForTests; }
void setAppIsPendingForTests(bool pending) { appIsPendingForTests = pending; }
bool isShortDevice() { return false; }
// Without the -1 test an unknown level would count as below 11. Level 10 gives true; 11 and -1
// give false.
bool isLowSpecDevice() { return sdkIntAndroid != -1 && sdkIntAndroid < 11; }

// ---- tile maps -----------------------------------------------------------------------------

const char* getTmxFilenameForMap(engine::TMXTiledMap* map, const char* fallback)
{
    if (map) {
        // The cast yields null both for no user object and for one of another type, and both lead
        // to the fallback. The returned text belongs to the map's string and must not be used
        // after that string is gone.
        if (auto* name = dynamic_cast<String*>(map->getUserObject())) return name->getCString();
    }
    return fallback;
}

namespace {

// An attribute read as a number: the integer value of a text, an integer object as it is,
// anything else (or nothing) 0.
int attributeInt(Dictionary* element, const char* key)
{
    Object* value = element->objectForKey(key);
    // A missing key leaves the value null, both casts fail and the result is 0, which the caller
    // can't tell from a stored 0.
    if (auto* s = dynamic_cast<String*>(value)) return s->intValue();
    if (auto* i = dynamic_cast<engine::Integer*>(value)) return i->getValue();
    return 0;
}

std::string attributeText(Dictionary* element, const char* key)
{
    auto* s = engine::objectForKeyAs<String>(element, key);
    // A missing attribute and an empty one look the same to the caller.
    return s ? s->str() : std::string();
}

void setInt(Dictionary* record, int value, const char* key)
{
    auto* number = new engine::Integer(value);
    record->setObject(number, key);
    // The dictionary holds its own reference after setObject, so the one from new is given back;
    // without this the number would leak.
    number->release();
}

void setText(Dictionary* record, const std::string& value, const char* key)
{
    auto* text = new String(value);
    record->setObject(text, key);
    text->release();
}

}  // namespace

Array* readTilesetInfo(const char* path)
{
    if (!path) return nullptr;
    auto* parser = new tavishe::VeskXMLParser();
    parser->autorelease();
    const std::string fullPath = engine::FileUtils::getInstance()->fullPathForFilename(path);
    Dictionary* root = parser->parse(fullPath.c_str(), "text", "UTF-8");
    if (!root) return nullptr;
    auto* maps = engine::objectForKeyAs<Array>(root, "map");
    // Elements are read as arrays by name, even the single "map", hence the firstObject step.
    auto* map = maps ? dynamic_cast<Dictionary*>(maps->firstObject()) : nullptr;
    auto* tilesets = engine::objectForKeyAs<Array>(map, "tileset");
    if (!tilesets || tilesets->empty()) return nullptr;

    Array* result = nullptr;
    for (Object* o : *tilesets) {
        auto* tileset = dynamic_cast<Dictionary*>(o);
        // An entry of another type ends the walk; the records made so far are still returned.
        if (!tileset) break;
        // Defaults for a tileset without an image element: its record still has all its keys, with
        // an empty source and zero sizes.
        std::string source;
        int sourceWidth = 0;
        int sourceHeight = 0;
        auto* images = engine::objectForKeyAs<Array>(tileset, "image");
        if (auto* image = images ? dynamic_cast<Dictionary*>(images->firstObject()) : nullptr) {
            source = attributeText(image, "source");
            sourceWidth = attributeInt(image, "width");
            sourceHeight = attributeInt(image, "height");
        }
        // Created with the first valid record, so a list that yields none returns null and not an
        // empty array.
        if (!result) result = new Array(tilesets->count());
        auto* record = new Dictionary();
        setInt(record, attributeInt(tileset, "firstgid"), "firstgid");
        setInt(record, attributeInt(tileset, "tilewidth"), "tilewidth");
        setInt(record, attributeInt(tileset, "tileheight"), "tileheight");
        setText(record, attributeText(tileset, "name"), "name");
        setText(record, source, "source");
        setInt(record, sourceWidth, "sourcewidth");
        setInt(record, sourceHeight, "sourceheight");
        result->addObject(record);
        record->release();
    }
    return result;
}

engine::TMXObjectGroup* findObjectGroup(Array* groups, const char* name)
{
    if (!groups || !name || groups->empty()) return nullptr;
    // Groups are tried in order, so with two of the same name the first wins. An entry that isn't
    // a group ends the search.
    for (Object* o : *groups) {
        auto* group = dynamic_cast<engine::TMXObjectGroup*>(o);
        if (!group) break;
        if (group->getGroupName() == name) return group;
    }
    return nullptr;
}

// ---- popup slides --------------------------------------------------------------------------

namespace {

constexpr float kElasticPeriod = 1.0f;

engine::Size windowSize() { return engine::Director::getInstance()->getWinSize(); }

float verticalDuration()
{
    // The time grows with the window's height against the scaled 1024: equal heights give 0.75, a
    // window 1.2 times as high gives 0.9.
    return windowSize().height / tavishe::CCPScaleUtil::yWithScale(1024) * 0.75f;
}

// The horizontal forms scale by the y helper as well, as they always have.
float horizontalDuration()
{
    // A window as wide as the scaled 640 takes 0.55, one 1.5 times as wide 0.825.
    return windowSize().width / tavishe::CCPScaleUtil::yWithScale(640) * 0.55f;
}

engine::ActionEase* easeOut(engine::ActionInterval* move)
{
    // The swing comes at the end: the popup overshoots its resting place and settles there.
    return engine::EaseElasticOut::create(move, kElasticPeriod);
}

engine::ActionEase* easeIn(engine::ActionInterval* move)
{
    // The swing comes at the start, before the popup leaves.
    return engine::EaseElasticIn::create(move, kElasticPeriod);
}

// Height of the popup's box below its anchor, twice over: far enough to leave the screen.
float offscreenDrop(Node* popup)
{
    return popup ? popup->getContentSize().height * 2 * popup->getAnchorPoint().y : 0;
}

float contentWidth(Node* popup) { return popup ? popup->getContentSize().width : 0; }

}  // namespace

// The move is absolute, so the popup itself isn't needed and its starting place doesn't change
// where it ends.
engine::ActionEase* createPopupShowActionBM(Node*)
{
    const engine::Size win = windowSize();
    Point end(win.width * 0.5f, win.height * 0.5f);
    const float base = tavishe::CCPScaleUtil::yWithScale(1024);
    // On a window lower than the scaled 1024 the popup rests below the middle by half the
    // shortfall: with 960 against 1024, y is 480 - 32 = 448.
    if (base > win.height) end.y -= (base - win.height) * 0.5f;
    return easeOut(engine::MoveTo::create(verticalDuration(), end));
}

engine::ActionEase* createPopupDismissActionMB(Node* popup)
{
    const engine::Size win = windowSize();
    // The target y is negative: a popup 300 high with anchor y 0.5 ends at -300, which puts its
    // top edge at -150.
    return easeIn(engine::MoveTo::create(verticalDuration(), Point(win.width * 0.5f, -offscreenDrop(popup))));
}

engine::ActionEase* createPopupShowActionTM(Node*)
{
    const engine::Size win = windowSize();
    // Stops at the exact middle, without the shift createPopupShowActionBM makes on a low window.
    return easeOut(engine::MoveTo::create(verticalDuration(), Point(win.width * 0.5f, win.height * 0.5f)));
}

engine::ActionEase* createPopupDismissActionMT(Node* popup)
{
    const engine::Size win = windowSize();
    return easeIn(engine::MoveTo::create(verticalDuration(), Point(win.width * 0.5f, offscreenDrop(popup))));
}

engine::ActionEase* createPopupShowActionLM(Node* popup)
{
    // A relative move of one popup width, so the starting place decides where it stops: 500 wide
    // and started at x -180, it rests at 320. A null popup gives a move of no distance.
    return easeOut(engine::MoveBy::create(horizontalDuration(), Point(contentWidth(popup), 0)));
}

engine::ActionEase* createPopupDismissActionML(Node* popup)
{
    // Same distance as createPopupShowActionLM with the sign turned, so a popup shown by that one
    // returns to its starting x.
    return easeIn(engine::MoveBy::create(horizontalDuration(), Point(-contentWidth(popup), 0)));
}

engine::ActionEase* createPopupShowActionRM(Node* popup)
{
    // Negative x moves left, so the popup has to start one width to the right of its resting
    // place.
    return easeOut(engine::MoveBy::create(horizontalDuration(), Point(-contentWidth(popup), 0)));
}

engine::ActionEase* createPopupDismissActionMR(Node* popup)
{
    return easeIn(engine::MoveBy::create(horizontalDuration(), Point(contentWidth(popup), 0)));
}

// ---- icon and outline sprites --------------------------------------------------------------

namespace {

constexpr const char* kIconFrameFile = "tomodachi_waku.png";

// A new sprite of the file, one reference owned by the caller; null when it can't be loaded.
engine::Sprite* newSpriteFromFile(const char* file)
{
    auto sprite = engine::adoptRef(new engine::Sprite());
    // On failure the local reference frees the sprite. On success detach gives that reference up,
    // so the caller must adopt or release it.
    return sprite->initWithFile(file) ? sprite.detach() : nullptr;
}

}  // namespace

// Draws the frame, stretched to the picture's size, into a texture and masks the picture with it.
// A failed step returns null, and the adopted references free what was made by then.
tavishe::CCMask* createRoundedRectSprite(engine::Sprite* picture)
{
    if (!picture) return nullptr;
    auto frame = engine::adoptRef(newSpriteFromFile(kIconFrameFile));
    if (!frame) return nullptr;
    const engine::Size frameSize = frame->getContentSize();
    const engine::Size pictureSize = picture->getContentSize();
    // An empty frame would make the scale computations below divide by zero.
    if (frameSize.width <= 0 || frameSize.height <= 0) return nullptr;
    // A frame 100 wide and a picture 150 wide give a scale of 1.5.
    frame->setScaleX(pictureSize.width / frameSize.width);
    frame->setScaleY(pictureSize.height / frameSize.height);
    // The bounding box includes the scale just set, which the content size does not, so it must be
    // read after the two calls above.
    const engine::Rect box = frame->boundingBox();
    frame->setPosition(Point(box.size.width * 0.5f, box.size.height * 0.5f));

    const int side = static_cast<int>(box.size.width);
    engine::RenderTexture* target = engine::RenderTexture::create(side, side);
    if (!target) return nullptr;
    // Cleared to transparent so that whatever the frame doesn't cover keeps alpha 0. The frame has
    // to be visited between this call and the end call to land in the texture.
    target->beginWithClear(0, 0, 0, 0);
    frame->visit();
    tavishe::renderTexture_endAndCache(target, false, false, false);
    target->getTexture()->setAntiAliasTexParameters();

    auto mask = engine::adoptRef(new tavishe::CCMask());
    return mask->initWithMaskTexture(target->getTexture(), picture) ? mask.detach() : nullptr;
}

engine::Sprite* createIconSprite(engine::Sprite* picture)
{
    auto mask = engine::adoptRef(createRoundedRectSprite(picture));
    if (!mask) return nullptr;
    engine::Sprite* frame = newSpriteFromFile(kIconFrameFile);
    if (!frame) return nullptr;
    // The parent retains its child, so the mask lives on when the local reference ends with this
    // function.
    frame->addChild(mask.get());
    const engine::Size frameSize = frame->getContentSize();
    const engine::Size maskSize = mask->getContentSize();
    mask->setPosition(Point(frameSize.width * 0.5f, frameSize.height * 0.5f));
    // Five layout units of frame show on each side of the picture.
    const float insetX = tavishe::CCPScaleUtil::xWithScale(10, true);
    const float insetY = tavishe::CCPScaleUtil::yWithScale(10);
    // Frame 110 wide, inset 10, mask 200 wide: (110 - 10) / 200 = 0.5. A mask without width or
    // height keeps its scale on that axis, which avoids a division by zero.
    if (maskSize.width > 0) mask->setScaleX((frameSize.width - insetX) / maskSize.width);
    if (maskSize.height > 0) mask->setScaleY((frameSize.height - insetY) / maskSize.height);
    return frame;
}

// Stamps a tinted copy of the sprite in a ring, and once in the middle, into a texture. The alpha
// of that texture then cuts the shape out of a plain fill, so the sprite's own colours don't show
// in the result.
tavishe::CCMask* createOutLineNode(engine::Sprite* sprite, float width, const engine::Color3B& color)
{
    engine::SpriteFrame* displayed = sprite ? sprite->displayFrame() : nullptr;
    if (!displayed) return nullptr;
    // The drawing uses a copy of the displayed frame, so the caller's sprite keeps its position,
    // colour and blending.
    auto copy = engine::adoptRef(new engine::Sprite());
    if (!copy->initWithSpriteFrame(displayed)) return nullptr;
    const engine::Size copySize = copy->getContentSize();
    const Point anchor = copy->getAnchorPoint();
    // Leaves a margin of `width` all round: a sprite 100 wide with anchor x 0.5 and a width of 4
    // stands at x 54 in a texture 108 wide.
    const Point centre(copySize.width * anchor.x + width, copySize.height * anchor.y + width);
    engine::RenderTexture* outline = engine::RenderTexture::create(static_cast<int>(2 * width + copySize.width),
                                                                   static_cast<int>(2 * width + copySize.height));
    if (!outline) return nullptr;

    // The copy is used again later as the mask sprite, so its state is noted here and put back
    // after the drawing.
    const engine::Color3B savedColor = copy->getColor();
    const Point savedPosition = copy->getPosition();
    const float savedScaleX = copy->getScaleX();
    const float savedScaleY = copy->getScaleY();
    const engine::BlendFunc savedBlend = copy->getBlendFunc();
    copy->setBlendFunc(engine::BlendFunc{0x0302, 1});  // source alpha, one

    outline->beginWithClear(0, 0, 0, 0);
    copy->setColor(color);
    // The render texture's rows run bottom first: drawn upside down, a plain sprite of it is upright.
    copy->setScaleY(-savedScaleY);
    constexpr int kSteps = 32;
    for (int i = 0; i < kSteps; ++i) {
        // The 32 steps of 0.19634955 radians, 11.25 degrees each, make one full turn. Step 8 is 90
        // degrees: cosine 0, sine 1, so the copy is offset by `width` along y alone.
        const float angle = 0.19634955f * static_cast<float>(i);
        copy->setPosition(Point(centre.x + std::cos(angle) * width, centre.y + std::sin(angle) * width));
        copy->visit();
    }
    copy->setBlendFunc(savedBlend);
    copy->setColor(savedColor);
    // The last stamp fills the middle, which a wide ring around a small sprite can leave open.
    copy->setPosition(centre);
    copy->visit();
    // Kept for a lost GL context: the outline outlives this render texture.
    tavishe::renderTexture_endAndCache(outline, false, false, false);
    copy->setAnchorPoint(anchor);
    copy->setPosition(savedPosition);
    copy->setScaleX(savedScaleX);
    copy->setScaleY(savedScaleY);

    engine::Texture* outlineTexture = outline->getTexture();
    outlineTexture->setAntiAliasTexParameters();
    // From here the copy shows the finished outline. Its texture rectangle has to change too, or
    // it would still select the area of the old frame.
    copy->setTexture(outlineTexture);
    copy->setTextureRect(outline->getSprite()->getTextureRect());

    // The outline colour, seen through the outline's alpha.
    const engine::Size maskSize = copy->getContentSize();
    // RGB888 is enough because the fill needs no alpha of its own; the mask supplies the shape.
    engine::RenderTexture* fill = engine::RenderTexture::create(
        static_cast<int>(maskSize.width), static_cast<int>(maskSize.height), engine::PixelFormat::RGB888);
    if (!fill) return nullptr;
    // The clear colour runs from 0 to 1, so the byte components are divided by 255: 51 becomes
    // 0.2.
    fill->beginWithClear(color.r / 255.f, color.g / 255.f, color.b / 255.f, 1);
    tavishe::renderTexture_endAndCache(fill, false, false, false);
    auto colourLayer = engine::adoptRef(new engine::Sprite());
    colourLayer->initWithTexture(fill->getTexture());
    colourLayer->setAnchorPoint(Point(0.5f, 0.5f));
    colourLayer->setPosition(Point(maskSize.width * 0.5f, maskSize.height * 0.5f));

    return engine::initAutoreleased(new tavishe::CCMask(), &tavishe::CCMask::initWithMaskSprite, copy.get(),
                                    colourLayer.get());
}

// ---- the stack of popups -------------------------------------------------------------------

namespace {

// The walk's list, kept for the process so the frequent queries allocate no new one.
Array* popupScratch()
{
    static Array* scratch = new Array();
    return scratch;
}

// Every node under the running scene's first child, root first; null without one.
Array* walkUnderScene()
{
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    // Also makes sure that index 0 below exists.
    if (!scene || scene->getChildrenCount() == 0) return nullptr;
    auto* root = static_cast<Node*>(scene->getChildren()->objectAtIndex(0));
    return tavishe::getAllNodesFromRoot(root, popupScratch());
}

}  // namespace

unsigned getAddedPopupCount(Node* node)
{
    if (!node) return 0;
    Array* nodes = tavishe::getAllNodesFromRoot(node, popupScratch());
    unsigned count = 0;
    // The cast test adds 1 or 0, and the node itself counts when it is a popup.
    for (Object* o : *nodes) count += dynamic_cast<tavishe::SimplePopup*>(o) != nullptr;
    // Emptied so that the list doesn't hold on to these nodes between queries.
    nodes->removeAllObjects();
    return count;
}

tavishe::SimplePopup* getRootPopup()
{
    Array* nodes = walkUnderScene();
    if (!nodes) return nullptr;
    tavishe::SimplePopup* candidate = nullptr;
    // Starts at the lowest int so that a first popup with z-order 0, or a negative one above that
    // limit, becomes the candidate.
    int bestZ = INT_MIN;
    unsigned bestSerial = 1u << 31;
    for (Object* o : *nodes) {
        auto* popup = dynamic_cast<tavishe::SimplePopup*>(o);
        if (!popup) continue;
        if (popup->getZOrder() > bestZ || popup->getID() > bestSerial) {
            candidate = popup;
            bestZ = popup->getZOrder();
            bestSerial = popup->getID();
        }
    }
    nodes->removeAllObjects();
    // The pointer is borrowed from the scene tree, so the caller gets no reference to release.
    return candidate;
}

bool isRootPopup(tavishe::SimplePopup* popup)
{
    if (!popup) return false;
    Array* nodes = walkUnderScene();
    if (!nodes) return true;
    bool root = true;
    for (Object* o : *nodes) {
        auto* other = dynamic_cast<tavishe::SimplePopup*>(o);
        if (!other || other == popup) continue;
        if (other->getZOrder() > popup->getZOrder() || other->getID() > popup->getID()) {
            root = false;
            // Leaves the loop and not the function, so that the shared list is still emptied
            // below.
            break;
        }
    }
    nodes->removeAllObjects();
    return root;
}
