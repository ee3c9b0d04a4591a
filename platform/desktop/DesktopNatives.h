#pragma once
// How the desktop stand-ins call the library's JNI exports: found among the exports listed in
// platform::NativeMethods by class, method and signature, as the JVM finds them, and called
// with a stand-in JNI environment that carries strings (GetStringLength, GetStringRegion,
// NewString, DeleteLocalRef, ExceptionCheck; the exports use nothing else). GL thread only.
//
// Parameters: strings (a Void value passes a null string), booleans, ints, longs and floats, in
// any order. Results: void, boolean, int, long or float.

#include <jni.h>

#include <string>

#include "platform/JavaValue.h"

namespace platform::desktop {

// False when no export is listed under that name and signature.
bool hasNative(const std::string& classPath, const std::string& name, const std::string& signature);

// A missing export is logged and answers the signature's default result.
JavaValue callNative(const std::string& classPath, const std::string& name, const std::string& signature,
                     const JavaArgs& args = {});

// The stand-in environment itself.
JNIEnv* env();

}  // namespace platform::desktop
