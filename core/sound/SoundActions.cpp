/*
 * Wraps Effect's play and stop as actions for use in sequences. Both retain their effect from init
 * to destruction, so it outlives the caller's own reference, and with a null effect they run
 * without doing anything.
 */
#include "core/sound/SoundActions.h"

#include "core/sound/Effect.h"

CCPlayEffect* CCPlayEffect::create(Effect* effect, bool loop)
{
    return engine::createAutoreleased<CCPlayEffect>(&CCPlayEffect::init, effect, loop);
}

bool CCPlayEffect::init(Effect* effect, bool loop)
{
    engine::assignRetained(m_effect, effect);
    m_loop = loop;
    return true;
}

CCPlayEffect::~CCPlayEffect()
{
    engine::safeRelease(m_effect);
}

void CCPlayEffect::update(float)
{
    if (m_effect) m_effect->play(m_loop);
}

CCPlayEffect* CCPlayEffect::copy()
{
    // The copy retains the effect for itself and is not autoreleased, so the caller must release
    // it.
    auto* a = new CCPlayEffect();
    a->init(m_effect, m_loop);
    return a;
}

CCStopEffect* CCStopEffect::create(Effect* effect)
{
    return engine::createAutoreleased<CCStopEffect>(&CCStopEffect::init, effect);
}

bool CCStopEffect::init(Effect* effect)
{
    engine::assignRetained(m_effect, effect);
    return true;
}

CCStopEffect::~CCStopEffect()
{
    engine::safeRelease(m_effect);
}

void CCStopEffect::update(float)
{
    // Effect remembers one id, so this concerns the sound it started last.
    if (m_effect) m_effect->stop();
}

CCStopEffect* CCStopEffect::copy()
{
    auto* a = new CCStopEffect();
    a->init(m_effect);
    return a;
}
