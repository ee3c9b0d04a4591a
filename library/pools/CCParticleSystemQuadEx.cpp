/*
 * Picks, per axis, between a particle's stored position and that position less the emitter's
 * travel since the particle started.
 */
#include "library/pools/CCParticleSystemQuadEx.h"

namespace tavishe {

CCParticleSystemQuadEx* CCParticleSystemQuadEx::create(unsigned numberOfParticles)
{
    return engine::createAutoreleased<CCParticleSystemQuadEx>(&CCParticleSystemQuadEx::initWithTotalParticles,
                                                              numberOfParticles);
}

engine::Point CCParticleSystemQuadEx::drawnPosition(const engine::Particle& p, const engine::Point& current) const
{
    if (m_positionType == engine::ParticlePositionType::Grouped || tCCPositionTypeEx == kPositionTypeExNone)
        return engine::ParticleSystemQuad::drawnPosition(p, current);
    // Where the particle stays when it keeps its place while the emitter moves.
    const engine::Point free = p.pos - (current - p.startPos);
    // With p.pos (10, 20), startPos (0, 0) and current (5, 5), free is (5, 15): types 1 and 3 give
    // (5, 20), types 2 and 4 give (10, 15).
    switch (tCCPositionTypeEx) {
    case 1:
    case 3: return engine::Point(free.x, p.pos.y);
    case 2:
    case 4: return engine::Point(p.pos.x, free.y);
    default: return free;
    }
}

}  // namespace tavishe
