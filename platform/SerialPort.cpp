/*
 * Drives a serial line through termios on top of FdStream, which does the sending and reading.
 * Connect opens, checks, locks and sets the line raw before Attach hands the descriptor over;
 * Config, the modem lines and Purge then work on that descriptor and do nothing to the line while
 * the port is closed. Sends are bounded by FDeadlock, reads by the time-out of each call. Opening,
 * block sends and closing are reported through Status.
 */
#include "SerialPort.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "DevicePort.h"

namespace platform
{

namespace
{

// termios takes coded constants, not plain numbers. 0 means the rate has no constant; it is also
// the value of B0, which hangs up the line, so Config must refuse it.
speed_t SpeedOf(int baud)
{
    switch (baud) {
    case 50:
        return B50;
    case 75:
        return B75;
    case 110:
        return B110;
    case 134:
        return B134;
    case 150:
        return B150;
    case 200:
        return B200;
    case 300:
        return B300;
    case 600:
        return B600;
    case 1200:
        return B1200;
    case 1800:
        return B1800;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 500000:
        return B500000;
    case 576000:
        return B576000;
    case 921600:
        return B921600;
    case 1000000:
        return B1000000;
    case 1152000:
        return B1152000;
    case 1500000:
        return B1500000;
    case 2000000:
        return B2000000;
    case 2500000:
        return B2500000;
    case 3000000:
        return B3000000;
    case 3500000:
        return B3500000;
    case 4000000:
        return B4000000;
    default:
        return 0;
    }
}

// A modem ioctl that the device does not have (pseudo-terminals, some USB
// adapters) answers one of these.
bool IsUnsupported(int error)
{
    return error == ENOTTY || error == EINVAL || error == ENOTSUP || error == EIO;
}

} // namespace

TermiosSerialPort::TermiosSerialPort() : FdStream("ESerialError") {}

TermiosSerialPort::~TermiosSerialPort()
{
    // An exception leaving a destructor would end the program, so raising is turned off before the
    // close. OnStatus belongs to the base class and can still be called here: what it captures
    // must outlive the port.
    SetRaiseExcept(false);
    CloseSocket();
}

void TermiosSerialPort::Status(int reason, const std::string& value)
{
    if (OnStatus)
        OnStatus(reason, value);
}

// Closing first gives up the old descriptor and its lock, so a reconnect reports the close before
// the new connect. Every failure returns before Attach and leaves the port closed.
void TermiosSerialPort::Connect(const std::string& port)
{
    CloseSocket();
    ClearError();
    // In the open below, O_NONBLOCK avoids waiting for a carrier, O_NOCTTY keeps the port from
    // becoming the controlling terminal, and O_CLOEXEC keeps started programs from inheriting the
    // descriptor and its lock.
    const std::string path = MapDevicePortName(port);
    // No O_CREAT: a missing node is an error, nothing is created under /dev.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Kept at once, because building the messages may change errno.
        const int e = errno;
        if (e == ENOENT || e == ENXIO || e == ENODEV)
            Fail(ERRO_PORTA_INEXISTENTE, "Porta " + path + " não existe");
        else if (e == EACCES || e == EBUSY || e == EPERM)
            Fail(ERRO_ACESSO_NEGADO, "Acesso negado à porta " + path + ": " + std::strerror(e));
        else
            Fail(e, "Erro ao abrir a porta " + path + ": " + std::strerror(e));
        return;
    }
    termios tio{};
    // Doubles as the test for a terminal: an ordinary file fails here. The descriptor is still
    // local, so each failure up to Attach closes it itself.
    if (::tcgetattr(fd, &tio) != 0) {
        ::close(fd);
        Fail(ERRO_DISPOSITIVO_INVALIDO, path + " não é uma porta serial");
        return;
    }
    // One user at a time, as the original ports were opened exclusively.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        Fail(ERRO_ACESSO_NEGADO, "Porta " + path + " em uso");
        return;
    }
    ::cfmakeraw(&tio);
    // Set only once the lock is held, so a second opener that loses it leaves the line's settings
    // alone. CLOCAL ignores the carrier line; without CREAD nothing would be received.
    tio.c_cflag |= CLOCAL | CREAD;
    // After cfmakeraw, which sets VMIN to 1. With both at 0 a read returns at once with what is
    // there.
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &tio);
    Attach(fd);
    Status(SERIAL_STATUS_CONNECT, path);
}

// Edits a copy of the current settings and applies it in one call at the end, so a refused speed
// leaves the line as it was. For example (9600, 7, 'E', 0, false, false) gives seven data bits,
// even parity, one stop bit and no flow control.
void TermiosSerialPort::Config(int baud, int bits, char parity, int stop, bool softFlow, bool hardFlow)
{
    ClearError();
    if (!IsOpen())
        return;
    termios tio{};
    if (::tcgetattr(FFd, &tio) != 0) {
        FailErrno("Erro ao ler a configuração da porta");
        return;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    const speed_t speed = SpeedOf(baud);
    if (speed == 0) {
        Fail(EINVAL, "Velocidade " + std::to_string(baud) + " não suportada pela porta");
        return;
    }
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    // The size is a bit field: cfmakeraw left CS8 in it, and adding CS7 without clearing would
    // still read as CS8.
    tio.c_cflag &= ~CSIZE;
    switch (bits) {
    case 5:
        tio.c_cflag |= CS5;
        break;
    case 6:
        tio.c_cflag |= CS6;
        break;
    case 7:
        tio.c_cflag |= CS7;
        break;
    default:
        tio.c_cflag |= CS8;
        break;
    }
    // CMSPAR makes the parity bit constant: 1 with PARODD (mark), 0 without (space). Letters other
    // than these four capitals mean no parity.
    tio.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (parity) {
    case 'O':
        tio.c_cflag |= PARENB | PARODD;
        break;
    case 'E':
        tio.c_cflag |= PARENB;
        break;
    case 'M':
        tio.c_cflag |= PARENB | CMSPAR | PARODD;
        break;
    case 'S':
        tio.c_cflag |= PARENB | CMSPAR;
        break;
    default:
        break;
    }
    // The line has no one and a half stop bits: two are the closest.
    if (stop == 0)
        tio.c_cflag &= ~CSTOPB;
    else
        tio.c_cflag |= CSTOPB;
    if (hardFlow)
        tio.c_cflag |= CRTSCTS;
    else
        tio.c_cflag &= ~CRTSCTS;
    // cfmakeraw clears IXON but not IXOFF or IXANY, hence the explicit clearing. With software
    // flow on, the XON and XOFF bytes are taken by the driver, so binary data cannot use them.
    if (softFlow)
        tio.c_iflag |= IXON | IXOFF;
    else
        tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (::tcsetattr(FFd, TCSANOW, &tio) != 0)
        FailErrno("Erro ao configurar a porta");
}

bool TermiosSerialPort::ModemLine(int line)
{
    if (!IsOpen())
        return false;
    int lines = 0;
    // A line the device does not have counts as raised, so a handshake does not wait on it
    // forever; other errors count as lowered.
    if (::ioctl(FFd, TIOCMGET, &lines) != 0)
        return IsUnsupported(errno);
    return (lines & line) != 0;
}

void TermiosSerialPort::SetModemLine(int line, bool value)
{
    if (!IsOpen())
        return;
    // TIOCMBIS and TIOCMBIC touch only the bits given, so changing RTS leaves DTR alone.
    if (::ioctl(FFd, value ? TIOCMBIS : TIOCMBIC, &line) != 0 && !IsUnsupported(errno))
        FailErrno("Erro ao mudar uma linha de controle da porta");
}

void TermiosSerialPort::SetRTS(bool value)
{
    SetModemLine(TIOCM_RTS, value);
}
void TermiosSerialPort::SetDTR(bool value)
{
    SetModemLine(TIOCM_DTR, value);
}
bool TermiosSerialPort::CTS()
{
    return ModemLine(TIOCM_CTS);
}
bool TermiosSerialPort::DSR()
{
    return ModemLine(TIOCM_DSR);
}

int TermiosSerialPort::SendBuffer(const char* data, int length)
{
    const int n = FdStream::SendBuffer(data, length, FDeadlock);
    // Reports the count accepted, which may be less than length or 0. SendByte sends no such
    // event.
    Status(SERIAL_STATUS_WRITE, std::to_string(n));
    return n;
}

void TermiosSerialPort::SendByte(std::uint8_t value)
{
    FdStream::SendByte(value, FDeadlock);
}

// FdStream is a separate private base, so its functions do not fulfil ISerialPort by themselves;
// this and the next three forward to it by name.
std::string TermiosSerialPort::RecvBufferStr(int count, int timeOutMs)
{
    return FdStream::RecvBufferStr(count, timeOutMs);
}

std::string TermiosSerialPort::RecvTerminated(int timeOutMs, const std::string& terminator)
{
    return FdStream::RecvTerminated(timeOutMs, terminator);
}

std::string TermiosSerialPort::RecvPacket(int timeOutMs)
{
    return FdStream::RecvPacket(timeOutMs);
}

std::uint8_t TermiosSerialPort::RecvByte(int timeOutMs)
{
    return FdStream::RecvByte(timeOutMs);
}

void TermiosSerialPort::Purge()
{
    // Empties the kernel's queues in both directions: bytes received but unread, and bytes written
    // but not yet sent.
    if (IsOpen())
        ::tcflush(FFd, TCIOFLUSH);
    FdStream::Purge();
}

void TermiosSerialPort::CloseSocket()
{
    // Makes repeated calls harmless and gives one close event per opened port.
    if (!IsOpen())
        return;
    FdStream::CloseSocket();
    Status(SERIAL_STATUS_CLOSE, {});
}

} // namespace platform
