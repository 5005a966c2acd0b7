// nfe-check consultar / cancelar / inutilizar against the stand-in: the status
// line, the file written and the exit code.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "EventosStandin.h"

using eventosws::ChaveSP;
using eventosws::EventosStandin;

namespace
{

class EventosCommand : public EventosStandin
{
  protected:
    // argumentos goes into the command line as it is, so text with spaces needs its own quotes.
    // Error output is merged in, which lets a test check messages as lines too.
    std::vector<std::string> Linhas(const std::string& argumentos, int& rc)
    {
        const std::string saida = standin::Executar(
            std::string(NFE_CHECK) + " --config " + sefaz->Dir() + "nfe.ini " + argumentos + " 2>&1", &rc);
        std::vector<std::string> linhas;
        std::istringstream in(saida);
        // getline drops the line break and yields no empty last line, so a status line plus a file
        // path count as exactly two.
        for (std::string l; std::getline(in, l);)
            linhas.push_back(l);
        return linhas;
    }
};

} // namespace

TEST_F(EventosCommand, QueryCancelAndVoidPrintStatusAndFile)
{
    int rc = -1;
    const std::string desconhecida = ChaveSP(1001);
    auto l = Linhas("consultar " + desconhecida, rc);
    EXPECT_EQ(rc, 1);
    // ASSERT, because reading l[0] from an empty list would be undefined.
    ASSERT_GE(l.size(), 1u);
    EXPECT_EQ(l[0], "217 - Rejeição: NF-e não consta na base de dados da SEFAZ");

    const std::string chave = ChaveSP(1002);
    Autorizar(chave);
    l = Linhas("consultar " + chave, rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "100 - Autorizado o uso da NF-e");
    EXPECT_TRUE(l[1].ends_with("/" + chave + "-sit.xml")) << l[1];

    // The protocol number is the one Autorizar stored by default for this key.
    l = Linhas("cancelar " + chave + " " + eventosws::kNProtAutorizacao + " 'Venda cancelada'", rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "135 - Evento registrado e vinculado a NF-e");
    EXPECT_TRUE(l[1].ends_with("/110111" + chave + "01-procEventoNFe.xml")) << l[1];
    EXPECT_EQ(Xmllint(l[1], "procEventoNFe_v1.00.xsd"), "");

    l = Linhas("inutilizar 2024 1 10 12 'Numeracao pulada no PDV'", rc);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0], "102 - Inutilização de número homologado");
    // The name joins state 35, year 24, the CNPJ, model 55, series 001 and the two numbers padded
    // to nine digits, 000000010 and 000000012.
    EXPECT_TRUE(l[1].ends_with("/35241122233300018155001000000010000000012-procInutNFe.xml")) << l[1];
    // The same range again: the rejection depends on the call before having been accepted.
    l = Linhas("inutilizar 2024 1 10 12 'Numeracao pulada no PDV'", rc);
    EXPECT_EQ(rc, 1);
    ASSERT_GE(l.size(), 1u);
    EXPECT_EQ(l[0], "563 - Rejeição: Já existe pedido de Inutilização com a mesma faixa de inutilização");

    // A series that is not a number ends with exit code 2, apart from the 1 of a rejection.
    l = Linhas("inutilizar 2024 um 10 12 'Numeracao pulada no PDV'", rc);
    EXPECT_EQ(rc, 2);
}

// An accepted voiding answer that speaks of another series is refused: its message, exit 1, no file.
TEST_F(EventosCommand, VoidingAnswerOfAnotherSeriesIsRefused)
{
    sefaz->Controle(R"({"NfeInutilizacao": {"trocar": [["<serie>1</serie>", "<serie>920</serie>"]]}})");
    int rc = -1;
    const auto l = Linhas("inutilizar 2024 1 40 42 'Numeracao pulada no PDV'", rc);
    EXPECT_EQ(rc, 1);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0], "A resposta da inutilização não corresponde ao pedido: serie 920 (pedido: 1)");
}
