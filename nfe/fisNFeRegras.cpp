// The local rejection rules of an NF-e/NFC-e document: one pass over the document that collects the
// message of every failed rule, in the order the authority numbers them in its manual's groups:
// the whole document (every model, then NFC-e or NF-e, billing, authorised downloads), each item,
// the totals recomputed from the items and the payments.
//
// Rules never stop the pass and never raise. Amounts are compared exactly (Money, four decimals)
// except where a rule names a tolerance. Date-times are compared at the millisecond, so a moment
// built from its parts and the same moment reached by adding minutes compare equal.

#include "fisNFeRegras.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "Money.h"
#include "ZURoDFeUtil.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "fisNotasFiscais.h"
#include "fisUF.h"

namespace nfe
{
namespace
{

using regras::TPoliticaRegras;

// The unit constants are long long so that the products built on them keep 64 bits: thirty days
// are 2,592,000,000 ms, which no longer fits a 32-bit int.
constexpr long long kMsMinuto = 60LL * 1000;
constexpr long long kMsDia = 24LL * 60 * kMsMinuto;

// A date-time as whole milliseconds.
long long ms(TDateTime valor)
{
    // The date-time counts days, so five minutes (5/1440 = 0.0034722...) become 300000. Rounding
    // rather than truncating matters: a product that lands a hair under the whole number would
    // otherwise lose a millisecond and break an equality at a limit. The zero date gives 0, which
    // the rules read as "not informed".
    return std::llround(valor * static_cast<double>(kMsDia));
}

bool branco(const std::string& texto)
{
    // A text of spaces alone counts as not filled in, unlike in the rules that test empty()
    // directly.
    return TrimText(texto).empty();
}

// How many digits the trimmed text holds.
size_t digitos(const std::string& texto)
{
    // Counting digits instead of characters lets a CPF or CNPJ written with dots, slash and dash
    // be told apart by its length: 11 against 14.
    return KeepDigits(TrimText(texto)).size();
}

// The number formed by the first two characters of the code's decimal text; 0 when they are no
// number.
int prefixoUF(int cMun)
{
    // 3550308 gives "35" and then 35. A zero code gives "0" and so 0, and a negative one starts
    // with '-', fails the digit test and also gives 0. Two characters at most reach stoi, so it
    // cannot overflow.
    const std::string inicio = std::to_string(cMun).substr(0, 2);
    return IsAllDigits(inicio) ? std::stoi(inicio) : 0;
}

// Linear search by exact, case-sensitive equality; the size N is deduced, so the policy lists can
// differ in length.
template <size_t N> bool contem(const std::array<std::string_view, N>& lista, std::string_view valor)
{
    return std::find(lista.begin(), lista.end(), valor) != lista.end();
}

std::string maiusculas(std::string texto)
{
    // The step through unsigned char is required: toupper is undefined for a negative char, which
    // is what bytes above 127 are where char is signed. The text is taken by value, so the
    // caller's copy stays as written.
    for (char& c : texto)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return texto;
}

// Zero and negative amounts both answer false, so a group whose amounts are all zero counts as not
// filled in.
bool positivo(Money valor)
{
    return valor > Money();
}

// Sums of the items that count in the document total.
struct TSomas {
    // Each sum is later set against the field of the same meaning in the totals group. PIS and
    // COFINS are kept apart for goods and services because the document totals them in two places,
    // ICMSTot and ISSQNtot.
    Money vTotTrib, vBC, vICMS, vICMSDeson, vBCST, vST, vProd, vFrete, vSeg, vDesc, vOutro, vII, vIPI;
    // vPISST and vCOFINSST take in only the items marked as composing the total; they have no
    // comparison of their own and enter the document total directly.
    Money vPISProd, vCOFINSProd, vPISServ, vCOFINSServ, vPISST, vCOFINSST, vFCP, vFCPST, vFCPSTRet, vIPIDevol;
};

// One check of one document.
class TVerificacao
{
  public:
    // Keeps references to the note and the configuration, so both must outlive the object. R is
    // fixed here once, so all the time limits of one pass are measured from the same moment. A
    // model other than 65 or 55 leaves both NFCe and NFe55 false, and only the rules common to all
    // models run.
    TVerificacao(const NotaFiscal& nota, const TNFeHostConfiguracoes& conf, TDateTime referencia)
        : FNota(nota), NFe(nota.NFe), Conf(conf), R(ms(referencia)), NFCe(nota.NFe.Ide.modelo == 65),
          NFe55(nota.NFe.Ide.modelo == 55), Layout4(nota.NFe.infNFe.Versao() >= 4)
    {
    }

    // Meant for one call per object: the messages, sums and flags are not reset, so a second call
    // would repeat the texts and double the sums.
    std::string Executar()
    {
        Documento();
        if (NFCe)
            DocumentoNFCe();
        if (NFe55)
            DocumentoNFe();
        AutorizadosXML();
        // Must come before Totais, which reads the sums in S and the three flags that the items
        // set. Run the other way round, the totals would be compared with zeros.
        Itens();
        Totais();
        Pagamentos();
        return FErros;
    }

  private:
    // Each message ends with CR LF, so an empty FErros at the end means that no rule failed.
    void Erro(std::string_view mensagem) { FErros.append(mensagem).append("\r\n"); }
    // The message has to end with an open "[nItem: "; the number and the closing bracket are added
    // here, giving for example "... [nItem: 3]".
    void ErroItem(std::string_view mensagem, int nItem)
    {
        FErros.append(mensagem).append(std::to_string(nItem)).append("]\r\n");
    }

    void Documento();
    void DocumentoNFCe();
    void DocumentoNFe();
    void Cobranca();
    void AutorizadosXML();
    void Itens();
    void Item(const TDetCollectionItem& det);
    void Totais();
    void Pagamentos();

    const NotaFiscal& FNota;
    const TNFe& NFe;
    const TNFeHostConfiguracoes& Conf;
    // The reference moment in milliseconds; the caller has already added its clock allowance to
    // it.
    const long long R;
    const bool NFCe;
    const bool NFe55;
    const bool Layout4;

    std::string FErros;
    TSomas S;
    // Raised by Item, for layout 4 or later, when a fuel is consumed in a state other than the
    // issuer's. One such item is enough to switch off rule 772 for the document.
    bool FCombustivelOutraUF = false;
    // Raised by one item with a direct-billing vehicle operation; it changes which amounts Totais
    // adds into the document total.
    bool FFaturamentoDireto = false;
    // Raised by one item whose CFOP starts with 3; it switches off rule 610.
    bool FImportacao = false;
};

void TVerificacao::Documento()
{
    const TIde& ide = NFe.Ide;
    const TEmit& emit = NFe.Emit;
    // The emission form set in the configuration, as opposed to ide.tpEmis, the one written in the
    // document. Rules 570, 571 and 713 check that the two agree.
    const TfisTipoEmissao forma = Conf.Geral.FormaEmissao;
    const int ufEmitente = UFAbbrevToCode(emit.EnderEmit.UF);
    const long long dEmi = ms(ide.dEmi);
    const long long dhCont = ms(ide.dhCont);
    using te = TfisTipoEmissao;

    if (NFe.infNFe.Versao() < 3.10)
        Erro("701-Rejeição: Versão inválida");
    if (!FNota.ValidarConcatChave())
        Erro("502-Rejeição: Erro na Chave de Acesso - Campo Id não corresponde à concatenação dos campos "
             "correspondentes");
    if (!IsAcceptableNumericCode(ide.cNF, ide.nNF, 8))
        Erro("897-Rejeição: Código numérico em formato inválido ");
    // Compares the city's state with the state configured for the web service. Rule 273 further
    // down compares the same city with the issuer's own UF, so a wrong configuration fails here
    // alone, and a wrong city can fail both.
    if (std::to_string(emit.EnderEmit.cMun).substr(0, 2) != std::to_string(Conf.WebServices.UFCodigo))
        Erro("226-Rejeição: Código da UF do Emitente diverge da UF autorizadora");
    // R runs ahead of the clock by the caller's five minutes. At 10:00 the limit is 10:05, so an
    // issue time of 10:04 passes and 10:06 fails.
    if (dEmi > R)
        Erro("703-Rejeição: Data-Hora de Emissão posterior ao horário de recebimento");
    // The limit is strict: exactly thirty days before R still passes. A zero issue date lies far
    // outside it and fails.
    if (R - dEmi > 30 * kMsDia)
        Erro("228-Rejeição: Data de Emissão muito atrasada");
    if (!IsValidAccessKey(NFe.infNFe.ID))
        Erro("253-Rejeição: Digito Verificador da chave de acesso composta inválida");
    if (!IsValidCityCode(ide.cMunFG))
        Erro("270-Rejeição: Código Município do Fato Gerador: dígito inválido");
    // With city 3550308 the prefix is 35, which matches an issuer in SP; with an issuer in RJ (33)
    // the rule fails.
    if (prefixoUF(ide.cMunFG) != ufEmitente)
        Erro("271-Rejeição: Código Município do Fato Gerador: difere da UF do emitente");
    if ((ide.tpEmis == te::teSCAN || ide.tpEmis == te::teSVCAN || ide.tpEmis == te::teSVCRS) &&
        forma == te::teNormal)
        Erro("570-Rejeição: Tipo de Emissão 3, 6 ou 7 só é válido nas contingências SCAN/SVC");
    if (ide.tpEmis != te::teSCAN && forma == te::teSCAN)
        Erro("571-Rejeição: Tipo de Emissão informado diferente de 3 para contingência SCAN");
    // Either SVC type is accepted under either SVC form: the rule asks for one of the two, not for
    // the one that matches the configuration.
    if ((forma == te::teSVCAN || forma == te::teSVCRS) && ide.tpEmis != te::teSVCAN &&
        ide.tpEmis != te::teSVCRS)
        Erro("713-Rejeição: Tipo de Emissão diferente de 6 ou 7 para contingência da SVC acessada");
    if (Conf.WebServices.Ambiente != ide.tpAmb)
        Erro("252-Rejeição: Ambiente informado diverge do Ambiente de recebimento (Tipo do ambiente da NF-e "
             "difere "
             "do ambiente do Web Service)");
    if ((ide.procEmi == TfisProcessoEmissao::peAvulsaFisco ||
         ide.procEmi == TfisProcessoEmissao::peAvulsaContribuinte) &&
        ide.tpEmis != te::teNormal)
        Erro("370-Rejeição: Nota Fiscal Avulsa com tipo de emissão inválido");
    // Rules 556 and 557 are a pair: normal emission must carry neither reason nor contingency
    // time, and the types listed in 557 must carry the reason.
    if (ide.tpEmis == te::teNormal && (!ide.xJust.empty() || ide.dhCont != 0))
        Erro("556-Justificativa de entrada em contingência não deve ser informada para tipo de emissão "
             "normal");
    if ((ide.tpEmis == te::teContingencia || ide.tpEmis == te::teFSDA || ide.tpEmis == te::teOffLine) &&
        ide.xJust.empty())
        Erro("557-A Justificativa de entrada em contingência deve ser informada");
    if (dhCont > R)
        Erro("558-Rejeição: Data de entrada em contingência posterior a data de recebimento");
    // The dhCont > 0 test is needed because a note without contingency holds the zero date; its
    // distance to R would be far above thirty days and each normal note would fail.
    if (dhCont > 0 && R - dhCont > 30 * kMsDia)
        Erro("569-Rejeição: Data de entrada em contingência muito atrasada");

    if (!IsValidCNPJOrCPF(emit.CNPJCPF))
        Erro("207-Rejeição: CNPJ do emitente inválido");
    if (!IsValidCityCode(emit.EnderEmit.cMun))
        Erro("272-Rejeição: Código Município do Emitente: dígito inválido");
    if (prefixoUF(emit.EnderEmit.cMun) != ufEmitente)
        Erro("273-Rejeição: Código Município do Emitente: difere da UF do emitente");
    if (emit.IE.empty())
        Erro("229-Rejeição: IE do emitente não informada");
    if (!IsValidIE(emit.IE, emit.EnderEmit.UF))
        Erro("209-Rejeição: IE do emitente inválida ");
    // More than 13 digits means the document is to be judged as a CNPJ. A shorter one is left
    // alone here; for NF-e, rule 237 in DocumentoNFe judges it as a CPF.
    if (digitos(NFe.Dest.CNPJCPF) > 13 && !IsValidCNPJ(NFe.Dest.CNPJCPF))
        Erro("208-Rejeição: CNPJ do destinatário inválido");

    // A place abroad ("EX") has the city 9999999 and no state code, so it is left out of the
    // comparison of the city's state with the place's state.
    const TRetirada& ret = NFe.Retirada;
    if (ret.UF == "EX" && ret.cMun != 9999999)
        Erro(
            "513-Rejeição: Código Município do Local de Retirada deve ser 9999999 para UF retirada = \"EX\"");
    // The city name is what tells that a pickup place was given. Without that test, a note with no
    // such place would have its zero city code judged.
    if (ret.UF != "EX" && !ret.xMun.empty() && !IsValidCityCode(ret.cMun))
        Erro("276-Rejeição: Código Município do Local de Retirada: dígito inválido");
    // Needs both a UF and a city code, so a half-filled place is not compared. City 3550308 with
    // UF "SP" passes (35 and 35); with "RJ" it fails (35 and 33).
    if (!ret.UF.empty() && ret.UF != "EX" && ret.cMun > 0 && prefixoUF(ret.cMun) != UFAbbrevToCode(ret.UF))
        Erro("277-Rejeição: Código Município do Local de Retirada: difere da UF do Local de Retirada");
    const TEntrega& ent = NFe.Entrega;
    // The same three checks as for the pickup place, on the delivery place. Keep the two blocks in
    // step when one changes.
    if (ent.UF == "EX" && ent.cMun != 9999999)
        Erro("515-Rejeição: Código Município do Local de Entrega deve ser 9999999 para UF entrega = \"EX\"");
    if (ent.UF != "EX" && !ent.xMun.empty() && !IsValidCityCode(ent.cMun))
        Erro("278-Rejeição: Código Município do Local de Entrega: dígito inválido");
    if (!ent.UF.empty() && ent.UF != "EX" && ent.cMun > 0 && prefixoUF(ent.cMun) != UFAbbrevToCode(ent.UF))
        Erro("279-Rejeição: Código Município do Local de Entrega: difere da UF do Local de Entrega");

    const TTransporta& transp = NFe.Transp.Transporta;
    if (!branco(transp.CNPJCPF) && digitos(transp.CNPJCPF) > 13 && !IsValidCNPJ(transp.CNPJCPF))
        Erro("542-Rejeição: CNPJ do Transportador inválido");
    // The blank test carries weight here: an empty text has 0 digits, which is <= 11, and would
    // otherwise be judged as a CPF on each note without a carrier.
    if (!branco(transp.CNPJCPF) && digitos(transp.CNPJCPF) <= 11 && !IsValidCPF(transp.CNPJCPF))
        Erro("543-Rejeição: CPF do Transportador inválido");
    if (!branco(transp.IE) && branco(transp.UF))
        Erro("559-Rejeição: UF do Transportador não informada");
    // The UF goes along because the check digits of a state registration are calculated
    // differently from state to state.
    if (!branco(transp.IE) && !IsValidIE(transp.IE, transp.UF))
        Erro("544-Rejeição: IE do Transportador inválida");
}

void TVerificacao::DocumentoNFCe()
{
    const TIde& ide = NFe.Ide;
    const TTransp& transp = NFe.Transp;
    const TTransporta& transporta = transp.Transporta;
    const std::string& uf = NFe.Emit.EnderEmit.UF;
    // Home delivery turns several rules around. With it, an address (787) and the carrier's
    // document and name (786) are required and freight is allowed (753); without it, freight and
    // any carrier data (754) are refused.
    const bool entrega = ide.indPres == TfisPresencaComprador::pcEntregaDomicilio;
    using te = TfisTipoEmissao;

    // Since R is already five minutes ahead, ten minutes before R is five minutes before the
    // clock: at 10:00 the limit is 9:55, and an issue time of 9:54 fails. The off-line contingency
    // type is not in the list, because such notes are sent after the sale.
    if (ms(ide.dEmi) < R - 10 * kMsMinuto && (ide.tpEmis == te::teNormal || ide.tpEmis == te::teSCAN ||
                                              ide.tpEmis == te::teSVCAN || ide.tpEmis == te::teSVCRS))
        Erro("704-Rejeição: NFC-e com Data-Hora de emissão atrasada");
    if (ide.dSaiEnt != 0)
        Erro("705-Rejeição: NFC-e com data de entrada/saída");
    if (ide.tpNF == TfisTipoNFe::tnEntrada)
        Erro("706-Rejeição: NFC-e para operação de entrada");
    if (ide.idDest != TfisDestinoOperacao::doInterna)
        Erro("707-NFC-e para operação interestadual ou com o exterior");
    // Mirror of rule 710 in DocumentoNFe: the two print formats required here are the two refused
    // there.
    if (ide.tpImp != TfisTipoImpressao::tiNFCe && ide.tpImp != TfisTipoImpressao::tiMsgEletronica)
        Erro("709-Rejeição: NFC-e com formato de DANFE inválido");
    if (ide.tpEmis == te::teOffLine && contem(TPoliticaRegras::UFsSemContingenciaOffLine, uf))
        Erro("712-Rejeição: NF-e com contingência off-line");
    if (ide.tpEmis == te::teSCAN)
        Erro("782-Rejeição: NFC-e não é autorizada pelo SCAN");
    if (ide.tpEmis == te::teSVCAN || ide.tpEmis == te::teSVCRS)
        Erro("783-Rejeição: NFC-e não é autorizada pela SVC");
    if (ide.finNFe != TfisFinalidadeNFe::fnNormal)
        Erro("715-Rejeição: Rejeição: NFC-e com finalidade inválida");
    if (ide.indFinal == TfisConsumidorFinal::cfNao)
        Erro("716-Rejeição: NFC-e em operação não destinada a consumidor final");
    if (ide.indPres != TfisPresencaComprador::pcPresencial && !entrega)
        Erro("717-Rejeição: NFC-e em operação não presencial");
    if (entrega && contem(TPoliticaRegras::UFsSemEntregaDomicilio, uf))
        Erro("785-Rejeição: NFC-e com entrega a domicílio não permitida pela UF");
    if (ide.NFref.Count() > 0)
        Erro("708-Rejeição: NFC-e não pode referenciar documento fiscal");
    if (!branco(NFe.Emit.IEST))
        Erro("718-Rejeição: NFC-e não deve informar IE de Substituto Tributário");
    // One address is enough, either that of the delivery place or that of the recipient; the rule
    // fails when both streets are blank.
    if (entrega && branco(NFe.Entrega.xLgr) && branco(NFe.Dest.EnderDest.xLgr))
        Erro("787-Rejeição: NFC-e de entrega a domicílio sem a identificação do destinatário");
    if (NFe.Dest.indIEDest != TfisindIEDest::inNaoContribuinte)
        Erro("789-Rejeição: NFC-e para destinatário contribuinte de ICMS");
    if (!branco(NFe.Dest.IE))
        Erro("729-Rejeição: NFC-e com informação da IE do destinatário");
    if (!branco(NFe.Dest.ISUF))
        Erro("730-Rejeição: NFC-e com Inscrição Suframa");
    if (transp.modFrete != TfisModalidadeFrete::mfSemFrete && !entrega)
        Erro("753-Rejeição: NFC-e com Frete");
    if (!entrega && (!branco(transporta.CNPJCPF) || !branco(transporta.xNome) || !branco(transporta.IE) ||
                     !branco(transporta.xEnder) || !branco(transporta.xMun) || !branco(transporta.UF)))
        Erro("754-Rejeição: NFC-e com dados do Transportador");
    if (entrega && (branco(transporta.CNPJCPF) || branco(transporta.xNome)))
        Erro("786-Rejeição: NFC-e de entrega a domicílio sem dados do Transportador");
    const TretTransp& ret = transp.retTransp;
    // The amounts count as informed only above zero, so a retention group present with zeros and
    // no CFOP or city passes.
    if (positivo(ret.vServ) || positivo(ret.vBCRet) || positivo(ret.pICMSRet) || positivo(ret.vICMSRet) ||
        !branco(ret.CFOP) || ret.cMunFG > 0)
        Erro("755-Rejeição: NFC-e com dados de Retenção do ICMS no Transporte");
    if (!branco(transp.veicTransp.placa) || !branco(transp.veicTransp.UF) || !branco(transp.veicTransp.RNTC))
        Erro("756-Rejeição: NFC-e com dados do veículo de Transporte");
    if (transp.Reboque.Count() > 0)
        Erro("757-Rejeição: NFC-e com dados de Reboque do veículo de Transporte");
    if (!branco(transp.vagao))
        Erro("758-Rejeição: NFC-e com dados do Vagão de Transporte");
    if (!branco(transp.balsa))
        Erro("759-Rejeição: NFC-e com dados da Balsa de Transporte");
    const TFat& fat = NFe.Cobr.Fat;
    // The invoice fields and the instalments are tested together, so one instalment fails the rule
    // even when the invoice itself is blank.
    if (!branco(fat.nFat) || positivo(fat.vOrig) || positivo(fat.vDesc) || positivo(fat.vLiq) ||
        NFe.Cobr.Dup.Count() > 0)
        Erro("760-Rejeição: NFC-e com dados de cobrança (Fatura, Duplicata)");
    // Only the presence of the group is checked here, in any layout; the amounts are compared in
    // Pagamentos.
    if (NFe.pag.Count() == 0)
        Erro("769-Rejeição: NFC-e deve possuir o grupo de Formas de Pagamento");
    if (!branco(NFe.compra.xNEmp) || !branco(NFe.compra.xPed) || !branco(NFe.compra.xCont))
        Erro("762-Rejeição: NFC-e com dados de compras (Empenho, Pedido, Contrato)");
    if (!branco(NFe.cana.safra) || !branco(NFe.cana.ref) || NFe.cana.fordia.Count() > 0 ||
        NFe.cana.deduc.Count() > 0)
        Erro("763-Rejeição: NFC-e com dados de aquisição de Cana");
}

void TVerificacao::DocumentoNFe()
{
    const TIde& ide = NFe.Ide;
    const TDest& dest = NFe.Dest;
    const std::string& ufEmit = NFe.Emit.EnderEmit.UF;
    const long long dSaiEnt = ms(ide.dSaiEnt);
    const bool complementar = ide.finNFe == TfisFinalidadeNFe::fnComplementar;
    const TveicTransp& veic = NFe.Transp.veicTransp;

    // Needs no test for a missing date: the zero date makes the difference strongly negative and
    // the rule passes. The next two rules do need it, since a zero date would look older than any
    // limit.
    if (dSaiEnt - R > 30 * kMsDia)
        Erro("504-Rejeição: Data de Entrada/Saída posterior ao permitido");
    if (ide.dSaiEnt != 0 && R - dSaiEnt > 30 * kMsDia)
        Erro("505-Rejeição: Data de Entrada/Saída anterior ao permitido");
    if (ide.dSaiEnt != 0 && dSaiEnt < ms(ide.dEmi))
        Erro("506-Rejeição: Data de Saída menor que a Data de Emissão");
    if (ide.tpImp == TfisTipoImpressao::tiNFCe || ide.tpImp == TfisTipoImpressao::tiMsgEletronica)
        Erro("710-Rejeição: NF-e com formato de DANFE inválido");
    if (ide.tpEmis == TfisTipoEmissao::teOffLine)
        Erro("711-Rejeição: NF-e com contingência off-line");
    // Rules 254 and 255 together demand exactly one reference in a complementary note. The block
    // after them reads item 0 only in that case, so it needs no bounds check of its own.
    if (complementar && ide.NFref.Count() == 0)
        Erro("254-Rejeição: NF-e complementar não possui NF referenciada");
    if (complementar && ide.NFref.Count() > 1)
        Erro("255-Rejeição: NF-e complementar possui mais de uma NF referenciada");
    if (complementar && ide.NFref.Count() == 1) {
        const TNFrefCollectionItem& ref = *ide.NFref.Items(0);
        // A reference fills one kind of group or another, so each CNPJ is compared only when it is
        // not empty. The comparison is of the texts as they stand, with no removal of punctuation.
        if ((!ref.RefNF.CNPJ.empty() && ref.RefNF.CNPJ != NFe.Emit.CNPJCPF) ||
            (!ref.RefNFP.CNPJCPF.empty() && ref.RefNFP.CNPJCPF != NFe.Emit.CNPJCPF))
            Erro("269-Rejeição: CNPJ Emitente da NF Complementar difere do CNPJ da NF Referenciada");
        const int uf = UFAbbrevToCode(ufEmit);
        // A number above zero marks the group as filled. Without that test, the unused group's
        // state code of 0 would differ from the issuer's and fail the rule.
        if ((ref.RefNF.nNF > 0 && ref.RefNF.cUF != uf) || (ref.RefNFP.nNF > 0 && ref.RefNFP.cUF != uf))
            Erro("678-Rejeição: NF referenciada com UF diferente da NF-e complementar");
    }
    if (ide.finNFe == TfisFinalidadeNFe::fnDevolucao && ide.NFref.Count() == 0)
        Erro("321-Rejeição: NF-e devolução não possui NF referenciada");
    if (ide.indPres == TfisPresencaComprador::pcEntregaDomicilio)
        Erro("794-Rejeição: NF-e com indicativo de NFC-e com entrega a domicílio");
    const size_t doc = digitos(dest.CNPJCPF);
    // A recipient without digits, such as one identified by a foreign document, is left out; from
    // 1 to 11 digits the text is judged as a CPF, so a CPF that lost digits is caught here too.
    if (doc > 0 && doc <= 11 && !IsValidCPF(dest.CNPJCPF))
        Erro("237-Rejeição: CPF do destinatário inválido");
    if (ide.idDest == TfisDestinoOperacao::doInterestadual && branco(dest.CNPJCPF))
        Erro("721-Rejeição: Operação interestadual deve informar CNPJ ou CPF");
    if (ide.idDest == TfisDestinoOperacao::doInterna && !branco(dest.idEstrangeiro) &&
        ide.indFinal != TfisConsumidorFinal::cfConsumidorFinal)
        Erro("723-Rejeição: Operação interna com idEstrangeiro informado deve ser para consumidor final");
    if (branco(dest.xNome))
        Erro("724-Rejeição: NF-e sem o nome do destinatário");
    if (branco(dest.EnderDest.xLgr))
        Erro("726-Rejeição: NF-e sem a informação de endereço do destinatário");
    if (dest.EnderDest.UF == "EX" && dest.EnderDest.cMun != 9999999)
        Erro("509-Rejeição: Informado código de município diferente de \"9999999\" para operação com o "
             "exterior");
    if (ide.idDest == TfisDestinoOperacao::doExterior && dest.EnderDest.UF != "EX")
        Erro("727-Rejeição: Operação com Exterior e UF diferente de EX");
    if (ide.idDest == TfisDestinoOperacao::doInterestadual && dest.EnderDest.UF == "EX")
        Erro("771-Rejeição: Operação Interestadual e UF de destino com EX");
    // A buyer from another state may shop in person: the sale is still internal, so a different UF
    // is accepted when the presence is pcPresencial.
    if (ide.idDest == TfisDestinoOperacao::doInterna && dest.EnderDest.UF != ufEmit &&
        ide.indPres != TfisPresencaComprador::pcPresencial)
        Erro("773-Rejeição: Operação Interna e UF de destino difere da UF do emitente - não presencial");
    if (ide.idDest == TfisDestinoOperacao::doExterior && dest.indIEDest != TfisindIEDest::inNaoContribuinte)
        Erro("790-Rejeição: Operação com Exterior para destinatário Contribuinte de ICMS");
    // Rules 768 and 769 split on the layout: before version 4 the NF-e must not carry the payment
    // group, from version 4 on it must.
    if (!Layout4 && NFe.pag.Count() > 0)
        Erro("768-Rejeição: NF-e não deve possuir o grupo de Formas de Pagamento");
    if (Layout4 && NFe.pag.Count() == 0)
        Erro("769-Rejeição: NF-e deve possuir o grupo de Formas de Pagamento");
    if (Layout4 && ide.indPres == TfisPresencaComprador::pcPresencialForaEstabelecimento &&
        ide.NFref.Count() == 0)
        Erro("864-Rejeição: NF-e com indicativo de Operação presencial, fora do estabelecimento e não "
             "informada NF "
             "referenciada");
    if (Layout4 && ide.idDest == TfisDestinoOperacao::doInterestadual &&
        (!branco(veic.placa) || !branco(veic.UF) || !branco(veic.RNTC) || NFe.Transp.Reboque.Count() > 0))
        Erro("868-Rejeição: Grupos Veiculo Transporte e Reboque não devem ser informados");

    // Notes of return and adjustment skip the billing rules, as do layouts before 4.
    if (Layout4 && (ide.finNFe == TfisFinalidadeNFe::fnNormal || complementar))
        Cobranca();
}

void TVerificacao::Cobranca()
{
    const TFat& fat = NFe.Cobr.Fat;
    if (fat.vDesc > fat.vOrig)
        Erro("895-Rejeição: Valor do Desconto da Fatura maior que Valor Original da Fatura");
    // Compared exactly: 100.00 with a discount of 10.00 needs a net of 90.00. An invoice left at
    // zeros passes, as 0 = 0 - 0.
    if (fat.vLiq != fat.vOrig - fat.vDesc)
        Erro("896-Rejeição: Valor Liquido da Fatura difere do Valor Original menos o Valor do Desconto");
    // Instalments fall due on or after the day of issue and never before the one above them.
    const long long diaEmissao = ms(std::floor(NFe.Ide.dEmi));
    // Starting from the day of issue lets the first instalment go through the same test as the
    // others. One due before the issue day therefore gets both 894 and 867. The day is taken
    // without its time, so an instalment due on the issue day itself passes even if the note was
    // issued in the afternoon.
    long long anterior = diaEmissao;
    Money soma;
    for (const auto& dup : NFe.Cobr.Dup) {
        const long long vencimento = ms(dup->dVenc);
        if (dup->nDup.empty())
            Erro("857-Rejeição: Número da parcela inválido ou não informado");
        if (vencimento < diaEmissao)
            Erro("894-Rejeição: Data de vencimento da parcela não informada ou menor que Data de Emissão");
        if (vencimento < anterior)
            Erro("867-Rejeição: Data de vencimento da parcela não informada ou menor que a Data de "
                 "vencimento da "
                 "parcela anterior");
        // Updated even after a failure, so each instalment is measured against the one right above
        // it and not against the latest so far. For due days 10, 5 and 7, only the 5 fails.
        anterior = vencimento;
        soma += dup->vDup;
    }
    // Only a shortfall counts; a larger sum passes. With 100.00 less 10.00 and a net of 90.00, two
    // instalments of 45.00 pass and two of 30.00 fail. A net left at zero is skipped, and the
    // original less the discount decides alone.
    if (NFe.Cobr.Dup.Count() > 0 && ((positivo(fat.vLiq) && soma < fat.vLiq) || soma < fat.vOrig - fat.vDesc))
        Erro("872-Rejeição: Soma do valor das parcelas difere do Valor Líquido da Fatura");
}

void TVerificacao::AutorizadosXML()
{
    for (const auto& aut : NFe.autXML) {
        // The number of digits chooses the check: up to 11 as a CPF, above that as a CNPJ. An
        // entry with no digits therefore goes to the CPF check.
        const size_t n = digitos(aut->CNPJCPF);
        if (n <= 11 && !IsValidCPF(aut->CNPJCPF))
            Erro("325-Rejeição: CPF autorizado para download inválido");
        if (n > 11 && !IsValidCNPJ(aut->CNPJCPF))
            Erro("323-Rejeição: CNPJ autorizado para download inválido");
    }
}

void TVerificacao::Itens()
{
    for (const auto& det : NFe.Det)
        Item(*det);
}

// Does two jobs in a fixed order: first the rules of the item, which report and go on, then the
// adding of its amounts to S. The flags are raised between the two.
void TVerificacao::Item(const TDetCollectionItem& det)
{
    const TProd& prod = det.Prod;
    const TImposto& imp = det.Imposto;
    const TICMS& icms = imp.ICMS;
    const int n = prod.nItem;
    // NCM "00" or a filled service code makes the item a service. That waives the full NCM, keeps
    // its value out of vProd (except in an adjustment note) and sends its PIS and COFINS to the
    // service sums.
    const bool servico = TrimText(prod.NCM) == "00" || !TrimText(imp.ISSQN.cListServ).empty();
    const bool glp = prod.comb.cProdANP == TPoliticaRegras::CodigoANPGLP;

    if (!servico && TrimText(prod.NCM).size() < 8)
        ErroItem("777-Rejeição: Obrigatória a informação do NCM completo [nItem: ", n);

    if (NFCe) {
        // Punctuation is dropped before the search, so "5.102" is looked up as "5102".
        if (!contem(TPoliticaRegras::CFOPsNFCe, KeepDigits(prod.CFOP)))
            ErroItem("725-Rejeição: NFC-e com CFOP inválido [nItem: ", n);
        if (prod.IndTot == TfisIndicadorTotal::itNaoSomaTotalNFe)
            ErroItem("774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ", n);
        if (!prod.veicProd.chassi.empty())
            ErroItem("736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ", n);
        if (prod.med.Count() > 0)
            ErroItem("737-Rejeição: NFC-e com grupo de Medicamentos [nItem: ", n);
        if (prod.arma.Count() > 0)
            ErroItem("738-Rejeição: NFC-e com grupo de Armamentos [nItem: ", n);
        if (!prod.nRECOPI.empty())
            ErroItem("348-Rejeição: NFC-e com grupo RECOPI [nItem: ", n);
        if (icms.CST == TfisCSTIcms::cst50)
            ErroItem("766-Rejeição: NFC-e com CST 50-Suspensão [nItem: ", n);
        if (icms.CST == TfisCSTIcms::cst51)
            ErroItem("740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ", n);
        if (icms.CST == TfisCSTIcms::cstPart10 || icms.CST == TfisCSTIcms::cstPart90)
            ErroItem("741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ", n);
        const TIPI& ipi = imp.IPI;
        // Here any amount other than zero counts, negative ones included, while the II, PIS-ST and
        // COFINS-ST groups below count only amounts above zero. A filled cEnq alone is enough.
        if (!ipi.cEnq.empty() || !ipi.vBC.IsZero() || !ipi.qUnid.IsZero() || !ipi.vUnid.IsZero() ||
            !ipi.pIPI.IsZero() || !ipi.vIPI.IsZero())
            ErroItem("742-Rejeição: NFC-e com grupo do IPI [nItem: ", n);
        const TII& ii = imp.II;
        // A CFOP starting with 3 is an entry from abroad, so it counts as an import even without
        // any import tax amounts.
        if (positivo(ii.vBc) || positivo(ii.vDespAdu) || positivo(ii.vII) || positivo(ii.vIOF) ||
            prod.CFOP.starts_with("3"))
            ErroItem("743-Rejeição: NFC-e com grupo do II [nItem: ", n);
        const TPISST& pisst = imp.PISST;
        if (positivo(pisst.vBc) || positivo(pisst.pPis) || positivo(pisst.qBCProd) ||
            positivo(pisst.vAliqProd) || positivo(pisst.vPIS))
            ErroItem("746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ", n);
        const TCOFINSST& cofinsst = imp.COFINSST;
        if (positivo(cofinsst.vBC) || positivo(cofinsst.pCOFINS) || positivo(cofinsst.qBCProd) ||
            positivo(cofinsst.vAliqProd) || positivo(cofinsst.vCOFINS))
            ErroItem("749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ", n);
    }

    if (NFe55 && Layout4 && glp && !positivo(prod.comb.vPart))
        ErroItem("856-Rejeição: Campo valor de partida não preenchido para produto GLP [nItem: ", n);

    // The CSTs whose own tax is checked as base times rate; the others are left out of rule 528.
    const bool icmsProprio = icms.CST == TfisCSTIcms::cst00 || icms.CST == TfisCSTIcms::cst10 ||
                             icms.CST == TfisCSTIcms::cst20 || icms.CST == TfisCSTIcms::cst70;
    // A base of 100.00 at 18 gives 18 / 100 * 100 = 18.00. The product can have more decimals than
    // Money holds, hence double and a tolerance. The base is taken as written: no reduction is
    // applied to it here.
    if (icmsProprio && NFe.Ide.finNFe == TfisFinalidadeNFe::fnNormal &&
        CompareWithTolerance(icms.vICMS.ToDouble(), icms.pICMS.ToDouble() / 100 * icms.vBC.ToDouble(),
                             TPoliticaRegras::ToleranciaICMSItem) != 0)
        ErroItem("528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ", n);
    if (icms.motDesICMS == TfisMotivoDesoneracaoICMS::mdiSuframa && NFe.Dest.ISUF.empty())
        ErroItem("625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ",
                 n);
    const TISSQN& issqn = imp.ISSQN;
    // Any sign of ISSQN, be it an amount, a city or the service code, demands the issuer's
    // municipal registration.
    if (NFe.Emit.IM.empty() && (positivo(issqn.vBC) || positivo(issqn.vAliq) || positivo(issqn.vISSQN) ||
                                issqn.cMunFG >= 1 || !issqn.cListServ.empty()))
        ErroItem("530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ",
                 n);
    if (issqn.cMunFG > 0 && !IsValidCityCode(issqn.cMunFG))
        ErroItem("287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ", n);

    if (Layout4) {
        // Answers whether the other code of the pair is missing: blank and "SEM GTIN" both count
        // as no code.
        const auto semGTIN = [](const std::string& codigo) {
            return branco(codigo) || TrimText(codigo) == "SEM GTIN";
        };
        // True only for an actual code. The checks of digit, prefix and pairing hang on it, so the
        // literal "SEM GTIN" is not judged as a number.
        const bool ean = !branco(prod.cEAN) && prod.cEAN != "SEM GTIN";
        const bool eanTrib = !branco(prod.cEANTrib) && prod.cEANTrib != "SEM GTIN";
        if (ean && !IsValidGTIN(prod.cEAN))
            ErroItem("611-Rejeição: GTIN (cEAN) inválido [nItem: ", n);
        if (ean && !IsValidGTINPrefix(prod.cEAN))
            ErroItem("882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ", n);
        // Rules 885 and 886 tie the two codes together: giving one obliges the other. A real cEAN
        // with "SEM GTIN" in cEANTrib fails here; the reverse case fails 886.
        if (ean && semGTIN(prod.cEANTrib))
            ErroItem("885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ",
                     n);
        if (eanTrib && !IsValidGTIN(prod.cEANTrib))
            ErroItem("612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ", n);
        if (eanTrib && !IsValidGTINPrefix(prod.cEANTrib))
            ErroItem("884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ", n);
        if (eanTrib && semGTIN(prod.cEAN))
            ErroItem("886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ",
                     n);
        // Only a blank field fails; "SEM GTIN" is the accepted way to say the product has no code.
        if (branco(prod.cEAN))
            ErroItem("889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ", n);
        if (prod.indEscala == TfisIndEscala::ieNaoRelevante && prod.CNPJFab.empty())
            ErroItem("879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do "
                     "Fabricante [nItem: ",
                     n);
        if (!prod.CNPJFab.empty() && !IsValidCNPJ(prod.CNPJFab))
            ErroItem("489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ", n);
        // Folding to capitals lets "kg" and "Kg" pass as "KG".
        if (glp && maiusculas(prod.uTrib) != "KG")
            ErroItem(
                "854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ",
                n);
        if (!prod.comb.UFcons.empty() && prod.comb.UFcons != NFe.Emit.EnderEmit.UF)
            FCombustivelOutraUF = true;
        for (const auto& rastro : prod.rastro) {
            // The yardstick is the issue time of the note, not the reference moment R.
            if (ms(rastro->dFab) > ms(NFe.Ide.dEmi))
                ErroItem("877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ", n);
            if (ms(rastro->dVal) < ms(rastro->dFab))
                ErroItem("870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ", n);
        }
        for (const auto& med : prod.med) {
            // Traceability is held by the product, not by each medicine, so a product with several
            // medicines and no batch repeats the message once for each. Entries, internet and
            // telephone sales, the listed CFOPs and purposes other than normal are exempt.
            if (!med->cProdANVISA.empty() && prod.rastro.Count() == 0 &&
                NFe.Ide.finNFe == TfisFinalidadeNFe::fnNormal &&
                NFe.Ide.indPres != TfisPresencaComprador::pcInternet &&
                NFe.Ide.indPres != TfisPresencaComprador::pcTeleatendimento &&
                !contem(TPoliticaRegras::CFOPsMedicamentoSemRastro, prod.CFOP) &&
                NFe.Ide.tpNF == TfisTipoNFe::tnSaida)
                ErroItem(
                    "873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade "
                    "[nItem: ",
                    n);
        }
        if (!glp && (positivo(prod.comb.pGLP) || positivo(prod.comb.pGNn) || positivo(prod.comb.pGNi)))
            ErroItem("461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto "
                     "diferente de GLP [nItem: ",
                     n);
        // The sum is exact to four decimals: 60 + 30 + 10 passes, while three times 33.3333 gives
        // 99.9999 and fails. LPG with no percentages sums to 0 and fails too.
        if (glp && prod.comb.pGLP + prod.comb.pGNn + prod.comb.pGNi != Money(100))
            ErroItem(
                "855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de "
                "100 [nItem: ",
                n);
    }

    // Both flags are raised before the return below, so an item that stays out of the total still
    // influences how Totais computes and checks it.
    if (prod.veicProd.tpOP == TfisTipoOperacao::toFaturamentoDireto)
        FFaturamentoDireto = true;
    if (prod.CFOP.starts_with("3"))
        FImportacao = true;
    // From here on only items that count in the total are added. Any new rule for all items has to
    // go above this line, and any new sum below it.
    if (prod.IndTot != TfisIndicadorTotal::itSomaTotalNFe)
        return;
    S.vTotTrib += imp.vTotTrib;
    S.vBC += icms.vBC;
    S.vICMS += icms.vICMS;
    S.vICMSDeson += icms.vICMSDeson;
    S.vBCST += icms.vBCST;
    S.vST += icms.vICMSST;
    // The value of services is left out because Totais adds iss.vServ to the document total; in
    // vProd as well it would count twice. An adjustment note keeps it here.
    if (!servico || NFe.Ide.finNFe == TfisFinalidadeNFe::fnAjuste)
        S.vProd += prod.vProd;
    S.vFrete += prod.vFrete;
    S.vSeg += prod.vSeg;
    S.vDesc += prod.vDesc;
    S.vOutro += prod.vOutro;
    S.vII += imp.II.vII;
    S.vIPI += imp.IPI.vIPI;
    (servico ? S.vPISServ : S.vPISProd) += imp.PIS.vPIS;
    (servico ? S.vCOFINSServ : S.vCOFINSProd) += imp.COFINS.vCOFINS;
    // PIS-ST and COFINS-ST enter the sums only when the item says they compose the total, since
    // Totais adds these two sums straight into T.
    if (imp.PISST.indSomaPISST == TIndSomaPISST::ispPISSTCompoe)
        S.vPISST += imp.PISST.vPIS;
    if (imp.COFINSST.indSomaCOFINSST == TIndSomaCOFINSST::iscCOFINSSTCompoe)
        S.vCOFINSST += imp.COFINSST.vCOFINS;
    S.vFCP += icms.vFCP;
    S.vFCPST += icms.vFCPST;
    S.vFCPSTRet += icms.vFCPSTRet;
    S.vIPIDevol += det.vIPIDevol;
}

// Relies on Itens having filled S and the flags. Sums are compared even when no item counted: they
// are then zero, and the declared totals must be zero as well.
void TVerificacao::Totais()
{
    const TIde& ide = NFe.Ide;
    const TICMSTot& tot = NFe.Total.ICMSTot;
    const TISSQNtot& iss = NFe.Total.ISSQNtot;
    const std::string& ufEmit = NFe.Emit.EnderEmit.UF;

    // All the conditions must hold at once: interstate operation, recipient and delivery both in
    // the issuer's state, and a recipient other than the issuer. A fuel consumed elsewhere excuses
    // the document.
    if (!FCombustivelOutraUF && ide.idDest == TfisDestinoOperacao::doInterestadual &&
        NFe.Dest.EnderDest.UF == ufEmit && NFe.Dest.CNPJCPF != NFe.Emit.CNPJCPF && NFe.Entrega.UF == ufEmit)
        Erro("772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente");
    if (S.vBC != tot.vBC)
        Erro("531-Rejeição: Total da BC ICMS difere do somatório dos itens");
    if (S.vICMS != tot.vICMS)
        Erro("532-Rejeição: Total do ICMS difere do somatório dos itens");
    if (S.vICMSDeson != tot.vICMSDeson)
        Erro("795-Rejeição: Total do ICMS desonerado difere do somatório dos itens");
    if (S.vBCST != tot.vBCST)
        Erro("533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens");
    if (S.vST != tot.vST)
        Erro("534-Rejeição: Total do ICMS-ST difere do somatório dos itens");
    // The one item sum compared with a tolerance; the other sums must match their totals to the
    // last decimal.
    if (CompareWithTolerance(S.vProd.ToDouble(), tot.vProd.ToDouble(), TPoliticaRegras::ToleranciaTotais) !=
        0)
        Erro("564-Rejeição: Total do Produto / Serviço difere do somatório dos itens");
    if (S.vFrete != tot.vFrete)
        Erro("535-Rejeição: Total do Frete difere do somatório dos itens");
    if (S.vSeg != tot.vSeg)
        Erro("536-Rejeição: Total do Seguro difere do somatório dos itens");
    if (S.vDesc != tot.vDesc)
        Erro("537-Rejeição: Total do Desconto difere do somatório dos itens");
    if (S.vII != tot.vII)
        Erro("601-Rejeição: Total do II difere do somatório dos itens");
    if (S.vIPI != tot.vIPI)
        Erro("538-Rejeição: Total do IPI difere do somatório dos itens");
    // Goods only; the PIS and COFINS of services are compared with ISSQNtot in rules 608 and 609.
    if (S.vPISProd != tot.vPIS)
        Erro("602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS");
    if (S.vCOFINSProd != tot.vCOFINS)
        Erro("603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS");
    if (S.vOutro != tot.vOutro)
        Erro("604-Rejeição: Total do vOutro difere do somatório dos itens");
    if (S.vPISServ != iss.vPIS)
        Erro("608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN");
    if (S.vCOFINSServ != iss.vCOFINS)
        Erro("609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN");
    if (S.vFCP != tot.vFCP)
        Erro("861-Rejeição: Total do FCP difere do somatório dos itens");
    // Compared for NF-e alone, as are 859 and 863. For other models the sums of FCP-ST and
    // returned IPI are not compared, yet they still take part in the document total below.
    if (NFe55 && S.vFCPST != tot.vFCPST)
        Erro("862-Rejeição: Total do FCP ST difere do somatório dos itens");
    if (NFe55 && S.vFCPSTRet != tot.vFCPSTRet)
        Erro("859-Rejeição: Total do FCP retido anteriormente por Substituição Tributária difere do "
             "somatório dos "
             "itens");
    if (NFe55 && S.vIPIDevol != tot.vIPIDevol)
        Erro("863-Rejeição: Total do IPI devolvido difere do somatório dos itens");

    // The document total from the items; a direct billing of a vehicle leaves out the tax
    // substitution, the poverty fund and the returned IPI.
    Money T = S.vProd + S.vFrete + S.vSeg + S.vOutro + S.vII + S.vIPI + iss.vServ + S.vPISST + S.vCOFINSST -
              (S.vDesc + S.vICMSDeson);
    // With goods of 100.00, freight of 10.00, a discount of 5.00 and tax substitution of 8.00, T
    // is 105.00 and becomes 113.00 here; a direct billing stays at 105.00. Rule 610 then accepts
    // two readings of the relieved ICMS: with goods of 100.00 and 18.00 relieved, T is 82.00, and
    // a declared total of 82.00 passes as equal, while 100.00 passes through T plus the relieved
    // amount.
    if (!FFaturamentoDireto)
        T += S.vST + S.vFCPST + S.vIPIDevol;
    // An import is left out: its total carries customs expenses the items do not show.
    if (!FImportacao && T != tot.vNF &&
        CompareWithTolerance((T + S.vICMSDeson).ToDouble(), tot.vNF.ToDouble(),
                             TPoliticaRegras::ToleranciaTotais) != 0)
        Erro("610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
    if (S.vTotTrib != tot.vTotTrib)
        Erro("685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens");
}

// Splits by layout first, then by the purpose of the note. Purposes other than normal,
// complementary and return get no payment check in layout 4.
void TVerificacao::Pagamentos()
{
    const TfisFinalidadeNFe finalidade = NFe.Ide.finNFe;
    const Money vNF = NFe.Total.ICMSTot.vNF;
    const Money vTroco = NFe.pag.vTroco;
    Money P;
    bool semPagamento = false;
    for (const auto& pag : NFe.pag) {
        P += pag->vPag;
        // Stays true once any payment is of that kind, whatever its position in the list.
        semPagamento = semPagamento || pag->tPag == TfisFormaPagamento::fpSemPagamento;
    }

    // Before layout 4 there is no change to account for, so the payments must add up exactly to
    // the note. The return keeps the layout 4 rules away from these documents.
    if (NFCe && !Layout4) {
        if (P != vNF)
            Erro("767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal");
        return;
    }
    if (!Layout4)
        return;
    if (finalidade == TfisFinalidadeNFe::fnNormal || finalidade == TfisFinalidadeNFe::fnComplementar) {
        if (NFCe && semPagamento)
            Erro("899-Rejeição: Informado incorretamente o campo meio de pagamento");
        // A shortfall is refused only for NFC-e; an NF-e may be paid for less than its total here.
        if (NFCe && vNF > P)
            Erro("865-Rejeição: Total dos pagamentos menor que o total da nota");
        // Overpaying is accepted only with change declared, and rule 869 then checks the amount: a
        // note of 95.00 paid with 100.00 needs change of 5.00. The two rules exclude each other,
        // since one needs zero change and the other a positive one.
        if (vTroco.IsZero() && P > vNF)
            Erro("866-Rejeição: Ausência de troco quando o valor dos pagamentos informados for maior que o "
                 "total da "
                 "nota");
        if (positivo(vTroco) && vNF != P - vTroco)
            Erro("869-Rejeição: Valor do troco incorreto");
    } else if (finalidade == TfisFinalidadeNFe::fnDevolucao) {
        // One message for each payment of another kind, so a return note with two such payments
        // reports the rule twice.
        for (const auto& pag : NFe.pag)
            if (pag->tPag != TfisFormaPagamento::fpSemPagamento)
                Erro("871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento");
    }
}

} // namespace

bool NotaFiscal::ValidarRegrasdeNegocios()
{
    // The configuration supplies the time zone and the state used to find the local time, so the
    // limits are measured in the same local time the document is expected to be written in.
    const TNFeHostConfiguracoes& conf = Host().Configuracoes();
    // Received "now" with the five minutes the authority allows for clocks running apart.
    const TDateTime referencia =
        NowInTimeZone(conf.WebServices.TimeZoneConf, conf.WebServices.UF) + 5.0 / (24 * 60);
    const std::string erros = TVerificacao(*this, conf, referencia).Executar();
    // Cleared before the result is known, so a note corrected after a failed run does not keep its
    // old messages.
    FErroRegrasdeNegocios.clear();
    if (!erros.empty())
        FErroRegrasdeNegocios =
            "Erro(s) nas Regras de negócios da nota: " + std::to_string(NFe.Ide.nNF) + "\r\n" + erros;
    // True exactly when no rule added a message; the heading with the note's number is written
    // only on failure.
    return erros.empty();
}

bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros)
{
    // Emptied first, so the caller's earlier text does not survive. With no notes in the list, the
    // result is true and the text is empty.
    Erros.clear();
    bool resultado = true;
    // Does not stop at the first bad note: each one is validated, so each holds its own messages
    // afterwards.
    for (const auto& nota : FItens) {
        if (nota->ValidarRegrasdeNegocios())
            continue;
        resultado = false;
        const std::string texto = nota->ErroRegrasdeNegocios() + "\r\n";
        // A note whose whole text, number included, is already there is not added again. The
        // result was set to false before this test, so a repeated text still counts as a failure.
        if (Erros.find(texto) == std::string::npos)
            Erros += texto;
    }
    return resultado;
}

} // namespace nfe
