#pragma once
// The serial port the device channels drive: open by name, line settings,
// modem lines, bounded sends and reads. ISerialPort is what the channel sees,
// so its handshake rules can be tested with a fake; TermiosSerialPort is the
// real one over termios (raw mode, non-blocking descriptor, every wait through
// poll), and also drives pseudo-terminals, whose refused modem ioctls are
// tolerated: a line that cannot be read counts as raised.
//
// Port names: a device path ("/dev/ttyS0", "/dev/pts/3") or a Windows name
// ("COM1", "\\.\COM10"), mapped by MapDevicePortName (DevicePort.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "DeviceIo.h"

namespace platform
{

class ISerialPort
{
  public:
    virtual ~ISerialPort() = default;

    // Opens the port; ERRO_PORTA_INEXISTENTE when the node is missing (never
    // created), ERRO_ACESSO_NEGADO when it is in use or not allowed,
    // ERRO_DISPOSITIVO_INVALIDO when it is no terminal.
    virtual void Connect(const std::string& port) = 0;
    virtual bool IsOpen() const = 0;
    // parity: 'N', 'O', 'E', 'M', 'S'; stop: 0 one, 1 one and a half, 2 two.
    virtual void Config(int baud, int bits, char parity, int stop, bool softFlow, bool hardFlow) = 0;
    virtual void SetRTS(bool value) = 0;
    virtual void SetDTR(bool value) = 0;
    virtual bool CTS() = 0;
    virtual bool DSR() = 0;
    virtual int LastError() const = 0;
    virtual bool RaiseExcept() const = 0;
    virtual void SetRaiseExcept(bool value) = 0;
    // The longest a single send or read waits, in milliseconds.
    virtual int DeadlockTimeout() const = 0;
    virtual void SetDeadlockTimeout(int ms) = 0;
    virtual int MaxSendBandwidth() const = 0;
    virtual void SetMaxSendBandwidth(int value) = 0;
    // Bytes accepted within the dead-lock time-out (0 when none were).
    virtual int SendBuffer(const char* data, int length) = 0;
    virtual void SendByte(std::uint8_t value) = 0;
    virtual std::string RecvBufferStr(int count, int timeOutMs) = 0;
    virtual std::string RecvTerminated(int timeOutMs, const std::string& terminator) = 0;
    virtual std::string RecvPacket(int timeOutMs) = 0;
    virtual std::uint8_t RecvByte(int timeOutMs) = 0;
    virtual int WaitingData() = 0;
    // Drops pending input and output.
    virtual void Purge() = 0;
    virtual void CloseSocket() = 0;

    // Status event: (reason, value); reasons are the SERIAL_STATUS_ codes.
    std::function<void(int, const std::string&)> OnStatus;
};

constexpr int SERIAL_STATUS_CONNECT = 1;
constexpr int SERIAL_STATUS_CLOSE = 2;
constexpr int SERIAL_STATUS_WRITE = 3;
constexpr int SERIAL_STATUS_READ = 4;

class TermiosSerialPort : public ISerialPort, private FdStream
{
  public:
    TermiosSerialPort();
    ~TermiosSerialPort() override;

    void Connect(const std::string& port) override;
    bool IsOpen() const override { return FdStream::IsOpen(); }
    void Config(int baud, int bits, char parity, int stop, bool softFlow, bool hardFlow) override;
    void SetRTS(bool value) override;
    void SetDTR(bool value) override;
    bool CTS() override;
    bool DSR() override;
    int LastError() const override { return FdStream::LastError(); }
    bool RaiseExcept() const override { return FdStream::RaiseExcept(); }
    void SetRaiseExcept(bool value) override { FdStream::SetRaiseExcept(value); }
    int DeadlockTimeout() const override { return FDeadlock; }
    void SetDeadlockTimeout(int ms) override { FDeadlock = ms; }
    int MaxSendBandwidth() const override { return FdStream::MaxSendBandwidth(); }
    void SetMaxSendBandwidth(int value) override { FdStream::SetMaxSendBandwidth(value); }
    int SendBuffer(const char* data, int length) override;
    void SendByte(std::uint8_t value) override;
    std::string RecvBufferStr(int count, int timeOutMs) override;
    std::string RecvTerminated(int timeOutMs, const std::string& terminator) override;
    std::string RecvPacket(int timeOutMs) override;
    std::uint8_t RecvByte(int timeOutMs) override;
    int WaitingData() override { return FdStream::WaitingData(); }
    void Purge() override;
    void CloseSocket() override;

  private:
    void Status(int reason, const std::string& value);
    bool ModemLine(int line);
    void SetModemLine(int line, bool value);

    int FDeadlock = 3000;
};

} // namespace platform
