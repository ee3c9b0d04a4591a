// neko_devserver: the local game server on 127.0.0.1, until SIGINT or SIGTERM.
//   neko_devserver [--port N] [--port-file F] [--db PATH] [--base-path P]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "devserver/DevServer.h"

namespace {

void usage()
{
    std::fprintf(stderr,
                 "usage: neko_devserver [--port N] [--port-file F] [--db PATH] [--base-path P]\n"
                 "  --port N       port on 127.0.0.1 (default 0: a free one)\n"
                 "  --port-file F  write the port to F once listening\n"
                 "  --db PATH      SQLite database (default: in memory)\n"
                 "  --base-path P  path the endpoints live under (default /vezu/)\n");
}

// Written to a temporary name and renamed, so a reader never sees half a number.
bool writePortFile(const std::string& path, int port)
{
    // The temporary file sits in the same directory as the target, so the rename stays on one file
    // system and replaces the old file in a single step.
    std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "w");
    if (!f) return false;
    bool ok = std::fprintf(f, "%d\n", port) > 0;
    // fclose runs even after a failed print, and its result counts too, because buffered bytes may
    // only hit a write error when they are flushed here.
    ok = std::fclose(f) == 0 && ok;
    return ok && std::rename(tmp.c_str(), path.c_str()) == 0;
}

}  // namespace

// Exit codes: 0 after a signal or for help, 1 when the server or the port file fails, 2 for bad
// arguments.
int main(int argc, char** argv)
{
    devserver::Options options;
    std::string portFile;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An option given last, without its value, matches no branch below and ends in the usage
        // text with code 2.
        bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue) {
            char* end = nullptr;
            long port = std::strtol(argv[++i], &end, 10);
            // A non-zero *end means trailing characters, so "80x" is refused as well as numbers
            // outside 0 to 65535.
            if (*end != '\0' || port < 0 || port > 65535) {
                usage();
                return 2;
            }
            options.port = static_cast<int>(port);
        } else if (arg == "--port-file" && hasValue) {
            portFile = argv[++i];
        } else if (arg == "--db" && hasValue) {
            options.dbPath = argv[++i];
        } else if (arg == "--base-path" && hasValue) {
            options.basePath = argv[++i];
        } else {
            usage();
            return arg == "--help" || arg == "-h" ? 0 : 2;
        }
    }

    // Blocked before the server's threads start, so only sigwait below sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // New threads inherit this mask. Left unblocked, either signal would by default end the
    // process before stop() and the removal of the port file.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    devserver::DevServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "neko_devserver: cannot start (database %s, port %d)\n", options.dbPath.c_str(),
                     options.port);
        return 1;
    }
    std::printf("listening on 127.0.0.1:%d\n", server.port());
    // When stdout is a pipe it is block-buffered, so without the flush a waiting parent process
    // would not see the port.
    std::fflush(stdout);
    if (!portFile.empty() && !writePortFile(portFile, server.port())) {
        std::fprintf(stderr, "neko_devserver: cannot write %s\n", portFile.c_str());
        server.stop();
        return 1;
    }

    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    // Removed only after the server has stopped, so the file does not outlive a normal run.
    if (!portFile.empty()) std::remove(portFile.c_str());
    return 0;
}
