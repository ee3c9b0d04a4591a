/*
 * Supplies time from an installed function or, when that is empty, from steady_clock, which
 * wall-clock changes don't move.
 */
#include "engine/director/Clock.h"

#include <chrono>

namespace engine {

namespace {
std::function<double()>& source()
{
    // Leaked on purpose: reachable from static destructors.
    static auto* fn = new std::function<double()>();
    return *fn;
}

double realNow()
{
    using namespace std::chrono;
    // Converts ticks to fractional seconds, so 1500 ms gives 1.5.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

double Clock::now()
{
    auto& fn = source();
    return fn ? fn() : realNow();
}

void Clock::setSource(std::function<double()> fn) { source() = std::move(fn); }

bool Clock::isReal() { return !source(); }

}  // namespace engine
