// The argument checks shared by the command-line tools.

#include "CommandLine.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

// name becomes part of the test's name, so it must be unique and made of letters and digits, as
// GoogleTest requires.
struct IntegerCase {
    const char* name;
    const char* text;
    std::optional<long long> value; // nullopt: refused
};

class IntegerArgTest : public testing::TestWithParam<IntegerCase>
{
};

// Both bounds belong to the range: -10 and 4000000 are accepted, -11 and 4000001 refused.
TEST_P(IntegerArgTest, WholeTextInRange)
{
    const IntegerCase& c = GetParam();
    if (c.value) {
        EXPECT_EQ(cli::IntegerArg("--baud", c.text, -10, 4000000), *c.value);
        return;
    }
    // Caught by hand instead of with EXPECT_THROW because the message is checked too: it must name
    // the option, quote the text as typed and give both limits.
    try {
        cli::IntegerArg("--baud", c.text, -10, 4000000);
        ADD_FAILURE() << c.text << " accepted";
    } catch (const cli::BadArgument& e) {
        EXPECT_EQ(std::string(e.what()),
                  std::string("--baud: \"") + c.text + "\" não é um número inteiro entre -10 e 4000000");
    }
}

// The refused texts include ones a lenient conversion would take in part or after skipping
// characters: "96k", " 96" and "+96". Twenty nines exceed a 64-bit integer and must be refused,
// not wrapped into the range.
INSTANTIATE_TEST_SUITE_P(
    Casos, IntegerArgTest,
    testing::Values(IntegerCase{"Plain", "9600", 9600}, IntegerCase{"Negative", "-10", -10},
                    IntegerCase{"LeadingZeros", "007", 7}, IntegerCase{"Top", "4000000", 4000000},
                    IntegerCase{"AboveTop", "4000001", std::nullopt},
                    IntegerCase{"BelowBottom", "-11", std::nullopt},
                    IntegerCase{"BeyondLongLong", "99999999999999999999", std::nullopt},
                    IntegerCase{"Letters", "abc", std::nullopt},
                    IntegerCase{"TrailingLetters", "96k", std::nullopt},
                    IntegerCase{"Blank", " 96", std::nullopt}, IntegerCase{"Plus", "+96", std::nullopt},
                    IntegerCase{"Decimal", "9,6", std::nullopt}, IntegerCase{"Empty", "", std::nullopt}),
    [](const testing::TestParamInfo<IntegerCase>& info) { return info.param.name; });

TEST(DecimalArgTest, CommaOrPointAndNothingElse)
{
    EXPECT_DOUBLE_EQ(cli::DecimalArg("VALOR", "-5,50"), -5.5);
    EXPECT_DOUBLE_EQ(cli::DecimalArg("VALOR", "1234.5"), 1234.5);
    // "1e999" overflows a double, while "nan" and "inf" are words the C library's strtod accepts;
    // all three must be refused here.
    for (const char* ruim : {"", "cinco", "5,5x", "1e999", "nan", "inf"})
        EXPECT_THROW(cli::DecimalArg("VALOR", ruim), cli::BadArgument) << ruim;
}

TEST(OptionsTest, ValuesSwitchesAndWords)
{
    // "--porta" takes the next word even when it begins with a dash, so "-1" is its value. The
    // false marks "--status" as a switch, which leaves the word after it alone. Words of dashes
    // such as "------" are ordinary text, not unknown options.
    const cli::Options o({"--porta", "-1", "texto", "------", "--- total ---", "--status", "--porta", "COM2"},
                         {{"--porta"}, {"--status", false}});
    EXPECT_TRUE(o.Has("--status"));
    EXPECT_FALSE(o.Has("--info"));
    EXPECT_EQ(o.Value("--porta"), "COM2");
    EXPECT_EQ(o.Value("--info", "nenhum"), "nenhum");
    EXPECT_EQ(o.Positional(), (std::vector<std::string>{"texto", "------", "--- total ---"}));
    // Given keeps repeats in the order typed: "--porta", "--status", "--porta". Value answers with
    // the last one, hence "COM2" above and "-1" in the first entry.
    ASSERT_EQ(o.Given().size(), 3u);
    EXPECT_EQ(o.Given()[0], (std::pair<std::string, std::string>{"--porta", "-1"}));

    // The first positional word ends the options: a command's own words are not read as options.
    const cli::Options comando({"--lib", "x.so", "venda", "--timeout", "3"}, {{"--lib"}, {"--timeout"}},
                               true);
    EXPECT_FALSE(comando.Has("--timeout"));
    EXPECT_EQ(comando.Positional(), (std::vector<std::string>{"venda", "--timeout", "3"}));

    // An option that needs a value but ends the command line is an error, not an empty value.
    try {
        cli::Options({"--porta"}, {{"--porta"}});
        ADD_FAILURE();
    } catch (const cli::BadArgument& e) {
        EXPECT_STREQ(e.what(), "--porta: falta o valor");
    }
    try {
        cli::Options({"--prota", "COM1"}, {{"--porta"}});
        ADD_FAILURE();
    } catch (const cli::BadArgument& e) {
        EXPECT_STREQ(e.what(), "opção desconhecida: --prota");
    }
}

TEST(CommandLineTest, WordsFilesAndUsage)
{
    // Both limits count as allowed. With 1 to 2 words, none is too few, and the message for three
    // names the first word too many, "c".
    EXPECT_NO_THROW(cli::ArgCount({"a"}, 1, 2));
    EXPECT_THROW(cli::ArgCount({}, 1, 2), cli::BadArgument);
    try {
        cli::ArgCount({"a", "b", "c"}, 1, 2);
        ADD_FAILURE();
    } catch (const cli::BadArgument& e) {
        EXPECT_STREQ(e.what(), "argumento a mais: \"c\"");
    }
    EXPECT_EQ(cli::ChoiceArg("modo", "tls", {"plain", "tls"}), "tls");
    EXPECT_THROW(cli::ChoiceArg("modo", "ssl", {"plain", "tls"}), cli::BadArgument);

    const std::string pasta = std::filesystem::temp_directory_path().string();
    // The temporary directory exists but is not a file, so it is refused. A missing file inside it
    // passes and its path comes back unchanged, which leaves the failure to whoever opens it.
    EXPECT_THROW(cli::FileArg("ARQUIVO", pasta), cli::BadArgument);
    EXPECT_EQ(cli::FileArg("ARQUIVO", pasta + "/nao-existe.xml"), pasta + "/nao-existe.xml");

    EXPECT_TRUE(cli::WantsHelp({"venda", "--help"}));
    EXPECT_TRUE(cli::WantsHelp({"-h"}));
    // A "-h" right after an option may be that option's value, so it does not ask for help; after
    // a plain word, "--help" does.
    EXPECT_FALSE(cli::WantsHelp({"--porta", "-h"}));

    cli::CommandMap comandos;
    comandos["status"] = cli::CommandEntry{"", {}, "--config FILE"};
    comandos["csc"] = cli::CommandEntry{"consultar RAIZ\nnovo RAIZ", {}, {}};
    // The listing puts "csc" before "status" although it was added second. Each line of an entry's
    // argument text gives its own usage line, and the options text goes before the command's name.
    EXPECT_EQ(cli::CommandsUsage("nfe-check", comandos), "uso: nfe-check COMANDO [ARGUMENTOS]\n"
                                                         "  nfe-check csc consultar RAIZ\n"
                                                         "  nfe-check csc novo RAIZ\n"
                                                         "  nfe-check --config FILE status\n");

    // Thirty names of 13 characters, with their separators, come to well over 400 characters, so
    // the list has to wrap.
    const std::string linhas = cli::ValuesLines("MODELO", std::vector<std::string>(30, "ppEscPosEpson"));
    for (size_t inicio = 0, fim; (fim = linhas.find('\n', inicio)) != std::string::npos; inicio = fim + 1)
        EXPECT_LT(fim - inicio, 100u) << linhas;
    EXPECT_TRUE(linhas.starts_with("  MODELO: ppEscPosEpson, ppEscPosEpson,"));
    // Continuation lines are indented by 10 blanks, the width of "  MODELO: ", so the values line
    // up under the first one.
    EXPECT_NE(linhas.find("\n          ppEscPosEpson,"), std::string::npos) << linhas;
}

} // namespace
