#pragma once
// Free helpers the scenes and popups share: text and format helpers, a random colour and a
// rainbow tint, build and device switches, TMX tileset and object-group readers, the eight
// elastic slide animations of popups, icon and outline sprites, and queries on the stack of
// popups on screen. GL thread only.

#include "engine/base/Geometry.h"

namespace engine {
class Array;
class Node;
class Sprite;
class String;
class TMXObjectGroup;
class TMXTiledMap;
class Sequence;
class ActionEase;
}  // namespace engine

namespace tavishe {
class CCMask;
class SimplePopup;
}  // namespace tavishe

// ---- text ----------------------------------------------------------------------------------

// A new autoreleased string: every occurrence of `search` replaced; text brought in by the
// replacement is not searched again. `search` must not be empty.
engine::String* replaceString(engine::String* text, engine::String* search, engine::String* replacement);
// "%<width>d" for the printed width of n (a minus sign counts): 123 gives "%3d".
// The text belongs to an autoreleased string, valid until the pool drains.
const char* getStringFormatInt(int n);
// "%d" below two characters, else as getStringFormatInt.
const char* getStringFormatUInt(unsigned n);

// ---- colour and tint -----------------------------------------------------------------------

// Three lrand48 draws: red, green, blue.
engine::Color3B colorAtRandom();
// Seven tints of `stepDuration` each: red, green, blue, cyan, yellow, magenta, white; once.
engine::Sequence* createRainbowAction(float stepDuration);

// ---- build and device switches -------------------------------------------------------------

bool isAppIsPending();
// Test code only: the answer isAppIsPending gives until the next reset between tests.
void setAppIsPendingForTests(bool pending);
bool isShortDevice();
// An Android SDK level is known (sdkIntAndroid) and below 11.
bool isLowSpecDevice();

// ---- tile maps -----------------------------------------------------------------------------

// The map's user object when it is a string, else the fallback.
const char* getTmxFilenameForMap(engine::TMXTiledMap* map, const char* fallback);
// One dictionary per tileset of the TMX file, in document order, with "firstgid", "tilewidth",
// "tileheight", "sourcewidth", "sourceheight" (integers) and "name", "source" (strings).
// The array carries one reference owned by the caller; null when the file can't be read or has
// no tileset.
engine::Array* readTilesetInfo(const char* path);
// The first object group of that exact name, or null.
engine::TMXObjectGroup* findObjectGroup(engine::Array* groups, const char* name);

// ---- popup slides --------------------------------------------------------------------------
// Elastic (period 1) moves for SimplePopup::show and dismiss; the caller places the popup at
// its start first. BM: bottom to middle, MB: middle to bottom, and so on.

engine::ActionEase* createPopupShowActionBM(engine::Node* popup);
engine::ActionEase* createPopupDismissActionMB(engine::Node* popup);
engine::ActionEase* createPopupShowActionTM(engine::Node* popup);
engine::ActionEase* createPopupDismissActionMT(engine::Node* popup);
engine::ActionEase* createPopupShowActionLM(engine::Node* popup);
engine::ActionEase* createPopupDismissActionML(engine::Node* popup);
engine::ActionEase* createPopupShowActionRM(engine::Node* popup);
engine::ActionEase* createPopupDismissActionMR(engine::Node* popup);

// ---- icon and outline sprites --------------------------------------------------------------

// The picture cut to the shape of "tomodachi_waku.png" stretched over it; one reference owned
// by the caller.
tavishe::CCMask* createRoundedRectSprite(engine::Sprite* picture);
// The frame "tomodachi_waku.png" with the cut picture inside it; one reference owned by the
// caller.
engine::Sprite* createIconSprite(engine::Sprite* picture);
// A solid silhouette of the sprite grown by `width` on every side, in `color`; autoreleased.
tavishe::CCMask* createOutLineNode(engine::Sprite* sprite, float width, const engine::Color3B& color);

// ---- the stack of popups -------------------------------------------------------------------

// Popups among the node and its descendants; 0 for null.
unsigned getAddedPopupCount(engine::Node* node);
// Under the running scene's first child, in tree order: the last popup that had a greater
// z-order, or failing that a later creation, than the candidate before it; null without one.
tavishe::SimplePopup* getRootPopup();
// False as soon as another popup there has a greater z-order or, failing that, was created
// later; true otherwise (also with nothing on screen).
bool isRootPopup(tavishe::SimplePopup* popup);
