// Every command-line program of the project explains itself: --help prints
// its full usage (every command it accepts) on standard output and exits 0, so
// that a script may ask any of them; no argument, an option it does not know
// and a wrong value print a message naming the argument and the usage on
// standard error and exit 2; none of them touches a device.

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "ToolRunner.h"

namespace
{

struct UsageCase {
    const char* tool;
    std::vector<std::string> listed; // what --help shows: every command and option
    bool needsArguments;             // without arguments it prints the usage (servers start instead)
    std::vector<std::string> bad;    // one wrong value
    const char* named;               // what the message about it names
};

// The tool's name, for the test's description.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.tool;
}

class ToolUsage : public testing::TestWithParam<UsageCase>
{
};

// The first line of the usage, as --help printed it.
std::string FirstLine(const std::string& text)
{
    return text.substr(0, text.find('\n'));
}

// The checkout opens a window only past its arguments; it is told to draw offscreen, in a runtime
// folder of its own, as the tests' windows are.
const std::vector<std::string> kAmbiente{"QT_QPA_PLATFORM=offscreen", "XDG_RUNTIME_DIR=/tmp/runtime-" +
                                                                           std::to_string(::geteuid())};

TEST_P(ToolUsage, HelpNoArgumentUnknownOptionAndABadValue)
{
    const UsageCase& c = GetParam();

    const ToolRun help = RunToolProgram(c.tool, {"--help"}, kAmbiente);
    EXPECT_EQ(help.status, 0) << help.All();
    EXPECT_TRUE(help.out.starts_with("uso: ") || help.out.starts_with("usage: ")) << help.out;
    EXPECT_EQ(help.err, "");
    for (const std::string& palavra : c.listed)
        EXPECT_NE(help.out.find(palavra), std::string::npos) << c.tool << " --help lacks " << palavra << ":\n"
                                                             << help.out;
    const std::string uso = FirstLine(help.out);

    if (c.needsArguments) {
        const ToolRun nada = RunToolProgram(c.tool, {}, kAmbiente);
        EXPECT_EQ(nada.status, 2) << nada.All();
        EXPECT_NE(nada.err.find(uso), std::string::npos) << nada.All();
    }

    const ToolRun desconhecida = RunToolProgram(c.tool, {"--opcao-que-nao-existe"}, kAmbiente);
    EXPECT_EQ(desconhecida.status, 2) << desconhecida.All();
    EXPECT_TRUE(desconhecida.err.starts_with(std::string(c.tool) + ": ")) << desconhecida.err;
    EXPECT_NE(desconhecida.err.find(uso), std::string::npos) << desconhecida.err;
    EXPECT_EQ(desconhecida.out, "");

    const ToolRun ruim = RunToolProgram(c.tool, c.bad, kAmbiente);
    EXPECT_EQ(ruim.status, 2) << ruim.All();
    const std::string mensagem = FirstLine(ruim.err);
    EXPECT_TRUE(mensagem.starts_with(std::string(c.tool) + ": ")) << ruim.err;
    EXPECT_NE(mensagem.find(c.named), std::string::npos) << ruim.err;
    EXPECT_NE(ruim.err.find(uso), std::string::npos) << ruim.err;
    EXPECT_EQ(ruim.out, "");
    for (const char* cru : {"stoi", "terminate", "basic_", "Biblioteca"})
        EXPECT_EQ(ruim.All().find(cru), std::string::npos) << ruim.All();
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolUsage,
    testing::Values(
        UsageCase{"util-check",
                  {"cpf", "cnpj", "ie", "gtin", "extenso", "cmc7", "instore", "format", "round", "ibge"},
                  true,
                  {"round", "1,5", "dois"},
                  "DECIMAIS"},
        UsageCase{"dfe-check",
                  {"cert", "chave", "chave-nova", "csrt", "fuso", "mail", "nfce-demo", "send", "servico",
                   "sign", "store", "validate", "verify"},
                  true,
                  {"fuso", "SP", "ontem"},
                  "DATA-HORA"},
        UsageCase{"nfe-check",
                  {"sample", "roundtrip", "reler", "evento", "sign", "rules", "xml2ini", "ini2xml", "txt",
                   "status", "consultar", "cancelar", "inutilizar", "cadastro", "csc", "dist", "qrcode",
                   "urlconsulta", "--config"},
                  true,
                  {"inutilizar", "24", "1", "dez", "12", "Numeracao pulada"},
                  "INICIAL"},
        UsageCase{"sat-check",
                  {"ativar", "associar", "status", "venda", "cancelar", "sessao", "--lib", "--entrada"},
                  true,
                  {"ativar", "11222333000181", "SP"},
                  "UF"},
        UsageCase{"scale-read",
                  {"--modelo", "--porta", "--timeout", "--baud", "--log", "balToledo", "balFilizola"},
                  true,
                  {"--modelo", "balToledo", "--porta", "/dev/null", "--baud", "abc"},
                  "--baud"},
        UsageCase{"pos-print",
                  {"--porta", "--modelo", "--status", "--info", "--tags", "TEXTO", "ppEscPosEpson",
                   "ppEscBematech", "TCP:", "FILE:", "stSemPapel", "stBOF", "pronta"},
                  true,
                  {"--porta", "FILE:/dev/null", "--modelo", "ppNenhum"},
                  "--modelo"},
        UsageCase{"recibo",
                  {"danfce", "resumido", "cancelado", "inutilizacao", "relatorio", "extrato",
                   "extrato-resumido", "extrato-cancelamento", "--porta", "--modelo", "--xml", "--fixture",
                   "--evento", "--inut", "--texto", "--canc", "--pdf", "--html"},
                  true,
                  {"danfce", "--fixture", "autorizada", "--porta", "FILE:/dev/null", "--modelo", "ppNenhum"},
                  "ppNenhum"},
        UsageCase{"port-send", {"PORTA TEXTO", "--log", "--listar"}, true, {"--listar", "--log"}, "--log"},
        UsageCase{"pdv-firebird", {"ARQUIVO...", "-- COMANDO"}, true, {"LOJA.fdb"}, "\"--\""},
        UsageCase{"escpos-emu",
                  {"--porta", "--pty", "--estado", "--saida", "--dialeto", "--cheque", "--decodificar",
                   "pouco-papel", "--enquanto-trava"},
                  false,
                  {"--porta", "noventa"},
                  "--porta"},
        UsageCase{"scale-emu",
                  {"--pedido", "--atraso", "--pedacos", "--periodo", "--resposta", "--registro"},
                  false,
                  {"--atraso", "abc", "--resposta", "x"},
                  "--atraso"},
        UsageCase{
            "integrador-emulador", {"--in", "--out", "--estado"}, true, {"--in", "a", "--out"}, "--out"},
        UsageCase{"pdv",
                  {"PDV_ROOT", "LOJAMESTRE.ini", "PDV_LOJAMESTRE", "PDV_NFE_SERVICOS", "PDV_PORTAS", "-platform"},
                  false,
                  {"-platform", "offscreen", "--versao"},
                  "--versao"},
        UsageCase{"pdv-harness",
                  {"--server", "--embedded-kills", "--processes", "--draws", "--sales", "--kills",
                   "--kill-at", "--keep"},
                  false,
                  {"--processes", "99999999999"},
                  "--processes"}),
    [](const testing::TestParamInfo<UsageCase>& info) {
        std::string nome = info.param.tool;
        for (char& c : nome)
            if (c == '-')
                c = '_';
        return nome;
    });

// sat-check answers its usage without the device library: none is found here.
TEST(SatCheckUsage, HelpLoadsNoLibrary)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"status", "--help"}, {"--lib", "/nao/existe/SAT.DLL", "--help"}, {"-h"}}) {
        const ToolRun r = RunToolProgram("sat-check", args);
        EXPECT_EQ(r.status, 0) << r.All();
        EXPECT_TRUE(r.out.starts_with("uso: sat-check")) << r.All();
        EXPECT_EQ(r.err, "");
    }
}

} // namespace

// A report form written as a PDF, by a user whose session names no runtime folder (su, cron, a
// login without a desktop): the file is written and nothing is said of the folder.
TEST(ReciboPdf, NoWarningWithoutARuntimeFolder)
{
    const TemporaryDir pasta("pdv-recibo-pdf-");
    ASSERT_FALSE(pasta.Pasta().empty());
    for (const char* recibo : {"danfce --fixture autorizada", "extrato --fixture producao"}) {
        const std::string pdf = (pasta.Pasta() / "recibo.pdf").string();
        const std::string saida =
            ShellOutput("env -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM TMPDIR='" + pasta.Pasta().string() + "' '" +
                        ToolPath("recibo") + "' " + recibo + " --pdf '" + pdf + "' 2>&1");
        EXPECT_EQ(saida, "") << recibo;
        EXPECT_TRUE(ReadFile(pdf).starts_with("%PDF")) << recibo;
        std::filesystem::remove(pdf);
    }
}
