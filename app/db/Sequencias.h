#pragma once
// Document number sequences of the terminal database (CONFIGURACAO): the last
// NFC-e and CF-e SAT numbers used by the terminal.
//
// Drawing a number is one atomic UPDATE ... RETURNING, so two terminals (or two
// connections) sharing one terminal database never draw the same number.

#include <QSqlDatabase>

class TSequencias
{
  public:
    explicit TSequencias(QSqlDatabase terminal);

    // NFCE_SEQUENCIA + 1, stored and returned.
    int ProximaSequenciaNFCe() const;
    // SAT_SEQUENCIA + 1, stored and returned.
    int ProximaSequenciaSAT() const;
    // The current NFCE_SEQUENCIA (the last number used), unchanged.
    int SequenciaAtualNFCe() const;

  private:
    int proxima(const char* coluna, const char* operacao) const;

    QSqlDatabase terminal_;
};
