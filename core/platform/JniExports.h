#pragma once
// The library's JNI exports, listed with platform::NativeMethods by the Java class that
// declares them native. A VM that loads the library finds them by name; the desktop stand-ins
// (which call them) need the list. Hosts and tests call listJniExports() once before them.
// Exports added to the library are listed here.

// Idempotent.
void listJniExports();
