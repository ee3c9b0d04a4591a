#pragma once
// The engine's log: Android-style "tag: message" lines on stderr, with a priority.
// Callers must never pass credentials, request bodies or tokens to it.

#include <functional>

namespace engine {

enum class LogPriority { Verbose = 2, Debug = 3, Info = 4, Warn = 5, Error = 6 };

// One line "tag: message" at the given priority.
void logPrint(LogPriority priority, const char* tag, const char* format, ...) __attribute__((format(printf, 3, 4)));
// A developer line under the tag "engine".
void devLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Lines below this priority are dropped (default: everything passes).
void setLogMinPriority(LogPriority priority);

// Replaces stderr as the destination (tests capture lines with it); an empty function restores stderr.
using LogSink = std::function<void(LogPriority, const char* tag, const char* message)>;
void setLogSink(LogSink sink);

}  // namespace engine
