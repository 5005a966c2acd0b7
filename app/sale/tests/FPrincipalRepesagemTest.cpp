// Re-weighing an item ("/" twice in the empty code field) through the real
// sale screen offscreen, with the scale played by the emulator program on a
// pseudo-terminal: the weight read is proposed in the quantity window, and the
// item changes only once its new reading is stored.

#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTest>

#include "Balanca.h"
#include "ContextoPrincipal.h"
#include "EmuladorBalanca.h"
#include "FPrincipal.h"
#include "FQuantidade.h"
#include "IniFile.h"
#include "RespondedorVenda.h"

namespace
{

using janelateste::Mensagem;

// One item row as the test compares it.
struct Linha {
    int item = 0;
    double quantidade = 0;
    double total = 0;
    int produto = 0;
    bool operator==(const Linha&) const = default;
};

class FPrincipalRepesagemTest : public janelateste::TesteJanelaPrincipal
{
  protected:
    void SetUp() override
    {
        TesteJanelaPrincipal::SetUp();
        Preparar();
        AbrirCaixa();
        ResponderAVenda(QStringLiteral("0"));
    }

    // The INI file's scale: a Toledo scale on the emulator's port.
    void ConfigurarBalanca(const std::string& porta)
    {
        platform::TIniFile ini(env_->iniPath());
        ini.WriteString("BALANCA", "Modelo", "balToledo");
        ini.WriteString("BALANCA", "Porta", porta);
        ini.WriteString("BALANCA", "Baudrate", "9600");
        ini.WriteString("BALANCA", "TimeOut", "1000");
    }

    // A sale holding the demo's cheese (weighed, read by its short code, so
    // the quantity window took 1,000).
    void VenderQueijo()
    {
        // The checkout's real scale, as the program sets it up.
        Abrir([](TContextoPrincipal& contexto) { contexto.ZURoBAL1 = CriarZURoBAL(); });
        ASSERT_TRUE(janela_->InicioConcluido());
        // A silent scale answers within this time, not the 10 s of a shop.
        janela_->Entrada().SetTempoLeituraBalanca(300);
        mensagens_.clear();
        Tecla(Qt::Key_F3);
        ASSERT_TRUE(janela_->Venda().VendaIniciada());
        Digitar(QStringLiteral("5"));
        ASSERT_EQ(Linhas().size(), 1u);
    }

    std::vector<Linha> Linhas()
    {
        QSqlQuery q(janela_->Contexto().ConexaoPrincipal());
        q.prepare(QStringLiteral(
            "SELECT ITEM, QUANTIDADE, VLR_TOTAL, IDPRODUTO FROM VENDAS_ITENS WHERE CODIGO=? ORDER BY ITEM"));
        q.addBindValue(janela_->CodigoVendaAtual());
        q.exec();
        std::vector<Linha> linhas;
        while (q.next())
            linhas.push_back(
                {q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toInt()});
        return linhas;
    }
};

TEST_F(FPrincipalRepesagemTest, PesoLidoEGuardadoSoQuandoAJanelaConfirma)
{
    const struct {
        const char* nome;
        std::optional<std::string> resposta; // of the scale; none: silent
        bool esc;                            // the quantity window left with Esc
        double quantidade;                   // of the item afterwards
        const char* proposta;                // shown in the quantity window; nullptr: not opened
        const char* mensagem;                // nullptr: none
    } casos[] = {
        {"PesoGuardado", "\\x02001.250\\x03", false, 1.25, "1,250", nullptr},
        {"EscMantemOItem", "\\x02001.250\\x03", true, 1, "1,250", nullptr},
        {"TempoEsgotadoMantemOItem", std::nullopt, false, 1, nullptr, "Peso não foi recebido."},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        EmuladorBalanca emu(caso.resposta ? std::vector<std::string>{"--resposta", *caso.resposta}
                                          : std::vector<std::string>{});
        ConfigurarBalanca(emu.Porta());
        VenderQueijo();
        const std::vector<Linha> antes = Linhas();

        std::optional<QString> proposta;
        respondedor_->responderQuantidade = [&proposta, esc = caso.esc](TFrmQuantidade* janela) {
            proposta = janela->edtquant->text();
            if (esc) {
                QTest::keyClick(janela, Qt::Key_Escape);
                return;
            }
            QTest::keyClick(janela->edtquant, Qt::Key_Return);
            QTest::keyClick(janela->edtvalor, Qt::Key_Return);
        };
        QTest::keyClicks(janela_->EditCodigo, QStringLiteral("//"));
        respondedor_->responderQuantidade = {};

        if (caso.proposta) {
            ASSERT_TRUE(proposta.has_value());
            EXPECT_EQ(proposta->toStdString(), caso.proposta);
        } else {
            EXPECT_FALSE(proposta.has_value());
        }
        if (caso.mensagem) {
            ASSERT_EQ(mensagens_.size(), 1u) << janelateste::Juntar(mensagens_);
            EXPECT_EQ(mensagens_[0].titulo, QStringLiteral("Balança"));
            EXPECT_EQ(mensagens_[0].texto, QString::fromUtf8(caso.mensagem));
        } else {
            EXPECT_TRUE(mensagens_.empty()) << janelateste::Juntar(mensagens_);
        }

        const std::vector<Linha> depois = Linhas();
        ASSERT_EQ(depois.size(), 1u);
        EXPECT_EQ(depois[0].produto, 5);
        EXPECT_DOUBLE_EQ(depois[0].quantidade, caso.quantidade);
        if (caso.quantidade == 1) {
            EXPECT_EQ(depois, antes); // the row exactly as it was
        }
        EXPECT_EQ(janela_->FModeloItens->rowCount(), 1);
        if (!caso.mensagem) {
            EXPECT_TRUE(janela_->EditCodigo->text().isEmpty());
        }

        // The next case on a fresh window and databases.
        janela_.reset();
        env_.reset();
        Preparar();
        AbrirCaixa();
    }
}

} // namespace
