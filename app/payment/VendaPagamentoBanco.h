#pragma once
// IVendaPagamento over the checkout's databases: the sale row and its
// receivables in the main database, the NFC-e sequence in the terminal
// database. What belongs to the main window (reopening its sale queries, its
// consumer fields, its labels) is handed to the callbacks, which the main
// window sets; an unset callback does nothing.
//
// Each routine runs its own statements on the connections given and raises
// EZURoException on a database error. User-interface thread only.

#include <functional>

#include <QSqlDatabase>
#include <QString>

#include "PagamentoVenda.h"

class TVendaPagamentoBanco : public IVendaPagamento
{
  public:
    // `loja` is the configuration's company (Loja), which the receivables carry.
    TVendaPagamentoBanco(QSqlDatabase principal, QSqlDatabase terminal, int loja);

    std::function<void()> OnReabrirVenda;
    std::function<void(bool)> OnInformouCpf;
    std::function<void(const TClienteCrediario&)> OnClienteCrediario;
    // The credit cleared gave the sale row back the client it had before (LimparPagamentosVenda).
    std::function<void()> OnClienteDevolvido;
    // Receives "Última Venda NFCe: " followed by the current NFC-e number.
    std::function<void(const QString&)> OnUltimaVendaNFCe;

    void ReabrirVenda() override;
    TVendaAberta VendaAberta(int idVenda) override;
    // VALORRECEBIDO, VALORDINHEIRO, TROCO, the card, cheque, store-credit and
    // instalment columns of the sale row := 0; the sale's FIN_CTARECEBER,
    // CREDIARIO and FICHARIO rows deleted, and the client and form their
    // stamp replaced put back (crediario::DevolverClienteAntesDoCredito); all
    // or nothing.
    void LimparPagamentosVenda(int idVenda) override;
    std::optional<TLancamentoExistente> ParcelasDaVenda(int idVenda) override;
    std::optional<TLancamentoExistente> DebitosDaVenda(int idVenda) override;
    // From the sale's CREDIARIO and FICHARIO rows.
    TCrediarioLancado CrediarioLancado(int idVenda) override;
    // TClienteAntesDoCredito::Guardar.
    void GuardarClienteAntesDoCredito(int idVenda) override;
    void DefinirInformouCpf(bool informou) override;
    void CopiarClienteCrediario(const TClienteCrediario& cliente) override;
    void MostrarUltimaVendaNFCe() override;

  private:
    std::optional<TLancamentoExistente> Lancamento(const QString& sql, int idVenda, const char* operacao);

    QSqlDatabase FPrincipal;
    QSqlDatabase FTerminal;
    int FLoja;
};
