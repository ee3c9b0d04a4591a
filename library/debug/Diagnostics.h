#pragma once
// Developer aids: a node's class path, and walks that look for the sprites using a texture or
// a sprite frame (entry points for stepping through a scene; they report nothing).

#include <string>

namespace engine {
class Dictionary;
class Node;
class Sprite;
class SpriteFrame;
class Texture;
}  // namespace engine

namespace tavishe {

// Class names from the root down to the node, "/" between them; the engine's namespace is
// left out, others stay.
std::string getClassNameWithParentsName(engine::Node* node);

// When the sprite shows the texture: its key in the texture dictionary and the file name in it.
void checkTextureReference(engine::Texture* texture, engine::Sprite* sprite, engine::Dictionary* textures);
// The node and its descendants; a null dictionary means a snapshot of the texture cache.
void checkTextureReferenceAllChildren(engine::Texture* texture, engine::Node* node, engine::Dictionary* textures);
// Every texture of the cache against the subtree.
void checkAllTexturesReference(engine::Node* node);
// Asks every sprite of the subtree whether it shows the frame.
void checkSpriteFrameReferenceAllChildren(const char* sheet, engine::SpriteFrame* frame, const std::string& frameName,
                                          engine::Node* node);
// Every frame of a sprite-sheet property list (formats 0 to 3) whose texture is cached.
void checkAllSpriteFramesReference(const char* sheet, engine::Node* node);

}  // namespace tavishe
