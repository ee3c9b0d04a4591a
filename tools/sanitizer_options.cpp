// Linked into every executable of the sanitizer build: options that hold however the program
// is started (ctest, the scripts, by hand); ASAN_OPTIONS from the environment still adds to them.
//
// The runtime's record of dynamic TLS blocks, taken from __tls_get_addr, misreads a block that
// happens to start 16 bytes into a page (it takes the bytes before it for an old glibc header),
// and the leak checker then crashes scanning the bogus range at exit. Mesa's and LLVM's
// thread-locals make such blocks, so the record is off; static TLS is still scanned.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// Mesa's software driver keeps allocations the leak checker cannot reach once the thread-local
// record above is off (its shader variants of a live context); a leak wholly inside the driver
// is not the game's.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:swrast_dri.so\n";
}
