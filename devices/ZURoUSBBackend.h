#pragma once
// What the USB channel needs of the machine: a scan of the USB devices present
// and a connection to one of them. The real back end scans with libusb-1.0
// and reads names and serial ttys from sysfs; tests put a fake in its place.
//
// A device is known by its place on the bus, "BUS-PORTS" ("1-1.2": bus 1,
// port 1 of the root hub, port 2 of the hub behind it), which stays the same
// while it is plugged in the same socket.

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// One device of the scan.
struct TZURoUSBInfo {
    std::string VendorID;    // four hexadecimal digits, lower case ("04b8")
    std::string ProductID;   // likewise
    std::string Local;       // "BUS-PORTS"
    std::string Fabricante;  // manufacturer text of the device, when it gives one
    std::string Produto;     // product text of the device, when it gives one
    bool Impressora = false; // has an interface of the printer class (7)
    std::string Tty;         // "/dev/ttyUSB0" for a USB-serial adapter, else empty
};

// A failure of the USB layer: Codigo is an errno value, or CODIGO_TIMEOUT.
class EZURoUSBIo : public std::runtime_error
{
  public:
    static constexpr int CODIGO_TIMEOUT = -1;
    EZURoUSBIo(int codigo, const std::string& mensagem) : std::runtime_error(mensagem), FCodigo(codigo) {}
    int Codigo() const { return FCodigo; }

  private:
    int FCodigo;
};

// An open device. Writes and reads wait at most the time-out given (ms).
class IZURoUSBConexao
{
  public:
    virtual ~IZURoUSBConexao() = default;
    // Writes all the bytes and returns the count; raises EZURoUSBIo
    // (CODIGO_TIMEOUT when the device took nothing more within the time-out).
    virtual int Escrever(const std::string& dados, int timeOutMs) = 0;
    // Up to maximo bytes, what arrives first; empty when nothing came in time.
    // Raises EZURoUSBIo when the device failed.
    virtual std::string Ler(int maximo, int timeOutMs) = 0;
    // Drops what is waiting to be read.
    virtual void Descartar() = 0;
};

class IZURoUSBBackend
{
  public:
    virtual ~IZURoUSBBackend() = default;
    // False when the machine offers no USB access at all (no USB file system).
    virtual bool Disponivel() = 0;
    virtual std::vector<TZURoUSBInfo> Listar() = 0;
    // Opens the device at that place: claims its printer interface (or the
    // first with a bulk output), detaching a kernel driver that holds it.
    // Raises EZURoUSBIo.
    virtual std::unique_ptr<IZURoUSBConexao> Abrir(const std::string& local) = 0;
};

// libusb-1.0 over the given sysfs root ("/sys"; tests give a fake tree).
std::shared_ptr<IZURoUSBBackend> CriarZURoUSBBackendLibusb(const std::string& raizSysfs = "/sys");

// The tty of the USB-serial adapter at that place ("/dev/ttyUSB0"), from its
// interfaces in sysfs: a "ttyUSB0" entry (usb-serial drivers) or a
// "tty/ttyACM0" one (cdc-acm); empty when it has none.
std::string TtyDoDispositivoUSB(const std::string& raizSysfs, const std::string& local);

// A device node of the kernel's printer driver ("/dev/usb/lp0") or any other
// character device, opened for reading and writing (never created), waiting
// with poll. Raises EZURoUSBIo with errno when it does not open.
std::unique_ptr<IZURoUSBConexao> AbrirZURoUSBNo(const std::string& caminho);
