/*
 * Keeps a menu item's pictures as children of a sprite batch node while the item holds its own
 * reference to each. The create overloads all end in the six-argument init, which stores the batch
 * node before the base class sets up the pictures. Each setter turns away pictures it must not
 * add, lets replacePicture swap the child and the reference, then refreshes which picture shows.
 * The batch node itself is not retained, so it must outlive the use of the setters.
 */
#include "library/ui/CCMenuItemSpriteRendererBatchNode.h"

#include "engine/sprites/SpriteBatchNode.h"

using namespace engine;

namespace tavishe {

CCMenuItemSpriteRendererBatchNode* CCMenuItemSpriteRendererBatchNode::create(Node* normal, Node* selected,
                                                                             Node* disabled, Object* target,
                                                                             SelMenu selector,
                                                                             SpriteBatchNode* batchNode)
{
    return createAutoreleased<CCMenuItemSpriteRendererBatchNode>([&](CCMenuItemSpriteRendererBatchNode* item) {
        return item->initWithNormalSprite(normal, selected, disabled, target, selector, batchNode);
    });
}

CCMenuItemSpriteRendererBatchNode* CCMenuItemSpriteRendererBatchNode::create(Node* normal, Node* selected,
                                                                             Object* target, SelMenu selector,
                                                                             SpriteBatchNode* batchNode)
{
    return create(normal, selected, nullptr, target, selector, batchNode);
}

CCMenuItemSpriteRendererBatchNode* CCMenuItemSpriteRendererBatchNode::create(Node* normal, Node* selected,
                                                                             Node* disabled,
                                                                             SpriteBatchNode* batchNode)
{
    return create(normal, selected, disabled, nullptr, nullptr, batchNode);
}

CCMenuItemSpriteRendererBatchNode::~CCMenuItemSpriteRendererBatchNode()
{
    // The pictures stay in the batch node; the item only lets go of them.
    safeRelease(m_normalImage);
    safeRelease(m_selectedImage);
    safeRelease(m_disabledImage);
}

bool CCMenuItemSpriteRendererBatchNode::initWithNormalSprite(Node* normal, Node* selected, Node* disabled,
                                                             Object* target, SelMenu selector,
                                                             SpriteBatchNode* batchNode)
{
    // Without a batch node the pictures would belong to nobody.
    if (!batchNode) return false;
    // Must come before the base init: the setters return at once while this is null, so a picture
    // set earlier would be dropped.
    m_batchNode = batchNode;
    return MenuItemSprite::initWithNormalSprite(normal, selected, disabled, target, selector);
}

// Works on the member itself through the reference, so one routine serves the three roles. The
// image must differ from the slot's current picture, or it would be added a second time and then
// removed; the setters check this first. A null image just empties the slot.
void CCMenuItemSpriteRendererBatchNode::replacePicture(Node*& slot, Node* image, int tag)
{
    if (image) {
        m_batchNode->addChild(image, 0, tag);
        image->setAnchorPoint(Point(0.5f, 0.5f));
    }
    // Held by the item too, so a batch node emptied behind its back leaves no dangling picture.
    Node* previous = slot;
    slot = image;
    safeRetain(image);
    if (previous) {
        // The previous picture may have been taken out or given to another parent meanwhile, and
        // is then left where it is. The item's reference keeps it valid through the removal, so
        // release comes last.
        if (previous->getParent() == m_batchNode) m_batchNode->removeChild(previous, true);
        previous->release();
    }
}

void CCMenuItemSpriteRendererBatchNode::setNormalImage(Node* image)
{
    if (!m_batchNode || image == m_normalImage) return;
    replacePicture(m_normalImage, image, kNormalTag);
    // The item takes its size from the normal picture alone; clearing that picture keeps the last
    // size.
    if (image) setContentSize(image->getContentSize());
    updateImagesVisibility();
}

void CCMenuItemSpriteRendererBatchNode::setSelectedImage(Node* image)
{
    // The normal picture is already a child of the batch node, so it cannot be added again under
    // the selected role.
    if (!m_batchNode || image == m_normalImage || image == m_selectedImage) return;
    replacePicture(m_selectedImage, image, kSelectedTag);
    updateImagesVisibility();
}

void CCMenuItemSpriteRendererBatchNode::setDisabledImage(Node* image)
{
    if (!m_batchNode || image == m_normalImage || image == m_disabledImage) return;
    replacePicture(m_disabledImage, image, kDisabledTag);
    updateImagesVisibility();
}

}  // namespace tavishe
