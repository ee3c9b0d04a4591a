#pragma once
// Reference-counted boxes that carry plain values where the engine expects an object:
// in arrays and dictionaries, as the object of a call-function action, as request data.

#include "engine/base/Object.h"

namespace tavishe {

template <class T>
class CCValue : public engine::Object {
public:
    static CCValue* createWithValue(const T& v)
    {
        return engine::autoreleased(new CCValue(v));
    }

    CCValue() = default;
    explicit CCValue(const T& v) : value(v) {}

    virtual T getValue() const { return value; }
    virtual void setValue(T v) { value = v; }
    // The held value itself: callers may change it in place.
    virtual T& getValuePassByRef() { return value; }
    virtual void setValuePassByRef(const T& v) { value = v; }

    engine::Object* copy() override { return new CCValue(value); }

protected:
    T value{};
};

// The same shape without a factory: owners build it with `new CCNumber<float>(v)`.
template <class T>
class CCNumber : public engine::Object {
public:
    CCNumber() = default;
    explicit CCNumber(const T& v) : value(v) {}

    virtual T getValue() const { return value; }
    virtual void setValue(T v) { value = v; }
    virtual T& getValuePassByRef() { return value; }
    virtual void setValuePassByRef(const T& v) { value = v; }

    engine::Object* copy() override { return new CCNumber(value); }

protected:
    T value{};
};

}  // namespace tavishe
