/*
 * Timed reads and writes over one file descriptor. The receive methods take bytes from FBuffer and
 * call Fill, which polls and appends what has arrived, until their condition is met or the
 * deadline passes; bytes not asked for stay there for the next call. Sends go through SendBuffer,
 * which sleeps afterwards when a bandwidth limit is set. Failures end in Fail, which throws or
 * only records the code, so with raising off callers have to check LastError after an empty
 * result.
 */
#include "DeviceIo.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform
{

long long MonotonicMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace
{

// Clamped at 0 because poll takes a negative time-out as an order to wait forever.
int RemainingMs(long long deadlineMs)
{
    const long long left = deadlineMs - MonotonicMs();
    return left <= 0 ? 0 : static_cast<int>(left);
}

} // namespace

FdStream::FdStream(std::string kind) : FKind(std::move(kind)) {}

FdStream::~FdStream()
{
    if (FFd >= 0)
        ::close(FFd);
}

// Takes ownership: the destructor and CloseSocket close fd. A descriptor already held is not
// closed here, so it has to be closed first.
void FdStream::Attach(int fd)
{
    FFd = fd;
    FBuffer.clear();
    FLastError = 0;
}

void FdStream::CloseSocket()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FBuffer.clear();
}

void FdStream::Fail(int code, const std::string& message)
{
    FLastError = code;
    if (FRaiseExcept)
        throw EDeviceIoError(FKind, code, message);
}

void FdStream::FailErrno(const std::string& what)
{
    // Copied first, since building the message may change errno.
    const int code = errno;
    Fail(code, what + ": " + std::strerror(code));
}

void FdStream::Throttle(int bytes)
{
    if (FMaxSendBandwidth <= 0 || bytes <= 0)
        return;
    // Sleeps for as long as the bytes should take: 960 bytes at 9600 per second wait 100 ms. The
    // long long factor keeps the product from overflowing int.
    std::this_thread::sleep_for(std::chrono::milliseconds(1000LL * bytes / FMaxSendBandwidth));
}

int FdStream::SendBuffer(const char* data, int length, int timeOutMs)
{
    ClearError();
    if (FFd < 0) {
        Fail(EBADF, "Porta não está aberta");
        return 0;
    }
    if (length <= 0)
        return 0;
    pollfd p{FFd, POLLOUT, 0};
    const int ready = ::poll(&p, 1, timeOutMs < 0 ? 0 : timeOutMs);
    if (ready < 0) {
        FailErrno("Erro ao aguardar a porta");
        return 0;
    }
    if (ready == 0)
        return 0;
    if (p.revents & (POLLERR | POLLNVAL)) {
        Fail(EIO, "Erro de escrita na porta");
        return 0;
    }
    const ssize_t n = ::write(FFd, data, static_cast<size_t>(length));
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        FailErrno("Erro de escrita na porta");
        return 0;
    }
    Throttle(static_cast<int>(n));
    return static_cast<int>(n);
}

void FdStream::SendString(const std::string& data, int timeOutMs)
{
    const long long deadline = MonotonicMs() + (timeOutMs < 0 ? 0 : timeOutMs);
    size_t sent = 0;
    while (sent < data.size()) {
        const int n =
            SendBuffer(data.data() + sent, static_cast<int>(data.size() - sent), RemainingMs(deadline));
        // With raising off, 0 sent means either a failure or a port not ready yet; only LastError
        // tells them apart.
        if (LastError() != 0)
            return;
        sent += static_cast<size_t>(n);
        // Gives up only when nothing went out and no time is left; a device that keeps accepting
        // bytes is served past the deadline.
        if (n == 0 && RemainingMs(deadline) == 0) {
            Fail(ERRO_TIMEOUT, "Tempo esgotado ao enviar dados: o dispositivo não recebeu " +
                                   std::to_string(data.size() - sent) + " de " + std::to_string(data.size()) +
                                   " bytes");
            return;
        }
    }
}

void FdStream::SendByte(std::uint8_t value, int timeOutMs)
{
    SendString(std::string(1, static_cast<char>(value)), timeOutMs);
}

// On a time-out this returns false without recording an error, which is how callers tell it from a
// real failure. The deadline is absolute, so retries after a signal do not lengthen the wait.
bool FdStream::Fill(long long deadlineMs)
{
    if (FFd < 0) {
        Fail(EBADF, "Porta não está aberta");
        return false;
    }
    for (;;) {
        pollfd p{FFd, POLLIN, 0};
        const int ready = ::poll(&p, 1, RemainingMs(deadlineMs));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            FailErrno("Erro ao aguardar a porta");
            return false;
        }
        if (ready == 0)
            return false;
        char chunk[4096];
        const ssize_t n = ::read(FFd, chunk, sizeof chunk);
        if (n > 0) {
            FBuffer.append(chunk, static_cast<size_t>(n));
            return true;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Checked after the read, so bytes that arrived before a hang-up are delivered first. A
        // failed read on a hung-up line counts as a closed connection too.
        if (n == 0 || (p.revents & POLLHUP)) {
            Fail(ECONNRESET, "Conexão encerrada pelo dispositivo");
            return false;
        }
        FailErrno("Erro de leitura na porta");
        return false;
    }
}

// On a time-out the bytes already received stay in FBuffer, so a later call can still use them.
std::string FdStream::RecvBufferStr(int count, int timeOutMs)
{
    ClearError();
    const long long deadline = MonotonicMs() + (timeOutMs < 0 ? 0 : timeOutMs);
    while (FBuffer.size() < static_cast<size_t>(count)) {
        if (!Fill(deadline)) {
            if (LastError() == 0)
                Fail(ERRO_TIMEOUT, "Tempo esgotado na leitura");
            return {};
        }
    }
    std::string result = FBuffer.substr(0, static_cast<size_t>(count));
    FBuffer.erase(0, static_cast<size_t>(count));
    return result;
}

std::string FdStream::RecvTerminated(int timeOutMs, const std::string& terminator)
{
    ClearError();
    if (terminator.empty())
        return RecvPacket(timeOutMs);
    const long long deadline = MonotonicMs() + (timeOutMs < 0 ? 0 : timeOutMs);
    for (;;) {
        // Searches the whole buffer after each fill, so a terminator split over two reads is
        // found. With "\r\n", a buffer of "OK\r\nA" returns "OK" and keeps "A".
        const size_t at = FBuffer.find(terminator);
        if (at != std::string::npos) {
            std::string result = FBuffer.substr(0, at);
            FBuffer.erase(0, at + terminator.size());
            return result;
        }
        if (!Fill(deadline)) {
            if (LastError() == 0)
                Fail(ERRO_TIMEOUT, "Tempo esgotado na leitura");
            return {};
        }
    }
}

std::string FdStream::RecvPacket(int timeOutMs)
{
    ClearError();
    if (FBuffer.empty()) {
        const long long deadline = MonotonicMs() + (timeOutMs < 0 ? 0 : timeOutMs);
        if (!Fill(deadline)) {
            if (LastError() == 0)
                Fail(ERRO_TIMEOUT, "Tempo esgotado na leitura");
            return {};
        }
    }
    // Whatever else is already there belongs to the same packet.
    while (WaitingData() > static_cast<int>(FBuffer.size()))
        if (!Fill(MonotonicMs()))
            break;
    std::string result;
    result.swap(FBuffer);
    return result;
}

// With raising off, a failure also returns 0; LastError separates it from a received zero byte.
std::uint8_t FdStream::RecvByte(int timeOutMs)
{
    const std::string b = RecvBufferStr(1, timeOutMs);
    return b.empty() ? 0 : static_cast<std::uint8_t>(b[0]);
}

int FdStream::WaitingData()
{
    int pending = 0;
    if (FFd >= 0 && ::ioctl(FFd, FIONREAD, &pending) < 0)
        pending = 0;
    return static_cast<int>(FBuffer.size()) + pending;
}

void FdStream::Purge()
{
    FBuffer.clear();
    if (FFd < 0)
        return;
    char chunk[4096];
    for (;;) {
        // Polling with no wait before each read keeps Purge from blocking once the input is
        // drained.
        pollfd p{FFd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
            break;
        if (::read(FFd, chunk, sizeof chunk) <= 0)
            break;
    }
}

} // namespace platform
