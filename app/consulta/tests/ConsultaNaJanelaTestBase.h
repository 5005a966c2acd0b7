#pragma once
// The main window on the demo terminal without a fiscal document, offscreen,
// with F2 opening the real consultation: the non-fiscal receipt is noted
// instead of printed, and the window tests of the consultation answer its
// modal windows through `AtenderJanelas`.

#include <functional>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "FConsultaVendas.h"
#include "FDescontoVenda.h"
#include "ManutencaoNFeTestBase.h"
#include "ServicosFiscais.h"
#include "ServicosVenda.h"

namespace consultateste
{

// The fiscal routines with the receipt and the titled slips noted instead of printed.
class CupomAnotado : public TServicosFiscaisNaoImplementado
{
  public:
    using TServicosFiscaisNaoImplementado::TServicosFiscaisNaoImplementado;
    void CupomNaoFiscal(int venda) override { cupons.push_back(venda); }
    void ImprimirComCabecalho(const QString& titulo, const QString& texto) override
    {
        comprovantes.push_back(titulo + QLatin1Char('\n') + texto);
    }
    std::vector<int> cupons;
    // Each slip: its title, a line break, its text.
    std::vector<QString> comprovantes;
};

// One item as the cashier enters it: the code, the weight typed in the quantity window
// (nullptr: none), and the discount given with F11 right after it (nullptr: none), as a
// percentage or as an amount.
struct TItemVenda {
    const char* codigo;
    const char* peso = nullptr;
    const char* desconto = nullptr;
    bool descontoEmValor = false;
};

class TesteConsultaNaJanela : public emitidasteste::TesteManutencao
{
  protected:
    // Opens the cash session and the main window with the consultation's services;
    // `atender` answers the modal windows it knows (true) and leaves the others to
    // the item discount's answer (`Vender`) and to the answers installed before (false).
    void AbrirComConsulta(std::function<bool(QWidget*)> atender)
    {
        Preparar();
        AbrirCaixa();
        Abrir();
        ASSERT_TRUE(janela_->InicioConcluido());
        TContextoPrincipal& ctx = janela_->Contexto();
        ctx.ServicosFiscais = std::make_unique<CupomAnotado>(*ctx.ZURoNFe1);
        janela_->ServicosVenda = std::make_unique<TServicosVendaConsulta>(
            std::make_unique<TServicosVendaNaoImplementado>(), [&ctx] { return ctx.ConexaoPrincipal(); },
            ctx.Configuracao, [&ctx] { return ctx.Agora(); });
        InstalarJanelas();
        auto anterior = respondedor_->outraJanela;
        respondedor_->outraJanela = [this, atender = std::move(atender), anterior](QWidget* modal) {
            if (atender(modal))
                return;
            if (auto* desconto = qobject_cast<TFrmDescontoVenda*>(modal)) {
                QTest::keyClicks(descontoEmValor_ ? desconto->EditDescontoValor : desconto->EditDesconto,
                                 QString::fromLatin1(desconto_));
                QTest::keyClick(desconto, Qt::Key_F5);
            } else {
                anterior(modal);
            }
        };
        mensagens_.clear();
    }

    // AbrirComConsulta where the consultation and its sale detail, once on screen, get these
    // actions.
    void AbrirComConsultaEDetalhe(std::function<void(TFrmConsultaVendas&)> naConsulta,
                                  std::function<void(TFrmMostraVendas&)> noDetalhe)
    {
        AbrirComConsulta([naConsulta, noDetalhe](QWidget* modal) {
            if (auto* consulta = qobject_cast<TFrmConsultaVendas*>(modal))
                QTimer::singleShot(0, consulta, [naConsulta, consulta] { naConsulta(*consulta); });
            else if (auto* detalhe = qobject_cast<TFrmMostraVendas*>(modal))
                QTimer::singleShot(0, detalhe, [noDetalhe, detalhe] { noDetalhe(*detalhe); });
            else
                return false;
            return true;
        });
    }

    // F3, the items (their weights and discounts), F5 paid in cash, or with `pagamentos` when
    // given; the sale's code once concluded (0 otherwise).
    int Vender(const std::vector<TItemVenda>& itens, const char* dinheiro,
               std::vector<janelateste::TPagamentoJanela> pagamentos = {})
    {
        if (!pagamentos.empty())
            respondedor_->pagar = [pagamentos](TFrmPagamento* pagamento) {
                janelateste::Pagar(pagamento, pagamentos);
            };
        std::vector<const char*> quantidades;
        for (const TItemVenda& item : itens)
            quantidades.push_back(item.peso);
        respondedor_->responderQuantidade = janelateste::Quantidades(quantidades);
        respondedor_->dinheiro = QString::fromLatin1(dinheiro);
        Tecla(Qt::Key_F3);
        if (!janela_->Venda().VendaIniciada())
            return 0;
        const int codigo = janela_->CodigoVendaAtual();
        for (const TItemVenda& item : itens) {
            Digitar(QString::fromLatin1(item.codigo));
            if (item.desconto) {
                desconto_ = item.desconto;
                descontoEmValor_ = item.descontoEmValor;
                Tecla(Qt::Key_F11);
            }
        }
        Tecla(Qt::Key_F5);
        respondedor_->responderQuantidade = {};
        respondedor_->pagar = {};
        return janela_->Venda().VendaIniciada() ? 0 : codigo;
    }

  private:
    const char* desconto_ = "";
    bool descontoEmValor_ = false;
};

} // namespace consultateste
