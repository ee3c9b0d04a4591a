/*
 * Each update walks a copy of the target list, gets a silhouette texture for each target, and
 * hands the delegate a light sprite that carries the target's transform and the current pulse
 * value as opacity. Target infos, light sprites and pulse actions are all found by object ID.
 * Sprites go through renderSprite, which can return a finished silhouette without drawing; other
 * nodes go through renderNode, which draws every time. Both change the live node for the drawing
 * and must put back all they touched. init has to run before targets are added, because it makes
 * the lists; the caches appear during updates and may vanish between them.
 */
#include "library/effects/CCLightingNode.h"

#include <cstdio>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/armature/Armature.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/events/NotificationCenter.h"
#include "engine/rendertexture/RenderTexture.h"
#include "engine/sprites/Sprite.h"
#include "library/actions/DataUpdateActions.h"
#include "library/render/RenderTextureUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"
#include "library/values/CCValue.h"

using namespace engine;
using LightValue = tavishe::CCNumber<float>;

namespace {

constexpr unsigned kDstAlpha = 0x0304;          // GL_DST_ALPHA
constexpr unsigned kOneMinusSrcAlpha = 0x0303;  // GL_ONE_MINUS_SRC_ALPHA

// Shared by every highlight node, made by the first update and kept.
Texture* g_whiteTexture = nullptr;
Sprite* g_whiteSprite = nullptr;
// Holds a batch node's children while drawArmatureThroughBatch draws; empty outside that call.
Array* g_armatureBatchChildren = nullptr;
bool g_useMask = false;

// Repeatable: each part is made only when missing. If the render texture cannot be made, the next
// update tries again and drawWhite draws nothing meanwhile; the array comes first because the
// armature path uses it without a test.
void ensureWhite()
{
    if (!g_armatureBatchChildren) g_armatureBatchChildren = new Array();
    if (g_whiteSprite) return;
    if (!g_whiteTexture) {
        RenderTexture* rt = RenderTexture::create(1, 1);
        if (!rt) return;
        rt->beginWithClear(1, 1, 1, 0);
        tavishe::renderTexture_endAndCache(rt, false, false, false);
        g_whiteTexture = rt->getTexture();
        g_whiteTexture->retain();
    }
    // Drawn over a rendered target: colour = dst + dst alpha, which is full white wherever
    // the target is opaque, and the target's alpha stays.
    g_whiteSprite = Sprite::createWithTexture(g_whiteTexture);
    g_whiteSprite->retain();
    g_whiteSprite->setAnchorPoint(Point());
    // The texture is 1 x 1, so this scale decides how far the white reaches from the origin; a
    // silhouette has to fit within it.
    g_whiteSprite->setScale(tavishe::CCPScaleUtil::xWithScale(1024));
    // With source colour 1 and source alpha 0, a pixel of colour 0.3 and alpha 1 becomes 1 + 0.3,
    // clamped to 1; at alpha 0 it stays 0.3.
    g_whiteSprite->setBlendFunc(BlendFunc{kDstAlpha, kOneMinusSrcAlpha});
}

// Call after the target is drawn and before the render texture ends, since the blend reads the
// alpha the target has just left there.
void drawWhite()
{
    if (g_whiteSprite) g_whiteSprite->visit();
}

// The ID serves both as dictionary key and as action tag, so one number finds a target's info,
// light sprites and pulse. The object must not be null.
int keyOf(const Object* o) { return int(o->getID()); }

// Gives the two-level caches their inner dictionary, making it on first use. The parent owns the
// result and must not be null.
Dictionary* childDictionary(Dictionary* parent, int key)
{
    auto* d = objectForKeyAs<Dictionary>(parent, key);
    if (!d) {
        d = Dictionary::create();
        parent->setObject(d, key);
    }
    return d;
}

// Moves only the array entries: no child is detached through its parent, so this starts no
// removal. The entries join the new array before the old one is emptied, so they are in at least
// one of them throughout.
void moveChildren(Node* from, Array* to)
{
    if (!static_cast<const Node*>(from)->getChildren()) return;
    Array* children = from->getChildren();
    to->addObjectsFromArray(children);
    children->removeAllObjects();
}

// Appends in the held order, so the old order returns only if the node's list stayed empty
// meanwhile.
void giveChildrenBack(Node* to, Array* from)
{
    if (from->empty()) return;
    to->getChildren()->addObjectsFromArray(from);
    from->removeAllObjects();
}

// Node state a render changes for a moment.
struct Pose {
    // Opacity, order of arrival, flips, batch links and the ignore-anchor flag are not part of a
    // pose; callers save those themselves.
    Point position, anchor;
    float scaleX = 1, scaleY = 1, rotationX = 0, rotationY = 0, skewX = 0, skewY = 0;

    void save(Node* n)
    {
        position = n->getPosition();
        anchor = n->getAnchorPoint();
        scaleX = n->getScaleX();
        scaleY = n->getScaleY();
        rotationX = n->getRotationX();
        rotationY = n->getRotationY();
        skewX = n->getSkewX();
        skewY = n->getSkewY();
    }
    void restore(Node* n) const
    {
        n->setSkewY(skewY);
        n->setSkewX(skewX);
        n->setRotationY(rotationY);
        n->setRotationX(rotationX);
        n->setScaleY(scaleY);
        n->setScaleX(scaleX);
        n->setAnchorPoint(anchor);
        n->setPosition(position);
    }
    // Anchor and position are left to the caller, because each kind of target needs its own.
    static void neutral(Node* n, float scaleX, float scaleY)
    {
        n->setScaleX(scaleX);
        n->setScaleY(scaleY);
        n->setRotationX(0);
        n->setRotationY(0);
        n->setSkewX(0);
        n->setSkewY(0);
    }
};

// Order of arrival ranks siblings of equal z order, so a target drawn out of turn must get its old
// number back to keep its place.
void restoreOrder(Node* n, unsigned order)
{
    if (n->getOrderOfArrival() != order) n->setOrderOfArrival(order);
}

}  // namespace

// ---- construction --------------------------------------------------------------------------

CCLightingNode::CCLightingNode()
{
    NotificationCenter::getInstance()->addObserver(this, sel(&CCLightingNode::listenToForeground),
                                                   kEventComeToForeground);
}

CCLightingNode::~CCLightingNode()
{
    // Pairs with the constructor; otherwise the notification centre would go on calling a
    // destroyed node.
    NotificationCenter::getInstance()->removeAllObservers(this);
    // A light whose removal is stopped would stay on screen for good: it goes now.
    if (m_lightSprites) {
        Ref<Dictionary> sprites(m_lightSprites);
        for (const auto& perTarget : *sprites)
            for (const auto& e : *static_cast<Dictionary*>(perTarget.value)) {
                auto* light = static_cast<Node*>(e.value);
                light->stopAllActions();
                light->removeFromParentAndCleanup(true);
            }
    }
    safeRelease(m_targets);
    safeRelease(m_targetInfos);
    safeRelease(m_removingTargets);
    safeRelease(m_removedTargets);
    safeRelease(m_targetsToDrop);
    safeRelease(m_heldChildren);
    safeRelease(m_renderTextureCache);
    safeRelease(m_textureCache);
    safeRelease(m_lightSprites);
    safeRelease(m_walk);
}

// The guards let a second call keep existing lists. The three caches are not made here, because a
// return to the foreground drops them and lightTarget has to make them on demand anyway.
bool CCLightingNode::init()
{
    if (!Node::init()) return false;
    if (!m_targets) m_targets = new Array();
    if (!m_removingTargets) m_removingTargets = new Array();
    if (!m_removedTargets) m_removedTargets = new Array();
    if (!m_targetsToDrop) m_targetsToDrop = new Array();
    if (!m_heldChildren) m_heldChildren = new Array();
    if (!m_targetInfos) m_targetInfos = new Dictionary();
    if (!m_walk) m_walk = new Array();
    return true;
}

// ---- targets -------------------------------------------------------------------------------

void CCLightingNode::addTarget(Node* node)
{
    if (!node || !m_targets) return;
    if (!m_targets->containsObject(node)) m_targets->addObject(node);
    // Clears every stage of a pending removal. After removeTarget and addTarget with no update
    // between, the node is still in m_targets and its pulse runs on without a restart.
    m_removingTargets->removeObject(node);
    m_removedTargets->removeObject(node);
    m_targetsToDrop->removeObject(node);
}

void CCLightingNode::addTargetWithSize(Node* node, int width, int height)
{
    addTarget(node);
    if (!node || !m_targets || !m_targets->containsObject(node)) return;
    // This can create an info that has no light value yet, so lightTarget tests for the two
    // separately. Set the size before the first render, as the render texture is made from it
    // once.
    Dictionary* info = childDictionary(m_targetInfos, keyOf(node));
    info->setObject(Integer::create(width), kInfoWidth);
    info->setObject(Integer::create(height), kInfoHeight);
}

void CCLightingNode::removeTarget(Node* node)
{
    if (!node || !m_targets) return;
    // Two queues serve two moments: m_targetsToDrop shortens the target list at the end of an
    // update, while m_removingTargets passes through m_removedTargets to reach the pulse and info
    // clean-up.
    if (!m_removingTargets->containsObject(node)) m_removingTargets->addObject(node);
    if (!m_targetsToDrop->containsObject(node)) m_targetsToDrop->addObject(node);
}

void CCLightingNode::removeAllTargets()
{
    if (!m_targets) return;
    // removeTarget only fills the queues and leaves m_targets alone, so this walk is not
    // disturbed.
    for (Object* o : *m_targets) removeTarget(static_cast<Node*>(o));
}

bool CCLightingNode::isTarget(Node* node) const
{
    // A node waiting in m_removingTargets counts as gone although it is still in m_targets and
    // will be lit once more.
    return m_targets && m_targets->containsObject(node) && !m_removingTargets->containsObject(node);
}

void CCLightingNode::removeTargetPromptly(Node* node)
{
    if (!node || !m_targets) return;
    // The ID is read before the node leaves m_targets, which may hold the last reference to it.
    stopActionByTag(keyOf(node));
    m_targetInfos->removeObjectForKey(keyOf(node));
    m_targets->removeObject(node);
}

void CCLightingNode::removeAllTargetsPromptly()
{
    if (m_targets) m_targets->removeAllObjects();
}

float CCLightingNode::getLightValue(Node* target) const
{
    if (!target || !m_targetInfos) return -1;
    auto* info = objectForKeyAs<Dictionary>(m_targetInfos, keyOf(target));
    auto* light = objectForKeyAs<LightValue>(info, kInfoLightValue);
    // The pulse runs between 0 and the light opacity, so -1 cannot be mistaken for a dark moment
    // of it.
    return light ? light->getValue() : -1;
}

// ---- caches --------------------------------------------------------------------------------

void CCLightingNode::removeAllCachedDatas()
{
    if (m_renderTextureCache) m_renderTextureCache->removeAllObjects();
    if (m_textureCache) m_textureCache->removeAllObjects();
    if (!m_lightSprites) return;
    // The extra reference keeps the dictionary alive through the walk, even if detaching a light
    // leads to code that drops the member.
    Ref<Dictionary> sprites(m_lightSprites);
    for (const auto& perTarget : *sprites)
        for (const auto& e : *static_cast<Dictionary*>(perTarget.value)) {
            auto* light = static_cast<Node*>(e.value);
            light->stopAllActions();
            light->removeFromParentAndCleanup(true);
        }
    m_lightSprites->removeAllObjects();
}

void CCLightingNode::listenToForeground(Object*)
{
    // The GL objects behind every cached render texture belong to the old context.
    if (m_renderTextureCache)
        for (const auto& outer : *m_renderTextureCache)
            for (const auto& e : *static_cast<Dictionary*>(outer.value))
                if (auto* rt = dynamic_cast<CCRenderTextureExt*>(e.value)) rt->reset(nullptr, 0, 0);
    // The three go together: the silhouettes are the render textures' own textures, and the light
    // sprites show them. lightTarget and renderSprite test for null and make new ones.
    safeRelease(m_renderTextureCache);
    safeRelease(m_textureCache);
    safeRelease(m_lightSprites);
}

void CCLightingNode::useCCMask(bool flag) { g_useMask = flag; }

std::string CCLightingNode::textureKeyOf(Sprite* sprite)
{
    // Separated, so two frames never share a key (1, 23 and 12, 3 are different).
    const Rect& rect = sprite->getTextureRect();
    // Origin (10, 20), size 64 x 32, flipped only vertically gives "10_20_64_32_0_1". Fractions
    // are cut off. The texture is not part of the key; the outer cache level separates textures.
    const Size& size = sprite->getContentSize();
    char key[96];
    std::snprintf(key, sizeof key, "%d_%d_%d_%d_%s_%s", int(rect.origin.x), int(rect.origin.y), int(size.width),
                  int(size.height), sprite->isFlipX() ? "1" : "0", sprite->isFlipY() ? "1" : "0");
    return key;
}

Texture* CCLightingNode::getWhiteTexture() { return g_whiteTexture; }

// ---- update --------------------------------------------------------------------------------

void CCLightingNode::update(float)
{
    if (!m_targets) return;
    Ref<CCLightingNode> keep(this);  // delegates may let go of us
    g_useMask = false;

    // The old m_removedTargets are cleaned up before the new ones move in. A node removed before
    // update 1 is moved here, lit below and dropped at the end; update 2 stops its pulse and
    // forgets its info. In the other order it would lose its info in update 1, and lightTarget
    // would start a fresh pulse for it.
    if (m_targetInfos->count() > 0) {
        for (Object* o : *m_removedTargets) {
            stopActionByTag(keyOf(o));
            m_targetInfos->removeObjectForKey(keyOf(o));
        }
        m_removedTargets->removeAllObjects();
        for (Object* o : *m_removingTargets)
            if (!m_removedTargets->containsObject(o)) m_removedTargets->addObject(o);
        m_removingTargets->removeAllObjects();
    }

    if (!m_targets->empty()) {
        m_walk->addObjectsFromArray(m_targets);
        for (Object* o : *m_walk) lightTarget(static_cast<Node*>(o));
        m_walk->removeAllObjects();
    }

    // Runs after the lighting, so nodes that delegates queued during the walk leave in this same
    // update.
    for (Object* o : *m_targetsToDrop) m_targets->removeObject(o);
    m_targetsToDrop->removeAllObjects();
}

void CCLightingNode::startPulse(Node* target, Dictionary* info)
{
    auto* light = new LightValue(0);
    info->setObject(light, kInfoLightValue);
    // Gives up the creation reference; the info dictionary now keeps the value alive.
    light->release();
    const int tag = keyOf(target);
    // Leaves at most one action under this ID, which lightTarget relies on when it looks the pulse
    // up by tag.
    stopActionByTag(tag);
    // The light value owns the memory the tweens write to, so they hold it.
    float* value = &light->getValuePassByRef();
    // One cycle takes two seconds at speed 1: with the default opacity, 200 down to 0 in the first
    // and back up in the second. The opacity is read here once, for the whole life of the pulse.
    auto* down = EaseInOut::create(tavishe::CCUpdateDataFloatInterval::create(1, light, value, m_lightOpacity, 0), 2);
    auto* up = EaseInOut::create(tavishe::CCUpdateDataFloatInterval::create(1, light, value, 0, m_lightOpacity), 2);
    Speed* pulse = Speed::create(RepeatForever::create(Sequence::createWithTwoActions(down, up)), 1);
    pulse->setTag(tag);
    runAction(pulse);
}

void CCLightingNode::lightTarget(Node* target)
{
    // Delegates called below may release the target, its info or the silhouette, so each is held
    // until the end.
    Ref<Node> keepTarget(target);
    const int id = keyOf(target);
    auto* info = objectForKeyAs<Dictionary>(m_targetInfos, id);
    if (!info) {
        info = Dictionary::create();
        m_targetInfos->setObject(info, id);
    }
    Ref<Dictionary> keepInfo(info);
    if (!objectForKeyAs<LightValue>(info, kInfoLightValue)) startPulse(target, info);
    Ref<LightValue> light(static_cast<LightValue*>(info->objectForKey(kInfoLightValue)));
    // Set on every update, so a new time scale reaches pulses already running. A scale of 2 gives
    // speed 0.5 and a cycle of four seconds; 0 would divide by zero and counts as 1.
    if (auto* speed = dynamic_cast<Speed*>(getActionByTag(id))) speed->setSpeed(m_timeScale == 0 ? 1.f : 1.f / m_timeScale);

    // World size over size in the parent gives the ancestors' scale. A target of scale 1.5 that is
    // 150 wide in its parent and 300 in the world gets a light of scale 1.5 * 300 / 150 = 3. A
    // zero width or height has no ratio, so the target's own scale is used.
    const Rect world = tavishe::getNodeWorldRect(target, nullptr);
    const Rect box = target->boundingBox();

    ensureWhite();
    if (!m_renderTextureCache) m_renderTextureCache = new Dictionary();
    if (!m_lightSprites) m_lightSprites = new Dictionary();

    auto* sprite = dynamic_cast<Sprite*>(target);
    // A sprite without a picture is lit like any other node, through its children.
    Texture* silhouette = sprite && sprite->getTexture() ? renderSprite(sprite) : renderNode(target, info);
    // Tested again because a delegate called during the render may have had the caches dropped.
    if (!silhouette || !m_lightSprites) return;
    Ref<Texture> keepSilhouette(silhouette);

    // One light sprite per target and silhouette: an animated sprite collects one for each frame
    // shown, and targets sharing a silhouette still have their own.
    Dictionary* perTarget = childDictionary(m_lightSprites, id);
    auto* lightSprite = objectForKeyAs<Sprite>(perTarget, keyOf(silhouette));
    if (!lightSprite) {
        lightSprite = Sprite::createWithTexture(silhouette);
        perTarget->setObject(lightSprite, keyOf(silhouette));
    }
    Ref<Sprite> keepLight(lightSprite);
    // The light may still hang where the last update put it. Without a parent it can be added
    // anywhere, and the test after the delegate call tells whether it was.
    if (lightSprite->getParent()) lightSprite->removeFromParentAndCleanup(false);

    lightSprite->setAnchorPoint(target->getAnchorPoint());
    lightSprite->setPosition(target->getPosition());
    lightSprite->setRotationX(target->getRotationX());
    lightSprite->setRotationY(target->getRotationY());
    lightSprite->setSkewX(target->getSkewX());
    lightSprite->setSkewY(target->getSkewY());
    // The ancestors' scale comes along.
    lightSprite->setScaleX(box.size.width != 0 ? target->getScaleX() * world.size.width / box.size.width
                                               : target->getScaleX());
    lightSprite->setScaleY(box.size.height != 0 ? target->getScaleY() * world.size.height / box.size.height
                                                : target->getScaleY());
    // Cut to a whole number and wrapped, not clamped: 199.6 gives 199, but 256 would give 0, so
    // the light opacity belongs within 0 to 255.
    lightSprite->setOpacity(uint8_t(int(light->getValue()) & 0xff));

    // Called once everything is set, so the delegate can still override position, scale or
    // opacity.
    if (m_delegate) m_delegate->ccLightingNodeSpriteCreated(this, lightSprite, target);
    // Shown for about one frame; the next update shows it again.
    if (lightSprite->getParent())
        lightSprite->runAction(Sequence::createWithTwoActions(DelayTime::create(0.01f), RemoveSelf::create(false)));
}

// A cached silhouette returns at once, without drawing and without the delegate's render calls. A
// new frame or flip changes the key and so leads to a new render.
Texture* CCLightingNode::renderSprite(Sprite* sprite)
{
    if (!m_textureCache) m_textureCache = new Dictionary();
    const int textureId = keyOf(sprite->getTexture());
    // Taken before the drawing flips the sprite, since the flips are part of the key.
    const std::string key = textureKeyOf(sprite);

    if (auto* known = objectForKeyAs<Dictionary>(m_textureCache, textureId))
        if (auto* silhouette = objectForKeyAs<Texture>(known, key)) return silhouette;

    // Kept apart from the silhouette cache: with caching switched off the same render texture is
    // found here again and only redrawn.
    Dictionary* targets = childDictionary(m_renderTextureCache, textureId);
    auto* rt = objectForKeyAs<CCRenderTextureExt>(targets, key);
    if (!rt) {
        const Size cs = sprite->getContentSize();
        // Render textures hold RGBA 8888 or RGB 888.
        const PixelFormat format =
            sprite->getTexture()->getPixelFormat() == PixelFormat::RGB888 ? PixelFormat::RGB888 : PixelFormat::RGBA8888;
        rt = createAutoreleased<CCRenderTextureExt>(&CCRenderTextureExt::initWithWidthAndHeight, int(cs.width),
                                                    int(cs.height), format, 0);
        if (!rt) return nullptr;
        targets->setObject(rt, key);
    }
    Ref<CCRenderTextureExt> keepRt(rt);

    // Pixels the sprite does not cover stay white with alpha 0, and drawWhite leaves them so.
    rt->beginWithClear(1, 1, 1, 0, 1);
    if (m_delegate) m_delegate->ccLightingNodePreRender(this, sprite);
    if (!(m_delegate && m_delegate->ccLightingNodeRendering(this, sprite, rt))) {
        // The sprite alone, at the origin, upside down (as render textures keep their rows).
        const bool flipY = sprite->isFlipY();
        Pose pose;
        pose.save(sprite);
        const uint8_t opacity = sprite->getOpacity();
        const unsigned order = sprite->getOrderOfArrival();
        SpriteBatchNode* batch = sprite->getBatchNode();
        TextureAtlas* atlas = sprite->getTextureAtlas();
        const unsigned atlasIndex = sprite->getAtlasIndex();

        // Takes the children out of the visit, so the silhouette shows this sprite only.
        moveChildren(sprite, m_heldChildren);
        Pose::neutral(sprite, 1, 1);
        sprite->setAnchorPoint(Point());
        sprite->setPosition(Point());
        // A half-faded target would otherwise leave a half-faded silhouette in the cache; the
        // pulse alone shall set the light's strength.
        sprite->setOpacity(255);
        // Without atlas and batch the sprite draws itself; as part of a batch it would be left to
        // the batch node.
        sprite->setTextureAtlas(nullptr);
        if (batch) sprite->setBatchNode(nullptr);
        // A flip mirrors within the sprite's own rectangle. A scale of -1 would mirror about the
        // origin, where the anchor now lies, and draw outside the texture.
        sprite->setFlipY(!flipY);

        sprite->visit();
        drawWhite();

        sprite->setFlipY(flipY);
        // The batch goes back first, so that the saved atlas and index are written last and stand
        // whatever setBatchNode sets.
        if (batch) sprite->setBatchNode(batch);
        sprite->setTextureAtlas(atlas);
        sprite->setAtlasIndex(atlasIndex);
        restoreOrder(sprite, order);
        sprite->setOpacity(opacity);
        pose.restore(sprite);
        giveChildrenBack(sprite, m_heldChildren);
    }
    rt->end();

    Texture* silhouette = rt->getSprite()->getTexture();
    silhouette->setAntiAliasTexParameters();
    // The cache is tested again because a delegate may have had it dropped during the render.
    if (m_cacheEnable && m_textureCache) childDictionary(m_textureCache, textureId)->setObject(silhouette, key);
    if (m_delegate) m_delegate->ccLightingNodePostRender(this, sprite, silhouette);
    return silhouette;
}

// Keeps the render texture but no finished silhouette: the node is drawn on every call, so moving
// or changing children show up. The texture object stays the same, and with it the target's light
// sprite.
Texture* CCLightingNode::renderNode(Node* node, Dictionary* info)
{
    const int id = keyOf(node);
    int width = int(node->getContentSize().width), height = int(node->getContentSize().height);
    auto* storedW = objectForKeyAs<Integer>(info, kInfoWidth);
    auto* storedH = objectForKeyAs<Integer>(info, kInfoHeight);
    // A stored size counts only when both halves are there.
    if (storedW && storedH) {
        width = storedW->getValue();
        height = storedH->getValue();
    }

    // Made once per target: later size changes do not resize it.
    Dictionary* targets = childDictionary(m_renderTextureCache, id);
    // The target's ID is the key on both levels, which gives these entries the same shape as those
    // of sprites, so listenToForeground can walk them all alike.
    auto* rt = objectForKeyAs<CCRenderTextureExt>(targets, id);
    if (!rt) {
        rt = createAutoreleased<CCRenderTextureExt>(&CCRenderTextureExt::initWithWidthAndHeight, width, height,
                                                    PixelFormat::RGBA8888, 0);
        if (!rt) return nullptr;
        targets->setObject(rt, id);
    }
    Ref<CCRenderTextureExt> keepRt(rt);

    rt->beginWithClear(1, 1, 1, 0);
    if (m_delegate) m_delegate->ccLightingNodePreRender(this, node);
    if (!(m_delegate && m_delegate->ccLightingNodeRendering(this, node, rt))) {
        Pose pose;
        pose.save(node);
        const unsigned order = node->getOrderOfArrival();
        const bool ignoreAnchor = node->isIgnoreAnchorPointForPosition();
        // Centred and upside down, as render textures keep their rows.
        Pose::neutral(node, 1, -1);
        // With the anchor in the middle, the vertical mirroring turns the node about its centre
        // and keeps it inside the texture.
        node->setAnchorPoint(Point(0.5f, 0.5f));
        node->setPosition(Point(float(width / 2), float(height / 2)));
        // While the flag is set the anchor does not shift the node, and it would sit off centre.
        node->ignoreAnchorPointForPosition(false);

        auto* armature = dynamic_cast<Armature*>(node);
        if (armature && armature->getBatchNode())
            drawArmatureThroughBatch(armature, height);
        else {
            node->visit();
            drawWhite();
        }

        restoreOrder(node, order);
        node->ignoreAnchorPointForPosition(ignoreAnchor);
        pose.restore(node);
    }
    rt->end();

    Texture* silhouette = rt->getSprite()->getTexture();
    silhouette->setAntiAliasTexParameters();
    if (m_delegate) m_delegate->ccLightingNodePostRender(this, node, silhouette);
    return silhouette;
}

// Needs an armature that has a batch node, and an open render texture. It replaces the pose
// renderNode has set and returns to that pose, not to the one the target has in the scene.
void CCLightingNode::drawArmatureThroughBatch(Node* node, int height)
{
    auto* armature = static_cast<Armature*>(node);
    Node* batch = armature->getBatchNode();
    Ref<Node> keepBatch(batch);
    Pose batchPose;
    batchPose.save(batch);
    Pose::neutral(batch, 1, 1);
    batch->setAnchorPoint(Point());
    batch->setPosition(Point());

    // Only the armature stays in the batch for the moment.
    Array* children = batch->getChildren();
    // The armature is itself among the children held here.
    g_armatureBatchChildren->addObjectsFromArray(children);
    children->removeAllObjects();
    children->addObject(armature);

    Pose armaturePose;
    armaturePose.save(armature);
    Pose::neutral(armature, 1, -1);
    armature->setAnchorPoint(Point());
    // Anchored at its corner and mirrored, the armature needs lifting by the full height: with
    // height 100, y = 30 lands on 70 and y = 0 on 100.
    armature->setPosition(Point(0, float(height)));
    // Zero elapsed time lets the armature take up the new pose without moving its animation on.
    armature->update(0);
    batch->visit();
    drawWhite();

    // Emptied first, because the held list already contains the armature and it would otherwise be
    // in the batch twice.
    children->removeAllObjects();
    children->addObjectsFromArray(g_armatureBatchChildren);
    g_armatureBatchChildren->removeAllObjects();
    armaturePose.restore(armature);
    armature->updateTransform();
    armature->update(0);
    batchPose.restore(batch);
}
