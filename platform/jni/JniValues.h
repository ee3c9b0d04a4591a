#pragma once
// The seam's values in their JNI form and back, one row per kind: the JNI side uses it for
// the calls into Java, the desktop side for its calls into the exports. Strings go through the
// environment given (NewString, GetStringRegion), so the same rows serve a real VM and the
// desktop's stand-in environment.

#include <jni.h>

#include <string>

#include "platform/JavaValue.h"

namespace platform::jni {

// A value as a JNI argument. A string becomes a new local reference made by env (false when
// the environment can't make one); a Void value is a null reference.
bool toJni(JNIEnv* env, const JavaValue& value, jvalue& out);

// A JNI result of the given kind as a value. A string is read through env ("" for null); an
// object carries objectClass, and a null object is Void.
JavaValue fromJni(JNIEnv* env, JavaValue::Kind kind, const jvalue& value, const std::string& objectClass = {});

// Whether a value of this kind travels as a reference (a local reference to drop afterwards).
bool isReference(JavaValue::Kind kind);

}  // namespace platform::jni
