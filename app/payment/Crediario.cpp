/*
 * Handles a sale on store credit: finds the client, records what is owed per item, checks those
 * records against the payment, and can give the sale row its earlier client back. The functions
 * hold no state between calls and share only database rows: VENDAS, FICHARIO and CREDIARIO on the
 * main connection, CLIENTES_ANTES_CREDITO on the terminal's. Order matters: Guardar has to run
 * before Confirmar stamps the sale, because Confirmar overwrites the client without keeping it.
 * Diferencas and Divergencia later compare what was recorded with the amounts paid.
 * DevolverClienteAntesDoCredito undoes the stamp, but only once the sale's debits and instalments
 * are gone.
 */
#include "Crediario.h"

#include <stdexcept>

#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "FinanceiroVenda.h"
#include "Parcelamento.h"
#include "PersistenciaSql.h"
#include "PontosDeFalha.h"
#include "ValorItem.h"

namespace crediario
{

using persistencia::executar;
using persistencia::inteiro;
using persistencia::preparar;
using persistencia::texto;

// Copies every character except the four listed, so spaces and parentheses stay: "(11) 98765-4321"
// becomes "(11) 987654321". A caller that needs a number still has to trim, as ClientePorCodigo
// does for the postal code.
QString Remove(const QString& texto)
{
    // The register keeps documents and phones as typed; the sale row and the
    // fiscal documents need the bare characters, with no blank in front.
    QString limpo;
    limpo.reserve(texto.size());
    for (const QChar c : texto)
        if (c != u',' && c != u'-' && c != u'.' && c != u'/')
            limpo += c;
    return limpo;
}

// Only the weekday is looked at; holidays count as business days. A null date has weekday 0 and
// comes back unchanged through the default case.
QDate ProximoDiaUtil(QDate data)
{
    switch (data.dayOfWeek()) {
    case Qt::Saturday:
        return data.addDays(2);
    case Qt::Sunday:
        return data.addDays(1);
    default:
        return data;
    }
}

QDate Vencimento(QDate hoje)
{
    // The weekend shift comes before the month is added, and the result is not shifted again, so
    // the due date itself may fall on a weekend. Bought on Saturday the 2nd, the purchase moves to
    // Monday the 4th and is due on the 4th of the next month; one made on a weekday 31 January is
    // due on the last day of February.
    return ProximoDiaUtil(hoje).addMonths(1);
}

std::optional<TClienteCrediario> ClientePorCodigo(QSqlDatabase principal, const QString& codigo)
{
    bool numero = false;
    // Empty text, letters and numbers too large for an int all fail the conversion, and the
    // function then returns before touching the database.
    const int valor = codigo.trimmed().toInt(&numero);
    if (!numero)
        return std::nullopt;
    QSqlQuery q(principal);
    q.setForwardOnly(true);
    preparar(q, QStringLiteral("select * from cad_clientes where codigo = :pcod"), "ClientePorCodigo");
    q.bindValue(QStringLiteral(":pcod"), valor);
    executar(q, "ClientePorCodigo");
    if (!q.next())
        return std::nullopt;
    // Reads a column by name from the row q stands on, so it may be used only after next() has
    // succeeded and while q stays on that row.
    auto col = [&q](const char* nome) { return texto(q.value(QLatin1String(nome))); };
    TClienteCrediario c;
    c.mcliente_id = inteiro(q.value(QStringLiteral("codigo")));
    c.cpf_cnpj = col("cpf_cnpj");
    c.mnumero = col("numero");
    c.mbairro = col("bairro");
    c.mcomplemento = col("complemento");
    c.mendereco = col("endereco");
    c.mcpf = Remove(c.cpf_cnpj);
    // Area code and number are joined before cleaning, so "11" and "98765-4321" give
    // "11987654321".
    c.fone = Remove(col("ddd_fone") + col("fone"));
    c.mnomecliente = col("nome");
    c.mcidade = col("nomecidade");
    c.midcidade = inteiro(q.value(QStringLiteral("idcidade")));
    c.muf = col("uf");
    // Kept as a number, so a leading zero is lost: "01310-100" becomes 1310100. Text that is still
    // not a number after cleaning gives 0.
    c.mcep = Remove(col("cep")).trimmed().toInt();
    c.midpais = 1058;
    c.mpais = QStringLiteral("BRASIL");
    return c;
}

namespace
{

// Runs a query that is already prepared and bound, and copies its rows out. The copies stay valid
// after the query moves on or is destroyed, which lets Confirmar write through the same connection
// while it walks the items.
std::vector<QSqlRecord> Linhas(QSqlQuery& q, const char* operacao)
{
    executar(q, operacao);
    std::vector<QSqlRecord> linhas;
    while (q.next())
        linhas.push_back(q.record());
    return linhas;
}

} // namespace

std::vector<QSqlRecord> PesquisarClientes(QSqlDatabase principal, const QString& texto)
{
    QSqlQuery q(principal);
    q.setForwardOnly(true);
    preparar(q,
             QStringLiteral("Select * from cad_clientes where nome like :pnome or endereco like :pend or "
                            "nomecidade like :pcid or fone like :pfone or cpf_cnpj =:pcpf"),
             "PesquisarClientes");
    // An empty text becomes "%" alone, which matches every client that has a value in at least one
    // of the four columns. The document is bound without the wildcard and must match in full.
    const QString inicio = texto + u'%';
    q.bindValue(QStringLiteral(":pnome"), inicio);
    q.bindValue(QStringLiteral(":pend"), inicio);
    q.bindValue(QStringLiteral(":pcid"), inicio);
    q.bindValue(QStringLiteral(":pfone"), inicio);
    q.bindValue(QStringLiteral(":pcpf"), texto);
    return Linhas(q, "PesquisarClientes");
}

std::vector<QSqlRecord> PesquisarClientes(QSqlDatabase principal, TFiltroCliente filtro, const QString& texto)
{
    struct Filtro {
        const char* sql;
        const char* parametro;
        bool inicio; // the text followed by "%"
    };
    // Indexed by the value of TFiltroCliente, so the rows must stay in the order of the
    // enumerators, and a new enumerator needs its row at the same position. Each parametro must be
    // the placeholder written in its own sql.
    static const Filtro filtros[] = {
        {"select * from cad_clientes where nome like :pnome", ":pnome", true},
        {"select * from cad_clientes where cpf_cnpj = :pcpf", ":pcpf", false},
        {"select * from cad_clientes where fone = :pfone", ":pfone", false},
        {"select * from cad_clientes where nomecidade like :pcid", ":pcid", true},
        {"select * from cad_clientes where bairro like :pcid", ":pcid", true},
        {"select * from cad_clientes where uf = :pcid", ":pcid", false},
        {"select * from cad_clientes order by codigo", nullptr, false},
    };
    const Filtro& f = filtros[static_cast<int>(filtro)];
    QSqlQuery q(principal);
    q.setForwardOnly(true);
    preparar(q, QString::fromLatin1(f.sql), "PesquisarClientes");
    // The last filter has no placeholder: the text is ignored and every client is listed by code.
    if (f.parametro)
        q.bindValue(QLatin1String(f.parametro), f.inicio ? texto + u'%' : texto);
    return Linhas(q, "PesquisarClientes");
}

// Works in a fixed order: refuse a sale that already has debits, stamp the sale row, read the
// items, split the store credit among them, then record each debit with its discount. Everything
// goes through `principal`, so the commit at the end covers all of it.
void Confirmar(QSqlDatabase principal, const TDadosCrediario& d)
{
    // One transaction: a failing item leaves neither debits nor the stamp.
    persistencia::TransacaoLocal transacao(principal);

    QSqlQuery existentes(principal);
    existentes.setForwardOnly(true);
    preparar(existentes, QStringLiteral("select count(*) from fichario where idvenda = :pid"),
             "LANCA_DEBITO");
    existentes.bindValue(QStringLiteral(":pid"), d.IDVenda);
    executar(existentes, "LANCA_DEBITO");
    if (existentes.next() && inteiro(existentes.value(0)) > 0)
        throw std::runtime_error("Já existem parcelas lançadas nesta venda.");
    // Closes the count's cursor before the same connection starts writing.
    existentes.finish();

    QSqlQuery venda(principal);
    // The statement has the :notafiscal placeholder only off a fiscal terminal, so the condition
    // here and the one around its bindValue below must stay the same.
    preparar(venda,
             QStringLiteral("update vendas set formapagto = 3, cliente = :cliente, "
                            "clientecpfcnpj = :documento, valorcrediario = :valor") +
                 (d.TerminalFiscal ? QString() : QStringLiteral(", notafiscal = :notafiscal")) +
                 QStringLiteral(" where codigo = :codigo"),
             "LANCA_DEBITO");
    venda.bindValue(QStringLiteral(":cliente"), d.Cliente.mcliente_id);
    venda.bindValue(QStringLiteral(":documento"), d.Cliente.mcpf);
    // Rounded exactly as the amount passed to Parcelas below, so that the stamped value and the
    // sum of the shares are the same figure.
    venda.bindValue(QStringLiteral(":valor"), persistencia::paraBanco(d.Valor.RoundTo(2)));
    if (!d.TerminalFiscal)
        venda.bindValue(QStringLiteral(":notafiscal"), d.IDVenda);
    venda.bindValue(QStringLiteral(":codigo"), d.IDVenda);
    executar(venda, "LANCA_DEBITO");

    // Cancelled items were not sold: the client owes only the others.
    QSqlQuery itens(principal);
    itens.setForwardOnly(true);
    preparar(itens,
             QStringLiteral("select empresa, item, idproduto, quantidade, vlr_unit, vlr_desconto, cfop "
                            "from vendas_itens where codigo = :pid and status <> 'C' order by item, status"),
             "LANCA_DEBITO");
    itens.bindValue(QStringLiteral(":pid"), d.IDVenda);
    const std::vector<QSqlRecord> linhas = Linhas(itens, "LANCA_DEBITO");

    // The client owes what was put on store credit, not the goods: a sale paid in part another
    // way, or with item discounts, owes less than its items' prices. The back office reads one
    // row per item with the item's quantity and unit price, so each item keeps its row and
    // FICHARIO_DESCONTO holds what of it the client does not owe: quantity times price less the
    // item's share of the store credit (the item's discount and the part paid another way). The
    // shares split the store credit in proportion to the items' values as the document takes
    // them (quantity times price to cents, less the discount), so the debits net of their
    // discount add up to VALORCREDIARIO to the cent.
    std::vector<Money> valores;
    // One value is added per row, in row order, so valores[i], partes[i] and linhas[i] all speak
    // of the same item. Skipping a row here would shift the shares onto the wrong items.
    for (const QSqlRecord& item : linhas)
        valores.push_back(ValorItemDocumento(item.value(QStringLiteral("quantidade")).toDouble(),
                                             item.value(QStringLiteral("vlr_unit")).toDouble(),
                                             item.value(QStringLiteral("vlr_desconto")).toDouble(),
                                             inteiro(item.value(QStringLiteral("cfop"))), false)
                              .Liquido());
    const std::vector<Money> partes = Parcelas(d.Valor.RoundTo(2), valores);

    // With items of 2 x 10.00 and 1 x 10.00 and 15.00 on store credit, the shares are 10.00 and
    // 5.00. The debits are recorded at 20.00 and 10.00 with discounts of 10.00 and 5.00, which
    // leaves the client owing 15.00.
    for (std::size_t i = 0; i < linhas.size(); ++i) {
        const QSqlRecord& item = linhas[i];
        const int numeroItem = inteiro(item.value(QStringLiteral("item")));
        const double quantidade = item.value(QStringLiteral("quantidade")).toDouble();
        const double unitario = item.value(QStringLiteral("vlr_unit")).toDouble();
        QSqlQuery debito(principal);
        preparar(
            debito,
            QStringLiteral("execute procedure lanca_debito(:empresa, :idvenda, :item_venda_id, :cliente, "
                           ":codigo, :fichario_quantidade, :fichario_valor, :fichario_comprador, "
                           ":fichario_vencimento, :fichario_datacompra, :fichario_SITUACAO)"),
            "LANCA_DEBITO");
        debito.bindValue(QStringLiteral(":empresa"), inteiro(item.value(QStringLiteral("empresa"))));
        debito.bindValue(QStringLiteral(":idvenda"), d.IDVenda);
        debito.bindValue(QStringLiteral(":item_venda_id"), numeroItem);
        debito.bindValue(QStringLiteral(":cliente"), d.Cliente.mcliente_id);
        debito.bindValue(QStringLiteral(":codigo"),
                         QString::number(inteiro(item.value(QStringLiteral("idproduto")))));
        debito.bindValue(QStringLiteral(":fichario_quantidade"), item.value(QStringLiteral("quantidade")));
        debito.bindValue(QStringLiteral(":fichario_valor"), item.value(QStringLiteral("vlr_unit")));
        debito.bindValue(QStringLiteral(":fichario_comprador"), d.Comprador);
        debito.bindValue(QStringLiteral(":fichario_vencimento"), d.Vencimento);
        debito.bindValue(QStringLiteral(":fichario_datacompra"), d.DataCompra);
        debito.bindValue(QStringLiteral(":fichario_SITUACAO"), QStringLiteral("A"));
        executar(debito, "LANCA_DEBITO");

        QSqlQuery desconto(principal);
        // Finds the debit by sale and item number, so it can only run after lanca_debito has
        // recorded that item.
        preparar(desconto,
                 QStringLiteral("update fichario set fichario_desconto = :desconto "
                                "where idvenda = :idvenda and item_venda_id = :item"),
                 "LANCA_DEBITO");
        // The product is not rounded to cents, so that quantity times price less this discount
        // gives back the share itself: 0.755 at 9.99 is 7.54245, and a share of 7.54 leaves a
        // discount of 0.00245. Where the share was rounded up, the discount comes out slightly
        // negative.
        desconto.bindValue(QStringLiteral(":desconto"),
                           quantidade * unitario - persistencia::paraBanco(partes[i]));
        desconto.bindValue(QStringLiteral(":idvenda"), d.IDVenda);
        desconto.bindValue(QStringLiteral(":item"), numeroItem);
        executar(desconto, "LANCA_DEBITO");
    }
    transacao.confirmar("LANCA_DEBITO");
    // The debits are recorded; the sale is concluded next, by the payment.
    PontoDeFalha("crediario.confirmado");
}

// Rounds each share on its own, then corrects one of them by the difference. Splitting 10.00 over
// three equal values gives 3.33 each, 9.99 in all, and the missing cent makes the first 3.34.
// Splitting 20.00 gives 6.67 each, 20.01 in all, and the first drops to 6.66.
std::vector<Money> Parcelas(Money valor, const std::vector<Money>& valores)
{
    std::vector<Money> partes(valores.size());
    if (valores.empty())
        return partes;
    Money soma;
    std::size_t maior = 0;
    for (std::size_t i = 0; i < valores.size(); ++i) {
        soma += valores[i];
        // The strict comparison keeps the first of equal values, so the same items always put the
        // leftover cents in the same place.
        if (valores[i] > valores[maior])
            maior = i;
    }
    Money repartido;
    // Items worth nothing in total would mean dividing by zero. The split is skipped, repartido
    // stays zero, and the whole amount lands on the item at maior, the first one when all values
    // are zero.
    if (soma > Money()) {
        for (std::size_t i = 0; i < valores.size(); ++i) {
            partes[i] = valor.MultiplyBy(valores[i]).DivideBy(soma).RoundTo(2);
            repartido += partes[i];
        }
    }
    partes[maior] += valor - repartido;
    return partes;
}

namespace
{

// Makes two independent checks, instalments against the plan and debits against the store credit,
// so the text may name both. Only the sale's two amounts are rounded here; the recorded sums are
// compared as they were read, and a difference of one cent is reported.
std::optional<QString> DiferencasLidas(const TCrediarioVenda& lancado, Money parcelado, Money crediario,
                                       const TPlanoFeito& feito)
{
    parcelado = parcelado.RoundTo(2);
    crediario = crediario.RoundTo(2);
    auto reais = [](Money valor) {
        return QStringLiteral("R$ ") + QString::fromStdString(valor.FormatBR(2));
    };
    QStringList diferencas;
    // The plan in `feito` is not read in this branch, which is why Diferencas may pass an empty
    // one. Instalments of 30.00 on a sale with nothing on a plan are reported here, and so is a
    // parcelled amount that has no instalments.
    if (parcelado.IsZero() || lancado.QtdeParcelas == 0) {
        // Nothing on a plan and no instalments agree; one without the other does not.
        if (lancado.Parcelas != parcelado)
            diferencas << QStringLiteral("parcelas lançadas %1, parcelado na venda %2")
                              .arg(reais(lancado.Parcelas), reais(parcelado));
    } else {
        // The plan owes what the instalment window generated and listed for the sale's amount in
        // the count confirmed, with the parameters it was made with: the sum of those
        // instalments, by the very routine that made them. Instalments of a plan made for
        // another amount belong to a sale that has changed since; instalments in another count
        // were split again after the confirmation, whatever they sum to.
        const int confirmadas = feito.Parcelas > 0 ? feito.Parcelas : lancado.QtdeParcelas;
        const Money plano = TotalParcelado(parcelado, confirmadas, feito.Parametros());
        // Tested before the amounts, so a plan confirmed in 5 but recorded in 6 is reported by its
        // counts alone and the sums are not compared as well.
        if (lancado.QtdeParcelas != confirmadas)
            diferencas << QStringLiteral("parcelas lançadas %1 em %2 parcelas, plano da venda %3 (%4 em %5 "
                                         "parcelas)")
                              .arg(reais(lancado.Parcelas))
                              .arg(lancado.QtdeParcelas)
                              .arg(reais(plano), reais(parcelado))
                              .arg(confirmadas);
        else if (lancado.Parcelas != plano || feito.Valor.RoundTo(2) != parcelado)
            diferencas << QStringLiteral("parcelas lançadas %1, plano da venda %2 (%3 em %4 parcelas)")
                              .arg(reais(lancado.Parcelas), reais(plano), reais(parcelado))
                              .arg(confirmadas);
    }
    if (lancado.Debitos != crediario)
        diferencas << QStringLiteral("débitos lançados %1, crediário na venda %2")
                          .arg(reais(lancado.Debitos), reais(crediario));
    if (diferencas.isEmpty())
        return std::nullopt;
    return diferencas.join(QStringLiteral("; "));
}

// Keeps "nothing disagrees" as no value, so the request to clear the payments is built only around
// real differences.
std::optional<QString> Mensagem(const std::optional<QString>& diferencas)
{
    if (!diferencas)
        return std::nullopt;
    return MensagemDivergencia(*diferencas);
}

} // namespace

QString MensagemDivergencia(const QString& diferencas)
{
    return QStringLiteral("O crediário desta venda não confere com o pagamento (") + diferencas +
           QStringLiteral("). Limpe os pagamentos (F11) e receba novamente.");
}

std::optional<QString> Diferencas(QSqlDatabase principal, QSqlDatabase terminal, int idVenda, Money parcelado,
                                  Money crediario)
{
    const TCrediarioVenda lancado = TFinanceiroVenda(principal, 0).CrediarioVenda(idVenda);
    // Nothing on a plan or no instalments needs no plan.
    const bool plano = !parcelado.RoundTo(2).IsZero() && lancado.QtdeParcelas > 0;
    return DiferencasLidas(lancado, parcelado, crediario,
                           plano ? PlanoDaVenda(principal, terminal, idVenda, parcelado, lancado.QtdeParcelas)
                                 : TPlanoFeito());
}

std::optional<QString> Divergencia(QSqlDatabase principal, QSqlDatabase terminal, int idVenda,
                                   Money parcelado, Money crediario)
{
    return Mensagem(Diferencas(principal, terminal, idVenda, parcelado, crediario));
}

// The plan is built from the very amount and count being checked, so those two tests cannot fail
// here. What remains is whether the instalments sum to what these parameters generate, and whether
// the debits match.
std::optional<QString> Divergencia(const TCrediarioVenda& lancado, Money parcelado, Money crediario,
                                   const TParametrosCR& parametros)
{
    TPlanoFeito plano;
    plano.Valor = parcelado;
    plano.Parcelas = lancado.QtdeParcelas;
    plano.Acrescimo = parametros.ACRESCIMO_PARCELA;
    plano.Desconto = parametros.DESCONTO_ANTECIPACAO;
    return Mensagem(DiferencasLidas(lancado, parcelado, crediario, plano));
}

void TClienteAntesDoCredito::Guardar(QSqlDatabase principal, QSqlDatabase terminal, int venda)
{
    QSqlQuery linha(principal);
    linha.setForwardOnly(true);
    preparar(linha,
             QStringLiteral("SELECT CLIENTE, CLIENTECPFCNPJ, FORMAPAGTO FROM VENDAS WHERE CODIGO=:CODIGO"),
             "guardar o cliente antes do crediário");
    linha.bindValue(QStringLiteral(":CODIGO"), venda);
    executar(linha, "guardar o cliente antes do crediário");
    // A sale without a row has nothing to keep; this is not treated as an error.
    if (!linha.next())
        return;
    const int forma = inteiro(linha.value(2));
    // A row already stamped holds the credit's client: what it had before stays kept.
    if (forma == 3 || forma == 4)
        return;
    const int cliente = inteiro(linha.value(0));
    const QString documento = texto(linha.value(1)).trimmed();
    // The three values were copied out above; after finish() the query no longer stands on a row.
    linha.finish();

    // Kept before the stamp, whatever happens after.
    const QVariant nulo(QMetaType(QMetaType::Int));
    // MATCHING (VENDA) updates the row already kept for this sale or inserts the first one, so a
    // repeated call leaves a single row. Client, document and form that are absent are stored as
    // NULL, not as 0 or empty text.
    GravarNoTerminal(
        terminal,
        QStringLiteral("UPDATE OR INSERT INTO CLIENTES_ANTES_CREDITO (VENDA, CLIENTE, DOCUMENTO, FORMAPAGTO, "
                       "DATA) VALUES (:VENDA, :CLIENTE, :DOCUMENTO, :FORMAPAGTO, CURRENT_TIMESTAMP) "
                       "MATCHING (VENDA)"),
        {{QStringLiteral(":VENDA"), venda},
         {QStringLiteral(":CLIENTE"), cliente > 0 ? QVariant(cliente) : nulo},
         {QStringLiteral(":DOCUMENTO"),
          documento.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(documento)},
         {QStringLiteral(":FORMAPAGTO"), forma > 0 ? QVariant(forma) : nulo}},
        "guardar o cliente antes do crediário");
}

// No value means that nothing was ever kept, which differs from a kept row whose fields are all
// empty. DevolverClienteAntesDoCredito treats the two cases differently.
std::optional<TClienteAntesDoCredito> TClienteAntesDoCredito::Ler(QSqlDatabase terminal, int venda)
{
    QSqlQuery q(persistencia::aberta(terminal));
    q.setForwardOnly(true);
    preparar(q,
             QStringLiteral(
                 "SELECT CLIENTE, DOCUMENTO, FORMAPAGTO FROM CLIENTES_ANTES_CREDITO WHERE VENDA=:VENDA"),
             "ler o cliente antes do crediário");
    q.bindValue(QStringLiteral(":VENDA"), venda);
    executar(q, "ler o cliente antes do crediário");
    if (!q.next())
        return std::nullopt;
    TClienteAntesDoCredito antes;
    antes.Cliente = inteiro(q.value(0));
    antes.Documento = texto(q.value(1)).trimmed();
    antes.FormaPagto = inteiro(q.value(2));
    return antes;
}

// One query reads the form, the number of debits, the number of instalments and whether customer 1
// exists, and the rest is decided from that row. Calling it again does no harm: Guardar never
// keeps form 3 or 4, so a restored row fails the form test and the second call returns false.
bool DevolverClienteAntesDoCredito(QSqlDatabase principal, QSqlDatabase terminal, int venda)
{
    const char* const operacao = "devolver o cliente antes do crediário";
    QSqlQuery linha(principal);
    linha.setForwardOnly(true);
    preparar(
        linha,
        QStringLiteral("SELECT FORMAPAGTO, (SELECT COUNT(*) FROM FICHARIO WHERE IDVENDA=:ID1), "
                       "(SELECT COUNT(*) FROM CREDIARIO WHERE IDVENDA=:ID2), "
                       "(SELECT COUNT(*) FROM CAD_CLIENTES WHERE CODIGO=1) FROM VENDAS WHERE CODIGO=:ID3"),
        operacao);
    linha.bindValue(QStringLiteral(":ID1"), venda);
    linha.bindValue(QStringLiteral(":ID2"), venda);
    linha.bindValue(QStringLiteral(":ID3"), venda);
    executar(linha, operacao);
    if (!linha.next())
        return false;
    const int forma = inteiro(linha.value(0));
    // Both counts must be zero: a sale with no debits but 5 instalments left still belongs to the
    // credit's client and keeps its stamp.
    if ((forma != 3 && forma != 4) || inteiro(linha.value(1)) > 0 || inteiro(linha.value(2)) > 0)
        return false;
    // Nothing kept (a stamp made before the client was kept): the sale's as a new sale has it.
    TClienteAntesDoCredito antes;
    // A kept row wins even when it holds no client, so a sale that had none goes back to NULL.
    // Customer 1 is used only when there is no kept row at all.
    if (const std::optional<TClienteAntesDoCredito> guardado = TClienteAntesDoCredito::Ler(terminal, venda))
        antes = *guardado;
    else if (inteiro(linha.value(3)) > 0)
        antes.Cliente = 1;
    // Comes after the last column has been read and before the update on the same connection.
    linha.finish();

    QSqlQuery q(principal);
    preparar(
        q,
        QStringLiteral("UPDATE VENDAS SET CLIENTE=:CLIENTE, CLIENTECPFCNPJ=:DOCUMENTO, FORMAPAGTO=:FORMA "
                       "WHERE CODIGO=:CODIGO"),
        operacao);
    const QVariant nulo(QMetaType(QMetaType::Int));
    // Zero and empty text mean "none" in TClienteAntesDoCredito and are written back as NULL, the
    // reverse of how Guardar stored them.
    q.bindValue(QStringLiteral(":CLIENTE"), antes.Cliente > 0 ? QVariant(antes.Cliente) : nulo);
    q.bindValue(QStringLiteral(":DOCUMENTO"), antes.Documento.isEmpty()
                                                  ? QVariant(QMetaType(QMetaType::QString))
                                                  : QVariant(antes.Documento));
    q.bindValue(QStringLiteral(":FORMA"), antes.FormaPagto > 0 ? QVariant(antes.FormaPagto) : nulo);
    q.bindValue(QStringLiteral(":CODIGO"), venda);
    executar(q, operacao);
    return true;
}

} // namespace crediario
