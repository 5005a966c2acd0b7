// The USB channel: the USB-ID database and device names, the printer scan,
// opening by name, reads through the kept buffer and model detection over a
// fake USB back end; the kernel printer node over a pseudo-terminal; libusb
// itself on this machine.

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DeviceTestHelpers.h"
#include "ZURoDevice.h"
#include "ZURoPosPrinter.h"
#include "ZURoUSB.h"

namespace
{

// Runs acao and returns the text of what it raised. The marker for no error makes a missing
// exception show up as a mismatch, and lets a test demand that nothing was raised.
std::string MensagemDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// USB devices that are not there: a scan gives the list, an open device
// records what it was sent and answers with the packets queued.
class USBFake : public IZURoUSBBackend
{
  public:
    std::vector<TZURoUSBInfo> Dispositivos;
    // Place of the last device opened. The fake never clears it, so a test that opens several must
    // do so in between.
    std::string Aberto;
    std::string Recebido;
    // One entry answers one read, so the test decides where a reply is split.
    std::deque<std::string> Pacotes;
    int ErroAoAbrir = 0;
    bool Parado = false; // takes no more bytes

    // False means a machine with no USB at all, which is not the same as an empty Dispositivos.
    bool Ligado = true;

    bool Disponivel() override { return Ligado; }
    std::vector<TZURoUSBInfo> Listar() override { return Dispositivos; }
    std::unique_ptr<IZURoUSBConexao> Abrir(const std::string& local) override
    {
        if (ErroAoAbrir)
            throw EZURoUSBIo(ErroAoAbrir, "recusado");
        Aberto = local;
        return std::make_unique<Conexao>(*this);
    }

  private:
    class Conexao : public IZURoUSBConexao
    {
      public:
        // Keeps a reference, so the fake has to outlive the connection; the tests hold their own
        // shared_ptr to it while the device is in use.
        explicit Conexao(USBFake& f) : F(f) {}
        int Escrever(const std::string& dados, int) override
        {
            if (F.Parado)
                throw EZURoUSBIo(EZURoUSBIo::CODIGO_TIMEOUT, "TimeOut");
            F.Recebido += dados;
            return static_cast<int>(dados.size());
        }
        std::string Ler(int maximo, int) override
        {
            if (F.Pacotes.empty())
                return {};
            // What exceeds maximo is lost with the packet. An empty queue has already answered
            // with an empty string, at once and without using the time-out.
            std::string p = F.Pacotes.front().substr(0, static_cast<size_t>(maximo));
            F.Pacotes.pop_front();
            return p;
        }
        void Descartar() override { F.Pacotes.clear(); }

      private:
        USBFake& F;
    };
};

TZURoUSBInfo Info(const std::string& vid, const std::string& pid, const std::string& local, bool impressora,
                  const std::string& produto = {}, const std::string& tty = {})
{
    TZURoUSBInfo i;
    i.VendorID = vid;
    i.ProductID = pid;
    i.Local = local;
    i.Impressora = impressora;
    i.Produto = produto;
    i.Tty = tty;
    return i;
}

// A shop's counter: two receipt printers, a label printer and a keypad known
// by their vendors, a USB-serial printer and a mouse nobody knows, an unknown
// printer, and a device whose id came garbled.
std::shared_ptr<USBFake> Balcao()
{
    // The order is relied on: the first entry is what an empty name opens. 12G4 holds a letter
    // that is no hex digit, so its id is refused.
    auto f = std::make_shared<USBFake>();
    f->Dispositivos = {
        Info("04b8", "0e03", "1-1", true, "TM-T20"),
        Info("0483", "5742", "1-2", true),
        Info("0a5f", "00d3", "1-3", false),
        Info("1753", "0b00", "1-4", false),
        Info("1a86", "7523", "1-5", false, "USB Serial", "/dev/ttyUSB0"),
        Info("046d", "c077", "1-6", false, "Mouse"),
        Info("12G4", "0001", "1-7", true),
        Info("1234", "abcd", "2-1", true, "Impressora X"),
    };
    return f;
}

} // namespace

TEST(ZURoUSBTest, NamesKindsAndDialectsOfTheBuiltInTable)
{
    // The path does not exist, so the names come from the built-in table.
    TZURoUSBWinDeviceList lista("/nao/existe/ZURoUSBID.ini");
    struct Caso {
        const char* vid;
        const char* pid;
        const char* amigavel;
        const char* nome;
        TZURoUSBHardwareType tipo;
        int dialeto;
    };
    using H = TZURoUSBHardwareType;
    // The table wins over the friendly name, which is used only where the table has no entry;
    // lacking both, the ids themselves are the name, in lower case. A known vendor with an unknown
    // product gives the vendor alone, as 0dd4 does. Ids match in either case. A name may be known
    // while the kind is not, as for the G250.
    const Caso casos[] = {
        {"04b8", "0e03", "", "Epson, TM-T20", H::htPOSPrinter, 1},
        {"0483", "5742", "", "Tec Toy,Q4", H::htPOSPrinter, 10},
        {"1753", "0b00", "", "Gertec, G250", H::htUnknown, 0},
        {"1234", "ABCD", "", "1234, abcd", H::htUnknown, 0},
        {"1234", "abcd", "Impressora X", "Impressora X", H::htUnknown, 0},
        {"04B8", "0E27", "Outro nome", "Epson, TM-T20X", H::htPOSPrinter, 1},
        {"0a5f", "00d3", "", "Zebra, GC420t", H::htLabelPrinter, 0},
        {"0525", "a4a7", "", "Tanca, TS-1000", H::htFiscal, 2},
        {"067b", "2303", "", "Prolific, USB-to-Serial Comm Port", H::htUnknown, 0},
        {"324f", "00d2", "", "Sunmi, NT312", H::htPOSPrinter, 12},
        {"0dd4", "ffff", "", "Custom", H::htUnknown, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.vid) + ":" + c.pid);
        TZURoUSBWinDevice& d = lista.New(c.vid, c.pid);
        d.SetFrendlyName(c.amigavel);
        EXPECT_EQ(d.DeviceName(), c.nome);
        EXPECT_EQ(d.DeviceKind(), c.tipo);
        EXPECT_EQ(d.ZURoProtocol(), c.dialeto);
    }
    EXPECT_EQ(MensagemDe([&] { lista.New("12G4", "0001"); }), "VendorID inválido [12G4]");
    EXPECT_EQ(MensagemDe([&] { lista.New("0001", "x"); }), "ProductID inválido [x]");
    EXPECT_EQ(lista.Count(), static_cast<int>(std::size(casos)));
}

TEST(ZURoUSBTest, TheFileBesideTheProgramReplacesTheBuiltInTable)
{
    devtest::TempDir pasta;
    {
        std::ofstream ini(pasta.File("ZURoUSBID.ini"));
        // Under a vendor's section a product line holds name, kind and dialect number, so
        // TM-T20II;1;6 gives dialect 6.
        ini << "[Vendors]\n04b8=Seiko Epson\n[04b8]\n0e03=TM-T20II;1;6\n";
    }
    TZURoUSBIDDataBase base(pasta.File("ZURoUSBID.ini"));
    std::string fabricante, modelo;
    int dialeto = -1;
    TZURoUSBHardwareType tipo;
    EXPECT_TRUE(base.FindDeviceByID("04B8", "0E03", fabricante, modelo, dialeto, tipo));
    EXPECT_EQ(fabricante + "|" + modelo + "|" + std::to_string(dialeto), "Seiko Epson|TM-T20II|6");
    // Replaced, not merged: this pair is known to the built-in table but no longer found.
    EXPECT_FALSE(base.FindDeviceByID("0483", "5742", fabricante, modelo, dialeto, tipo));
    // A file named through SetFileName must exist, unlike the missing path given to the list in
    // the test above.
    EXPECT_EQ(MensagemDe([&] { base.SetFileName(pasta.File("outro.ini")); }),
              "Arquivo: " + pasta.File("outro.ini") + " não encontrado");
}

TEST(ZURoUSBTest, NamesCompareWithTheirSerialPortMadeEqual)
{
    TZURoUSBWinDeviceList lista;
    lista.New("1234", "0001").SetFrendlyName("Printer (COM3)");
    lista.New("1234", "0002").SetFrendlyName("Serial (/dev/ttyACM1)");
    lista.New("04b8", "0e03");
    // Port names are reduced to one common text before comparing, so COM3 equals COM7 and ttyACM1
    // equals ttyUSB0, and a device is still found after its port number changed. Case is ignored,
    // part of a name is enough, and empty text matches the first device.
    EXPECT_EQ(lista.FindDeviceByDescription("Printer (COM7)"), 0);
    EXPECT_EQ(lista.FindDeviceByDescription("printer ("), 0);
    EXPECT_EQ(lista.FindDeviceByDescription("Serial (/dev/ttyUSB0)"), 1);
    EXPECT_EQ(lista.FindDeviceByDescription("EPSON, TM"), 2);
    EXPECT_EQ(lista.FindDeviceByDescription(""), 0);
    EXPECT_EQ(lista.FindDeviceByDescription("Bematech"), -1);
    EXPECT_EQ(NormalizarNomePortaUSB("Printer (COM3) on COM3"), "Printer (VCOM) on VCOM");
}

TEST(ZURoUSBTest, ScanListsPrintersOnceAndSkipsAGarbledDevice)
{
    auto usb = Balcao();
    TZURoDevice device;
    device.WinUSB().SetBackend(usb);
    std::vector<std::string> portas;
    device.AcharPortasUSB(portas);
    // Printers come first, then the serial adapter, then the devices known by vendor, whatever
    // their order in the scan. The mouse is unknown and is no printer, so it is left out.
    EXPECT_EQ(portas, (std::vector<std::string>{"USB:Epson, TM-T20", "USB:Tec Toy,Q4", "USB:Impressora X",
                                                "USB:USB Serial (/dev/ttyUSB0)", "USB:Zebra, GC420t",
                                                "USB:Gertec, G250"}));
    EXPECT_EQ(device.WinUSB().DeviceList().Items(0).DeviceInterface(), "\\\\?\\usb#vid_04b8&pid_0e03#1-1");

    // The receipt printer looks for printers only: the label printer and the
    // keypad are left out.
    device.WinUSB().SetHardwareType(TZURoUSBHardwareType::htPOSPrinter);
    EXPECT_EQ(device.WinUSB().FindUSBPrinters(), 4);

    usb->Dispositivos.clear();
    EXPECT_EQ(device.WinUSB().FindUSBPrinters(), 0);
    // No USB at all: every class is unavailable and the count is 0, not negative.
    usb->Ligado = false;
    EXPECT_EQ(device.WinUSB().FindUSBDevicesByGUID(GUID_USB_PRINTING, device.WinUSB().DeviceList()), -1);
    EXPECT_EQ(device.WinUSB().FindUSBPrinters(), 0);
}

TEST(ZURoUSBTest, SerialAdaptersFindTheirTtyInSysfs)
{
    devtest::TempDir raiz;
    const std::filesystem::path usb = std::filesystem::path(raiz.Path()) / "bus/usb/devices";
    // Serial adapters appear in sysfs in two layouts: ttyUSB0 lies directly in the interface
    // folder, ttyACM1 below a tty folder. An lp node is no serial port and must give an empty
    // result.
    std::filesystem::create_directories(usb / "1-1.2" / "1-1.2:1.0" / "ttyUSB0");
    std::filesystem::create_directories(usb / "1-3" / "1-3:1.0" / "tty" / "ttyACM1");
    std::filesystem::create_directories(usb / "1-4" / "1-4:1.0" / "usbmisc" / "lp0");
    EXPECT_EQ(TtyDoDispositivoUSB(raiz.Path(), "1-1.2"), "/dev/ttyUSB0");
    EXPECT_EQ(TtyDoDispositivoUSB(raiz.Path(), "1-3"), "/dev/ttyACM1");
    EXPECT_EQ(TtyDoDispositivoUSB(raiz.Path(), "1-4"), "");
    EXPECT_EQ(TtyDoDispositivoUSB(raiz.Path(), "9-9"), "");
}

TEST(ZURoUSBTest, PortTextsOpenTheirDevice)
{
    auto usb = Balcao();
    TZURoDevice device;
    device.WinUSB().SetBackend(usb);
    device.SetPorta("USB:Epson, TM-T20");
    device.Ativar();
    device.EnviaString("abc");
    device.Desativar();
    EXPECT_EQ(usb->Aberto, "1-1");
    EXPECT_EQ(usb->Recebido, "abc");

    struct Caso {
        const char* porta;
        const char* local;
    };
    // Covers a partial name in another case, an empty name for the first device, and an interface
    // path whose last part is the place.
    for (const Caso& c : {Caso{"USB:tec toy", "1-2"}, Caso{"USB:", "1-1"}, Caso{"USB:Impressora", "2-1"},
                          Caso{"\\\\?\\usb#vid_0483&pid_5742#1-2", "1-2"}}) {
        SCOPED_TRACE(c.porta);
        // Otherwise the place from the previous row could make a failed opening look right.
        usb->Aberto.clear();
        device.SetPorta(c.porta);
        device.Ativar();
        device.Desativar();
        EXPECT_EQ(usb->Aberto, c.local);
    }

    device.SetPorta("USB:Bematech");
    EXPECT_EQ(MensagemDe([&] { device.Ativar(); }), "Erro, dispositivo [USB:Bematech] não encontrado");
    // Error codes are shown as eight hex digits, so 13 appears as 0000000D.
    usb->ErroAoAbrir = 13;
    device.SetPorta("USB:Epson, TM-T20");
    EXPECT_EQ(MensagemDe([&] { device.Ativar(); }), "Erro 0000000D ao abrir o Porta USB USB:Epson, TM-T20");
    EXPECT_FALSE(device.Ativo());

    auto vazio = std::make_shared<USBFake>();
    TZURoDevice semNada;
    semNada.WinUSB().SetBackend(vazio);
    semNada.SetPorta("USB:");
    EXPECT_EQ(MensagemDe([&] { semNada.Ativar(); }), "Nenhum dispositivo USB encontrado");
}

TEST(ZURoUSBTest, ReadsKeepWhatFollowsAndAPurgeDropsIt)
{
    auto usb = Balcao();
    TZURoDevice device;
    device.WinUSB().SetBackend(usb);
    device.SetPorta("USB:");
    device.Ativar();
    // The terminated read joins packets until it meets the terminator, which it removes. The X
    // that came after it in the same packet is kept for the next counted read.
    usb->Pacotes = {"O", "K\rX"};
    EXPECT_EQ(device.LeString(500, 0, "\r"), "OK");
    EXPECT_EQ(device.LeString(500, 1), "X");
    usb->Pacotes = {"AB", "CD"};
    EXPECT_EQ(device.LeString(500, 3), "ABC");
    EXPECT_EQ(device.LeString(500), "");          // a packet bypasses the kept "D"
    EXPECT_EQ(device.LeString(500, 0, "\r"), ""); // no terminator: "D" stays
    // A status reply must never be an old one.
    device.Limpar();
    // Queued after Limpar, since a purge also drops what the device still holds. Had the old D
    // survived, it would be the one byte read here.
    usb->Pacotes = {"\x12"};
    EXPECT_EQ(device.LeString(500, 1), "\x12");

    usb->Parado = true;
    EXPECT_EQ(MensagemDe([&] { device.EnviaString("abc"); }), "Erro TimeOut, ao enviar 3 bytes para USB");
    device.Desativar();
    EXPECT_EQ(MensagemDe([&] { device.WinUSB().SendData("x"); }), "Dispositivo USB não está aberto");
}

TEST(ZURoUSBTest, KernelPrinterNodeWithTimeOuts)
{
    devtest::PtyPair pty;
    TZURoUSBWinDeviceAPI usb;
    usb.Connect(pty.SlavePath());
    EXPECT_EQ(usb.InterfaceName(), pty.SlavePath());
    EXPECT_EQ(usb.SendData("\x1b@abc"), 5);
    EXPECT_EQ(pty.Read(5, 1000), "\x1b@abc");
    pty.Write("OK\rX");
    EXPECT_EQ(usb.ReceiveTerminated("\r", 1000), "OK");
    EXPECT_EQ(usb.ReceiveNumBytes(1, 1000), "X");
    const long long inicio = devtest::AgoraMs();
    EXPECT_EQ(usb.ReceivePacket(200), "");
    // The bound is below the 200 ms asked for, so that timer rounding does not fail the test, yet
    // high enough to show that the read waited.
    EXPECT_GE(devtest::AgoraMs() - inicio, 150);
    usb.Close();
    EXPECT_FALSE(usb.Active());

    // A missing node is an error; nothing is created in its place.
    devtest::TempDir pasta;
    EXPECT_EQ(MensagemDe([&] { usb.Connect(pasta.File("lp9")); }),
              "Erro 00000002 ao abrir o Porta USB " + pasta.File("lp9"));
    EXPECT_FALSE(std::filesystem::exists(pasta.File("lp9")));
}

TEST(ZURoUSBTest, DetectionGivesKindAndDialectAndSwitchesToTheSerialPort)
{
    auto usb = Balcao();
    TZURoDevice device;
    device.WinUSB().SetBackend(usb);
    using H = TZURoUSBHardwareType;
    struct Caso {
        const char* porta;
        H tipo;
        int dialeto;
        const char* portaDepois;
    };
    // The text may carry an old port number: ttyUSB3 still finds the adapter, and the port is
    // rewritten to the node it has now, ttyUSB0.
    const Caso casos[] = {
        {"USB:Tec Toy,Q4", H::htPOSPrinter, 10, "USB:Tec Toy,Q4"},
        {"\\\\?\\USB#VID_04B8&PID_0E03", H::htPOSPrinter, 1, "\\\\?\\USB#VID_04B8&PID_0E03"},
        {"/dev/ttyUSB0", H::htUnknown, 0, "/dev/ttyUSB0"},
        {"USB:USB Serial (/dev/ttyUSB3)", H::htUnknown, 0, "/dev/ttyUSB0"},
        {"COM4", H::htFiscal, 0, "COM4"}, // nothing on COM4: the kind stays as given
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.porta);
        device.SetPorta(c.porta);
        // Start values unlike those a found device gives here, so it shows whether they were
        // written: COM4 leaves the kind alone but still brings the dialect from -1 to 0.
        H tipo = H::htFiscal;
        int dialeto = -1;
        device.DetectarTipoEProtocoloDispositivoUSB(tipo, dialeto);
        EXPECT_EQ(tipo, c.tipo);
        EXPECT_EQ(dialeto, c.dialeto);
        EXPECT_EQ(device.Porta(), c.portaDepois);
    }
    // Follows from the last row, so a row added after COM4 could change what is checked here.
    EXPECT_EQ(device.DeviceType(), TZURoDeviceType::dtSerial);
}

TEST(ZURoUSBTest, ActivatingAPrinterOnAUSBPortTakesTheDialectOfItsModel)
{
    auto usb = Balcao();
    // No model is set on either printer. Ativar takes it from the table's dialect number: 1
    // selects ppEscPosEpson and 10 ppEscGPrinter.
    TZURoPosPrinter epson;
    epson.Device().WinUSB().SetBackend(usb);
    epson.SetPorta("USB:Epson, TM-T20");
    epson.Ativar();
    EXPECT_EQ(epson.Modelo(), TZURoPosPrinterModelo::ppEscPosEpson);
    epson.Desativar();

    TZURoPosPrinter tectoy;
    tectoy.Device().WinUSB().SetBackend(usb);
    tectoy.SetPorta("USB:Tec Toy,Q4");
    EXPECT_EQ(MensagemDe([&] { tectoy.Ativar(); }), "(nenhum erro)");
    EXPECT_EQ(tectoy.Modelo(), TZURoPosPrinterModelo::ppEscGPrinter);
    EXPECT_EQ(tectoy.PosPrinterClass().ModeloStr(), "EscGPrinter");
    tectoy.Desativar();
}

TEST(ZURoUSBTest, LibusbScanOnThisMachineFailsNothing)
{
    auto libusb = CriarZURoUSBBackendLibusb();
    std::vector<TZURoUSBInfo> dispositivos;
    EXPECT_NO_THROW(dispositivos = libusb->Listar());
    // Without this folder there is nothing to list; where it exists the contents depend on the
    // machine, so the checks below must hold for whatever is plugged in.
    if (!std::filesystem::exists("/dev/bus/usb")) {
        EXPECT_TRUE(dispositivos.empty());
    }
    for (const TZURoUSBInfo& d : dispositivos)
        EXPECT_EQ(d.VendorID.size() + d.ProductID.size(), 8u) << d.Local;

    TZURoDevice device;
    std::vector<std::string> portas;
    EXPECT_NO_THROW(device.AcharPortasUSB(portas));
    device.SetPorta("USB:");
    // Only an empty bus gives a result known beforehand; with devices present, Ativar could try to
    // open real hardware.
    if (dispositivos.empty()) {
        EXPECT_EQ(MensagemDe([&] { device.Ativar(); }), "Nenhum dispositivo USB encontrado");
    }
}
