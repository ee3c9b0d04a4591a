#pragma once
// An HTTP server whose every request must arrive whole within a total deadline: a client that
// trickles its headers or body is dropped once the deadline passes, so a few slow clients
// cannot hold every worker. Routing and replies are the library's; the listening, the workers
// and the reads are ours.

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

namespace devserver {

class DeadlineServer : public httplib::Server {
public:
    explicit DeadlineServer(std::chrono::milliseconds readDeadline);
    ~DeadlineServer() override;

    // Binds 127.0.0.1 on the port (0: a free one); the port, or 0 when it cannot be had.
    int bindLoopback(int port);
    // Serves on a thread of its own until stop().
    void startServing();
    void stopServing();

private:
    void acceptLoop();
    void serveConnection(int fd);

    std::chrono::milliseconds m_readDeadline;
    int m_listenFd = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_acceptThread;
    std::unique_ptr<httplib::ThreadPool> m_workers;
};

}  // namespace devserver
