/*
 * Keeps two copies of each listed product row, one as read and one with the seller's edits, and
 * turns their difference into database writes. Procurar fills the rows, Valor reads the edited
 * copy, and Editar changes it after IniciarEdicao has made that row the single one in edit. Gravar
 * compares the copies, checks the seller's right and writes product, audit and promotion discount
 * in one transaction. Descartar copies the stored values back instead. FEmEdicao links these
 * steps: it holds an index into FLinhas, so it must be cleared before the list is replaced.
 */
#include "TabelaPrecos.h"

#include <QSqlQuery>
#include <QStringList>

#include "PersistenciaSql.h"
#include "QuantidadeItem.h"
#include "ZURoNumbers.h"

using namespace persistencia;

namespace
{

// The columns a seller may change, in the order their audit texts are written.
struct TAuditoria {
    const char* campo;
    const char* historico; // empty: no audit text of its own
    const char* mascara;
};
// Gravar looks for changes in these fields alone. A column marked Editavel in ColunasTabelaPrecos
// but absent here would change on screen and never be stored.
constexpr TAuditoria kAlteraveis[] = {
    {"ESTOQUESALDO", "Alterou o Saldo do Estoque de :", "#0.000"},
    // A price names every decimal it is stored with (the column shows them too): "R$ 7,985".
    {"PRC_VENDA", "Alterou o Preco de Venda de :", "R$ #0.00##"},
    {"PROMOCAO", "Alterou o Preco Promocional de :", "R$ #0.00##"},
    {"IDNCM", "", ""},
    {"IDCEST", "", ""},
};

bool Numerico(const QString& campo)
{
    return campo == QLatin1String("ESTOQUESALDO") || campo == QLatin1String("PRC_VENDA") ||
           campo == QLatin1String("PROMOCAO");
}

// Numbers are compared as Money, so 5 and 5.000 are equal; other fields are compared as text
// without outer spaces.
bool Igual(const QVariant& a, const QVariant& b, bool numerico)
{
    if (numerico) {
        return dinheiro(a) == dinheiro(b);
    }
    return texto(a).trimmed() == texto(b).trimmed();
}

QString Formatar(const QVariant& valor, const char* mascara)
{
    return QString::fromStdString(FormatDecimalComma(dinheiro(valor).ToDouble(), mascara));
}

} // namespace

const std::vector<TColunaTabelaPrecos>& ColunasTabelaPrecos()
{
    // The position in this list is the column index that Valor and Editar receive, so reordering
    // it changes what an index means.
    static const std::vector<TColunaTabelaPrecos> colunas{
        {"REFERENCIA", "Referência", false},
        {"DESCRICAO", "Descrição do Produto", false},
        {"ESTOQUESALDO", "Saldo Estoque", true, 3},
        {"PRC_VENDA", "Preço Venda", true, 2},
        {"PROMOCAO", "Pr.Promocional", true, 2},
        {"DT_ULTIMA_COMPRA", "Última Compra", false},
        {"DT_ULTIMA_VENDA", "Última Venda", false},
        {"DESCONTO_MAXIMO", "Desconto Máximo", false},
        {"PRC_CUSTO", "Pr.Custo", false},
        {"IDNCM", "NCM", true},
        {"IDCEST", "CEST", true},
    };
    return colunas;
}

TTabelaPrecos::TTabelaPrecos(QSqlDatabase principal, TPedirSenha pedirSenha,
                             std::function<QDateTime()> relogio)
    : FPrincipal(std::move(principal)), FPedirSenha(std::move(pedirSenha)),
      FRelogio(relogio ? std::move(relogio) : relogioDoSistema())
{
}

void TTabelaPrecos::Procurar(TFiltroProduto filtro, const QString& texto)
{
    // Must run before the clear: Descartar uses the index in FEmEdicao to reach into FLinhas.
    Descartar();
    FLinhas.clear();
    for (const QSqlRecord& r :
         BuscarProdutos(FPrincipal, MontarConsultaProdutos(TListaProdutos::TabelaPrecos, filtro, texto))) {
        FLinhas.push_back({r, r});
    }
}

QVariant TTabelaPrecos::Valor(int linha, int coluna) const
{
    if (linha < 0 || linha >= Linhas() || coluna < 0 ||
        coluna >= static_cast<int>(ColunasTabelaPrecos().size())) {
        return {};
    }
    return FLinhas[static_cast<std::size_t>(linha)].Atual.value(
        QString::fromLatin1(ColunasTabelaPrecos()[static_cast<std::size_t>(coluna)].Campo));
}

// The row index is not checked here, nor in Codigo, so the caller must pass 0 to Linhas()-1.
bool TTabelaPrecos::SemNCM(int linha) const
{
    return texto(FLinhas[static_cast<std::size_t>(linha)].Atual.value("IDNCM")).trimmed().isEmpty();
}

int TTabelaPrecos::Codigo(int linha) const
{
    return inteiro(FLinhas[static_cast<std::size_t>(linha)].Gravado.value("CODIGO"));
}

void TTabelaPrecos::IniciarEdicao(int linha)
{
    if (FEmEdicao == linha) {
        return;
    }
    // Tests whether the optional holds a row, not the row's number, so row 0 counts as in edit.
    if (FEmEdicao) {
        Gravar();
    }
    FEmEdicao = linha;
    // Starts from a new access record, so that the rights of the seller who edited the previous
    // row do not carry over to this one.
    FAcesso = TAcessoVendedor();
    FAcesso.Limpar();
    if (FPedirSenha) {
        FAcesso = FPedirSenha();
    }
}

bool TTabelaPrecos::Editar(int linha, int coluna, const QString& valor)
{
    if (linha < 0 || linha >= Linhas() || coluna < 0 ||
        coluna >= static_cast<int>(ColunasTabelaPrecos().size())) {
        return false;
    }
    const TColunaTabelaPrecos& c = ColunasTabelaPrecos()[static_cast<std::size_t>(coluna)];
    if (!c.Editavel) {
        return false;
    }
    const QString campo = QString::fromLatin1(c.Campo);
    QVariant novo;
    if (Numerico(campo)) {
        Money numero;
        if (!LerDecimal(valor, numero)) {
            return false;
        }
        novo = numero.ToDouble();
    } else {
        novo = valor.trimmed();
    }
    // This reference outlives the IniciarEdicao call below because posting or discarding a row
    // changes it in place and never resizes FLinhas.
    QSqlRecord& atual = FLinhas[static_cast<std::size_t>(linha)].Atual;
    if (Igual(atual.value(campo), novo, Numerico(campo))) {
        return true;
    }
    // May post another row first. The right to change this one is not tested here but in Gravar.
    IniciarEdicao(linha);
    atual.setValue(campo, novo);
    return true;
}

void TTabelaPrecos::Descartar()
{
    if (FEmEdicao) {
        TLinha& l = FLinhas[static_cast<std::size_t>(*FEmEdicao)];
        l.Atual = l.Gravado;
    }
    FEmEdicao.reset();
}

TTabelaPrecos::TGravacao TTabelaPrecos::Gravar()
{
    if (!FEmEdicao) {
        return TGravacao::Nada;
    }
    TLinha& linha = FLinhas[static_cast<std::size_t>(*FEmEdicao)];
    std::vector<const TAuditoria*> alterados;
    // Compares with the stored values, not with each edit: stock taken from 5 to 3 and back to 5
    // counts as unchanged.
    for (const TAuditoria& a : kAlteraveis) {
        const QString campo = QString::fromLatin1(a.campo);
        if (!Igual(linha.Gravado.value(campo), linha.Atual.value(campo), Numerico(campo))) {
            alterados.push_back(&a);
        }
    }
    if (alterados.empty()) {
        FEmEdicao.reset();
        return TGravacao::Nada;
    }
    // Reached only when something really changed, so a row without changes ends as Nada whatever
    // the seller's rights.
    if (!FAcesso.Permite(FAcesso.vacesso_estoque)) {
        Descartar();
        return TGravacao::Recusado;
    }

    const int codigo = inteiro(linha.Gravado.value("CODIGO"));
    TransacaoLocal transacao(FPrincipal);

    QStringList atribuicoes;
    for (const TAuditoria* a : alterados) {
        // Both markers take the same name, giving for example PRC_VENDA=:PRC_VENDA; the names come
        // from kAlteraveis, never from typed text.
        atribuicoes << QStringLiteral("%1=:%1").arg(QString::fromLatin1(a->campo));
    }
    QSqlQuery u(aberta(FPrincipal));
    preparar(u, "UPDATE CAD_PRODUTOS SET " + atribuicoes.join(", ") + " WHERE CODIGO=:CODIGO",
             "TabelaPrecos");
    for (const TAuditoria* a : alterados) {
        const QString campo = QString::fromLatin1(a->campo);
        u.bindValue(":" + campo, linha.Atual.value(campo));
    }
    u.bindValue(":CODIGO", codigo);
    executar(u, "TabelaPrecos");

    QStringList historicos;
    for (const TAuditoria* a : alterados) {
        if (*a->historico) {
            const QString campo = QString::fromLatin1(a->campo);
            historicos << QString::fromUtf8(a->historico) + Formatar(linha.Gravado.value(campo), a->mascara) +
                              QStringLiteral("  Para : ") + Formatar(linha.Atual.value(campo), a->mascara);
        }
    }
    if (historicos.isEmpty()) {
        historicos << QString(""); // NCM or CEST only: the change is still recorded
    }
    QSqlQuery s(aberta(FPrincipal));
    preparar(s,
             "insert into sentinela(data,vendedor_id,historico,produto_id) "
             "values(:pdata,:pvendedor_id,:phistorico,:pproduto_id)",
             "TabelaPrecos");
    for (const QString& historico : historicos) {
        // The audit date is stored at midnight, without the time of day.
        s.bindValue(":pdata", QDateTime(FRelogio().date(), QTime(0, 0)));
        s.bindValue(":pvendedor_id", FAcesso.vvendedor_id);
        s.bindValue(":phistorico", historico);
        s.bindValue(":pproduto_id", codigo);
        executar(s, "TabelaPrecos");
    }

    // True for a promotion price going from 8 to 0. From 0 to 0 it is false, and the other
    // statement then matches no row.
    const bool promocaoRetirada = dinheiro(linha.Gravado.value("PROMOCAO")).units() > 0 &&
                                  dinheiro(linha.Atual.value("PROMOCAO")).units() <= 0;
    // Runs after the product update because it computes from the prices just written: sale price
    // 10 and promotion 8 give ((10-8)/10)*100 = 20. The prc_venda>0 condition also keeps the
    // division from a zero price.
    QSqlQuery p(aberta(FPrincipal));
    preparar(p,
             promocaoRetirada
                 ? QStringLiteral("update cad_produtos set promocaodesconto=0 where codigo=:pcodigo")
                 : QStringLiteral(
                       "update cad_produtos set promocaodesconto=(((prc_venda-promocao)/prc_venda)*100) "
                       "where codigo=:pcodigo and prc_venda>0 and promocao>0"),
             "TabelaPrecos");
    p.bindValue(":pcodigo", codigo);
    executar(p, "TabelaPrecos");
    transacao.confirmar("TabelaPrecos");

    // Only after the commit: if a statement above throws, the row stays in edit with its stored
    // copy intact, and Gravar still finds the same changes.
    linha.Gravado = linha.Atual;
    FEmEdicao.reset();
    return TGravacao::Gravado;
}
