#pragma once
// The money side of a concluded sale in the main database: its receivables
// (FIN_CTARECEBER), its cash-book lines (CTRL_CAIXA), and what the client
// owes for it on the back office's books: instalments (CREDIARIO) and
// store-credit debits (FICHARIO).
//
// Receivables carry the company (the INI file's EMPRESA, the configuration's
// Loja), which the totals and the deletion filter by.

#include <QDate>
#include <QSqlDatabase>
#include <QString>

#include "Money.h"
#include "PersistenciaSql.h"

// What a sale left on the client's account, each sum to cents.
struct TCrediarioVenda {
    int QtdeParcelas = 0;
    Money Parcelas; // CREDIARIO_VALOR summed
    int QtdeDebitos = 0;
    // FICHARIO_QUANTIDADE times FICHARIO_VALOR less FICHARIO_DESCONTO, summed: the debit net of
    // the item's discount and of the share paid another way.
    Money Debitos;
};

class TFinanceiroVenda
{
  public:
    TFinanceiroVenda(QSqlDatabase principal, int loja,
                     persistencia::Relogio relogio = persistencia::relogioDoSistema());

    // Inserts one receivable of the sale, dated today. CLIENTE is written only
    // for a customer above 0, NOTAFISCAL only for a number above 0, and
    // FORMA_PAGTO (always 1) only when payment form 1 exists.
    // HISTORICO: "ORIGEM: " origin "| CÓDIGO DA VENDA: " sale code.
    void InserirContaReceber(int codigoVenda, int notaFiscal, int cliente, int terminal, int operador,
                             const QDate& vencimento, Money valor, const QString& prazo,
                             const QString& origem, const QString& especie, const QString& quitado,
                             int bandeiraCartao);
    // Completes every receivable of the sale with operator, terminal, fiscal
    // number and series, and the customer when above 0 (nothing for code 0).
    void AtualizarContaReceberVenda(int codigoVenda, int cliente, int operador, int terminal, int notaFiscal,
                                    const QString& serie);
    // Sum of the sale's receivables of this company; 0 for a code below 1.
    Money TotalContaReceberVenda(int codigoVenda) const;
    // Deletes the sale's receivables of this company (codes from 1).
    void ExcluirContasReceberVenda(int codigoVenda);
    // The sale's instalments and store-credit debits.
    TCrediarioVenda CrediarioVenda(int codigoVenda) const;
    // Deletes the sale's instalments and store-credit debits.
    void ExcluirCrediarioVenda(int codigoVenda);
    // Deletes the sale's instalments that no confirmation made the sale's: those of a plan
    // generated and never confirmed (the sale row not stamped with payment form 4 and their
    // client). True when any was deleted.
    bool ExcluirParcelasNaoConfirmadas(int codigoVenda);
    // Inserts one cash-book line of the sale, dated today: the amount goes to
    // VLR_CREDITO for direction "CREDITO" and to VLR_DEBITO for "DEBITO"; the
    // other column stays NULL. HISTORICO: "ORIGEM: " origin " | CÓDIGO DA
    // VENDA: " sale code " | TIPO DE MOVIMENTACAO: " movement kind.
    void InserirControleCaixa(int codigoVenda, int terminal, int operador, Money valor, const QString& origem,
                              const QString& direcao, const QString& tipoMovimento, const QString& especie,
                              int bandeiraCartao);

  private:
    QSqlDatabase principal_;
    int loja_;
    persistencia::Relogio relogio_;
};
