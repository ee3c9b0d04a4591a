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
