/*
 * Formats printf-style messages and passes each line to the installed sink, or to stderr when
 * there is none. Both print functions share one helper, which formats before taking the mutex and
 * holds it for the threshold test and the output.
 */
#include "engine/data/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace engine {

namespace {

// Worker threads log too, so the sink and the threshold are guarded.
std::mutex& logMutex()
{
    static std::mutex m;
    return m;
}
LogSink& sinkSlot()
{
    static LogSink s;
    return s;
}
LogPriority g_minPriority = LogPriority::Verbose;

void vlog(LogPriority priority, const char* tag, const char* format, va_list args)
{
    char small[512];
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets a copy and args stays unread for a
    // second pass.
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return;
    std::string big;
    const char* text = small;
    // n leaves out the closing NUL: 511 characters fit, while 512 need another pass into 513
    // bytes.
    if (static_cast<size_t>(n) >= sizeof small) {
        big.resize(static_cast<size_t>(n) + 1);
        std::vsnprintf(&big[0], big.size(), format, args);
        big.resize(static_cast<size_t>(n));
        text = big.c_str();
    }
    std::lock_guard<std::mutex> lock(logMutex());
    if (priority < g_minPriority) return;
    if (sinkSlot()) {
        // Runs with the mutex held, so a sink must not log or change the log settings itself.
        sinkSlot()(priority, tag ? tag : "", text);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", tag ? tag : "", text);
}

}  // namespace

void logPrint(LogPriority priority, const char* tag, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(priority, tag, format, args);
    va_end(args);
}

void devLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vlog(LogPriority::Debug, "engine", format, args);
    va_end(args);
}

void setLogMinPriority(LogPriority priority)
{
    std::lock_guard<std::mutex> lock(logMutex());
    g_minPriority = priority;
}

void setLogSink(LogSink sink)
{
    std::lock_guard<std::mutex> lock(logMutex());
    sinkSlot() = std::move(sink);
}

}  // namespace engine
