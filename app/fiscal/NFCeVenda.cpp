/*
 * Reads a finished sale from the principal database and turns it into the one NFC-e of the
 * component's document list. LerVendaNFCe gathers the sale row, its items and their products' tax
 * columns; VerificarNFCe keeps the result in FVenda and checks it. GerarNFCe repeats that check,
 * fills the document, carries over what an earlier or a replaced document fixes, and only then has
 * the XML generated. Substituir affects the documents generated after it, so it must come before
 * GerarNFCe.
 */
#include "NFCeVenda.h"

#include <map>
#include <string>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "ContextoPrincipal.h"
#include "DadosFiscaisItem.h"
#include "FinanceiroVenda.h"
#include "PersistenciaSql.h"
#include "ZURoDFeUtil.h"
#include "ZURoNFe.h"
#include "ZURoNumbers.h"

using namespace persistencia;

namespace
{

// The product's codes as whole numbers: 0 when the text is not one.
int Codigo(const QVariant& valor)
{
    // Surrounding blanks and leading zeros do not matter: " 060 " gives 60. An empty text, or one
    // such as "4.5", gives 0, the same value as for a product that is not found.
    bool ok = false;
    const int n = texto(valor).trimmed().toInt(&ok);
    return ok ? n : 0;
}

double Numero(const QVariant& valor)
{
    return valor.isNull() ? 0.0 : valor.toDouble();
}

// The product columns the document reads, by CODIGO.
struct TProdutoNFCe {
    int IDCSTPIS = 0;
    int IDCSTCOFINS = 0;
    int IDCSTOrigem = 0;
    int IDCSTICMS = 0;
    int IDCSOSNICMS = 0;
    QString IndEscala;
    QString IDANP;
    QString CodigoBarra;
};

// A CODIGO with no row gives the defaults (zero codes, empty texts) and no error, so the reading
// of the sale goes on.
TProdutoNFCe LerProduto(QSqlDatabase principal, int codigo)
{
    QSqlQuery q(principal);
    q.setForwardOnly(true);
    preparar(
        q,
        QStringLiteral("SELECT IDCSTPIS, IDCSTCOFINS, IDCSTORIGEM, IDCSTICMS, IDCSOSNICMS, INDESCALA, IDANP, "
                       "CODIGO_BARRA FROM CAD_PRODUTOS WHERE CODIGO=:CODIGO"),
        "ler o produto do item da NFC-e");
    q.bindValue(QStringLiteral(":CODIGO"), codigo);
    executar(q, "ler o produto do item da NFC-e");
    TProdutoNFCe p;
    if (!q.next())
        return p;
    p.IDCSTPIS = Codigo(q.value(0));
    p.IDCSTCOFINS = Codigo(q.value(1));
    p.IDCSTOrigem = Codigo(q.value(2));
    p.IDCSTICMS = Codigo(q.value(3));
    p.IDCSOSNICMS = Codigo(q.value(4));
    p.IndEscala = texto(q.value(5)).trimmed();
    p.IDANP = texto(q.value(6)).trimmed();
    p.CodigoBarra = texto(q.value(7)).trimmed();
    return p;
}

// Blanks and letter case are ignored: " n " and "0" answer true, "S" and an empty text false. True
// is what makes LerVendaNFCe look up the manufacturer's CNPJ.
bool EscalaNaoRelevante(const QString& indicador)
{
    const QString i = indicador.trimmed().toUpper();
    return i == QLatin1String("N") || i == QLatin1String("0");
}

} // namespace

// The sale row comes first because its absence ends the reading. The items are then collected in
// full before any product is looked up, so no product query runs while the item cursor is open.
TVendaNFCe LerVendaNFCe(QSqlDatabase principal, int codigoVenda, int loja)
{
    principal = aberta(principal);
    TVendaNFCe venda;
    {
        QSqlQuery q(principal);
        q.setForwardOnly(true);
        preparar(q,
                 QStringLiteral("SELECT CODIGO, NOTAFISCAL, VALORCREDIARIO, VALORCHEQUE, VALORCHEQUEPRE, "
                                "VALORPARCELADO, VALORDINHEIRO, TROCO, VALORACRESCIMO, TOTAL_NF FROM VENDAS "
                                "WHERE CODIGO=:CODIGO"),
                 "ler a venda da NFC-e");
        q.bindValue(QStringLiteral(":CODIGO"), codigoVenda);
        executar(q, "ler a venda da NFC-e");
        if (!q.next())
            throw EBancoDados("Venda " + std::to_string(codigoVenda) + " não encontrada.");
        venda.Codigo = inteiro(q.value(0));
        venda.NotaFiscal = inteiro(q.value(1));
        venda.ValorCrediario = dinheiro(q.value(2));
        venda.ValorCheque = dinheiro(q.value(3));
        venda.ValorChequePre = dinheiro(q.value(4));
        venda.ValorParcelado = dinheiro(q.value(5));
        venda.ValorDinheiro = dinheiro(q.value(6));
        venda.Troco = dinheiro(q.value(7));
        venda.ValorAcrescimo = dinheiro(q.value(8));
        venda.TotalNF = dinheiro(q.value(9));
    }
    {
        QSqlQuery q(principal);
        q.setForwardOnly(true);
        preparar(
            q,
            QStringLiteral("SELECT ITEM, STATUS, IDPRODUTO, DESCRICAO, NCM, CFOP, CEST, UND, QUANTIDADE, "
                           "VLR_UNIT, VLR_DESCONTO, ICMS, VLR_ICMS, SN_ALIQCREDITO, SN_VCREDITO, "
                           "PPIS, VPIS, PCOFINS, VCOFINS, IN_VL_FEDERAL, IN_VL_ESTADUAL FROM VENDAS_ITENS "
                           "WHERE CODIGO=:CODIGO ORDER BY ITEM, STATUS"),
            "ler os itens da NFC-e");
        q.bindValue(QStringLiteral(":CODIGO"), codigoVenda);
        executar(q, "ler os itens da NFC-e");
        while (q.next()) {
            TItemVendaNFCe i;
            i.Item = inteiro(q.value(0));
            i.Status = texto(q.value(1)).trimmed();
            i.IDProduto = inteiro(q.value(2));
            i.Descricao = texto(q.value(3)).trimmed();
            i.NCM = texto(q.value(4)).trimmed();
            i.CFOP = inteiro(q.value(5));
            i.CEST = texto(q.value(6)).trimmed();
            i.Und = texto(q.value(7)).trimmed();
            i.Quantidade = Numero(q.value(8));
            i.VlrUnit = Numero(q.value(9));
            i.VlrDesconto = dinheiro(q.value(10));
            i.ICMS = dinheiro(q.value(11));
            i.VlrICMS = dinheiro(q.value(12));
            i.SNAliqCredito = dinheiro(q.value(13));
            i.SNVCredito = dinheiro(q.value(14));
            i.PPIS = dinheiro(q.value(15));
            i.VPIS = dinheiro(q.value(16));
            i.PCOFINS = dinheiro(q.value(17));
            i.VCOFINS = dinheiro(q.value(18));
            i.InVlFederal = dinheiro(q.value(19));
            i.InVlEstadual = dinheiro(q.value(20));
            venda.Itens.push_back(std::move(i));
        }
    }
    // The product columns, once per product. Read by CODIGO: the item's
    // IDPRODUTO is the product's code, never a reference.
    std::map<int, TProdutoNFCe> produtos;
    const TDadosFiscaisItem dados(principal);
    for (TItemVendaNFCe& i : venda.Itens) {
        // Two items of product 10 cost one LerProduto: the first stores the columns under 10 and
        // the second finds them. A product without a row is stored too, with its defaults, and is
        // not asked for again.
        auto p = produtos.find(i.IDProduto);
        if (p == produtos.end())
            p = produtos.emplace(i.IDProduto, LerProduto(principal, i.IDProduto)).first;
        i.IDCSTPIS = p->second.IDCSTPIS;
        i.IDCSTCOFINS = p->second.IDCSTCOFINS;
        i.IDCSTOrigem = p->second.IDCSTOrigem;
        i.IDCSTICMS = p->second.IDCSTICMS;
        i.IDCSOSNICMS = p->second.IDCSOSNICMS;
        i.IndEscala = p->second.IndEscala;
        i.IDANP = p->second.IDANP;
        i.CodigoBarra = p->second.CodigoBarra;
        if (EscalaNaoRelevante(i.IndEscala))
            i.CNPJFabricante = dados.CNPJFabricanteProduto(QString::number(i.IDProduto));
    }
    venda.TotalContaReceber = TFinanceiroVenda(principal, loja).TotalContaReceberVenda(codigoVenda);
    return venda;
}

TNFCeVenda::TNFCeVenda(TContextoPrincipal& contexto, nfe::TZURoNFe& componente, int codigoVenda,
                       TConsumidorNFCe consumidor, TCartoesVenda cartoes)
    : FContexto(contexto), FComponente(componente), FCodigoVenda(codigoVenda),
      FConsumidor(std::move(consumidor)), FCartoes(std::move(cartoes))
{
}

void TNFCeVenda::VerificarNFCe()
{
    // FVenda is replaced before the check, so after a refusal Venda() gives the refused sale; when
    // the reading itself raises, the previous one stays.
    FVenda = LerVendaNFCe(FContexto.ConexaoPrincipal(), FCodigoVenda, FContexto.Configuracao.Loja);
    VerificarItensNFCe(FVenda, FContexto.Configuracao);
}

void TNFCeVenda::Substituir(const nfe::TNFe* anterior)
{
    // Nothing in this class turns the flag off again: it holds for the rest of the object's life.
    FSubstituta = true;
    FSubstituida.reset();
    if (anterior) {
        // A copy of its own, so that it does not depend on the caller's document or on the
        // component's list, which GerarNFCe clears. A call with null drops the copy of an earlier
        // call.
        FSubstituida = std::make_shared<nfe::TNFe>();
        FSubstituida->Assign(*anterior);
    }
}

int TNFCeVenda::GerarNFCe(int numero, int cNF, const nfe::TNFe* anterior)
{
    if (!FContexto.FTipoVendaFiscal || FContexto.FNaturezaFiscal != QLatin1String("NFCE"))
        return 0;
    // Done before the list is cleared, so a refused sale leaves the previous document in place.
    // The number is set in memory afterwards because this reading replaces FVenda.
    VerificarNFCe();
    FVenda.NotaFiscal = numero;

    TEmissaoNFCe emissao;
    emissao.Numero = numero;
    // The code is part of the access key: drawing another for a document made again would give the
    // same number a different key.
    emissao.CodigoNumerico = cNF > 0 ? cNF : GenerateNumericCode(numero, 8);
    emissao.Momento = FContexto.Agora();
    emissao.Contingencia = FContexto.FContigencia || FSubstituta;

    nfe::TNotasFiscais& notas = FComponente.NotasFiscais();
    // `anterior` is still read after this, so it must not point into this list.
    notas.Clear();
    nfe::NotaFiscal& nota = notas.Add();
    const TTributosNFCe tributos = PreencherNFCe(nota.NFe, FContexto.Configuracao, FVenda, FConsumidor,
                                                 FCartoes, emissao, FContexto.ZURoValidador1);
    if (anterior) {
        // What went out with the first version stays: the moment and type of its emission (in
        // its key), its consumer and its payments (the sale's screen may no longer hold them
        // after a restart).
        nfe::TIde& ide = nota.NFe.Ide;
        // Overrides the emission just filled in from `emissao`. An earlier version wins over a
        // replaced document, whose branch runs only without one; that branch leaves the emission
        // new, since a replacement has a number and key of its own.
        const nfe::TIde& primeira = anterior->Ide;
        ide.dEmi = primeira.dEmi;
        ide.dEmiFuso = primeira.dEmiFuso;
        ide.dSaiEnt = primeira.dSaiEnt;
        ide.dSaiEntFuso = primeira.dSaiEntFuso;
        ide.hSaiEnt = primeira.hSaiEnt;
        ide.tpEmis = primeira.tpEmis;
        ide.dhCont = primeira.dhCont;
        ide.dhContFuso = primeira.dhContFuso;
        ide.xJust = primeira.xJust;
        nota.NFe.Dest = anterior->Dest;
        nota.NFe.pag.Assign(anterior->pag);
    }
    else if (FSubstituida) {
        // What the document given up carried for the sale.
        nota.NFe.Dest = FSubstituida->Dest;
        nota.NFe.pag.Assign(FSubstituida->pag);
    }

    // Before anything is signed: the component signs, validates and sends
    // (and builds the QR code) after its own emission type.
    nfe::TConfiguracoesNFe& conf = FComponente.Configuracoes();
    // Taken from the document and not from the terminal's mode, which may have changed since the
    // first version: one first issued in contingency stays so.
    conf.Geral().SetFormaEmissao(nota.NFe.Ide.tpEmis);
    // The component computes the CSRT hash of the document from these.
    const int idCSRT = nota.NFe.infRespTec.idCSRT;
    // Set on every generation: with identifier 0 the CSRT becomes empty, so that of an earlier
    // document does not remain in the component.
    conf.RespTec().SetIdCSRT(idCSRT);
    conf.RespTec().SetCSRT(idCSRT > 0 ? FContexto.Configuracao.RespTec_CSRT.toStdString() : std::string());

    TributosNoDANFCe(tributos);
    notas.GerarNFe();
    return nota.NFe.Ide.cNF;
}

void TNFCeVenda::TributosNoDANFCe()
{
    // Read without the item check, so a sale the check would refuse still gets its summary. FVenda
    // is replaced, and with it the number GerarNFCe set in memory.
    FVenda = LerVendaNFCe(FContexto.ConexaoPrincipal(), FCodigoVenda, FContexto.Configuracao.Loja);
    TributosNoDANFCe(TributosNFCe(FVenda));
}

void TNFCeVenda::TributosNoDANFCe(const TTributosNFCe& tributos)
{
    if (nfe::TZURoDFeDANFeReport* danfe = FComponente.DANFE()) {
        danfe->SetImprimeTributos(nfe::TfisTributos::trbSeparadamente);
        danfe->vTribFed = tributos.Federal;
        danfe->vTribEst = tributos.Estadual;
        // The items carry federal and state amounts only, so the municipal level gets a default
        // Money.
        danfe->vTribMun = Money();
        danfe->FonteTributos = "IBPT";
        danfe->ChaveTributos.clear();
    }
}
