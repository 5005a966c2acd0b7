#pragma once
// The cash session of a terminal (MOVIMENTO) with its cash-ins (REFORCO) and
// cash-outs (RETIRADA), in the main database.

#include <string>

#include <QSqlDatabase>
#include <QString>

#include "Money.h"
#include "PersistenciaSql.h"
#include "ZURoException.h"

// Refusal of AtualizarMovimento without a known mode; shown titled "Problema"
// with the error look before the action is abandoned.
class EMovimentoCaixa : public EZURoException
{
  public:
    explicit EMovimentoCaixa(const std::string& mensagem) : EZURoException(mensagem) {}
    static constexpr const char* Titulo = "Problema";
};

class TCaixaMovimento
{
  public:
    explicit TCaixaMovimento(QSqlDatabase principal,
                             persistencia::Relogio relogio = persistencia::relogioDoSistema());

    // Opens a session of the terminal for the operator, started now; returns
    // its ID.
    int AbrirMovimento(int terminal, int operador);
    // Mode "OPERADOR" sets the session's operator; "FECHADO" sets it, closes
    // the session and stamps FECHAMENTO with now. Any other mode raises
    // EMovimentoCaixa "Problema ao atualizar movimentação.".
    void AtualizarMovimento(int idMovimento, int operador, const QString& modo);
    // Records a cash-in of the session, dated now.
    void InserirReforco(int idMovimento, int terminal, int operador, Money valor,
                        const QString& nomeOperador);
    // Records a cash-out of the session with its reason, dated now.
    void InserirRetirada(int idMovimento, int terminal, int operador, Money valor,
                         const QString& nomeOperador, const QString& motivo);
    // Sum of the session's cash-ins of that terminal, whoever made them (0
    // without any): the cash the drawer was given.
    Money TotalReforcoMovimento(int idMovimento, int terminal) const;

  private:
    QSqlDatabase principal_;
    persistencia::Relogio relogio_;
};
