// The fiscal state of a sale read from its VENDAS row, and the one writer of
// its fiscal columns: a table of rows as this checkout (or an older one, or
// another process) leaves them, each with the state, kind and rules it gives;
// then the writer's transitions, its refusals of a state it does not start
// from and of a state another writer changed since it was read (nothing
// written in either), and what goes with a transition in its transaction.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include <QSqlQuery>

#include "ContextoPrincipal.h"
#include "FixtureFiscal.h"
#include "PersistenciaSql.h"
#include "SituacaoFiscal.h"

namespace
{

const char* const kChave65 = "35240511222333000181650010000000011123456789";
const char* const kChave65Contingencia = "35240511222333000181650010000000019123456781";
const char* const kChave59 = "35240511222333000181590000000010000011234561";

struct CasoEstado {
    const char* nome;
    QVariantMap colunas;
    TEstadoFiscalVenda estado;
    TTipoDocumento tipo;
    bool congelada;
    bool pendente;
};

void PrintTo(const CasoEstado& caso, std::ostream* os)
{
    *os << caso.nome;
}

class SituacaoFiscalTest : public FixtureFiscal
{
  protected:
    TRegistroFiscal Registro(int venda) { return TRegistroFiscal(principal(), venda); }
    // The row's fiscal columns as text, to see that nothing changed.
    QString Colunas(int venda)
    {
        return Linhas(QStringLiteral("SELECT NOTAFISCAL, NFE_CHAVEACESSO, NFE_ARQUIVO, NFE_TRANSMITIDO, "
                                     "NFE_SITUACAOSEFAZ, NFE_SITUACAOCODIGO, NFE_RECIBO, NFE_LOTE, STATUS, "
                                     "OPERACAO, TIPONF FROM VENDAS WHERE CODIGO=?"),
                      {venda})
            .join('\n');
    }
};

class SituacaoFiscalEstados : public SituacaoFiscalTest, public ::testing::WithParamInterface<CasoEstado>
{
};

TEST_P(SituacaoFiscalEstados, ComoALinhaEstaGravada)
{
    const CasoEstado& caso = GetParam();
    const int venda = NovaVenda(caso.colunas);
    const TSituacaoFiscal s = TSituacaoFiscal::Ler(principal(), venda);
    EXPECT_EQ(s.Estado(), caso.estado) << NomeEstadoFiscalVenda(s.Estado()).toStdString();
    EXPECT_EQ(s.Tipo(), caso.tipo);
    EXPECT_EQ(s.Congelada(), caso.congelada);
    EXPECT_EQ(s.Pendente(), caso.pendente);
    // The SQL form of "pending" agrees with the type's.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM VENDAS WHERE CODIGO=? AND ") +
                        QLatin1String(kSqlDocumentoPendente),
                    {venda})
                  .toInt(),
              caso.pendente ? 1 : 0);
    // Read from the whole row (the sale screen's record) it is the same.
    QSqlQuery q(principal());
    q.prepare(QStringLiteral("SELECT * FROM VENDAS WHERE CODIGO=?"));
    q.addBindValue(venda);
    ASSERT_TRUE(q.exec() && q.next());
    EXPECT_EQ(TSituacaoFiscal::De(q.record()).Estado(), caso.estado);
    // A sale whose document may have gone out is refused any change, naming it.
    if (caso.congelada && caso.estado != TEstadoFiscalVenda::Concluida) {
        EXPECT_TRUE(s.RecusaAlteracao().endsWith(QStringLiteral("Finalize-a com F5.")))
            << s.RecusaAlteracao().toStdString();
    }
}

const QVariant kSem = QString::fromUtf8(kSemRespostaSefaz);

INSTANTIATE_TEST_SUITE_P(
    Linhas, SituacaoFiscalEstados,
    ::testing::Values(
        CasoEstado{"VendaNaoFiscal", {}, TEstadoFiscalVenda::Nenhum, TTipoDocumento::Nenhum, false, false},
        // The sale start's copy of the last number is not the sale's.
        CasoEstado{"NFCeSemChave",
                   {{"TIPONF", "NFCE"}, {"NOTAFISCAL", 5}},
                   TEstadoFiscalVenda::Nenhum,
                   TTipoDocumento::NFCe,
                   false,
                   false},
        CasoEstado{"Numerada",
                   {{"TIPONF", "NFCE"},
                    {"NOTAFISCAL", 1},
                    {"NFE_CHAVEACESSO", kChave65},
                    {"NFE_TRANSMITIDO", "OFFLINE"},
                    {"NFE_SITUACAOSEFAZ", kSem}},
                   TEstadoFiscalVenda::Numerado,
                   TTipoDocumento::NFCe,
                   false,
                   true},
        CasoEstado{"Assinada",
                   {{"TIPONF", "NFCE"},
                    {"NOTAFISCAL", 1},
                    {"NFE_CHAVEACESSO", kChave65},
                    {"NFE_ARQUIVO", "C:\\LOJAMESTRE\\NFCe\\Geradas\\a-nfe.xml"},
                    {"NFE_TRANSMITIDO", "OFFLINE"},
                    {"NFE_SITUACAOSEFAZ", kSem}},
                   TEstadoFiscalVenda::Assinado,
                   TTipoDocumento::NFCe,
                   true,
                   true},
        CasoEstado{"Rejeitada",
                   {{"TIPONF", "NFCE"},
                    {"NOTAFISCAL", 1},
                    {"NFE_CHAVEACESSO", kChave65},
                    {"NFE_ARQUIVO", "C:\\LOJAMESTRE\\NFCe\\Geradas\\a-nfe.xml"},
                    {"NFE_TRANSMITIDO", "OFFLINE"},
                    {"NFE_SITUACAOSEFAZ", "778 - Rejeição: Informado NCM inexistente"},
                    {"NFE_SITUACAOCODIGO", "778"}},
                   TEstadoFiscalVenda::Rejeitado,
                   TTipoDocumento::NFCe,
                   true,
                   true},
        // Off-line and concluded: still to be sent, so still pending.
        CasoEstado{"ContingenciaConcluida",
                   {{"TIPONF", "NFCE"},
                    {"STATUS", "S"},
                    {"NOTAFISCAL", 1},
                    {"NFE_CHAVEACESSO", kChave65Contingencia},
                    {"NFE_ARQUIVO", "C:\\LOJAMESTRE\\NFCe\\Geradas\\c-nfe.xml"},
                    {"NFE_TRANSMITIDO", "OFFLINE"},
                    {"NFE_SITUACAOSEFAZ", kSem}},
                   TEstadoFiscalVenda::Contingencia,
                   TTipoDocumento::NFCe,
                   true,
                   true},
        CasoEstado{"AutorizadaAberta",
                   {{"TIPONF", "NFCE"},
                    {"NOTAFISCAL", 1},
                    {"NFE_CHAVEACESSO", kChave65},
                    {"NFE_ARQUIVO", "C:\\LOJAMESTRE\\NFCe\\Geradas\\a-nfe.xml"},
                    {"NFE_TRANSMITIDO", "SIM"},
                    {"NFE_SITUACAOSEFAZ", "Autorizado o uso da NF-e"},
                    {"NFE_SITUACAOCODIGO", "100"}},
                   TEstadoFiscalVenda::Autorizado,
                   TTipoDocumento::NFCe,
                   true,
                   true},
        CasoEstado{"AutorizadaConcluida",
                   {{"TIPONF", "NFCE"},
                    {"STATUS", "S"},
                    {"NOTAFISCAL", 1},
                    {"NFE_CHAVEACESSO", kChave65},
                    {"NFE_ARQUIVO", "C:\\LOJAMESTRE\\NFCe\\Geradas\\a-nfe.xml"},
                    {"NFE_TRANSMITIDO", "SIM"},
                    {"NFE_SITUACAOSEFAZ", "Autorizado o uso da NF-e"}},
                   TEstadoFiscalVenda::Concluida,
                   TTipoDocumento::NFCe,
                   true,
                   false},
        // A row recorded before the status was kept: its reason says denied.
        CasoEstado{"DenegadaPeloMotivo",
                   {{"TIPONF", "NFCE"},
                    {"NOTAFISCAL", 1},
                    {"NFE_CHAVEACESSO", kChave65},
                    {"NFE_ARQUIVO", "C:\\LOJAMESTRE\\NFCe\\Geradas\\a-nfe.xml"},
                    {"NFE_TRANSMITIDO", "SIM"},
                    {"NFE_SITUACAOSEFAZ", "Uso Denegado: Irregularidade fiscal do destinatario"}},
                   TEstadoFiscalVenda::Denegado,
                   TTipoDocumento::NFCe,
                   true,
                   true},
        CasoEstado{"SessaoDoCFe",
                   {{"TIPONF", "SAT"}, {"NFE_LOTE", 7}},
                   TEstadoFiscalVenda::SessaoCFe,
                   TTipoDocumento::CFe,
                   true,
                   true},
        CasoEstado{"CFeEmitido",
                   {{"TIPONF", "SAT"},
                    {"NFE_LOTE", 7},
                    {"NOTAFISCAL", 12},
                    {"NFE_CHAVEACESSO", kChave59},
                    {"NFE_TRANSMITIDO", "SIM"}},
                   TEstadoFiscalVenda::CFeEmitido,
                   TTipoDocumento::CFe,
                   true,
                   true},
        // The key's model decides the kind, whatever TIPONF says.
        CasoEstado{"AChaveDecideOTipo",
                   {{"TIPONF", "NFCE"}, {"NFE_CHAVEACESSO", kChave59}, {"NFE_TRANSMITIDO", "SIM"}},
                   TEstadoFiscalVenda::CFeEmitido,
                   TTipoDocumento::CFe,
                   true,
                   true},
        CasoEstado{"CanceladaNaSefazComAVendaAberta",
                   {{"TIPONF", "NFCE"},
                    {"NOTAFISCAL", 1},
                    {"NFE_CHAVEACESSO", kChave65},
                    {"NFE_ARQUIVO", "C:\\LOJAMESTRE\\NFCe\\Geradas\\a-nfe.xml"},
                    {"NFE_TRANSMITIDO", "SIM"},
                    {"NFE_SITUACAOSEFAZ", "CANCELADA"}},
                   TEstadoFiscalVenda::Cancelada,
                   TTipoDocumento::NFCe,
                   true,
                   false},
        CasoEstado{"VendaCancelada",
                   {{"TIPONF", "PDV"}, {"STATUS", "S"}, {"OPERACAO", "C"}},
                   TEstadoFiscalVenda::Cancelada,
                   TTipoDocumento::Nenhum,
                   true,
                   false}),
    [](const ::testing::TestParamInfo<CasoEstado>& info) { return std::string(info.param.nome); });

// The NFC-e's road through the writer, each transition from the state the
// last one gave, and the completion in its caller's transaction.
TEST_F(SituacaoFiscalTest, TransicoesDaNFCe)
{
    const int venda = NovaVenda({{"TIPONF", "NFCE"}, {"NOTAFISCAL", 5}});
    TRegistroFiscal registro = Registro(venda);
    TSituacaoFiscal s =
        registro.Numerar(registro.Ler(), 1, QString::fromLatin1(kChave65), QStringLiteral("11144477735"));
    EXPECT_EQ(s.Estado(), TEstadoFiscalVenda::Numerado);
    EXPECT_EQ(s.Numero(), 1);
    EXPECT_EQ(s.CodigoNumerico(), 12345678);
    EXPECT_EQ(Valor(QStringLiteral("SELECT CLIENTECPFCNPJ FROM VENDAS WHERE CODIGO=?"), {venda}).toString(),
              QStringLiteral("11144477735"));
    // A number once committed stays: the same number made again is allowed, another refused.
    s = registro.Numerar(s, 1, QString::fromLatin1(kChave65), {});
    EXPECT_THROW(registro.Numerar(s, 2, QString::fromLatin1(kChave65), {}), ETransicaoFiscal);

    s = registro.Assinar(s, QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\a-nfe.xml"));
    EXPECT_EQ(s.Estado(), TEstadoFiscalVenda::Assinado);
    s = registro.Recusar(s, 778, QStringLiteral("778 - Rejeição: Informado NCM inexistente"));
    EXPECT_EQ(s.Estado(), TEstadoFiscalVenda::Rejeitado);
    // Made again after a query found nothing: signed again, the answer back to "none".
    s = registro.Assinar(s, QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\a-nfe.xml"));
    EXPECT_EQ(s.Estado(), TEstadoFiscalVenda::Assinado);
    EXPECT_EQ(s.Situacao(), QString::fromUtf8(kSemRespostaSefaz));

    // Not concluded without a settled document.
    {
        persistencia::TransacaoLocal t(principal());
        EXPECT_THROW(registro.Concluir(registro.Ler()), ETransicaoFiscal);
    }
    s = registro.Registrar(s, {QString::fromLatin1(kChave65), s.Arquivo(), QStringLiteral("135240000000001"),
                               QStringLiteral("Uso Denegado : Irregularidade fiscal do destinatario"), 302,
                               true});
    EXPECT_EQ(s.Estado(), TEstadoFiscalVenda::Denegado);
    {
        persistencia::TransacaoLocal t(principal());
        s = registro.Concluir(registro.Ler());
        t.confirmar("concluir");
    }
    EXPECT_EQ(s.Estado(), TEstadoFiscalVenda::Concluida);
    // A concluded sale's document is never written again.
    EXPECT_THROW(registro.Assinar(s, QStringLiteral("C:\\outro.xml")), ETransicaoFiscal);
}

// Two writers read the same state; the second one's write finds the row
// changed: refused, naming what the row holds now, and nothing of it written.
TEST_F(SituacaoFiscalTest, EstadoEsperadoMudouNadaGravado)
{
    const int venda = NovaVenda({{"TIPONF", "NFCE"}});
    TRegistroFiscal registro = Registro(venda);
    TSituacaoFiscal lida = registro.Numerar(registro.Ler(), 1, QString::fromLatin1(kChave65), {});
    lida = registro.Assinar(lida, QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\a-nfe.xml"));
    const TSituacaoFiscal outroProcesso = lida;

    registro.Registrar(lida,
                       {QString::fromLatin1(kChave65), lida.Arquivo(), QStringLiteral("135240000000001"),
                        QStringLiteral("Autorizado o uso da NF-e"), 100, true});
    const QString depois = Colunas(venda);
    try {
        registro.Recusar(outroProcesso, 999, QStringLiteral("999 - Rejeição"));
        ADD_FAILURE() << "written";
    } catch (const ETransicaoFiscal& e) {
        const QString texto = QString::fromUtf8(e.what());
        EXPECT_TRUE(texto.contains(QStringLiteral("foi alterada por outro processo"))) << e.what();
        EXPECT_TRUE(
            texto.contains(QStringLiteral("NFC-e 1 (chave %1) autorizada").arg(QLatin1String(kChave65))))
            << e.what();
    }
    EXPECT_EQ(Colunas(venda), depois);

    // Another process numbered a keyless row first: the second number is not written.
    const int outra = NovaVenda({{"TIPONF", "NFCE"}});
    TRegistroFiscal r2 = Registro(outra);
    const TSituacaoFiscal nenhum = r2.Ler();
    r2.Numerar(nenhum, 1, QString::fromLatin1(kChave65), {});
    EXPECT_THROW(r2.Numerar(nenhum, 2, QStringLiteral("35240511222333000181650010000000021123456780"), {}),
                 ETransicaoFiscal);
    EXPECT_EQ(r2.Ler().Numero(), 1);
}

// What goes with a transition (the stock of a cancellation) is written in its
// transaction: a failure there leaves the row as it was; the row of a
// document the authority number refused goes back to no document; a sale
// without a document takes another kind, one with a document never.
TEST_F(SituacaoFiscalTest, CancelarDevolverEMudarTipo)
{
    const int venda = NovaVenda({{"TIPONF", "PDV"}, {"STATUS", "S"}});
    TRegistroFiscal registro = Registro(venda);
    const QString antes = Colunas(venda);
    {
        persistencia::TransacaoLocal t(principal());
        EXPECT_THROW(registro.Cancelar(registro.Ler(), {QDate(2024, 5, 10), {}, {}, {}},
                                       [](QSqlDatabase) { throw EBancoDados("estoque recusado"); }),
                     EBancoDados);
    }
    EXPECT_EQ(Colunas(venda), antes);
    bool estoque = false;
    {
        persistencia::TransacaoLocal t(principal());
        registro.Cancelar(registro.Ler(), {QDate(2024, 5, 10), QStringLiteral("Cliente desistiu"), {}, {}},
                          [&estoque](QSqlDatabase) { estoque = true; });
        t.confirmar("cancelar");
    }
    EXPECT_TRUE(estoque);
    EXPECT_EQ(registro.Ler().Estado(), TEstadoFiscalVenda::Cancelada);
    EXPECT_THROW(registro.Cancelar(registro.Ler(), {QDate(2024, 5, 10), {}, {}, {}}), ETransicaoFiscal);

    const int nfce = NovaVenda({{"TIPONF", "NFCE"}});
    TRegistroFiscal r = Registro(nfce);
    TSituacaoFiscal s = r.Numerar(r.Ler(), 3, QString::fromLatin1(kChave65), {});
    EXPECT_THROW(r.MudarTipo(s, TTipoDocumento::CFe), ETransicaoFiscal);
    s = r.Assinar(s, QStringLiteral("C:\\a.xml"));
    s = r.Devolver(s, 539,
                   QStringLiteral("539 - Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"));
    EXPECT_EQ(s.Estado(), TEstadoFiscalVenda::Nenhum);
    EXPECT_EQ(s.Numero(), 0);
    EXPECT_EQ(s.Situacao(),
              QStringLiteral("539 - Rejeição: Duplicidade de NF-e com diferença na Chave de Acesso"));
    s = r.MudarTipo(s, TTipoDocumento::CFe);
    EXPECT_EQ(s.Tipo(), TTipoDocumento::CFe);
    EXPECT_EQ(Valor(QStringLiteral("SELECT MODELO FROM VENDAS WHERE CODIGO=?"), {nfce}).toString(),
              QStringLiteral("59"));
}

// A document without answer given up for a contingency one under a new
// number: only from a signed state, never to the same number or key, and
// refused when another process moved the row first.
TEST_F(SituacaoFiscalTest, SubstituirPorOutroNumero)
{
    const QString contingencia = QStringLiteral("35240511222333000181650010000000029123456780");
    const int venda = NovaVenda({{"TIPONF", "NFCE"}});
    TRegistroFiscal r = Registro(venda);
    TSituacaoFiscal s = r.Numerar(r.Ler(), 1, QString::fromLatin1(kChave65), {});
    EXPECT_THROW(r.Substituir(s, 2, contingencia, {}), ETransicaoFiscal) << "never signed: made again instead";
    s = r.Assinar(s, QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\a-nfe.xml"));
    EXPECT_THROW(r.Substituir(s, 1, contingencia, {}), ETransicaoFiscal);
    EXPECT_THROW(r.Substituir(s, 2, QString::fromLatin1(kChave65), {}), ETransicaoFiscal);
    const TSituacaoFiscal lida = s;
    s = r.Recusar(s, 999, QStringLiteral("999 - Rejeição"));
    EXPECT_THROW(r.Substituir(lida, 2, contingencia, {}), ETransicaoFiscal) << "the row moved meanwhile";

    s = r.Substituir(s, 2, contingencia, {});
    EXPECT_EQ(s.Estado(), TEstadoFiscalVenda::Numerado);
    EXPECT_EQ(s.Numero(), 2);
    EXPECT_EQ(s.Chave(), contingencia);
    EXPECT_EQ(s.TipoEmissao(), 9);
    EXPECT_EQ(s.Arquivo(), QString());
    EXPECT_EQ(s.Situacao(), QString::fromUtf8(kSemRespostaSefaz));
    s = r.Assinar(s, QStringLiteral("C:\\LOJAMESTRE\\NFCe\\Geradas\\b-nfe.xml"));
    EXPECT_EQ(s.Estado(), TEstadoFiscalVenda::Contingencia);
    EXPECT_THROW(r.Substituir(s, 3, QStringLiteral("35240511222333000181650010000000039123456780"), {}),
                 ETransicaoFiscal);
}

// Which terminal settles which row: a row of another kind with a pending
// document is refused naming it and what to set up; a row without one fits.
TEST_F(SituacaoFiscalTest, ImpedimentoPeloTipoDaLinha)
{
    const int nfce = NovaVenda({{"TIPONF", "NFCE"},
                                {"NOTAFISCAL", 1},
                                {"NFE_CHAVEACESSO", kChave65},
                                {"NFE_ARQUIVO", "C:\\a.xml"},
                                {"NFE_TRANSMITIDO", "OFFLINE"}});
    const TSituacaoFiscal s = TSituacaoFiscal::Ler(principal(), nfce);
    EXPECT_EQ(s.Impedimento(true, QStringLiteral("NFCE")), QString());
    for (const auto& [fiscal, natureza] : {std::pair{true, "SAT"}, std::pair{false, "NFCE"}}) {
        const QString texto = s.Impedimento(fiscal, QString::fromLatin1(natureza));
        EXPECT_TRUE(texto.startsWith(
            QStringLiteral("Esta venda tem a NFC-e 1 (chave %1) assinada").arg(QLatin1String(kChave65))))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("não está configurado para a NFC-e")));
    }
    const int sat = NovaVenda({{"TIPONF", "SAT"}, {"NFE_LOTE", 9}});
    const QString cfe = TSituacaoFiscal::Ler(principal(), sat).Impedimento(true, QStringLiteral("NFCE"));
    EXPECT_TRUE(cfe.startsWith(QStringLiteral("Esta venda tem o CF-e da sessão 9"))) << cfe.toStdString();
    EXPECT_TRUE(cfe.contains(QStringLiteral("não está configurado para o SAT")));
    EXPECT_EQ(TSituacaoFiscal::Ler(principal(), NovaVenda({{"TIPONF", "SAT"}})).Impedimento(false, {}),
              QString());
    // An open sale whose NFC-e a query found cancelled is told on a terminal of another kind too.
    const int cancelada = NovaVenda({{"TIPONF", "NFCE"},
                                     {"NOTAFISCAL", 2},
                                     {"NFE_CHAVEACESSO", kChave65Contingencia},
                                     {"NFE_ARQUIVO", "C:\\b.xml"},
                                     {"NFE_TRANSMITIDO", "SIM"},
                                     {"NFE_SITUACAOSEFAZ", "CANCELADA"}});
    const TSituacaoFiscal c = TSituacaoFiscal::Ler(principal(), cancelada);
    EXPECT_EQ(c.Impedimento(true, QStringLiteral("NFCE")), QString());
    EXPECT_TRUE(c.Impedimento(true, QStringLiteral("SAT")).contains(QStringLiteral("cancelada")))
        << c.Impedimento(true, QStringLiteral("SAT")).toStdString();

    // The open rows holding a document, by kind and leaving an operator out.
    EXPECT_EQ(VendasAbertasComDocumento(principal(), 1, TTipoDocumento::NFCe).size(), 1u);
    EXPECT_EQ(VendasAbertasComDocumento(principal(), 1, std::nullopt).size(), 2u);
    EXPECT_EQ(VendasAbertasComDocumento(principal(), 1, std::nullopt, 1).size(), 0u);
}

} // namespace
