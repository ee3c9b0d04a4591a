// The claw game's frame: the depth movement, the floor projection, the object pass with its
// collision checks, the hold buttons, the claw's catch test and route, the judgement of a
// catch and the prize's fall.
#include <cmath>
#include <cstdio>

#include "catcher/Arm.h"
#include "catcher/CatCatcherScene.h"
#include "catcher/CatcherPopups.h"
#include "catcher/ClawMachineState.h"
#include "catcher/Obstacle.h"
#include "catcher/Segment.h"
#include "core/CCDictionaryNoCheat.h"
#include "core/GameTables.h"
#include "core/Globals.h"
#include "core/Numbers.h"
#include "core/UserInfo.h"
#include "core/sound/SoundManager.h"
#include "engine/actions/Actions.h"
#include "engine/base/Array.h"
#include "engine/base/Dictionary.h"
#include "engine/base/Value.h"
#include "engine/data/Random.h"
#include "engine/director/Director.h"
#include "engine/gl/ShaderCache.h"
#include "engine/menus/MenuItem.h"
#include "engine/textures/Texture.h"
#include "engine/textures/TextureCache.h"
#include "library/actions/DataUpdateActions.h"
#include "library/ui/CCPScaleUtil.h"
#include "library/util/Utils.h"

using engine::Point;
using engine::Rect;
using tavishe::CCPScaleUtil;

namespace {

// A fresh draw of lrand48 as a float times 2^-31, 0 to 1.
double drawUnit() { return double(float(engine::random::lrand48())) * (1.0 / 2147483648.0); }

// The director's last frame time, capped at 0.04 s.
double cappedFrameTime()
{
    const double dt = engine::Director::getInstance()->getDeltaTime();
    return dt < 0.04 ? dt : 0.04;
}

// Null when the entry has no string under the key, so callers test the result before showing it.
engine::Texture* pictureOf(engine::Dictionary* entry, const char* key)
{
    auto* name = engine::objectForKeyAs<engine::String>(entry, key);
    return name ? engine::Director::getInstance()->getTextureCache()->addImage(name->str()) : nullptr;
}

// The texture must not be null. The rect is set as well because the old picture's rect would cut
// the new one wrongly when their sizes differ.
void showTexture(engine::Sprite* sprite, engine::Texture* texture)
{
    sprite->setTexture(texture);
    sprite->setTextureRect(Rect(0, 0, float(texture->getPixelsWide()), float(texture->getPixelsHigh())));
}

// Multiplies what is there, so calls add up: 1.2 on hanging and 0.8 on dropping leave 0.96 of the
// start value. A factor of 0 stays 0, which updateObstacle draws as 1.
void scaleFactors(Obstacle* o, double factor)
{
    o->scaleFactorX = static_cast<float>(double(o->scaleFactorX) * factor);
    o->scaleFactorY = static_cast<float>(double(o->scaleFactorY) * factor);
}

}  // namespace

// ---- floor objects -------------------------------------------------------------------------

Enemy* CatCatcherScene::addEnemy(Segment* segment, Enemy* enemy)
{
    if (!segment || !enemy) return nullptr;
    segment->addEnemy(enemy);
    enemy->segment = segment;
    enemy->homeSegment = segment;
    enemy->setAnchorPoint(Point(0.5f, 0.5f));
    // Hidden until updateObstacle finds it in view.
    enemy->setVisible(false);
    enemy->setShaderProgram(
        engine::ShaderCache::getInstance()->programForKey(engine::kShader_PositionTextureColorAlphaTest));
    enemy->onCreate(segment);
    // Only the array is made here; projectFloor passes it to the enemies of the segments in draw
    // distance, which enter themselves.
    if (!enemiesArray) enemiesArray = new engine::Array();
    return enemy;
}

void CatCatcherScene::moveEnemy(Segment* from, Segment* to, Enemy* enemy)
{
    if (!from || !to || !enemy) return;
    // The old segment's list may hold the last reference, so the enemy is kept alive between the
    // removal and the insertion.
    enemy->retain();
    from->removeEnemy(enemy);
    to->addEnemy(enemy);
    enemy->segment = to;
    enemy->release();
}

void CatCatcherScene::updateEnemies(float dt, Segment*, float)
{
    if (!enemiesArray) return;
    for (unsigned i = 0; i < enemiesArray->count(); ++i) {
        Enemy* enemy = static_cast<Enemy*>(enemiesArray->objectAtIndex(i));
        // The segment is looked up from z before and after the move, and the enemy changes lists
        // only when the two differ.
        Segment* oldSegment = findSegment(unsigned(truncNonNegative(enemy->z)));
        const float oldZ = enemy->z;
        enemy->updateZ(dt);
        if (enemy->z == oldZ) continue;
        Segment* newSegment = findSegment(unsigned(truncNonNegative(enemy->z)));
        if (oldSegment && newSegment && oldSegment != newSegment) moveEnemy(oldSegment, newSegment, enemy);
        // A depth beyond the floor's segments is undone, so the enemy stops at the edge.
        if (!newSegment) enemy->z = oldZ;
        // Has to follow moveEnemy, since the offset is measured from the near edge of the segment
        // the enemy is in now.
        if (enemy->segment) enemy->depthOffset = enemy->z - enemy->segment->p1.world.z;
        enemy->postUpdateZ(dt);
    }
}

void CatCatcherScene::updateObstacle(unsigned*, unsigned*, Obstacle* o, Segment* s, Segment*, Segment*, float* slotA,
                                     float*, float*, float*, float dt)
{
    const float hookValue = slotA ? *slotA : 0.f;
    const float s1 = s->p1.scale, s2 = s->p2.scale;
    const float y1 = s->p1.screen.y, y2 = s->p2.screen.y;
    // depthRatio and depthOffset / 200 both run from the segment's near edge to its far one, and
    // their effects add up. With scales 0.5 and 0.4, a ratio of 0 and an offset of 50, u is 0.25
    // and the projected scale 0.475.
    const float t = o->depthRatio;
    float u = o->depthOffset / 200;
    // Written as negated comparisons so that a NaN ends up as 1 rather than passing through.
    if (!(u < 1)) u = 1;
    if (!(u > 0)) u = 0;
    const float projectedScale = s1 + (s2 - s1) * t - (s1 - s2) * u;
    const Rect rect = o->getTextureRect();
    const float k = float(roadWidth) * spriteScale;
    // The picture's width cancels out, leaving projectedScale * 320 * k. An empty rect gives NaN,
    // which fails the visibility test below.
    const float widthScale = (rect.size.width * projectedScale * 640 * 0.5f * k) / rect.size.width;
    const float heightScale = (rect.size.height * projectedScale * 640 * 0.5f * k) / rect.size.height;
    // Limits of 0 or less mean the defaults. Only the upper one hides an object; the lower one
    // just helps to place the start of the fade.
    const float lo = o->minScale > 0 ? o->minScale : 0.125f;
    const float hi = o->maxScale > 0 ? o->maxScale : 2.5f;
    o->setVisible(widthScale > 0 && widthScale <= hi);
    // The projection counts y downwards from the top of a 1400 high view, so it is turned over
    // here.
    float y = 1400 - (y1 + (y2 - y1) * t) - (y2 - y1) * u;
    Point p = o->floorPosition;
    o->applayMaginRailAndRail(&p.x, CCPScaleUtil::xWithScale(45));
    y = y + p.y * heightScale;
    const float x = p.x + 320;
    o->setScaleX(static_cast<float>(double(widthScale) * double(o->scaleFactorX > 0 ? o->scaleFactorX : 1)));
    o->setScaleY(static_cast<float>(double(heightScale) * double(o->scaleFactorY > 0 ? o->scaleFactorY : 1)));

    // An object whose onUpdate returns true is not placed by the steps below.
    if (o->isVisible() && !o->onUpdate(s, s, hookValue, dt)) {
        o->preUpdate(s, s, hookValue, dt);
        floorLayer->addChild(o);
        // Clears the fade left from the frame before, which would otherwise stay on an object that
        // has moved away again.
        if (o->getOpacity() != 255) o->setOpacity(255);
        if (!isIphoneSD) {
            // Objects close to the camera fade out. With the default limits the fade starts above
            // 1.3125; at f = 2 the opacity is (1 - 0.8^6) * 255, about 188, and from 2.5 on it is
            // 0 and the object is hidden.
            const float f = projectedScale * 1500;
            if (f > lo + (hi - lo) * 0.5f) {
                float a = (1 - powf(f / hi, 6)) * 255;
                if (!(a < 255)) a = 255;
                if (!(a > 0)) a = 0;
                if (float(o->getOpacity()) != a) o->setOpacity(uint8_t(int(a) & 0xff));
            }
            if (o->isVisible()) o->setVisible(o->getOpacity() != 0);
        }
        s->updateNodeVertexZ(o, u, 0);
        // Raises the anchor so that the picture's lower edge rests on the projected floor height:
        // 200 high at scale 0.5 with anchor 0.5 adds 50.
        y = y + rect.size.height * o->getScaleY() * o->getAnchorPoint().y;
        o->setPosition(Point(x, y));
        if (o == arm) {
            // Keeps the claw's middle inside the window's right edge. floorPosition is corrected
            // too, or the overshoot would pile up while the button is held; the shadow and a
            // carried cat get the correction through the next frame's position difference.
            const Rect world = tavishe::getNodeWorldRect(o);
            const float over = world.getMidX() - engine::Director::getInstance()->getWinSize().width;
            if (over > 0) {
                o->setPositionX(o->getPositionX() - over);
                o->floorPosition.x -= over;
            }
        }
        o->postUpdate(s, s, hookValue, dt);
    }
    // Taken out without cleanup, so its actions are kept for when it comes back into view.
    if (!o->isVisible()) o->removeFromParentAndCleanup(false);
}

void CatCatcherScene::collisionCheckWithSegment(Segment* segment)
{
    // Lights and collects the enemies the claw could catch: less than 150 away in depth and less
    // than 50 scaled units between the middles of the boxes. The boxes must already be laid out
    // for this frame.
    if (!segment || !arm || !collisionScratch || !catchCandidates) return;
    if (segment->getEnemies()) collisionScratch->addObjectsFromArray(segment->getEnemies());
    for (engine::Object* o : *collisionScratch) {
        Enemy* e = static_cast<Enemy*>(o);
        // Once the claw is on its way back nothing more becomes a candidate.
        if (e == shadow || e == arm || e == caughtVezu || isArmReturning) continue;
        if (!(std::fabs(e->z - arm->z) < 150)) continue;
        if (!(std::fabs(arm->boundingBox().getMidX() - e->boundingBox().getMidX()) < CCPScaleUtil::xWithScale(50)))
            continue;
        if (lightingNode) lightingNode->addTarget(e);
        catchCandidates->addObject(e);
    }
    // The scratch array serves both calls of a frame; left full, it would bring the first
    // segment's enemies into the second check.
    collisionScratch->removeAllObjects();
}

// ---- the frame -----------------------------------------------------------------------------

void CatCatcherScene::projectFloor()
{
    Segment* previous = nullptr;
    float x = 0;
    // x gathers the bend of the floor: dx grows by each segment's curve and x by dx. Three
    // segments of curve 2 have near and far shifts of 0 and 0, 0 and 2, 2 and 6, so each one
    // starts where the last ended.
    float dx = baseSegment ? -(baseSegment->curve * 0) : 0;
    for (unsigned n = 0; n < drawDistance; ++n) {
        if (!segments || baseIndex + n >= segments->count()) break;
        Segment* s = dynamic_cast<Segment*>(segments->objectAtIndex(baseIndex + n));
        if (!s) break;
        // The links are renewed on every pass; layOutObjects follows next from the claw's segment.
        s->previous = previous;
        if (previous) previous->next = s;
        projectSegmentPoint(s->p1, 0 * float(roadWidth) - x, cameraHeight, 0, cameraDepth, 640, 1400,
                            float(roadWidth), 0.5f, 0.475f);
        projectSegmentPoint(s->p2, 0 * float(roadWidth) - x - dx, cameraHeight, 0, cameraDepth, 640, 1400,
                            float(roadWidth), 0.5f, 0.475f);
        x = x + dx;
        dx = dx + s->curve;
        if (engine::Array* enemies = s->getEnemies()) {
            if (!enemiesArray) enemiesArray = new engine::Array();
            for (engine::Object* e : *enemies) static_cast<Enemy*>(e)->enterToEnemiesAry(enemiesArray, s);
        }
        previous = s;
    }
}

void CatCatcherScene::layOutObjects(float dt)
{
    // Every child comes off first because updateObstacle adds the visible ones again, in this
    // frame's order. No cleanup, so the objects' actions live on.
    if (floorLayer) floorLayer->removeAllChildrenWithCleanup(false);
    if (lightingNode) lightingNode->removeAllTargets();
    float zero = 0, full = 255;
    unsigned count = drawDistance;
    // From far to near, so nearer objects are added later. The base segment itself, n = 0, is not
    // laid out.
    for (unsigned n = drawDistance - 1; n >= 1; --n) {
        if (!segments || baseIndex + n >= segments->count()) continue;
        Segment* s = dynamic_cast<Segment*>(segments->objectAtIndex(baseIndex + n));
        if (!s) continue;
        for (engine::Array* list : {s->getObstacles(), s->getEnemies()}) {
            if (!list) continue;
            for (unsigned i = 0; i < list->count(); ++i)
                updateObstacle(&n, &count, static_cast<Obstacle*>(list->objectAtIndex(i)), s, s, s, &zero, &zero,
                               &zero, &full, dt);
        }
    }
    // Runs after the loop because the check compares boxes placed by it. The following segment is
    // included since a cat within reach may stand across the border.
    if (arm && arm->segment) {
        collisionCheckWithSegment(arm->segment);
        collisionCheckWithSegment(arm->segment->next);
    }
}

void CatCatcherScene::update(float dt)
{
    if (!floorLayer) return;
    // The time a weak grip lasts runs only once the return has begun; scheduleArmToRight and
    // scheduleArmToFront start the drop when it falls below 0.
    if (isArmReturning) vezuFallTime = vezuFallTime - dt;
    if (rightButton && backButton) {
        // A button is spent at the moment it is let go: selected in the last frame, not in this
        // one. Letting go of the right button opens the back button.
        if (!rightButton->isSelected() && wasRightButtonSelected) {
            rightButton->setEnabled(false);
            backButton->setEnabled(true);
        }
        wasRightButtonSelected = rightButton->isSelected();
        if (!backButton->isSelected() && wasBackButtonSelected) backButton->setEnabled(false);
        wasBackButtonSelected = backButton->isSelected();
        // Holds on every later frame as well; Arm::down ignores the repeats.
        if (!rightButton->isEnabled() && !backButton->isEnabled() && arm) arm->down();
    }
    if (!isVezuFalling && arm) {
        if (caughtVezu) caughtVezu->zSpeed = 0;
        if (!isArmMovingFront) {
            // The depth speed is cleared every frame, so the claw stands still as soon as the back
            // button is released. On the way to the front it is left alone and passed on to the
            // cat.
            arm->reset();
            if (rightButton && rightButton->isSelected())
                arm->right();
            else if (backButton && backButton->isSelected())
                arm->back();
        } else if (caughtVezu) {
            caughtVezu->zSpeed = arm->zSpeed;
        }
    }
    // The shadow and the caught cat copy the claw's change since armLastPosition, so both steps
    // must come before that is renewed further down.
    if (shadow && arm) {
        shadow->zSpeed = arm->zSpeed;
        shadow->floorPosition.x += arm->floorPosition.x - armLastPosition.x;
    }
    cameraDepth = cameraDepthForFieldOfView(fieldOfView);
    baseSegment = findSegment(0);
    baseIndex = baseSegment ? unsigned(segments->indexOfObject(baseSegment)) : 0;
    updateEnemies(dt, baseSegment, 0.3f);
    if (!isVezuFalling && caughtVezu && arm) {
        caughtVezu->floorPosition.x += arm->floorPosition.x - armLastPosition.x;
        caughtVezu->floorPosition.y += arm->floorPosition.y - armLastPosition.y;
        // isArmReturning makes this happen once, after the lift has finished its wait.
        if (arm->getIsVezuUpFinished() && !isArmReturning) {
            schedule(engine::sel(&CatCatcherScene::scheduleArmToRight));
            isArmReturning = true;
        }
    }
    if (arm) armLastPosition = arm->floorPosition;
    // failPopup keeps the popup from being opened again on each following frame.
    if ((isCatchFailed || (arm && arm->getIsVezuGotFail())) && !failPopup) showFailPopup();
    projectFloor();
    layOutObjects(dt);
    if (arm && catchCandidates) {
        for (engine::Object* o : *catchCandidates) {
            Enemy* candidate = static_cast<Enemy*>(o);
            // A closed claw goes just behind the candidate in depth, an open one just in front.
            if (arm->getIsStop()) {
                arm->setVertexZ(candidate->getVertexZ() - 0.04f);
                continue;
            }
            arm->setVertexZ(candidate->getVertexZ() + 0.04f);
            // The catch starts when the claw's lower edge is within 50 scaled units of the cat's
            // middle.
            if (std::fabs(arm->boundingBox().getMinY() - candidate->boundingBox().getMidY()) <
                CCPScaleUtil::yWithScale(50)) {
                const float d = arm->stopAndCatch();
                // Closing takes 2 s, so the judgement comes after 1.5 s, before the halves have
                // come to rest. Only the first candidate that fits becomes the target.
                scheduleOnce(engine::sel(&CatCatcherScene::catchTheVezu), d * 0.75f);
                targetVezu = candidate;
                break;
            }
        }
    }
    // layOutObjects fills the list anew each frame; old entries would let the claw close on a cat
    // no longer under it.
    if (catchCandidates) catchCandidates->removeAllObjects();
    if (lightingNode) lightingNode->update(dt);
    if (shadow) shadow->setVertexZ(-1000);
    if (caughtVezu && arm) arm->setVertexZ(arm->getVertexZ() - 0.04f);
}

void CatCatcherScene::controller(engine::Object* sender)
{
    auto* item = dynamic_cast<engine::MenuItem*>(sender);
    if (!item) return;
    // Each button works once. This path and the release test in update can both see the same
    // press, which does no harm as enabling is repeatable and down runs once.
    item->setEnabled(false);
    if (item->getTag() == 111 && backButton) backButton->setEnabled(true);
    if (item->getTag() == 112 && arm) arm->down();
}

void CatCatcherScene::ccLightingNodeSpriteCreated(CCLightingNode*, engine::Sprite* sprite, engine::Node* target)
{
    if (!sprite || !target || !target->getParent()) return;
    engine::Node* parent = target->getParent();
    // Puts the light's sprite beside its target, under the same parent with the same order and
    // depth, so that it is sorted among the floor objects like the cat itself.
    sprite->setZOrder(target->getZOrder());
    sprite->setPosition(parent->convertToNodeSpace(parent->convertToWorldSpace(target->getPosition())));
    sprite->setVertexZ(target->getVertexZ());
    if (sprite->getParent() != parent) {
        sprite->removeFromParentAndCleanup(false);
        parent->addChild(sprite, target->getZOrder());
    }
}

// ---- the claw's route ----------------------------------------------------------------------

void CatCatcherScene::scheduleArmToRight(float dt)
{
    if (!arm) return;
    arm->right();
    // The grip has run out on the way. scheduleVezuFall sets isVezuFalling on its first run, which
    // closes this branch.
    if (!isVezuFalling && vezuFallTime < 0) {
        vezuFallTime = 0;
        schedule(engine::sel(&CatCatcherScene::scheduleVezuFall));
    }
    if (arm->floorPosition.x >= 225) {
        arm->floorPosition.x = 225;
        // The claw waits at the right end until stateTime passes 0.75 and then heads for the
        // front. The clock is shared with scheduleVezuFall, and each selector adds its dt while
        // both are scheduled.
        stateTime += dt;
        if (!isArmMovingFront && stateTime > 0.75f) {
            stateTime = 0;
            isArmMovingFront = true;
            schedule(engine::sel(&CatCatcherScene::scheduleArmToFront));
        }
    }
}

void CatCatcherScene::scheduleArmToFront(float)
{
    if (!arm) return;
    arm->front();
    // The front is reached two segments before armSegmentIndex: with 6 the claw stops on entering
    // index 4.
    if (arm->segment && arm->segment->index < int(armSegmentIndex) - 1) {
        isArmAtFront = true;
        arm->zSpeed = 0;
        if (caughtVezu) caughtVezu->zSpeed = 0;
        unschedule(engine::sel(&CatCatcherScene::scheduleArmToFront));
        // Only a cat still held here counts as delivered. One dropped earlier leaves
        // isVezuReleaseScheduled false, so the outcome cannot change during a fall.
        if (!isVezuFalling) {
            isVezuReleaseScheduled = true;
            arm->scheduleOnce(engine::sel(&Arm::releaseVezuSelector), 0.75f);
            schedule(engine::sel(&CatCatcherScene::scheduleVezuFall));
        }
    } else if (!isVezuFalling && vezuFallTime < 0) {
        vezuFallTime = 0;
        schedule(engine::sel(&CatCatcherScene::scheduleVezuFall));
    }
}

// ---- the judgement and the fall ------------------------------------------------------------

void CatCatcherScene::catchTheVezu(float)
{
    // Judges the grip from the sideways and depth distances, then either knocks the cat over or
    // hangs it on the claw and queues the lift.
    if (!arm || !targetVezu) return;
    Enemy* cat = targetVezu;
    const Rect clawBox = arm->boundingBox();
    const Rect catBox = cat->boundingBox();
    const float dx = std::fabs(clawBox.getMidX() - catBox.getMidX());
    const float whole1 = float(int(1 + drawUnit() * 4));
    const float whole2 = float(int(1 + drawUnit() * 10));
    // How long a weak grip lasts, in seconds of the return: draws of 0.5 give 3 and 6, so 0.5 s. A
    // miss or a firm grip replaces it below.
    vezuFallTime = whole1 * (1 / whole2);

    bool miss = dx > 15;
    float dz = 0;
    if (!miss) {
        // Depth weighs less than width: 99 units of depth reach the limit of 15.
        dz = std::fabs(arm->z - cat->z) / 6.6f;
        miss = dz >= 15;
    }
    // Both errors in one score. 10 sideways and 33 in depth give 15 + 5 = 20, a weak catch; 14 and
    // 66 give 21 + 10 = 31, a miss although each passes alone.
    const float s = static_cast<float>(double(dx) * 1.5 + double(dz));
    if (!miss && s > 30) miss = true;
    if (miss) {
        catchGrade = 4;
        vezuFallTime = 2147483648.f;
        // The cat tips over and slides towards the side the claw's middle is on. isCatchFailed is
        // set after 2.25 s, and update then opens the fail popup.
        const float k = clawBox.getMidX() > catBox.getMidX() ? 1.f : -1.f;
        cat->runAction(engine::Sequence::create(engine::RotateBy::create(0.25f, k * 90), engine::DelayTime::create(2),
                                                tavishe::CCUpdateDataBool::create(this, &isCatchFailed, true)));
        cat->runAction(tavishe::CCUpdateDataCCPInterval::create(
            0.25f, cat, &cat->floorPosition, cat->floorPosition,
            Point(cat->floorPosition.x + k * CCPScaleUtil::xWithScale(100),
                  cat->floorPosition.y - CCPScaleUtil::yWithScale(50))));
        return;
    }
    // Scores up to 12 hold for certain. Up to 18 one catch in five slips, above that one in two.
    bool holds = true;
    if (s <= 6) {
        catchGrade = 0;
    } else if (s <= 12) {
        catchGrade = 1;
    } else if (s <= 18) {
        catchGrade = 2;
        holds = engine::random::arc4random() % 5 != 0;
    } else {
        catchGrade = 3;
        holds = engine::random::arc4random() % 2 != 0;
    }
    // So large that taking a frame time from it rounds back to the same float; the countdown never
    // gets below 0.
    if (holds) vezuFallTime = 2147483648.f;

    auto* id = dynamic_cast<engine::String*>(cat->getUserObject());
    engine::Dictionary* entry = getVezuDictForVezuID(id ? id->getCString() : "");
    if (engine::Texture* hanging = pictureOf(entry, "image2")) showTexture(cat, hanging);
    // Moves the pivot into the upper part of the picture, so the cat swings as if hung up.
    cat->setAnchorPoint(Point(0.5f, 0.75f));
    cat->floorPosition.y -= 150;
    // A hang_offset_y from the table replaces the height outright; it is not added to the 150
    // taken off above.
    if (auto* catcher = engine::objectForKeyAs<engine::Dictionary>(entry, "catchatcher")) {
        engine::Object* offset = catcher->objectForKey("hang_offset_y");
        if (offset && (isNumberObject(offset) || dynamic_cast<engine::String*>(offset)))
            cat->floorPosition.y = float(numericReading(offset));
    }
    scaleFactors(cat, 1.2);
    // The worse the grade, the wider the swing: 2 degrees for grade 0, 8 for grade 3. The four
    // turns sum to zero, so the cat does not drift round.
    const float amplitude = float(2 * (catchGrade + 1));
    cat->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::EaseOut::create(engine::RotateBy::create(0.25f, -amplitude), 2),
        engine::EaseIn::create(engine::RotateBy::create(0.25f, amplitude), 2),
        engine::EaseOut::create(engine::RotateBy::create(0.25f, amplitude), 2),
        engine::EaseIn::create(engine::RotateBy::create(0.25f, -amplitude), 2))));
    // The delay lets the halves finish closing, which has 0.5 s left at this point, before the
    // lift starts.
    runAction(engine::Sequence::create(engine::DelayTime::create(2),
                                       engine::CallFuncO::create(arm, engine::sel(&Arm::up), cat)));
    // From here on update moves the cat along with the claw.
    caughtVezu = targetVezu;
    char cry[16];
    // A draw of 0.5 gives cat011.
    std::snprintf(cry, sizeof cry, "cat%03d", int(1 + drawUnit() * 21));
    SoundManager::getInstance()->playEffect(cry, false);
}

void CatCatcherScene::scheduleVezuFall(float dt)
{
    stateTime += dt;
    if (!caughtVezu) {
        unschedule(engine::sel(&CatCatcherScene::scheduleVezuFall));
        return;
    }
    // Ends the swing, which would otherwise go on during the fall.
    caughtVezu->stopAllActions();
    const bool delivered = isVezuReleaseScheduled;
    // A cat that slips falls at once; a delivered one waits until stateTime reaches 1.75, giving
    // the claw time to open.
    if (!isVezuFalling) isVezuFalling = !delivered || stateTime >= 1.75f;
    if (isVezuFalling) {
        caughtVezu->zSpeed = 0;
        // With the capped frame time a long frame moves the cat by 36 at most when delivered and
        // by 9 when slipped.
        const double speed = delivered ? 900 : 225;
        caughtVezu->floorPosition.y =
            static_cast<float>(double(caughtVezu->floorPosition.y) - speed * cappedFrameTime());
    }
    if (!delivered) {
        auto* id = dynamic_cast<engine::String*>(caughtVezu->getUserObject());
        engine::Texture* standing = pictureOf(getVezuDictForVezuID(id ? id->getCString() : ""), "image");
        // Comparing the textures makes the change happen once; without it the size would shrink by
        // 0.8 on every frame.
        if (standing && standing != caughtVezu->getTexture()) {
            showTexture(caughtVezu, standing);
            scaleFactors(caughtVezu, 0.8);
        }
        // A slipped cat lands on the floor. A delivered one has no such stop and drops out of the
        // picture.
        if (caughtVezu->floorPosition.y < 0) caughtVezu->floorPosition.y = 0;
    }
    // After a win the fall goes on behind the popup until the cat's upper edge has left the bottom
    // of the screen.
    if (successPopup) {
        if (tavishe::getNodeWorldRect(caughtVezu).getMaxY() < 0)
            unschedule(engine::sel(&CatCatcherScene::scheduleVezuFall));
        return;
    }
    if (failPopup) {
        unschedule(engine::sel(&CatCatcherScene::scheduleVezuFall));
        return;
    }
    // The popup waits until the shared clock reaches 8.
    if (stateTime < 8) return;
    if (!delivered)
        showFailPopup();
    else
        showSuccessPopup();
}

void CatCatcherScene::showFailPopup()
{
    VezuGetFailLayer* popup = new VezuGetFailLayer();
    // A popup that cannot be built is given up and failPopup stays null, so the callers' tests let
    // them try again.
    if (!popup->init()) {
        popup->release();
        return;
    }
    popup->autorelease();
    addPopupAtCentre(popup);
    // Marks the round as lost for update and for scheduleVezuFall, which stops once it is set.
    failPopup = popup;
    popup->show(nullptr, false);
    SoundManager::getInstance()->playEffect("cat_catcher_sippai", false);
}

void CatCatcherScene::showSuccessPopup()
{
    // Needs a caught cat; scheduleVezuFall has checked for one before calling.
    auto* id = dynamic_cast<engine::String*>(caughtVezu->getUserObject());
    const std::string vezuId = id ? id->str() : std::string();
    VezuGetSuccessLayer* popup = new VezuGetSuccessLayer();
    if (!popup->init(vezuId.c_str())) {
        popup->release();
        return;
    }
    popup->autorelease();
    addPopupAtCentre(popup);
    successPopup = popup;
    popup->show(nullptr, true);
    SoundManager::getInstance()->playEffect("cat_catcher_seikou", false);
    // A win with no user info records nothing; the popup and the sound still come.
    if (!userInfo || isAvailableVezu(userInfo, vezuId.c_str())) return;
    // Reached only when isAvailableVezu denies the id, so a cat won again is not listed twice. A
    // user without the list gets one first.
    auto* owned = dynamic_cast<engine::Array*>(userInfo->objectForKey("vezu_data"));
    if (!owned) {
        owned = engine::Array::create();
        userInfo->setObject(owned, "vezu_data");
    }
    owned->addObject(engine::String::create(vezuId));
    saveUserInfo(userInfo);
}
