#pragma once
// Byte streams over a file descriptor (a serial line, a TCP socket), standing
// in for the serial-port and socket classes the device channels were written
// against. Every wait is bounded: reads and writes poll the descriptor up to
// the time-out given, so a silent or stalled peer gives an error, never a hang.
//
// Errors are EDeviceIoError with an error code (the Windows codes the callers
// test: 2 no such port, 5 access denied or in use, 13 not a device of this
// kind; ERRO_TIMEOUT for a time-out; any other errno value) and a Portuguese
// message. With raise-errors off (SetRaiseExcept(false)) a failing operation
// only records LastError and returns an empty result.
//
// Not thread-safe: one owner drives one stream.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>

namespace platform
{

class EDeviceIoError : public std::runtime_error
{
  public:
    EDeviceIoError(std::string kind, int code, const std::string& message)
        : std::runtime_error(message), FKind(std::move(kind)), FCode(code)
    {
    }
    // The class name shown in logs: "ESerialError" or "ESocketError".
    const std::string& Kind() const { return FKind; }
    int Code() const { return FCode; }

  private:
    std::string FKind;
    int FCode;
};

constexpr int ERRO_PORTA_INEXISTENTE = 2;
constexpr int ERRO_ACESSO_NEGADO = 5;
constexpr int ERRO_DISPOSITIVO_INVALIDO = 13;
constexpr int ERRO_TIMEOUT = 9999;

class FdStream
{
  public:
    explicit FdStream(std::string kind);
    virtual ~FdStream();
    FdStream(const FdStream&) = delete;
    FdStream& operator=(const FdStream&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    int Handle() const { return FFd; }
    int LastError() const { return FLastError; }
    bool RaiseExcept() const { return FRaiseExcept; }
    void SetRaiseExcept(bool value) { FRaiseExcept = value; }
    // Bytes per second the sends may use; 0 = no limit.
    int MaxSendBandwidth() const { return FMaxSendBandwidth; }
    void SetMaxSendBandwidth(int value) { FMaxSendBandwidth = value < 0 ? 0 : value; }

    // Writes what the peer accepts of the bytes within the time-out and
    // returns how many went out (0 when it accepted nothing in time).
    int SendBuffer(const char* data, int length, int timeOutMs);
    // Writes all the bytes within the time-out, or fails.
    void SendString(const std::string& data, int timeOutMs);
    void SendByte(std::uint8_t value, int timeOutMs);

    // Exactly count bytes.
    std::string RecvBufferStr(int count, int timeOutMs);
    // The bytes before the terminator (which is consumed).
    std::string RecvTerminated(int timeOutMs, const std::string& terminator);
    // What arrives in one go: waits for the first bytes, then takes what is there.
    std::string RecvPacket(int timeOutMs);
    std::uint8_t RecvByte(int timeOutMs);
    // Bytes received and not read yet.
    int WaitingData();
    // Drops what was received and not read.
    virtual void Purge();
    virtual void CloseSocket();

  protected:
    // Records the error and raises it when raise-errors is on.
    void Fail(int code, const std::string& message);
    void FailErrno(const std::string& what);
    void Attach(int fd);
    void ClearError() { FLastError = 0; }

    int FFd = -1;
    std::string FBuffer;

  private:
    // Waits for bytes until the deadline and appends those there; false on time-out.
    bool Fill(long long deadlineMs);
    void Throttle(int bytes);

    std::string FKind;
    int FLastError = 0;
    bool FRaiseExcept = true;
    int FMaxSendBandwidth = 0;
};

// Monotonic milliseconds, for deadlines.
long long MonotonicMs();

} // namespace platform
