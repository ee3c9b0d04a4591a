#pragma once
// The lessons: each one the script of one lesson stage on the framework's step patterns.

#include "stage/TutorialAbstract.h"

namespace engine {
class Array;
class Layer;
class MenuItem;
class Scene;
class Sprite;
class SpriteFrame;
class TMXTiledMap;
}  // namespace engine

// Lesson 1 (stage 1): two messages, then one drag across the board.
class Tutorial1 : public TutorialAbstract {
public:
    static engine::Scene* scene();
    void retry(engine::Object* sender) override;
    void onPopupTouched() override { nextTutorial(); }
    void onOneMissionClear() override { nextTutorial(); }
    void tutorialForIdx(unsigned step) override;
};

// Lesson 2 (stage 2): one message, then seven drags in a fixed order.
class Tutorial2 : public TutorialAbstract {
public:
    static engine::Scene* scene();
    void retry(engine::Object* sender) override;
    void onPopupTouched() override { nextTutorial(); }
    void onOneMissionClear() override { nextTutorial(); }
    void tutorialForIdx(unsigned step) override;
};

// Lessons 3 and 4 (stages 3 and 4): a few guided drags, then an item explained, handed over,
// put on the board, dropped on the player's cat and used, and a last guided drag. One script,
// with the values of each lesson's item (in TutorialItems.cpp).
struct ItemLessonValues;

class ItemTutorial : public TutorialAbstract {
public:
    void onPopupTouched() override { nextTutorial(); }
    void onOneMissionClear() override { nextTutorial(); }
    void tutorialForIdx(unsigned step) override;
    void itemButtonTouched(engine::Object* sender) override;
    void useItem(engine::Sprite* itemSprite, engine::Array* targets) override;
    void clearSpotLight(bool immediately) override;

protected:
    explicit ItemTutorial(const ItemLessonValues& values) : m_values(values) {}

private:
    engine::MenuItem* itemButton() const;
    void explain();
    void handOver();
    void dropStep();
    void useStep();

    const ItemLessonValues& m_values;
};

// Lesson 3: five more moves from the cat food.
class Tutorial3 : public ItemTutorial {
public:
    Tutorial3();
    static engine::Scene* scene();
    void retry(engine::Object* sender) override;
};

// Lesson 4: thirty more seconds from the ball.
class Tutorial4 : public ItemTutorial {
public:
    Tutorial4();
    static engine::Scene* scene();
    void retry(engine::Object* sender) override;
};

// Lesson 6 (stage 6): free play; the goal is held back for four pages, two of them pictures
// of the claw game and the cat room taken off screen.
class Tutorial6 : public TutorialAbstract {
public:
    static engine::Scene* scene();
    void retry(engine::Object* sender) override;
    void onPopupTouched() override { nextTutorial(); }
    void onOneMissionClear() override {}
    void tutorialForIdx(unsigned step) override;
    void goal(TileGroup* piece) override;

    TileGroup* goalPiece = nullptr;  // weak: from the goal until the clear takes it

private:
    void clawGamePage();
    void catRoomPage();
    void catPage();
    // A quarter-size picture of a screen built, drawn and taken down off screen; null without one.
    engine::Sprite* snapshot(engine::Layer* screen, const engine::Point& position);
};

// Lesson 7 (stage 9): two messages on the warps, then free play with the heads-up buttons.
class Tutorial7 : public TutorialAbstract {
public:
    static engine::Scene* scene();
    void retry(engine::Object* sender) override;
    void onPopupTouched() override { nextTutorial(); }
    void onOneMissionClear() override { nextTutorial(); }
    void tutorialForIdx(unsigned step) override;
    void onStageStart() override;
};

// Lesson 5 (stage 5): a cat dragged onto a board item, then a two-page catalogue of the board
// items with their pictures from the items' tile map.
class Tutorial5 : public TutorialAbstract {
public:
    static engine::Scene* scene();
    ~Tutorial5() override;
    void retry(engine::Object* sender) override;
    void onPopupTouched() override { nextTutorial(); }
    void onOneMissionClear() override { nextTutorial(); }
    void tutorialForIdx(unsigned step) override;
    void onSimplePopupShow(tavishe::SimplePopup* popup, float duration) override;
    void clearSpotLight(bool immediately) override;
    void onExit() override;

    engine::TMXTiledMap* itemCatalogMap = nullptr;  // owned from the catalogue's first page

private:
    void boardItemStep();
    void catalogue(bool firstPage);
    // The display frame of the last tile named `name` in the catalogue, searched row by row
    // from the bottom, the last column left out; null when none is.
    engine::SpriteFrame* catalogueFrame(const char* name);
};
