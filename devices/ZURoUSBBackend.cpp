/*
 * Reaches USB devices by two routes that end in the same connection interface: libusb bulk
 * transfers for a device found by its place on the bus, and poll with read and write for a device
 * node. A scan walks libusb's device list, turns each device's port chain into the BUS-PORTS text
 * and uses that text as the sysfs folder name to read the names and the tty. Opening scans again
 * for the same text, claims an interface and hands the handle to a connection that releases it
 * when destroyed. Failures of both routes become EZURoUSBIo.
 */
#include "ZURoUSBBackend.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <libusb.h>
#include <poll.h>
#include <unistd.h>

#include "DeviceIo.h"

namespace fs = std::filesystem;

namespace
{

// A missing or unreadable file gives an empty text, since getline then leaves the line empty; a
// device without a manufacturer text is no error.
std::string LerLinhaArquivo(const fs::path& arquivo)
{
    std::ifstream in(arquivo);
    std::string linha;
    std::getline(in, linha);
    while (!linha.empty() && (linha.back() == '\n' || linha.back() == '\r' || linha.back() == ' '))
        linha.pop_back();
    return linha;
}

} // namespace

std::string TtyDoDispositivoUSB(const std::string& raizSysfs, const std::string& local)
{
    const fs::path pasta = fs::path(raizSysfs) / "bus/usb/devices" / local;
    std::error_code ec;
    // With the error_code form a missing folder gives an empty loop instead of an exception, so an
    // unplugged device ends in the empty result.
    for (const auto& interface : fs::directory_iterator(pasta, ec)) {
        const std::string nome = interface.path().filename().string();
        // Interface folders are named like "1-1.2:1.0". The colon in the prefix keeps out devices
        // behind a hub, such as "1-1.2.1", and the device's own attribute files.
        if (nome.rfind(local + ":", 0) != 0)
            continue;
        for (const fs::path& lugar : {interface.path(), interface.path() / "tty"}) {
            std::error_code ec2;
            for (const auto& item : fs::directory_iterator(lugar, ec2)) {
                const std::string tty = item.path().filename().string();
                // The first place searched may hold the folder "tty" itself; without the second
                // test a cdc-acm device would give "/dev/tty" before its "tty/ttyACM0" was looked
                // at.
                if (tty.rfind("tty", 0) == 0 && tty != "tty")
                    return "/dev/" + tty;
            }
        }
    }
    return {};
}

namespace
{

// Lets callers handle libusb failures with the same codes as those of a device node; codes without
// a case of their own become EIO.
int CodigoErrno(int erroLibusb)
{
    switch (erroLibusb) {
    case LIBUSB_ERROR_ACCESS:
        return EACCES;
    case LIBUSB_ERROR_NO_DEVICE:
        return ENODEV;
    case LIBUSB_ERROR_NOT_FOUND:
        return ENOENT;
    case LIBUSB_ERROR_BUSY:
        return EBUSY;
    case LIBUSB_ERROR_TIMEOUT:
        return EZURoUSBIo::CODIGO_TIMEOUT;
    case LIBUSB_ERROR_PIPE:
        return EPIPE;
    case LIBUSB_ERROR_NO_MEM:
        return ENOMEM;
    default:
        return EIO;
    }
}

[[noreturn]] void FalhaLibusb(int erro, const std::string& etapa)
{
    throw EZURoUSBIo(CodigoErrno(erro), "libusb " + etapa + ": " + libusb_error_name(erro));
}

std::string LocalDoDispositivo(libusb_device* dispositivo)
{
    // USB allows at most seven ports in a chain, so eight bytes are enough.
    std::uint8_t portas[8];
    const int n = libusb_get_port_numbers(dispositivo, portas, sizeof portas);
    if (n <= 0)
        return {}; // a root hub
    std::string local = std::to_string(libusb_get_bus_number(dispositivo)) + "-";
    // Bus 1 with ports 1 and 2 gives "1-1.2", the name sysfs uses for the folder. to_string is
    // needed because a uint8_t appended directly would go in as a character.
    for (int i = 0; i < n; ++i)
        local += (i ? "." : "") + std::to_string(portas[i]);
    return local;
}

// Owns the handle, on which the interface must already be claimed. An input endpoint of 0 means
// the device has no bulk input.
class TConexaoLibusb : public IZURoUSBConexao
{
  public:
    TConexaoLibusb(libusb_device_handle* h, int interface, std::uint8_t saida, std::uint8_t entrada)
        : FHandle(h), FInterface(interface), FSaida(saida), FEntrada(entrada)
    {
    }
    ~TConexaoLibusb() override
    {
        // The release has to come before the close, while the handle is valid; it also gives the
        // interface back to a kernel driver that was detached automatically.
        libusb_release_interface(FHandle, FInterface);
        libusb_close(FHandle);
    }

    int Escrever(const std::string& dados, int timeOutMs) override
    {
        size_t enviados = 0;
        // One deadline covers the whole write, however many transfers it takes.
        const long long fim = platform::MonotonicMs() + timeOutMs;
        while (enviados < dados.size()) {
            const long long resta = fim - platform::MonotonicMs();
            // Besides ending the wait, this keeps 0 from reaching libusb, where a time-out of 0
            // means no limit.
            if (resta <= 0)
                throw EZURoUSBIo(EZURoUSBIo::CODIGO_TIMEOUT, "TimeOut");
            int feitos = 0;
            const int r = libusb_bulk_transfer(
                FHandle, FSaida, reinterpret_cast<unsigned char*>(const_cast<char*>(dados.data() + enviados)),
                static_cast<int>(dados.size() - enviados), &feitos, static_cast<unsigned>(resta));
            // Counted before the result is looked at, because a transfer that timed out may have
            // sent a part. If 4096 of 5000 bytes went out, the next turn starts at byte 4096, or
            // raises TimeOut when no time is left.
            enviados += static_cast<size_t>(feitos);
            if (r != 0 && r != LIBUSB_ERROR_TIMEOUT)
                FalhaLibusb(r, "bulk OUT");
        }
        return static_cast<int>(enviados);
    }

    std::string Ler(int maximo, int timeOutMs) override
    {
        if (FEntrada == 0 || maximo < 1)
            return {};
        std::string buffer(static_cast<size_t>(maximo), '\0');
        int lidos = 0;
        // At least 1 ms, since 0 would make libusb wait without limit.
        const int r =
            libusb_bulk_transfer(FHandle, FEntrada, reinterpret_cast<unsigned char*>(buffer.data()), maximo,
                                 &lidos, static_cast<unsigned>(timeOutMs < 1 ? 1 : timeOutMs));
        // A time-out or an overflow is not raised here; the bytes that libusb counted in lidos are
        // returned, possibly none.
        if (r != 0 && r != LIBUSB_ERROR_TIMEOUT && r != LIBUSB_ERROR_OVERFLOW)
            FalhaLibusb(r, "bulk IN");
        buffer.resize(static_cast<size_t>(lidos));
        return buffer;
    }

    void Descartar() override
    {
        while (!Ler(1024, 1).empty()) {
        }
    }

  private:
    libusb_device_handle* FHandle;
    int FInterface;
    std::uint8_t FSaida;
    std::uint8_t FEntrada;
};

class TBackendLibusb : public IZURoUSBBackend
{
  public:
    explicit TBackendLibusb(std::string raizSysfs) : FRaiz(std::move(raizSysfs))
    {
        // A failed start is only remembered: Listar then gives an empty list, Abrir raises ENODEV,
        // and the destructor leaves the context alone.
        FDisponivel = libusb_init(&FContexto) == 0;
    }
    ~TBackendLibusb() override
    {
        if (FDisponivel)
            libusb_exit(FContexto);
    }

    bool Disponivel() override { return FDisponivel; }

    std::vector<TZURoUSBInfo> Listar() override
    {
        std::vector<TZURoUSBInfo> infos;
        if (!FDisponivel)
            return infos;
        libusb_device** lista = nullptr;
        const ssize_t n = libusb_get_device_list(FContexto, &lista);
        // On an error n is negative, so the loop does not run and lista stays null.
        for (ssize_t i = 0; i < n; ++i) {
            libusb_device* d = lista[i];
            libusb_device_descriptor desc{};
            if (libusb_get_device_descriptor(d, &desc) != 0)
                continue;
            TZURoUSBInfo info;
            info.Local = LocalDoDispositivo(d);
            if (info.Local.empty())
                continue;
            char id[8];
            std::snprintf(id, sizeof id, "%04x", desc.idVendor);
            info.VendorID = id;
            std::snprintf(id, sizeof id, "%04x", desc.idProduct);
            info.ProductID = id;
            // The class may stand on the device or, as is usual for printers, on an interface, so
            // the alternate settings of the interfaces are searched too.
            info.Impressora = desc.bDeviceClass == LIBUSB_CLASS_PRINTER;
            libusb_config_descriptor* config = nullptr;
            // A device that is not configured has no active configuration; its first one is read
            // instead.
            if (libusb_get_active_config_descriptor(d, &config) == 0 ||
                libusb_get_config_descriptor(d, 0, &config) == 0) {
                for (int f = 0; f < config->bNumInterfaces; ++f)
                    for (int a = 0; a < config->interface[f].num_altsetting; ++a)
                        if (config->interface[f].altsetting[a].bInterfaceClass == LIBUSB_CLASS_PRINTER)
                            info.Impressora = true;
                libusb_free_config_descriptor(config);
            }
            // The texts come from sysfs because asking the device for them would mean opening it,
            // which needs access rights.
            const fs::path pasta = fs::path(FRaiz) / "bus/usb/devices" / info.Local;
            info.Fabricante = LerLinhaArquivo(pasta / "manufacturer");
            info.Produto = LerLinhaArquivo(pasta / "product");
            info.Tty = TtyDoDispositivoUSB(FRaiz, info.Local);
            infos.push_back(std::move(info));
        }
        if (lista)
            libusb_free_device_list(lista, 1);
        return infos;
    }

    std::unique_ptr<IZURoUSBConexao> Abrir(const std::string& local) override
    {
        if (!FDisponivel)
            throw EZURoUSBIo(ENODEV, "libusb indisponível");
        libusb_device** lista = nullptr;
        const ssize_t n = libusb_get_device_list(FContexto, &lista);
        libusb_device* achado = nullptr;
        for (ssize_t i = 0; i < n && !achado; ++i)
            if (LocalDoDispositivo(lista[i]) == local)
                achado = lista[i];
        libusb_device_handle* h = nullptr;
        // An open handle keeps its own reference to the device, so the list can be freed right
        // after this, before any error is raised.
        const int r = achado ? libusb_open(achado, &h) : LIBUSB_ERROR_NOT_FOUND;
        if (lista)
            libusb_free_device_list(lista, 1);
        if (r != 0)
            FalhaLibusb(r, "open " + local);
        // Until a connection object exists the handle belongs to this method, which must close it
        // on failure. Building that object is therefore the last step of Reivindicar; a failure
        // after it would close the handle twice.
        try {
            return Reivindicar(h);
        } catch (...) {
            libusb_close(h);
            throw;
        }
    }

  private:
    // Claims the printer interface, else the first one with a bulk output.
    std::unique_ptr<IZURoUSBConexao> Reivindicar(libusb_device_handle* h)
    {
        // Must be set before the claim, which is when libusb detaches the kernel driver.
        libusb_set_auto_detach_kernel_driver(h, 1);
        libusb_config_descriptor* config = nullptr;
        int r = libusb_get_active_config_descriptor(libusb_get_device(h), &config);
        if (r != 0)
            FalhaLibusb(r, "config");
        int escolhida = -1;
        std::uint8_t saida = 0, entrada = 0;
        // The first pass accepts just printer interfaces, the second any interface; a printer
        // interface without a bulk output does not end the search.
        for (int passo = 0; passo < 2 && escolhida < 0; ++passo)
            for (int f = 0; f < config->bNumInterfaces && escolhida < 0; ++f) {
                // Only the first alternate setting is considered, as no other one is selected
                // later.
                const libusb_interface_descriptor& alt = config->interface[f].altsetting[0];
                if (passo == 0 && alt.bInterfaceClass != LIBUSB_CLASS_PRINTER)
                    continue;
                std::uint8_t out = 0, in = 0;
                for (int e = 0; e < alt.bNumEndpoints; ++e) {
                    const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                    if ((ep.bmAttributes & 0x03) != LIBUSB_TRANSFER_TYPE_BULK)
                        continue;
                    // The first bulk endpoint of each direction is kept. An input address has its
                    // top bit set, so 0 can stand for none.
                    if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN)
                        in = in ? in : ep.bEndpointAddress;
                    else
                        out = out ? out : ep.bEndpointAddress;
                }
                if (out) {
                    escolhida = alt.bInterfaceNumber;
                    saida = out;
                    entrada = in;
                }
            }
        // The endpoint addresses were copied out, so the descriptor can go before the steps that
        // may raise.
        libusb_free_config_descriptor(config);
        if (escolhida < 0)
            throw EZURoUSBIo(ENODEV, "dispositivo sem saída de dados");
        r = libusb_claim_interface(h, escolhida);
        if (r != 0)
            FalhaLibusb(r, "claim");
        return std::make_unique<TConexaoLibusb>(h, escolhida, saida, entrada);
    }

    std::string FRaiz;
    libusb_context* FContexto = nullptr;
    bool FDisponivel = false;
};

// Owns the descriptor, which must be non-blocking so that poll alone decides how long a call
// waits.
class TConexaoNo : public IZURoUSBConexao
{
  public:
    explicit TConexaoNo(int fd) : FFd(fd) {}
    ~TConexaoNo() override { ::close(FFd); }

    int Escrever(const std::string& dados, int timeOutMs) override
    {
        size_t enviados = 0;
        const long long fim = platform::MonotonicMs() + timeOutMs;
        while (enviados < dados.size()) {
            const long long resta = fim - platform::MonotonicMs();
            pollfd p{FFd, POLLOUT, 0};
            // Once the deadline has passed poll is skipped and r is 0, which takes the same path
            // as a poll that timed out.
            const int r = resta > 0 ? ::poll(&p, 1, static_cast<int>(resta)) : 0;
            if (r < 0 && errno == EINTR)
                continue;
            if (r == 0)
                throw EZURoUSBIo(EZURoUSBIo::CODIGO_TIMEOUT, "TimeOut");
            const ssize_t w = ::write(FFd, dados.data() + enviados, dados.size() - enviados);
            if (w < 0) {
                // The device may refuse bytes even after poll; the loop then waits again within
                // the same deadline.
                if (errno == EAGAIN || errno == EINTR)
                    continue;
                throw EZURoUSBIo(errno, std::strerror(errno));
            }
            enviados += static_cast<size_t>(w);
        }
        return static_cast<int>(enviados);
    }

    std::string Ler(int maximo, int timeOutMs) override
    {
        pollfd p{FFd, POLLIN, 0};
        // A negative time-out would make poll wait for ever, so it becomes 0, a look without
        // waiting.
        const int r = ::poll(&p, 1, timeOutMs < 0 ? 0 : timeOutMs);
        if (r <= 0 || !(p.revents & POLLIN))
            return {};
        std::string buffer(static_cast<size_t>(maximo), '\0');
        const ssize_t n = ::read(FFd, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR)
                return {};
            throw EZURoUSBIo(errno, std::strerror(errno));
        }
        buffer.resize(static_cast<size_t>(n));
        return buffer;
    }

    void Descartar() override
    {
        while (!Ler(1024, 0).empty()) {
        }
    }

  private:
    int FFd;
};

} // namespace

std::shared_ptr<IZURoUSBBackend> CriarZURoUSBBackendLibusb(const std::string& raizSysfs)
{
    return std::make_shared<TBackendLibusb>(raizSysfs);
}

std::unique_ptr<IZURoUSBConexao> AbrirZURoUSBNo(const std::string& caminho)
{
    // O_NOCTTY keeps a serial tty from becoming the controlling terminal of the program, and
    // O_CLOEXEC keeps the descriptor out of programs it starts.
    const int fd = ::open(caminho.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw EZURoUSBIo(errno, std::strerror(errno));
    return std::make_unique<TConexaoNo>(fd);
}
