#pragma once
// The engine's quad particle system with the position mode chosen per axis: a live particle
// can keep its place on one axis while it moves with the emitter on the other.

#include "engine/particles/ParticleSystem.h"

namespace tavishe {

class CCParticleSystemQuadEx : public engine::ParticleSystemQuad {
public:
    // Values of the extra position type. 0: the engine's own rule. 1, 3: keep place on x, follow on y.
    // 2, 4: follow on x, keep place on y. Any other value: keep place on both.
    enum { kPositionTypeExNone = 0, kPositionTypeExKeepX = 1, kPositionTypeExKeepY = 2 };

    static CCParticleSystemQuadEx* create(unsigned numberOfParticles);

    int getPositionTypeEx() const { return tCCPositionTypeEx; }
    void setPositionTypeEx(int type) { tCCPositionTypeEx = type; }

    engine::Point drawnPosition(const engine::Particle& particle, const engine::Point& currentPosition) const override;

protected:
    int tCCPositionTypeEx = kPositionTypeExNone;
};

}  // namespace tavishe
