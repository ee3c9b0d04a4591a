#pragma once
// Makes chosen nodes glow. Every update renders a white silhouette of each target into an
// off-screen texture and hands a sprite of it (the light sprite) to the delegate, which lays
// it over the target; the light sprite's opacity pulses between lightOpacity and 0. The node
// draws nothing itself: its owner schedules its update or calls update(dt).
//
// Caches: sprite targets keep one render texture and one silhouette per (texture, texture
// rect, content size, flips); other targets one render texture each. Coming back to the
// foreground drops every cache; the next update builds them again.

#include <string>

#include "engine/nodes/Node.h"
#include "library/render/CCRenderTextureExt.h"

namespace engine {
class Array;
class Dictionary;
class RenderTexture;
class Sprite;
class Texture;
}  // namespace engine

class CCLightingNode;

class CCLightingNodeDelegate {
public:
    virtual ~CCLightingNodeDelegate() = default;
    // Before a target is rendered.
    virtual void ccLightingNodePreRender(CCLightingNode*, engine::Node*) {}
    // Between the render texture's begin and end: true after drawing the target yourself
    // skips the node's own drawing.
    virtual bool ccLightingNodeRendering(CCLightingNode*, engine::Node*, engine::RenderTexture*) { return false; }
    // After the render texture ended.
    virtual void ccLightingNodePostRender(CCLightingNode*, engine::Node*, engine::Texture*) {}
    // Put the light sprite where it shall be seen. Once it has a parent it removes itself
    // again after about one frame; the next update shows it anew.
    virtual void ccLightingNodeSpriteCreated(CCLightingNode* lightingNode, engine::Sprite* lightSprite,
                                             engine::Node* target) = 0;
};

class CCLightingNode : public engine::Node {
public:
    // The render texture behind each silhouette. The engine does not keep its pixels
    // around a pause; the highlight node renders again instead.
    class CCRenderTextureExt : public ::CCRenderTextureExt {
    public:
        // The texture (and copy) re-created from `data` (RGBA 8888, width x height); an empty
        // size only forgets the GL objects of a lost context.
        void reset(const void* data, int width, int height) { resetWithData(data, width, height); }
    };

    // Keys of a target's entry in the info dictionary.
    enum InfoKey { kInfoLightValue = 1, kInfoWidth = 2, kInfoHeight = 3 };

    // Observes "event_come_to_foreground". Then init().
    CCLightingNode();
    ~CCLightingNode() override;
    bool init() override;

    void update(float dt) override;
    // The node and its children are never drawn.
    void draw() override {}
    void visit() override {}

    // Null does nothing; a pending removal is cancelled.
    void addTarget(engine::Node* node);
    // The size replaces the content size of a target that is not a sprite.
    void addTargetWithSize(engine::Node* node, int width, int height);
    // Takes effect over the next two updates: the next one still lights it and drops it
    // from the targets, the one after stops its pulse and forgets its light value.
    void removeTarget(engine::Node* node);
    void removeAllTargets();
    bool isTarget(engine::Node* node) const;
    // At once: pulse stopped, light value forgotten, out of the targets.
    void removeTargetPromptly(engine::Node* node);
    // Empties the targets only; pulses and light values stay.
    void removeAllTargetsPromptly();
    // Empties the render texture and silhouette caches; stops and detaches every light sprite.
    void removeAllCachedDatas();
    // "event_come_to_foreground": every cached render texture forgets its GL objects and the
    // caches go; the next update renders every target afresh.
    void listenToForeground(engine::Object* sender = nullptr);
    // A switch shared by every highlight node, cleared at the start of each update. This
    // implementation offers no second look, so it changes nothing.
    static void useCCMask(bool flag);

    virtual bool getCacheEnable() const { return m_cacheEnable; }
    virtual void setCacheEnable(bool enable) { m_cacheEnable = enable; }
    virtual float getLightOpacity() const { return m_lightOpacity; }
    // Affects pulses that start later.
    virtual void setLightOpacity(float opacity) { m_lightOpacity = opacity; }
    virtual float getTimeScale() const { return m_timeScale; }
    // The pulse runs at speed 1 / timeScale (0 counts as 1).
    virtual void setTimeScale(float scale) { m_timeScale = scale; }
    virtual CCLightingNodeDelegate* getDelegate() const { return m_delegate; }
    // Not retained.
    virtual void setDelegate(CCLightingNodeDelegate* delegate) { m_delegate = delegate; }

    // Read access for tests and tools.
    engine::Array* getTargets() const { return m_targets; }
    engine::Dictionary* getTargetInfos() const { return m_targetInfos; }
    // The light value of a target, or -1 when it has none.
    float getLightValue(engine::Node* target) const;
    engine::Dictionary* getRenderTextureCache() const { return m_renderTextureCache; }
    engine::Dictionary* getTextureCache() const { return m_textureCache; }
    engine::Dictionary* getLightSprites() const { return m_lightSprites; }
    // The key under which a sprite target's silhouette is cached.
    static std::string textureKeyOf(engine::Sprite* sprite);
    // The shared white 1 x 1 texture (white, alpha 0) and the sprite that draws it; made by
    // the first update.
    static engine::Texture* getWhiteTexture();

private:
    void lightTarget(engine::Node* target);
    engine::Texture* renderSprite(engine::Sprite* sprite);
    engine::Texture* renderNode(engine::Node* node, engine::Dictionary* info);
    void drawArmatureThroughBatch(engine::Node* armature, int height);
    void startPulse(engine::Node* target, engine::Dictionary* info);

    engine::Array* m_targets = nullptr;
    engine::Dictionary* m_targetInfos = nullptr;
    engine::Array* m_removingTargets = nullptr;
    engine::Array* m_removedTargets = nullptr;
    engine::Array* m_targetsToDrop = nullptr;
    engine::Array* m_heldChildren = nullptr;
    engine::Dictionary* m_renderTextureCache = nullptr;
    engine::Dictionary* m_textureCache = nullptr;
    engine::Dictionary* m_lightSprites = nullptr;
    bool m_cacheEnable = true;
    float m_lightOpacity = 200;
    float m_timeScale = 1;
    CCLightingNodeDelegate* m_delegate = nullptr;
    // The targets as one update found them: delegates may change the list meanwhile.
    engine::Array* m_walk = nullptr;
};
