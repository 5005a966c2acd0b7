/*
 * Turns a sale held in plain structs into a filled NFC-e document, with no state kept between
 * calls. CodigosDoItem converts an item's tax codes or throws, and both the check-only
 * VerificarItensNFCe and the filling in PreencherNFCe go through it, so they refuse the same
 * items. PreencherNFCe writes identification, issuer and consumer, then works out the net value of
 * every item so that the surcharge can be shared out before the items are written and totalled.
 * Payments come last, from the sale's amounts and the card list. The issuer's regime, read from
 * the configuration, decides which ICMS code is looked up and which ICMS fields are written.
 */
#include "DocumentoNFCe.h"

#include <string>

#include "AppFuncoes.h"
#include "AppGetConnect.h"
#include "ValorItem.h"
#include "ZURoDates.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoValidador.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoImposto.h"
#include "fisConversaoNFe.h"
#include "fisConversaoPagamento.h"
#include "fisNFe.h"
#include "fisUF.h"

using namespace nfe;

namespace
{

std::string S(const QString& texto)
{
    return texto.toStdString();
}

bool Positivo(Money valor)
{
    return valor > Money();
}

// Rounded to cents by NBR 5891; 0 when not above 0.
Money CentavosPositivos(Money valor)
{
    // Rounds before testing, so 0.004 becomes 0 and a negative amount also gives 0.
    const Money v = valor.RoundTo(2);
    return Positivo(v) ? v : Money();
}

TValorItemDocumento ValorDoItem(const TItemVendaNFCe& item)
{
    // The last argument is false here; the CF-e passes true to have fuel truncated as the SAT does
    // it.
    return ValorItemDocumento(Money::FromDouble(item.Quantidade), Money::FromDouble(item.VlrUnit),
                              item.VlrDesconto, item.CFOP, false);
}

// The message with its "%s" replaced by the code.
[[noreturn]] void Desconhecida(const char* mensagem, int codigo)
{
    std::string texto(mensagem);
    // The message must contain "%s": without it find returns npos and replace throws
    // std::out_of_range instead of the intended error. Only the first "%s" is replaced.
    texto.replace(texto.find("%s"), 2, std::to_string(codigo));
    throw EBancoDados(texto);
}

std::string DoisDigitos(int codigo)
{
    // Pads but never cuts: 1 gives "01", 60 stays "60" and 100 stays "100", which then goes to the
    // table lookup as it is.
    return S(QString::number(codigo).rightJustified(2, QLatin1Char('0')));
}

TfisCRT CRTDaConfiguracao(const TRConfiguracao& configuracao)
{
    // The flag is required by the conversion but not looked at, so an unknown regime raises
    // nothing here and takes whatever value the conversion returns.
    bool achou = false;
    return CodeToTfisCRT(achou, std::to_string(configuracao.RegimeTributario));
}

// The codes of one item after the tax tables, or the refusal.
struct TCodigosItem {
    TfisOrigemMercadoria Origem = TfisOrigemMercadoria::oeNacional;
    // Only one of CST and CSOSN is looked up for an item, by regime; the other keeps its default
    // and means nothing. Check the regime before reading either.
    TfisCSTIcms CST = TfisCSTIcms::cst00;
    TfisCSOSNIcms CSOSN = TfisCSOSNIcms::csosnVazio;
    TfisCstPis PIS = TfisCstPis::pis01;
    TfisCstCofins COFINS = TfisCstCofins::cof01;
    TfisIndEscala Escala = TfisIndEscala::ieRelevante;
};

TCodigosItem CodigosDoItem(const TItemVendaNFCe& item, TfisCRT crt)
{
    TCodigosItem c;
    // One flag serves every lookup below, so each result must be tested before the next call
    // overwrites it.
    bool achou = false;
    c.Origem = CodeToTfisOrigemMercadoria(achou, std::to_string(item.IDCSTOrigem));
    if (!achou)
        c.Origem = TfisOrigemMercadoria::oeNacional;
    // Only the code of the regime in force is looked up: a bad CST does not stop a simples
    // nacional sale, nor a bad CSOSN a normal one.
    if (crt == TfisCRT::crtRegimeNormal) {
        c.CST = CodeToTfisCSTIcms(achou, DoisDigitos(item.IDCSTICMS));
        if (!achou)
            Desconhecida("Situação tributária \"%s\" desconhecida.", item.IDCSTICMS);
    } else {
        // Looked up without padding, unlike the two-digit CST: 102 gives "102", whereas CST 0 has
        // to become "00".
        c.CSOSN = CodeToTfisCSOSNIcms(achou, std::to_string(item.IDCSOSNICMS));
        if (!achou)
            Desconhecida("Situação tributária no simples nacional \"%s\" desconhecida.", item.IDCSOSNICMS);
    }
    c.PIS = CodeToTfisCstPis(achou, DoisDigitos(item.IDCSTPIS));
    if (!achou)
        Desconhecida("Situação tributária do PIS \"%s\" desconhecida.", item.IDCSTPIS);
    c.COFINS = CodeToTfisCstCofins(achou, DoisDigitos(item.IDCSTCOFINS));
    if (!achou)
        Desconhecida("Situação tributária do COFINS \"%s\" desconhecida.", item.IDCSTCOFINS);

    const QString escala = item.IndEscala.trimmed().toUpper();
    // The text was trimmed and upper-cased first, so " n " counts as "N".
    if (escala == QLatin1String("N") || escala == QLatin1String("0")) {
        c.Escala = TfisIndEscala::ieNaoRelevante;
        // Tests the digits, not the raw text, because digits are what the document takes: a field
        // with only punctuation counts as missing.
        if (KeepDigits(S(item.CNPJFabricante)).empty())
            throw EBancoDados("Produto " + std::to_string(item.IDProduto) + " - " +
                              S(item.Descricao.trimmed()) +
                              ": produzido em escala não relevante (INDESCALA \"" +
                              S(item.IndEscala.trimmed()) + "\") sem o CNPJ do fabricante no cadastro.");
    }
    return c;
}

// CSTs whose group declares the own operation's base and ICMS: only these
// enter the ICMS totals, so the totals are the sum of what the items show.
bool DeclaraICMSProprio(TfisCSTIcms cst)
{
    // Not the same list as LevaCEST: 30 and 60 take a CEST but fall to the default here and stay
    // out of the ICMS totals.
    switch (cst) {
    case TfisCSTIcms::cst00:
    case TfisCSTIcms::cst10:
    case TfisCSTIcms::cst20:
    case TfisCSTIcms::cst51:
    case TfisCSTIcms::cst70:
    case TfisCSTIcms::cst90:
        return true;
    default:
        return false;
    }
}

// The CSTs that take the item's CEST (goods under tax substitution).
bool LevaCEST(TfisCSTIcms cst)
{
    return cst == TfisCSTIcms::cst10 || cst == TfisCSTIcms::cst30 || cst == TfisCSTIcms::cst60 ||
           cst == TfisCSTIcms::cst70 || cst == TfisCSTIcms::cst90;
}
// The argument's enum type picks the overload, so the caller's regime branch decides which list
// applies.
bool LevaCEST(TfisCSOSNIcms csosn)
{
    return csosn == TfisCSOSNIcms::csosn201 || csosn == TfisCSOSNIcms::csosn202 ||
           csosn == TfisCSOSNIcms::csosn203 || csosn == TfisCSOSNIcms::csosn500 ||
           csosn == TfisCSOSNIcms::csosn900;
}

// PIS and COFINS CSTs 04 to 09 declare no amounts (not taxed): their
// amounts stay out of the totals, which must add up to what the items show.
bool DeclaraContribuicao(int cst)
{
    // Takes the item's raw number, not the converted enum: 1 and 49 give true, 4 and 9 give false.
    return cst < 4 || cst > 9;
}

// The surcharge spread over the items in proportion to their net values:
// each item's share cut to cents, the remainder on the last item, so the
// shares add up to the surcharge and none is negative.
std::vector<Money> RatearAcrescimo(Money acrescimo, const std::vector<Money>& liquidos)
{
    // One entry per item in the same order, even when there is nothing to share, because
    // PreencherNFCe indexes the result by item position.
    std::vector<Money> partes(liquidos.size());
    // The empty test also protects partes.back() at the end, which needs at least one element.
    if (liquidos.empty() || !Positivo(acrescimo))
        return partes;
    Money soma;
    for (Money v : liquidos)
        if (Positivo(v))
            soma += v;
    Money distribuido;
    for (std::size_t i = 0; i + 1 < liquidos.size(); ++i) {
        // A zero sum would divide by zero below. Items with no positive net value are not in the
        // sum either, so they get no proportional share.
        if (!Positivo(soma) || !Positivo(liquidos[i]))
            continue;
        // acrescimo x liquido / soma in ten-thousandths, cut to whole cents.
        const __int128 exato = static_cast<__int128>(acrescimo.units()) * liquidos[i].units() / soma.units();
        // Dividing and multiplying by 100 drops the part below a cent. A surcharge of 10.00 over
        // three items of 1.00 gives 100000 x 10000 / 30000 = 33333 units, cut to 33300, or 3.33.
        // The product is taken in 128 bits because two scaled amounts multiplied can exceed 64.
        partes[i] = Money::FromUnits(static_cast<std::int64_t>(exato / 100 * 100));
        distribuido += partes[i];
    }
    // Here the last item gets 10.00 - 6.66 = 3.34. When no item has a positive net value nothing
    // was distributed, and the last item takes the whole surcharge.
    partes.back() = acrescimo - distribuido;
    return partes;
}

void PreencherPagamentos(TNFe& nfe, const TVendaNFCe& venda, const TCartoesVenda& cartoes)
{
    // Appends a payment and returns it by reference, so that the card loop can add the card fields
    // to the same entry.
    auto pagar = [&nfe](TfisFormaPagamento forma, Money valor) -> TpagCollectionItem& {
        TpagCollectionItem& p = *nfe.pag.New();
        p.tPag = forma;
        p.vPag = valor;
        return p;
    };
    if (Positivo(venda.ValorCrediario))
        pagar(TfisFormaPagamento::fpCreditoLoja, venda.ValorCrediario);
    // Cheques and post-dated cheques are one kind of payment.
    const Money cheques = venda.ValorCheque + venda.ValorChequePre;
    if (Positivo(cheques))
        pagar(TfisFormaPagamento::fpCheque, cheques);
    if (Positivo(venda.ValorParcelado))
        pagar(TfisFormaPagamento::fpCreditoLoja, venda.ValorParcelado);
    if (Positivo(venda.ValorDinheiro))
        pagar(TfisFormaPagamento::fpDinheiro, venda.ValorDinheiro);
    // Receivables of the store credit or the instalments are that same money.
    if (Positivo(venda.TotalContaReceber) && !Positivo(venda.ValorCrediario) &&
        !Positivo(venda.ValorParcelado))
        pagar(TfisFormaPagamento::fpCreditoLoja, venda.TotalContaReceber);
    for (const TCartaoPagamento& c : cartoes) {
        // The payment window lists each cheque among the cards as well; it
        // was declared above.
        if (c.DebitoCredito.trimmed() == QLatin1String("DINHEIRO") &&
            c.FormaPagamento == TfisFormaPagamento::fpOutro)
            continue;
        // No amount test here, unlike the blocks above: each entry that was not skipped becomes a
        // payment.
        TpagCollectionItem& p = pagar(c.FormaPagamento, c.ValorTransacao);
        p.indPag = TfisIndicadorPagamento::ipVista;
        p.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
        p.CNPJ = KeepDigits(S(c.BandeiraCNPJ));
        p.tBand = c.BandeiraCartao;
        p.cAut = S(c.Autorizacao.trimmed());
    }
    // Payments are declared as received, so the change has to be declared too: 60.00 in cash for a
    // sale of 52.50 needs a vTroco of 7.50 to come back to vNF.
    nfe.pag.vTroco = CentavosPositivos(venda.Troco);
}

} // namespace

void VerificarItensNFCe(const TVendaNFCe& venda, const TRConfiguracao& configuracao)
{
    const TfisCRT crt = CRTDaConfiguracao(configuracao);
    // The converted codes are dropped; the call is made for the exception it throws. A sale with
    // no items passes.
    for (const TItemVendaNFCe& item : venda.Itens)
        CodigosDoItem(item, crt);
}

TTributosNFCe TributosNFCe(const TVendaNFCe& venda)
{
    TTributosNFCe tributos;
    for (const TItemVendaNFCe& item : venda.Itens) {
        // Each item is rounded before it is added, as in PreencherNFCe. Two items of 0.004 give 0
        // this way, while rounding their sum would give 0.01, so both loops must keep the same
        // order of steps.
        tributos.Federal += CentavosPositivos(item.InVlFederal);
        tributos.Estadual += CentavosPositivos(item.InVlEstadual);
    }
    return tributos;
}

// Items and payments are appended while the totals are reset, so a second call on the same
// document would repeat its items and payments.
TTributosNFCe PreencherNFCe(TNFe& nfe, const TRConfiguracao& cfg, const TVendaNFCe& venda,
                            const TConsumidorNFCe& consumidor, const TCartoesVenda& cartoes,
                            const TEmissaoNFCe& emissao, TZURoValidador& validador)
{
    // Set once for the whole item loop, which only changes the document being validated. A caller
    // that shares the validator must set its own type again afterwards.
    validador.SetTipoDocto(TZURoValTipoDocto::docGTIN);
    const TDateTime momento = ParaTDateTime(emissao.Momento);

    // Responsible technician.
    TinfRespTec& resp = nfe.infRespTec;
    resp.CNPJ = KeepDigits(S(cfg.RespTec_CNPJ));
    resp.fone = KeepDigits(S(cfg.RespTec_Fone));
    resp.xContato = S(cfg.RespTec_xContato);
    resp.email = S(cfg.RespTec_email);
    const int idCSRT = cfg.RespTec_IDCSRT.trimmed().toInt();
    // The identifier goes only together with a configured CSRT; text that is not a number converts
    // to 0 and counts as none.
    resp.idCSRT = idCSRT > 0 && !cfg.RespTec_CSRT.isEmpty() ? idCSRT : 0;

    // Identification.
    TIde& ide = nfe.Ide;
    ide.natOp = "VENDA CONSUMIDOR";
    ide.modelo = 65;
    ide.serie = 1;
    ide.nNF = emissao.Numero;
    ide.cNF = emissao.CodigoNumerico;
    ide.dEmi = momento;
    ide.dSaiEnt = momento;
    ide.hSaiEnt = momento;
    ide.tpNF = TfisTipoNFe::tnSaida;
    ide.verProc = "1.0.0.2";
    ide.cUF = LookupUFCode(S(cfg.UF));
    ide.cMunFG = cfg.CidadeID;
    ide.finNFe = TfisFinalidadeNFe::fnNormal;
    ide.tpImp = TfisTipoImpressao::tiNFCe;
    ide.indFinal = TfisConsumidorFinal::cfConsumidorFinal;
    ide.indPres = TfisPresencaComprador::pcPresencial;
    nfe.Transp.modFrete = TfisModalidadeFrete::mfSemFrete;
    if (emissao.Contingencia) {
        ide.tpEmis = TfisTipoEmissao::teOffLine;
        // The same moment as dhEmi: the contingency never starts after the emission.
        ide.dhCont = momento;
        ide.xJust = kJustificativaContingencia;
    } else {
        // The contingency fields are reset explicitly, so nothing from an earlier filling stays in
        // a normal emission.
        ide.tpEmis = TfisTipoEmissao::teNormal;
        ide.dhCont = 0;
        ide.xJust.clear();
    }

    // Issuer.
    TEmit& emitente = nfe.Emit;
    emitente.CNPJCPF = S(cfg.CNPJ);
    emitente.IE = S(cfg.IE);
    emitente.IM = S(cfg.IM);
    emitente.CNAE = S(cfg.CNAE);
    emitente.xNome = S(cfg.RazaoSocial);
    emitente.xFant = S(cfg.NomeFantasia);
    emitente.IEST.clear();
    TenderEmit& ender = emitente.EnderEmit;
    ender.xLgr = S(cfg.Endereco);
    ender.nro = S(cfg.Numero);
    ender.xCpl = S(cfg.Complemento);
    ender.xBairro = S(cfg.Bairro);
    ender.cMun = cfg.CidadeID;
    ender.xMun = S(cfg.Cidade);
    ender.UF = S(cfg.UF);
    ender.CEP = cfg.CEP;
    ender.fone = S(cfg.Telefone);
    ender.cPais = 1058;
    ender.xPais = "BRASIL";
    emitente.CRT = CRTDaConfiguracao(cfg);
    // The same test on the same CRT as in CodigosDoItem, so the branch below reads the code that
    // was really looked up.
    const bool regimeNormal = emitente.CRT == TfisCRT::crtRegimeNormal;

    // Consumer.
    TDest& dest = nfe.Dest;
    dest.CNPJCPF = KeepDigits(S(consumidor.Documento));
    dest.xNome = S(consumidor.Nome);
    dest.EnderDest.fone = S(consumidor.Fone);
    dest.EnderDest.xLgr = S(consumidor.Endereco);
    dest.EnderDest.nro = S(consumidor.Numero);
    dest.EnderDest.xCpl = S(consumidor.Complemento);
    dest.EnderDest.xBairro = S(consumidor.Bairro);
    dest.EnderDest.xMun = S(consumidor.Cidade);
    dest.EnderDest.cMun = consumidor.IDCidade;
    dest.EnderDest.UF = S(consumidor.UF);
    dest.EnderDest.CEP = consumidor.CEP;
    dest.EnderDest.cPais = consumidor.IDPais;
    dest.EnderDest.xPais = S(consumidor.Pais);
    dest.ISUF.clear();
    dest.indIEDest = TfisindIEDest::inNaoContribuinte;

    // Items.
    std::vector<Money> liquidos;
    // A separate pass, because each share of the surcharge depends on the sum of all the net
    // values.
    for (const TItemVendaNFCe& item : venda.Itens)
        liquidos.push_back(ValorDoItem(item).Liquido());
    const std::vector<Money> outros = RatearAcrescimo(AcrescimoDocumento(venda.ValorAcrescimo), liquidos);

    TICMSTot& tot = nfe.Total.ICMSTot;
    // The loop below only adds to these totals, so they must start from zero.
    tot = TICMSTot{};
    TTributosNFCe tributos;
    for (std::size_t i = 0; i < venda.Itens.size(); ++i) {
        const TItemVendaNFCe& item = venda.Itens[i];
        const TCodigosItem codigos = CodigosDoItem(item, emitente.CRT);
        const Money q = Money::FromDouble(item.Quantidade);
        // The item as the sale's total counted it (ValorItem.h).
        const TValorItemDocumento valor = ValorDoItem(item);
        const Money v = valor.Produto;
        const Money desconto = valor.Desconto;
        // What the item is charged, on which the item row's taxes were
        // computed (ImpostoDoItem): no discount is part of a base.
        const Money base = valor.Liquido();

        TDetCollectionItem& det = *nfe.Det.New();
        TProd& p = det.Prod;
        p.nItem = item.Item;
        p.cProd = std::to_string(item.IDProduto);
        p.xProd = S(item.Descricao);
        p.NCM = S(item.NCM);
        p.CFOP = std::to_string(item.CFOP);
        p.EXTIPI.clear();
        p.CEST.clear();
        p.uCom = p.uTrib = S(item.Und);
        p.qCom = p.qTrib = q;
        // The price goes as stored, while vProd was computed from the same price converted to
        // Money.
        p.vUnCom = p.vUnTrib = item.VlrUnit;
        p.vProd = v;
        p.vDesc = desconto;
        // The index is valid because the shares were built from these same rows in this same
        // order.
        p.vOutro = outros[i];
        p.IndTot = TfisIndicadorTotal::itSomaTotalNFe;
        const std::string barras = S(item.CodigoBarra.trimmed());
        validador.SetDocumento(barras);
        // An empty barcode never reaches Validar, and SetDocumento has to come first because
        // Validar judges the text set last.
        p.cEAN = p.cEANTrib = !barras.empty() && validador.Validar() ? barras : "SEM GTIN";
        p.indEscala = codigos.Escala;
        // CodigosDoItem has already refused a not relevant item without these digits, so the field
        // is not empty when it is needed.
        p.CNPJFab = codigos.Escala == TfisIndEscala::ieNaoRelevante ? KeepDigits(S(item.CNPJFabricante)) : "";
        if (item.CFOP == 5656 || item.CFOP == 6656) {
            p.comb.cProdANP = item.IDANP.trimmed().toInt();
            p.comb.UFcons = S(cfg.UF);
            p.comb.descANP = S(item.Descricao);
        }

        // Both levels are rounded before they are added, so the items' vTotTrib add up exactly to
        // the two sums returned.
        const Money federal = CentavosPositivos(item.InVlFederal);
        const Money estadual = CentavosPositivos(item.InVlEstadual);
        det.Imposto.vTotTrib = federal + estadual;
        tributos.Federal += federal;
        tributos.Estadual += estadual;

        TICMS& icms = det.Imposto.ICMS;
        icms.orig = codigos.Origem;
        if (regimeNormal) {
            icms.CST = codigos.CST;
            // CEST was cleared above and stays empty for the other codes.
            if (LevaCEST(codigos.CST))
                p.CEST = S(item.CEST);
            icms.modBC = TfisDeterminacaoBaseIcms::dbiValorOperacao;
            icms.vBC = codigos.CST == TfisCSTIcms::cst60 ? Money() : base;
            icms.pICMS = item.ICMS;
            icms.vICMS = item.VlrICMS;
            icms.pRedBC = Money();
            // Both tests are needed: CST 30 has its base filled above yet must not be summed, and
            // a listed CST with no positive base adds no ICMS either.
            if (Positivo(icms.vBC) && DeclaraICMSProprio(codigos.CST)) {
                tot.vBC += icms.vBC;
                tot.vICMS += icms.vICMS;
            }
        } else {
            // No ICMS base or amount is written in this branch, so the document's ICMS totals stay
            // at zero under the simples nacional.
            icms.CSOSN = codigos.CSOSN;
            if (LevaCEST(codigos.CSOSN))
                p.CEST = S(item.CEST);
            icms.pCredSN = item.SNAliqCredito;
            icms.vCredICMSSN = item.SNVCredito;
        }
        icms.pFCP = Money();

        TPIS& pis = det.Imposto.PIS;
        pis.CST = codigos.PIS;
        pis.vBC = base;
        pis.pPIS = item.PPIS;
        pis.vPIS = item.VPIS;
        // Base, rate and amount are copied for every CST; only the sum depends on the code, and
        // COFINS below follows the same rule.
        if (DeclaraContribuicao(item.IDCSTPIS))
            tot.vPIS += pis.vPIS;
        TCOFINS& cofins = det.Imposto.COFINS;
        cofins.CST = codigos.COFINS;
        cofins.vBC = base;
        cofins.pCOFINS = item.PCOFINS;
        cofins.vCOFINS = item.VCOFINS;
        if (DeclaraContribuicao(item.IDCSTCOFINS))
            tot.vCOFINS += cofins.vCOFINS;

        tot.vProd += p.vProd;
        tot.vDesc += p.vDesc;
        tot.vOutro += p.vOutro;
        tot.vTotTrib += det.Imposto.vTotTrib;
        // Uses the very values written to the item, so the total cannot drift from them: 10.00
        // less 1.00 of discount plus 3.33 of surcharge adds 12.33. The approximate taxes are
        // informative and not added.
        tot.vNF += p.vProd - p.vDesc + p.vOutro;
    }

    PreencherPagamentos(nfe, venda, cartoes);
    nfe.InfAdic.infCpl.clear();
    nfe.InfAdic.infAdFisco.clear();
    return tributos;
}
