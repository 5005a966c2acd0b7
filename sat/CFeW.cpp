/*
 * Turns a CF-e SAT document into XML text by walking its groups in layout order and handing the
 * tags to one shared generator, Gerador, which collects both the text and the alerts. GerarXml
 * first stores the requested form in FApenasTagsAplicacao; the group methods that differ between
 * the two forms consult it to leave out what belongs to the complete document. The input layout
 * version decides whether CEST is written and where the observations of the tax authority stand.
 * Doubtful content is reported as an alert while the writing goes on. The document is not merely
 * read: GerarDet sets the calculation rule of the products and GerarAssinatura sets the URI of the
 * signature.
 */
#include "CFeW.h"

#include <cmath>

#include "CFe.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "fisUF.h"
#include "fisXmlTexto.h"

namespace
{

using K = TfisTipoCampo;

// Shared by the payments and the observations of the tax authority. The limit itself is repeated
// as a literal in the Count() tests, so a change has to reach both the text and those tests.
constexpr std::string_view kMaximo10 = "Número de ocorrências maior que o máximo permitido - Máximo 10";
constexpr std::string_view kMaximo500 = "Número de ocorrências maior que o máximo permitido - Máximo 500";

// Version numbers hold two decimals: compared in hundredths.
int EmCentesimos(double versao)
{
    // Rounding matters because a binary double rarely holds two decimals exactly: 0.29 * 100 gives
    // 28.999..., which a plain cast would cut to 28, while llround gives 29. The tests against 7
    // and 8 hundredths rely on this.
    return static_cast<int>(std::llround(versao * 100));
}

// The separator is passed explicitly and two decimals are requested, so version 0.08 goes into the
// attribute as 0.08 with a point.
std::string TextoVersao(double versao)
{
    return FloatToTextWithSeparator(versao, '.', "0.00");
}

// Shorthand for the decimal fields, whose amounts are handed to the generator as double; the
// number of decimals written is chosen there by the field type (tcDe2, tcDe3, tcDe4).
double D(const Money& valor)
{
    return valor.ToDouble();
}

// The comparison is strict, so zero and negative amounts both count as not informed. The optional
// groups and the choice between rate and quantity depend on this.
bool Positivo(const Money& valor)
{
    return valor > Money();
}

// First of the tests that sort a PIS CST into its group. Together with the direct comparisons in
// GerarDet they must stay disjoint: 01, 02 and 05 go by rate, 03 by quantity, 04 and 06 to 09 are
// not taxed, 49 is Simples Nacional, and what remains falls into the others group.
bool PISAliquota(TfisCstPis cst)
{
    using enum TfisCstPis;
    return cst == pis01 || cst == pis02 || cst == pis05;
}

bool PISNaoTributado(TfisCstPis cst)
{
    using enum TfisCstPis;
    return cst == pis04 || cst == pis06 || cst == pis07 || cst == pis08 || cst == pis09;
}

// Same partition as for PIS, repeated because the COFINS codes are a separate enum type; a code
// moved in one pair of functions is not moved in the other.
bool COFINSAliquota(TfisCstCofins cst)
{
    using enum TfisCstCofins;
    return cst == cof01 || cst == cof02 || cst == cof05;
}

bool COFINSNaoTributado(TfisCstCofins cst)
{
    using enum TfisCstCofins;
    return cst == cof04 || cst == cof06 || cst == cof07 || cst == cof08 || cst == cof09;
}

// PIS and COFINS are written alike: the same groups (by rate, by quantity,
// not taxed, Simples Nacional, others) and fields, under their own names,
// ids (Q / S) and descriptions. Only two minimum lengths differ between them.
struct TContribuicao
{
    std::string_view nome;      // "PIS", "COFINS"
    char id;                    // letter of the field ids
    std::string_view de;        // "do PIS", "da COFINS" in the descriptions
    // Held by value, unlike the amounts below, so the code text produced for the call lives as
    // long as the structure.
    std::string cst;
    // Tested in this order by GerarContribuicao, the first true one winning. With all four false
    // the contribution is written as the others group.
    bool aliquota, quantidade, naoTributado, simples; // the CST's group
    // The amounts are references into the item being written, so the structure must not outlive
    // that item; GerarDet builds it as a temporary for a single call. The initialisation is
    // positional, so reordering fields here silently swaps values of the same type.
    const Money& vBC;
    const Money& p;
    const Money& v;
    const Money& qBCProd;
    const Money& vAliqProd;
    int minValorAliquota;       // of the amount in the group by rate
    int minQBCProdQuantidade;   // of the quantity in the group by quantity
};

// Writes one contribution of one item: an outer group, inside it the single group chosen by the
// flags, and in that the CST followed by the fields of that group. The small functions below fix
// the shared parts once, so PIS and COFINS cannot drift apart.
void GerarContribuicao(TGerador& g, const TContribuicao& c, bool completo)
{
    const std::string nome(c.nome);
    const std::string de(c.de);
    // Joins the letter with the number: 'Q' and "07" give Q07 for PIS, 'S' and "07" give S07 for
    // COFINS.
    auto id = [&](const char* n) { return std::string(1, c.id) + n; };
    // The suffix is added to the name of the contribution, so "Aliq" opens PISAliq or COFINSAliq.
    // The matching fim must receive the same suffix, or the opening and closing tags differ.
    auto grupo = [&](const char* sufixo, const char* n) { g.wGrupo(nome + sufixo, id(n)); };
    auto fim = [&](const char* sufixo) { g.wGrupo("/" + nome + sufixo); };
    auto cst = [&] {
        g.wCampo(K::tcStr, id("07"), "CST", 2, 2, 1, c.cst, "Código de Situação Tributária " + de);
    };
    auto baseEAliquota = [&] {
        g.wCampo(K::tcDe2, id("08"), "vBC", 3, 15, 1, D(c.vBC), "Base de cálculo " + de);
        g.wCampo(K::tcDe4, id("09"), "p" + nome, 5, 5, 1, D(c.p), "Alíquota " + de);
    };
    auto quantidade = [&](int minQBCProd) {
        g.wCampo(K::tcDe4, id("11"), "qBCProd", minQBCProd, 16, 1, D(c.qBCProd), "Quantidade vendida");
        g.wCampo(K::tcDe4, id("12"), "vAliqProd", 5, 15, 1, D(c.vAliqProd), "Alíquota " + de + " em reais");
    };
    // The amount of the contribution goes out in the complete form alone. The test sits here so
    // that the three groups that carry an amount need not repeat it.
    auto valor = [&](int min) {
        if (completo)
            g.wCampo(K::tcDe2, id("10"), "v" + nome, min, 15, 1, D(c.v), "Valor " + de);
    };

    g.wGrupo(nome, id("01"));
    if (c.aliquota) {
        grupo("Aliq", "02");
        cst();
        baseEAliquota();
        valor(c.minValorAliquota);
        fim("Aliq");
    } else if (c.quantidade) {
        grupo("Qtde", "03");
        cst();
        quantidade(c.minQBCProdQuantidade);
        valor(3);
        fim("Qtde");
    } else if (c.naoTributado) {
        grupo("NT", "04");
        cst();
        fim("NT");
    } else if (c.simples) {
        grupo("SN", "05");
        cst();
        fim("SN");
    } else {
        grupo("Outr", "06");
        // The two ways of computing exclude each other. Adding the pair before testing means one
        // filled field is enough: vBC 100.00 with rate 0 still counts as informed by rate.
        if (Positivo(c.p + c.vBC) && Positivo(c.vAliqProd + c.qBCProd))
            g.wAlerta(id("06"), nome + "Outr", "Grupo " + nome + " outras operações",
                      "As TAG <vBC> e <p" + nome + "> não podem ser informadas em conjunto com as TAG "
                      "<qBCProd> e <vAliqProd>");
        cst();
        // Quantity wins when both pairs are filled. With vBC 100.00, rate 1.65, quantity 2 and
        // 0.50 per unit, the alert above is raised and the quantity pair is written; with quantity
        // and unit amount at zero, the base and rate are written, even if they are zero too.
        if (!Positivo(c.vAliqProd + c.qBCProd))
            baseEAliquota();
        else
            quantidade(5);
        valor(3);
        fim("Outr");
    }
    g.wGrupo("/" + nome);
}

} // namespace

// The list of tag openings is handed to the generator once here and not touched by GerarXml, so it
// holds for repeated use of the same writer.
TCFeW::TCFeW(TCFe& AOwner) : CFe(AOwner)
{
    Gerador.FIgnorarTagNivel = "|?xml version|CFe xmlns|infCFe versao|obsCont|obsFisco|";
}

// Keeps the digits of the Id and adds the suffix, so an Id of CFe3512 would give 3512-cfe.xml. The
// name depends on the Id already being filled; without it, just the suffix remains.
std::string TCFeW::ObterNomeArquivo() const
{
    return KeepDigits(CFe.infCFe.ID) + "-cfe.xml";
}

// Writes the whole document into Gerador.ArquivoFormatoXML. The result is false when the generator
// holds alerts; the text has been written to its end in that case as well, so the caller decides
// whether to use it.
bool TCFeW::GerarXml(bool ApenasTagsAplicacao)
{
    // Has to be set before any group is written, because the methods below take the form from this
    // field and not from a parameter.
    FApenasTagsAplicacao = ApenasTagsAplicacao;
    // Both outputs are emptied so that a second call does not append to the text of the first.
    Gerador.ArquivoFormatoXML.clear();
    Gerador.ArquivoFormatoTXT.clear();

    Gerador.wGrupo("CFe");
    GerarInfCFe();
    // The signature follows the closed infCFe and stays inside CFe, being a sibling of the content
    // it refers to.
    GerarAssinatura();
    Gerador.wGrupo("/CFe");

    return Gerador.ListaDeAlertas.Count() == 0;
}

// Opens infCFe with the attributes of the chosen form and calls the group methods. Their order is
// the order of the elements in the XML, so it cannot be rearranged freely.
void TCFeW::GerarInfCFe()
{
    const TInfCFe& inf = CFe.infCFe;
    // The application's form carries the input layout version and nothing else. The complete form
    // adds the layout version, the basic software version padded to six digits (12 becomes 000012)
    // and the Id with the prefix CFe, which the signature's URI repeats.
    if (FApenasTagsAplicacao)
        Gerador.wGrupo("infCFe versaoDadosEnt=\"" + TextoVersao(inf.versaoDadosEnt) + "\"");
    else
        Gerador.wGrupo("infCFe versao=\"" + TextoVersao(inf.versao) + "\" versaoDadosEnt=\"" +
                       TextoVersao(inf.versaoDadosEnt) + "\" versaoSB=\"" + ZeroPadNumber(inf.versaoSB, 6) +
                       "\" Id=\"CFe" + EscapeXmlChars(inf.ID) + "\"");

    GerarIde();
    GerarEmit();
    GerarDest();
    GerarEntrega();
    GerarDet();
    GerarTotal();
    GerarPagto();
    GerarInfAdic();
    GerarObsFisco();

    Gerador.wGrupo("/infCFe");
}

// Writes the identification. The application's form is reduced to the CNPJ, signAC and the till
// number; the numbering, date, environment and QR Code signature belong to the complete form.
void TCFeW::GerarIde()
{
    const Tide& ide = CFe.ide;
    const bool completo = !FApenasTagsAplicacao;
    Gerador.wGrupo("ide", "B01");
    if (completo) {
        Gerador.wCampo(K::tcInt, "B02", "cUF", 2, 2, 0, ide.cUF, "Código do UF (Unidade da Federação)");
        // The check adds an alert and does not replace the field, which has already been written
        // with the value found.
        if (!IsValidUFCode(ide.cUF))
            Gerador.wAlerta("B02", "cUF", "Código do UF (Unidade da Federação)", "Conteúdo inválido");
        Gerador.wCampo(K::tcInt, "B03", "cNF", 6, 6, 0, ide.cNF, "Código numérico");
        Gerador.wCampo(K::tcInt, "B04", "mod", 2, 2, 0, ide.modelo, "Modelo");
        Gerador.wCampo(K::tcInt, "B05", "nserieSAT", 9, 9, 0, ide.nserieSAT, "Número de série do SAT");
        Gerador.wCampo(K::tcInt, "B06", "nCFe", 6, 6, 0, ide.nCFe, "Número do CF-e");
        Gerador.wCampo(K::tcDatCFe, "B07", "dEmi", 8, 8, 0, TfisDataHora{ide.dEmi()}, "Data de emissão");
        Gerador.wCampo(K::tcHorCFe, "B08", "hEmi", 6, 6, 0, TfisDataHora{ide.hEmi()}, "Hora de emissão");
        Gerador.wCampo(K::tcInt, "B09", "cDV", 1, 1, 0, ide.cDV, "Dígito verificador");
        Gerador.wCampo(K::tcStr, "B10", "tpAmb", 1, 1, 0, TfisTipoAmbienteToCode(ide.tpAmb),
                       "Identificação do Ambiente");
    }
    Gerador.wCampoCNPJCPF("B11", "B11", ide.CNPJ, true, true);
    Gerador.wCampo(K::tcStr, "B12", "signAC", 1, 344, 1, ide.signAC, "Assinatura do aplicativo comercial");
    if (completo)
        Gerador.wCampo(K::tcStr, "B13", "assinaturaQRCODE", 344, 344, 0, ide.assinaturaQRCODE,
                       "Assinatura do QR Code");
    Gerador.wCampo(K::tcInt, "B14", "numeroCaixa", 3, 3, 1, ide.numeroCaixa, "Número do caixa");
    Gerador.wGrupo("/ide");
}

// Writes the emitter. The application's form carries its registrations and tax indicators, without
// names, address or cRegTrib. cRegTrib must still be set in that form, since GerarDet uses it to
// choose the ICMS group.
void TCFeW::GerarEmit()
{
    const TEmit& emit = CFe.Emit;
    const bool completo = !FApenasTagsAplicacao;
    Gerador.wGrupo("emit", "C01");
    Gerador.wCampoCNPJCPF("C02", "C02", emit.CNPJ, true, true);
    if (completo) {
        Gerador.wCampo(K::tcStr, "C03", "xNome", 1, 60, 0, emit.xNome, "Razão social");
        Gerador.wCampo(K::tcStr, "C04", "xFant", 1, 60, 0, emit.xFant, "Nome fantasia");

        const TenderEmit& ender = emit.EnderEmit;
        Gerador.wGrupo("enderEmit", "C05");
        Gerador.wCampo(K::tcStr, "C06", "xLgr", 2, 60, 0, ender.xLgr, "Logradouro");
        Gerador.wCampo(K::tcStr, "C07", "nro", 1, 60, 0, PadAddressNumber(Opcoes.AjustarTagNro, ender.nro),
                       "Número");
        Gerador.wCampo(K::tcStr, "C08", "xCpl", 1, 60, 0, ender.xCpl, "Complemento");
        Gerador.wCampo(K::tcStr, "C09", "xBairro", 2, 60, 0, ender.xBairro, "Bairro");
        Gerador.wCampo(K::tcStr, "C10", "xMun", 2, 60, 0, ender.xMun, "Município");
        Gerador.wCampo(K::tcInt, "C11", "CEP", 8, 8, 0, ender.CEP, "CEP");
        Gerador.wGrupo("/enderEmit");
    }
    Gerador.wCampo(K::tcStr, "C12", "IE", 2, 14, 1, KeepDigits(emit.IE), "Inscrição estadual");
    // A municipal registration made of blanks counts as absent. It also governs cRegTribISSQN
    // below, which needs both a registration and a regime other than RTISSNenhum.
    const bool temIM = !TrimText(emit.IM).empty();
    if (temIM)
        Gerador.wCampo(K::tcStr, "C13", "IM", 1, 15, 1, emit.IM, "Inscrição municipal");
    if (completo)
        Gerador.wCampo(K::tcStr, "C14", "cRegTrib", 1, 1, 1, TfisRegTribToCode(emit.cRegTrib),
                       "Código de regime tributário");
    if (temIM && emit.cRegTribISSQN != TfisRegTribISSQN::RTISSNenhum)
        Gerador.wCampo(K::tcStr, "C15", "cRegTribISSQN", 1, 1, 1, TfisRegTribISSQNToCode(emit.cRegTribISSQN),
                       "Regime especial de tributação do ISSQN");
    Gerador.wCampo(K::tcStr, "C16", "indRatISSQN", 1, 1, 1, TfisindRatISSQNToCode(emit.indRatISSQN),
                   "Indicador de rateio do desconto sobre subtotal");
    Gerador.wGrupo("/emit");
}

// The dest group is opened even when the customer is not identified; just the document number is
// held back when blank, so that an anonymous sale does not send an empty number through
// wCampoCNPJCPF. Both forms are written alike.
void TCFeW::GerarDest()
{
    const TDest& dest = CFe.Dest;
    Gerador.wGrupo("dest", "E01");
    // The two ids cover the two kinds of number the field may hold, CNPJ and CPF.
    if (!TrimText(dest.CNPJCPF).empty())
        Gerador.wCampoCNPJCPF("E02", "E03", dest.CNPJCPF, false, true);
    Gerador.wCampo(K::tcStr, "E04", "xNome", 1, 60, 0, dest.xNome, "Nome do destinatário");
    Gerador.wGrupo("/dest");
}

void TCFeW::GerarEntrega()
{
    const TEntrega& e = CFe.Entrega;
    // One filled field among the six is enough to write the group. From then on the others go to
    // the generator as well and the UF is checked, even if another field caused the group to
    // appear.
    if (TrimText(e.xLgr).empty() && TrimText(e.nro).empty() && TrimText(e.xCpl).empty() &&
        TrimText(e.xBairro).empty() && TrimText(e.xMun).empty() && TrimText(e.UF).empty())
        return;
    Gerador.wGrupo("entrega", "G01");
    Gerador.wCampo(K::tcStr, "G02", "xLgr", 2, 60, 1, e.xLgr, "Logradouro");
    Gerador.wCampo(K::tcStr, "G03", "nro", 1, 60, 1, PadAddressNumber(Opcoes.AjustarTagNro, e.nro), "Número");
    Gerador.wCampo(K::tcStr, "G04", "xCpl", 1, 60, 0, e.xCpl, "Complemento");
    Gerador.wCampo(K::tcStr, "G05", "xBairro", 1, 60, 1, e.xBairro, "Bairro");
    Gerador.wCampo(K::tcStr, "G06", "xMun", 2, 60, 1, e.xMun, "Município");
    Gerador.wCampo(K::tcStr, "G07", "UF", 2, 2, 1, e.UF, "Sigla da UF");
    if (!IsValidUF(e.UF))
        Gerador.wAlerta("G07", "UF", "Sigla da UF", "Conteúdo inválido");
    Gerador.wGrupo("/entrega");
}

// Writes one det per item, with its product, its taxes and its additional text. Values the
// complete form holds as results, such as vProd, vItem, the apportioned amounts and the tax
// amounts, are left out of the application's form, while the inputs to them stay.
void TCFeW::GerarDet()
{
    const bool completo = !FApenasTagsAplicacao;
    // CEST belongs to the layout from 0.08 on: version 0.07 becomes 7 and omits it, 0.08 becomes 8
    // and writes it.
    const bool comCEST = EmCentesimos(CFe.infCFe.versaoDadosEnt) >= 8;
    const TfisRegTrib regime = CFe.Emit.cRegTrib;

    for (int i = 0; i < CFe.Det.Count(); ++i) {
        TDetCollectionItem& det = CFe.Det.Items(i);
        TProd& prod = det.Prod;
        const TImposto& imp = det.Imposto;

        Gerador.wGrupo("det nItem=\"" + std::to_string(det.nItem) + "\"", "H01");

        // Overwrites whatever rule the document held: fuel is truncated, other products are
        // rounded. This is why prod is taken by non-const reference, and a rule set by the caller
        // does not survive the writing.
        prod.indRegra = prod.EhCombustivel ? TfisindRegra::irTruncamento : TfisindRegra::irArredondamento;
        Gerador.wGrupo("prod", "I01");
        Gerador.wCampo(K::tcStr, "I02", "cProd", 1, 60, 1, prod.cProd, "Código do produto");
        Gerador.wCampo(K::tcStr, "I03", "cEAN", 8, 14, 0, prod.cEAN, "GTIN");
        Gerador.wCampo(K::tcStr, "I04", "xProd", 1, 120, 1, prod.xProd, "Descrição do produto");
        Gerador.wCampo(K::tcStr, "I05", "NCM", 2, 8, 0, prod.NCM, "NCM");
        if (comCEST)
            Gerador.wCampo(K::tcStr, "I05w", "CEST", 7, 7, 0, prod.CEST, "CEST");
        // Reduced to digits, so 5.102 is written as 5102 and fits the fixed length of four.
        Gerador.wCampo(K::tcEsp, "I06", "CFOP", 4, 4, 1, KeepDigits(prod.CFOP), "CFOP");
        Gerador.wCampo(K::tcStr, "I07", "uCom", 1, 6, 1, prod.uCom, "Unidade comercial");
        Gerador.wCampo(K::tcDe4, "I08", "qCom", 5, 15, 1, D(prod.qCom), "Quantidade comercial");
        // Fuel prices keep three decimals and others two: 5.899 per litre stays 5.899, where the
        // two-decimal type could not hold it.
        Gerador.wCampo(prod.EhCombustivel ? K::tcDe3 : K::tcDe2, "I09", "vUnCom", 3, 15, 1, prod.vUnCom,
                       "Valor unitário de comercialização");
        if (completo)
            Gerador.wCampo(K::tcDe2, "I10", "vProd", 3, 15, 1, D(prod.vProd), "Valor bruto do produto");
        Gerador.wCampo(K::tcStr, "I11", "indRegra", 1, 1, 1, TfisindRegraToCode(prod.indRegra),
                       "Regra de cálculo");
        Gerador.wCampo(K::tcDe2, "I12", "vDesc", 3, 15, 0, D(prod.vDesc), "Valor do desconto");
        Gerador.wCampo(K::tcDe2, "I13", "vOutro", 3, 15, 0, D(prod.vOutro), "Outras despesas acessórias");
        if (completo) {
            Gerador.wCampo(K::tcDe2, "I14", "vItem", 3, 15, 1, D(prod.vItem), "Valor líquido do item");
            Gerador.wCampo(K::tcDe2, "I15", "vRatDesc", 3, 15, 0, D(prod.vRatDesc),
                           "Rateio do desconto sobre subtotal");
            Gerador.wCampo(K::tcDe2, "I16", "vRatAcr", 3, 15, 0, D(prod.vRatAcr),
                           "Rateio do acréscimo sobre subtotal");
        }
        // Written in both forms and for any layout version, unlike the observations of the whole
        // document. The field name is escaped here because it is placed inside the text of the
        // tag.
        for (int j = 0; j < prod.obsFiscoDet.Count(); ++j) {
            const TobsFiscoDetCollectionItem& obs = prod.obsFiscoDet.Items(j);
            Gerador.wGrupo("obsFiscoDet xCampoDet=\"" + EscapeXmlChars(obs.xCampoDet) + "\"", "I18");
            Gerador.wCampo(K::tcStr, "I19", "xTextoDet", 1, 60, 1, obs.xTextoDet, "Texto da observação");
            Gerador.wGrupo("/obsFiscoDet");
        }
        Gerador.wGrupo("/prod");

        Gerador.wGrupo("imposto", "M01");
        Gerador.wCampo(K::tcDe2, "M02", "vItem12741", 3, 15, 0, D(imp.vItem12741),
                       "Valor aproximado dos tributos");

        // A nature of operation above zero marks the item as a service and excludes ICMS. If its
        // four amounts are all without a positive value, the item gets neither ISSQN nor ICMS.
        if (imp.ISSQN.cNatOp > 0) {
            const TISSQN& iss = imp.ISSQN;
            if (Positivo(iss.vDeducISSQN) || Positivo(iss.vBC) || Positivo(iss.vAliq) ||
                Positivo(iss.vISSQN)) {
                Gerador.wGrupo("ISSQN", "U01");
                Gerador.wCampo(K::tcDe2, "U02", "vDeducISSQN", 3, 15, 1, D(iss.vDeducISSQN),
                               "Valor das deduções");
                if (completo)
                    Gerador.wCampo(K::tcDe2, "U03", "vBC", 3, 15, 1, D(iss.vBC), "Base de cálculo do ISSQN");
                Gerador.wCampo(K::tcDe2, "U04", "vAliq", 5, 5, 1, D(iss.vAliq), "Alíquota do ISSQN");
                if (completo)
                    Gerador.wCampo(K::tcDe2, "U05", "vISSQN", 3, 15, 1, D(iss.vISSQN), "Valor do ISSQN");
                Gerador.wCampo(K::tcInt, "U06", "cMunFG", 7, 7, 0, iss.cMunFG, "Código do Município FG");
                if (!IsValidCityCode(iss.cMunFG))
                    Gerador.wAlerta("U06", "cMunFG", "Código do Município FG", "Conteúdo inválido");
                Gerador.wCampo(K::tcStr, "U07", "cListServ", 5, 5, 0, iss.cListServ,
                               "Lista Prestação de Serviços");
                if (Opcoes.ValidarListaServicos && !TrimText(iss.cListServ).empty()) {
                    // The item is compared as a whole number without its point: 14.01 becomes
                    // 1401. The default -1 turns a text that yields no number into an invalid
                    // item, caught by the test below.
                    const double item = TextToFloatOrDefault(KeepDigits(iss.cListServ), -1);
                    if (item < 0 || !IsValidServiceListItem(static_cast<int>(item)))
                        Gerador.wAlerta("U07", "cListServ", "Lista Prestação de Serviços",
                                        "Conteúdo inválido");
                }
                Gerador.wCampo(K::tcStr, "U08", "cServTribMun", 1, 20, 0, iss.cServTribMun,
                               "Código do serviço no município");
                Gerador.wCampo(K::tcInt, "U09", "cNatOp", 2, 2, 1, iss.cNatOp, "Natureza da operação");
                Gerador.wCampo(K::tcStr, "U10", "indIncFisc", 1, 1, 1, TfisindIncentivoToCode(iss.indIncFisc),
                               "Incentivo fiscal do ISSQN");
                Gerador.wGrupo("/ISSQN");
            }
        } else {
            const TICMS& icms = imp.ICMS;
            Gerador.wGrupo("ICMS", "N01");
            // The two functions hold what the ICMS groups share; the closing tags below must
            // repeat the condition used for the opening ones.
            auto origem = [&] {
                Gerador.wCampo(K::tcStr, "N06", "Orig", 1, 1, 1, TfisOrigemMercadoriaToCode(icms.orig),
                               "Origem da mercadoria");
            };
            auto aliquota = [&] {
                Gerador.wCampo(K::tcDe2, "N08", "pICMS", 3, 5, 1, D(icms.pICMS), "Alíquota do ICMS");
                if (completo)
                    Gerador.wCampo(K::tcDe2, "N09", "vICMS", 3, 15, 1, D(icms.vICMS), "Valor do ICMS");
            };
            // The regime decides which code is read: CST under the normal regime, CSOSN under the
            // remaining ones. The code of the other system is ignored even when filled.
            if (regime == TfisRegTrib::RTRegimeNormal) {
                using enum TfisCSTIcms;
                const auto cst = icms.CST;
                // The several CST values share two groups: 00, 20 and 90 go into ICMS00 with rate
                // and amount, while 40, 41, 50 and 60 go into ICMS40 with origin and code alone. A
                // CST outside both sets leaves ICMS without an inner group.
                const bool tributado = cst == cst00 || cst == cst20 || cst == cst90;
                const bool isento = cst == cst40 || cst == cst41 || cst == cst50 || cst == cst60;
                if (tributado || isento) {
                    Gerador.wGrupo(tributado ? "ICMS00" : "ICMS40", tributado ? "N02" : "N03");
                    origem();
                    Gerador.wCampo(K::tcStr, "N07", "CST", 2, 2, 1, TfisCSTIcmsToCode(cst),
                                   "Tributação do ICMS");
                    if (tributado)
                        aliquota();
                    Gerador.wGrupo(tributado ? "/ICMS00" : "/ICMS40");
                }
            } else {
                using enum TfisCSOSNIcms;
                const auto csosn = icms.CSOSN;
                // Codes 102, 300, 400 and 500 share ICMSSN102, which has no rate; 900 has its own
                // group and is the one that writes pICMS.
                const bool sn102 =
                    csosn == csosn102 || csosn == csosn300 || csosn == csosn400 || csosn == csosn500;
                const bool sn900 = csosn == csosn900;
                if (sn102 || sn900) {
                    Gerador.wGrupo(sn102 ? "ICMSSN102" : "ICMSSN900", sn102 ? "N04" : "N05");
                    origem();
                    Gerador.wCampo(K::tcStr, "N10", "CSOSN", 3, 3, 1, TfisCSOSNIcmsToCode(csosn),
                                   "Código de Situação da Operação - Simples Nacional");
                    if (sn900)
                        aliquota();
                    Gerador.wGrupo(sn102 ? "/ICMSSN102" : "/ICMSSN900");
                }
            }
            Gerador.wGrupo("/ICMS");
        }

        const TPIS& pis = imp.PIS;
        // The last two values are the minimum lengths of vPIS in the group by rate and of the
        // quantity in the group by quantity. They are 1 and 1 here and 3 and 5 for COFINS below.
        GerarContribuicao(Gerador, {"PIS", 'Q', "do PIS", TfisCstPisToCode(pis.CST), PISAliquota(pis.CST),
                                    pis.CST == TfisCstPis::pis03, PISNaoTributado(pis.CST),
                                    pis.CST == TfisCstPis::pis49, pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd,
                                    pis.vAliqProd, 1, 1},
                          completo);

        const TPISST& pisst = imp.PISST;
        // vPIS counts here even in the application's form, where it is not written: an item
        // holding just that amount still opens PISST, with base and rate.
        if (Positivo(pisst.vBc) || Positivo(pisst.pPis) || Positivo(pisst.qBCProd) ||
            Positivo(pisst.vAliqProd) || Positivo(pisst.vPIS)) {
            Gerador.wGrupo("PISST", "R01");
            // Quantity takes precedence as in the others group of PIS, but here no alert is raised
            // when both pairs are filled.
            if (!Positivo(pisst.vAliqProd + pisst.qBCProd)) {
                Gerador.wCampo(K::tcDe2, "R02", "vBC", 3, 15, 0, D(pisst.vBc), "Base de cálculo do PIS ST");
                Gerador.wCampo(K::tcDe4, "R03", "pPIS", 5, 5, 0, D(pisst.pPis), "Alíquota do PIS ST");
            } else {
                Gerador.wCampo(K::tcDe4, "R04", "qBCProd", 5, 16, 0, D(pisst.qBCProd), "Quantidade vendida");
                Gerador.wCampo(K::tcDe4, "R05", "vAliqProd", 5, 15, 0, D(pisst.vAliqProd),
                               "Alíquota do PIS ST em reais");
            }
            if (completo)
                Gerador.wCampo(K::tcDe2, "R06", "vPIS", 3, 15, 1, D(pisst.vPIS), "Valor do PIS ST");
            Gerador.wGrupo("/PISST");
        }

        const TCOFINS& cofins = imp.COFINS;
        GerarContribuicao(Gerador, {"COFINS", 'S', "da COFINS", TfisCstCofinsToCode(cofins.CST),
                                    COFINSAliquota(cofins.CST), cofins.CST == TfisCstCofins::cof03,
                                    COFINSNaoTributado(cofins.CST), cofins.CST == TfisCstCofins::cof49,
                                    cofins.vBC, cofins.pCOFINS, cofins.vCOFINS, cofins.qBCProd, cofins.vAliqProd,
                                    3, 5},
                          completo);

        const TCOFINSST& cofinsst = imp.COFINSST;
        // Same rule as PISST: one positive value opens the group, and a positive sum of quantity
        // and unit amount selects the pair T04 and T05 instead of T02 and T03.
        if (Positivo(cofinsst.vBC) || Positivo(cofinsst.pCOFINS) || Positivo(cofinsst.qBCProd) ||
            Positivo(cofinsst.vAliqProd) || Positivo(cofinsst.vCOFINS)) {
            Gerador.wGrupo("COFINSST", "T01");
            if (!Positivo(cofinsst.vAliqProd + cofinsst.qBCProd)) {
                Gerador.wCampo(K::tcDe2, "T02", "vBC", 3, 15, 0, D(cofinsst.vBC),
                               "Base de cálculo da COFINS ST");
                Gerador.wCampo(K::tcDe4, "T03", "pCOFINS", 5, 5, 0, D(cofinsst.pCOFINS),
                               "Alíquota da COFINS ST");
            } else {
                Gerador.wCampo(K::tcDe4, "T04", "qBCProd", 4, 16, 0, D(cofinsst.qBCProd),
                               "Quantidade vendida");
                Gerador.wCampo(K::tcDe4, "T05", "vAliqProd", 4, 15, 0, D(cofinsst.vAliqProd),
                               "Alíquota da COFINS ST em reais");
            }
            if (completo)
                Gerador.wCampo(K::tcDe2, "T06", "vCOFINS", 1, 15, 0, D(cofinsst.vCOFINS),
                               "Valor da COFINS ST");
            Gerador.wGrupo("/COFINSST");
        }

        Gerador.wGrupo("/imposto");
        Gerador.wCampo(K::tcStr, "V01", "infAdProd", 1, 500, 0, det.infAdProd,
                       "Informações adicionais do produto");
        Gerador.wGrupo("/det");
    }

    // Tested after the loop: with 501 items all 501 are written and one alert is added; 500 pass
    // without it.
    if (CFe.Det.Count() > 500)
        Gerador.wAlerta("H02", "nItem", "Numero do item", kMaximo500);
}

// Writes the totals. Computed sums belong to the complete form; the application's form is left
// with the discount or surcharge on the subtotal and the approximate taxes. The amounts come from
// the document as they stand, nothing being added up here.
void TCFeW::GerarTotal()
{
    const TTotal& total = CFe.Total;
    const bool completo = !FApenasTagsAplicacao;
    Gerador.wGrupo("total", "W01");
    if (completo) {
        const TICMSTot& icms = total.ICMSTot;
        // The totals of goods and those of services below are each written when at least one of
        // the tested amounts is positive, so a sale of services alone can omit ICMSTot. vCFe
        // stands between them without a condition.
        if (Positivo(icms.vICMS) || Positivo(icms.vProd) || Positivo(icms.vDesc) || Positivo(icms.vPIS) ||
            Positivo(icms.vCOFINS) || Positivo(icms.vPISST) || Positivo(icms.vCOFINSST) ||
            Positivo(icms.vOutro)) {
            Gerador.wGrupo("ICMSTot", "W02");
            Gerador.wCampo(K::tcDe2, "W03", "vICMS", 3, 15, 1, D(icms.vICMS), "Valor total do ICMS");
            Gerador.wCampo(K::tcDe2, "W04", "vProd", 3, 15, 1, D(icms.vProd), "Valor total dos produtos");
            Gerador.wCampo(K::tcDe2, "W05", "vDesc", 3, 15, 1, D(icms.vDesc), "Valor total dos descontos");
            Gerador.wCampo(K::tcDe2, "W06", "vPIS", 3, 15, 1, D(icms.vPIS), "Valor total do PIS");
            Gerador.wCampo(K::tcDe2, "W07", "vCOFINS", 3, 15, 1, D(icms.vCOFINS), "Valor total da COFINS");
            Gerador.wCampo(K::tcDe2, "W08", "vPISST", 3, 15, 1, D(icms.vPISST), "Valor total do PIS ST");
            Gerador.wCampo(K::tcDe2, "W09", "vCOFINSST", 3, 15, 1, D(icms.vCOFINSST),
                           "Valor total da COFINS ST");
            Gerador.wCampo(K::tcDe2, "W10", "vOutro", 3, 15, 1, D(icms.vOutro), "Outras despesas acessórias");
            Gerador.wGrupo("/ICMSTot");
        }
        Gerador.wCampo(K::tcDe2, "W11", "vCFe", 3, 15, 1, D(total.vCFe), "Valor total do CF-e");

        const TISSQNtot& iss = total.ISSQNtot;
        if (Positivo(iss.vBC) || Positivo(iss.vISS) || Positivo(iss.vPIS) || Positivo(iss.vCOFINS) ||
            Positivo(iss.vPISST) || Positivo(iss.vCOFINSST)) {
            Gerador.wGrupo("ISSQNtot", "W12");
            Gerador.wCampo(K::tcDe2, "W13", "vBC", 3, 15, 1, D(iss.vBC), "Base de cálculo do ISSQN");
            Gerador.wCampo(K::tcDe2, "W14", "vISS", 3, 15, 1, D(iss.vISS), "Valor total do ISSQN");
            Gerador.wCampo(K::tcDe2, "W15", "vPIS", 3, 15, 1, D(iss.vPIS),
                           "Valor total do PIS sobre serviços");
            Gerador.wCampo(K::tcDe2, "W16", "vCOFINS", 3, 15, 1, D(iss.vCOFINS),
                           "Valor total da COFINS sobre serviços");
            Gerador.wCampo(K::tcDe2, "W17", "vPISST", 3, 15, 1, D(iss.vPISST),
                           "Valor total do PIS ST sobre serviços");
            Gerador.wCampo(K::tcDe2, "W18", "vCOFINSST", 3, 15, 1, D(iss.vCOFINSST),
                           "Valor total da COFINS ST sobre serviços");
            Gerador.wGrupo("/ISSQNtot");
        }
    }

    const TDescAcrEntr& da = total.DescAcrEntr;
    // These are inputs of the sale and not results, so they lie outside the block for the complete
    // form.
    if (Positivo(da.vDescSubtot) || Positivo(da.vAcresSubtot)) {
        Gerador.wGrupo("DescAcrEntr", "W19");
        Gerador.wCampo(K::tcDe2, "W20", "vDescSubtot", 3, 15, 0, D(da.vDescSubtot),
                       "Desconto sobre subtotal");
        Gerador.wCampo(K::tcDe2, "W21", "vAcresSubtot", 3, 15, 0, D(da.vAcresSubtot),
                       "Acréscimo sobre subtotal");
        Gerador.wGrupo("/DescAcrEntr");
    }
    Gerador.wCampo(K::tcDe2, "W22", "vCFeLei12741", 3, 15, 1, D(total.vCFeLei12741),
                   "Valor aproximado dos tributos do CF-e");
    Gerador.wGrupo("/total");
}

// Writes the payments in the order of the collection. More than ten raise an alert, and those
// beyond the tenth are written nonetheless.
void TCFeW::GerarPagto()
{
    const TMPCollection& pagto = CFe.Pagto;
    if (pagto.Count() > 10)
        Gerador.wAlerta("WA02", "MP", "Grupo de informações sobre Pagamento do CFe", kMaximo10);
    Gerador.wGrupo("pgto", "WA01");
    for (int i = 0; i < pagto.Count(); ++i) {
        const TMPCollectionItem& mp = pagto.Items(i);
        Gerador.wGrupo("MP", "WA02");
        Gerador.wCampo(K::tcStr, "WA03", "cMP", 2, 2, 0, TfisCodigoMPToCode(mp.cMP),
                       "Código do meio de pagamento");
        Gerador.wCampo(K::tcDe2, "WA04", "vMP", 3, 15, 1, D(mp.vMP), "Valor do meio de pagamento");
        Gerador.wCampo(K::tcInt, "WA05", "cAdmC", 3, 3, 0, mp.cAdmC, "Credenciadora de cartão");
        Gerador.wGrupo("/MP");
    }
    // The change is a single value kept on the collection, not on a payment, and so follows the
    // loop. It is a result and is left out of the application's form.
    if (!FApenasTagsAplicacao)
        Gerador.wCampo(K::tcDe2, "WA06", "vTroco", 3, 15, 1, D(pagto.vTroco), "Valor do troco");
    Gerador.wGrupo("/pgto");
}

namespace
{

// The observations of the tax authority: each opened with its trimmed field
// name as attribute; more than ten, and field names that are empty or longer
// than 20 characters, raise alerts. Complete form only.
void GerarObservacoes(TGerador& g, const TobsFiscoCollection& lista, std::string_view idLista,
                      std::string_view idObs, std::string_view idTexto)
{
    if (lista.Count() > 10)
        g.wAlerta(idLista, "obsFisco", "Observações de interesse do fisco", kMaximo10);
    // The loop does not stop at ten, and an observation with an empty or overlong name is written
    // too: the alerts inform the caller and filter nothing.
    for (int i = 0; i < lista.Count(); ++i) {
        const TobsFiscoCollectionItem& obs = lista.Items(i);
        const std::string campo = TrimText(obs.xCampo);
        // The length is taken from the trimmed name, the same text that goes into the attribute,
        // so surrounding blanks neither cause an alert nor hide an empty name.
        if (TextLength(campo) > 20)
            g.wAlerta(idObs, "xCampo", "Identificação do Campo", "Tamanho maior que o máximo permitido");
        else if (campo.empty())
            g.wAlerta(idObs, "xCampo", "Identificação do Campo", "Nenhum valor informado");
        g.wGrupo("obsFisco xCampo=\"" + EscapeXmlChars(campo) + "\"", idObs);
        g.wCampo(K::tcStr, idTexto, "xTexto", 1, 60, 1, obs.xTexto, "Texto da observação");
        g.wGrupo("/obsFisco");
    }
}

} // namespace

// Writes the complementary text and, up to layout 0.07, the observations of the tax authority. The
// group is skipped when the text is blank and this collection is empty.
void TCFeW::GerarInfAdic()
{
    const TInfAdic& inf = CFe.InfAdic;
    if (TrimText(inf.infCpl).empty() && inf.obsFisco.Count() == 0)
        return;
    Gerador.wGrupo("infAdic", "Z01");
    // Blanks of the complementary text are the shop's layout: kept as typed.
    const bool retirarEspacos = Gerador.Opcoes.RetirarEspacos;
    Gerador.Opcoes.RetirarEspacos = false;
    Gerador.wCampo(K::tcStr, "Z02", "infCpl", 1, 5000, 0, inf.infCpl, "Informações complementares");
    // Restored straight after the one field concerned, so the observations below and later groups
    // follow the caller's option again.
    Gerador.Opcoes.RetirarEspacos = retirarEspacos;
    // Together with the test in GerarObsFisco this puts the observations in exactly one place: 7
    // hundredths or less here, 8 or more after infAdic. As both compare whole numbers, no version
    // falls between them. A change to one limit needs the same change in the other.
    if (!FApenasTagsAplicacao && EmCentesimos(CFe.infCFe.versaoDadosEnt) <= 7)
        GerarObservacoes(Gerador, inf.obsFisco, "Z03", "Z04", "Z05");
    Gerador.wGrupo("/infAdic");
}

// Counterpart of the block in GerarInfAdic for layouts from 0.08 on. It reads the collection of
// the document itself and not the one in InfAdic, so the observations must have been stored where
// the version expects them.
void TCFeW::GerarObsFisco()
{
    if (!FApenasTagsAplicacao && EmCentesimos(CFe.infCFe.versaoDadosEnt) >= 8)
        GerarObservacoes(Gerador, CFe.obsFisco, "ZA01", "ZA02", "ZA03");
}

// Writes the signature block according to the option GerarTagAssinatura. The block comes from the
// values stored in the document; no signature is computed in this method.
void TCFeW::GerarAssinatura()
{
    if (FApenasTagsAplicacao)
        return;
    TSignature& ass = CFe.signature;
    // The two flags are not opposites: with, say, a digest but no certificate both are false, so
    // the two conditional options each leave the block out and taSempre alone writes it.
    const bool assinada =
        !ass.DigestValue.empty() && !ass.SignatureValue.empty() && !ass.X509Certificate.empty();
    const bool vazia = ass.DigestValue.empty() && ass.SignatureValue.empty() && ass.X509Certificate.empty();
    bool gerar = false;
    switch (Opcoes.GerarTagAssinatura) {
    case TfisTagAssinatura::taSempre:
        gerar = true;
        break;
    case TfisTagAssinatura::taNunca:
        gerar = false;
        break;
    case TfisTagAssinatura::taSomenteSeAssinada:
        gerar = assinada;
        break;
    case TfisTagAssinatura::taSomenteParaNaoAssinada:
        gerar = vazia;
        break;
    }
    if (!gerar)
        return;
    // Must equal the Id attribute written by GerarInfCFe with a # in front, since that is how the
    // signature points at the signed element. The value stored in the document before is replaced.
    ass.URI = "#CFe" + CFe.infCFe.ID;
    // The signature is written by a generator of its own. Copying the indentation options and the
    // current level before GerarXML makes its text line up with the place where wTexto then
    // inserts it.
    ass.Gerador.Opcoes.IdentarXML = Gerador.Opcoes.IdentarXML;
    ass.Gerador.Opcoes.TamanhoIdentacao = Gerador.Opcoes.TamanhoIdentacao;
    ass.Gerador.Opcoes.FNivelIdentacao = Gerador.Opcoes.FNivelIdentacao;
    ass.GerarXML();
    Gerador.wTexto(ass.Gerador.ArquivoFormatoXML);
}
