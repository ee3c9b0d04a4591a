/*
 * Accepts loopback connections on one thread and hands each to a pool of workers, where it is
 * answered request by request through the library's process_request. Every request gets a fresh
 * stream whose reads count down to one point in time, while each write has a fixed timeout of its
 * own. The order of calls is bindLoopback, startServing, stopServing. The accept loop and the
 * workers share an atomic stop flag and look at it between waits.
 */
#include "devserver/DeadlineServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace devserver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kWriteTimeoutMs = 5000;
constexpr int kKeepAliveMs = 1000;
constexpr int kKeepAliveMaxRequests = 100;
constexpr size_t kWorkers = 16;

// True also when poll reports an error or hang-up on the socket, so the recv or send that follows
// is what meets it. A timeout of 0 looks once without waiting.
bool waitFor(int fd, short events, int timeoutMs)
{
    pollfd p{fd, events, 0};
    for (;;) {
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

// One request's reads share one deadline; a read that would pass it fails.
class DeadlineStream : public httplib::Stream {
public:
    DeadlineStream(int fd, Clock::time_point deadline) : m_fd(fd), m_deadline(deadline) {}

    bool is_readable() const override { return waitFor(m_fd, POLLIN, remainingMs()); }
    bool is_writable() const override { return waitFor(m_fd, POLLOUT, kWriteTimeoutMs); }
    ssize_t read(char* ptr, size_t size) override
    {
        if (!waitFor(m_fd, POLLIN, remainingMs())) return -1;
        ssize_t n;
        do n = ::recv(m_fd, ptr, size, 0);
        while (n < 0 && errno == EINTR);
        return n;
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) return -1;
        ssize_t n;
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; otherwise SIGPIPE
        // could end the process.
        do n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return m_fd; }

private:
    int remainingMs() const
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        // Never negative, because poll takes a negative timeout as a wait without end.
        return left > 0 ? static_cast<int>(left) : 0;
    }
    template <class Get>
    void address(Get get, std::string& ip, int& port) const
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof addr;
        ip.clear();
        port = 0;
        if (get(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
        char text[INET6_ADDRSTRLEN] = {};
        if (addr.ss_family == AF_INET) {
            auto* a = reinterpret_cast<sockaddr_in*>(&addr);
            ::inet_ntop(AF_INET, &a->sin_addr, text, sizeof text);
            port = ntohs(a->sin_port);
        } else if (addr.ss_family == AF_INET6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&addr);
            ::inet_ntop(AF_INET6, &a->sin6_addr, text, sizeof text);
            port = ntohs(a->sin6_port);
        }
        ip = text;
    }

    int m_fd;
    Clock::time_point m_deadline;
};

}  // namespace

DeadlineServer::DeadlineServer(std::chrono::milliseconds readDeadline) : m_readDeadline(readDeadline) {}

DeadlineServer::~DeadlineServer() { stopServing(); }

int DeadlineServer::bindLoopback(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // getsockname reads back the port the kernel picked when 0 was asked for.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return 0;
    }
    m_listenFd = fd;
    return ntohs(addr.sin_port);
}

void DeadlineServer::startServing()
{
    m_stopping = false;
    m_workers = std::make_unique<httplib::ThreadPool>(kWorkers);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

void DeadlineServer::stopServing()
{
    // The order matters: the accept thread is joined first so that nothing is queued on a pool
    // that is shutting down, and the listening socket is closed last, when no thread polls it.
    m_stopping = true;
    if (m_acceptThread.joinable()) m_acceptThread.join();
    // The workers end their connections: each read is bounded by the deadline or keep-alive.
    if (m_workers) m_workers->shutdown();
    m_workers.reset();
    if (m_listenFd >= 0) ::close(m_listenFd);
    m_listenFd = -1;
}

void DeadlineServer::acceptLoop()
{
    while (!m_stopping) {
        // The short wait lets the loop notice the stop flag within about 50 ms when no client
        // comes.
        if (!waitFor(m_listenFd, POLLIN, 50)) continue;
        int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        m_workers->enqueue([this, fd] { serveConnection(fd); });
    }
}

void DeadlineServer::serveConnection(int fd)
{
    bool closed = false;
    for (int served = 0; !closed && !m_stopping && served < kKeepAliveMaxRequests; ++served) {
        // An idle connection waits a short while for its next request.
        if (served > 0 && !waitFor(fd, POLLIN, kKeepAliveMs)) break;
        // The deadline starts when the worker turns to this request, so time spent idle between
        // requests does not count against it.
        DeadlineStream stream(fd, Clock::now() + m_readDeadline);
        // At the hundredth request served is 99, and the library is told to close the connection
        // after the reply.
        const bool last = served + 1 == kKeepAliveMaxRequests;
        if (!process_request(stream, last, closed, nullptr)) break;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace devserver
