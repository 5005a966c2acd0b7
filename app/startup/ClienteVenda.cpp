/*
 * Loads the consumer of a sale from CAD_CLIENTES, by code or by document. Both look-ups clear the
 * record first, so nothing of an earlier customer survives, then bind the key and hand the first
 * row found to Preencher. With no row the name stays empty, which is what Encontrado tests.
 */
#include "ClienteVenda.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "AppFuncoes.h"
#include "PersistenciaSql.h"
#include "ZURoValidador.h"

using persistencia::inteiro;
using persistencia::texto;

void TClienteRecord::Limpar()
{
    *this = TClienteRecord{};
}

// Documento and the country are not touched here, so they keep what the look-up set before.
void TClienteRecord::Preencher(const QSqlRecord& linha)
{
    auto campo = [&linha](const char* coluna) { return texto(linha.value(QLatin1String(coluna))).trimmed(); };
    IDCliente = inteiro(linha.value("CODIGO"));
    Nome = campo("NOME");
    Endereco = campo("ENDERECO");
    Numero = campo("NUMERO");
    Complemento = campo("COMPLEMENTO");
    Referencia = campo("REFERENCIA");
    Bairro = campo("BAIRRO");
    IDCidade = inteiro(linha.value("IDCIDADE"));
    Cidade = campo("NOMECIDADE");
    Fone = SomenteNumeros(campo("DDD_FONE") + campo("FONE"));
    IDUF = inteiro(linha.value("CODIGOUF"));
    UF = campo("UF");
    bool ok = false;
    // A CEP without digits does not convert and is stored as 0.
    const int cep = SomenteNumeros(campo("CEP")).toInt(&ok);
    CEP = ok ? cep : 0;
}

void TClienteRecord::GetByID(QSqlDatabase principal, int codigo)
{
    Limpar();
    // A negative code leaves the record blank without querying the database.
    if (codigo < 0)
        return;
    QSqlQuery q(persistencia::aberta(principal));
    q.setForwardOnly(true);
    persistencia::preparar(q, QStringLiteral("SELECT * FROM CAD_CLIENTES WHERE CODIGO=:CODIGO"), "GetByID");
    q.bindValue(QStringLiteral(":CODIGO"), codigo);
    persistencia::executar(q, "GetByID");
    if (q.next())
        Preencher(q.record());
}

void TClienteRecord::GetCliente(QSqlDatabase principal, const QString& documento)
{
    Limpar();
    const QString t = documento.trimmed();
    if (t.isEmpty())
        return;
    // Set before the query, so the typed document remains even when no customer has it.
    Documento = t;
    QSqlQuery q(persistencia::aberta(principal));
    q.setForwardOnly(true);
    persistencia::preparar(q,
                           QStringLiteral("SELECT * FROM CAD_CLIENTES WHERE ((CAD_CLIENTES.CPF_CNPJ = :DOC) "
                                          "or (CAD_CLIENTES.CPF_CNPJ = :DOCFORMATADO))"),
                           "GetCliente");
    q.bindValue(QStringLiteral(":DOC"), t);
    q.bindValue(QStringLiteral(":DOCFORMATADO"), QString::fromStdString(FormatCNPJOrCPF(t.toStdString())));
    persistencia::executar(q, "GetCliente");
    if (q.next())
        Preencher(q.record()); // Documento stays as typed
}
