/*
 * Routes each generator call to an installed replacement when there is one, otherwise to the C
 * library.
 */
#include "engine/data/Random.h"

#include <stdlib.h>

#include <cstdlib>

namespace engine {
namespace random {

namespace {

Source& source()
{
    // Built on first use, so code running during static initialization finds it ready.
    static Source s;
    return s;
}

// xorshift32: a fixed, documented sequence when tests seed arc4random.
uint32_t g_arcState = 0;

}  // namespace

void srand48(long seed)
{
    if (source().srand48) source().srand48(seed);
    else ::srand48(seed);
}

long lrand48()
{
    return source().lrand48 ? source().lrand48() : ::lrand48();
}

void srand(unsigned seed)
{
    if (source().srand) source().srand(seed);
    else std::srand(seed);
}

int rand()
{
    return source().rand ? source().rand() : std::rand();
}

uint32_t arc4random()
{
    if (source().arc4random) return source().arc4random();
    // State 1 steps through 8193, 8193 and 270369. A nonzero state never becomes 0, so the
    // sequence can't fall through to the system generator.
    if (g_arcState != 0) {
        g_arcState ^= g_arcState << 13;
        g_arcState ^= g_arcState >> 17;
        g_arcState ^= g_arcState << 5;
        return g_arcState;
    }
    return ::arc4random();
}

// The largest draw, 2147483647, still gives a result below 1.
double unitLrand48() { return static_cast<double>(lrand48()) / 2147483648.0; }

void setSource(Source s) { source() = std::move(s); }

void seedArc4randomForTests(uint32_t seed) { g_arcState = seed; }

}  // namespace random
}  // namespace engine
