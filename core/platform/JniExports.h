#pragma once
// The library's JNI exports, listed with platform::NativeMethods by the Java class that
// declares them native. A phone's VM finds them by name; an embedded VM (which binds them with
// platform::jni::registerNatives) and the desktop stand-ins (which call them) need the list.
// Hosts and tests call listJniExports() once before either. Exports added to the library are
// listed here.

// Idempotent.
void listJniExports();
