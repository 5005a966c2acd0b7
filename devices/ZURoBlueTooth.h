#pragma once
// What the Bluetooth channel needs of the machine's Bluetooth stack: the
// radio, the paired devices with their names and class of device, and a
// serial-port-profile client socket. The real stack is BlueZ (paired devices
// and the radio through D-Bus "org.bluez", the socket over RFCOMM on the
// channel an SDP search for the serial port service gives); tests put a fake
// in its place.

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A failure of the stack. A connection the peer broke carries "ioexception"
// in its message (the channel reconnects on it).
class EZURoBlueTooth : public std::runtime_error
{
  public:
    using std::runtime_error::runtime_error;
};

struct TZURoBlueToothDevice {
    std::string Nome;
    std::string Endereco;     // "00:11:22:33:44:55"
    std::uint32_t Classe = 0; // class of device
};

// The serial port profile service.
inline constexpr const char* UUID_SERIAL_PORT = "00001101-0000-1000-8000-00805F9B34FB";

class IZURoBlueToothSocket
{
  public:
    virtual ~IZURoBlueToothSocket() = default;
    // Raises EZURoBlueTooth when it does not connect within the time-out.
    virtual void Connect() = 0;
    virtual bool Connected() = 0;
    virtual void Close() = 0;
    // All the bytes, unchanged; raises EZURoBlueTooth.
    virtual void Send(const std::string& dados) = 0;
    // What arrives first within the time-out; empty when nothing came.
    virtual std::string Receive(int timeOutMs) = 0;
    // Time-out of connect and send, ms.
    virtual int TimeOut() = 0;
    virtual void SetTimeOut(int valor) = 0;
};

class IZURoBlueToothStack
{
  public:
    virtual ~IZURoBlueToothStack() = default;
    virtual bool Enabled() = 0;
    // Switches the radio on (Adapter1.Powered); does nothing without one.
    virtual void Enable() = 0;
    // A radio present and on.
    virtual bool Connected() = 0;
    virtual std::vector<TZURoBlueToothDevice> PairedDevices() = 0;
    // A client socket to the service of the device (not connected yet); none
    // when the stack cannot make one.
    virtual std::unique_ptr<IZURoBlueToothSocket> CreateSocket(const TZURoBlueToothDevice& dispositivo,
                                                               const std::string& uuid, bool seguro) = 0;
};

// BlueZ over the system D-Bus and RFCOMM sockets.
std::shared_ptr<IZURoBlueToothStack> CriarZURoBlueToothBlueZ();
