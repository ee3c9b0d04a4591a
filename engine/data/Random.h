#pragma once
// The game's random numbers: the C calls it names (srand48/lrand48, srand/rand, arc4random)
// routed through one service that tests can seed or replace.

#include <cstdint>
#include <functional>

namespace engine {
namespace random {

// Draw sources. With none installed each call goes to the C library, so the engine and plain
// C callers share one stream per generator.
struct Source {
    std::function<void(long)> srand48;
    std::function<long()> lrand48;  // [0, 2^31)
    std::function<void(unsigned)> srand;
    std::function<int()> rand;      // [0, RAND_MAX]
    std::function<uint32_t()> arc4random;
};

void srand48(long seed);
long lrand48();
void srand(unsigned seed);
int rand();
uint32_t arc4random();

// lrand48() / 2^31, in [0, 1).
double unitLrand48();

// Replaces the generators (any empty member keeps its C-library default); an empty Source restores all.
void setSource(Source source);

// Makes arc4random deterministic for tests (it can't be seeded in the C library); 0 removes the seed.
void seedArc4randomForTests(uint32_t seed);

}  // namespace random
}  // namespace engine
