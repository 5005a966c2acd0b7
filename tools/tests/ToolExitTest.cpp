// Every command exits non-zero when it did not do what was asked: 1 when the
// work failed (a file holding no document, a device's rejection, an amount
// that cannot be spelled), 2 with the usage for a wrong argument (a folder for
// a file, a number out of range, a word where a number goes). One table per
// program; the words "{pasta}", "{vazio}", "{binario}" and "{venda-ruim}" name
// a folder and files of the test's own.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FirebirdLocal.h"
#include "ToolRunner.h"

namespace fs = std::filesystem;

namespace
{

// Runs each command-line program as a child process with a table of arguments, then checks its
// exit status and a text of its output. A row is an ExitCase; the fixture's TEST_P body hands the
// program's name to ToolExit::Check, which fills in the placeholders, starts the program through
// RunToolProgram and compares. The rows of one program share the folder pasta_, made before its
// first case and removed after its last, so what one case writes there stays for the next ones.
struct ExitCase {
    const char* name;
    // A placeholder may be only part of a word, as in "FILE:{pasta}/recibo.prn".
    std::vector<std::string> args;
    int status;
    const char* says; // a text of the output (standard output and error together)
};

// The case's name, for the test's description.
void PrintTo(const ExitCase& c, std::ostream* os)
{
    *os << c.name;
}

// GoogleTest appends this to the test's name, as in Casos/UtilCheckExit.Status/AmountInWords, so a
// row's name must be unique in its table and made of letters and digits.
std::string CaseName(const testing::TestParamInfo<ExitCase>& info)
{
    return info.param.name;
}

class ToolExit : public testing::TestWithParam<ExitCase>
{
  protected:
    // GoogleTest calls this once for each derived suite, before its first case, so pasta_ names a
    // new folder for each program.
    static void SetUpTestSuite()
    {
        // An array, not a pointer to the literal, because mkdtemp writes the final name over the
        // six X.
        char modelo[] = "/tmp/pdv-tool-exit-XXXXXX";
        pasta_ = ::mkdtemp(modelo);
        std::ofstream(pasta_ / "vazio");
        std::string bytes;
        // The same bytes on every run: 11, 48, 85, 122, 159, 196, 233, then 270 - 256 = 14. As 37
        // is odd, 256 steps pass through every byte value once, so the file holds each one twice.
        for (int i = 0; i < 512; ++i)
            bytes += static_cast<char>((i * 37 + 11) % 256);
        std::ofstream(pasta_ / "binario", std::ios::binary) << bytes;
        // Well-formed XML with an empty infCFe: the sat-check rows expect the device to refuse it,
        // not an argument error.
        std::ofstream(pasta_ / "venda-ruim.xml") << "<CFe><infCFe versaoDadosEnt=\"0.08\"></infCFe></CFe>";
    }
    static void TearDownTestSuite()
    {
        std::error_code ec;
        fs::remove_all(pasta_, ec);
    }

    // The words with the placeholders replaced.
    static std::vector<std::string> Words(const std::vector<std::string>& args)
    {
        // The tables are built before SetUpTestSuite runs, when the folder has no name yet; that
        // is why rows carry placeholders and the paths are put in only here.
        std::vector<std::string> words;
        for (std::string a : args) {
            for (const char* nome : {"pasta", "vazio", "binario", "venda-ruim"}) {
                const std::string marca = std::string("{") + nome + "}";
                const std::string caminho = std::string(nome) == "pasta" ? pasta_.string()
                                            : std::string(nome) == "venda-ruim"
                                                ? (pasta_ / "venda-ruim.xml").string()
                                                : (pasta_ / nome).string();
                // Searches from the start after each replacement, so a marker that occurs twice is
                // replaced twice; it ends because the path put in holds no braces.
                // "FILE:{pasta}/recibo.prn" becomes, say,
                // "FILE:/tmp/pdv-tool-exit-Ab12Cd/recibo.prn".
                for (size_t p; (p = a.find(marca)) != std::string::npos;)
                    a.replace(p, marca.size(), caminho);
            }
            words.push_back(a);
        }
        return words;
    }

    // before holds words that go ahead of the row's own, such as the device options of sat-check;
    // env reaches the child process only.
    void Check(const std::string& tool, const std::vector<std::string>& before = {},
               const std::vector<std::string>& env = {})
    {
        const ExitCase& c = GetParam();
        std::vector<std::string> args = Words(before);
        // The row's words come last, so a row can repeat an option given in before:
        // LibraryNotLoaded adds a second --lib and expects the message to name that one.
        for (const std::string& w : Words(c.args))
            args.push_back(w);
        const ToolRun r = RunToolProgram(tool, args, env);
        EXPECT_EQ(r.status, c.status) << r.All();
        EXPECT_NE(r.All().find(Words({c.says}).front()), std::string::npos) << r.All();
        // The usage must be on standard error, while the text above may be in either stream.
        // Either word for it will do, but the program's own name has to follow.
        if (c.status == 2) {
            EXPECT_TRUE(r.err.find("uso: " + tool) != std::string::npos ||
                        r.err.find("usage: " + tool) != std::string::npos)
                << r.err;
        }
    }

    // Static because SetUpTestSuite and Words run without a fixture object; the suites run one
    // after another and each sets it anew.
    static fs::path pasta_;
};

fs::path ToolExit::pasta_;

// ---------------------------------------------------------------- util-check

class UtilCheckExit : public ToolExit
{
};

TEST_P(UtilCheckExit, Status)
{
    Check("util-check");
}

// 1e999 is beyond the largest double, about 1.8e308, and 99999999999 is beyond a 32-bit int's
// 2147483647; both must end as argument errors. -5,50 is a proper number, so refusing it counts as
// failed work, status 1.
INSTANTIATE_TEST_SUITE_P(
    Casos, UtilCheckExit,
    testing::Values(ExitCase{"AmountInWords", {"extenso", "5,50"}, 0, "Cinco Reais e Cinquenta Centavos"},
                    ExitCase{
                        "NegativeAmountInWords", {"extenso", "-5,50"}, 1, "Valor negativo não permitido"},
                    ExitCase{"AmountNotANumber", {"extenso", "cinco"}, 2, "VALOR: \"cinco\""},
                    ExitCase{"AmountTooLargeForANumber", {"extenso", "1e999"}, 2, "VALOR"},
                    ExitCase{"DecimalsOutOfRange", {"round", "1,5", "99999999999"}, 2, "DECIMAIS"},
                    ExitCase{"CityCodeOutOfRange", {"ibge", "99999999999"}, 2, "CODIGO"},
                    ExitCase{"WordMissing", {"format", "cpf"}, 2, "faltam argumentos"},
                    ExitCase{"WordTooMany", {"cpf", "11144477735", "SP", "x"}, 2, "argumento a mais: \"x\""},
                    ExitCase{"UnknownCommand", {"somar", "1"}, 2, "comando desconhecido: somar"}),
    CaseName);

// ----------------------------------------------------------------- dfe-check

class DfeCheckExit : public ToolExit
{
};

TEST_P(DfeCheckExit, Status)
{
    Check("dfe-check");
}

// A bad word for chave-nova gives 2, but chave with 123 gives 1, because judging the key is the
// work asked for. In KeyMonth13, 2413 is year 24, month 13. SendFolder expects an argument error,
// not a failed connection.
INSTANTIATE_TEST_SUITE_P(
    Casos, DfeCheckExit,
    testing::Values(
        ExitCase{"VerifyFolder", {"verify", "{pasta}"}, 2, "é uma pasta"},
        ExitCase{"ValidateSchemaFolder", {"validate", "{vazio}", "{pasta}"}, 2, "SCHEMA.xsd"},
        ExitCase{"SendFolder", {"send", "http://127.0.0.1:9/", "{pasta}"}, 2, "ARQUIVO"},
        ExitCase{"VerifyNoDocument", {"verify", "{binario}"}, 1, "Falha ao interpretar"},
        ExitCase{"InvalidKey", {"chave", "123"}, 1, "chave invalida"},
        ExitCase{
            "KeyMonth13", {"chave-nova", "35", "2413", "11222333000181", "65", "1", "1", "1"}, 2, "AAMM"},
        ExitCase{
            "KeyUnknownState", {"chave-nova", "XX", "2401", "11222333000181", "65", "1", "1", "1"}, 2, "UF"},
        ExitCase{"KeyNumberTooLong",
                 {"chave-nova", "SP", "2401", "11222333000181", "65", "1", "9999999999", "1"},
                 2,
                 "NUMERO"},
        ExitCase{"TimeZoneDate", {"fuso", "SP", "ontem"}, 2, "DATA-HORA"},
        ExitCase{"ServiceVersion", {"servico", "NFCe", "CE", "P", "NFeAutorizacao", "quatro"}, 2, "VERSAO"},
        ExitCase{"MailPort", {"mail", "127.0.0.1", "smtp", "a@b.com", "c@d.com", "{vazio}"}, 2, "PORTA"}),
    CaseName);

// ----------------------------------------------------------------- nfe-check

class NfeCheckExit : public ToolExit
{
};

TEST_P(NfeCheckExit, Status)
{
    Check("nfe-check");
}

// Here {vazio} also serves as a configuration with no settings: a wrong word must be reported even
// then. sample succeeds alone but is refused after --config. An empty or binary file gives 1 for
// holding no document; a folder gives 2.
INSTANTIATE_TEST_SUITE_P(
    Casos, NfeCheckExit,
    testing::Values(
        ExitCase{"Sample", {"sample", "nfe"}, 0, "<NFe"},
        ExitCase{"IniToXmlEmpty", {"ini2xml", "{vazio}"}, 1, "nenhum documento"},
        ExitCase{"IniToXmlBinary", {"ini2xml", "{binario}"}, 1, "nenhum documento"},
        ExitCase{"EventEmpty", {"evento", "{vazio}"}, 1, "nenhum evento"},
        ExitCase{"EventBinary", {"evento", "{binario}"}, 1, "nenhum evento"},
        ExitCase{"RereadFolder", {"reler", "{pasta}"}, 2, "é uma pasta"},
        ExitCase{"RoundtripFolder", {"roundtrip", "{vazio}", "{pasta}"}, 2, "é uma pasta"},
        ExitCase{"XmlToIniFolder", {"xml2ini", "{pasta}"}, 2, "é uma pasta"},
        ExitCase{"EventReadFolder", {"evento", "--ler", "{pasta}"}, 2, "--ler"},
        ExitCase{"RulesMoment", {"rules", "{vazio}", "--agora", "ontem"}, 2, "--agora"},
        ExitCase{"UnknownSample", {"sample", "nfe-99"}, 2, "documento desconhecido: nfe-99"},
        ExitCase{"VoidingYear", {"inutilizar", "vinte", "1", "10", "12", "Numeracao pulada"}, 2, "ANO"},
        ExitCase{"CscIdOutOfRange",
                 {"--config", "{vazio}", "csc", "revogar", "11222333", "99999999999", "X"},
                 2,
                 "ID"},
        ExitCase{"RegistryState", {"--config", "{vazio}", "cadastro", "XX", "11222333000181"}, 2, "UF"},
        ExitCase{"DistributionNsu", {"--config", "{vazio}", "dist", "--ult-nsu", "abc"}, 2, "--ult-nsu"},
        ExitCase{"StatusWithoutConfig", {"status"}, 2, "falta --config"},
        ExitCase{"ConfigFolder", {"--config", "{pasta}", "status"}, 2, "--config"},
        ExitCase{"ConfigOfADocumentCommand", {"--config", "{vazio}", "sample", "nfe"}, 2, "--config"},
        ExitCase{"ConsultationState", {"urlconsulta", "--uf", "SP", "--amb", "1"}, 2, "--uf"}),
    CaseName);

// ----------------------------------------------------------------- sat-check

// Against the SAT emulator, activated and associated once, with its state in
// the test's folder.
class SatCheckExit : public ToolExit
{
  protected:
    // Hides the base's function, which GoogleTest then no longer calls by itself; it has to be
    // called here first, as it makes the folder used below.
    static void SetUpTestSuite()
    {
        ToolExit::SetUpTestSuite();
        fs::create_directories(pasta_ / "estado");
        // Activation comes first. The 28 digits given to associar are two numbers of 14, the
        // second being the 11222333000181 just activated.
        for (const std::vector<std::string>& comando :
             {std::vector<std::string>{"ativar", "11222333000181", "35"},
              std::vector<std::string>{"associar", "1671611400017211222333000181",
                                       "SGR-SAT SISTEMA DE GESTAO E RETAGUARDA DO SAT"}}) {
            std::vector<std::string> args = Device();
            args.insert(args.end(), comando.begin(), comando.end());
            const ToolRun r = RunToolProgram("sat-check", args, Env());
            ASSERT_EQ(r.status, 0) << r.All();
        }
    }

    static std::vector<std::string> Device()
    {
        return {"--lib", SAT_EMULADOR, "--codigo", "codigo-123", "--pasta", (pasta_ / "cfe").string()};
    }
    // Each command is a process of its own, so set-up and cases must name the same state folder,
    // or a case would meet a device that was not activated.
    static std::vector<std::string> Env() { return {"SAT_EMULADOR_PASTA=" + (pasta_ / "estado").string()}; }
};

TEST_P(SatCheckExit, Status)
{
    Check("sat-check", Device(), Env());
}

// ActivatedAgain counts on the set-up having activated the device. For sessao, 0 is a proper
// number whose session is not found, hence 1, while abc gives 2. LibraryNotLoaded names a file
// that exists but is no library, and expects its path twice in the message.
INSTANTIATE_TEST_SUITE_P(
    Casos, SatCheckExit,
    testing::Values(ExitCase{"Status", {"status"}, 0, "Codigo: 10000"},
                    ExitCase{
                        "Sale", {"venda", PDV_SOURCE_DIR "/sat/tools/venda-exemplo.xml"}, 0, "Codigo: 6000"},
                    ExitCase{"SaleRefused", {"venda", "{venda-ruim}"}, 1, "Codigo: 6010"},
                    ExitCase{"CancellationRefused", {"cancelar", "{venda-ruim}"}, 1, "Codigo: 7002"},
                    ExitCase{"ActivatedAgain", {"ativar", "11222333000181", "35"}, 1, "Codigo: 4003"},
                    ExitCase{"SessionNotFound", {"sessao", "0"}, 1, "Codigo: 11003"},
                    ExitCase{"SaleFolder", {"venda", "{pasta}"}, 2, "é uma pasta"},
                    ExitCase{"StateAbbreviation", {"ativar", "11222333000181", "SP"}, 2, "SP = 35"},
                    ExitCase{"StateCodeUnknown", {"ativar", "11222333000181", "99"}, 2, "UF"},
                    ExitCase{"SessionNotANumber", {"sessao", "abc"}, 2, "NUMERO"},
                    ExitCase{"WordMissing", {"venda"}, 2, "faltam argumentos"},
                    ExitCase{"TimeoutNotANumber", {"--timeout", "abc", "status"}, 2, "--timeout"},
                    ExitCase{"UnknownOption", {"--porta", "x", "status"}, 2, "opção desconhecida: --porta"},
                    ExitCase{"LibraryNotLoaded",
                             {"--lib", "{binario}", "status"},
                             1,
                             "Erro ao carregar a Biblioteca: {binario} (o carregador diz: {binario}: "}),
    CaseName);

// ---------------------------------------------------------------- scale-read

class ScaleReadExit : public ToolExit
{
};

TEST_P(ScaleReadExit, Status)
{
    Check("scale-read");
}

// The rows with a bad option value name /dev/null, which can be opened, so the port is not what
// fails. PortThatDoesNotOpen has proper arguments and fails in the work, hence 1.
INSTANTIATE_TEST_SUITE_P(
    Casos, ScaleReadExit,
    testing::Values(
        ExitCase{"TimeoutOutOfRange",
                 {"--modelo", "balToledo", "--porta", "/dev/null", "--timeout", "99999999999"},
                 2,
                 "--timeout"},
        ExitCase{"NegativeTimeout",
                 {"--modelo", "balToledo", "--porta", "/dev/null", "--timeout", "-1"},
                 2,
                 "--timeout"},
        ExitCase{"BaudNotANumber",
                 {"--modelo", "balToledo", "--porta", "/dev/null", "--baud", "abc"},
                 2,
                 "--baud"},
        ExitCase{"BaudZero", {"--modelo", "balToledo", "--porta", "/dev/null", "--baud", "0"}, 2, "--baud"},
        ExitCase{"UnknownModel", {"--modelo", "balNenhuma", "--porta", "/dev/null"}, 2, "--modelo"},
        ExitCase{"PortMissing", {"--modelo", "balToledo"}, 2, "falta --porta"},
        ExitCase{"ValueMissing", {"--modelo", "balToledo", "--porta"}, 2, "--porta: falta o valor"},
        ExitCase{"PortThatDoesNotOpen",
                 {"--modelo", "balToledo", "--porta", "{pasta}/nao/existe"},
                 1,
                 "scale-read: "}),
    CaseName);

// ------------------------------------------- pos-print, port-send, emulators

class PosPrintExit : public ToolExit
{
};

TEST_P(PosPrintExit, Status)
{
    Check("pos-print");
}

// TextOfDashes requires a text made of dashes to be taken as text, not as an unknown option.
// TwoActions asks for two things in one run, which must be refused.
INSTANTIATE_TEST_SUITE_P(
    Casos, PosPrintExit,
    testing::Values(ExitCase{"Tags", {"--tags"}, 0, "<c>"},
                    ExitCase{"TextOfDashes", {"--porta", "FILE:{pasta}/recibo.prn", "------"}, 0, ""},
                    ExitCase{"UnknownModel", {"--porta", "FILE:/dev/null", "--modelo", "99"}, 2, "--modelo"},
                    ExitCase{"PortMissing", {"TEXTO"}, 2, "falta --porta"},
                    ExitCase{"TwoTexts", {"--porta", "FILE:/dev/null", "um", "dois"}, 2, "argumento a mais"},
                    ExitCase{
                        "TwoActions", {"--porta", "FILE:/dev/null", "--status", "--info"}, 2, "--status"}),
    CaseName);

class PortSendExit : public ToolExit
{
};

TEST_P(PortSendExit, Status)
{
    Check("port-send");
}

// A FILE: port writes to a plain file, so Sends needs no device. --listar takes no port, so a word
// after it is one too many.
INSTANTIATE_TEST_SUITE_P(
    Casos, PortSendExit,
    testing::Values(ExitCase{"Sends", {"FILE:{pasta}/porta.prn", "oi"}, 0, ""},
                    ExitCase{"TextMissing", {"FILE:{pasta}/porta.prn"}, 2, "faltam argumentos"},
                    ExitCase{"ListWithAPort", {"--listar", "COM1"}, 2, "argumento a mais"}),
    CaseName);

// The machine's lock folder reaches the command, wherever the file lies (a folder that is not
// there, under a plain file, makes no difference).
class PdvFirebirdExit : public ToolExit
{
};

TEST_P(PdvFirebirdExit, Status)
{
    Check("pdv-firebird");
}

// printenv writes the variable as the command received it, and Check looks for the lock folder in
// that. CommandStatus expects the 1 of false to be passed on. A program that is not there also
// gives 1, not the 127 of a shell.
INSTANTIATE_TEST_SUITE_P(
    Casos, PdvFirebirdExit,
    testing::Values(
        ExitCase{"RunsWithTheLockFolder",
                 {"{pasta}/LOJA.fdb", "--", "printenv", "FIREBIRD_LOCK"},
                 0,
                 PastaBloqueiosFirebird},
        ExitCase{"CommandStatus", {"{pasta}/LOJA.fdb", "--", "false"}, 1, ""},
        ExitCase{"FolderNotThere",
                 {"{vazio}/LOJA.fdb", "--", "printenv", "FIREBIRD_LOCK"},
                 0,
                 PastaBloqueiosFirebird},
        ExitCase{"CommandMissing", {"{pasta}/LOJA.fdb", "--"}, 2, "falta \"--\""},
        ExitCase{"CommandNotFound", {"{pasta}/LOJA.fdb", "--", "{pasta}/sem-programa"}, 1, "sem-programa"}),
    CaseName);

class EscPosEmuExit : public ToolExit
{
};

TEST_P(EscPosEmuExit, Status)
{
    Check("escpos-emu");
}

// Decoding an empty file is a success here, unlike nfe-check's ini2xml, which must find a
// document. 70000 fits an int but is above 65535, the highest port number.
INSTANTIATE_TEST_SUITE_P(
    Casos, EscPosEmuExit,
    testing::Values(ExitCase{"DecodeEmpty", {"--decodificar", "{vazio}"}, 0, ""},
                    ExitCase{"DecodeFolder", {"--decodificar", "{pasta}"}, 2, "é uma pasta"},
                    ExitCase{"PortOutOfRange", {"--porta", "70000"}, 2, "--porta"},
                    ExitCase{"UnknownState", {"--estado", "quebrada"}, 2, "--estado"},
                    ExitCase{"UnknownDialect", {"--dialeto", "epson"}, 2, "--dialeto"},
                    ExitCase{"SlipCountNotANumber", {"--cheque", "dois"}, 2, "--cheque"}),
    CaseName);

class ScaleEmuExit : public ToolExit
{
};

TEST_P(ScaleEmuExit, Status)
{
    Check("scale-emu");
}

// Each row also gives --resposta with its value, so the wrong word is the only thing left to
// complain of. In StrayWord, x is that value and y is left over.
INSTANTIATE_TEST_SUITE_P(
    Casos, ScaleEmuExit,
    testing::Values(ExitCase{"PiecesNotANumber", {"--pedacos", "dois", "--resposta", "x"}, 2, "--pedacos"},
                    ExitCase{
                        "PeriodOutOfRange", {"--periodo", "99999999999", "--resposta", "x"}, 2, "--periodo"},
                    ExitCase{"StrayWord", {"--resposta", "x", "y"}, 2, "argumento a mais"}),
    CaseName);

class IntegradorExit : public ToolExit
{
};

TEST_P(IntegradorExit, Status)
{
    Check("integrador-emulador");
}

// The second row gives both --in and --out, so that the missing-option message of the first cannot
// come up instead.
INSTANTIATE_TEST_SUITE_P(Casos, IntegradorExit,
                         testing::Values(ExitCase{"OutMissing", {"--in", "{pasta}"}, 2, "falta --out"},
                                         ExitCase{"UnknownOption",
                                                  {"--in", "a", "--out", "b", "--porta", "1"},
                                                  2,
                                                  "opção desconhecida: --porta"}),
                         CaseName);

class HarnessExit : public ToolExit
{
};

TEST_P(HarnessExit, Status)
{
    Check("pdv-harness");
}

// One value is no number, one is beyond a 32-bit int, and one is a word outside the accepted
// moments.
INSTANTIATE_TEST_SUITE_P(
    Casos, HarnessExit,
    testing::Values(ExitCase{"ProcessesNotANumber", {"--processes", "quatro"}, 2, "--processes"},
                    ExitCase{"DrawsOutOfRange", {"--draws", "99999999999"}, 2, "--draws"},
                    ExitCase{"UnknownKillMoment", {"--kill-at", "never"}, 2, "--kill-at"}),
    CaseName);

} // namespace
