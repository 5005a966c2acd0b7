// The closing groups of the NF-e writer: totals, transport, billing, payments, intermediary,
// additional information, export, purchase, sugar cane and the technical responsible.

#include "ZURoText.h"
#include "ZURoDFeUtil.h"
#include "fisChaveAcesso.h"
#include "fisNFeW.h"
#include "fisUF.h"

namespace nfe
{

namespace
{

// Blank means no byte above the space character, so a field holding just spaces does not open a
// group. Most conditions that skip a group below rest on this test.
bool temTexto(std::string_view s)
{
    // The unsigned cast stops bytes of accented UTF-8 letters from being taken as negative, and so
    // as blank, where char is signed.
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ')
            return true;
    return false;
}

// Amounts that equal a default Money, or are below it, count as missing.
bool positivo(Money m)
{
    return m > Money();
}

// Lets a group test a whole row of amounts in one call. The fold stops at the first positive
// value, and with no arguments it would give false.
template <class... M> bool algumPositivo(M... valores)
{
    return (positivo(valores) || ...);
}

// Cuts blanks and control characters from both ends and keeps those in the middle: "  A B "
// becomes "A B". The result is an owned copy, so it does not depend on the text it was cut from.
std::string aparado(std::string_view s)
{
    // The empty test has to come before front(), and likewise before back() below; a string of
    // nothing but spaces shrinks to empty here.
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ')
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ')
        s.remove_suffix(1);
    return std::string(s);
}

// The limit is appended after the trailing space. The unnamed namespace keeps this name local, so
// the item writer can have its own constant of the same name.
const char* kMaximo = "Número de ocorrências maior que o máximo permitido - Máximo ";

} // namespace

// Writes total with the ICMS totals in each case. The service totals and the withheld taxes
// follow, and their methods leave themselves out when they have no amounts.
void TNFeW::GerarTotal()
{
    Gerador.wGrupo("total", "W01");
    GerarICMSTotal();
    GerarISSQNtot();
    GerarRetTrib();
    Gerador.wGrupo("/total");
}

void TNFeW::GerarICMSTotal()
{
    const TICMSTot& t = NFe.Total.ICMSTot;
    // 3.10 has no exact binary form, so a version a tiny step below it must still count as 3.10.
    // The margin of 1e-9 allows for that; 4.0 is exact and is compared directly.
    const bool v310 = FVer >= 3.10 - 1e-9;
    const bool v4 = FVer >= 4.0;
    Gerador.wGrupo("ICMSTot", "W02");
    wVal("W03", "vBC", 1, t.vBC, "Valor da BC do ICMS");
    wVal("W04", "vICMS", 1, t.vICMS, "Valor do ICMS");
    if (v310) {
        // The relieved ICMS is required from 3.10 on, while the three interstate totals after it
        // are passed as optional.
        wVal("W04a", "vICMSDeson", 1, t.vICMSDeson, "Valor do ICMS Desoneração");
        wVal("W04c", "vFCPUFDest", 0, t.vFCPUFDest, "Valor do ICMS");
        wVal("W04e", "vICMSUFDest", 0, t.vICMSUFDest, "Valor do ICMS");
        wVal("W04g", "vICMSUFRemet", 0, t.vICMSUFRemet, "Valor do ICMS");
    }
    // The 4.0 additions are tested in several separate blocks because fields common to all
    // versions stand between them. Joining the blocks would change the order of the tags.
    if (v4)
        wVal("W04h", "vFCP", 1, t.vFCP, "Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    wVal("W05", "vBCST", 1, t.vBCST, "Valor da BC do ICMS ST");
    wVal("W06", "vST", 1, t.vST, "Valor TOTAL Icms substituição Tributária");
    if (v4) {
        // The two FCP totals are required in 4.0; the three single-phase ICMS totals after them
        // are optional.
        wVal("W06a", "vFCPST", 1, t.vFCPST, "Valor do FCP retido por Substituição Tributária");
        wVal("W06b", "vFCPSTRet", 1, t.vFCPSTRet, "Valor do FCP retido por Substituição Tributária");
        wVal("W06c", "vICMSMono", 0, t.vICMSMono, "Valor do ICMS próprio");
        wVal("W06d", "vICMSMonoReten", 0, t.vICMSMonoReten, "Valor do ICMS com retenção");
        wVal("W06e", "vICMSMonoRet", 0, t.vICMSMonoRet, "Valor do ICMS retido anteriormente");
    }
    wVal("W07", "vProd", 1, t.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    wVal("W08", "vFrete", 1, t.vFrete, "Valor Total do Frete");
    wVal("W09", "vSeg", 1, t.vSeg, "Valor Total do Seguro");
    wVal("W10", "vDesc", 1, t.vDesc, "Valor do desconto");
    wVal("W11", "vII", 1, t.vII, "Valor do Imposto de Importação");
    wVal("W12", "vIPI", 1, t.vIPI, "Valor do Imposto sobre Produtos Industrializados");
    if (v4)
        wVal("W12a", "vIPIDevol", 1, t.vIPIDevol, "Valor do IPI Devolvido");
    wVal("W13", "vPIS", 1, t.vPIS, "Valor do PIS");
    wVal("W14", "vCOFINS", 1, t.vCOFINS, "Valor do COFINS");
    wVal("W15", "vOutro", 1, t.vOutro, "Outras Despesas Acessórias");
    wVal("W16", "vNF", 1, t.vNF, "Valor Total do DF-e");
    // The approximate tax burden is the one closing total that may be absent; the totals before it
    // from vProd on are required.
    wVal("W16a", "vTotTrib", 0, t.vTotTrib, "Valor Aproximado Total de Tributos");
    Gerador.wGrupo("/ICMSTot");
}

void TNFeW::GerarISSQNtot()
{
    const TISSQNtot& t = NFe.Total.ISSQNtot;
    // These five amounts decide about the group. A deduction, discount or ISS withholding with
    // none of them positive does not open it.
    if (!algumPositivo(t.vServ, t.vBC, t.vISS, t.vPIS, t.vCOFINS))
        return;
    Gerador.wGrupo("ISSQNtot", "W17");
    wVal("W18", "vServ", 0, t.vServ,
         "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    wVal("W19", "vBC", 0, t.vBC, "Valor da BC do ICMS");
    wVal("W20", "vISS", 0, t.vISS, "Valor do Imposto sobre Serviço");
    wVal("W21", "vPIS", 0, t.vPIS, "Valor do PIS");
    wVal("W22", "vCOFINS", 0, t.vCOFINS, "Valor do COFINS");
    // From 3.10 on the service date is required once the group is open, while the amounts after it
    // stay optional.
    if (FVer >= 3.10 - 1e-9) {
        wDat("W22a", "dCompet", 10, 10, 1, t.dCompet, "Data da Prestação do Serviço");
        wVal("W22b", "vDeducao", 0, t.vDeducao, "Valor da Dedução");
        wVal("W22c", "vOutro", 0, t.vOutro, "Valor Outras Deduções");
        wVal("W22d", "vDescIncond", 0, t.vDescIncond, "Valor Desconto Incondicionado");
        wVal("W22e", "vDescCond", 0, t.vDescCond, "Valor Desconto Condicionado");
        wVal("W22f", "vISSRet", 0, t.vISSRet, "Valor Retenção ISS");
        // RTISSNenhum stands for no special regime, so the tag is left out instead of being
        // written with a code for it.
        if (t.cRegTrib != TfisRegTribISSQN::RTISSNenhum)
            wStr("W22g", "cRegTrib", 1, 1, 0, TfisRegTribISSQNToCode(t.cRegTrib),
                 "Código do Regime Especial de Tributação");
    }
    Gerador.wGrupo("/ISSQNtot");
}

// Writes the withheld taxes when at least one of the seven amounts is positive. The fields are
// passed as optional, so one filled tax does not make the others required.
void TNFeW::GerarRetTrib()
{
    const TretTrib& r = NFe.Total.retTrib;
    if (!algumPositivo(r.vRetPIS, r.vRetCOFINS, r.vRetCSLL, r.vBCIRRF, r.vIRRF, r.vBCRetPrev, r.vRetPrev))
        return;
    Gerador.wGrupo("retTrib", "W23");
    wVal("W24", "vRetPIS", 0, r.vRetPIS, "Valor Retido do PIS");
    wVal("W25", "vRetCOFINS", 0, r.vRetCOFINS, "Valor Retido do COFINS");
    wVal("W26", "vRetCSLL", 0, r.vRetCSLL, "Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
    wVal("W27", "vBCIRRF", 0, r.vBCIRRF, "Base de Cálculo do IRRF");
    wVal("W28", "vIRRF", 0, r.vIRRF, "Valor do Imposto de Renda Retido na Fonte");
    wVal("W29", "vBCRetPrev", 0, r.vBCRetPrev, "Base de Cálculo da Retenção da Previdência Social");
    wVal("W30", "vRetPrev", 0, r.vRetPrev, "Valor da Retenção da Previdência Social");
    Gerador.wGrupo("/retTrib");
}

// Writes transp for each document, since the freight mode is required even without a carrier.
// Carrier, withholding, vehicle and trailers come before wagon and ferry, and the volumes close
// the group.
void TNFeW::GerarTransp()
{
    const TTransp& t = NFe.Transp;
    Gerador.wGrupo("transp", "X01");
    wStr("X02", "modFrete", 1, 1, 1, TfisModalidadeFreteToCode(t.modFrete), "Modalidade do Frete");
    GerarTransporta();
    GerarRetTransp();
    GerarVeicTransp();
    GerarReboque();
    wStr("X25a", "vagao", 1, 20, 0, t.vagao, "Identificação do vagão");
    wStr("X25b", "balsa", 1, 20, 0, t.balsa, "Identificação da balsa");
    GerarVol();
    Gerador.wGrupo("/transp");
}

void TNFeW::GerarTransporta()
{
    const TTransporta& t = NFe.Transp.Transporta;
    // One filled field is enough to open the group, and the fields inside are passed as optional,
    // so a carrier known by name alone can be written.
    if (!temTexto(t.CNPJCPF) && !temTexto(t.xNome) && !temTexto(t.IE) && !temTexto(t.xEnder) &&
        !temTexto(t.xMun) && !temTexto(t.UF))
        return;
    Gerador.wGrupo("transporta", "X03");
    // The two IDs are for the two kinds of document that the one field may hold, CNPJ or CPF.
    if (temTexto(t.CNPJCPF))
        Gerador.wCampoCNPJCPF("X04", "X05", t.CNPJCPF, true, true);
    wStr("X06", "xNome", 1, 60, 0, t.xNome, "Razão Social ou Nome");
    // The trimmed copy exists for the comparison with "ISENTO". That word has to be kept as text,
    // since reducing it to digits would leave nothing; " ISENTO " is written as "ISENTO", and
    // "123.456" as "123456".
    const std::string ie = aparado(t.IE);
    wStr("X07", "IE", 2, 14, 0, ie == "ISENTO" ? ie : KeepDigits(t.IE), "Inscrição Estadual");
    wStr("X08", "xEnder", 1, 60, 0, t.xEnder, "Endereço Completo");
    wStr("X09", "xMun", 1, 60, 0, t.xMun, "Nome do Município");
    if (temTexto(t.UF)) {
        wStr("X10", "UF", 1, 2, 0, t.UF, "Sigla da UF");
        if (!IsValidUF(t.UF))
            Gerador.wAlerta("X10", "UF", "Sigla da UF", "Conteúdo inválido");
    }
    Gerador.wGrupo("/transporta");
}

// Writes the ICMS withheld on transport. A positive amount or rate, a CFOP or a city code opens
// the group, and from then on its six fields are all required.
void TNFeW::GerarRetTransp()
{
    const TretTransp& r = NFe.Transp.retTransp;
    if (!algumPositivo(r.vServ, r.vBCRet, r.pICMSRet, r.vICMSRet) && !temTexto(r.CFOP) && r.cMunFG <= 0)
        return;
    Gerador.wGrupo("retTransp", "X11");
    wVal("X12", "vServ", 1, r.vServ,
         "Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    wVal("X13", "vBCRet", 1, r.vBCRet, "BC da Retenção do ICMS");
    wDec("X14", "pICMSRet", 2, 1, 5, 1, r.pICMSRet, "Alíquota da Retenção");
    wVal("X15", "vICMSRet", 1, r.vICMSRet, "Valor do ICMS Retido");
    Gerador.wCampo(TfisTipoCampo::tcEsp, "X16", "CFOP", 4, 4, 1, TfisValor(KeepDigits(r.CFOP)), "CFOP");
    // The code is stored as a number and turned into text so that the length of 7 can be checked;
    // 3550308, for one, gives seven characters. The city check then works on the number itself.
    wStr("X17", "cMunFG", 7, 7, 1, std::to_string(r.cMunFG), "Código do Município FG");
    if (!IsValidCityCode(r.cMunFG))
        Gerador.wAlerta("X17", "cMunFG", "Código do Município FG", "Conteúdo inválido");
    Gerador.wGrupo("/retTransp");
}

// Plate, state or RNTC opens the group, but the plate is required inside it, while the other two
// may be blank.
void TNFeW::GerarVeicTransp()
{
    const TveicTransp& v = NFe.Transp.veicTransp;
    if (!temTexto(v.placa) && !temTexto(v.UF) && !temTexto(v.RNTC))
        return;
    Gerador.wGrupo("veicTransp", "X18");
    wStr("X19", "placa", 6, 7, 1, v.placa, "Placa do Veículo");
    wStr("X20", "UF", 2, 2, 0, v.UF, "Sigla da UF");
    // The state is optional here, so a blank one is not tested for validity; the same holds for
    // each trailer in GerarReboque.
    if (temTexto(v.UF) && !IsValidUF(v.UF))
        Gerador.wAlerta("X20", "UF", "Sigla da UF", "Conteúdo inválido");
    wStr("X21", "RNTC", 1, 20, 0, v.RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
    Gerador.wGrupo("/veicTransp");
}

void TNFeW::GerarReboque()
{
    const TreboqueCollection& lista = NFe.Transp.Reboque;
    // The limit is checked before the loop, so this alert precedes those of the trailers
    // themselves. The loop does not stop at five.
    if (lista.Count() > 5)
        Gerador.wAlerta("X22", "reboque", "Reboque", std::string(kMaximo) + "5");
    for (const auto& r : lista) {
        Gerador.wGrupo("reboque", "X22");
        wStr("X23", "placa", 6, 7, 1, r->placa, "Placa do Veículo");
        wStr("X24", "UF", 2, 2, 0, r->UF, "Sigla da UF");
        if (temTexto(r->UF) && !IsValidUF(r->UF))
            Gerador.wAlerta("X24", "UF", "Sigla da UF", "Conteúdo inválido");
        wStr("X25", "RNTC", 1, 20, 0, r->RNTC, "Registro Nacional de Transportador de Carga (ANTT)");
        Gerador.wGrupo("/reboque");
    }
}

// Writes one vol group per volume entry and, inside it, one lacres group per seal. The seals come
// last and must be written before the volume is closed.
void TNFeW::GerarVol()
{
    for (const auto& v : NFe.Transp.Vol) {
        Gerador.wGrupo("vol", "X26");
        wInt("X27", "qVol", 1, 15, 1, v->qVol, "Quantidade de volumes transportados");
        wStr("X28", "esp", 1, 60, 0, v->esp, "Espécie dos volumes transportados");
        wStr("X29", "marca", 1, 60, 0, v->marca, "Marca dos volumes transportados");
        wStr("X30", "nVol", 1, 60, 0, v->nVol, "Numeração dos volumes transportados");
        wDec("X31", "pesoL", 3, 1, 15, 0, v->pesoL, "Peso Líquido (em kg)");
        wDec("X32", "pesoB", 3, 1, 15, 0, v->pesoB, "Peso Bruto (em kg)");
        for (const auto& l : v->Lacres) {
            Gerador.wGrupo("lacres", "X33");
            wStr("X34", "nLacre", 1, 60, 1, l->nLacre, "Número dos Lacres");
            Gerador.wGrupo("/lacres");
        }
        Gerador.wGrupo("/vol");
    }
}

// Writes billing as an invoice part and a list of instalments, each of which may exist without the
// other. With neither of them, cobr is not opened.
void TNFeW::GerarCobr()
{
    const TCobr& c = NFe.Cobr;
    // An invoice counts as present with a number or with one positive amount, so an invoice number
    // with zero amounts still gives a fat group.
    const bool fat = temTexto(c.Fat.nFat) || algumPositivo(c.Fat.vOrig, c.Fat.vDesc, c.Fat.vLiq);
    if (!fat && c.Dup.Count() == 0)
        return;
    Gerador.wGrupo("cobr", "Y01");
    if (fat) {
        // The four invoice fields become required only when the option is on and the version is at
        // least 4.0; in the other cases they stay optional.
        const int occ = Opcoes.CamposFatObrigatorios && FVer >= 4.0 ? 1 : 0;
        Gerador.wGrupo("fat", "Y02");
        wStr("Y03", "nFat", 1, 60, occ, c.Fat.nFat, "Número da fatura");
        wVal("Y04", "vOrig", occ, c.Fat.vOrig, "Valor Original da Fatura");
        wVal("Y05", "vDesc", occ, c.Fat.vDesc, "Valor do desconto");
        wVal("Y06", "vLiq", occ, c.Fat.vLiq, "Valor Líquido da Fatura");
        Gerador.wGrupo("/fat");
    }
    // A separate occurrence value from the one in the invoice block above: for instalments the
    // number and the due date are required from 4.0 on, whatever the option says. The amount is
    // required in each version.
    const int occ = FVer >= 4.0 ? 1 : 0;
    for (const auto& d : c.Dup) {
        Gerador.wGrupo("dup", "Y07");
        wStr("Y08", "nDup", 1, 60, occ, d->nDup, "Número da duplicata");
        wDat("Y09", "dVenc", 10, 10, occ, d->dVenc, "Data de vencimento");
        wVal("Y10", "vDup", 1, d->vDup, "Valor da duplicata");
        Gerador.wGrupo("/dup");
    }
    if (c.Dup.Count() > 120)
        Gerador.wAlerta("Y07", "dup", "Numero do item", std::string(kMaximo) + "120");
    Gerador.wGrupo("/cobr");
}

// Writes the payments in one of two shapes around the same content. Two payments give one pag with
// two detPag groups from 4.0 on, but two separate pag groups before that.
void TNFeW::GerarPag()
{
    const TpagCollection& lista = NFe.pag;
    const bool v4 = FVer >= 4.0;
    // Writes the fields of one payment without the group around them, because the caller below
    // chooses detPag or pag. It must be called with that group open.
    auto pagamento = [&](const TpagCollectionItem& p) {
        if (v4)
            wStr("YA01b", "indPag", 1, 1, 0, TfisIndicadorPagamentoToCode(p.indPag), "Indicador da forma de pagamento");
        wStr("YA02", "tPag", 2, 2, 1, TfisFormaPagamentoToCode(p.tPag), "Forma de Pagamento");
        wStr("YA02a", "xPag", 2, 60, 0, p.xPag, "Descrição da forma de Pagamento");
        wVal("YA03", "vPag", 1, p.vPag, "Valor do Pagamento");
        const bool cartao =
            p.tPag == TfisFormaPagamento::fpCartaoCredito || p.tPag == TfisFormaPagamento::fpCartaoDebito;
        // Card data needs a credit or debit payment and also a CNPJ or a stated integration type.
        // Other payment forms skip the group even if their card fields are filled in.
        if (cartao && (!p.CNPJ.empty() || p.tpIntegra != TtpIntegra::tiNaoInformado)) {
            Gerador.wGrupo("card", "YA04");
            wStr("YA04a", "tpIntegra", 1, 1, 1, TtpIntegraToCode(p.tpIntegra), "Tipo de Integração para pagamento");
            wStr("YA05", "CNPJ", 14, 14, 0, p.CNPJ, "CNPJ(MF)");
            wStr("YA06", "tBand", 2, 2, 0, TfisBandeiraCartaoToCode(p.tBand), "Bandeira da Operadora de Cartão");
            wStr("YA07", "cAut", 1, 20, 0, p.cAut, "Número da Autorização");
            Gerador.wGrupo("/card");
        }
    };
    if (v4) {
        // Opened outside the loop, so a 4.0 document has its pag group even with no payments in
        // the list; the older shape then writes nothing.
        Gerador.wGrupo("pag", "YA01");
        for (const auto& p : lista) {
            Gerador.wGrupo("detPag", "YA01a");
            pagamento(*p);
            Gerador.wGrupo("/detPag");
        }
        // The change belongs to the list as a whole, not to one payment, so it comes once after
        // the last detPag. The older layout has no place for it.
        wVal("YA09", "vTroco", 0, lista.vTroco, "Valor do Pagamento");
        Gerador.wGrupo("/pag");
    } else {
        for (const auto& p : lista) {
            Gerador.wGrupo("pag", "YA01");
            pagamento(*p);
            Gerador.wGrupo("/pag");
        }
    }
    if (lista.Count() > 100)
        Gerador.wAlerta("YA01", "pag", "", std::string(kMaximo) + "100");
}

// Either the CNPJ or the identifier opens the group, and then both are required, so filling in
// just one is not enough for a complete group.
void TNFeW::GerarInfIntermed()
{
    const TinfIntermed& i = NFe.infIntermed;
    if (!temTexto(i.CNPJ) && !temTexto(i.idCadIntTran))
        return;
    Gerador.wGrupo("infIntermed", "YB01");
    wStr("YB02", "CNPJ", 14, 14, 1, i.CNPJ, "CNPJ do Intermediador da Transação");
    wStr("YB03", "idCadIntTran", 2, 60, 1, i.idCadIntTran,
         "Nome do usuário ou identificação do perfil do vendedor no site do intermediador");
    Gerador.wGrupo("/infIntermed");
}

void TNFeW::GerarInfAdic()
{
    const TInfAdic& a = NFe.InfAdic;
    // Here the lists count as content too: a note without either text but with one observation or
    // one referenced process still gets infAdic.
    if (!temTexto(a.infAdFisco) && !temTexto(a.infCpl) && a.obsCont.Count() == 0 && a.obsFisco.Count() == 0 &&
        a.procRef.Count() == 0)
        return;
    Gerador.wGrupo("infAdic", "Z01");
    wStr("Z02", "infAdFisco", 1, 2000, 0, a.infAdFisco, "Informações adicionais de interesse do Fisco");
    wStr("Z03", "infCpl", 1, 5000, 0, a.infCpl, "Informações complementares de interesse do contribuinte");
    if (a.obsCont.Count() > 10)
        Gerador.wAlerta("Z04", "obsCont", "Observações de interesse do contribuite", std::string(kMaximo) + "10");
    for (const auto& o : a.obsCont) {
        // The attribute text is built first and joined to the group name after a space. The
        // closing call uses the bare name obsCont.
        const std::string atributo = AtributoXCampo(o->xCampo, "ZO5");
        Gerador.wGrupo("obsCont " + atributo, "Z04");
        wStr("Z06", "xTexto", 1, 60, 1, o->xTexto, "Conteúdo do Campo");
        Gerador.wGrupo("/obsCont");
    }
    if (a.obsFisco.Count() > 10)
        Gerador.wAlerta("Z07", "obsFisco", "Observações de interesse do fisco", std::string(kMaximo) + "10");
    for (const auto& o : a.obsFisco) {
        // Unlike obsCont above, the field name is trimmed before it becomes an attribute, so
        // blanks around it do not reach the XML.
        const std::string atributo = AtributoXCampo(aparado(o->xCampo), "ZO8");
        Gerador.wGrupo("obsFisco " + atributo, "Z07");
        wStr("Z09", "xTexto", 1, 60, 1, o->xTexto, "Conteúdo do Campo");
        Gerador.wGrupo("/obsFisco");
    }
    for (const auto& p : a.procRef) {
        Gerador.wGrupo("procRef", "Z10");
        wStr("Z11", "nProc", 1, 60, 1, p->nProc, "Identificador do processo ou ato concessório");
        wStr("Z12", "indProc", 1, 1, 1, TfisIndicadorProcessoToCode(p->indProc), "Indicador da origem do processo");
        // The type of act is written just for processes whose origin is ipSEFAZ; for other origins
        // a filled tpAto is left out.
        if (p->indProc == TfisIndicadorProcesso::ipSEFAZ)
            wStr("Z13", "tpAto", 2, 2, 0, TtpAtoToCode(p->tpAto), "Tipo do Ato Concessório");
        Gerador.wGrupo("/procRef");
    }
    if (a.procRef.Count() > 100)
        Gerador.wAlerta("Z10", "procRef", "", std::string(kMaximo) + "100");
    Gerador.wGrupo("/infAdic");
}

// Writes the place of shipment from one of two sets of fields, chosen by version. The sets do not
// replace each other: at 3.10 or later, a note with just UFembarq and xLocEmbarq filled in gets no
// exporta group.
void TNFeW::GerarExporta()
{
    const TExporta& e = NFe.exporta;
    const char* descUF = "Sigla da UF onde ocorrerá o embarque dos produtos";
    const char* descLocal = "Local onde ocorrerá o embarque dos produtos";
    // The same 1e-9 margin as in the totals, used here for the opposite case, so that 3.10 itself
    // falls into the else branch.
    if (FVer < 3.10 - 1e-9) {
        if (!temTexto(e.UFembarq) && !temTexto(e.xLocEmbarq))
            return;
        Gerador.wGrupo("exporta", "ZA01");
        wStr("ZA02", "UFEmbarq", 2, 2, 1, e.UFembarq, descUF);
        if (!IsValidUF(e.UFembarq))
            Gerador.wAlerta("ZA02", "UFEmbarq", descUF, "Conteúdo inválido");
        wStr("ZA03", "xLocEmbarq", 1, 60, 1, e.xLocEmbarq, descLocal);
    } else {
        // The dispatch place is not part of this test, so it is written only along with an exit
        // state or an export place.
        if (!temTexto(e.UFSaidaPais) && !temTexto(e.xLocExporta))
            return;
        Gerador.wGrupo("exporta", "ZA01");
        wStr("ZA02", "UFSaidaPais", 2, 2, 1, e.UFSaidaPais, descUF);
        if (!IsValidUF(e.UFSaidaPais))
            Gerador.wAlerta("ZA02", "UFSaidaPais", descUF, "Conteúdo inválido");
        wStr("ZA03", "xLocExporta", 1, 60, 1, e.xLocExporta, descLocal);
        wStr("ZA04", "xLocDespacho", 1, 60, 0, e.xLocDespacho, "Local de Despacho");
    }
    Gerador.wGrupo("/exporta");
}

// One filled reference is enough to open the group, and the three fields are passed as optional.
void TNFeW::GerarCompra()
{
    const TCompra& c = NFe.compra;
    if (!temTexto(c.xNEmp) && !temTexto(c.xPed) && !temTexto(c.xCont))
        return;
    Gerador.wGrupo("compra", "ZB01");
    wStr("ZB02", "xNEmp", 1, 22, 0, c.xNEmp, "Nota de Empenho");
    wStr("ZB03", "xPed", 1, 60, 0, c.xPed, "Pedido");
    wStr("ZB04", "xCont", 1, 60, 0, c.xCont, "Contrato");
    Gerador.wGrupo("/compra");
}

void TNFeW::GerarCana()
{
    const TCana& c = NFe.cana;
    // Harvest, reference month, daily deliveries and deductions decide about the group; monthly
    // totals or final values alone do not open it.
    if (!temTexto(c.safra) && !temTexto(c.ref) && c.fordia.Count() == 0 && c.deduc.Count() == 0)
        return;
    Gerador.wGrupo("cana", "ZC01");
    wStr("ZC02", "safra", 4, 9, 0, c.safra, "Identificação da safra");
    wStr("ZC03", "ref", 4, 9, 0, c.ref, "Mês e ano de referência");
    // The list may have 31 entries, one for each day of the longest month; the 32nd raises the
    // alert, and the loop still writes it.
    if (c.fordia.Count() >= 32)
        Gerador.wAlerta("ZC04", "forDia", "Grupo de Fornecimento diário de cana", std::string(kMaximo) + "31");
    for (const auto& f : c.fordia) {
        // The day is an attribute in the group name, written without padding: day 5 gives forDia
        // dia="5".
        Gerador.wGrupo("forDia dia=\"" + std::to_string(f->dia) + "\"", "ZC04");
        wDec("ZC06", "qtde", 10, 11, 21, 1, f->qtde, "Quantidade");
        Gerador.wGrupo("/forDia");
    }
    // The three quantity totals stand between the daily deliveries and the deductions, and the
    // money totals after the deductions. This order is part of the layout.
    wDecD("ZC07", "qTotMes", TfisTipoCampo::tcDe10, 1, 21, 1, c.qTotMes, "Quantidade Total do Mês");
    wDecD("ZC08", "qTotAnt", TfisTipoCampo::tcDe10, 1, 21, 1, c.qTotAnt, "Quantidade Total Anterior");
    wDecD("ZC09", "qTotGer", TfisTipoCampo::tcDe10, 1, 21, 1, c.qTotGer, "Quantidade Total Geral");
    if (c.deduc.Count() > 10)
        Gerador.wAlerta("ZC10", "deduc", "Grupo de Deduções – Taxas e Contribuições", std::string(kMaximo) + "10");
    for (const auto& d : c.deduc) {
        Gerador.wGrupo("deduc", "ZC10");
        wStr("ZC11", "xDed", 1, 60, 1, d->xDed, "Descrição da Dedução");
        wVal("ZC12", "vDed", 1, d->vDed, "Valor da Dedução");
        Gerador.wGrupo("/deduc");
    }
    wVal("ZC13", "vFor", 1, c.vFor, "Valor dos Fornecimentos");
    wVal("ZC14", "vTotDed", 1, c.vTotDed, "Valor Total da Dedução");
    wVal("ZC15", "vLiqFor", 1, c.vLiqFor, "Valor Líquido dos Fornecimentos");
    Gerador.wGrupo("/cana");
}

// Writes the contact of the technical responsible. The CNPJ is the key: when it is empty, neither
// the contact nor the CSRT fields are written.
void TNFeW::GerarInfRespTec()
{
    const TinfRespTec& r = NFe.infRespTec;
    if (r.CNPJ.empty())
        return;
    Gerador.wGrupo("infRespTec", "#081");
    Gerador.wCampoCNPJ("#82", r.CNPJ, 1058, true);
    wStr("#083", "xContato", 2, 60, 1, r.xContato, "Nome do Contato");
    wStr("#084", "email", 6, 60, 1, r.email, "Endereço de Email");
    wStr("#085", "fone", 7, 12, 1, r.fone, "Telefone");
    // Both the identifier and the code must be set, because the hash needs the code and the
    // identifier tells which code was used. With one of them missing, the group ends after the
    // phone.
    if (IdCSRT != 0 && !CSRT.empty()) {
        wInt("#086", "idCSRT", 2, 2, 1, IdCSRT, "Identificador CSRT - Código de Segurança do Responsável Técnico");
        // The hash is computed from the CSRT and the document's access key, so FChaveNFe must be
        // final before this method runs; a later change of the key would leave a hash that no
        // longer matches. The CSRT itself is not written in this group.
        wStr("#087", "hashCSRT", 28, 28, 1, CalcCSRTHash(CSRT, FChaveNFe),
             "Hash do CSRT - Código de Segurança do Responsável Técnico");
    }
    Gerador.wGrupo("/infRespTec");
}

} // namespace nfe
