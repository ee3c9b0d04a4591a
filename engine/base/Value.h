/*
 * Wraps a string, int, float, double or bool in a reference-counted Object, so plain values can be
 * held wherever an Object pointer is expected. Each static create hands back an autoreleased
 * object, while copy() gives one whose single reference belongs to the caller. Only String can
 * change after construction; the other boxes keep the value they were built with.
 */
#pragma once
// Boxed strings and numbers that live in the engine's containers.

#include <string>

#include "engine/base/Object.h"

namespace engine {

class String : public Object {
public:
    static String* create(const std::string& text);
    // The attribute has the compiler check the arguments against the format; a static member has
    // no hidden this, so the format is argument 1.
    static String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
    explicit String(std::string text = {}) : m_text(std::move(text)) {}

    // Points into m_text, so it is good only until the text changes or the object dies.
    const char* getCString() const { return m_text.c_str(); }
    const std::string& str() const { return m_text; }
    size_t length() const { return m_text.size(); }
    void setString(const std::string& text) { m_text = text; }

    bool isEqual(const String* other) const { return other && other->m_text == m_text; }
    // Sign of the result as in std::string::compare; null text counts as empty.
    int compare(const char* text) const { return m_text.compare(text ? text : ""); }
    bool contains(const std::string& needle) const { return m_text.find(needle) != std::string::npos; }

    // atoi / atof readings: leading blanks, sign, digits; anything else reads 0.
    int intValue() const;
    // Goes through a signed int, so "-1" wraps to 4294967295 where unsigned has 32 bits.
    unsigned uintValue() const;
    float floatValue() const;
    double doubleValue() const;
    // Empty text, "0" and "false" read false; anything else true.
    bool boolValue() const;

    Object* copy() override { return new String(m_text); }

private:
    std::string m_text;
};

class Integer : public Object {
public:
    static Integer* create(int v);
    explicit Integer(int v = 0) : m_value(v) {}
    int getValue() const { return m_value; }
    Object* copy() override { return new Integer(m_value); }

private:
    int m_value;
};

class Float : public Object {
public:
    static Float* create(float v);
    explicit Float(float v = 0) : m_value(v) {}
    float getValue() const { return m_value; }
    Object* copy() override { return new Float(m_value); }

private:
    float m_value;
};

class Double : public Object {
public:
    static Double* create(double v);
    explicit Double(double v = 0) : m_value(v) {}
    double getValue() const { return m_value; }
    Object* copy() override { return new Double(m_value); }

private:
    double m_value;
};

class Bool : public Object {
public:
    static Bool* create(bool v);
    explicit Bool(bool v = false) : m_value(v) {}
    bool getValue() const { return m_value; }
    Object* copy() override { return new Bool(m_value); }

private:
    bool m_value;
};

}  // namespace engine
