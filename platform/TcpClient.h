#pragma once
// A TCP client connection with bounded waits: connecting (non-blocking connect
// under a time-out), sending and reading all give up when their time-out runs
// out, with an EDeviceIoError of kind "ESocketError".

#include <string>

#include "DeviceIo.h"

namespace platform
{

class TcpClient : public FdStream
{
  public:
    TcpClient();
    ~TcpClient() override;

    // Host name or address; port as a number text.
    void Connect(const std::string& host, const std::string& port);
    int ConnectionTimeout() const { return FConnectionTimeout; }
    void SetConnectionTimeout(int ms) { FConnectionTimeout = ms; }
    // The longest one send or read call waits, in milliseconds.
    int Timeout() const { return FTimeout; }
    void SetTimeout(int ms) { FTimeout = ms; }

  private:
    int FConnectionTimeout = 3000;
    int FTimeout = 3000;
};

} // namespace platform
