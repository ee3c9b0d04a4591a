#pragma once
// A lesson played by injected touches, over any stage fixture: the lesson entered as the map
// enters it, frames until a step has run, taps on the message popup, drags of a board cell and
// the lesson's hint and pictures found.

#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/sprites/Sprite.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "stage/TutorialAbstract.h"
#include "stage/TileGroup.h"
#include "support/BoardCells.h"

namespace stagetest {

template <class Base>
class LessonTest : public Base {
protected:
    using Base::director;
    using Base::harness;
    using Base::run;

    static constexpr float T = 80;  // the boards' tile size

    // As the map enters a lesson: the stage chosen, then the lesson's own scene.
    template <class Lesson>
    Lesson* enterLesson(int stage)
    {
        return dynamic_cast<Lesson*>(Base::enterStage(stage, false, false, false, &Lesson::scene));
    }

    // Frames until the step has started and its script has run.
    static bool reachStep(TutorialAbstract* lesson, int step, int frames = 300)
    {
        for (int i = 0; i < frames && lesson->tutorialStep < step; ++i) run(1);
        run(2);
        return lesson->tutorialStep == step;
    }

    // A tap anywhere: the message popup takes every touch while it is up.
    static void tap()
    {
        const engine::Size win = director()->getWinSize();
        harness().touchBegin(1, engine::Point(win.width / 2, 80));
        harness().touchEnd(1, engine::Point(win.width / 2, 80));
        run(1);
    }

    static bool shows(engine::Node* parent, int tag, const char* picture)
    {
        auto* sprite = dynamic_cast<engine::Sprite*>(parent ? parent->getChildByTag(tag) : nullptr);
        return sprite && sprite->getTexture() == engine::TextureCache::getInstance()->addImage(picture);
    }

    // Whether one of the node's children shows the picture.
    static bool holds(engine::Node* parent, const char* picture)
    {
        if (!parent || !parent->getChildren()) return false;
        engine::Texture* texture = engine::TextureCache::getInstance()->addImage(picture);
        for (engine::Object* o : *parent->getChildren())
            if (auto* sprite = dynamic_cast<engine::Sprite*>(o); sprite && sprite->getTexture() == texture) return true;
        return false;
    }

    static TileGroup* pieceAt(GameScene* stage, const engine::Point& cell) { return stage->occupantAt(cell); }

    // Down on a cell, six moves that carry the piece `mapDelta` map units, up, and the snap over.
    static void drag(GameScene* stage, const engine::Point& from, const engine::Point& mapDelta)
    {
        testsupport::dragCell(stage, from, mapDelta, 6);
        run(45);  // the snap and any bounce
    }

    static engine::Sprite* arrowOf(GameScene* stage)
    {
        return dynamic_cast<engine::Sprite*>(stage->tileMap->getChildByTag(kTutorialArrowTag));
    }
};

}  // namespace stagetest
