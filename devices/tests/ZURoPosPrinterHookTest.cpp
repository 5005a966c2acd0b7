// The vendor printer drivers over a test library that exports the vendors'
// function names and records every call; it is loaded through the same dlopen
// path a real library would take, from the test program's folder.

#include <dlfcn.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ZURoFiles.h"
#include "ZURoPosPrinter.h"
#include "ZURoPosPrinterHook.h"

namespace
{

// Any standard exception becomes its text, and a call that raises nothing gives a fixed phrase, so
// one comparison covers both outcomes.
std::string MensagemDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// The test library as the drivers see it, with its recording and steering.
class BibliotecaFake
{
  public:
    explicit BibliotecaFake(const std::string& nome)
    {
        // Opening a library that is already loaded returns the same copy and adds one to its load
        // count. This object and the drivers therefore share one set of records, whichever of them
        // opens it first.
        FHandle = ::dlopen((ApplicationFolder() + nome).c_str(), RTLD_NOW);
        if (!FHandle)
            throw std::runtime_error(::dlerror());
        FChamadas = reinterpret_cast<const char* (*)()>(::dlsym(FHandle, "FakeChamadas"));
        FDefinir = reinterpret_cast<void (*)(const char*, const char*)>(::dlsym(FHandle, "FakeDefinir"));
        // Clears what earlier tests recorded, since the library's state lasts as long as it stays
        // loaded. Calls made before this object exists are lost from the record.
        reinterpret_cast<void (*)()>(::dlsym(FHandle, "FakeLimpar"))();
    }
    // Gives back only this object's load; a driver that still holds the library keeps it in
    // memory.
    ~BibliotecaFake() { ::dlclose(FHandle); }
    std::string Chamadas() const { return FChamadas(); }
    void Definir(const std::string& chave, const std::string& valor) const
    {
        FDefinir(chave.c_str(), valor.c_str());
    }

  private:
    void* FHandle;
    // Both pointers lead into the library, so they are valid only while FHandle is open.
    const char* (*FChamadas)();
    void (*FDefinir)(const char*, const char*);
};

// Points the drivers at the test libraries for one test.
class ZURoPosPrinterHookTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        TElginUSBPrinter::SetNomeBiblioteca("libFakeHprtPrinter.so");
        TEpsonUSBPrinter::SetNomeBiblioteca("libFakeInterfaceEpsonNF.so");
    }
    void TearDown() override
    {
        // The names are static and shared by all drivers of a class, so they are put back for
        // tests that run later in the same program.
        TElginUSBPrinter::SetNomeBiblioteca("libHprtPrinter.so");
        TEpsonUSBPrinter::SetNomeBiblioteca("libInterfaceEpsonNF.so");
    }
};

} // namespace

TEST_F(ZURoPosPrinterHookTest, ElginOpensUSBForDllPortsAndMovesBytes)
{
    BibliotecaFake lib("libFakeHprtPrinter.so");
    {
        TElginUSBPrinter elgin;
        // Opening needs Init first, and the failed attempt must leave the driver disconnected.
        EXPECT_EQ(MensagemDe([&] { elgin.Open("dll:elgin"); }), "TElginUSBPrinter não foi inicializada");
        EXPECT_FALSE(elgin.Connected());
        elgin.Init();
        elgin.Open("dll:elgin");
        // A port that starts with dll: is opened as USB, while COM3 further down is passed on
        // unchanged.
        EXPECT_EQ(elgin.Port(), "USB");
        elgin.WriteData(std::string("\x1b@A", 3));
        // The caller asks for 10 bytes, but the record below shows the library being asked for
        // 1024.
        EXPECT_EQ(elgin.ReadData(10, 100), ""); // the library read nothing
        lib.Definir("Leitura", "OK");
        EXPECT_EQ(elgin.ReadData(10, 100), "OK");
        // A write the library refuses is an error, not a lost receipt.
        lib.Definir("PrtDirectIO", "-1");
        EXPECT_EQ(MensagemDe([&] { elgin.WriteData("x"); }),
                  "Erro ao Enviar Dados para porta USB da impressora ELGIN");
        lib.Definir("PrtDirectIO", "0");
        elgin.Close();
        // The port can be opened again after Close without another Init, so the creator call
        // appears only once in the record.
        elgin.Open("COM3");
        EXPECT_EQ(elgin.Port(), "COM3");
    } // destroying it closes the port
    // Written bytes are recorded in hex. The refused write of "x" is there too, as 78, because the
    // library was called before it reported the failure.
    EXPECT_EQ(lib.Chamadas(), "PrtPrinterCreatorW i7\n"
                              "PrtPortOpenW USB\n"
                              "PrtDirectIO 1B 40 41\n"
                              "PrtDirectIO leitura 1024\n"
                              "PrtDirectIO leitura 1024\n"
                              "PrtDirectIO 78\n"
                              "PrtPortClose\n"
                              "PrtPortOpenW COM3\n"
                              "PrtPortClose\n");
}

TEST_F(ZURoPosPrinterHookTest, LibraryFailuresAndItsPresence)
{
    BibliotecaFake lib("libFakeHprtPrinter.so");
    EXPECT_TRUE(TElginUSBPrinter::CanInitilize());
    EXPECT_TRUE(TEpsonUSBPrinter::CanInitilize());

    // A result other than 0 means failure here, and the number ends up in the error text.
    lib.Definir("PrtPrinterCreatorW", "7");
    TElginUSBPrinter semObjeto;
    EXPECT_EQ(MensagemDe([&] { semObjeto.Init(); }),
              "Erro ao criar instância do Objeto da impressora ELGIN: 7");
    EXPECT_FALSE(semObjeto.Initialized());
    // The first failure is taken back so that the next driver gets through Init and fails only at
    // opening the port.
    lib.Definir("PrtPrinterCreatorW", "0");
    lib.Definir("PrtPortOpenW", "3");
    TElginUSBPrinter recusada;
    recusada.Init();
    EXPECT_EQ(MensagemDe([&] { recusada.Open("USB"); }), "Erro ao Abrir porta USB da impressora ELGIN");
    EXPECT_FALSE(recusada.Connected());
    // The port name is kept only after a successful open.
    EXPECT_EQ(recusada.Port(), "");

    TEpsonUSBPrinter epson;
    epson.Init();
    // Init alone is not enough to write; the port must be open as well.
    EXPECT_EQ(MensagemDe([&] { epson.WriteData("x"); }), "Não conectado a impressora EPSON");

    // Elsewhere on the machine is not the program's folder.
    TElginUSBPrinter::SetNomeBiblioteca("libHprtPrinter.so");
    EXPECT_FALSE(TElginUSBPrinter::CanInitilize());
    TElginUSBPrinter::SetNomeBiblioteca("libNenhuma.so");
    TElginUSBPrinter ausente;
    // A library that cannot be found is reported as a failure to load the first function asked
    // from it, and the driver stays uninitialised.
    EXPECT_EQ(MensagemDe([&] { ausente.Init(); }),
              "Erro ao carregar a função: PrtPrinterCreatorW na Biblioteca: libNenhuma.so");
    EXPECT_FALSE(ausente.Initialized());
}

TEST_F(ZURoPosPrinterHookTest, EpsonAnswersStatusRequestsFromTheLibrary)
{
    BibliotecaFake lib("libFakeInterfaceEpsonNF.so");
    TEpsonUSBPrinter epson;
    epson.Init();
    epson.Open("DLL:EPSON");
    ASSERT_EQ(epson.Port(), "USB");
    struct Caso {
        int pedido;
        const char* chave;
        const char* valor;
        int esperado;
    };
    // Each row sets one library value, sends one status request and expects one byte. The same
    // value can map differently by request: Le_Status 32 gives 20 for request 2 but 40 for request
    // 4. For the slip, going from "1111" to "1011" adds the bit 20, turning 0E into 2E.
    const Caso casos[] = {
        {1, "Le_Status_Gaveta", "2", 0x04}, {1, "Le_Status_Gaveta", "0", 0x00}, {2, "Le_Status", "0", 0x40},
        {2, "Le_Status", "9", 0x04},        {2, "Le_Status", "32", 0x20},       {2, "Le_Status", "5", 0x00},
        {4, "Le_Status", "5", 0x04},        {4, "Le_Status", "32", 0x40},       {4, "Le_Status", "0", 0x00},
        {5, "Slip", "1111", 0x0E},          {5, "Slip", "0000", 0x66},          {5, "Slip", "1011", 0x2E},
        {3, "Le_Status", "0", 0x00},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::to_string(c.pedido) + " " + c.chave + "=" + c.valor);
        lib.Definir(c.chave, c.valor);
        epson.WriteData(std::string("\x10\x04", 2) + static_cast<char>(c.pedido));
        // The answer may be a zero byte, so it is compared as a string of length one, which
        // differs from the empty string that means no answer.
        EXPECT_EQ(epson.ReadData(1, 100), std::string(1, static_cast<char>(c.esperado)));
        EXPECT_EQ(epson.ReadData(1, 100), ""); // answered once
    }
    // Requests are answered, never sent; other bytes go to the library.
    EXPECT_EQ(lib.Chamadas().find("ComandoTX"), std::string::npos);
    epson.WriteData("AB");
    EXPECT_NE(lib.Chamadas().find("ComandoTX 41 42\n"), std::string::npos);
    // For this library 0 means failure, the opposite of PrtDirectIO in the ELGIN one.
    lib.Definir("ComandoTX", "0");
    EXPECT_EQ(MensagemDe([&] { epson.WriteData("C"); }),
              "Erro ao Enviar Dados para porta USB da impressora EPSON");
}

TEST_F(ZURoPosPrinterHookTest, EpsonAnswersIdentificationRequests)
{
    BibliotecaFake lib("libFakeInterfaceEpsonNF.so");
    lib.Definir("Modelo", "TM-H6000IV");
    // The spaces around the serial number must be gone from the answer to request 44.
    lib.Definir("Serie", "  X5QF012345  ");
    TEpsonUSBPrinter epson;
    epson.Init();
    epson.Open("USB");
    struct Caso {
        std::string pedido;
        std::string esperado;
    };
    // A request with an unknown number, an unknown command or a missing last byte gets an empty
    // answer instead of an error.
    const Caso casos[] = {
        {"\x1dI\x32", std::string(1, '\x0a')},
        {"\x1dI\x41", "A"},
        {"\x1dI\x42", "_EPSON"},
        {"\x1dI\x43", "TM-H6000IV"},
        {"\x1dI\x44", "X5QF012345"},
        {"\x1dI\x45", ""},
        {"\x1c\x62", ""},
        {"\x1dI", ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.pedido);
        epson.WriteData(c.pedido);
        EXPECT_EQ(epson.ReadData(40, 100), c.esperado);
        EXPECT_EQ(epson.ReadData(40, 100), "");
    }
    // The model is read once and kept.
    size_t vezes = 0;
    // Stepping one position past each match makes the search move on; without it the same match
    // would be found forever.
    for (size_t p = 0; (p = lib.Chamadas().find("LeModelo", p)) != std::string::npos; ++p)
        ++vezes;
    EXPECT_EQ(vezes, 1u);
    // The failed read gives an empty answer although the number was answered before, which shows
    // that the serial, unlike the model, is asked for each time.
    lib.Definir("LeNumeroSerie", "0");
    epson.WriteData("\x1dI\x44");
    EXPECT_EQ(epson.ReadData(40, 100), "");

    // A new driver is needed because the first one keeps its model. The identification byte
    // follows the model: 0A for TM-H6000IV and 02 for TM-T20.
    TEpsonUSBPrinter outra;
    lib.Definir("Modelo", "TM-T20");
    outra.Init();
    outra.Open("USB");
    outra.WriteData("\x1dI\x32");
    EXPECT_EQ(outra.ReadData(1, 100), std::string(1, '\x02'));
}

TEST_F(ZURoPosPrinterHookTest, ThePrinterPrintsThroughTheRegisteredElginLibrary)
{
    BibliotecaFake lib("libFakeHprtPrinter.so");
    const auto& classes = ZURoPosPrinterHooksRegistrados();
    ASSERT_GE(classes.size(), 2u);
    // The order of registration matters: a port without a brand takes the first library present,
    // so ELGIN must come before EPSON.
    EXPECT_EQ(classes[0].Brand, "ELGIN");
    EXPECT_EQ(classes[1].Brand, "EPSON");

    TZURoPosPrinter p;
    p.SetPorta("DLL"); // no brand: the first library present
    p.Ativar();
    ASSERT_NE(p.Hook(), nullptr);
    EXPECT_EQ(p.Hook()->Brand(), "ELGIN");
    EXPECT_EQ(p.Modelo(), TZURoPosPrinterModelo::ppEscPosEpson);
    p.Imprimir("x");
    p.Desativar();
    const std::string chamadas = lib.Chamadas();
    // Searching backwards from position 0 can match only at the start, so this checks how the
    // record begins.
    EXPECT_EQ(chamadas.rfind("PrtPrinterCreatorW i7\nPrtPortOpenW USB\nPrtDirectIO ", 0), 0u) << chamadas;
    // 78 is the printed "x" in hex.
    EXPECT_NE(chamadas.find(" 78"), std::string::npos) << chamadas;
    // The last 13 characters are PrtPortClose and its line break, so closing the port must be the
    // final call.
    EXPECT_EQ(chamadas.substr(chamadas.size() - 13), "PrtPortClose\n");
}

TEST_F(ZURoPosPrinterHookTest, EachDriverGivesBackOnlyItsOwnLoadOfTheLibrary)
{
    const std::string caminho = ApplicationFolder() + "libFakeInterfaceEpsonNF.so";
    const auto carregada = [&caminho] {
        // With RTLD_NOLOAD nothing is loaded; a handle comes back only if the library is already
        // in memory. That handle still counts as a load, so it is closed again or the check itself
        // would keep the library there.
        void* h = ::dlopen(caminho.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (h)
            ::dlclose(h);
        return h != nullptr;
    };
    // A load left over from an earlier test would make the final check meaningless, so the test
    // stops here if there is one.
    ASSERT_FALSE(carregada());
    {
        TEpsonUSBPrinter primeira;
        TEpsonUSBPrinter segunda;
        primeira.Init();
        primeira.Open("USB");
        segunda.Init();
        segunda.Open("USB");
        // The one shut down first leaves the other's functions in place.
        segunda.Shutdown();
        primeira.WriteData("AB");
        // Opened only now, and its constructor clears the record, so "AB" is absent and just "CD"
        // shows up as 43 44.
        BibliotecaFake lib("libFakeInterfaceEpsonNF.so");
        primeira.WriteData("CD");
        EXPECT_EQ(lib.Chamadas(), "ComandoTX 43 44\n");
        primeira.Shutdown();
        // Shutting down closes the open port first. The record can still be read because the test
        // object holds its own load until the block ends.
        EXPECT_EQ(lib.Chamadas(), "ComandoTX 43 44\nFechaPorta\n"); // the test's load is still there
    }
    EXPECT_FALSE(carregada()); // every load was given back
}
