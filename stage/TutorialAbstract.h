#pragma once
// A lesson: an ordinary stage played through a numbered script. Each step shows a message in a
// modal popup behind a short touch gate, or points with an arrow and a moving finger at the one
// cat the player may drag; everything else stays locked until the step is done.

#include "engine/base/Geometry.h"
#include "stage/GameScene.h"

namespace engine {
class CallFunc;
class Scene;
class Sprite;
}  // namespace engine
namespace tavishe {
class SimplePopup;
}

// Tags of the lesson's hints and message pictures.
constexpr int kTutorialArrowTag = 9090;
constexpr int kTutorialFingerTag = 9091;
constexpr int kTutorialItemFingerTag = 2020;
constexpr int kTutorialMessageTag = 111;
constexpr int kTutorialSecondMessageTag = 112;

class TutorialAbstract : public GameScene {
public:
    // ---- the lesson's own slots --------------------------------------------------------------
    // Shows the drag hint from one cell to another and makes `to` the step's mission cell.
    virtual void setArrowWithCoord(const engine::Point& from, const engine::Point& to);
    virtual void onPopupTouched() = 0;
    virtual void onOneMissionClear() = 0;
    virtual void tutorialForIdx(unsigned step) = 0;
    // Asks for the next step; it runs on the next action tick.
    virtual void nextTutorial();
    // The step request's target: sender holds the step number.
    void nextTutorial(engine::Object* sender);

    // ---- the stage's slots a lesson changes ------------------------------------------------------
    void onSimplePopupMenuTouched(tavishe::SimplePopup* popup, engine::MenuItem* item) override;
    void onSimplePopupShow(tavishe::SimplePopup* popup, float duration) override;
    void onSimplePopupDismiss(tavishe::SimplePopup* popup, float duration) override;
    void onSimplePopupDismissFinished(tavishe::SimplePopup* popup) override;
    void onSimplePopupKeyBackClicked(tavishe::SimplePopup* popup) override;
    void onSimplePopupTouchBegan(tavishe::SimplePopup* popup, engine::Touch* touch) override;
    // Running out of moves or time never ends a lesson.
    void gameOver() override {}
    void onStageStart() override;
    void onVezuTouchEnded(TileGroup* piece) override;

    // ---- fields ------------------------------------------------------------------------------
    tavishe::SimplePopup* messagePopup = nullptr;  // child (z 4), kept to the end of the scene
    bool isPopupTouchable = false;
    engine::Point missionCell{-1, -1};
    int tutorialStep = 0;
    engine::Sprite* popupFrame = nullptr;  // child of messagePopup

protected:
    // The step patterns the lessons' scripts are made of.
    // Opens the message popup with the picture, behind the touch gate.
    void openMessage(const char* picture);
    // The message popup with its frame, shown, without a picture.
    void openMessagePopup();
    // A picture added to the message popup at fractions of the frame; null when it does not load.
    engine::Sprite* addMessagePicture(const char* picture, float fx, float fy);
    // The frame's bounding box in the popup.
    engine::Rect frameBox() const;
    // Puts another picture in the message, at fractions of the frame, behind the touch gate.
    void changeMessage(const char* picture, float fx = 0.5f, float fy = 0.5f);
    // Touches on the message count only 0.5 s after it changed.
    void startTouchGate();
    // Only the piece on `pieceCell` moves; the step waits for it to be left on `to`.
    void dragStep(const engine::Point& pieceCell, const engine::Point& from, const engine::Point& to);
    void dismissMessage();
    // An instant action that asks for the next step, for sequences that wait before it.
    engine::CallFunc* callNextTutorial();
    // Past a lesson's last step.
    void endOfScript();

    void pauseTimers();
    void resumeTimers();
    bool isMessagePopup(tavishe::SimplePopup* popup) const;

    // What every lesson's retry does: the lesson's new scene, without a request to the server.
    void retryWith(engine::Scene* lesson);
};
