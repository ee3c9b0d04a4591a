/*
 * Builds the claw from a connection piece, a chain and two mirrored halves, and moves it through
 * the floor position and depth speed that the scene's frame reads. Sideways steps are applied at
 * once; depth movement is only a speed, which reset clears. Descent and lift are action sequences
 * that end by setting a flag for the scene to poll, while closing and opening set theirs at the
 * start so that each runs once. down has to come before up, because it stores the height the lift
 * is measured from.
 */
#include "catcher/Arm.h"

#include "engine/actions/Actions.h"
#include "engine/director/Director.h"
#include "engine/gl/ShaderCache.h"
#include "engine/textures/TextureCache.h"
#include "library/actions/DataUpdateActions.h"
#include "library/ui/CCPScaleUtil.h"

using engine::Point;
using engine::Sprite;

Arm::~Arm() = default;

bool Arm::init()
{
    engine::Texture* connection = engine::Director::getInstance()->getTextureCache()->addImage(
        "catcatcher_connection.png");
    if (!connection || !initWithTexture(connection)) return false;
    engine::GLProgram* alphaTest =
        engine::ShaderCache::getInstance()->programForKey(engine::kShader_PositionTextureColorAlphaTest);
    const engine::Size size = getContentSize();

    // The chain's lower edge sits at half the piece's height, so the two overlap; z order -1 puts
    // it behind the piece.
    Sprite* chain = Sprite::create("catcatcher_chain.png");
    if (chain) {
        chain->setAnchorPoint(Point(0.5f, 0.5f));
        chain->setPosition(Point(size.width * 0.5f, chain->getContentSize().height * 0.5f + size.height * 0.5f));
        chain->setShaderProgram(alphaTest);
        addChild(chain, -1);
    }
    leftClaw = Sprite::create("catcatcher_arm.png");
    if (leftClaw) {
        leftClaw->setAnchorPoint(Point(1, 1));
        leftClaw->setPosition(Point(30, 85));
        leftClaw->setShaderProgram(alphaTest);
        addChild(leftClaw, -1);
        // Exists only if the left picture loaded, as it borrows that texture. Anchors at the inner
        // upper corners make both halves turn about their joints.
        rightClaw = Sprite::createWithTexture(leftClaw->getTexture(), leftClaw->getTextureRect());
        rightClaw->setFlipX(true);
        rightClaw->setAnchorPoint(Point(0, 1));
        rightClaw->setPosition(Point(size.width - 30, leftClaw->getPositionY()));
        rightClaw->setShaderProgram(alphaTest);
        addChild(rightClaw, -1);
    }
    return true;
}

engine::FiniteTimeAction* Arm::turnHalves(float seconds, float degrees)
{
    // A delay of the same length keeps the sequences' timing when a half is absent.
    if (!leftClaw || !rightClaw) return engine::DelayTime::create(seconds);
    return engine::Spawn::create(
        engine::TargetedAction::create(leftClaw, engine::RotateBy::create(seconds, degrees)),
        engine::TargetedAction::create(rightClaw, engine::RotateBy::create(seconds, -degrees)));
}

void Arm::reset() { zSpeed = 0; }

void Arm::right()
{
    const double dt = engine::Director::getInstance()->getDeltaTime();
    const double step = dt < 0.04 ? dt * 150 : 6;
    floorPosition.x = static_cast<float>(double(floorPosition.x) + step);
}

void Arm::front() { zSpeed = -300; }

void Arm::back() { zSpeed = 300; }

void Arm::down()
{
    if (isDownStarted) return;
    isDownStarted = true;
    startY = floorPosition.y;
    runAction(engine::Sequence::create(
        turnHalves(2, 30),
        tavishe::CCUpdateDataFloatInterval::create(3, this, &floorPosition.y, floorPosition.y, 0.f),
        engine::DelayTime::create(2), tavishe::CCUpdateDataBool::create(this, &isVezuGotFail, true)));
}

float Arm::stopAndCatch()
{
    if (isStop) return 0;
    isStop = true;
    // Cancels the rest of the descent, including the pending isVezuGotFail, which would otherwise
    // open the fail popup in the middle of a catch.
    stopAllActions();
    runAction(turnHalves(2, -45));
    return 2;
}

float Arm::releaseVezu()
{
    if (isVezuReleased) return 0;
    isVezuReleased = true;
    stopAllActions();
    runAction(turnHalves(2, 30));
    return 2;
}

void Arm::releaseVezuSelector(float) { releaseVezu(); }

void Arm::up(engine::Object* cat)
{
    carriedVezu = cat;
    runAction(engine::Sequence::create(
        tavishe::CCUpdateDataFloatInterval::create(3, this, &floorPosition.y, floorPosition.y,
                                                   startY + tavishe::CCPScaleUtil::yWithScale(50)),
        engine::DelayTime::create(1), tavishe::CCUpdateDataBool::create(this, &isVezuUpFinished, true)));
}
