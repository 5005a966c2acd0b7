/*
 * Opens a TCP connection under one time limit and hands the connected descriptor to the base
 * stream. Connect drops the previous connection, looks the host up, then tries the addresses found
 * in turn until one accepts. When none does, the last error met is the one reported.
 */
#include "TcpClient.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform
{

TcpClient::TcpClient() : FdStream("ESocketError") {}

TcpClient::~TcpClient()
{
    // An exception leaving a destructor would end the program, so raising is turned off before
    // closing.
    SetRaiseExcept(false);
    CloseSocket();
}

void TcpClient::Connect(const std::string& host, const std::string& port)
{
    CloseSocket();
    ClearError();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int gai = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (gai != 0) {
        Fail(EHOSTUNREACH, "Endereço " + host + ":" + port + " não encontrado: " + ::gai_strerror(gai));
        // Reached when Fail returns instead of throwing; a failed lookup leaves no address list to
        // free.
        return;
    }
    // One limit covers the whole list: with 3000 ms and 2900 of them spent on the first address,
    // the second gets 100.
    const long long deadline = MonotonicMs() + (FConnectionTimeout < 0 ? 0 : FConnectionTimeout);
    int lastError = ETIMEDOUT;
    for (addrinfo* a = found; a; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int ok = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (ok != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const long long left = deadline - MonotonicMs();
            const int ready = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
            if (ready > 0) {
                int soError = 0;
                socklen_t len = sizeof soError;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len);
                ok = soError == 0 ? 0 : -1;
                errno = soError;
            } else {
                errno = ETIMEDOUT;
            }
        }
        if (ok == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            ::freeaddrinfo(found);
            Attach(fd);
            return;
        }
        // Saved before the close, which may change errno.
        lastError = errno;
        ::close(fd);
    }
    ::freeaddrinfo(found);
    Fail(
        lastError == ETIMEDOUT ? ERRO_TIMEOUT : lastError,
        "Não foi possível conectar a " + host + ":" + port + ": " +
            (lastError == ETIMEDOUT ? std::string("tempo esgotado") : std::string(std::strerror(lastError))));
}

} // namespace platform
