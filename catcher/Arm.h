#pragma once
// The claw: a floor object (the connection piece) with a chain above it and two claw halves
// that open and close; it moves right and in depth while the player holds a button, sinks,
// closes on a cat, lifts it and lets it go.

#include "catcher/Obstacle.h"
#include "engine/actions/ActionInterval.h"

class Arm : public Enemy {
public:
    Arm() = default;
    ~Arm() override;

    // The look; false, with nothing built, when "catcatcher_connection.png" cannot be loaded.
    bool init() override;

    virtual bool getIsStop() const { return isStop; }
    virtual bool getIsVezuReleased() const { return isVezuReleased; }
    virtual bool getIsVezuUpFinished() const { return isVezuUpFinished; }
    virtual bool getIsVezuGotFail() const { return isVezuGotFail; }
    virtual bool getIsDownStarted() const { return isDownStarted; }

    void reset();
    // Sideways by the director's last frame time x 150, capped at 6 a frame.
    void right();
    void front();
    void back();
    // Once: opens in 2 s, sinks to the floor in 3 s, waits 2 s, then reports the failure.
    void down();
    // Once: stops every action and closes in 2 s; the closing time, or 0.
    float stopAndCatch();
    // Once: stops every action and opens in 2 s; the opening time, or 0. A scheduled selector.
    float releaseVezu();
    void releaseVezuSelector(float dt);
    // Rises to 50 above where the descent began in 3 s, waits 1 s, then reports it.
    void up(engine::Object* cat);

    engine::Sprite* getLeftClaw() const { return leftClaw; }
    engine::Sprite* getRightClaw() const { return rightClaw; }
    engine::Object* getCarriedVezu() const { return carriedVezu; }

    float startY = 0;
    bool isStop = false;
    bool isVezuReleased = false;
    bool isVezuUpFinished = false;
    bool isVezuGotFail = false;
    bool isDownStarted = false;

private:
    // Turns both halves by +degrees and -degrees together.
    engine::FiniteTimeAction* turnHalves(float seconds, float degrees);

    engine::Sprite* leftClaw = nullptr;   // a child
    engine::Sprite* rightClaw = nullptr;  // a child
    engine::Object* carriedVezu = nullptr;  // not owned
};
