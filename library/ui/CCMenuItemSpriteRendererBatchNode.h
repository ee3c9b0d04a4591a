#pragma once
// A sprite menu item whose pictures are children of a sprite batch node instead of the item,
// so that many buttons draw in one batch. The caller positions the pictures.

#include "engine/menus/MenuItem.h"

namespace engine {
class SpriteBatchNode;
}

namespace tavishe {

class CCMenuItemSpriteRendererBatchNode : public engine::MenuItemSprite {
public:
    enum { kNormalTag = 1, kSelectedTag = 2, kDisabledTag = 3 };

    // Null without a batch node to hold the pictures.
    static CCMenuItemSpriteRendererBatchNode* create(engine::Node* normal, engine::Node* selected,
                                                     engine::Node* disabled, engine::Object* target,
                                                     engine::SelMenu selector, engine::SpriteBatchNode* batchNode);
    static CCMenuItemSpriteRendererBatchNode* create(engine::Node* normal, engine::Node* selected,
                                                     engine::Object* target, engine::SelMenu selector,
                                                     engine::SpriteBatchNode* batchNode);
    static CCMenuItemSpriteRendererBatchNode* create(engine::Node* normal, engine::Node* selected,
                                                     engine::Node* disabled, engine::SpriteBatchNode* batchNode);
    ~CCMenuItemSpriteRendererBatchNode() override;

    using engine::MenuItemSprite::initWithNormalSprite;
    virtual bool initWithNormalSprite(engine::Node* normal, engine::Node* selected, engine::Node* disabled,
                                      engine::Object* target, engine::SelMenu selector,
                                      engine::SpriteBatchNode* batchNode);

    // Each adds the new picture to the batch node (z 0, tag 1, 2 or 3, anchor centre) and
    // takes the previous one of its role out of it. The item's current normal picture, or
    // the role's current picture, is ignored.
    engine::Node* getNormalImage() const override { return m_normalImage; }
    void setNormalImage(engine::Node* image) override;
    engine::Node* getSelectedImage() const override { return m_selectedImage; }
    void setSelectedImage(engine::Node* image) override;
    engine::Node* getDisabledImage() const override { return m_disabledImage; }
    void setDisabledImage(engine::Node* image) override;

    engine::SpriteBatchNode* getBatchNode() const { return m_batchNode; }

private:
    void replacePicture(engine::Node*& slot, engine::Node* image, int tag);

    engine::SpriteBatchNode* m_batchNode = nullptr;  // not retained
};

}  // namespace tavishe
