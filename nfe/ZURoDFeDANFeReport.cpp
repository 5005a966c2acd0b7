/*
 * Holds what the printed NF-e and NFC-e documents have in common: the link to the host component,
 * printing operations that raise until a layout supplies them, and functions that turn document
 * fields into the text to print. A layout picks its document with DocumentoAImprimir, then asks
 * the Manter functions for each piece of text; the report's options decide what comes back, and an
 * empty string means there is nothing to print. The link is two-way, host to report and report to
 * host, and is changed through SetZURoNFe. The consumer receipt class adds payments, QR code,
 * consultation address and the tax notice.
 */
#include "ZURoDFeDANFeReport.h"

#include "ZURoDFe.h"
#include "ZURoDFeConfiguracoes.h"
#include "ZURoException.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoValidador.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoImposto.h"
#include "fisConversaoPagamento.h"
#include "fisNotasFiscais.h"
#include "fisTimeZone.h"
#include "fisUF.h"

namespace nfe
{

namespace
{

// Breaks the line inside a single field, so one cell can hold two values, one under the other.
constexpr const char* kCRLF = "\r\n";

// inItem is a position counted from 0, not the item number written in the document. Outside the
// list the answer is null, which the callers turn into an empty text.
const TDetCollectionItem* ItemDoDocumento(const TNFe& ANFe, int inItem)
{
    if (inItem < 0 || inItem >= ANFe.Det.Count())
        return nullptr;
    return ANFe.Det.Items(inItem);
}

// The field through the report's field filter, or as it is without one.
std::string Filtrar(TZURoDFeDANFeReport::TFiltroCampo filtro, const std::string& campo)
{
    return filtro ? filtro(campo) : campo;
}

// "campo: texto" of each entry joined by ";", with "; " at the end; empty without entries.
template <class TLista> std::string ObservacoesEmLinha(const TLista& lista)
{
    if (lista.Count() == 0)
        return {};
    std::string r;
    // Two entries A/x and B/y give "A: x;B: y; ": the bare ";" separates entries, and the final ";
    // " lets another text follow directly.
    for (int i = 0; i < lista.Count(); ++i) {
        if (i > 0)
            r += ";";
        r += lista.Items(i)->xCampo + ": " + lista.Items(i)->xTexto;
    }
    return r + "; ";
}

// Being noreturn, it lets callers use a pointer right after testing it, with no further branch.
[[noreturn]] void ComponenteDeOutroTipo()
{
    throw EZURoNFeException("ZURoDANFE.NFE deve ser do tipo TZURoNFe");
}

} // namespace

// --- Link and printing operations ------------------------------------------------------------

TZURoDFeDANFeReport::~TZURoDFeDANFeReport()
{
    // Unlinks the report so that the host doesn't keep a pointer to a destroyed object.
    SetZURoNFe(nullptr);
}

// Keeps both ends of the link in step: the old host lets go of this report and the new one
// receives it. Null only unlinks.
void TZURoDFeDANFeReport::SetZURoNFe(TNFeHost* AValue)
{
    if (AValue == FZURoNFe)
        return;
    TNFeHost* anterior = FZURoNFe;
    // The field changes before either host is called. If SetDANFE calls back here with the same
    // host, the test at the top ends the exchange instead of recursing.
    FZURoNFe = AValue;
    // An old host that already points to another report is left as it is.
    if (anterior && anterior->DANFE() == this)
        anterior->SetDANFE(nullptr);
    if (AValue && AValue->DANFE() != this)
        AValue->SetDANFE(this);
}

// The message names both the operation and the class, so the user can tell which layout lacks it.
void TZURoDFeDANFeReport::NaoImplementado(const std::string& operacao) const
{
    throw EZURoNFeException(operacao + " não implementado em: " + NomeClasse());
}

// Raises the same error for no host at all and for a host that has no list of documents.
TNotasFiscais& TZURoDFeDANFeReport::NotasFiscaisDoComponente() const
{
    TNotasFiscais* notas = FZURoNFe ? FZURoNFe->ListaNotasFiscais() : nullptr;
    if (!notas)
        ComponenteDeOutroTipo();
    return *notas;
}

// The document passed in wins, and then no host is needed. With null, the first document of the
// component's list is used.
const TNFe& TZURoDFeDANFeReport::DocumentoAImprimir(const TNFe* ANFe) const
{
    if (ANFe)
        return *ANFe;
    if (!ZURoNFe())
        throw EZURoException("Componente ZURoNFe não atribuído");
    return NotasFiscaisDoComponente().Items(0).NFe;
}

void TZURoDFeDANFeReport::ImprimirDANFE(const TNFe*)
{
    NaoImplementado("ImprimirDANFE");
}

// Prints the ordinary DANFE with Cancelada raised for the duration of the call, so the layout can
// tell the two cases apart.
void TZURoDFeDANFeReport::ImprimirDANFECancelado(const TNFe* ANFe)
{
    Cancelada = true;
    try {
        ImprimirDANFE(ANFe);
    } catch (...) {
        // Lowered on failure too; otherwise the next ordinary receipt would still be marked as
        // cancelled.
        Cancelada = false;
        throw;
    }
    Cancelada = false;
}

void TZURoDFeDANFeReport::ImprimirDANFEResumido(const TNFe*)
{
    NaoImplementado("ImprimirDANFEResumido");
}
void TZURoDFeDANFeReport::ImprimirDANFEPDF(const TNFe*)
{
    NaoImplementado("ImprimirDANFEPDF");
}
void TZURoDFeDANFeReport::ImprimirDANFEPDF(std::ostream&, const TNFe*)
{
    NaoImplementado("ImprimirDANFEPDF");
}
void TZURoDFeDANFeReport::ImprimirDANFEResumidoPDF(const TNFe*)
{
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TZURoDFeDANFeReport::ImprimirDANFEResumidoPDF(std::ostream&, const TNFe*)
{
    NaoImplementado("ImprimirDANFEResumidoPDF");
}
void TZURoDFeDANFeReport::ImprimirEVENTO(const TNFe*)
{
    NaoImplementado("ImprimirEVENTO");
}
void TZURoDFeDANFeReport::ImprimirEVENTOPDF(const TNFe*)
{
    NaoImplementado("ImprimirEVENTOPDF");
}
void TZURoDFeDANFeReport::ImprimirEVENTOPDF(std::ostream&, const TNFe*)
{
    NaoImplementado("ImprimirEVENTOPDF");
}
void TZURoDFeDANFeReport::ImprimirINUTILIZACAO(const TNFe*)
{
    NaoImplementado("ImprimirINUTILIZACAO");
}
void TZURoDFeDANFeReport::ImprimirINUTILIZACAOPDF(const TNFe*)
{
    NaoImplementado("ImprimirINUTILIZACAOPDF");
}
void TZURoDFeDANFeReport::ImprimirINUTILIZACAOPDF(std::ostream&, const TNFe*)
{
    NaoImplementado("ImprimirINUTILIZACAOPDF");
}

// --- Text operations -------------------------------------------------------------------------

std::string TZURoDFeDANFeReport::SeparadorDetalhamentos() const
{
    return FQuebraLinhaEmDetalhamentos ? kCRLF : " - ";
}

// The bar code is used only when the option is on and the trimmed text is neither empty nor "SEM
// GTIN", the literal for a product without one. In the other cases the product code is printed.
std::string TZURoDFeDANFeReport::ManterCodigo(const std::string& scEAN, const std::string& scProd) const
{
    const std::string ean = TrimText(scEAN);
    if (FImprimeCodigoEan && !ean.empty() && ean != "SEM GTIN")
        return ean;
    return TrimText(scProd);
}

std::string TZURoDFeDANFeReport::ManterNomeImpresso(const std::string& sXNome,
                                                    const std::string& sXFant) const
{
    return FImprimeNomeFantasia && !sXFant.empty() ? sXFant : sXNome;
}

// "CX" and "UN" give two lines, "CX" above "UN". The second line depends here on the text being
// filled, while ManterQuantidades and ManterValoresUnitarios test for a value above zero.
std::string TZURoDFeDANFeReport::ManterUnidades(const std::string& sUCom, const std::string& sUTrib) const
{
    std::string r = TrimText(sUCom);
    const std::string trib = TrimText(sUTrib);
    if (!trib.empty())
        r += kCRLF + trib;
    return r;
}

std::string TZURoDFeDANFeReport::ManterQuantidades(double dQCom, double dQTrib) const
{
    std::string r = FormatarQuantidade(dQCom, true);
    if (dQTrib > 0)
        r += kCRLF + FormatarQuantidade(dQTrib, true);
    return r;
}

std::string TZURoDFeDANFeReport::ManterValoresUnitarios(double dVCom, double dVTrib) const
{
    std::string r = FormatarValorUnitario(dVCom);
    if (dVTrib > 0)
        r += kCRLF + FormatarValorUnitario(dVTrib);
    return r;
}

// The separator is added only when complementary information exists to follow it: "A" becomes "A;
// ", while "A;" stays as it is.
std::string TZURoDFeDANFeReport::ManterInfAdFisco(const TNFe& ANFe) const
{
    std::string r = ANFe.InfAdic.infAdFisco;
    if (!r.empty() && !ANFe.InfAdic.infCpl.empty() && r.back() != ';')
        r += "; ";
    return r;
}

// Fourteen characters mean a CNPJ; any other length that isn't zero gets the CPF label. The
// leading space lets the result be appended to a name.
std::string TZURoDFeDANFeReport::TrataDocumento(const std::string& sCNPJCPF) const
{
    if (sCNPJCPF.empty())
        return {};
    if (TextLength(sCNPJCPF) == 14)
        return " CNPJ: " + FormatCNPJ(sCNPJCPF);
    return " CPF: " + FormatCNPJOrCPF(sCNPJCPF);
}

std::string TZURoDFeDANFeReport::ManterinfAdProd(const TNFe& ANFe, int inItem, TFiltroCampo filtro) const
{
    const TDetCollectionItem* det = ItemDoDocumento(ANFe, inItem);
    if (FExibeInforAdicProduto != TinfAdcProd::infDescricao || !det)
        return {};
    const std::string adicional = TrimText(det->infAdProd);
    if (adicional.empty())
        return {};
    const std::string separador = SeparadorDetalhamentos();
    // The filter sees the text before its ";" are replaced. With line breaks off, "azul;tam 40"
    // becomes " - azul - tam 40", the leading separator detaching it from the product name.
    return separador + FastReplace(Filtrar(filtro, adicional), ";", separador, rfReplaceAll | rfIgnoreCase);
}

// One filled field is enough to print both labels; the other is then followed by nothing.
std::string TZURoDFeDANFeReport::ManterXPedNItemPed(const TNFe& ANFe, int inItem, TFiltroCampo filtro) const
{
    const TDetCollectionItem* det = ItemDoDocumento(ANFe, inItem);
    if (!FImprimeXPedNItemPed || !det || (det->Prod.xPed.empty() && det->Prod.nItemPed.empty()))
        return {};
    return SeparadorDetalhamentos() + "N.Pedido = " + Filtrar(filtro, det->Prod.xPed) +
           "  N.Item = " + Filtrar(filtro, det->Prod.nItemPed);
}

std::string TZURoDFeDANFeReport::ManterXProd(const TNFe& ANFe, int inItem, TFiltroCampo filtro) const
{
    const TDetCollectionItem* det = ItemDoDocumento(ANFe, inItem);
    if (!det)
        return {};
    return Filtrar(filtro, det->Prod.xProd) + ManterinfAdProd(ANFe, inItem, filtro) +
           ManterXPedNItemPed(ANFe, inItem, filtro);
}

std::string TZURoDFeDANFeReport::ManterInfCompl(const TNFe& ANFe) const
{
    return ANFe.InfAdic.infCpl;
}

std::string TZURoDFeDANFeReport::ManterInfContr(const TNFe& ANFe) const
{
    return FImprimeInfContr ? ObservacoesEmLinha(ANFe.InfAdic.obsCont) : std::string();
}

std::string TZURoDFeDANFeReport::ManterObsFisco(const TNFe& ANFe) const
{
    return ObservacoesEmLinha(ANFe.InfAdic.obsFisco);
}

std::string TZURoDFeDANFeReport::ManterProcreferenciado(const TNFe& ANFe) const
{
    const TprocRefCollection& procs = ANFe.InfAdic.procRef;
    if (procs.Count() == 0)
        return {};
    std::string r;
    for (int i = 0; i < procs.Count(); ++i) {
        if (i > 0)
            r += ";";
        r += "PROCESSO OU ATO CONCESSÓRIO Nº: " + procs.Items(i)->nProc +
             " - ORIGEM: " + TfisIndicadorProcessoToDescription(procs.Items(i)->indProc);
    }
    return r + "; ";
}

std::string TZURoDFeDANFeReport::ManterVprod(Money dVProd, Money dvDesc) const
{
    const Money valor = FImprimeTotalLiquido ? dVProd - dvDesc : dVProd;
    return FormatDecimalComma(valor.ToDouble());
}

// Only crtSimplesNacional selects the CSOSN; every other regime value prints the CST.
std::string TZURoDFeDANFeReport::ManterCst(TfisCRT dCRT, TfisCSOSNIcms dCSOSN, TfisCSTIcms dCST) const
{
    return dCRT == TfisCRT::crtSimplesNacional ? TfisCSOSNIcmsToCode(dCSOSN) : TfisCSTIcmsToCode(dCST);
}

std::string TZURoDFeDANFeReport::ManterdvTotTrib(Money ADValor) const
{
    return FExibeTotalTributosItem ? FormatDecimalComma(ADValor.ToDouble()) : "0,00";
}

TDateTime TZURoDFeDANFeReport::DataAutorizacaoNoFusoDaEmissao(const TNFe& ANFe)
{
    const TDateTime recebimento = ANFe.procNFe.dhRecbto;
    // Zero stands for no authorisation date and is returned untouched, since shifting it would
    // produce a false date.
    if (recebimento == 0)
        return 0;
    const std::string uf = UFCodeToAbbrev(ANFe.Ide.cUF);
    // Each offset is obtained for its own instant, so reception and emission may differ. A
    // reception at 10:00 -03:00 for an emission at -04:00 comes out as 09:00.
    return ShiftToOffset(recebimento, ANFe.procNFe.dhRecbtoFuso.Para(uf, recebimento),
                         ANFe.Ide.dEmiFuso.Para(uf, ANFe.Ide.dEmi));
}

// Without a host or without documents the base path returns unchanged. Otherwise the first
// document supplies issuer, model and possibly date, even when several are loaded.
std::string TZURoDFeDANFeReport::DefinirPastaPDF(const std::string& APathBase) const
{
    if (!FZURoNFe)
        return APathBase;
    TNotasFiscais& notas = NotasFiscaisDoComponente();
    if (notas.Count() == 0)
        return APathBase;
    TZURoDFe* componente = FZURoNFe->ComponenteDFe();
    if (!componente)
        ComponenteDeOutroTipo();
    const TNFe& nfe = notas.Items(0).NFe;
    const TDateTime data = FZURoNFe->Configuracoes().Arquivos.EmissaoPathNFe ? nfe.Ide.dEmi : Now();
    std::string modelo;
    // Model 0 means it wasn't filled in, so the component's own name is used. Models other than 55
    // and 65 leave the name empty.
    switch (nfe.Ide.modelo) {
    case 0:
        modelo = componente->GetNomeModeloDFe();
        break;
    case 55:
        modelo = "NFe";
        break;
    case 65:
        modelo = "NFCe";
        break;
    default:
        break;
    }
    TArquivosConf& arquivos = componente->Configuracoes().Arquivos();
    // The literal depends on the setting, but the model name goes to GetPath either way.
    const std::string literal = arquivos.AdicionarLiteral() ? modelo : std::string();
    return arquivos.GetPath(APathBase, literal, nfe.Emit.CNPJCPF, nfe.Emit.IE, data, modelo);
}

// --- Consumer receipt ------------------------------------------------------------------------

void TZURoNFeDANFCEClass::SetImprimeEmUmaLinha(bool AValue)
{
    // Turning one layout on turns the other off; turning one off leaves the other alone, so both
    // may be off.
    FImprimeEmUmaLinha = AValue;
    if (AValue)
        FImprimeEmDuasLinhas = false;
}

void TZURoNFeDANFCEClass::SetImprimeEmDuasLinhas(bool AValue)
{
    FImprimeEmDuasLinhas = AValue;
    if (AValue)
        FImprimeEmUmaLinha = false;
}

std::string TZURoNFeDANFCEClass::ManterDescricaoPagamentos(const TpagCollectionItem& aPagto) const
{
    std::string bandeira, autorizacao;
    const bool cartao = aPagto.tPag == TfisFormaPagamento::fpCartaoCredito ||
                        aPagto.tPag == TfisFormaPagamento::fpCartaoDebito;
    // Brand and authorisation are filled only for credit or debit cards, and then only if the
    // payment is integrated or has an authorisation code. An integrated payment without a code
    // still yields "- Aut: ".
    if (cartao && (aPagto.tpIntegra == TtpIntegra::tiPagIntegrado || !aPagto.cAut.empty())) {
        bandeira = TfisBandeiraCartaoToName(aPagto.tBand);
        autorizacao = "- Aut: " + aPagto.cAut;
    }
    std::string r;
    if (FDescricaoPagamentos.contains(TDescricaoPagamento::icaTipo))
        r += TfisFormaPagamentoToDescription(aPagto.tPag, aPagto.xPag) + " ";
    // The space is added even when the brand is empty, so a cash payment with type and brand
    // selected ends in two spaces.
    if (FDescricaoPagamentos.contains(TDescricaoPagamento::icaBandeira))
        r += bandeira + " ";
    if (FDescricaoPagamentos.contains(TDescricaoPagamento::icaAutorizacao))
        r += autorizacao;
    return r;
}

// A QR code already in the document is returned exactly as written, and no host is needed. One
// made only of blanks counts as missing and is computed.
std::string TZURoNFeDANFCEClass::CalcularQRCode(const TNFe& ANFe) const
{
    if (!TrimText(ANFe.infNFeSupl.qrCode).empty())
        return ANFe.infNFeSupl.qrCode;
    if (!ZURoNFe())
        throw EZURoException("Componente ZURoNFe não atribuído");
    // A foreign identification takes precedence over the CNPJ or CPF; with neither, the text is
    // empty.
    const std::string destinatario =
        !ANFe.Dest.idEstrangeiro.empty() ? ANFe.Dest.idEstrangeiro : ANFe.Dest.CNPJCPF;
    return ZURoNFe()->GetURLQRCode(ANFe.Ide.cUF, ANFe.Ide.tpAmb, ANFe.infNFe.ID, destinatario, ANFe.Ide.dEmi,
                                   ANFe.Total.ICMSTot.vNF, ANFe.Total.ICMSTot.vICMS,
                                   ANFe.signature.DigestValue, ANFe.infNFe.Versao(), ANFe.Ide.dEmiFuso);
}

std::string TZURoNFeDANFCEClass::URLConsultaChave(const TNFe& ANFe) const
{
    if (!ANFe.infNFeSupl.urlChave.empty())
        return ANFe.infNFeSupl.urlChave;
    if (!ZURoNFe())
        throw EZURoException("Componente ZURoNFe não atribuído");
    return ZURoNFe()->GetURLConsultaNFCe(ANFe.Ide.cUF, ANFe.Ide.tpAmb, ANFe.infNFe.Versao());
}

std::string TZURoNFeDANFCEClass::TextoTributos(const TNFe& ANFe) const
{
    const auto dinheiro = [](Money valor) { return FormatDecimalComma(valor.ToDouble(), ",0.00"); };
    if (ImprimeTributos() == TfisTributos::trbNenhum)
        return {};
    // The three parts are fields of the report, not of the document, so they must be set before
    // this call. With 1.20, 2.30 and 0.50 the total shown is 4.00.
    const Money soma = vTribFed + vTribEst + vTribMun;
    if (ImprimeTributos() == TfisTributos::trbSeparadamente && soma > Money())
        return "Tributos Incidentes Lei Federal 12.741/12 - Total R$ " + dinheiro(soma) + " Federal R$ " +
               dinheiro(vTribFed) + " Estadual R$ " + dinheiro(vTribEst) + " Municipal R$ " +
               dinheiro(vTribMun);
    // Also reached when separate amounts were asked for but their sum is not above zero: the
    // document's own total is then printed, if it has one.
    if (ANFe.Total.ICMSTot.vTotTrib > Money())
        return "Tributos Totais Incidentes(Lei Federal 12.741/12): R$ " +
               dinheiro(ANFe.Total.ICMSTot.vTotTrib);
    return {};
}

} // namespace nfe
