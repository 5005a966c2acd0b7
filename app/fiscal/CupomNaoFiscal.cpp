/*
 * Lays out a sale's non-fiscal receipt as a list of text lines, reading the database and printing
 * nothing. TCupomNaoFiscal::Linhas loads the sale row and the consumer, then appends the blocks in
 * paper order: header, items, totals, payments, deferred-payment blocks and footer. LinhaItemCupom
 * formats one item on its own, so it can be used for other documents as well. Amounts come from
 * the stored sale rather than from adding up the items, and text from the data loses its printer
 * tags before it joins a line.
 */
#include "CupomNaoFiscal.h"

#include <string>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "AppFuncoes.h"
#include "Cadastros.h"
#include "Configuracao.h"
#include "ImpressoraTexto.h"
#include "PersistenciaSql.h"
#include "TextoRelatorio.h"
#include "ValorItem.h"
#include "ZURoException.h"

using namespace textorelatorio;

namespace
{

Money Valor(const QSqlRecord& r, const char* coluna)
{
    return persistencia::dinheiro(r.value(QLatin1String(coluna)));
}

// Every field read for the receipt is printer-safe: no "<" of the data can
// become a printer tag.
QString Texto(const QSqlRecord& r, const char* coluna)
{
    return SemTagsImpressora(persistencia::texto(r.value(QLatin1String(coluna))));
}

// Decides whether an optional amount gets a line, so zero and negative values are left out of the
// receipt.
bool Positivo(Money valor)
{
    return valor > Money();
}

// "##0.##0" (3 decimals, no thousands separator) or "##0".
QString Quantidade(Money quantidade, bool balanca)
{
    // Wholeness is judged after rounding to three decimals, the most that is printed. So 2.0004
    // prints as a whole 2, 1.5 takes three decimals, and a weighed item keeps three even when it
    // is a round 2.
    const bool inteira = quantidade.RoundTo(3).units() % Money::kScale == 0;
    const int decimais = (balanca || !inteira) ? 3 : 0;
    // FormatBR groups thousands with a point, which is removed to save room in the five-character
    // column: 1.250 becomes 1250.
    return QString::fromStdString(quantidade.FormatBR(decimais)).remove(QLatin1Char('.'));
}

// "###,##0": whole number with thousands separators.
QString Inteiro(Money valor)
{
    return QString::fromStdString(valor.FormatBR(0));
}

// Leaves three lines of room to sign above the rule. Each deferred-payment block ends with its
// own, so a sale with both instalments and store credit asks for two signatures.
void Assinatura(QStringList& linhas)
{
    linhas << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ")
           << Repetir(QLatin1Char('-'), 50) << Direita(QStringLiteral(" ASSINATURA DO CLIENTE:"), 50)
           << QStringLiteral(" ");
}

} // namespace

// One item line, 64 characters wide. The number columns never lose digits:
// when they need more room, the description gives it up. The item's total is
// the figure the sale's total adds (quantity times price to the cent, less the
// discount), so the lines add up to the receipt's total even where the row
// keeps more decimals; the price is the one the document writes, at the
// decimals it is sold at.
QString LinhaItemCupom(const QSqlRecord& item, const char* colunaDescricao, bool cfe)
{
    const bool balanca = Texto(item, "BALANCA").trimmed() == QLatin1String("S");
    const TValorItemDocumento valor =
        ValorItemDocumento(Valor(item, "QUANTIDADE"), Valor(item, "VLR_UNIT"), Valor(item, "VLR_DESCONTO"),
                           persistencia::inteiro(item.value("CFOP")), cfe);
    // The four values together normally take 26 characters: a space, 5 for the quantity, a space,
    // 9 for the price and 10 for the total. The sum is repeated below and must follow any change
    // of width here.
    const QString numeros =
        QStringLiteral(" ") + Esquerda(Quantidade(Valor(item, "QUANTIDADE"), balanca), 5) + QStringLiteral(" ") +
        ColunaValor(QString::fromStdString(TextoPreco(valor.Preco)), 9) + ColunaValor(Dinheiro(valor.Liquido()), 10);
    // Counts characters as code points, as the printed columns do, and gives how far the numbers
    // run past their 26.
    const int excesso = static_cast<int>(numeros.toUcs4().size()) - (1 + 5 + 1 + 9 + 10);
    // The description gives up that excess: numbers taking 28 characters leave it 14 of its 16.
    // The inner qMax keeps it from growing past 16, the outer one from going negative. The full
    // line is 4+1+13+1+16+1+2+26 = 64, and it grows beyond that once the excess passes 16.
    const int largDescricao = qMax(0, 16 - qMax(0, excesso));
    const QString numeroItem = ZerosEsquerda(QString::number(persistencia::inteiro(item.value("ITEM"))), 4);
    return Direita(numeroItem, 4) + QStringLiteral(" ") + Direita(Texto(item, "CODIGOBARRA"), 13) +
           QStringLiteral(" ") + Direita(Texto(item, colunaDescricao), largDescricao) + QStringLiteral(" ") +
           Direita(Texto(item, "UND"), 2) + numeros;
}

TCupomNaoFiscal::TCupomNaoFiscal(QSqlDatabase principal, const TRConfiguracao& configuracao, TRelogio relogio)
    : FPrincipal(std::move(principal)), FConfiguracao(configuracao), FRelogio(std::move(relogio))
{
}

QStringList TCupomNaoFiscal::Linhas(int aNumeroNota) const
{
    const TRConfiguracao& cfg = FConfiguracao;
    const int W = cfg.ColunasCondensado;
    const QString tracos = Repetir(QLatin1Char('-'), W);
    const QString iguais = Repetir(QLatin1Char('='), W);
    // The clock is read once, so the printed date, the hour and the store-credit due date agree
    // even if midnight passes meanwhile. Without a clock function, the system time is used.
    const QDateTime agora = FRelogio ? FRelogio() : QDateTime::currentDateTime();
    auto C = [W](const QString& texto) { return Centralizar(texto, W); };

    QSqlQuery qVenda(FPrincipal);
    persistencia::preparar(qVenda, QStringLiteral("SELECT * FROM VENDAS WHERE CODIGO=:CODIGO"),
                           "ler a venda");
    qVenda.bindValue(QStringLiteral(":CODIGO"), aNumeroNota);
    persistencia::executar(qVenda, "ler a venda");
    if (!qVenda.next())
        throw EZURoException("Venda " + std::to_string(aNumeroNota) + " não encontrada.");
    // A copy of the row, so the columns can be read by name through the rest of the method
    // whatever the query does.
    const QSqlRecord venda = qVenda.record();

    // The consumer: the sale's customer when it has a document.
    int idCliente = 0;
    QString documento;
    QString nome;
    TCadastros cadastros(FPrincipal);
    const int cliente = persistencia::inteiro(venda.value("CLIENTE"));
    if (cliente > 0) {
        // Reduced to digits, so a document field holding just punctuation counts as empty. Then
        // idCliente stays 0, the name is not read and the consumer line is left out.
        documento = SomenteNumeros(cadastros.CampoCliente(cliente, QStringLiteral("CPF_CNPJ")));
        if (!documento.isEmpty()) {
            idCliente = cliente;
            nome = cadastros.CampoCliente(cliente, QStringLiteral("NOME"));
        }
    }

    QStringList linhas;
    // These fields come from the configuration and do not pass through Texto, so their printer
    // tags are removed here.
    linhas << tracos << C(SemTagsImpressora(cfg.RazaoSocial))
           << C(SemTagsImpressora(QStringLiteral("CNPJ: ") + cfg.CNPJ + QStringLiteral(" - IE: ") + cfg.IE))
           << C(SemTagsImpressora(cfg.Endereco + QStringLiteral(" - ") + cfg.Bairro + QStringLiteral(" - ") +
                                  cfg.Cidade + QStringLiteral(" - ") + cfg.UF))
           << tracos;
    linhas << C(QStringLiteral("COMPROVANTE DE VENDA: ") + ZerosEsquerda(QString::number(aNumeroNota), 6));
    linhas << C(QStringLiteral(" Data: ") + Data(agora.date()) + QStringLiteral(" - Hora: ") + Hora(agora));
    if (idCliente > 0) {
        QString consumidor = QStringLiteral("CNPJ/CPF: ") + documento;
        // The name was read through TCadastros, not Texto, so it is cleaned here; the document
        // needs no cleaning, being digits alone.
        if (!nome.isEmpty())
            consumidor += QStringLiteral(" - Nome: ") + SemTagsImpressora(nome);
        linhas << C(consumidor);
    }
    linhas << iguais << C(QStringLiteral("ITEM CODIGO        DESCRICAO        UN  QTDE   VL UNIT  VL TOTAL"))
           << tracos;

    QSqlQuery qItens(FPrincipal);
    // STATUS orders the rows that share an ITEM and filters none out, so each row stored for the
    // sale gets a line.
    persistencia::preparar(
        qItens, QStringLiteral("SELECT * FROM VENDAS_ITENS WHERE CODIGO=:ID ORDER BY ITEM, STATUS"),
        "ler os itens da venda");
    qItens.bindValue(QStringLiteral(":ID"), aNumeroNota);
    persistencia::executar(qItens, "ler os itens da venda");
    // The cfe argument keeps its default of false, so the items are valued as a receipt's, without
    // the CF-e rule for fuel.
    while (qItens.next())
        linhas << C(LinhaItemCupom(qItens.record(), "DESCRICAO").trimmed());

    const Money acrescimo = Valor(venda, "VALORACRESCIMO");
    const Money desconto = Valor(venda, "VLR_DESCONTO");
    const Money dinheiro = Valor(venda, "VALORDINHEIRO");
    const Money debito = Valor(venda, "VALORCARTAODEBITO");
    const Money credito = Valor(venda, "VALORCARTAOCREDITO");
    const Money crediario = Valor(venda, "VALORCREDIARIO");
    const Money parcelado = Valor(venda, "VALORPARCELADO");
    const Money troco = Valor(venda, "TROCO");

    linhas << tracos;
    linhas << LinhaValor(QStringLiteral(" QTDE. TOTAL DE ITENS:"), 54, Inteiro(Valor(venda, "QTDE_PRODUTOS")),
                         8);
    linhas << LinhaValor(QStringLiteral(" VALOR TOTAL R$:"), 54, Dinheiro(Valor(venda, "VALOR_PRODUTOS")), 8);
    if (Positivo(acrescimo))
        linhas << LinhaValor(QStringLiteral(" ACRÉSCIMOS (") + Texto(venda, "NATUREZAACRESCIMO").left(40) +
                                 QStringLiteral("): "),
                             54, Dinheiro(acrescimo), 8);
    if (Positivo(desconto))
        linhas << LinhaValor(QStringLiteral(" DESCONTOS:"), 54, Dinheiro(desconto), 8);
    linhas << LinhaValor(QStringLiteral(" VALOR A PAGAR R$:"), 54, Dinheiro(Valor(venda, "TOTAL_NF")), 8);

    // This heading depends on cash, cards and change. Store credit and instalments do not bring it
    // in, as they have a heading of their own in cabecalhoPrazo.
    if (Positivo(dinheiro) || Positivo(debito) || Positivo(credito) || Positivo(troco))
        linhas << tracos
               << Direita(QStringLiteral(" FORMA PAGAMENTO:"), 20) +
                      Esquerda(QStringLiteral("VALOR PAGO:"), 43);
    // The order of this table is the order on paper. The change sits last and goes through the
    // same filter, so it appears when it is above zero. The accented labels are plain char
    // strings, hence fromUtf8 below.
    const std::pair<const char*, Money> pagamentos[] = {
        {" Dinheiro", dinheiro},   {" Cartão Débito", debito}, {" Cartão Crédito", credito},
        {" Crediário", crediario}, {" Parcelas", parcelado},   {" Troco R$:", troco},
    };
    for (const auto& [rotulo, valor] : pagamentos)
        if (Positivo(valor))
            linhas << LinhaValor(QString::fromUtf8(rotulo), 54, Dinheiro(valor), 8);

    // An empty name, which a blank one becomes after trimming, suppresses both deferred-payment
    // blocks below, signatures included.
    const QString formaPagamento = SemTagsImpressora(
        cadastros.NomeFormaPagamento(persistencia::inteiro(venda.value("FORMAPAGTO"))).trimmed());
    // Shared by the two deferred blocks. It appends straight to linhas, so it must be called
    // before the block's own lines are added.
    auto cabecalhoPrazo = [&](Money valor) {
        linhas << tracos
               << Direita(QStringLiteral(" FORMA DE PAGAMENTO:"), 23) +
                      Esquerda(QStringLiteral("VALOR A PAGAR:"), 40)
               << LinhaValor(formaPagamento, 53, Dinheiro(valor), 8) + QStringLiteral("  ") << tracos;
    };
    if (!formaPagamento.isEmpty() && Positivo(parcelado)) {
        cabecalhoPrazo(parcelado);
        linhas << Direita(QStringLiteral(" PARCELAS:        VENCIMENTO:          VALOR:"), W);
        QSqlQuery qParcelas(FPrincipal);
        // The instalments are printed as they are stored, one line per row with its own due date
        // and amount. Nothing here compares their sum with VALORPARCELADO, which the heading
        // shows.
        persistencia::preparar(
            qParcelas,
            QStringLiteral("select * from crediario where idvenda = :idven order by CREDIARIO_PARCELA"),
            "ler as parcelas da venda");
        qParcelas.bindValue(QStringLiteral(":idven"), aNumeroNota);
        persistencia::executar(qParcelas, "ler as parcelas da venda");
        while (qParcelas.next()) {
            const QSqlRecord p = qParcelas.record();
            linhas << QStringLiteral(" ") + Direita(Texto(p, "CREDIARIO_PARCELA"), 12) +
                          QStringLiteral("    ") +
                          Direita(Data(p.value("CREDIARIO_VENCIMENTO").toDate()), 10) +
                          QStringLiteral("      ") + ColunaValor(Dinheiro(Valor(p, "CREDIARIO_VALOR")), 10);
        }
        Assinatura(linhas);
    }
    // No rows are read for store credit: its single line is made from the sale's amount and a date
    // one calendar month after printing. QDate::addMonths falls back to the last day of a shorter
    // month, so 31 January gives the end of February.
    if (!formaPagamento.isEmpty() && Positivo(crediario)) {
        cabecalhoPrazo(crediario);
        linhas << Direita(QStringLiteral(" CREDIARIO:        VENCIMENTO:          VALOR:"), W);
        linhas << QStringLiteral(" ") + Direita(QStringLiteral("30 Dias"), 12) + QStringLiteral("    ") +
                      Direita(Data(agora.date().addMonths(1)), 10) + QStringLiteral("      ") +
                      ColunaValor(Dinheiro(crediario), 10);
        Assinatura(linhas);
    }

    // The shop, till and operator come from the configuration in use, not from the sale row, so a
    // reprint bears those of the till that prints it.
    linhas << tracos
           << QStringLiteral(" LOJA: ") + ZerosEsquerda(QString::number(cfg.Loja), 3) +
                  QStringLiteral(" - CAIXA: ") + ZerosEsquerda(QString::number(cfg.TerminalPDV), 3) +
                  QStringLiteral(" - OPERADOR(A): ") + SemTagsImpressora(cfg.OperadorNome);
    linhas << iguais << QStringLiteral(" LOJA SOFTWARE ") << QStringLiteral(" Desenvolvedor ") << iguais
           << QStringLiteral(" ") << QStringLiteral(" ") << QStringLiteral(" ");
    return linhas;
}
