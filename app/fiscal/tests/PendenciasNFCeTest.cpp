// The ledger of NFC-e keys and numbers left to settle, on throwaway databases:
// the key a sale gives up recorded once, with what its key carries; its
// replacing key; the numbers this terminal drew that nothing holds entered,
// and the held ones let go.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "ContextoPrincipal.h"
#include "FixtureFiscal.h"
#include "PathMap.h"
#include "PendenciasNFCe.h"
#include "Sequencias.h"
#include "ZURoException.h"
#include "fisChaveAcesso.h"

namespace
{

class PendenciasNFCeTest : public FixtureFiscal
{
  protected:
    // A key of the demo company's NFC-e (SP, May 2024, series 1).
    static QString Chave(int numero, char tpEmis = '1', int cNF = 12345678)
    {
        const std::string base = "352405" + std::string("11222333000181") + "65" + "001" +
                                 QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')).toStdString() +
                                 std::string(1, tpEmis) +
                                 QStringLiteral("%1").arg(cNF, 8, 10, QLatin1Char('0')).toStdString();
        int dv = 0;
        CalcAccessKeyCheckDigit(dv, base);
        return QString::fromStdString(base + std::to_string(dv));
    }

    void Terminal(const QString& sql)
    {
        QSqlQuery q(ctx->ConexaoTerminal());
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }

    std::vector<std::string> Sorteios()
    {
        QSqlQuery q(ctx->ConexaoTerminal());
        q.exec(QStringLiteral("SELECT NUMERO, TERMINAL FROM NFCE_NUMEROS ORDER BY NUMERO"));
        std::vector<std::string> r;
        while (q.next())
            r.push_back(q.value(0).toString().toStdString() + "/" + q.value(1).toString().toStdString());
        return r;
    }
};

TEST_F(PendenciasNFCeTest, ChaveSubstituidaRegistradaUmaVez)
{
    TPendenciasNFCe pendencias(*ctx);
    const QString chave = Chave(41, '1', 87654321);
    const QString arquivo = QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\202405\\") + chave + "-nfe.xml";
    const int id = pendencias.RegistrarChaveSubstituida(70, chave, arquivo);
    EXPECT_GT(id, 0);
    // Written again (a process that died after the write, F5 again): the same entry.
    EXPECT_EQ(pendencias.RegistrarChaveSubstituida(70, chave, QStringLiteral("outro")), id);
    ASSERT_EQ(pendencias.Lista().size(), 1u);

    const TPendenciaNFCe p = *pendencias.PorChave(chave);
    EXPECT_EQ(p.Id, id);
    EXPECT_EQ(p.Motivo, QString::fromLatin1(TPendenciasNFCe::MotivoContingencia));
    EXPECT_EQ(p.Numero, 41);
    EXPECT_EQ(p.Serie, 1);
    EXPECT_EQ(p.Modelo, 65);
    EXPECT_EQ(p.Ano, 2024);
    EXPECT_EQ(p.cNF, 87654321);
    EXPECT_EQ(p.Arquivo, arquivo);
    EXPECT_EQ(p.Venda, 70);
    EXPECT_EQ(p.Terminal, 1);
    EXPECT_EQ(p.Data, Agora());
    EXPECT_TRUE(p.Pendente());
    EXPECT_EQ(p.ChaveSubstituta, QString());

    const QString nova = Chave(42, '9');
    EXPECT_TRUE(pendencias.GravarChaveSubstituta(chave, nova));
    EXPECT_FALSE(pendencias.GravarChaveSubstituta(Chave(43), nova)) << "no entry of that key";
    EXPECT_EQ(pendencias.PorChave(chave)->ChaveSubstituta, nova);

    // Keys that are not 44 digits are refused before anything is written.
    for (const QString& ruim : {QString(), QStringLiteral("123"), chave.left(43) + QLatin1Char('X')}) {
        EXPECT_THROW(pendencias.RegistrarChaveSubstituida(71, ruim, arquivo), EZURoException)
            << ruim.toStdString();
        EXPECT_THROW(pendencias.GravarChaveSubstituta(chave, ruim), EZURoException);
    }
    EXPECT_EQ(pendencias.Lista().size(), 1u);
    EXPECT_EQ(pendencias.PorChave(chave)->ChaveSubstituta, nova);

    // Settled, it leaves the pending list and keeps its outcome.
    EXPECT_EQ(pendencias.QuantidadePendentes(), 1);
    pendencias.Resolver(id, QString::fromLatin1(TPendenciasNFCe::SituacaoCancelada),
                        QStringLiteral("135 - Evento registrado e vinculado a NF-e"),
                        QStringLiteral("135240000000009"));
    EXPECT_EQ(pendencias.QuantidadePendentes(), 0);
    EXPECT_TRUE(pendencias.Lista(true).empty());
    const TPendenciaNFCe acertada = pendencias.Lista().at(0);
    EXPECT_EQ(acertada.Situacao, QStringLiteral("CANCELADA"));
    EXPECT_EQ(acertada.Protocolo, QStringLiteral("135240000000009"));
    EXPECT_EQ(acertada.DataResultado, Agora());
}

// This terminal's draws: a number held by a keyed sale, by the ledger, by a voiding or by a
// saved document leaves the draws; a number no one holds (the sale start's copy of the last
// number in a keyless row holds nothing) becomes an entry. Another terminal's draw is its own
// terminal's to check: it may be in flight.
TEST_F(PendenciasNFCeTest, NumerosSorteadosSemRegistroEntramNoLivro)
{
    Terminal(QStringLiteral("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=0"));
    TSequencias sequencias(ctx->ConexaoTerminal());
    for (int i = 1; i <= 6; ++i)
        ASSERT_EQ(sequencias.ProximaSequenciaNFCe(1), i);
    ASSERT_EQ(sequencias.ProximaSequenciaNFCe(2), 7);

    NovaVenda({{"MODELO", "65"}, {"TIPONF", "NFCE"}, {"NOTAFISCAL", 1}, {"NFE_CHAVEACESSO", Chave(1)}});
    TPendenciasNFCe pendencias(*ctx);
    pendencias.RegistrarChaveSubstituida(0, Chave(2), QString());
    sequencias.RegistrarInutilizacaoNFCe(1, 2024, 3, 3, QStringLiteral("135240000000001"), Agora());
    const std::filesystem::path pasta(platform::MapWindowsPath("C:\\LOJAMESTRE\\NFCe\\Geradas\\202405"));
    std::filesystem::create_directories(pasta);
    std::ofstream(pasta / (Chave(4).toStdString() + "-nfe.xml")) << "<NFe/>";
    NovaVenda({{"MODELO", "65"}, {"TIPONF", "NFCE"}, {"NOTAFISCAL", 5}});

    EXPECT_EQ(pendencias.ProcurarNumerosSemRegistro(), 2);
    std::vector<int> numeros;
    for (const TPendenciaNFCe& p : pendencias.Lista(true)) {
        if (p.Motivo != QLatin1String(TPendenciasNFCe::MotivoSemRegistro))
            continue;
        numeros.push_back(p.Numero);
        EXPECT_EQ(p.Chave, QString());
        EXPECT_EQ(p.Serie, 1);
        EXPECT_EQ(p.Modelo, 65);
        EXPECT_EQ(p.Terminal, 1);
        EXPECT_GT(p.Ano, 2000);
    }
    EXPECT_EQ(numeros, (std::vector<int>{6, 5}));
    EXPECT_EQ(Sorteios(), std::vector<std::string>{"7/2"});

    // Nothing left to find.
    EXPECT_EQ(pendencias.ProcurarNumerosSemRegistro(), 0);
    EXPECT_EQ(pendencias.QuantidadePendentes(), 3);
}

// Two processes settle one entry: one gets the voiding's protocol (102), the other 563 for the
// same range. Whichever writes first, the entry ends voided with the protocol and the range is
// recorded once; a write after it changes nothing. A number never recorded takes the year of the
// checkout's clock at its draw, not the database's.
TEST_F(PendenciasNFCeTest, AcertoDeDoisProcessosGravaUmProtocoloEUmaFaixa)
{
    Terminal(QStringLiteral("UPDATE CONFIGURACAO SET NFCE_SEQUENCIA=0"));
    TSequencias sequencias(ctx->ConexaoTerminal());
    ASSERT_EQ(sequencias.ProximaSequenciaNFCe(1, QDateTime(QDate(2023, 12, 31), QTime(23, 59, 30))), 1);
    TPendenciasNFCe pendencias(*ctx);
    ASSERT_EQ(pendencias.ProcurarNumerosSemRegistro(), 1);
    const TPendenciaNFCe solta = pendencias.Lista(true).at(0);
    EXPECT_EQ(solta.Ano, 2023);

    const QString r102 = QStringLiteral("102 - Inutilização de número homologado");
    const QString r563 = QStringLiteral("563 - Rejeição: Já existe pedido de Inutilização com a mesma faixa");
    const QString protocolo = QStringLiteral("135230000000077");
    auto faixas = [&] {
        QSqlQuery q(ctx->ConexaoTerminal());
        q.exec(QStringLiteral("SELECT ANO, NUMERO_INICIAL, NUMERO_FINAL, COALESCE(PROTOCOLO, '') FROM "
                              "NFCE_INUTILIZACOES"));
        std::vector<std::string> r;
        while (q.next())
            r.push_back(QStringLiteral("%1:%2-%3:%4")
                            .arg(q.value(0).toInt())
                            .arg(q.value(1).toInt())
                            .arg(q.value(2).toInt())
                            .arg(q.value(3).toString())
                            .toStdString());
        return r;
    };
    const std::vector<std::string> uma{"2023:1-1:" + protocolo.toStdString()};

    // The 102 first: the 563 after it reads it.
    EXPECT_TRUE(pendencias.ResolverInutilizada(solta, r102, protocolo));
    EXPECT_FALSE(pendencias.ResolverInutilizada(solta, r563, {}));
    EXPECT_FALSE(pendencias.Resolver(solta.Id, QString::fromLatin1(TPendenciasNFCe::SituacaoMantida), {}, {}));
    EXPECT_FALSE(pendencias.Anotar(solta.Id, QStringLiteral("outra resposta")));
    TPendenciaNFCe p = pendencias.Lista().at(0);
    EXPECT_EQ(p.Situacao, QString::fromLatin1(TPendenciasNFCe::SituacaoInutilizada));
    EXPECT_EQ(p.Protocolo, protocolo);
    EXPECT_EQ(p.Resultado, r102);
    EXPECT_EQ(faixas(), uma);

    // The 563 first (no protocol): the 102 completes it, the range still once.
    Terminal(QStringLiteral("DELETE FROM NFCE_INUTILIZACOES"));
    Terminal(QStringLiteral("UPDATE NFCE_PENDENCIAS SET SITUACAO='PENDENTE', PROTOCOLO=NULL"));
    EXPECT_TRUE(pendencias.ResolverInutilizada(solta, r563, {}));
    EXPECT_EQ(faixas(), std::vector<std::string>{"2023:1-1:"});
    EXPECT_TRUE(pendencias.ResolverInutilizada(solta, r102, protocolo));
    EXPECT_FALSE(pendencias.ResolverInutilizada(solta, r102, protocolo)) << "settled with its protocol";
    p = pendencias.Lista().at(0);
    EXPECT_EQ(p.Protocolo, protocolo);
    EXPECT_EQ(faixas(), uma);
}

} // namespace
