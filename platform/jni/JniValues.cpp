/*
 * Translates single values between the seam's JavaValue and JNI's jvalue. The three public
 * functions look up a row by kind and use its converter or its reference flag, so a kind's whole
 * treatment sits in one place. References made or read here are not released here: that falls to
 * the caller, who learns from isReference() which values need it.
 */
#include "platform/jni/JniValues.h"

#include "platform/jni/JniText.h"

namespace platform::jni {

namespace {

using Kind = JavaValue::Kind;

struct KindRow {
    Kind kind;
    // True for Void too, since it travels as a null in j.l; whoever drops references must
    // therefore accept null.
    bool reference;
    // False means there is no usable argument and the call must not go ahead.
    bool (*in)(JNIEnv*, const JavaValue&, jvalue&);
    JavaValue (*out)(JNIEnv*, const jvalue&, const std::string& objectClass);
};

// In the order of JavaValue::Kind.
constexpr KindRow kRows[] = {
    {Kind::Void, true,
     [](JNIEnv*, const JavaValue&, jvalue& j) { j.l = nullptr; return true; },
     [](JNIEnv*, const jvalue&, const std::string&) { return JavaValue(); }},
    {Kind::String, true,
     [](JNIEnv* env, const JavaValue& v, jvalue& j) {
         // A failure may leave a Java exception pending; it is not cleared here.
         j.l = newString(env, v.asString());
         return j.l != nullptr;
     },
     [](JNIEnv* env, const jvalue& j, const std::string&) {
         return JavaValue::string(toUtf8(env, static_cast<jstring>(j.l)));
     }},
    {Kind::Bool, false,
     [](JNIEnv*, const JavaValue& v, jvalue& j) { j.z = v.asBool() ? JNI_TRUE : JNI_FALSE; return true; },
     [](JNIEnv*, const jvalue& j, const std::string&) { return JavaValue::boolean(j.z != JNI_FALSE); }},
    {Kind::Int, false,
     [](JNIEnv*, const JavaValue& v, jvalue& j) { j.i = v.asInt(); return true; },
     [](JNIEnv*, const jvalue& j, const std::string&) { return JavaValue::integer(j.i); }},
    {Kind::Long, false,
     [](JNIEnv*, const JavaValue& v, jvalue& j) { j.j = v.asLong(); return true; },
     [](JNIEnv*, const jvalue& j, const std::string&) { return JavaValue::longValue(j.j); }},
    {Kind::Float, false,
     [](JNIEnv*, const JavaValue& v, jvalue& j) { j.f = v.asFloat(); return true; },
     [](JNIEnv*, const jvalue& j, const std::string&) { return JavaValue::floating(j.f); }},
    // Objects are only answered (a getInstance), never passed.
    {Kind::Object, true,
     [](JNIEnv*, const JavaValue&, jvalue& j) { j.l = nullptr; return false; },
     [](JNIEnv*, const jvalue& j, const std::string& objectClass) {
         // Only the class path is carried over, not the reference, so the value stays usable after
         // the local reference is dropped.
         return j.l ? JavaValue::object(objectClass) : JavaValue();
     }},
};

// row() indexes the table by the kind's number; a misplaced row would read the wrong jvalue field.
// Adding a kind after Object means changing the count here too.
constexpr bool rowsInKindOrder()
{
    for (size_t i = 0; i < sizeof kRows / sizeof kRows[0]; ++i)
        if (static_cast<size_t>(kRows[i].kind) != i) return false;
    return sizeof kRows / sizeof kRows[0] == static_cast<size_t>(Kind::Object) + 1;
}
static_assert(rowsInKindOrder(), "one row per kind, in the order of JavaValue::Kind");

// No range check: kind has to be one of the enumerators.
const KindRow& row(Kind kind)
{
    return kRows[static_cast<size_t>(kind)];
}

}  // namespace

bool toJni(JNIEnv* env, const JavaValue& value, jvalue& out)
{
    return row(value.kind).in(env, value, out);
}

// The kind must match the field that was written, because a jvalue is a union without a tag.
JavaValue fromJni(JNIEnv* env, Kind kind, const jvalue& value, const std::string& objectClass)
{
    return row(kind).out(env, value, objectClass);
}

bool isReference(Kind kind)
{
    return row(kind).reference;
}

}  // namespace platform::jni
