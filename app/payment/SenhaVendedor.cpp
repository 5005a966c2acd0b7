/*
 * Finds a seller by password and answers whether an action is allowed. BuscarVendedorPorSenha
 * clears the TAcessoVendedor it is given, then fills it from the matching row, and Permite later
 * judges single flags of that object. A right that is blank, missing from the table or NULL never
 * equals "S", so each of those states denies.
 */
#include "SenhaVendedor.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "PersistenciaSql.h"

namespace
{

// The column as text; a column the table lacks, or NULL, reads as empty.
QString Coluna(const QSqlRecord& registro, const char* nome)
{
    // indexOf gives -1 for a column the table lacks, which lets a database without one of the
    // rights still be read, with that right denied.
    const int indice = registro.indexOf(QLatin1String(nome));
    return indice < 0 ? QString() : persistencia::texto(registro.value(indice));
}

} // namespace

void TAcessoVendedor::Limpar()
{
    // Permite trims before comparing, so a single space counts as an empty flag.
    const QString espaco = QStringLiteral(" ");
    confirmado = false;
    vvendedor_id = 0;
    // The list holds pointers so that the loop writes to the fields themselves. A text field added
    // to the struct must be added here too, or it would keep the previous seller's value when the
    // object is reused.
    for (QString* campo : {&vvendedor,          &vacesso_adm,         &VACESSO_VENDA,
                           &vacesso_estoque,    &VACESSO_CONTASRECEB, &VACESSO_CAIXA,
                           &VACESSO_CONTASPAG,  &VACESSO_PEDIDOS,     &VACESSO_REAJUSTE,
                           &VACESSO_PARAMETROS, &VACESSO_RELPAG,      &VACESSO_RELRECEB,
                           &VACESSO_RELCAIXA,   &VACESSO_RELCOMIS,    &VACESSO_ESTATISTICAS,
                           &VACESSO_DESBLOQ,    &VFATOR_COMISSAO,     &VACESSO_EXCLUSAO_VENDAS,
                           &VACESSO_DESCONTO,   &VCONFLITO_SENHA,     &VACESSO_PROD,
                           &VACESSO_CLI})
        *campo = espaco;
}

bool TAcessoVendedor::Permite(const QString& flagDaAcao) const
{
    const QString sim = QStringLiteral("S");
    // confirmado guards only the administrator branch. The action's flag counts on its own: with
    // acesso_adm "N" and a flag of "S " the answer is true.
    return (confirmado && vacesso_adm.trimmed() == sim) || flagDaAcao.trimmed() == sim;
}

bool BuscarVendedorPorSenha(QSqlDatabase principal, const QString& senha, TAcessoVendedor& acesso)
{
    // Clearing comes before the query, so a database error that leaves by exception also leaves no
    // rights from an earlier seller.
    acesso.Limpar();
    QSqlQuery query(principal);
    query.setForwardOnly(true);
    persistencia::preparar(
        query, QStringLiteral("select * from vendedores where senha =:psenha order by vendedor_id"),
        "BuscarVendedorPorSenha");
    query.bindValue(QStringLiteral(":psenha"), senha);
    persistencia::executar(query, "BuscarVendedorPorSenha");
    if (!query.next())
        return false;

    const QSqlRecord r = query.record();
    // From here the row replaces the blanks set by Limpar; VACESSO_PROD and VACESSO_CLI keep
    // theirs and therefore deny, except to an administrator.
    acesso.vvendedor_id = persistencia::inteiro(r.value(QStringLiteral("vendedor_id")));
    acesso.vvendedor = Coluna(r, "vendedor");
    acesso.vacesso_adm = Coluna(r, "acesso_adm");
    acesso.VACESSO_VENDA = Coluna(r, "acesso_VENDA");
    acesso.vacesso_estoque = Coluna(r, "acesso_ESTOQUE");
    acesso.VACESSO_CONTASRECEB = Coluna(r, "acesso_CONTASRECEB");
    acesso.VACESSO_CAIXA = Coluna(r, "acesso_CAIXA");
    acesso.VACESSO_CONTASPAG = Coluna(r, "acesso_CONTASPAG");
    acesso.VACESSO_PEDIDOS = Coluna(r, "acesso_PEDIDOS");
    acesso.VACESSO_REAJUSTE = Coluna(r, "acesso_REAJUSTE");
    acesso.VACESSO_PARAMETROS = Coluna(r, "acesso_PARAMETROS");
    acesso.VACESSO_RELPAG = Coluna(r, "acesso_RELPAG");
    acesso.VACESSO_RELRECEB = Coluna(r, "acesso_RELRECEB");
    acesso.VACESSO_RELCAIXA = Coluna(r, "acesso_RELCAIXA");
    acesso.VACESSO_RELCOMIS = Coluna(r, "acesso_RELCOMIS");
    acesso.VACESSO_ESTATISTICAS = Coluna(r, "acesso_ESTATISTICAS");
    acesso.VACESSO_DESBLOQ = Coluna(r, "acesso_DESBLOQ");
    acesso.VFATOR_COMISSAO = Coluna(r, "FATOR_COMISSAO");
    acesso.VACESSO_EXCLUSAO_VENDAS = Coluna(r, "acesso_EXCLUSAO_VENDAS");
    acesso.VACESSO_DESCONTO = Coluna(r, "acesso_DESCONTO");
    acesso.VCONFLITO_SENHA = Coluna(r, "CONFLITO_SENHA");
    // Set only after the whole row has been read, so an exception on the way leaves the seller
    // unconfirmed.
    acesso.confirmado = true;
    return true;
}
