#pragma once
// The local stand-in of the game server: every endpoint the game calls, on 127.0.0.1 only,
// with its data in SQLite, plus a test surface under "/admin/" that answers loopback callers
// only (README.md lists it).

#include <memory>
#include <string>

namespace devserver {

struct Options {
    int port = 0;  // 0: pick a free port
    std::string basePath = "/vezu/";
    std::string dbPath = ":memory:";
    // Every request must have arrived whole (headers and body) within this time of its start;
    // a slower client is dropped.
    int readDeadlineMs = 10000;
};

// True for 127.0.0.0/8, ::1 and IPv4-mapped 127.x addresses.
bool isLoopbackAddress(const std::string& address);
// "vezu" and "/vezu" become "/vezu/"; "" and "/" become "/".
std::string normaliseBasePath(const std::string& path);

class DevServer {
public:
    explicit DevServer(Options options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Opens the database, binds 127.0.0.1 and serves on a thread of its own; false when the
    // database or the port cannot be had.
    bool start();
    void stop();

    int port() const;
    const std::string& basePath() const;
    // "http://127.0.0.1:PORT" followed by the base path without its last slash, the form the
    // game joins endpoint names to with "%s/%s".
    std::string baseUrl() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace devserver
