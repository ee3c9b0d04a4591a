#pragma once
// The rewarded-video mouse's own nodes: the mouse that runs over the map, the popup that
// introduces it, and the cut-in that announces the catnip a watched video earned. What they do
// on the map is MapScene's (MapSceneMouse.cpp).

#include "library/popup/SimplePopup.h"
#include "engine/sprites/Sprite.h"

// The mouse itself; its class only names it. It carries kMapTagMouse, and a true bool as its
// user object once a video was started from it.
class MovieAdMouse : public engine::Sprite {
public:
    static MovieAdMouse* create(const std::string& file);
};

// The popup that introduces the mouse; it holds the mouse (retained) so a touch on the mouse
// closes it too.
class MoviewAdMouseLayer : public tavishe::SimplePopup {
public:
    static constexpr int kBackgroundTag = 2222;

    ~MoviewAdMouseLayer() override;
    bool init() override;
    void onExit() override;
    bool ccTouchBegan(engine::Touch* touch) override;

    engine::Sprite* popupBG();
    virtual engine::Sprite* getNezumi() const { return nezumi; }
    virtual void setNezumi(engine::Sprite* sprite);

private:
    engine::Sprite* nezumi = nullptr;
};

// The cut-in that drops in with the video's catnip.
class MatatabiGotCutin : public tavishe::SimplePopup {
public:
    bool init() override;
};
