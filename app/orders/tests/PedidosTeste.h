/*
 * Gives each test its own databases, a context with a fixed clock and a sale ready to be started.
 * Tests act on `venda_` or on an import that fills it, then read the outcome from the main
 * database through Linha, Itens and ContarVendas rather than from the objects. TelaVenda answers
 * whatever the sale asks on the way, so no test waits for a window.
 */
#pragma once
// Fixture of the order tests: the demo databases (main, terminal and
// order-import), an open till, and the sale without a screen, its messages
// and questions noted.

#include <deque>
#include <memory>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "AppGuard.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"
#include "TestDatabases.h"
#include "VendaAtual.h"

namespace pedidosteste
{

struct Mensagem {
    QString texto;
    QString titulo;
    // The default lets questions, and messages that carry no error flag, be noted with the two
    // texts alone.
    bool erro = false;
};

// The sale screen without widgets: every question answered OK, messages
// noted, the payment window paying the whole total in cash.
class TelaVenda : public ITelaVendaAtual
{
  public:
    bool Confirmar(const QString&, const QString&) override { return true; }
    void MostrarMensagem(const QString& m, const QString& t, bool e) override
    {
        mensagens.push_back({m, t, e});
    }
    void HabilitarCodigo(bool) override {}
    void LimparCampo() override {}
    void MostrarInformacao(const QString&) override {}
    void MostrarInstrucao(const QString&) override {}
    void MostrarOperador(const QString&) override {}
    void MostrarUltimaVendaNFCe(const QString&) override {}
    void VendaAlterada() override {}
    void VerificarItemPesado() override {}
    // Received and cash take the same amount, so the payment matches the sale exactly, and true
    // stands for a confirmed window.
    bool MostrarPagamento(int, Money, Money valorVenda, Money, TValoresPagamento& valores) override
    {
        valores.FRecebido = valores.FDinheiro = valorVenda;
        return true;
    }
    void LiberarPagamento() override {}
    std::optional<QString> InformarCPF() override { return std::nullopt; }

    std::vector<Mensagem> mensagens;
};

class TestePedidos : public testing::Test
{
  protected:
    // The order of steps matters: the fiscal services need the context's ZURoNFe1, and the till's
    // row must exist before AbrirMovimento looks for it. The clock stands at 10:30 on the day the
    // till opened at 08:00.
    void SetUp() override
    {
        env_ = std::make_unique<pdvtest::TestEnvironment>();
        contexto_ = std::make_unique<TContextoPrincipal>(
            env_->conexoes(), [] { return QDateTime(QDate(2024, 3, 5), QTime(10, 30)); });
        contexto_->ServicosFiscais = std::make_unique<TServicosFiscaisNaoImplementado>(*contexto_->ZURoNFe1);
        venda_ = std::make_unique<TVendaAtual>(*contexto_, telaVenda_);
        Sql(QStringLiteral("INSERT INTO MOVIMENTO (IDCAIXA, IDOPERADOR, INICIO, STATUS) VALUES (1, 1, "
                           "'2024-03-05 08:00:00', 'ABERTO')"));
        contexto_->AbrirMovimento();
        contexto_->GetInformacoes();
    }

    QSqlDatabase Db()
    {
        QSqlDatabase db = env_->mainDb();
        TConexoes::Abrir(db);
        return db;
    }
    // ASSERT needs a function returning void, and a failure leaves only this function, not the
    // test that called it.
    void Sql(const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(Db());
        ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
        for (const QVariant& v : valores)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << sql.toStdString();
    }
    // Gives the first row, or an empty record when there is none. Reading a value of an empty
    // record yields a null variant, so isNull cannot tell a NULL column from a missing row; tests
    // check the sale's code first.
    QSqlRecord Linha(const QString& sql, const QVariantList& valores = {})
    {
        QSqlQuery q(Db());
        q.prepare(sql);
        for (const QVariant& v : valores)
            q.addBindValue(v);
        q.exec();
        return q.next() ? q.record() : QSqlRecord();
    }
    std::vector<QSqlRecord> Itens(int venda)
    {
        QSqlQuery q(Db());
        q.prepare(QStringLiteral("SELECT * FROM VENDAS_ITENS WHERE CODIGO=? ORDER BY ITEM"));
        q.addBindValue(venda);
        q.exec();
        std::vector<QSqlRecord> itens;
        while (q.next())
            itens.push_back(q.record());
        return itens;
    }
    int ContarVendas() { return Linha(QStringLiteral("SELECT COUNT(*) FROM VENDAS")).value(0).toInt(); }

    // Members are destroyed in reverse order: the sale goes before the screen and context it was
    // built on, and the environment with the connections goes last. Keep the declarations in this
    // order.
    std::unique_ptr<pdvtest::TestEnvironment> env_;
    std::unique_ptr<TContextoPrincipal> contexto_;
    TelaVenda telaVenda_;
    std::unique_ptr<TVendaAtual> venda_;
};

} // namespace pedidosteste
