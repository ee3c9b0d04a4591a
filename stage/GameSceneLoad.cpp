// Loading a stage's board: the tile map and its frame, the cat pieces of the piece layers, the
// stage header, the observers, the preloads and the stage's life.

#include <string>
#include <vector>

#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/SceneFlow.h"
#include "core/overlay/NotificationNode.h"
#include "core/sound/SoundManager.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Log.h"
#include "engine/data/UserDefault.h"
#include "engine/director/Director.h"
#include "engine/events/NotificationCenter.h"
#include "engine/nodes/Layer.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXLayer.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "library/actions/DataUpdateActions.h"
#include "library/effects/CCLightingNode.h"
#include "library/tilemap/TMXUtils.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"
#include "library/values/CCValue.h"
#include "library/views/CCScrollViewPinch.h"
#include "stage/BoardTables.h"
#include "stage/GameScene.h"
#include "stage/TileGroup.h"

using namespace engine;
using tavishe::CCPScaleUtil;
using BoxedRect = tavishe::CCValue<Rect>;

// Where the held piece stood when its drag began (the moves set it, the goal reads it).
Point dragStartPoint;

namespace {

// What the item and warp layers of the board being loaded hold; read by the preloads only.
unsigned boardFeatureFlags = 0;

// One bit each, so the findings of several layers can be ORed into one value and tested
// separately.
constexpr unsigned kFeatureBox = 1, kFeatureBed = 2, kFeatureMouse = 4, kFeatureSharpener = 8, kFeatureFish = 16,
                   kFeatureWarp = 32;

// Matches the whole name. An unknown or empty name gives 0, which leaves the flags unchanged when
// ORed in.
unsigned featureBit(const std::string& name)
{
    if (name == "box") return kFeatureBox;
    if (name == "bed") return kFeatureBed;
    if (name == "mouse") return kFeatureMouse;
    if (name == "sharpener") return kFeatureSharpener;
    if (name == "fish") return kFeatureFish;
    return 0;
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Turns a map-wide tile id into the tileset's own number, counted from 1. With a first id of 17,
// id 17 gives 1 and id 20 gives 4, while the empty cell's 0 gives -16. The casts to a signed type
// matter: callers take 0 or less as "no tile of this set", and unsigned arithmetic would wrap to a
// huge number instead.
long localIndex(uint32_t gid, const TMXTilesetInfo* tileset)
{
    return static_cast<long>(gid) - static_cast<long>(tileset->getFirstGid()) + 1;
}

// Left is the answer for a missing name and for an unknown one as well as for "left".
TileGroup_DefaultDirection facingNamed(const String* name)
{
    if (!name) return TileGroup_DefaultDirection_Left;
    if (name->str() == "right") return TileGroup_DefaultDirection_Right;
    if (name->str() == "up") return TileGroup_DefaultDirection_Up;
    if (name->str() == "down") return TileGroup_DefaultDirection_Down;
    return TileGroup_DefaultDirection_Left;
}

// The next cell of a walk in a search direction (y grows downward).
Point stepCell(const Point& cell, int direction)
{
    // 0 is left, 1 right, 2 down and the rest up. buildTileGroupsFromLayer relies on 0 and 1 being
    // the horizontal ones.
    switch (direction) {
    case 0: return Point(cell.x - 1, cell.y);
    case 1: return Point(cell.x + 1, cell.y);
    case 2: return Point(cell.x, cell.y + 1);
    default: return Point(cell.x, cell.y - 1);
    }
}

// A missing key and a value that isn't a string both come back as an empty string, so callers
// can't tell the two apart from an empty entry.
std::string stringAt(Dictionary* dict, const std::string& key)
{
    const String* text = objectForKeyAs<const String>(dict, key);
    return text ? text->str() : std::string();
}

// A frame of the named image at the rectangle; null (with a log line) when either is missing.
SpriteFrame* frameOf(const std::string& image, const BoxedRect* rect, const std::string& piece)
{
    // An empty name never reaches the texture cache; it ends in the log line and a null frame.
    Texture* texture = image.empty() ? nullptr : TextureCache::getInstance()->addImage(image);
    if (!texture || !rect) {
        devLog("cat piece %s: no picture \"%s\"", piece.c_str(), image.c_str());
        return nullptr;
    }
    return SpriteFrame::createWithTexture(texture, rect->getValue());
}

// The first entry of `dict`, in its order, whose key contains `part` (an empty part: the first).
Dictionary* firstEntryContaining(Dictionary* dict, const std::string& part, std::string* key = nullptr)
{
    if (!dict) return nullptr;
    for (const Dictionary::Entry& e : *dict) {
        if (!part.empty() && e.strKey.find(part) == std::string::npos) continue;
        if (key) *key = e.strKey;
        // The first matching key settles the search even if its value is no dictionary: the result
        // is then null, though the key has been handed out.
        return dynamic_cast<Dictionary*>(e.value);
    }
    return nullptr;
}

}  // namespace

// Builds the board in a fixed order. The stage type and the counters come before drawUI, which
// reads them; drawUI comes before finishTileGroups, which fills the header's cat; and the goal
// total is taken only after finishTileGroups has dropped the pieces it can't draw.
void GameScene::loadData()
{
    const int stage = static_cast<int>(lastSelectedStageTag->getValue());
    UserDefault::getInstance()->setIntegerForKey("lastPlayedStageNo", stage);
    UserDefault::getInstance()->flush();
    NotificationCenter* nc = NotificationCenter::getInstance();
    nc->postNotification("update_debug_info");

    // A retry from the settings keeps the tune that plays.
    if (!(isRetry && !isRetryAfterClear && !isRetryAfterGameover)) startBgm();
    // The flags outlive a scene, so those of the previous board are cleared before the layers are
    // scanned.
    boardFeatureFlags = 0;

    safeRelease(playData);
    if (Array* records = userInfo ? objectForKeyAs<Array>(userInfo, "play_data") : nullptr) assignRetained(playData, records);
    boardReady = true;
    // drawUI and initLimitLabel choose between clock and move counter by this flag, so it is set
    // before they run. A stage without a type is a move stage.
    isStageTypeTimeLimit = stringAt(stageInfo, "type") == "time";

    commonCatScale = 1.0f;
    using tavishe::CCUpdateDataFloatInterval;
    // One shared scale pulses for the whole scene: 0.25 s up to 1.025, 0.8 s rest, 0.25 s back to
    // 1 and 0.8 s rest, a loop of 2.1 s. The actions write through the member's address, so they
    // run on this scene, which owns it.
    runAction(RepeatForever::create(Sequence::create(
        CCUpdateDataFloatInterval::create(0.25f, nullptr, &commonCatScale, 1.0f, 1.025f), DelayTime::create(0.8f),
        CCUpdateDataFloatInterval::create(0.25f, nullptr, &commonCatScale, 1.025f, 1.0f), DelayTime::create(0.8f))));

    const Size win = Director::getInstance()->getWinSize();
    lightingNode = createAutoreleased<CCLightingNode>(&CCLightingNode::init);
    lightingNode->setDelegate(this);
    lightingNode->setTimeScale(0.5f);
    addChild(lightingNode);

    safeRelease(popupBackLayer);
    popupBackLayer = LayerColor::create(Color4B(0, 0, 0, 255), win.width * 2, win.height * 2);
    // The layer isn't added to a parent here, so without this retain the autoreleased object would
    // be gone after the frame.
    safeRetain(popupBackLayer);
    popupBackLayer->ignoreAnchorPointForPosition(false);
    popupBackLayer->setAnchorPoint(Point(0.5f, 0.5f));
    // With twice the window's size and its anchor in the middle, this position makes the layer
    // reach from the origin to twice the width and height.
    popupBackLayer->setPosition(Point(win.width, win.height));

    // Each load starts with fresh collections, so no piece or tag of an earlier board can be found
    // in them.
    assignRetained(tileGroupsByTileTag, Dictionary::create());
    assignRetained(tileGroups, Array::create());
    assignRetained(playerTileGroups, Array::create());
    assignRetained(cellCoordinates, PointArray::create(0));

    if (boardTablesMissing()) {
        readCatGroup();
        readObstacleItem();
    }

    std::string file = "stage" + std::to_string(stage) + ".tmx";
    // A stage without a map file of its own falls back to the first stage's map; the load is given
    // up only if that fails too.
    if (!tavishe::isTMXFileExists(file)) file = "stage1.tmx";
    TMXTiledMap* map = TMXTiledMap::create(file);
    if (!map) {
        // Nothing to play: no life taken, nothing observed, back to the map.
        devLog("stage %d: neither its map nor \"stage1.tmx\" loads", stage);
        // Withdraws the flag raised above, before the scene is replaced.
        boardReady = false;
        replaceScene(SceneFlow::map(false));
        return;
    }

    const float width = map->getMapSize().width;
    // Wider boards are shrunk: 8 columns keep full size, 9 to 11 get 0.775, and 12 or more get
    // 0.585.
    mapScale = width >= 12 ? 0.585f : width >= 9 ? 0.775f : 1.0f;

    scrollView = new tavishe::CCScrollViewPinch();
    scrollView->initWithViewSize(win, nullptr, 1, 2, 1);
    scrollView->setDirection(ScrollViewDirection::kBoth);
    scrollView->ignoreAnchorPointForPosition(false);
    scrollView->setAnchorPoint(Point(0, 0));
    scrollView->setPosition(Point(0, 0));
    scrollView->setBounceable(false);
    scrollView->setDelegate(this);
    addChild(scrollView, -1);
    // Gives up the reference from new; from here the scene's child list keeps the view alive.
    scrollView->release();
    scrollView->setTouchEnabled(false);

    mapContainer = Node::create();
    scrollView->setContainer(mapContainer);
    drawBG();
    mapContainer->addChild(map);
    tileMap = map;

    // Has to precede drawUI, because initLimitLabel writes the move limit into remainingMoves.
    for (tavishe::CCScoreInt** counter : {&remainingMoves, &usedMoves, &goalTotal, &goalsReached}) {
        safeRelease(*counter);
        *counter = new tavishe::CCScoreInt();
    }
    drawGrid(tileMap);
    drawUI();

    // The pieces join the map's children as they are built: scan a copy.
    Ref<Array> layers = adoptRef(tileMap->getChildren() ? static_cast<Array*>(tileMap->getChildren()->copy()) : new Array());
    for (Object* o : *layers) {
        auto* layer = dynamic_cast<TMXLayer*>(o);
        if (!layer || !layer->getTileSet()) continue;
        const std::string& name = layer->getLayerName();
        // Goal layers hold no pieces. This test comes first, so a layer name with both "goal" and
        // "item" in it counts as a goal layer.
        if (contains(name, "goal")) continue;
        if (contains(name, "item")) {
            const Size size = layer->getLayerSize();
            for (int x = 0; x < size.width; ++x)
                for (int y = 0; y < size.height; ++y) {
                    // Item tiles are only noted here for the preloads; empty cells give 0 or less
                    // and are skipped.
                    const long local = localIndex(tavishe::tileGIDAt(layer, Point(x, y)), layer->getTileSet());
                    if (local <= 0) continue;
                    const String* item = objectForKeyAs<const String>(obstacleItemDict, static_cast<int>(local));
                    boardFeatureFlags |= featureBit(item ? item->str() : std::string());
                }
            continue;
        }
        if (contains(name, "warp")) {
            boardFeatureFlags |= kFeatureWarp;
            continue;
        }
        // Any other layer is searched for cat pieces; "player" in its name makes them the pieces
        // that count towards the goal.
        buildTileGroupsFromLayer(layer, contains(name, "player"));
    }

    // Second pass over the map's children, for the goal and warp layers only: their tiles get
    // spotlights, and warp layers are also collected for later use. The pieces added meanwhile are
    // no tile layers, so the cast skips them.
    for (Object* o : *tileMap->getChildren()) {
        auto* layer = dynamic_cast<TMXLayer*>(o);
        if (!layer) continue;
        const std::string& name = layer->getLayerName();
        const bool isWarp = contains(name, "warp");
        if (!contains(name, "goal") && !isWarp) continue;
        const Size size = layer->getLayerSize();
        for (int y = 0; y < size.height; ++y)
            for (int x = 0; x < size.width; ++x)
                if (Sprite* tile = tavishe::tileAt(layer, Point(x, y), true)) shineASpotLightToNode(tile, 3.0f, 0.5f);
        if (!isWarp) continue;
        if (!warpLayers) warpLayers = new Array();
        warpLayers->addObject(layer);
    }

    // Must run before the goal is counted, since it removes pieces without pictures from
    // playerTileGroups. With three player pieces, one of them without pictures, the goal is 2;
    // counting earlier would ask for a piece that can't be played.
    finishTileGroups();

    goalTotal->setValue(static_cast<int32_t>(playerTileGroups->count()));
    if (goalLabel) {
        goalLabel->setString(std::to_string(goalTotal->getValue()));
        // Two digits are squeezed to 60 percent of the width, so 9 is drawn full and 10 narrow.
        goalLabel->setScaleX(goalTotal->getValue() > 9 ? 0.6f : 1.0f);
    }

    scrollView->setZoomScale(1);
    const Point offset = scrollView->getContentOffset();
    // Shifts the view by a quarter of the height the window lacks. If the scaled 1136 comes to
    // 1136 and the window is 960 high, the offset drops by 44.
    scrollView->setContentOffset(Point(offset.x, offset.y - (CCPScaleUtil::yWithScale(1136) - win.height) * 0.25f),
                                 false);
    tileMap->setScale(mapScale);
    updateMapPosition(tileMap);
    // Recorded only after the offset, the map's scale and its position are set, so it holds the
    // container's final place.
    boardContainerPosition = mapContainer->getPosition();

    setTouchEnabled(true);
    setKeypadEnabled(true);
    scheduleUpdate();

    // Observers are added once the pieces, labels and counters exist, so a notification that
    // arrives through them doesn't meet a half-built board.
    nc->addObserver(this, sel(&GameScene::appComeToBackground), notificationName_appComeToBackground);
    nc->addObserver(this, sel(&GameScene::appComeToForeground), notificationName_appComeToForeground);
    nc->addObserver(this, sel(&GameScene::spotLightTargets_setVisible), kNotificationFrameDrawn);
    nc->addObserver(this, sel(&GameScene::catWasMoved), notificationName_catWasMoved);
    nc->addObserver(this, sel(&GameScene::catUnLocked), notificationName_catUnLocked);
    nc->addObserver(this, sel(&GameScene::veskTimer), notificationName_veskTimer);
    nc->addObserver(this, sel(&GameScene::itemPurchaseButtonPushed), notificationName_itemPurchased);
    nc->addObserver(this, sel(&GameScene::listenToForeground), kEventComeToForeground);
    nc->addObserver(this, sel(&GameScene::onBGMUnMuted), notificationName_onBGMUnMuted);
    nc->addObserver(this, sel(&GameScene::tapjoyOnRequestSuccess), "tapjoyOnRequestSuccess");
    nc->addObserver(this, sel(&GameScene::tapjoyOnRequestFailure), "tapjoyOnRequestFailure");
    nc->addObserver(this, sel(&GameScene::tapjoyOnContentReady), "tapjoyOnContentReady");
    nc->addObserver(this, sel(&GameScene::tapjoyOnContentShow), "tapjoyOnContentShow");
    nc->addObserver(this, sel(&GameScene::tapjoyOnContentDismiss), "tapjoyOnContentDismiss");
    nc->addObserver(this, sel(&GameScene::vezuScaleDownActionEnded), notificationName_vezuScaleDownActionEnded);

    TextureCache* textures = TextureCache::getInstance();
    // The preloads pass neither target nor callback: they only bring the pictures into the cache.
    // Both result pictures are always wanted, while the item pictures load only if the scan found
    // that item on the board.
    textures->addImageAsync("cut_in_gameclear.png", nullptr, nullptr);
    textures->addImageAsync("cut_in_gameover.png", nullptr, nullptr);
    std::vector<const char*> cutIns;
    // Six is the most that can be pushed below: five items and the warp.
    cutIns.reserve(6);
    if (boardFeatureFlags & kFeatureBed) cutIns.push_back("cut_in_item_catbed.png");
    if (boardFeatureFlags & kFeatureBox) cutIns.push_back("cut_in_item_box.png");
    if (boardFeatureFlags & kFeatureFish) cutIns.push_back("cut_in_item_niboshi.png");
    if (boardFeatureFlags & kFeatureMouse) cutIns.push_back("cut_in_item_zenmai_nezumi.png");
    if (boardFeatureFlags & kFeatureSharpener) cutIns.push_back("cut_in_item_tumetogi.png");
    if (boardFeatureFlags & kFeatureWarp) {
        cutIns.push_back("cut_in_warpr_failure.png");
        SoundManager::getInstance()->loadEffect("warp_idoudekinai");
        SoundManager::getInstance()->loadEffect("warp_idoudekita");
    }
    for (const char* picture : cutIns) textures->addImageAsync(picture, nullptr, nullptr);
    textures->addImageAsync("fp.png", nullptr, nullptr);

    decreaseLife(false);
    onStageStart();
}

// Finds the head tiles of a layer and walks from each in its search direction, gathering body
// tiles into one TileGroup. A head at (2,3) that searches to the right, body tiles at (3,3) and
// (4,3) and an empty cell at (5,3) make a piece of three tiles. Pictures come later, from
// finishTileGroups.
void GameScene::buildTileGroupsFromLayer(TMXLayer* layer, bool isPlayerLayer)
{
    TMXTilesetInfo* tileset = layer->getTileSet();
    if (!tileset) return;
    const std::string& tilesetName = tileset->getName();
    // The tables are keyed first by tileset name, then by the tile's local number. A tileset
    // without a head table yields no pieces, as isHead is then false for all its tiles.
    Dictionary* heads = objectForKeyAs<Dictionary>(groupTileListDict, tilesetName);
    Dictionary* files = objectForKeyAs<Dictionary>(tileGroupFileDict, tilesetName);
    Dictionary* facings = objectForKeyAs<Dictionary>(tileDirectionDict, tilesetName);
    auto isHead = [heads](long local) { return heads && heads->objectForKey(static_cast<int>(local)); };

    const Size size = layer->getLayerSize();
    for (int x = 0; x < size.width; ++x) {
        for (int y = 0; y < size.height; ++y) {
            const Point cell(x, y);
            const long local = localIndex(tavishe::tileGIDAt(layer, cell), tileset);
            // Body tiles are passed over here; they are reached only by the walk from their head.
            if (local <= 0 || !isHead(local)) continue;
            Sprite* head = tavishe::tileAtRotated(layer, cell, true);
            if (!head) continue;
            const int direction = getSearchDirection(head);

            const int tag = tavishe::tileTagAt(layer, cell);
            auto* piece = objectForKeyAs<TileGroup>(tileGroupsByTileTag, tag);
            // A head whose tag is already registered adds its tiles to that piece instead of
            // starting another. Player flag, facing and move direction stay as the first head set
            // them.
            if (!piece) {
                piece = createAutoreleased<TileGroup>(&TileGroup::init);
                piece->setIsPlayer(isPlayerLayer);
                piece->setAnchorPoint(Point(0, 0));
                piece->setCoordinateOnMap(cell, cell);
                // This is why loadData scans a copy of the map's children: the list grows while
                // the layers are read.
                tileMap->addChild(piece, 10);
                tileGroupsByTileTag->setObject(piece, tag);
                tileGroups->addObject(piece);
                if (isPlayerLayer) playerTileGroups->addObject(piece);
                if (const String* file = objectForKeyAs<const String>(files, static_cast<int>(local)))
                    piece->textureKey = file->str();
                // With a facing table, a tile missing from it faces left; without a table the
                // piece keeps its own default.
                if (facings)
                    piece->setDefaultDirection(facingNamed(objectForKeyAs<const String>(facings, static_cast<int>(local))));
                // A piece slides along the line it lies on: directions 0 and 1 are horizontal, 2
                // and up vertical, as in stepCell.
                piece->setMoveDirection(direction <= 1 ? TileGroup_MoveDirection_Horizontal
                                                       : TileGroup_MoveDirection_Vertical);
            }
            piece->addTile(head, static_cast<unsigned>(local));

            // The loop has no end condition of its own. It stops at the first cell without a tile,
            // with another head, or with a tile that isSameGroup or isSameProperty turns down.
            for (Point step = stepCell(cell, direction);; step = stepCell(step, direction)) {
                Sprite* tile = tavishe::tileAtRotated(layer, step, true);
                if (!tile) break;
                const long stepLocal = localIndex(tavishe::tileGIDAt(layer, step), tileset);
                // Another head begins its own piece, so two pieces lying end to end stay apart.
                if (stepLocal <= 0 || isHead(stepLocal)) break;
                if (!isSameGroup(head, static_cast<int>(local), cell, tile, static_cast<int>(stepLocal), step)) break;
                if (!isSameProperty(head, tile)) break;
                // Each body tile's tag leads to the same piece as the head's, so the piece can be
                // looked up from any cell it covers.
                tileGroupsByTileTag->setObject(piece, tavishe::tileTagAt(layer, step));
                piece->addTile(tile, static_cast<unsigned>(stepLocal));
            }
        }
    }
}

// Gives each piece its frames, mirrors the player's cats where needed and copies one into the
// header. Pieces without both frames are taken off the lists at the end. drawUI has to run first,
// or there is no header sprite to fill.
void GameScene::finishTileGroups()
{
    Dictionary* skin = getVezuDictForVezuID(getCurrentVezuID(userInfo).c_str());
    const std::string skinGroup = stringAt(skin, "group");
    const std::string defaultId = stringAt(getDefaultVezuDict(), "id");
    const bool defaultChosen = defaultId == getCurrentVezuID(userInfo);

    std::vector<TileGroup*> unpictured;
    Ref<Array> pieces = adoptRef(static_cast<Array*>(tileGroups->copy()));
    for (Object* o : *pieces) {
        auto* piece = static_cast<TileGroup*>(o);
        // Player pieces follow the chosen skin, the others the file name found when they were
        // built. An empty key matches the first entry of the table, so a piece without a name
        // still gets pictures.
        const std::string& key = piece->getIsPlayer() ? skinGroup : piece->textureKey;
        std::string file;
        Dictionary* entry = firstEntryContaining(catGroupInfoDict, key, &file);
        const auto* normal = objectForKeyAs<const BoxedRect>(entry, "normal");
        const auto* animated = objectForKeyAs<const BoxedRect>(entry, "animated");
        SpriteFrame* frameNormal = entry ? frameOf(stringAt(entry, "normalImage"), normal, file) : nullptr;
        SpriteFrame* frameAnimated = entry ? frameOf(stringAt(entry, "animatedImage"), animated, file) : nullptr;
        // Both frames are required; one alone doesn't make a usable piece.
        if (!frameNormal || !frameAnimated) {
            devLog("cat piece of \"%s\" has no pictures: its tiles stay on the map", key.c_str());
            // Only noted here; the removal waits for the loop at the end.
            unpictured.push_back(piece);
            continue;
        }
        piece->setTileAnimationRect(animated->getValue());
        if (catGroupOverrideDict) {
            for (const Dictionary::Entry& e : *catGroupOverrideDict) {
                // The match runs opposite to the one above: the override's key has to occur inside
                // the piece's key, so an override "cat" would apply to a piece "cat_big".
                if (key.find(e.strKey) == std::string::npos) continue;
                auto* override = dynamic_cast<Dictionary*>(e.value);
                const std::string image = stringAt(override, "image");
                SpriteFrame* n = frameOf(image, objectForKeyAs<const BoxedRect>(override, "normal"), e.strKey);
                SpriteFrame* a = frameOf(image, objectForKeyAs<const BoxedRect>(override, "animated"), e.strKey);
                // The frames are swapped as a pair or not at all, so a piece never mixes an
                // override with its ordinary look.
                if (n && a) {
                    frameNormal = n;
                    frameAnimated = a;
                }
                // Only the first matching override is tried, even when its pictures are missing.
                break;
            }
        }
        piece->setFrameNormal(frameNormal);
        piece->setFrameAnimated(frameAnimated);
        piece->initTiles(tileMap, nullptr);

        if (!piece->getIsPlayer()) continue;
        Sprite* display = piece->getDisplaySprite();
        shineASpotLightToNode(display, 3.0f, 0.5f);
        Sprite* head = piece->getFirstTile();
        // 0 stands for no head tile; it is the id of an empty cell.
        const int headGid = head ? static_cast<int>(piece->gidForTile(head)) : 0;
        // The list holds tile ids whose picture must be mirrored; which list applies depends on
        // whether the chosen skin is the default one.
        if (Array* mirrored = objectForKeyAs<Array>(playerTileListDict, defaultChosen ? "left" : "right")) {
            for (Object* gid : *mirrored) {
                auto* number = dynamic_cast<Integer*>(gid);
                if (!number || number->getValue() != headGid) continue;
                // Both are set: the default belongs to the piece, while the sprite already on show
                // needs its own flip.
                piece->setDefaultFlipX(true);
                if (display) display->setFlipX(true);
                break;
            }
        }
        // Comes after the mirroring, so that the header copies the final flip. With several player
        // pieces the last one handled stays in the header.
        if (headerCatSprite && display) {
            headerCatSprite->initWithSpriteFrame(display->displayFrame());
            headerCatSprite->setFlipX(display->isFlipX());
        }
    }

    for (TileGroup* piece : unpictured) {
        // Keeps the piece alive through the removals below, whichever containers still own it.
        Ref<TileGroup> hold(piece);
        moveGroupCoordinateToCurrentScreenPosition(piece, true);
        tileGroups->removeObject(piece);
        playerTileGroups->removeObject(piece);
        piece->removeFromParentAndCleanup(true);
    }
}

// Builds the stage header with its limit, cat and goal count, starts the limit and the play clock,
// then adds the menu. The cat and the goal number stay blank here: finishTileGroups and loadData
// fill them once the pieces are known.
void GameScene::drawUI()
{
    const Size win = Director::getInstance()->getWinSize();
    Sprite* header = Sprite::create("stage_header.png");
    if (!header) {
        devLog("no stage header picture");
        // An empty sprite stands in, so the labels and icons still have a parent.
        header = Sprite::create();
    }
    header->setAnchorPoint(Point(0.5f, 0));
    // 340 scaled units above the middle, less half the height the window lacks. In a 960 high
    // window, with scaled values of 340 and 1136, that is 480 + 340 - 88 = 732.
    const float y0 = win.height * 0.5f + CCPScaleUtil::yWithScale(340) - (CCPScaleUtil::yWithScale(1136) - win.height) * 0.5f;
    header->setPosition(Point(win.width * 0.5f, y0));
    addChild(header);
    shineASpotLightToNode(header, 3.0f, 0.5f);
    // Keeps 10 scaled units free above the header: if its top is at 970 and the bound is 950, it
    // moves down by 20.
    const float overTop = header->boundingBox().getMaxY() - (win.height - CCPScaleUtil::yWithScale(10));
    if (overTop > 0) header->setPositionY(header->getPositionY() - overTop);
    const Size box = header->getContentSize();

    const bool timed = isStageTypeTimeLimit;
    if (Sprite* title = Sprite::create(timed ? "seigenjikan.png" : "idoukaisuu.png")) {
        title->setPosition(Point(box.width * 0.5f - CCPScaleUtil::xWithScale(80), box.height * (timed ? 0.675f : 0.5f)));
        header->addChild(title);
    }
    if (Sprite* icon = Sprite::create(timed ? "stage_header_seigenjikan_icon.png" : "stage_header_idouseigenn_icon.png")) {
        icon->setPosition(Point(CCPScaleUtil::xWithScale(60), box.height * 0.5f));
        header->addChild(icon);
    }
    limitLabel = tavishe::ScoreLabel::createWithFormat(
        timed ? "stage_seigen_idou_number2.png" : "stage_seigen_idou_number1.png", "%d", '.', 13);
    if (limitLabel) {
        limitLabel->setAnchorPoint(Point(0.5f, 0));
        if (timed) {
            // Placeholder until initLimitLabel shows the real countdown.
            limitLabel->setString("00:00.00");
            limitLabel->setPosition(Point(CCPScaleUtil::xWithScale(245), CCPScaleUtil::yWithScale(15)));
        } else {
            limitLabel->setPosition(Point(CCPScaleUtil::xWithScale(310), CCPScaleUtil::yWithScale(35)));
        }
        header->addChild(limitLabel);
    }
    // The label must exist by now, since this call writes the first limit into it; on a time stage
    // it also starts the countdown.
    initLimitLabel(1);
    startPlayClock();

    headerCatSprite = Sprite::create();
    headerCatSprite->setScale(0.5f);
    headerCatSprite->setAnchorPoint(Point(0.5f, 0.5f));
    headerCatSprite->setPosition(Point(CCPScaleUtil::xWithScale(460), CCPScaleUtil::yWithScale(45)));
    header->addChild(headerCatSprite);

    goalLabel = tavishe::ScoreLabel::createWithFormat("stage_seigen_idou_number1.png", "%d", '.', 13);
    if (goalLabel) {
        goalLabel->setAnchorPoint(Point(0.5f, 0.5f));
        goalLabel->setPosition(Point(CCPScaleUtil::xWithScale(525), CCPScaleUtil::yWithScale(45)));
        header->addChild(goalLabel);
    }

    // The box is the header's place after any move down, while y0 is still the height first
    // computed.
    drawMenu(header->boundingBox(), y0);
    keepMenuAboveBottom();
}
