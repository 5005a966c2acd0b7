// The items of the NF-e writer: det, prod with its special groups, and the head of imposto.

#include <algorithm>

#include "ZURoText.h"
#include "ZURoValidador.h"
#include "ZURoDFeUtil.h"
#include "fisChaveAcesso.h"
#include "fisNFeW.h"
#include "fisUF.h"

namespace nfe
{

namespace
{

// True as soon as one byte is above the space character, so an empty string, or one made of
// spaces, tabs and line breaks, counts as blank. The writers below use it to decide whether a
// field or a whole group is present.
bool temTexto(std::string_view s)
{
    // The cast keeps accented letters as text: where char is signed, their UTF-8 bytes are
    // negative and would compare as smaller than a space.
    for (char c : s)
        if (static_cast<unsigned char>(c) > ' ')
            return true;
    return false;
}

// Strict test against a default Money, so an amount equal to it does not count as present, and
// neither does a negative one.
bool positivo(Money m)
{
    return m > Money();
}

// Ends in a space because callers append the limit, as in "Máximo 990". They wrap it in
// std::string first, since two character pointers cannot be joined with +.
const char* kMaximo = "Número de ocorrências maior que o máximo permitido - Máximo ";

// True for a GTIN that is plainly right (only digits, a valid length and check digit), which the
// document validator accepts as well; anything else goes to the validator for its message.
bool GTINSimples(const std::string& codigo)
{
    const size_t n = codigo.size();
    // Besides picking the valid lengths, this keeps an empty code away from the n - 1 index below,
    // which would wrap around for n = 0.
    if (n != 8 && n != 12 && n != 13 && n != 14)
        return false;
    int soma = 0;
    // The bound i + 1 < n leaves the last character out of the sum, because that one is the check
    // digit itself.
    for (size_t i = 0; i + 1 < n; ++i) {
        const char c = codigo[i];
        if (c < '0' || c > '9')
            return false;
        // Weights 3, 1, 3... from the digit next to the check digit.
        soma += (c - '0') * (((n - 2 - i) % 2 == 0) ? 3 : 1);
    }
    const char dv = codigo[n - 1];
    // Worked case: "12345670" sums 1*3 + 2*1 + 3*3 + 4*1 + 5*3 + 6*1 + 7*3 = 60, so 10 - 0 gives
    // 10 and the outer % 10 turns it into 0, which matches the last digit. Without that outer
    // remainder a sum ending in 0 could not match a single digit.
    return dv >= '0' && dv <= '9' && (10 - soma % 10) % 10 == dv - '0';
}

// An empty result means there is nothing to report; GerarProd raises an alert just for a non-empty
// message. The quick test comes first, so CheckGTIN runs only for codes it did not accept.
std::string VerificarGTIN(const std::string& codigo)
{
    return GTINSimples(codigo) ? std::string() : CheckGTIN(codigo);
}

} // namespace

// Writes one det group per item and passes the index on, so each helper fetches its own part of
// the item from NFe. The sequence prod, imposto, returned tax, additional text and observations is
// the element order of the XML, so calls must not be swapped.
void TNFeW::GerarDet()
{
    for (int i = 0; i < NFe.Det.Count(); ++i) {
        // Not const on purpose of use: GerarProd, called below with the same index, may fill in
        // blank barcodes of this very item.
        TDetCollectionItem& det = *NFe.Det.GetItem(i);
        const std::string nItem = std::to_string(det.Prod.nItem);
        // The group name carries its attribute, so item 3 opens as det nItem="3". The closing call
        // at the end of the loop body names the bare element, without the attribute.
        Gerador.wGrupo("det nItem=\"" + nItem + "\"", "H01");
        Gerador.gtCampo("nItem", nItem);
        GerarProd(i);
        GerarImposto(i);
        // The returned-tax group depends on the percentage alone; with pDevol at zero it is
        // skipped whatever other return values the item holds.
        if (positivo(det.pDevol))
            GerarImpostoDevol(i);
        // The helpers above opened groups under IDs of their own, so the level is set to H01 again
        // before the fields that belong directly to det.
        Gerador.IDNivel = "H01";
        wStr("V01", "infAdProd", 1, 500, 0, det.infAdProd, "Informações adicionais do Produto");
        GerarObsItem(i);
        Gerador.wGrupo("/det");
    }
    // Checked after the loop, so a list that is too long is still written: 991 items produce 991
    // det groups and then one alert.
    if (NFe.Det.Count() > 990)
        Gerador.wAlerta("H02", "nItem", "Numero do item", std::string(kMaximo) + "990");
}

// Writes the product fields in the order of the XML layout, with FVer deciding which tags exist
// and how precise they are. The import, export, tracing, vehicle, medicine, weapon and fuel groups
// are nested inside prod, so their helpers must run before the closing call.
void TNFeW::GerarProd(int i)
{
    TProd& p = NFe.Det.GetItem(i)->Prod;
    // From 4.0 on a blank barcode is replaced by the literal "SEM GTIN". The change is made in the
    // NFe data itself, not just in the output, so whoever reads the item after this call sees the
    // literal too.
    if (FVer >= 4.0) {
        if (!temTexto(p.cEAN))
            p.cEAN = "SEM GTIN";
        if (!temTexto(p.cEANTrib))
            p.cEANTrib = "SEM GTIN";
    }
    Gerador.wGrupo("prod", "I01");
    wStr("I02", "cProd", 1, 60, 1, p.cProd, "Código do produto ou serviço");
    wStr("I03", "cEAN", 0, 14, 1, p.cEAN, "Código de Barra do Item");
    // The literal "SEM GTIN" has no digits to verify and would fail the check, so it is excluded
    // here. The blank test matters for versions below 4.0, where an empty code has not been
    // replaced. The tag has been written by now; a bad code adds an alert and does not remove it.
    if (temTexto(p.cEAN) && p.cEAN != "SEM GTIN") {
        const std::string msg = VerificarGTIN(p.cEAN);
        if (!msg.empty())
            Gerador.wAlerta("I03", "cEAN", "Código de Barra do Item", RestrictToAnsiCodePage(msg));
    }
    wStr("I03a", "cBarra", 3, 30, 0, p.cBarra, "Código de Barras próprio ou de terceiros");
    // All three conditions must hold: test environment, model 65 and item number 1. The test looks
    // at nItem and not at the loop index, so the notice follows the numbering of the items.
    const bool homologacao = p.nItem == 1 && NFe.Ide.tpAmb == TfisTipoAmbiente::taHomologacao && NFe.Ide.modelo == 65;
    // Both branches are made string_view so that the conditional has one type and the description
    // is not copied. The stored xProd stays as it is; the notice replaces it in the output alone.
    wStr("I04", "xProd", 1, 120, 1,
         homologacao ? std::string_view("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL")
                     : std::string_view(p.xProd),
         "Descrição do Produto ou Serviço");
    wStr("I05", "NCM", 2, 8, FVer >= 2.0 ? 1 : 0, p.NCM, "Código NCM");
    // Counts digits instead of taking the string's length, and accepts exactly 2 or 8 of them.
    // "00" passes, while "847130" has six and raises the alert.
    const auto ncm = std::count_if(p.NCM.begin(), p.NCM.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (ncm != 2 && ncm != 8)
        Gerador.wAlerta("I05", "NCM", "Código NCM", "Conteúdo inválido");
    GerarNVE(i);
    // Reduced to digits before the version branch, because the 4.0 path decides on the digits
    // whether the group of tags is written at all.
    const std::string cest = KeepDigits(p.CEST);
    if (FVer < 4.0)
        wStr("I05w", "CEST", 7, 7, 0, cest, "Código Identificador da Substitução Tributária");
    else if (!cest.empty()) {
        // The scale indicator and the manufacturer's CNPJ accompany the CEST: when it has no
        // digits, these two are left out as well, even if they are filled in.
        wStr("I05c", "CEST", 7, 7, 1, cest, "Código Identificador da Substitução Tributária");
        wStr("I05d", "indEscala", 1, 1, 0, TfisIndEscalaToCode(p.indEscala), "Indicador de Escala de Produção");
        wStr("I05e", "CNPJFab", 14, 14, 0, p.CNPJFab, "CNPJ do Fabricante da Mercadoria");
    }
    if (FVer >= 4.0)
        wStr("I05f", "cBenef", 8, 10, 0, p.cBenef, "Código de Benefício Fiscal na UF aplicado ao item");
    wStr("I06", "EXTIPI", 2, 3, 0, p.EXTIPI, "EX_TIPI");
    // Short path for a CFOP of exactly four digits: digits need no escaping and the length is
    // already right, so the element is appended directly when EscritaDireta allows it. A value
    // such as "5.102" fails the size test and goes through wCampo, reduced to its digits and
    // checked for a length of 4.
    if (p.CFOP.size() == 4 && std::all_of(p.CFOP.begin(), p.CFOP.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        EscritaDireta())
        AnexarElemento("CFOP", p.CFOP);
    else
        Gerador.wCampo(TfisTipoCampo::tcEsp, "I08", "CFOP", 4, 4, 1, TfisValor(KeepDigits(p.CFOP)), "CFOP");
    wStr("I09", "uCom", 1, 6, 1, p.uCom, "Unidade Comercial");
    wDec("I10", "qCom", 4, 0, 15, 1, p.qCom, "Quantidade Comercial");
    // Unit prices take the ten-decimal type from 2.0 on and the four-decimal one before that;
    // vUnTrib further down follows the same rule, and the two should change together.
    wDecD("I10a", "vUnCom", FVer >= 2.0 ? TfisTipoCampo::tcDe10 : TfisTipoCampo::tcDe4, 0, 21, 1, p.vUnCom,
          "Valor Unitário de Comercialização");
    wDec("I11", "vProd", 2, 0, 15, 1, p.vProd, "Valor Total Bruto dos Produtos ou Serviços");
    wStr("I12", "cEANTrib", 0, 14, 1, p.cEANTrib, "Código de Barra do Item Tributação");
    // Same exclusions as for cEAN: a blank code or the "SEM GTIN" literal is not verified.
    if (temTexto(p.cEANTrib) && p.cEANTrib != "SEM GTIN") {
        const std::string msg = VerificarGTIN(p.cEANTrib);
        if (!msg.empty())
            Gerador.wAlerta("I12", "cEANTrib", "Código de Barra do Item Tributação", RestrictToAnsiCodePage(msg));
    }
    wStr("I12a", "cBarraTrib", 3, 30, 0, p.cBarraTrib, "Código de Barras próprio ou de terceiros (Tributação)");
    wStr("I13", "uTrib", 1, 6, 1, p.uTrib, "Unidade Tributável");
    wDec("I14", "qTrib", 4, 0, 15, 1, p.qTrib, "Quantidade Tributável");
    wDecD("I14a", "vUnTrib", FVer >= 2.0 ? TfisTipoCampo::tcDe10 : TfisTipoCampo::tcDe4, 0, 21, 1, p.vUnTrib,
          "Valor unitário de Tributação");
    wDec("I15", "vFrete", 2, 0, 15, 0, p.vFrete, "Valor Total do Frete");
    wDec("I16", "vSeg", 2, 0, 15, 0, p.vSeg, "Valor Total do Seguro");
    wDec("I17", "vDesc", 2, 0, 15, 0, p.vDesc, "Valor do desconto");
    wDec("I17a", "vOutro", 2, 0, 15, 0, p.vOutro, "Outras Despesas Acessórias");
    if (FVer >= 2.0)
        wStr("I17b", "indTot", 1, 1, 1, TfisIndicadorTotalToCode(p.IndTot), "Indicador de soma no total da NFe");
    GerarDI(i);
    GerarDetExport(i);
    wStr("I30", "xPed", 1, 15, 0, p.xPed, "Pedido");
    wStr("I31", "nItemPed", 1, 6, 0, KeepDigits(p.nItemPed), "Item do Pedido de Compra da DI – adição");
    wStr("I70", "nFCI", 36, 36, 0, p.nFCI, "Número de Controle da FCI");
    // The version test is made here because GerarRastro has none. Below 4.0 the lot number,
    // quantity and dates travel in the med group instead, written by GerarMed.
    if (FVer >= 4.0)
        GerarRastro(i);
    // These four calls need no condition: the vehicle and fuel helpers return when their key field
    // is missing, and the medicine and weapon helpers loop over lists that may be empty.
    GerarVeicProd(i);
    GerarMed(i);
    GerarArma(i);
    GerarComb(i);
    wStr("L109", "nRECOPI", 20, 20, 0, p.nRECOPI, "Número do RECOPI");
    // The number is optional, so the validity test is limited to a value that has text; otherwise
    // items without it would be tested too.
    if (temTexto(p.nRECOPI) && !IsValidRECOPINumber(p.nRECOPI))
        Gerador.wAlerta("L109", "nRECOPI", "Número do RECOPI", "Conteúdo inválido");
    Gerador.wGrupo("/prod");
}

// Writes one NVE tag per entry with no group around them, and follows each tag with its own
// validity check, so an alert comes right after the value it concerns. Entries past the eighth are
// still written.
void TNFeW::GerarNVE(int i)
{
    const TNVECollection& lista = NFe.Det.GetItem(i)->Prod.NVE;
    for (const auto& item : lista) {
        wStr("I05a", "NVE", 6, 6, 0, item->NVE, "Nomenclatura de Valor Aduaneiro e Estatística");
        if (!IsValidNVE(item->NVE))
            Gerador.wAlerta("I05a", "NVE", "Nomenclatura de Valor Aduaneiro e Estatística", "Conteúdo inválido");
    }
    if (lista.Count() > 8)
        Gerador.wAlerta("I05a", "NVE", "Numero do item", std::string(kMaximo) + "8");
}

// Writes one DI group per import declaration. The loop runs by index because GerarAdi needs the
// position j to find the additions of the same declaration.
void TNFeW::GerarDI(int i)
{
    const TDICollection& lista = NFe.Det.GetItem(i)->Prod.DI;
    for (int j = 0; j < lista.Count(); ++j) {
        const TDICollectionItem& di = *lista.GetItem(j);
        Gerador.wGrupo("DI", "I18");
        wStr("I19", "nDI", 1, 15, 1, di.nDi, "Numero do Documento de Importação DI/DSI/DA");
        wDat("I20", "dDI", 10, 10, 1, di.dDi, "Data de registro da DI/DSI/DA");
        wStr("I21", "xLocDesemb", 1, 60, 1, di.xLocDesemb, "Local de Desembaraço");
        wStr("I22", "UFDesemb", 2, 2, 1, di.UFDesemb, "Sigla da UF onde ocorreu o Desembaraço Aduaneiro");
        // Tested without a blank check, as the customs clearance state is a required field;
        // UFTerceiro below is optional and is tested only when filled in.
        if (!IsValidUF(di.UFDesemb))
            Gerador.wAlerta("I22", "UFDesemb", "Sigla da UF onde ocorreu o Desembaraço Aduaneiro", "Conteúdo inválido");
        wDat("I23", "dDesemb", 10, 10, 1, di.dDesemb, "Data do Desembaraço Aduaneiro");
        if (FVer >= 3.0) {
            wStr("I23a", "tpViaTransp", 1, 2, 1, TfisTipoViaTranspToCode(di.tpViaTransp),
                 "Via de Transporte Internacional");
            // The AFRMM value is required for sea transport alone: tvMaritima passes 1 occurrence
            // and other routes pass 0.
            wDec("I23b", "vAFRMM", 2, 0, 15, di.tpViaTransp == TfisTipoViaTransp::tvMaritima ? 1 : 0, di.vAFRMM,
                 "Valor da AFRMM");
            wStr("I23c", "tpIntermedio", 1, 1, 1, TfisTipoIntermedioToCode(di.tpIntermedio), "Forma de Importação");
            wStr("I23d", "CNPJ", 14, 14, 0, di.CNPJ, "CNPJ(MF)");
            wStr("I23e", "UFTerceiro", 2, 2, 0, di.UFTerceiro, "Sigla da UF");
            if (!di.UFTerceiro.empty() && !IsValidUF(di.UFTerceiro))
                Gerador.wAlerta("I23e", "UFTerceiro", "Sigla da UF", "Conteúdo inválido");
        }
        wStr("I24", "cExportador", 1, 60, 1, di.cExportador, "Código do exportador");
        // Must stay between the opening and closing of DI, since the adi groups are its last
        // children.
        GerarAdi(i, j);
        Gerador.wGrupo("/DI");
    }
    if (lista.Count() > 100)
        Gerador.wAlerta("I18", "DI", "Numero do item", std::string(kMaximo) + "100");
}

// Writes the additions of declaration j of item i. It opens no DI group itself and relies on
// GerarDI having one open.
void TNFeW::GerarAdi(int i, int j)
{
    const TAdiCollection& lista = NFe.Det.GetItem(i)->Prod.DI.GetItem(j)->adi;
    for (const auto& a : lista) {
        Gerador.wGrupo("adi", "I25");
        wInt("I26", "nAdicao", 1, 3, 0, a->nAdicao, "Numero da Adição");
        wInt("I27", "nSeqAdic", 1, 5, 1, a->nSeqAdi, "Numero seqüencial do item dentro da adição");
        wStr("I28", "cFabricante", 1, 60, 1, a->cFabricante, "Fabricante");
        wVal("I29", "vDescDI", 0, a->vDescDI, "Valor do desconto do item da DI – adição");
        wStr("I29a", "nDraw", 1, 20, 0, a->nDraw, "Número do Drawback");
        if (temTexto(a->nDraw) && !IsValidDrawbackNumber(a->nDraw))
            Gerador.wAlerta("I29a", "nDraw", "Número do Drawback", "Conteúdo inválido");
        Gerador.wGrupo("/adi");
    }
    // The same limit as in the other lists, written the other way round: 999 additions pass, and
    // the 1000th raises the alert.
    if (lista.Count() >= 1000)
        Gerador.wAlerta("I25", "adi", "Numero do item", std::string(kMaximo) + "999");
}

// Writes one detExport group per entry. The drawback number is optional, so an entry may consist
// of the outer group with only the indirect export part inside, or the reverse.
void TNFeW::GerarDetExport(int i)
{
    const TdetExportCollection& lista = NFe.Det.GetItem(i)->Prod.detExport;
    for (const auto& e : lista) {
        Gerador.wGrupo("detExport", "I50");
        wStr("I51", "nDraw", 1, 20, 0, e->nDraw, "Número do Drawback");
        if (temTexto(e->nDraw) && !IsValidDrawbackNumber(e->nDraw))
            Gerador.wAlerta("I51", "nDraw", "Número do Drawback", "Conteúdo inválido");
        // Either the registration or the access key is enough to open exportInd. Once it is open,
        // both fields and the quantity are written as required ones and both identifiers are
        // validated.
        if (!e->nRE.empty() || !e->chNFe.empty()) {
            Gerador.wGrupo("exportInd", "I52");
            wStr("I53", "nRE", 0, 12, 1, e->nRE, "Número do Registro de Exportação");
            if (!IsValidExportRegistration(e->nRE))
                Gerador.wAlerta("I53", "nRE", "Número do Registro de Exportação", "Conteúdo inválido");
            Gerador.wCampo(TfisTipoCampo::tcEsp, "I54", "chNFe", 44, 44, 1, TfisValor(KeepDigits(e->chNFe)),
                           "Chave de acesso das NF-e referenciadas");
            // The second test compares the stored key with its digits alone. A key typed with
            // blanks or dots therefore raises the alert, although the value written just above had
            // them removed.
            if (!IsValidAccessKey(e->chNFe) || KeepDigits(e->chNFe) != e->chNFe)
                Gerador.wAlerta("I54", "chNFe", "Chave de acesso das NF-e referenciadas", "Conteúdo inválido");
            wDec("I55", "qExport", 4, 0, 15, 1, e->qExport, "Qtde Exportada");
            Gerador.wGrupo("/exportInd");
        }
        Gerador.wGrupo("/detExport");
    }
    if (lista.Count() > 500)
        Gerador.wAlerta("I50", "detExport", "Numero do item", std::string(kMaximo) + "500");
}

// Writes one rastro group per lot. It does not look at FVer; GerarProd calls it from 4.0 on.
void TNFeW::GerarRastro(int i)
{
    const TRastroCollection& lista = NFe.Det.GetItem(i)->Prod.rastro;
    for (const auto& r : lista) {
        Gerador.wGrupo("rastro", "I80");
        wStr("I81", "nLote", 1, 20, 1, r->nLote, "Número do Lote do medicamento");
        wDec("I82", "qLote", 3, 0, 11, 1, r->qLote, "Quantidade de produto no Lote do medicamento");
        wDat("I83", "dFab", 10, 10, 1, r->dFab, "Data de fabricação");
        wDat("I84", "dVal", 10, 10, 1, r->dVal, "Data de validade");
        wStr("I85", "cAgreg", 1, 20, 0, r->cAgreg, "Código de Agregação");
        Gerador.wGrupo("/rastro");
    }
    if (lista.Count() > 500)
        Gerador.wAlerta("I80", "rastro", "Numero do item", std::string(kMaximo) + "500");
}

void TNFeW::GerarVeicProd(int i)
{
    const TveicProd& v = NFe.Det.GetItem(i)->Prod.veicProd;
    // The chassis number decides whether the group exists. Without it the other vehicle fields are
    // ignored, even when they are filled in.
    if (!temTexto(v.chassi))
        return;
    Gerador.wGrupo("veicProd", "J01");
    wStr("J02", "tpOp", 1, 1, 1, TfisTipoOperacaoToCode(v.tpOP), "Tipo da operação");
    wStr("J03", "chassi", 17, 17, 1, v.chassi, "Número do chassi");
    wStr("J04", "cCor", 1, 4, 1, v.cCor, "Cor do Veículo");
    wStr("J05", "xCor", 1, 40, 1, v.xCor, "Descrição da Cor");
    wStr("J06", "pot", 1, 4, 1, v.pot, "Potência Motor");
    // One stored field serves two layouts: before 2.0 the tag is CM3 with exactly 4 characters,
    // afterwards cilin with 1 to 4.
    if (FVer < 2.0)
        wStr("J07", "CM3", 4, 4, 1, v.Cilin, "Cilindradas");
    else
        wStr("J07", "cilin", 1, 4, 1, v.Cilin, "Cilindradas");
    wStr("J08", "pesoL", 0, 9, 1, v.pesoL, "Peso Líquido (em kg)");
    wStr("J09", "pesoB", 0, 9, 1, v.pesoB, "Peso Bruto (em kg)");
    wStr("J10", "nSerie", 0, 9, 1, v.nSerie, "Número de série");
    wStr("J11", "tpComb", 1, 2, 1, v.tpComb, "Tipo de combustível");
    wStr("J12", "nMotor", 0, 21, 1, v.nMotor, "Número de Motor");
    // CMT changes in the same way: before 2.0 it goes out as CMKG with exactly 9 characters,
    // afterwards as CMT with 1 to 9.
    if (FVer < 2.0)
        wStr("J13", "CMKG", 9, 9, 1, v.CMT, "Capacidade Máxima de Tração");
    else
        wStr("J13", "CMT", 1, 9, 1, v.CMT, "Capacidade Máxima de Tração");
    wStr("J14", "dist", 0, 4, 1, v.dist, "Distância entre os eixos");
    wInt("J16", "anoMod", 0, 4, 1, v.anoMod, "Ano do Modelo de Fabricação");
    wInt("J17", "anoFab", 0, 4, 1, v.anoFab, "Ano de Fabricação");
    wStr("J18", "tpPint", 0, 1, 1, v.tpPint, "Tipo de Pintura");
    wInt("J19", "tpVeic", 0, 2, 1, v.tpVeic, "Tipo de Veículo");
    wInt("J20", "espVeic", 0, 1, 1, v.espVeic, "Espécie de veículo");
    wStr("J21", "VIN", 0, 1, 1, v.VIN, "Condição do VIN");
    wStr("J22", "condVeic", 0, 1, 1, TfisCondicaoVeiculoToCode(v.condVeic), "Condições do Veículo");
    wStr("J23", "cMod", 0, 6, 1, v.cMod, "Modelo do Veículo");
    if (FVer >= 2.0) {
        wStr("J24", "cCorDENATRAN", 0, 2, 1, v.cCorDENATRAN, "Código da Cor DENATRAN");
        wInt("J25", "lota", 1, 3, 1, v.lota, "Indicador de lotação");
        wInt("J26", "tpRest", 1, 1, 1, v.tpRest, "Restrição");
    }
    Gerador.wGrupo("/veicProd");
}

// Writes med in one of two layouts. From 4.0 on it holds the ANVISA code and the exemption reason,
// because lots have moved to rastro; earlier versions keep lot, quantity and dates here. The
// maximum price closes both.
void TNFeW::GerarMed(int i)
{
    const TmedCollection& lista = NFe.Det.GetItem(i)->Prod.med;
    for (const auto& m : lista) {
        Gerador.wGrupo("med", "K01");
        if (FVer >= 4.0) {
            wStr("K01a", "cProdANVISA", 6, 13, 1, m->cProdANVISA, "Código de Produto da ANVISA");
            // Among codes of exactly six characters only the word "ISENTO" is accepted: "123456"
            // raises the alert. Other lengths are left to the 6 to 13 range given to wStr.
            if (m->cProdANVISA.size() == 6 && m->cProdANVISA != "ISENTO")
                Gerador.wAlerta("K01a", "cProdANVISA", "Código de Produto da ANVISA", "Valor inválido.");
            wStr("K01b", "xMotivoIsencao", 1, 255, 0, m->xMotivoIsencao, "Código de Produto da ANVISA");
        } else {
            wStr("K02", "nLote", 1, 20, 1, m->nLote, "Número do Lote do medicamento");
            wDec("K03", "qLote", 3, 0, 11, 1, m->qLote, "Quantidade de produto no Lote do medicamento");
            wDat("K04", "dFab", 10, 10, 1, m->dFab, "Data de fabricação");
            wDat("K05", "dVal", 10, 10, 1, m->dVal, "Data de validade");
        }
        wDec("K06", "vPMC", 2, 0, 15, 1, m->vPMC, "Preço Máximo ao Consumidor");
        Gerador.wGrupo("/med");
    }
    // The limit falls from 500 to 1 in 4.0. Two entries in a 4.0 document are still both written,
    // and the alert follows.
    const int limite = FVer >= 4.0 ? 1 : 500;
    if (lista.Count() > limite)
        Gerador.wAlerta("K01", "med", "Numero do item", std::string(kMaximo) + std::to_string(limite));
}

// Writes one arma group per weapon; an empty list writes nothing, which is why GerarProd can call
// it for each item.
void TNFeW::GerarArma(int i)
{
    const TarmaCollection& lista = NFe.Det.GetItem(i)->Prod.arma;
    for (const auto& a : lista) {
        Gerador.wGrupo("arma", "L01");
        wStr("L02", "tpArma", 1, 1, 1, TfisTipoArmaToCode(a->tpArma), "Indicador do tipo de arma de fogo");
        wStr("L03", "nSerie", 1, 15, 1, a->nSerie, "Número de série");
        wStr("L04", "nCano", 1, 15, 1, a->nCano, "Numero de série do cano");
        wStr("L05", "descr", 1, 256, 1, a->descr, "Descrição completa");
        Gerador.wGrupo("/arma");
    }
    if (lista.Count() > 500)
        Gerador.wAlerta("L01", "arma", "Numero do item", std::string(kMaximo) + "500");
}

// Writes the fuel group, in which both the version and the data choose the layout. The ANP product
// code is the key: at zero or below, the whole group is skipped.
void TNFeW::GerarComb(int i)
{
    const TComb& c = NFe.Det.GetItem(i)->Prod.comb;
    if (c.cProdANP <= 0)
        return;
    Gerador.wGrupo("comb", "L01");
    wInt("L102", "cProdANP", 9, 9, 1, c.cProdANP, "Código do produto ANP");
    if (FVer < 4.0)
        wDec("L102a", "pMixGN", 4, 0, 6, 0, c.pMixGN, "Percentual de Gás Natural");
    else {
        wStr("LA03", "descANP", 2, 95, 1, c.descANP, "Descrição do produto conforme ANP");
        // The shares and the starting value belong to this one product code; for other codes they
        // are not written even if they hold amounts.
        if (c.cProdANP == 210203001) {
            // A share of exactly 100 is written with two decimals and other values with four. The
            // maximum width is 7: "99.1234" has seven characters, but "100.0000" would have eight,
            // while "100.00" has six.
            auto percentual = [&](const char* id, const char* tag, Money v, const char* desc) {
                if (v == Money(100))
                    wDec(id, tag, 2, 1, 7, 0, v, desc);
                else
                    wDec(id, tag, 4, 1, 7, 1, v, desc);
            };
            percentual("LA03a", "pGLP", c.pGLP, "Percentual do GLP derivado do petróleo no produto GLP");
            percentual("LA03b", "pGNn", c.pGNn, "Percentual de Gás Natural Nacional – GLGNn para o produto GLP");
            percentual("LA03c", "pGNi", c.pGNi, "Percentual de Gás Natural Importado – GLGNi para o produto GLP");
            wDec("LA03d", "vPart", 2, 1, 15, 1, c.vPart, "Valor de partida");
        }
    }
    // The field is written as a required one, so the text test is what makes it optional.
    if (temTexto(c.CODIF))
        Gerador.wCampo(TfisTipoCampo::tcEsp, "L103", "CODIF", 0, 21, 1, TfisValor(c.CODIF),
                       "Código de autorização / registro do CODIF");
    // Tests for zero rather than for a positive amount, so a negative quantity is written too.
    if (!c.qTemp.IsZero())
        wDec("L104", "qTemp", 4, 1, 16, 1, c.qTemp, "Quantidade de combustível faturada à temperatura ambiente.");
    // True when at least one amount of the three older ICMS groups is positive. It covers the
    // groups written by GerarICMSComb, GerarICMSInter and GerarICMSCons, so an amount added to one
    // of them belongs here as well.
    const bool icmsAntigo = positivo(c.ICMS.vBCICMS) || positivo(c.ICMS.vICMS) || positivo(c.ICMS.vBCICMSST) ||
                            positivo(c.ICMS.vICMSST) || positivo(c.ICMSInter.vBCICMSSTDest) ||
                            positivo(c.ICMSInter.vICMSSTDest) || positivo(c.ICMSCons.vBCICMSSTCons) ||
                            positivo(c.ICMSCons.vICMSSTCons);
    // From 2.0 on this branch is taken regardless of the older amounts; below 2.0 it is taken when
    // none of them is positive. With a vICMS of 5.00, version 4.0 comes here and a version below
    // 2.0 goes to the else branch. There UFCons is not a direct child of comb but part of
    // ICMSCons.
    if (FVer >= 2.0 || !icmsAntigo) {
        wStr("L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
        if (!IsValidUF(c.UFcons))
            Gerador.wAlerta("L120", "UFcons", "Sigla da UF de consumo", "Conteúdo inválido");
        GerarCIDE(i);
        // The nozzle number tells whether a pump reading exists, as GerarEncerrante has no test of
        // its own.
        if (c.encerrante.nBico > 0)
            GerarEncerrante(i);
        wDec("LA17", "pBio", 4, 1, 5, 0, c.pBio, "Percentual do índice de mistura do Biodiesel");
        if (c.origComb.Count() > 0)
            GerarOrigComb(i);
    } else {
        GerarCIDE(i);
        GerarICMSComb(i);
        GerarICMSInter(i);
        GerarICMSCons(i);
    }
    Gerador.wGrupo("/comb");
}

// One positive amount among the three opens the group, and then the three fields are written as
// required, including those at zero. It is called from both layouts of GerarComb.
void TNFeW::GerarCIDE(int i)
{
    const TCIDE& c = NFe.Det.GetItem(i)->Prod.comb.CIDE;
    if (!positivo(c.qBCProd) && !positivo(c.vAliqProd) && !positivo(c.vCIDE))
        return;
    Gerador.wGrupo("CIDE", "L105");
    wDec("L106", "qBCProd", 4, 1, 16, 1, c.qBCProd, "BC da CIDE");
    wDec("L107", "vAliqProd", 4, 1, 15, 1, c.vAliqProd, "Valor da alíquota (em reais)");
    wDec("L108", "vCIDE", 2, 1, 15, 1, c.vCIDE, "Valor da CIDE");
    Gerador.wGrupo("/CIDE");
}

// Writes the pump readings without testing for data; GerarComb calls it when nBico is above zero.
void TNFeW::GerarEncerrante(int i)
{
    const Tencerrante& e = NFe.Det.GetItem(i)->Prod.comb.encerrante;
    Gerador.wGrupo("encerrante", "LA11");
    wInt("LA12", "nBico", 1, 3, 1, e.nBico, "Número de identificação do bico");
    wInt("LA13", "nBomba", 1, 3, 0, e.nBomba, "Número de identificação da bomba");
    wInt("LA14", "nTanque", 1, 3, 1, e.nTanque, "Número de identificação do tanque");
    wDec("LA15", "vEncIni", 3, 1, 15, 1, e.vEncIni, "Valor do Encerrante no início do abastecimento");
    wDec("LA16", "vEncFin", 3, 1, 15, 1, e.vEncFin, "Valor do Encerrante no final do abastecimento");
    Gerador.wGrupo("/encerrante");
}

// Writes one origComb group per origin of the fuel. The list is limited to 30, checked after the
// entries are written.
void TNFeW::GerarOrigComb(int i)
{
    const TorigCombCollection& lista = NFe.Det.GetItem(i)->Prod.comb.origComb;
    for (const auto& o : lista) {
        Gerador.wGrupo("origComb", "LA18");
        wStr("LA19", "indImport", 1, 1, 1, TindImportToCode(o->indImport), "indicador de importação");
        wInt("LA20", "cUFOrig", 2, 2, 1, o->cUFOrig, "Código do UF (Unidade da Federação)");
        wDec("LA21", "pOrig", 4, 1, 5, 1, o->pOrig, "Percentual originário para a UF");
        Gerador.wGrupo("/origComb");
    }
    if (lista.Count() > 30)
        Gerador.wAlerta("LA18", "origComb", "Numero do item", std::string(kMaximo) + "30");
}

// Has no test for data, unlike the two groups after it. GerarComb gets here when one of eight
// amounts is positive, which may belong to another group, so ICMSComb can be written with its own
// four amounts at zero.
void TNFeW::GerarICMSComb(int i)
{
    const TICMSComb& c = NFe.Det.GetItem(i)->Prod.comb.ICMS;
    Gerador.wGrupo("ICMSComb", "L109");
    wVal("L110", "vBCICMS", 1, c.vBCICMS, "BC do ICMS");
    wVal("L111", "vICMS", 1, c.vICMS, "Valor do ICMS");
    wVal("L112", "vBCICMSST", 1, c.vBCICMSST, "BC do ICMS ST retido");
    wVal("L113", "vICMSST", 1, c.vICMSST, "Valor do ICMS Substituição Tributaria");
    Gerador.wGrupo("/ICMSComb");
}

// Skipped unless one of its two amounts is positive; a single positive one makes both tags
// required.
void TNFeW::GerarICMSInter(int i)
{
    const TICMSInter& c = NFe.Det.GetItem(i)->Prod.comb.ICMSInter;
    if (!positivo(c.vBCICMSSTDest) && !positivo(c.vICMSSTDest))
        return;
    Gerador.wGrupo("ICMSInter", "L114");
    wVal("L115", "vBCICMSSTDest", 1, c.vBCICMSSTDest, "BC do ICMS ST da UF de destino");
    wVal("L116", "vICMSSTDest", 1, c.vICMSSTDest, "Valor do ICMS Substituição Tributaria da UF de Destino");
    Gerador.wGrupo("/ICMSInter");
}

void TNFeW::GerarICMSCons(int i)
{
    const TICMSCons& c = NFe.Det.GetItem(i)->Prod.comb.ICMSCons;
    // Here the state of consumption alone is also enough to open the group, since in this layout
    // it has no other place in comb.
    if (!positivo(c.vBCICMSSTCons) && !positivo(c.vICMSSTCons) && !temTexto(c.UFcons))
        return;
    Gerador.wGrupo("ICMSCons", "L117");
    wVal("L118", "vBCICMSSTCons", 1, c.vBCICMSSTCons, "Valor do ICMS ST da UF de consumo");
    wVal("L119", "vICMSSTCons", 1, c.vICMSSTCons, "Valor do ICMS Substituição Tributaria da UF de Consumo");
    wStr("L120", "UFCons", 2, 2, 1, c.UFcons, "Sigla da UF de consumo");
    if (!IsValidUF(c.UFcons))
        Gerador.wAlerta("L120", "UFcons", "Sigla da UF de consumo", "Conteúdo inválido");
    Gerador.wGrupo("/ICMSCons");
}

// Opens imposto and picks the taxes by the kind of item: service or goods. The detail of each tax
// is in its own method, and PIS, COFINS and their ST forms follow for both kinds.
void TNFeW::GerarImposto(int i)
{
    const TImposto& imp = NFe.Det.GetItem(i)->Imposto;
    Gerador.wGrupo("imposto", "M01");
    wVal("M02", "vTotTrib", 0, imp.vTotTrib, "Valor Aproximado Total de Tributos");
    // An item is a service if its ISSQN situation is set or, above version 3.0, if it has a
    // service list code. The comparison is strict, so at exactly 3.0 the situation alone decides.
    const bool servico = imp.ISSQN.cSitTrib != TfisISSQNcSitTrib::ISSQNcSitTribVazio ||
                         (FVer > 3.0 && !imp.ISSQN.cListServ.empty());
    // Services get ISSQN in place of ICMS and II. IPI is written for goods in each version but for
    // services only from 3.0 on, and in that case before ISSQN.
    if (servico) {
        if (FVer >= 3.0)
            GerarIPI(i);
        GerarISSQN(i);
    } else {
        GerarICMS(i);
        GerarIPI(i);
        GerarII(i);
    }
    GerarPIS(i);
    GerarPISST(i);
    GerarCOFINS(i);
    GerarCOFINSST(i);
    // The interstate share percentage is the switch for this group; the other amounts in
    // ICMSUFDest are not looked at.
    if (positivo(imp.ICMSUFDest.pICMSInterPart))
        GerarICMSUFDest(i);
    Gerador.wGrupo("/imposto");
}

} // namespace nfe
