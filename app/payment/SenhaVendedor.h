#pragma once
// The seller behind a password and the access rights the seller holds.
//
// Guarded actions of the checkout (a new sale, the sales consultation, the
// configuration window, price-table edits ...) ask for a seller's password
// first. TAcessoVendedor carries what the password window hands back: whether
// a seller matched, the seller's id and name, and one flag per right, "S" when
// the right is granted. Each caller decides with one flag through Permite.
//
// Plain value type: no shared state. The database lookup runs on the caller's
// thread with the connection given.

#include <QSqlDatabase>
#include <QString>

struct TAcessoVendedor {
    bool confirmado = false;
    int vvendedor_id = 0;
    QString vvendedor;
    QString vacesso_adm;
    QString VACESSO_VENDA;
    QString vacesso_estoque;
    QString VACESSO_CONTASRECEB;
    QString VACESSO_CAIXA;
    QString VACESSO_CONTASPAG;
    QString VACESSO_PEDIDOS;
    QString VACESSO_REAJUSTE;
    QString VACESSO_PARAMETROS;
    QString VACESSO_RELPAG;
    QString VACESSO_RELRECEB;
    QString VACESSO_RELCAIXA;
    QString VACESSO_RELCOMIS;
    QString VACESSO_ESTATISTICAS;
    QString VACESSO_DESBLOQ;
    QString VFATOR_COMISSAO;
    QString VACESSO_EXCLUSAO_VENDAS;
    QString VACESSO_DESCONTO;
    QString VCONFLITO_SENHA;
    QString VACESSO_PROD; // never read from the table
    QString VACESSO_CLI;  // never read from the table

    // The state before a lookup: id 0 and every text a single space (no right).
    void Limpar();

    // The rule every guarded action uses: allowed when a seller matched and is
    // an administrator, or when the action's own flag (one of the fields
    // above) is "S". Flags are compared trimmed (a padded "S " grants) and
    // exactly otherwise (a lower-case "s" denies).
    bool Permite(const QString& flagDaAcao) const;
};

// Looks up the seller whose password is `senha` in VENDEDORES (main database).
// When two sellers share a password the one with the lowest id wins, so the
// answer never depends on the row order. On a match fills `acesso` from the
// row, sets confirmado and returns true; otherwise leaves `acesso` cleared
// (Limpar) and returns false. Database errors raise EZURoException.
bool BuscarVendedorPorSenha(QSqlDatabase principal, const QString& senha, TAcessoVendedor& acesso);
