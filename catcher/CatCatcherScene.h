#pragma once
// The claw-machine mini-game: a pseudo-3D machine floor with the game's cats standing on it as
// prizes and a claw the player steers with two hold buttons. One play costs 30 paw pads or one
// ticket; a delivered cat joins the player's collection, which reaches the server when the
// player leaves or plays again.

#include "core/RequestQueue.h"
#include "engine/base/Geometry.h"
#include "engine/nodes/Layer.h"
#include "library/effects/CCLightingNode.h"
#include "library/pools/Pausable.h"
#include "library/popup/SimplePopup.h"

namespace engine {
class Array;
class HttpClient;
class HttpResponse;
class MenuItemSprite;
class Node;
class Scene;
}  // namespace engine

class Arm;
class CCMenuExt;
class Enemy;
class Obstacle;
class Segment;
class VezuGetFailLayer;
class VezuGetSuccessLayer;

class CatCatcherScene : public engine::Layer,
                        public tavishe::SimplePopupDelegate,
                        public CCLightingNodeDelegate,
                        public tavishe::Pausable {
public:
    static engine::Scene* scene();
    static CatCatcherScene* create();
    CatCatcherScene() = default;
    ~CatCatcherScene() override;

    // ---- the engine layer ----
    void update(float dt) override;
    // The build.
    void onEnterTransitionDidFinish() override;
    // The clean-up.
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch) override;
    // Leaving: the pending user info goes to the server first, then the scene pops.
    void keyBackClicked() override;

    // ---- playing again, leaving, the server ----
    void retry();
    // A fresh claw game behind the fade; uses no member.
    void replaceScene();
    void cbHttpReq(engine::HttpClient* client, engine::HttpResponse* response);
    void listenToForeground(engine::Object* sender = nullptr);
    void setDepthTestTrue(float dt = 0);

    // ---- the floor ----
    Segment* createSegment(engine::Array* list, float curve, float y);
    float lastY(engine::Array* list);
    void updateSegment(engine::Array* list, Segment* segment, unsigned index, unsigned number, float nearY, float curve,
                       float farY);
    void updateAllSegments(engine::Array* list, bool forward);
    Segment* findSegment(unsigned z);

    // ---- floor objects ----
    Enemy* addEnemy(Segment* segment, Enemy* enemy);
    void moveEnemy(Segment* from, Segment* to, Enemy* enemy);
    void updateEnemies(float dt, Segment* segment, float value);
    void updateObstacle(unsigned* counter, unsigned* count, Obstacle* obstacle, Segment* segment, Segment* segment2,
                        Segment* segment3, float* slotA, float* slotB, float* hookSlot, float* opacity, float dt);
    void collisionCheckWithSegment(Segment* segment);

    // ---- the claw ----
    void controller(engine::Object* sender);
    void scheduleArmToRight(float dt);
    void scheduleArmToFront(float dt);
    void catchTheVezu(float dt = 0);
    void scheduleVezuFall(float dt);

    // ---- delegates ----
    void ccLightingNodeSpriteCreated(CCLightingNode* node, engine::Sprite* sprite, engine::Node* target) override;
    void onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem* item) override;
    void onSimplePopupShow(tavishe::SimplePopup* popup, float duration) override;
    void onSimplePopupShowFinished(tavishe::SimplePopup*) override {}
    void onSimplePopupDismiss(tavishe::SimplePopup*, float) override {}
    void onSimplePopupDismissFinished(tavishe::SimplePopup* popup) override;
    void onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup) override;
    void onSimplePopupTouchBegan(tavishe::SimplePopup*, engine::Touch*) override {}

    // ---- members (read and written by the per-frame code, and by tests) ----
    Segment* baseSegment = nullptr;
    engine::Array* enemiesArray = nullptr;  // owned
    Arm* arm = nullptr;
    engine::Point armLastPosition;
    engine::Array* collisionScratch = nullptr;  // owned
    engine::Node* floorLayer = nullptr;
    engine::MenuItemSprite* rightButton = nullptr;
    engine::MenuItemSprite* backButton = nullptr;
    engine::Array* catchCandidates = nullptr;  // owned
    CCMenuExt* controllerMenu = nullptr;
    CCLightingNode* lightingNode = nullptr;
    Enemy* targetVezu = nullptr;
    Enemy* caughtVezu = nullptr;
    VezuGetSuccessLayer* successPopup = nullptr;
    VezuGetFailLayer* failPopup = nullptr;
    bool isCatchFailed = false;
    bool isArmReturning = false;
    bool isArmMovingFront = false;
    int firstVezuRow = 0;
    unsigned armSegmentIndex = 0;
    float stateTime = 0;
    bool isVezuFalling = false;
    Enemy* shadow = nullptr;
    bool wasRightButtonSelected = false;
    bool wasBackButtonSelected = false;
    bool isArmAtFront = false;
    bool isVezuReleaseScheduled = false;
    int catchGrade = 0;
    float vezuFallTime = 0;

private:
    void buildArt();
    void buildButtons();
    void prepareGrid();
    void placeCats();
    void buildClaw();
    // Anchored at its middle in the window's centre, the scene its delegate, z order 4.
    void addPopupAtCentre(tavishe::SimplePopup* popup);
    void showStartLayer();
    void showFailPopup();
    void showSuccessPopup();
    void projectFloor();
    void layOutObjects(float dt);
    void pay(tavishe::SimplePopup* popup, const char* key, int price);
    // Hands the saved update to the server and leaves by the closing action when the indicator
    // closes; at once when nothing waits.
    void leave(bool playAgain);
    void popSceneNow();
    RequestQueueHook leavingHook();

    unsigned baseIndex = 0;
};
