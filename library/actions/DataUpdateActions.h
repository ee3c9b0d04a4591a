#pragma once
// Actions that write plain data through a pointer (at once or tweened over time), tween a
// node's content size or a sprite's texture rectangle, switch a sprite's frame and set the
// speed of a tagged speed action. The owner object behind a pointer is retained, so the
// memory it points into stays valid while the action exists; with a null owner the caller
// keeps the pointer valid.

#include <cstdint>
#include <string>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Geometry.h"

namespace engine {
class SpriteFrame;
}

namespace tavishe {

// The owner handling shared by every pointer action.
class CCUpdateDataOwner {
public:
    engine::Object* getOwner() const { return m_owner; }

protected:
    CCUpdateDataOwner() = default;
    ~CCUpdateDataOwner() { engine::safeRelease(m_owner); }
    void setOwner(engine::Object* owner) { engine::assignRetained(m_owner, owner); }

    engine::Object* m_owner = nullptr;
};

// Writes the value through the pointer when it runs.
template <class T>
class CCUpdateDataWriter : public engine::ActionInstant, public CCUpdateDataOwner {
public:
    bool init(engine::Object* owner, T* pointer, const T& value)
    {
        setOwner(owner);
        m_pointer = pointer;
        m_value = value;
        return true;
    }
    void update(float) override
    {
        if (m_pointer) *m_pointer = m_value;
    }

protected:
    T* m_pointer = nullptr;
    T m_value{};
};

class CCUpdateDataBool : public CCUpdateDataWriter<bool> {
public:
    static CCUpdateDataBool* create(engine::Object* owner, bool* pointer, bool value);
    CCUpdateDataBool* copy() override;
};

class CCUpdateDataInt : public CCUpdateDataWriter<int32_t> {
public:
    static CCUpdateDataInt* create(engine::Object* owner, int32_t* pointer, int32_t value);
    CCUpdateDataInt* copy() override;
};

class CCUpdateDataUInt : public CCUpdateDataWriter<uint32_t> {
public:
    static CCUpdateDataUInt* create(engine::Object* owner, uint32_t* pointer, uint32_t value);
    CCUpdateDataUInt* copy() override;
};

class CCUpdateDataFloat : public CCUpdateDataWriter<float> {
public:
    static CCUpdateDataFloat* create(engine::Object* owner, float* pointer, float value);
    CCUpdateDataFloat* copy() override;
};

class CCUpdateDataCCP : public CCUpdateDataWriter<engine::Point> {
public:
    static CCUpdateDataCCP* create(engine::Object* owner, engine::Point* pointer, const engine::Point& value);
    CCUpdateDataCCP* copy() override;
};

// ORs the mask into the pointed-to value.
class CCUpdateDataSetBitFlag : public CCUpdateDataWriter<uint32_t> {
public:
    static CCUpdateDataSetBitFlag* create(engine::Object* owner, uint32_t* pointer, uint32_t mask);
    void update(float t) override;
    CCUpdateDataSetBitFlag* copy() override;
};

// Clears the mask's bits in the pointed-to value.
class CCUpdateDataResetBitFlag : public CCUpdateDataWriter<uint32_t> {
public:
    static CCUpdateDataResetBitFlag* create(engine::Object* owner, uint32_t* pointer, uint32_t mask);
    void update(float t) override;
    CCUpdateDataResetBitFlag* copy() override;
};

// The state shared by the pointer tweens; delta = to − from, taken at start in the wider type D.
template <class T, class D>
class CCUpdateDataTween : public engine::ActionInterval, public CCUpdateDataOwner {
public:
    bool init(float duration, engine::Object* owner, T* pointer, const T& from, const T& to)
    {
        initWithDuration(duration);
        setOwner(owner);
        m_pointer = pointer;
        m_from = from;
        m_to = to;
        return true;
    }
    void startWithTarget(engine::Node* target) override
    {
        ActionInterval::startWithTarget(target);
        m_delta = static_cast<D>(m_to) - static_cast<D>(m_from);
    }

protected:
    T* m_pointer = nullptr;
    T m_from{}, m_to{};
    D m_delta{};
};

// Writes to − (1 − t) × delta through the pointer at every update.
class CCUpdateDataFloatInterval : public CCUpdateDataTween<float, float> {
public:
    static CCUpdateDataFloatInterval* create(float duration, engine::Object* owner, float* pointer, float from,
                                             float to);
    void update(float t) override;
    CCUpdateDataFloatInterval* copy() override;
    CCUpdateDataFloatInterval* reverse() override;
};

// The float rule, truncated toward zero (held within the int range).
class CCUpdateDataIntInterval : public CCUpdateDataTween<int32_t, int64_t> {
public:
    static CCUpdateDataIntInterval* create(float duration, engine::Object* owner, int32_t* pointer, int32_t from,
                                           int32_t to);
    void update(float t) override;
    CCUpdateDataIntInterval* copy() override;
    CCUpdateDataIntInterval* reverse() override;
};

// The float rule; a negative result writes 0, never a wrapped-around value.
class CCUpdateDataUIntInterval : public CCUpdateDataTween<uint32_t, int64_t> {
public:
    static CCUpdateDataUIntInterval* create(float duration, engine::Object* owner, uint32_t* pointer, uint32_t from,
                                            uint32_t to);
    void update(float t) override;
    CCUpdateDataUIntInterval* copy() override;
    CCUpdateDataUIntInterval* reverse() override;
};

// x and y each by the float rule.
class CCUpdateDataCCPInterval : public CCUpdateDataTween<engine::Point, engine::Point> {
public:
    static CCUpdateDataCCPInterval* create(float duration, engine::Object* owner, engine::Point* pointer,
                                           const engine::Point& from, const engine::Point& to);
    void update(float t) override;
    CCUpdateDataCCPInterval* copy() override;
    CCUpdateDataCCPInterval* reverse() override;
};

// Tweens the target's content size.
class CCUpdateContentSize : public engine::ActionInterval {
public:
    static CCUpdateContentSize* create(float duration, const engine::Size& from, const engine::Size& to);
    bool init(float duration, const engine::Size& from, const engine::Size& to);
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    CCUpdateContentSize* copy() override;

protected:
    engine::Size m_from, m_to, m_delta, m_current;
};

// Tweens a sprite target's texture rectangle; other targets are left alone.
class CCUpdateTextureRect : public engine::ActionInterval {
public:
    static CCUpdateTextureRect* create(float duration, const engine::Rect& from, const engine::Rect& to);
    bool init(float duration, const engine::Rect& from, const engine::Rect& to);
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    CCUpdateTextureRect* copy() override;

protected:
    // Runs before each update's rectangle rule.
    virtual void prepareUpdate() {}

    engine::Rect m_from, m_to, m_delta, m_current;
};

// Tweens only the size of a sprite's texture rectangle; its origin stays where it is.
class CCUpdateTextureSize : public CCUpdateTextureRect {
public:
    static CCUpdateTextureSize* create(float duration, const engine::Size& from, const engine::Size& to);
    CCUpdateTextureSize* copy() override;

protected:
    void prepareUpdate() override;
};

// Shows the frame on a sprite target that doesn't show it already.
class CCUpdateDisplayFrame : public engine::ActionInstant {
public:
    static CCUpdateDisplayFrame* create(engine::SpriteFrame* frame);
    // An unknown name gives an action that does nothing.
    static CCUpdateDisplayFrame* createWithSpriteFrameName(const std::string& name);
    CCUpdateDisplayFrame() = default;
    bool init(engine::SpriteFrame* frame);
    void update(float t) override;
    CCUpdateDisplayFrame* copy() override;

protected:
    engine::Ref<engine::SpriteFrame> m_frame;
};

// Sets the speed of the target's speed action with the tag.
class CCUpdateSpeed : public engine::ActionInstant {
public:
    static CCUpdateSpeed* create(int tag, float speed);
    bool init(int tag, float speed);
    void update(float t) override;
    CCUpdateSpeed* copy() override;

protected:
    int m_speedTag = engine::kActionTagInvalid;
    float m_speed = 1;
};

}  // namespace tavishe
