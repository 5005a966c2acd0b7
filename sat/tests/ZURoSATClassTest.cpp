/*
 * Checks the SAT drivers against emulator libraries: the reply code of each command, the wording
 * of load errors, and when a library is mapped and released. Commands mostly go through the shared
 * fixture, which loads the driver on first use and gives each call a new session. Tests that
 * expect loading to fail build a local driver instead and compare the exception's text. Mapping is
 * read from the process itself, so a release is seen directly and not taken from the driver's
 * word.
 */
#include <dlfcn.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Base64.h"
#include "SATEmuladorTeste.h"
#include "ZURoSATClass.h"
#include "ZURoSATErro.h"

namespace fs = std::filesystem;

namespace
{

// Catches only the SAT error type; another exception escapes and fails the test. If nothing is
// thrown, the returned text matches no expected message, so the comparison fails visibly.
std::string mensagemDe(const std::function<void()>& acao)
{
    try {
        acao();
    } catch (const EZURoSATErro& e) {
        return e.what();
    }
    return "(nada levantado)";
}

} // namespace

TEST(ZURoSATClass, BaseClassAnswersNotImplemented)
{
    TDonoTeste dono;
    TZURoSATClass driver(dono);
    EXPECT_EQ(driver.ModeloStr(), "Não Definido");
    // Inicializar reports LoadDLLFunctions, the step it reaches, not its own name.
    EXPECT_EQ(mensagemDe([&] { driver.Inicializar(); }),
              "Procedure: LoadDLLFunctions \r\n não implementada para o SAT: Não Definido\r\n\r\n"
              "Ajude no desenvolvimento do ZURoSAT. ");
    EXPECT_EQ(mensagemDe([&] { driver.ConsultarSAT(); }),
              "Procedure: ConsultarSAT \r\n não implementada para o SAT: Não Definido\r\n\r\n"
              "Ajude no desenvolvimento do ZURoSAT. ");
}

// Both conventions are one call on x86-64: both drivers bind and run the same library.
class DriverDinamico : public SATEmuladorTeste, public ::testing::WithParamInterface<bool>
{
};

TEST_P(DriverDinamico, EveryCommandGetsItsSuccessCode)
{
    // The driver is placed in FDriver before any command, so Driver() does not create its default
    // cdecl one. Inicializar must then be called here.
    if (GetParam()) {
        FDriver = std::make_unique<TZURoSATDinamico_stdcall>(FDono);
        EXPECT_EQ(FDriver->ModeloStr(), "Emulador_SAT_Dinamico");
    } else {
        FDriver = std::make_unique<TZURoSATDinamico_cdecl>(FDono);
        EXPECT_EQ(FDriver->ModeloStr(), "Emulador_SAT_Dinamico_cdecl");
    }
    FDriver->Inicializar();
    Ativar();

    // ConsultarSAT neither asks for nor sends the activation code.
    const int pedidos = FDono.pedidosDeCodigo;
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarSAT(); })[1], "08000");
    EXPECT_EQ(FDono.pedidosDeCodigo, pedidos);
    // Kept because each later command advances the session; the device's log is searched for this
    // number at the end.
    const int sessaoConsulta = FDono.sessao;

    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarStatusOperacional(); })[1], "10000");
    EXPECT_EQ(FDono.pedidosDeCodigo, pedidos + 1); // once per call
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ComunicarCertificadoICPBRASIL("CERTIFICADO"); })[1],
              "05000");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) {
                  return d.ConfigurarInterfaceDeRede(
                      "<?xml version=\"1.0\"?><config><tipoInter>ETHE</tipoInter>"
                      "<tipoLan>DHCP</tipoLan></config>");
              })[1],
              "12000");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.AtualizarSoftwareSAT(); })[1], "14000");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.BloquearSAT(); })[1], "16000");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.DesbloquearSAT(); })[1], "17000");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.TesteFimAFim(VendaTresItens()); })[1], "09000");

    // The whole reply is kept, not only its fields, because both queries below must return it
    // character for character.
    const std::string venda = Comando([](TZURoSATClass& d) { return d.EnviarDadosVenda(VendaTresItens()); });
    const int sessaoVenda = FDono.sessao;
    ASSERT_EQ(Campos(venda)[1], "06000");
    // The query runs under a session of its own, yet must return the sale's reply, which was made
    // under sessaoVenda.
    EXPECT_EQ(Comando([&](TZURoSATClass& d) { return d.ConsultarNumeroSessao(sessaoVenda); }), venda);
    EXPECT_EQ(Comando([](TZURoSATClass& d) { return d.ConsultarUltimaSessaoFiscal(); }), venda);
    EXPECT_EQ(CamposDe([&](TZURoSATClass& d) {
                  // The key from field 8 goes in twice, as the argument and inside the
                  // cancellation XML, and the two must agree.
                  return d.CancelarUltimaVenda(Campos(venda)[8], CancelamentoDe(Campos(venda)[8]));
              })[1],
              "07000");

    // An empty first argument sends the host's code; the new code goes twice.
    FDono.codigo = "codigo-123";
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.TrocarCodigoDeAtivacao("", 1, "novo-456"); })[1],
              "18000");
    // The device now holds the new code, so the host must answer with it before the next command
    // that sends one.
    FDono.codigo = "novo-456";
    const std::vector<std::string> logs = CamposDe([](TZURoSATClass& d) { return d.ExtrairLogs(); });
    ASSERT_EQ(logs[1], "15000");

    // The device saw ConsultarSAT with the session alone, and the change with
    // both codes it checked.
    const std::string log = DecodeBase64Bytes(logs[5]);
    // The closing parenthesis straight after the number is what shows that no other argument was
    // passed.
    EXPECT_NE(log.find("ConsultarSAT(sessao=" + std::to_string(sessaoConsulta) + ")"), std::string::npos)
        << log;
    EXPECT_NE(log.find("novoCodigo=****, confNovoCodigo=****"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Convencoes, DriverDinamico, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "stdcall" : "cdecl"; });

using DriverBiblioteca = SATEmuladorTeste;

TEST_F(DriverBiblioteca, MissingFileInAFolderIsReportedByName)
{
    FDono.nome = (FPasta / "SAT" / "SAT.DLL").string();
    // A local driver, because Inicializar is expected to throw.
    TZURoSATDinamico_cdecl driver(FDono);
    EXPECT_EQ(mensagemDe([&] { driver.Inicializar(); }), "Arquivo não encontrado: " + FDono.nome);
}

// A library the loader refuses is told as such, with the loader's own reason, never as a function
// missing from it: one the library search does not find, the maker's Windows DLL copied from a
// Windows till, a file that is no library at all.
TEST_F(DriverBiblioteca, LibraryThatDoesNotLoadIsToldWithTheLoadersReason)
{
    fs::create_directories(FPasta / "SAT");
    // "MZ" is how Windows executables begin; the filler only gives the file some size. The Linux
    // loader refuses it.
    std::string dll = "MZ";
    dll.resize(4096, '\x90');
    std::ofstream(FPasta / "SAT" / "SAT.DLL", std::ios::binary) << dll;
    std::ofstream(FPasta / "SAT" / "leiame.so") << "a text, not a library\n";
    // Each expected text stops where the loader's reason starts; the loop adds that reason and the
    // closing parenthesis. A bare name goes to the library search, and the other two are files
    // that exist.
    const struct {
        std::string nome;
        std::string diz;
    } casos[] = {
        {"libsatquenaoexiste.so", "Erro ao carregar a Biblioteca: libsatquenaoexiste.so (o carregador diz: "},
        {(FPasta / "SAT" / "SAT.DLL").string(),
         "Erro ao carregar a Biblioteca: " + (FPasta / "SAT" / "SAT.DLL").string() +
             ": é uma DLL do Windows, não uma biblioteca do Linux (o carregador diz: "},
        {(FPasta / "SAT" / "leiame.so").string(),
         "Erro ao carregar a Biblioteca: " + (FPasta / "SAT" / "leiame.so").string() + " (o carregador diz: "},
    };
    for (const auto& caso : casos) {
        FDono.nome = caso.nome;
        TZURoSATDinamico_cdecl driver(FDono);
        // The reason is the loader's, word for word.
        ASSERT_EQ(::dlopen(caso.nome.c_str(), RTLD_NOW), nullptr) << caso.nome;
        // Copied at once, because the driver's own load attempt on the next line replaces the
        // loader's last error.
        const std::string motivo = ::dlerror();
        EXPECT_EQ(mensagemDe([&] { driver.Inicializar(); }), caso.diz + motivo + ")");
    }
}

TEST_F(DriverBiblioteca, WindowsNameGoesThroughThePathLayer)
{
    // A shop's "C:\SAT\SAT.DLL" is the SAT folder under the PDV root, letter case aside.
    fs::create_directories(FPasta / "SAT");
    // The real emulator under the Windows name, so a working command proves that the path was
    // translated and the file loaded.
    fs::copy_file(SAT_EMULADOR, FPasta / "SAT" / "SAT.DLL");
    ::setenv("PDV_ROOT", FPasta.c_str(), 1);
    FDono.nome = "C:\\sat\\sat.dll";
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarSAT(); })[1], "08000");
    // The driver is dropped while PDV_ROOT is still set; the variable is then removed so that
    // later tests do not inherit it.
    FDriver.reset();
    ::unsetenv("PDV_ROOT");
}

TEST_F(DriverBiblioteca, LibraryWithoutTheOptionalFunctionInitialises)
{
    FDono.nome = SAT_EMULADOR_SEM_ULTIMA;
    Ativar();
    // The missing function is reported only when it is called. Activation above worked without it,
    // and ConsultarSAT below still does.
    EXPECT_EQ(mensagemDe([&] { Driver().ConsultarUltimaSessaoFiscal(); }),
              std::string("Erro ao carregar a função: ConsultarUltimaSessaoFiscal na Biblioteca: ") +
                  SAT_EMULADOR_SEM_ULTIMA);
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarSAT(); })[1], "08000");
}

TEST_F(DriverBiblioteca, LibraryWithoutAMandatoryFunctionIsReleased)
{
    FDono.nome = SAT_EMULADOR_INCOMPLETO;
    TZURoSATDinamico_cdecl driver(FDono);
    EXPECT_EQ(mensagemDe([&] { driver.Inicializar(); }),
              std::string("Erro ao carregar a função: TesteFimAFim na Biblioteca: ") +
                  SAT_EMULADOR_INCOMPLETO);
    // The driver is still alive here, so it was the failed Inicializar that released the library,
    // not the destructor.
    EXPECT_FALSE(BibliotecaMapeada(SAT_EMULADOR_INCOMPLETO));
    // Nothing stayed bound: the functions bound before the failure are emptied too.
    EXPECT_EQ(mensagemDe([&] { driver.ConsultarSAT(); }),
              std::string("Erro ao carregar a função: ConsultarSAT na Biblioteca: ") +
                  SAT_EMULADOR_INCOMPLETO);
}

TEST_F(DriverBiblioteca, UnloadAndReloadKeepTheDevice)
{
    Ativar();
    ASSERT_EQ(Vender()[1], "06000");
    // Unloads without destroying the driver; the same object is loaded again below. What survives
    // must therefore come from the state folder, not from the library's memory.
    FDriver->DesInicializar();
    EXPECT_FALSE(BibliotecaMapeada(SAT_EMULADOR));

    FDriver->Inicializar();
    EXPECT_TRUE(BibliotecaMapeada(SAT_EMULADOR));
    const std::vector<std::string> venda = Vender();
    ASSERT_EQ(venda[1], "06000");                // still activated and associated
    // In the CF-e key, "CFe" (3), state (2), year and month (4), CNPJ (14), model (2) and serial
    // (9) take 34 characters, so the six-digit sale number starts at offset 34.
    EXPECT_EQ(venda[8].substr(34, 6), "000002"); // the number goes on
}

TEST_F(DriverBiblioteca, EachDriverGivesBackOnlyItsOwnLoadOfTheLibrary)
{
    // The checks below need a clean start: a load left over from elsewhere would keep the library
    // mapped to the end.
    ASSERT_FALSE(BibliotecaMapeada(SAT_EMULADOR));
    {
        TZURoSATDinamico_cdecl primeiro(FDono);
        TZURoSATDinamico_stdcall segundo(FDono);
        primeiro.Inicializar();
        segundo.Inicializar();
        // The one unloaded first leaves the other's functions in place.
        segundo.DesInicializar();
        ASSERT_TRUE(BibliotecaMapeada(SAT_EMULADOR));
        // These calls bypass Comando(), so the session is advanced by hand.
        ++FDono.sessao;
        EXPECT_EQ(Campos(primeiro.ConsultarSAT())[1], "08000");

        // A load taken elsewhere outlives every driver's.
        void* teste = ::dlopen(SAT_EMULADOR, RTLD_NOW);
        ASSERT_NE(teste, nullptr);
        segundo.Inicializar();
        segundo.DesInicializar();
        primeiro.DesInicializar();
        // Stored so that the function is looked up and called only if the library is still mapped;
        // otherwise the test fails without touching it.
        const bool mapeada = BibliotecaMapeada(SAT_EMULADOR);
        EXPECT_TRUE(mapeada);
        if (mapeada) {
            using TConsultarSAT = const char* (*)(int);
            auto consultar = reinterpret_cast<TConsultarSAT>(::dlsym(teste, "ConsultarSAT"));
            ASSERT_NE(consultar, nullptr);
            EXPECT_EQ(Campos(consultar(++FDono.sessao))[1], "08000");
        }
        ::dlclose(teste);
    }
    // Checked after the inner scope, when both drivers are destroyed and the test's own handle is
    // closed.
    EXPECT_FALSE(BibliotecaMapeada(SAT_EMULADOR)); // every load was given back
}
