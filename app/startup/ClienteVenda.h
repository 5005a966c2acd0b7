#pragma once
// The consumer of the sale on screen (mCliente of the sale screen): the
// CAD_CLIENTES row found by its code or by the CPF/CNPJ typed at F9, plus the
// document as typed. The fiscal documents take the consumer's document, name
// and address from it; the completion writes it into the sale row.
//
// Plain value type; the look-ups run on the caller's thread with the
// connection given and raise EBancoDados on a database error.

#include <QSqlDatabase>
#include <QString>

class QSqlRecord;

struct TClienteRecord {
    int IDCliente = 0; // CODIGO; 0 when no customer row was found
    QString Documento; // the document as typed (never read from the table)
    QString Nome;
    QString Endereco;
    QString Numero;
    QString Complemento;
    QString Referencia;
    QString Bairro;
    int IDCidade = 0;
    QString Cidade;
    QString Fone; // the digits of DDD_FONE and FONE joined: "(11)" + "3333-4444" -> "1133334444"
    int IDUF = 0;
    QString UF;
    int CEP = 0; // the digits of CEP as a number: "01310-100" -> 1310100
    int IDPais = 1058;
    QString Pais = QStringLiteral("BRASIL");

    // Every number 0, every text empty, Brazil as the country.
    void Limpar();
    // Clears, then loads the customer with that CODIGO (codes from 0).
    void GetByID(QSqlDatabase principal, int codigo);
    // Clears; for a non-empty document sets Documento to it (trimmed) and
    // loads the customer whose CPF_CNPJ is that text either as typed or in
    // its printed form ("11144477735" also finds "111.444.777-35"). Both
    // values are bound as parameters.
    void GetCliente(QSqlDatabase principal, const QString& documento);
    // A customer row was found (its name is not empty).
    bool Encontrado() const { return !Nome.isEmpty(); }

  private:
    void Preencher(const QSqlRecord& linha);
};
