/*
 * Splits a sale's amount into instalments under the shop's credit parameters, writes them to the
 * main database and marks the sale as paid by plan once confirmed. The arithmetic and its limits
 * stand apart from TParcelamentoVenda, which drives one sale: FormShow loads the parameters,
 * BuscarCliente sets the client, GerarParcelas writes the rows, then Confirmar stamps the sale or
 * Cancelar deletes them. The rates a plan was made with are kept on the terminal database as a
 * TPlanoFeito, so the instalments can be worked out again after the parameters change. The two
 * databases share no transaction, so the plan is written first and put back by hand if the
 * instalments fail. Refusals meant for the cashier travel as ERecusaParcelamento.
 */
#include "Parcelamento.h"

#include <QSqlQuery>
#include <QVariant>

#include "Crediario.h"
#include "PersistenciaSql.h"
#include "PontosDeFalha.h"

using persistencia::dinheiro;
using persistencia::executar;
using persistencia::inteiro;
using persistencia::paraBanco;
using persistencia::preparar;
using persistencia::texto;

namespace
{

const QString kContasReceber = QStringLiteral("Contas a Receber");

QString Valor(Money valor)
{
    return QString::fromStdString(valor.FormatBR(2));
}

// The amount of a plan with the increase, then the discount (each kept to four decimals).
Money ComAcrescimoEDesconto(Money valor, const TParametrosCR& parametros)
{
    // The rates are percentages and the discount applies to the amount already increased: 100.00
    // with an increase of 10 and a discount of 5 becomes 110.00, then loses 5.50 and ends at
    // 104.50, not 105.00.
    Money total = valor;
    total += total.MultiplyBy(parametros.ACRESCIMO_PARCELA).DivideBy(100);
    total -= total.MultiplyBy(parametros.DESCONTO_ANTECIPACAO).DivideBy(100);
    return total;
}

} // namespace

// Only the first row of the table counts. When the table is empty the result keeps the values a
// new TParametrosCR starts with, and no error is raised.
TParametrosCR TParametrosCR::Ler(QSqlDatabase principal)
{
    QSqlQuery q(principal);
    q.setForwardOnly(true);
    preparar(q, QStringLiteral("select * from parametroscr"), "PARAMETROSCR");
    executar(q, "PARAMETROSCR");
    TParametrosCR p;
    if (q.next()) {
        p.NUMERO_MAXPARCELAS = inteiro(q.value(QStringLiteral("NUMERO_MAXPARCELAS")));
        p.VALOR_MIN_PARCELA = dinheiro(q.value(QStringLiteral("VALOR_MIN_PARCELA")));
        p.ACRESCIMO_PARCELA = dinheiro(q.value(QStringLiteral("ACRESCIMO_PARCELA")));
        p.DESCONTO_ANTECIPACAO = dinheiro(q.value(QStringLiteral("DESCONTO_ANTECIPACAO")));
        p.INTEVALO_MAX_PARCELAS = inteiro(q.value(QStringLiteral("INTEVALO_MAX_PARCELAS")));
    }
    return p;
}

// The text is kept twice: as UTF-8 in what(), for handlers that know only std::exception, and as
// QString with title and emphasis for showing it to the cashier.
ERecusaParcelamento::ERecusaParcelamento(const QString& texto, const QString& titulo, bool enfatizada)
    : std::runtime_error(texto.toStdString()), Texto(texto), Titulo(titulo), Enfatizada(enfatizada)
{
}

// Pure arithmetic without the shop's limits, which geraparcelas checks. It reads only the two
// rates of the parameters, so the rates of a kept plan are enough to repeat it.
TPlanoParcelas ParcelasDoPlano(Money valor, int quantidade, const TParametrosCR& parametros)
{
    // Guards the division below; a caller that passes 0 has made a programming error, hence no
    // cashier message here.
    if (quantidade < 1)
        throw std::invalid_argument("ParcelasDoPlano: quantidade abaixo de 1");
    TPlanoParcelas plano;
    plano.qt_parc = quantidade;
    plano.tt_nota = ComAcrescimoEDesconto(valor, parametros);
    // Every instalment but the last has this value in whole cents. For 100.00 in 3 it is 33.33;
    // for 200.00 in 3 it is 66.67.
    plano.vlr_parc = plano.tt_nota.DivideBy(quantidade).RoundTo(2);
    // What rounding left over, positive or negative, goes to the last instalment: 100.00 in 3
    // leaves 0.01 and ends with 33.34, while 200.00 in 3 leaves -0.01 and ends with 66.66. With a
    // single instalment the last is also the first.
    plano.vlr_cent = (plano.tt_nota - plano.vlr_parc * quantidade).RoundTo(2);
    for (int k = 1; k <= quantidade; ++k)
        plano.Valores.push_back(k < quantidade ? plano.vlr_parc : plano.vlr_parc + plano.vlr_cent);
    return plano;
}

// Applies the shop's limits around ParcelasDoPlano, throwing a refusal instead of returning a
// partial plan. Nothing is written here, so a refusal leaves both databases as they were.
TPlanoParcelas geraparcelas(Money valor, int quantidade, const TParametrosCR& parametros)
{
    if (quantidade > parametros.NUMERO_MAXPARCELAS)
        throw ERecusaParcelamento(QStringLiteral("O Número Máximo de Parcelas aceitas é de :") +
                                      QString::number(parametros.NUMERO_MAXPARCELAS),
                                  QString(), false);
    // Tested before the plan is computed, so that the cashier gets this message and not the
    // invalid_argument of ParcelasDoPlano.
    if (quantidade < 1)
        throw ERecusaParcelamento(
            QStringLiteral(
                " Quantidades de parcelas abaixo de 1. Não é possivel prosseguir.\r\n\r\nVerique o "
                "cadastro da quantidade máxima de parcelas, em Configurações de Parametros"),
            kContasReceber, true);
    TPlanoParcelas plano = ParcelasDoPlano(valor, quantidade, parametros);
    // A minimum of zero turns the check off. The regular instalment is the one compared, after
    // increase and discount, and one equal to the minimum is accepted.
    if (parametros.VALOR_MIN_PARCELA > Money() && plano.vlr_parc < parametros.VALOR_MIN_PARCELA)
        throw ERecusaParcelamento(
            QStringLiteral("Não atingiu parcela minima exigida pelo sistema. \r\n\r\nParcela minima "
                           "exigida...: R$ ") +
                Valor(parametros.VALOR_MIN_PARCELA) + QStringLiteral("\r\nParcela do cliente.......: R$ ") +
                Valor(plano.vlr_parc),
            kContasReceber, true);
    return plano;
}

// Sums the instalments instead of taking tt_nota, which may carry fractions of a cent: 33.33 with
// an increase of 10 gives 36.6630, but its single instalment, and so this total, is 36.66.
Money TotalParcelado(Money valor, int quantidade, const TParametrosCR& parametros)
{
    Money total;
    for (const Money parcela : ParcelasDoPlano(valor, quantidade, parametros).Valores)
        total += parcela;
    return total;
}

// Fills in the two rates only. The result suits ParcelasDoPlano and TotalParcelado, but not
// geraparcelas, which also reads the limits on count and minimum value.
TParametrosCR TPlanoFeito::Parametros() const
{
    TParametrosCR p;
    p.ACRESCIMO_PARCELA = Acrescimo;
    p.DESCONTO_ANTECIPACAO = Desconto;
    return p;
}

// Runs one statement on the terminal database and commits it before returning, so the caller can
// rely on the data being there. `oque` completes the error text, so it must read on from "Não foi
// possível".
void GravarNoTerminal(QSqlDatabase terminal, const QString& sql,
                      const std::vector<std::pair<QString, QVariant>>& valores, const char* oque)
{
    QSqlDatabase db = persistencia::aberta(terminal);
    persistencia::TransacaoLocal transacao(db);
    // Inside a transaction opened elsewhere, the write would last only if that one were committed
    // later, so it is refused.
    if (!transacao.propria())
        throw EBancoDados(std::string("Não foi possível ") + oque + ": há uma transação aberta.");
    QSqlQuery q(db);
    preparar(q, sql, oque);
    for (const auto& [nome, valor] : valores)
        q.bindValue(nome, valor);
    executar(q, oque);
    transacao.confirmar(oque);
}

// MATCHING (VENDA) keeps one plan per sale: generating again overwrites the earlier one. Within
// this member `Valor` is the amount field, which hides the formatting function of the same name.
void TPlanoFeito::Gravar(QSqlDatabase terminal) const
{
    // The plan must be there before its instalments, whatever happens after.
    GravarNoTerminal(
        terminal,
        QStringLiteral("UPDATE OR INSERT INTO PARCELAMENTOS (VENDA, VALOR, PARCELAS, ACRESCIMO, "
                       "DESCONTO, DATA) VALUES (:VENDA, :VALOR, :PARCELAS, :ACRESCIMO, :DESCONTO, "
                       "CURRENT_TIMESTAMP) MATCHING (VENDA)"),
        {{QStringLiteral(":VENDA"), Venda},
         {QStringLiteral(":VALOR"), paraBanco(Valor)},
         {QStringLiteral(":PARCELAS"), Parcelas},
         {QStringLiteral(":ACRESCIMO"), paraBanco(Acrescimo)},
         {QStringLiteral(":DESCONTO"), paraBanco(Desconto)}},
        "gravar o plano de parcelamento");
}

void TPlanoFeito::Excluir(QSqlDatabase terminal, int venda)
{
    QSqlDatabase db = persistencia::aberta(terminal);
    persistencia::TransacaoLocal transacao(db);
    QSqlQuery q(db);
    preparar(q, QStringLiteral("DELETE FROM PARCELAMENTOS WHERE VENDA=:VENDA"), "excluir o plano de parcelamento");
    q.bindValue(QStringLiteral(":VENDA"), venda);
    executar(q, "excluir o plano de parcelamento");
    transacao.confirmar("excluir o plano de parcelamento");
}

// An empty result means the terminal holds no plan for the sale, which callers must tell apart
// from a plan with zero rates.
std::optional<TPlanoFeito> TPlanoFeito::Ler(QSqlDatabase terminal, int venda)
{
    QSqlQuery q(persistencia::aberta(terminal));
    q.setForwardOnly(true);
    preparar(
        q,
        QStringLiteral("SELECT VALOR, PARCELAS, ACRESCIMO, DESCONTO FROM PARCELAMENTOS WHERE VENDA=:VENDA"),
        "ler o plano de parcelamento");
    q.bindValue(QStringLiteral(":VENDA"), venda);
    executar(q, "ler o plano de parcelamento");
    if (!q.next())
        return std::nullopt;
    TPlanoFeito plano;
    plano.Venda = venda;
    plano.Valor = dinheiro(q.value(0));
    plano.Parcelas = inteiro(q.value(1));
    plano.Acrescimo = dinheiro(q.value(2));
    plano.Desconto = dinheiro(q.value(3));
    return plano;
}

// The kept plan wins over the arguments, because the shop's rates may have changed since it was
// made. Only without one are the caller's amount and count combined with today's rates, and that
// result is not saved.
TPlanoFeito PlanoDaVenda(QSqlDatabase principal, QSqlDatabase terminal, int venda, Money parcelado,
                         int parcelas)
{
    if (std::optional<TPlanoFeito> feito = TPlanoFeito::Ler(terminal, venda))
        return *feito;
    const TParametrosCR atuais = TParametrosCR::Ler(principal);
    TPlanoFeito plano;
    plano.Venda = venda;
    plano.Valor = parcelado;
    plano.Parcelas = parcelas;
    plano.Acrescimo = atuais.ACRESCIMO_PARCELA;
    plano.Desconto = atuais.DESCONTO_ANTECIPACAO;
    return plano;
}

TParcelamentoVenda::TParcelamentoVenda(QSqlDatabase principal, QSqlDatabase terminal, int idVenda, int loja,
                                       Money valorReceber)
    : FIDVenda(idVenda), FValorReceber(valorReceber), FPrincipal(principal), FTerminal(terminal), FLoja(loja)
{
}

// Must run before GerarParcelas, since the constructor reads no parameters. It resets only this
// object's state; instalments already in the database stay there.
void TParcelamentoVenda::FormShow()
{
    Cliente.reset();
    fGerouParcelas = false;
    ParcelasGeradas = 0;
    ClienteGerado = 0;
    Parametros = TParametrosCR::Ler(FPrincipal);
}

std::optional<QString> TParcelamentoVenda::MensagemParcelasExistentes()
{
    QSqlQuery q(FPrincipal);
    q.setForwardOnly(true);
    preparar(q, QStringLiteral("select * from crediario where idvenda = :pid"), "CREDIARIO");
    q.bindValue(QStringLiteral(":pid"), FIDVenda);
    executar(q, "CREDIARIO");
    if (!q.next())
        return std::nullopt;
    const int cliente = inteiro(q.value(QStringLiteral("CLIENTE")));
    // Closes the first result before another query runs on the same connection; the client code
    // has already been copied out.
    q.finish();
    QSqlQuery nome(FPrincipal);
    nome.setForwardOnly(true);
    preparar(nome, QStringLiteral("select nome from cad_clientes where codigo = :pcod"), "CREDIARIO");
    nome.bindValue(QStringLiteral(":pcod"), cliente);
    executar(nome, "CREDIARIO");
    const QString nomeCliente = nome.next() ? texto(nome.value(0)) : QString();
    return QStringLiteral("Já existem Parcelas Registradas para Esta Venda nº ") + QString::number(FIDVenda) +
           QStringLiteral(", Favor Verificar! ") + u'\r' + QString::number(cliente) + QStringLiteral(" / ") +
           nomeCliente;
}

// The previous client is replaced even when the search finds nobody, so a failed search leaves no
// client and both GerarParcelas and Confirmar then refuse.
bool TParcelamentoVenda::BuscarCliente(const QString& codigo)
{
    Cliente = crediario::ClientePorCodigo(FPrincipal, codigo);
    return Cliente.has_value();
}

// Deletes every instalment of the sale, whoever generated it. It opens no transaction itself:
// called from LancarParcelas it belongs to that one, and is undone with it.
void TParcelamentoVenda::Excluir()
{
    QSqlQuery q(FPrincipal);
    preparar(q, QStringLiteral("delete from crediario where idvenda = :idven"), "CREDIARIO");
    q.bindValue(QStringLiteral(":idven"), FIDVenda);
    executar(q, "CREDIARIO");
}

TPlanoParcelas TParcelamentoVenda::GerarParcelas(int quantidade, const QString& comprador)
{
    // Instalments of no client would be owed by nobody.
    if (!Cliente)
        throw ERecusaParcelamento(QStringLiteral("Cliente não Cadastrado"), QString(), false);
    // The limits are checked before anything is written, so a refused count leaves the earlier
    // instalments and their plan in place.
    const TPlanoParcelas plano = geraparcelas(FValorReceber, quantidade, Parametros);

    QSqlQuery venda(FPrincipal);
    venda.setForwardOnly(true);
    preparar(venda, QStringLiteral("select emissao from vendas where codigo = :pid"), "LANCA_PARCELAS");
    venda.bindValue(QStringLiteral(":pid"), FIDVenda);
    executar(venda, "LANCA_PARCELAS");
    const QDate emissao = venda.next() ? venda.value(0).toDate() : QDate();
    venda.finish();
    // One due date, the sale's issue date plus the configured days, is passed for all the
    // instalments: issued on 10 March with 30 days gives 9 April.
    const QDate vencimento = emissao.addDays(Parametros.INTEVALO_MAX_PARCELAS);

    // The plan as made, kept before its instalments: a kill in between leaves a plan without
    // instalments, never instalments without their plan. Should the instalments not be written
    // (the back office refuses one), the sale keeps those generated before, and so the plan they
    // were made by is put back.
    const std::optional<TPlanoFeito> anterior = TPlanoFeito::Ler(FTerminal, FIDVenda);
    TPlanoFeito feito;
    feito.Venda = FIDVenda;
    // The amount before increase and discount is kept, since ParcelasDoPlano applies the rates
    // again; storing tt_nota would charge them twice.
    feito.Valor = FValorReceber;
    feito.Parcelas = plano.qt_parc;
    feito.Acrescimo = Parametros.ACRESCIMO_PARCELA;
    feito.Desconto = Parametros.DESCONTO_ANTECIPACAO;
    feito.Gravar(FTerminal);
    try {
        LancarParcelas(plano, vencimento, comprador);
    } catch (...) {
        // A failure while putting the plan back must not replace the exception being handled, so
        // it is caught here.
        try {
            if (anterior)
                anterior->Gravar(FTerminal);
            else
                TPlanoFeito::Excluir(FTerminal, FIDVenda);
        } catch (const std::exception&) {
            // The refusal is what the cashier must see; the plan left describes no instalment
            // of the sale's count, which the completion's check refuses.
        }
        // The inner handler has ended by now, so this rethrows the error from LancarParcelas.
        throw;
    }
    // Set only after the commit. When generation fails, these fields go on describing the previous
    // instalments, which the database still holds.
    fGerouParcelas = true;
    ParcelasGeradas = plano.qt_parc;
    ClienteGerado = Cliente->mcliente_id;
    CompradorGerado = comprador;
    // Generated, not confirmed: not yet the sale's instalments.
    PontoDeFalha("parcelamento.gerado");
    return plano;
}

void TParcelamentoVenda::LancarParcelas(const TPlanoParcelas& plano, QDate vencimento, const QString& comprador)
{
    // One transaction: the instalments generated before go only with the new ones written.
    persistencia::TransacaoLocal transacao(FPrincipal);
    // Only instalments generated through this object are replaced; on a first generation, rows the
    // sale already had are left alone.
    if (fGerouParcelas)
        Excluir();
    // Instalments generated are the sale's only once confirmed: a stamp of an earlier
    // confirmation goes with them, so that a process killed before this plan's confirmation
    // leaves a sale whose instalments are seen as never confirmed.
    {
        QSqlQuery q(FPrincipal);
        preparar(
            q,
            QStringLiteral("update vendas set formapagto = null where codigo = :codigo and formapagto = 4"),
            "LANCA_PARCELAS");
        q.bindValue(QStringLiteral(":codigo"), FIDVenda);
        executar(q, "LANCA_PARCELAS");
    }
    // Instalments are numbered from 1 while Valores is indexed from 0. An error at any of them
    // leaves before confirmar, so a plan is never committed in part.
    for (int k = 1; k <= plano.qt_parc; ++k) {
        QSqlQuery q(FPrincipal);
        preparar(q,
                 QStringLiteral("execute procedure lanca_parcelas(:EMPRESA, :IDVENDA, :CLIENTE, "
                                ":CREDIARIO_PARCELA, :CREDIARIO_VALOR, :CREDIARIO_VENCIMENTO, "
                                ":CREDIARIO_COMPRADOR)"),
                 "LANCA_PARCELAS");
        q.bindValue(QStringLiteral(":EMPRESA"), FLoja);
        q.bindValue(QStringLiteral(":IDVENDA"), FIDVenda);
        q.bindValue(QStringLiteral(":CLIENTE"), Cliente->mcliente_id);
        q.bindValue(QStringLiteral(":CREDIARIO_PARCELA"), k);
        q.bindValue(QStringLiteral(":CREDIARIO_VALOR"), paraBanco(plano.Valores[k - 1]));
        q.bindValue(QStringLiteral(":CREDIARIO_VENCIMENTO"), QDateTime(vencimento, QTime(0, 0)));
        q.bindValue(QStringLiteral(":CREDIARIO_COMPRADOR"), comprador);
        executar(q, "LANCA_PARCELAS");
    }
    transacao.confirmar("LANCA_PARCELAS");
}

// Tells whether the written instalments still match what is on screen. Rows generated in 3 for one
// client no longer match after another client is looked up or the count becomes 4. The flag comes
// first, so values left from an earlier showing do not count.
bool TParcelamentoVenda::Gerado(int quantidade, const QString& comprador) const
{
    return fGerouParcelas && ParcelasGeradas == quantidade && Cliente &&
           Cliente->mcliente_id == ClienteGerado && comprador == CompradorGerado;
}

// Lists what the database holds for the sale, not what this object remembers; the vector is empty
// when there are no instalments.
std::vector<QSqlRecord> TParcelamentoVenda::Parcelas()
{
    QSqlQuery q(FPrincipal);
    q.setForwardOnly(true);
    preparar(q, QStringLiteral("select * from crediario where idvenda =:idven order by crediario_parcela"),
             "CREDIARIO");
    q.bindValue(QStringLiteral(":idven"), FIDVenda);
    executar(q, "CREDIARIO");
    std::vector<QSqlRecord> linhas;
    while (q.next())
        linhas.push_back(q.record());
    return linhas;
}

// Stamps the sale with the client and form 4, the mark LancarParcelas removes when instalments are
// generated again. The amount recorded is the one before increase and discount.
void TParcelamentoVenda::Confirmar(int vendedor, bool terminalFiscal)
{
    // Without instalments the sale would be recorded as paid by a plan nobody owes; with those of
    // another client, the sale and its debt would name two clients.
    if (!fGerouParcelas || !Cliente || Cliente->mcliente_id != ClienteGerado)
        throw ERecusaParcelamento(QStringLiteral("Gere as parcelas antes de confirmar."), QString(), false);
    QSqlQuery q(FPrincipal);
    preparar(q,
             QStringLiteral("update vendas set valorparcelado = :valor, cliente = :cliente, "
                            "clientecpfcnpj = :documento, vendedor = :vendedor, formapagto = 4") +
                 (terminalFiscal ? QString() : QStringLiteral(", notafiscal = :notafiscal")) +
                 QStringLiteral(" where codigo = :codigo"),
             "Confirmar parcelamento");
    q.bindValue(QStringLiteral(":valor"), paraBanco(FValorReceber));
    q.bindValue(QStringLiteral(":cliente"), Cliente->mcliente_id);
    q.bindValue(QStringLiteral(":documento"), Cliente->mcpf);
    q.bindValue(QStringLiteral(":vendedor"), vendedor);
    // The placeholder exists in the statement only in this case, so the binding follows the same
    // condition. The sale's own code then serves as its note number.
    if (!terminalFiscal)
        q.bindValue(QStringLiteral(":notafiscal"), FIDVenda);
    q.bindValue(QStringLiteral(":codigo"), FIDVenda);
    executar(q, "Confirmar parcelamento");
    // The plan is confirmed; the sale is concluded next, in the payment window.
    PontoDeFalha("parcelamento.confirmado");
}

// Does nothing unless this object generated instalments, so leaving the window does not delete
// rows recorded earlier. The plan on the terminal is not touched.
void TParcelamentoVenda::Cancelar()
{
    if (!fGerouParcelas)
        return;
    // Deleted before the state is cleared: if the deletion throws, the object still knows of its
    // instalments and can be cancelled again.
    Excluir();
    fGerouParcelas = false;
    ParcelasGeradas = 0;
    ClienteGerado = 0;
    CompradorGerado.clear();
}
