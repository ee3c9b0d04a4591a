/*
 * Shows a counter as a badge that hides, appears and resizes with the number. The value reaches
 * the badge through setBadgeNumber, either from a direct call or from the scheduled monitoring,
 * which compares the watched variable with the value seen last. setBadgeNumber updates the label
 * first and then calls updateContentSize, which decides visibility, starts the appearance action
 * and measures the label.
 */
#include "core/social/CCBadgeNumberSprite.h"

#include <algorithm>

#include "engine/actions/Action.h"
#include "engine/director/Director.h"
#include "library/ui/ScoreLabel.h"
#include "library/values/CCScore.h"

CCBadgeNumberSprite::CCBadgeNumberSprite() : number(new tavishe::CCScoreInt(0)) {}

CCBadgeNumberSprite::~CCBadgeNumberSprite()
{
    engine::safeRelease(number);
    engine::safeRelease(watchedScore);
    engine::safeRelease(lastScore);
    if (appearAction) {
        // It was started on this badge by hand; nothing else holds it.
        appearAction->release();
        appearAction = nullptr;
    }
}

int CCBadgeNumberSprite::getBadgeNumber() const
{
    return number->getValue();
}

void CCBadgeNumberSprite::setBadgeNumber(int n)
{
    number->setValue(n);
    if (label) label->updateWithFormat(n, "%d", true);
    updateContentSize();
}

void CCBadgeNumberSprite::updateContentSize()
{
    // A hidden badge keeps its old size; it is laid out again when it next shows.
    if (!isVisibleAtZero && number->getValue() == 0) {
        setVisible(false);
        return;
    }
    // Only the change from hidden to visible starts the action, so a number going from 3 to 4
    // doesn't replay it. The first step is taken at once, and unscheduling before scheduling
    // leaves one stepping callback after a restart.
    if (!isVisible()) {
        setVisible(true);
        if (appearAction) {
            appearAction->startWithTarget(this);
            appearAction->step(engine::Director::getInstance()->getDeltaTime());
            unschedule(engine::sel(&CCBadgeNumberSprite::scheduleStepAction));
            schedule(engine::sel(&CCBadgeNumberSprite::scheduleStepAction));
        }
    }
    const engine::Size image = getOriginalSize();
    engine::Size size = image;
    // With an image 40 wide, a label of 20 gives max(30, 40) = 40 and a label of 40 gives 60.
    // Starting from the original size lets the badge narrow again.
    if (label) size.width = std::max(1.5f * label->boundingBox().size.width, image.width);
    setContentSize(size);
    if (label) label->setPosition(engine::Point(size.width * 0.5f, size.height * 0.5f));
}

void CCBadgeNumberSprite::scheduleStepAction(float dt)
{
    if (appearAction && !appearAction->isDone()) {
        appearAction->step(dt);
        return;
    }
    unschedule(engine::sel(&CCBadgeNumberSprite::scheduleStepAction));
}

void CCBadgeNumberSprite::setScoreLabel(tavishe::ScoreLabel* newLabel)
{
    if (newLabel == label) return;
    if (label && label->getParent()) label->removeFromParentAndCleanup(true);
    // May be null; the badge then takes the plain image size.
    label = newLabel;
    if (label) {
        addChild(label);
        label->updateWithFormat(number->getValue(), "%d", true);
    }
    updateContentSize();
}

void CCBadgeNumberSprite::forgetWatched()
{
    watchedInt = nullptr;
    watchedUnsigned = nullptr;
    engine::safeRelease(watchedScore);
}

void CCBadgeNumberSprite::startMonitoring()
{
    unschedule(engine::sel(&CCBadgeNumberSprite::monitoring));
    schedule(engine::sel(&CCBadgeNumberSprite::monitoring));
}

void CCBadgeNumberSprite::startMonitoringNumberVariable(int* p)
{
    forgetWatched();
    watchedInt = p;
    if (!p) return;
    lastInt = *p;
    // The last value already equals the current one, so monitoring would see no change;
    // setBadgeNumber below shows the starting value.
    startMonitoring();
    setBadgeNumber(*p);
}

void CCBadgeNumberSprite::startMonitoringNumberVariable(unsigned int* p)
{
    forgetWatched();
    watchedUnsigned = p;
    if (!p) return;
    lastUnsigned = *p;
    startMonitoring();
    setBadgeNumber(static_cast<int>(*p));
}

void CCBadgeNumberSprite::startMonitoringNumberVariable(tavishe::CCScoreInt* s)
{
    // Retained before forgetWatched releases the old score: when both are the same object, the
    // release could otherwise destroy it.
    engine::safeRetain(s);
    forgetWatched();
    watchedScore = s;
    if (!s) return;
    if (!lastScore) lastScore = new tavishe::CCScoreInt(0);
    lastScore->setValue(s->getValue());
    startMonitoring();
    setBadgeNumber(s->getValue());
}

void CCBadgeNumberSprite::monitoring(float)
{
    if (watchedInt) {
        if (*watchedInt != lastInt) {
            setBadgeNumber(*watchedInt);
            lastInt = *watchedInt;
        }
    } else if (watchedUnsigned) {
        if (*watchedUnsigned != lastUnsigned) {
            setBadgeNumber(static_cast<int>(*watchedUnsigned));
            lastUnsigned = *watchedUnsigned;
        }
    } else if (watchedScore) {
        // Compares the masked words, so the values are read out only after a change.
        if (watchedScore->getMaskedWord() != lastScore->getMaskedWord()) {
            setBadgeNumber(watchedScore->getValue());
            lastScore->setValue(watchedScore->getValue());
        }
    } else {
        // Passing null to a start method ends here: nothing is watched, and the callback removes
        // itself on its next run.
        unschedule(engine::sel(&CCBadgeNumberSprite::monitoring));
    }
}

void CCBadgeNumberSprite::setActionForAppearance(engine::Action* action)
{
    if (!action) return;
    // A null action or a failed copy leaves the previous action in place.
    engine::Action* copy = dynamic_cast<engine::Action*>(action->copy());
    if (!copy) return;
    if (appearAction) appearAction->release();
    appearAction = copy;
}
