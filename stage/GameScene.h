#pragma once
// The layer that plays one stage: it loads the board of the selected stage from its tile map,
// turns the cats of the piece layers into pieces, takes the stage's life and, when it is left,
// sends the saved user info before it changes scene. The moves, the heads-up display and the
// spotlight grow on the members declared here.

#include <cstdint>
#include <string>
#include <vector>

#include "core/facebook/FacebookScene.h"
#include "engine/base/Geometry.h"
#include "engine/views/ScrollView.h"
#include "library/effects/CCLightingNode.h"
#include "popups/ShopLayerDelegate.h"

namespace engine {
class Array;
class Dictionary;
class LayerColor;
class Node;
class PointArray;
class Scene;
class Sprite;
class SpriteBatchNode;
class SpriteFrame;
class TMXLayer;
class TMXTiledMap;
}  // namespace engine

namespace tavishe {
class CCScoreInt;
class CCMenuItemElasticButton;
class CCScrollViewPinch;
class ScoreLabel;
}  // namespace tavishe

class CCMenuExt;
class CutinLayer;
class CCRenderTextureExt;
class CutinLayer;
class TileGroup;
class VeskTimer;

// Tags of the board's background and grid sprites.
constexpr int kStageBackgroundTag = 1111;
constexpr int kStageGridTag = 888;
// Tag of the spotlight's dim texture on the scene.
constexpr int kSpotLightRenderTag = 2424;

class GameScene : public FacebookScene, public engine::ScrollViewDelegate, public CCLightingNodeDelegate,
                  public ShopLayerDelegate {
public:
    // A new engine scene holding one new, initialised stage scene of lastSelectedStageTag.
    static engine::Scene* scene();
    // A new engine scene holding `layer` (just made with new, owned from here) once initialised;
    // null when it fails. The lessons make their scenes through it too.
    static engine::Scene* sceneHolding(GameScene* layer);
    GameScene() = default;
    // A scene made but never entered still lets go of what its exit would have released.
    ~GameScene() override;

    // ---- engine layer slots -----------------------------------------------------------------
    bool init() override;
    void update(float dt) override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void ccTouchesBegan(const engine::TouchSet& touches) override;
    void ccTouchesMoved(const engine::TouchSet& touches) override;
    void ccTouchesEnded(const engine::TouchSet& touches) override;
    void ccTouchesCancelled(const engine::TouchSet& touches) override;
    void keyBackClicked() override;

    // ---- popup delegate (FacebookScene's slots) ---------------------------------------------
    void onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem* item) override;
    void onSimplePopupShow(tavishe::SimplePopup* popup, float duration) override;
    void onSimplePopupShowFinished(tavishe::SimplePopup*) override {}
    void onSimplePopupDismiss(tavishe::SimplePopup* popup, float duration) override;
    void onSimplePopupDismissFinished(tavishe::SimplePopup* popup) override;
    void onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup) override;
    void onSimplePopupTouchBegan(tavishe::SimplePopup* popup, engine::Touch* touch) override;

    // ---- the stage's own slots --------------------------------------------------------------
    void scrollViewDidScroll(engine::ScrollView*) override {}
    void scrollViewDidZoom(engine::ScrollView*) override {}
    virtual void disableAllTileGroup();
    virtual void goal(TileGroup* piece);
    virtual void retry(engine::Object* sender);
    virtual void itemButtonTouched(engine::Object* sender);
    virtual void shineASpotLightToNode(engine::Node* node, float life, float fadeDuration);
    virtual void clearSpotLight(bool immediately);
    virtual void gameOver();
    virtual void useItem(engine::Sprite* itemSprite, engine::Array* targets);
    virtual void onStageStart() {}
    virtual void onVezuTouchBegan(TileGroup*) {}
    virtual void onVezuTouchEnded(TileGroup*) {}
    virtual void onGoal(TileGroup*) {}
    void ccLightingNodeSpriteCreated(CCLightingNode* lightingNode, engine::Sprite* lightSprite,
                                     engine::Node* target) override;

    // ---- loading the board -------------------------------------------------------------------
    // Builds the board and starts play; once per scene, the frame after the entering transition.
    void loadData();
    // The cat pieces of one piece layer, column by column.
    void buildTileGroupsFromLayer(engine::TMXLayer* layer, bool isPlayerLayer);
    // Every piece's pictures and display; the player pieces lit, mirrored, shown in the header.
    void finishTileGroups();
    // The header with the player's cat and the goals left (the rest of the display comes later).
    void drawUI();
    // 0 toward smaller x, 1 larger x, 2 larger y, 3 smaller y: where a cat's body lies from its head.
    int getSearchDirection(engine::Sprite* tile);

    // Rebuilds the eight cat-group tables from every "group_<dir>/group<n>.tmx" found.
    void readCatGroup();
    // Rebuilds obstacleItemDict from "stage_item.tmx"; empty when the catalogue is unreadable.
    void readObstacleItem();

    // The name of the tilesetInfoArray entry whose range holds the GID, or null.
    const char* tilesetNameForGID(uint32_t gid);
    // A frame cut from that entry's image, one reference owned by the caller; null when none.
    engine::SpriteFrame* spriteFrameForGID(uint32_t gid);

    // Same parent, rotation and flips.
    bool isSameProperty(engine::Sprite* spriteA, engine::Sprite* spriteB);
    // Same parent layer and both indices in one group file of that layer's tileset.
    bool isSameGroup(engine::Sprite* spriteA, int indexA, const engine::Point& positionA, engine::Sprite* spriteB,
                     int indexB, const engine::Point& positionB);
    // Grouping recolours no tile.
    void updateTileColorIfSameGroup(engine::Sprite*, engine::Sprite*) {}

    // The background of stageBgImgFile into mapContainer, sizing and offsetting scrollView.
    void drawBG();
    // "stage_masu<width>.png" centred under the map's layers.
    void drawGrid(engine::TMXTiledMap* map);
    // The map's lower-left corner 105 by 290 layout units from the background's.
    void updateMapPosition(engine::TMXTiledMap* map);
    // The first non-zero GID at the cell in a warp layer other than `layer`, else 0.
    uint32_t tileGIDAtForWarpLayer(engine::TMXLayer* layer, engine::Array* warpLayers, const engine::Point& coord);

    // ---- moves -------------------------------------------------------------------------------
    // remove: the piece leaves the occupancy table; else it is registered on the cells under it
    // now, which sets its head and tail.
    void moveGroupCoordinateToCurrentScreenPosition(TileGroup* piece, bool remove);
    // The occupant of a cell; null for an empty cell or one outside the map.
    TileGroup* occupantAt(const engine::Point& cell);
    // Writes the cells under the middle 80 % of the piece into `points`; returns that rectangle.
    engine::Rect tileGroupCoordinateArray(TileGroup* piece, engine::PointArray* points);
    // -1 records a used move; more adds moves (a fish). The last move of a move stage loses it.
    void addMoveNum(int n);
    // Goals reached, kept within 0 .. goalTotal; the label shows those still to reach.
    void addGoalNum(int n);
    // Reads the stage's limit: factor times the moves, or the countdown restarted at factor
    // times the time (a continue passes 2).
    void initLimitLabel(int factor);
    // The "elapsed_time" play clock, one day long.
    void startPlayClock();
    // A new "time_limit" countdown of that many seconds; the old one's used time is kept.
    void replaceCountdown(float seconds);
    // Countdown seconds used over every countdown of this stage.
    float countdownTimeUsed() const;
    // The countdown's time into the time parts and the label; true once it reads 0.
    bool showCountdown();
    // Item hooks: the item issue fills them in.
    virtual void moveInToThisCoord(engine::Sprite* item, const engine::Point& cell);
    virtual bool itemMeetsTileGroup(engine::Sprite* item, TileGroup* piece);

    // ---- board cells as touch points (the tests and the scripted hosts aim at them) ----------
    // The centre of cell (x from the left, y from the top row) carried from the tile map's
    // space into world space: design points, as touches arrive.
    engine::Point cellWorldPoint(const engine::Point& cell);
    // World points of finger travel that drag a piece `mapUnits` along its axis: the drag
    // multiplies a finger's travel by (1 + |zoom - 1|)(1 + |scale - 1|).
    float fingerTravelFor(float mapUnits);
    // Where a finger that went down on cell `from` goes to carry a piece to cell `to`.
    engine::Point dragWorldPoint(const engine::Point& from, const engine::Point& to);

    // ---- lives, the end and leaving ------------------------------------------------------------
    // The life count after taking (giving back) one; 0 without user info. The flag is not used.
    unsigned decreaseLife(bool flag);
    unsigned increaseLife(bool flag);
    // Plays one of the three stage tunes at random, looping.
    void startBgm();
    void onBGMUnMuted(engine::Object* = nullptr);
    // Keeps `next` and sends the saved "update_user_info" first; the scene changes once the
    // loading indicator closes, or at once when nothing waits.
    void replaceScene(engine::Scene* next);
    // Fades to nextScene.
    void tranToNextScene();
    // Our steps of the reply path while the stage is left.
    RequestQueueHook stageQueueHook();
    bool cbHttpRequest(QueueReply& reply);

    // ---- observers ----------------------------------------------------------------------------
    void appComeToBackground(engine::Object* = nullptr) {}
    void appComeToForeground(engine::Object* = nullptr) {}
    // Every spotlight target visible again once the frame is drawn.
    void spotLightTargets_setVisible(engine::Object* = nullptr);
    // A footprint on the cell a piece's head just left, fading in 0.5 s.
    void catWasMoved(engine::Object* piece);
    void catUnLocked(engine::Object*) {}
    void veskTimer(engine::Object*) {}
    void itemPurchaseButtonPushed(engine::Object* itemId);
    // The GL context came back: a new spotlight texture, its sequence going on, the music anew.
    void listenToForeground(engine::Object* = nullptr);
    void tapjoyOnRequestSuccess(engine::Object* = nullptr);
    void tapjoyOnRequestFailure(engine::Object* = nullptr);
    void tapjoyOnContentReady(engine::Object* = nullptr) {}
    void tapjoyOnContentShow(engine::Object* = nullptr) {}
    void tapjoyOnContentDismiss(engine::Object* = nullptr);
    void vezuScaleDownActionEnded(engine::Object*) {}

    // ---- the end of play: the clear's result, the game over, the continue --------------------
    // The game-over cut-in and popup, once per loss and never after a clear.
    void showGameOverLayer();
    // The continue for `price` catnip: twice the stage's limit, play goes on.
    void retryWithMatatabi(unsigned price);
    // True, with the out-of-lives popup rising, when no life is left.
    bool ifLifeZeroShowAlert();
    // The clear's or the game over's cut-in: it drops in from above, holds 1 s (a tap hurries
    // it) and leaves through the bottom, on the shared popup queue.
    void showEndOfPlayCutIn(const char* picture);
    // A popup of the end of play, centred, the scene its delegate, faded in after what is queued.
    void showResultPopup(tavishe::SimplePopup* popup, int tag);

    // ---- items: the heads-up item buttons, the exchange, placing and using an item ----------------
    // The four item buttons of the stage's kind in hudMenu, in a row under the header, with
    // their badges showing the counts owned.
    void drawItemButtons(const engine::Rect& headerBox);
    // A new item button in hudMenu, its badge showing `count`; the caller places it.
    tavishe::CCMenuItemElasticButton* addItemButton(const char* itemId, unsigned count);
    void updateBadge(const char* itemId, unsigned count);
    // The first free cell of the spiral from the board's middle; false when none is free.
    bool findFreeCellForItem(engine::Point* cell);

    // ---- fields ------------------------------------------------------------------------------
    engine::LayerColor* popupBackLayer = nullptr;       // owned
    engine::Dictionary* tileGroupsByTileTag = nullptr;  // owned: tile tag -> TileGroup
    engine::Array* tileGroups = nullptr;                // owned
    engine::Array* playerTileGroups = nullptr;          // owned
    engine::Array* playData = nullptr;                  // retained
    engine::Array* warpLayers = nullptr;                // owned
    engine::TMXTiledMap* tileMap = nullptr;             // child of mapContainer
    engine::PointArray* cellCoordinates = nullptr;      // owned
    engine::Sprite* headerCatSprite = nullptr;          // child of the header
    tavishe::CCScoreInt* remainingMoves = nullptr;      // owned
    tavishe::CCScoreInt* usedMoves = nullptr;           // owned
    tavishe::CCScoreInt* goalTotal = nullptr;           // owned
    tavishe::CCScoreInt* goalsReached = nullptr;        // owned
    tavishe::CCScoreInt* timeMinutes = nullptr;         // owned
    tavishe::CCScoreInt* timeSeconds = nullptr;         // owned
    tavishe::CCScoreInt* timeHundredths = nullptr;      // owned
    bool dragCountedAsMove = false;
    tavishe::ScoreLabel* limitLabel = nullptr;  // child of the header
    tavishe::ScoreLabel* goalLabel = nullptr;   // child of the header
    VeskTimer* timeLimitTimer = nullptr;        // owned; ended before release
    VeskTimer* elapsedTimer = nullptr;          // owned; ended before release
    float bonusSeconds = 0;
    float secondsUsedBeforeContinue = 0;
    // Countdown time of the countdowns already replaced (continues, sharpeners).
    float countdownSecondsUsed = 0;
    TileGroup* heldTileGroup = nullptr;                 // weak
    engine::Dictionary* stageInfo = nullptr;            // retained
    tavishe::CCScrollViewPinch* scrollView = nullptr;  // child (z -1)
    engine::Node* mapContainer = nullptr;               // scrollView's container
    bool boardReady = false;
    CCMenuExt* hudMenu = nullptr;                    // child
    CCRenderTextureExt* spotLightRender = nullptr;  // child (z 1, tag 2424)
    engine::Array* spotLightTargets = nullptr;      // owned
    float spotLightAlpha = 0;
    bool isGameOver = false;
    bool isGameOverLayerShown = false;
    bool isCleared = false;
    float mapScale = 0;
    engine::Sprite* placedItemSprite = nullptr;      // child of tileMap
    engine::SpriteBatchNode* footprintBatch = nullptr;  // child of tileMap
    engine::Sprite* draggedItemSprite = nullptr;     // weak
    engine::Dictionary* selectedItemInfo = nullptr;  // weak
    engine::Point itemDragStartPosition;
    int32_t selectedItemTag = 0;
    engine::Array* itemTargets = nullptr;    // owned; made on first use
    CCLightingNode* lightingNode = nullptr;  // child
    engine::Scene* nextScene = nullptr;      // retained
    bool isTutorialScene = false;
    bool timersPausedByChild = false;
    bool pendingFacebookInvite = false;
    bool pendingFacebookRequest = false;
    // Where the board's container stood before a spotlight or a popup moved it.
    engine::Point boardContainerPosition;

    // ---- spotlight, cut-ins and notices ---------------------------------------------------------
    // The window-sized dim texture (tag 2424, z 1), made once; the scene rebuilds it itself
    // after a lost context.
    void createRenderForSpotLight();
    // Draws the dim with every target at its on-screen place and size; every frame while lit.
    void updateSpotLight(float dt);
    // Every target visible again and the list emptied.
    void removeAllSpotLightTargets();
    // The lighting node's frame, taken with the spotlight targets shown; they hide again after.
    void updateLightingNodeWithTargetsShown(float dt);
    // A new cut-in holding the picture, added to the scene (tag 7878, z 4) but not shown.
    CutinLayer* createAndAddCutInLayer(engine::Sprite* picture);
    // Freezes every action of the stage and slides the picture in, holds it 2 s and slides it
    // out, all on the popup queue; the stage runs again once it has left (resumeAfterCutin).
    CutinLayer* showUseItemCutin(engine::Sprite* picture);
    // Pauses (resumes) the actions of this layer and of every node below it.
    void pauseOrResumeStageActions(bool pause);
    // The popup handlers' cut-in steps; each is true when the popup is a cut-in. A touch on a
    // resting cut-in hurries its hold a hundredfold; the end of its dismissal lets the stage run
    // again and ends the spotlight.
    bool hurryCutinOnTouch(tavishe::SimplePopup* popup);
    bool resumeAfterCutin(tavishe::SimplePopup* popup);
    // Hooks for short notices; nothing is shown.
    void addMessage(const std::string& text, const engine::Color3B& textColor, const engine::Color3B& edgeColor,
                    float duration);
    // "message" (text) and "duration" (seconds, 2 when missing) in red on white.
    void addMessage(engine::Dictionary* message);
    void removeAllMessages();
    engine::Node* messageContainer = nullptr;   // never made: no notice is shown
    engine::Ref<engine::Array> cutinFrozenNodes;  // the freeze's list, emptied after each use

private:
    void loadOnce(float dt);
    // The movable piece under a map point whose picture lies nearest; the first of a tie.
    TileGroup* pieceNearest(const engine::Point& mapPoint);
    // Quarter-tile steps toward the finger, stopped flush by an obstacle or the board's edge.
    void dragPiece(TileGroup* piece, const engine::Point& delta);
    // Registers the piece on the cells it covers most and starts the snap there; the target.
    engine::Point snapHeldPiece(TileGroup* piece);
    // The first board item under the piece at its target takes effect and leaves the map.
    void takeBoardItem(TileGroup* piece, const engine::Point& target, const engine::Point& drop);
    // The warp step of a drop; true when a copy came out.
    bool warpHeldPiece(TileGroup* piece, const engine::Point& target, const engine::Point& drop);
    // The copy goes back in and the cat that went in returns.
    void returnThroughWarp(TileGroup* copy, TileGroup* source);
    // A copy of the piece out of the layer's other tile; false when refused or there is none.
    bool enterWarp(TileGroup* piece, engine::TMXLayer* layer, const engine::Point& entrance);
    // 1 right, 2 left, 3 down, 4 up: toward a goal in line, else another warp, else a free side.
    int warpRunDirection(TileGroup* piece, engine::TMXLayer* layer, const engine::Point& exit);
    // A movable cat on the cells (it bounces, lit) or a cell off the board refuses the warp.
    bool refuseWarpIfBlocked(TileGroup* piece, const std::vector<engine::Point>& cells, bool bouncePiece);
    // The run of the piece's cells on its own line nearest to `rect`.
    engine::Rect nearestRun(TileGroup* piece, const engine::Rect& rect);
    // Whether `scene`'s first child is a stage scene (retries lead to one).
    static bool leadsToStage(engine::Scene* scene);
    // Whether it is the world map: neither a stage nor the title.
    static bool leadsToMap(engine::Scene* scene);
    // The owned and retained fields, released in the order of the exit.
    void releaseOwnedFields();

    // ---- the stage menu and the popups over the stage -------------------------------------------
public:
    // Tags of the popups over the stage.
    static constexpr int kSettingsPopupTag = 4455;
    static constexpr int kItemHelpPopupTag = 2345;
    static constexpr int kShopPopupTag = 3333;
    // The selector of the heads-up settings (tag 0) and item-help (tag 2) buttons.
    void menu(engine::Object* sender);
    // The settings button and the hidden help button in hudMenu, spotlit with the header;
    // `headerTop` is where the header was first placed, before any lowering.
    void drawMenu(const engine::Rect& headerBox, float headerTop);
    // Lifts hudMenu as a whole when its lowest button would end below y(10).
    void keepMenuAboveBottom();

private:
    void openSettings();
    void openItemHelp();
    // Rises from below the window over `over` (one step ahead in touches, one z above).
    void presentOver(tavishe::SimplePopup* popup, tavishe::SimplePopup* over, int tag);
    // The shop over the pressed popup, unless one is up already.
    void openShopOver(tavishe::SimplePopup* pressed);
    // Lives bought for nine catnip from the out-of-lives popup; short of catnip, the shop.
    void refillLivesWithCatnip(tavishe::SimplePopup* pressed);
    // Which row of the dispatcher the press is; each true when the popup is of its class.
    bool decideClear(tavishe::SimplePopup* popup, int tag);
    bool decideGameOver(tavishe::SimplePopup* popup, int tag);
    bool decideSettings(tavishe::SimplePopup* popup, int tag);
    bool decideSendMessage(tavishe::SimplePopup* popup, int tag);
    bool decideLifeLimiter(tavishe::SimplePopup* popup, int tag);
    // The retries of the popups: after the lives check, the three flags, then `retry`.
    void retryWithFlags(bool afterClear, bool afterGameover);
};
