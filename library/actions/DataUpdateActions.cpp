/*
 * Instant actions do their work in a single update, while tweens store both ends and rebuild the
 * value at each update by going back from the end: to − (1 − t) × delta. The delta is set in
 * startWithTarget, so a tween has to be started before it is updated. Pointer actions write to
 * outside memory and skip a null pointer; the others work on m_target. Each create returns an
 * autoreleased action, but copy returns a plain new one built from the stored settings, which its
 * caller has to release.
 */
#include "library/actions/DataUpdateActions.h"

#include <limits>

#include "engine/data/Log.h"
#include "engine/nodes/Node.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "engine/sprites/SpriteFrameCache.h"

using namespace engine;

namespace tavishe {

namespace {

// Float to integer without undefined behaviour: toward zero, held at the type's ends (NaN: 0).
template <class I>
I truncateInto(float v)
{
    // NaN is the one value unequal to itself. It has to be caught first: both range tests below
    // are false for it, and it would reach the cast.
    if (!(v == v)) return 0;
    // A double holds both ends of a 32-bit type exactly, where a float would round 2147483647 up
    // to 2147483648. For int32_t, −3.7 becomes −3 and 3e9 becomes 2147483647; for uint32_t, −3.7
    // becomes 0.
    const double d = v;
    if (d <= static_cast<double>(std::numeric_limits<I>::min())) return std::numeric_limits<I>::min();
    if (d >= static_cast<double>(std::numeric_limits<I>::max())) return std::numeric_limits<I>::max();
    return static_cast<I>(d);
}

// The float rule for the integer tweens.
template <class I>
I integerTweenValue(I to, int64_t delta, float t)
{
    // From 0 to 10 the delta is 10, so t = 0.25 gives 10 − 7.5 = 2.5 and writes 2. The delta is
    // 64-bit because the difference of two 32-bit values may not fit in 32 bits.
    return truncateInto<I>(static_cast<float>(to) - static_cast<float>(delta) * (1 - t));
}

}  // namespace

// ---- instant writers --------------------------------------------------------------------

#define TAVISHE_WRITER(Class, Type, Arg)                                       \
    Class* Class::create(Object* owner, Type* pointer, Arg value)              \
    {                                                                          \
        return createAutoreleased<Class>(&Class::init, owner, pointer, value); \
    }                                                                          \
    Class* Class::copy()                                                       \
    {                                                                          \
        auto* a = new Class();                                                 \
        a->init(m_owner, m_pointer, m_value);                                  \
        return a;                                                              \
    }

// init comes from the shared template, and so does update, except in the two bit flag classes,
// which override it. A copy keeps the same pointer, so it writes to the same memory as its source,
// and takes its own hold on the owner.
TAVISHE_WRITER(CCUpdateDataBool, bool, bool)
TAVISHE_WRITER(CCUpdateDataInt, int32_t, int32_t)
TAVISHE_WRITER(CCUpdateDataUInt, uint32_t, uint32_t)
TAVISHE_WRITER(CCUpdateDataFloat, float, float)
TAVISHE_WRITER(CCUpdateDataCCP, Point, const Point&)
TAVISHE_WRITER(CCUpdateDataSetBitFlag, uint32_t, uint32_t)
TAVISHE_WRITER(CCUpdateDataResetBitFlag, uint32_t, uint32_t)

#undef TAVISHE_WRITER

void CCUpdateDataSetBitFlag::update(float)
{
    // m_value is the mask here: 0101 with mask 0010 becomes 0111. Bits outside the mask keep their
    // state.
    if (m_pointer) *m_pointer |= m_value;
}

void CCUpdateDataResetBitFlag::update(float)
{
    // The inverse of the set action: 0111 with mask 0010 becomes 0101, and running it again
    // changes nothing.
    if (m_pointer) *m_pointer &= ~m_value;
}

// ---- pointer tweens ---------------------------------------------------------------------

#define TAVISHE_TWEEN(Class, Type, Arg)                                                     \
    Class* Class::create(float duration, Object* owner, Type* pointer, Arg from, Arg to)    \
    {                                                                                       \
        return createAutoreleased<Class>(&Class::init, duration, owner, pointer, from, to); \
    }                                                                                       \
    Class* Class::copy()                                                                    \
    {                                                                                       \
        auto* a = new Class();                                                              \
        a->init(m_duration, m_owner, m_pointer, m_from, m_to);                              \
        return a;                                                                           \
    }                                                                                       \
    Class* Class::reverse() { return create(m_duration, m_owner, m_pointer, m_to, m_from); }

// reverse swaps the two ends and goes through create, so its result is autoreleased, unlike that
// of copy. The new action works out its own delta when it starts.
TAVISHE_TWEEN(CCUpdateDataFloatInterval, float, float)
TAVISHE_TWEEN(CCUpdateDataIntInterval, int32_t, int32_t)
TAVISHE_TWEEN(CCUpdateDataUIntInterval, uint32_t, uint32_t)
TAVISHE_TWEEN(CCUpdateDataCCPInterval, Point, const Point&)

#undef TAVISHE_TWEEN

void CCUpdateDataFloatInterval::update(float t)
{
    // From 2 to 10 the delta is 8: t = 0.5 gives 10 − 4 = 6. At t = 1 the product is 0, so the
    // tween lands exactly on m_to with no rounding left over.
    if (m_pointer) *m_pointer = m_to - (1 - t) * m_delta;
}

void CCUpdateDataIntInterval::update(float t)
{
    if (m_pointer) *m_pointer = integerTweenValue(m_to, m_delta, t);
}

void CCUpdateDataUIntInterval::update(float t)
{
    // If t falls below 0, as an easing curve may make it, a tween from 0 to 10 gives a negative
    // result at t = −0.1, and 0 is written.
    if (m_pointer) *m_pointer = integerTweenValue(m_to, m_delta, t);
}

void CCUpdateDataCCPInterval::update(float t)
{
    if (!m_pointer) return;
    m_pointer->x = m_to.x - (1 - t) * m_delta.x;
    m_pointer->y = m_to.y - (1 - t) * m_delta.y;
}

// ---- node and sprite tweens -------------------------------------------------------------

CCUpdateContentSize* CCUpdateContentSize::create(float duration, const Size& from, const Size& to)
{
    return createAutoreleased<CCUpdateContentSize>(&CCUpdateContentSize::init, duration, from, to);
}

bool CCUpdateContentSize::init(float duration, const Size& from, const Size& to)
{
    initWithDuration(duration);
    m_from = from;
    m_to = to;
    return true;
}

void CCUpdateContentSize::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Taken from the stored ends, not from the target's present size, so an update at t = 0 sets
    // the target to m_from.
    m_delta = m_to - m_from;
}

void CCUpdateContentSize::update(float t)
{
    if (!m_target) return;
    m_current = Size(m_to.width - (1 - t) * m_delta.width, m_to.height - (1 - t) * m_delta.height);
    m_target->setContentSize(m_current);
}

CCUpdateContentSize* CCUpdateContentSize::copy()
{
    auto* a = new CCUpdateContentSize();
    a->init(m_duration, m_from, m_to);
    return a;
}

CCUpdateTextureRect* CCUpdateTextureRect::create(float duration, const Rect& from, const Rect& to)
{
    return createAutoreleased<CCUpdateTextureRect>(&CCUpdateTextureRect::init, duration, from, to);
}

bool CCUpdateTextureRect::init(float duration, const Rect& from, const Rect& to)
{
    initWithDuration(duration);
    m_from = from;
    m_to = to;
    return true;
}

void CCUpdateTextureRect::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_delta = Rect(m_to.origin - m_from.origin, m_to.size - m_from.size);
}

void CCUpdateTextureRect::update(float t)
{
    // The cast gives null both for a missing target and for one that isn't a sprite.
    auto* sprite = dynamic_cast<Sprite*>(m_target);
    if (!sprite) return;
    // Has to come before the rectangle is computed, because a subclass may change m_to and m_delta
    // here.
    prepareUpdate();
    const float k = 1 - t;
    m_current = Rect(m_to.origin.x - k * m_delta.origin.x, m_to.origin.y - k * m_delta.origin.y,
                     m_to.size.width - k * m_delta.size.width, m_to.size.height - k * m_delta.size.height);
    sprite->setTextureRect(m_current);
}

CCUpdateTextureRect* CCUpdateTextureRect::copy()
{
    auto* a = new CCUpdateTextureRect();
    a->init(m_duration, m_from, m_to);
    return a;
}

CCUpdateTextureSize* CCUpdateTextureSize::create(float duration, const Size& from, const Size& to)
{
    // The zero origins are placeholders; prepareUpdate replaces the end's origin before it is
    // used.
    return createAutoreleased<CCUpdateTextureSize>(&CCUpdateTextureSize::init, duration, Rect(Point(), from),
                                                   Rect(Point(), to));
}

void CCUpdateTextureSize::prepareUpdate()
{
    // Only the size moves: the origin is wherever the sprite's rectangle is now.
    m_to.origin = static_cast<Sprite*>(m_target)->getTextureRect().origin;
    m_delta.origin = Point();
}

CCUpdateTextureSize* CCUpdateTextureSize::copy()
{
    auto* a = new CCUpdateTextureSize();
    // Only the sizes carry over; an origin picked up from the source's sprite is left behind.
    a->init(m_duration, Rect(Point(), m_from.size), Rect(Point(), m_to.size));
    return a;
}

// ---- frame and speed setters ------------------------------------------------------------

CCUpdateDisplayFrame* CCUpdateDisplayFrame::create(SpriteFrame* frame)
{
    return createAutoreleased<CCUpdateDisplayFrame>(&CCUpdateDisplayFrame::init, frame);
}

CCUpdateDisplayFrame* CCUpdateDisplayFrame::createWithSpriteFrameName(const std::string& name)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->spriteFrameByName(name);
    if (!frame) devLog("CCUpdateDisplayFrame: no sprite frame named '%s'", name.c_str());
    // An unknown name passes null on to create, and update then skips the missing frame.
    return create(frame);
}

bool CCUpdateDisplayFrame::init(SpriteFrame* frame)
{
    m_frame = frame;
    return true;
}

void CCUpdateDisplayFrame::update(float)
{
    auto* sprite = dynamic_cast<Sprite*>(m_target);
    if (sprite && m_frame && !sprite->isFrameDisplayed(m_frame.get())) sprite->setDisplayFrame(m_frame.get());
}

CCUpdateDisplayFrame* CCUpdateDisplayFrame::copy()
{
    auto* a = new CCUpdateDisplayFrame();
    a->init(m_frame.get());
    return a;
}

CCUpdateSpeed* CCUpdateSpeed::create(int tag, float speed)
{
    return createAutoreleased<CCUpdateSpeed>(&CCUpdateSpeed::init, tag, speed);
}

bool CCUpdateSpeed::init(int tag, float speed)
{
    m_speedTag = tag;
    m_speed = speed;
    return true;
}

void CCUpdateSpeed::update(float)
{
    if (!m_target) return;
    // The tagged action is looked up when this runs, so it needn't exist when this one is created.
    // If no action has the tag, or the one found isn't a Speed, the cast gives null and nothing
    // changes.
    if (auto* speed = dynamic_cast<Speed*>(m_target->getActionByTag(m_speedTag))) speed->setSpeed(m_speed);
}

CCUpdateSpeed* CCUpdateSpeed::copy()
{
    auto* a = new CCUpdateSpeed();
    a->init(m_speedTag, m_speed);
    return a;
}

}  // namespace tavishe
