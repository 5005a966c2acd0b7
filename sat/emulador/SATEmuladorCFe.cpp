// The CF-e as the emulated device sees it: the request checked against the
// structure of the application's form, the values computed (an item's gross
// value rounded or truncated by its rule, subtotal discount and surcharge
// shared out, taxes), the numbers, date and access key assigned, the complete
// document built and signed.
//
// Amounts are integers of their decimal places (cents, ten-thousandths): no
// floating point touches a value.

#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "CodePage.h"
#include "SATEmuladorInterno.h"
#include "ZURoCalcDigito.h"

namespace satemulador
{

namespace
{

using i64 = long long;

// --- The structure of the requests -------------------------------------------------

enum class TTipo { Grupo, Texto, Digitos, Decimal, Codigo };

// One element of a request: occurrences, the 4-digit code that names a fault in
// it, its content rule and, for a group, its children in order. Children with
// the same choice number form a choice: exactly one of them is present.
struct TElem {
    std::string nome;
    int min = 1;
    int max = 1;
    int codigo = 0;
    TTipo tipo = TTipo::Grupo;
    // For Texto these limits count code points, for Digitos they count bytes; Decimal, Codigo and
    // Grupo leave them at 0.
    int tamMin = 0;
    int tamMax = 0;
    std::string codigos; // Codigo: "|A|T|"; Decimal: the accepted decimal counts, "|2|3|"
    // Zero means the element belongs to no choice. Members of one choice must stand next to each
    // other in filhos, because verificar counts them as one unbroken run, and they need min 0 so
    // that the ones not chosen are not reported as missing.
    int escolha = 0;
    std::vector<TElem> filhos;
};

// Sets the fields common to the kinds of element; G, T, D, N and C add the limits, codes or
// children of their own kind. T, D, N and C fix max at 1, so only a group can repeat.
TElem elemento(std::string nome, int min, int max, int codigo, TTipo tipo)
{
    TElem e;
    e.nome = std::move(nome);
    e.min = min;
    e.max = max;
    e.codigo = codigo;
    e.tipo = tipo;
    return e;
}
TElem G(std::string nome, int min, int max, int codigo, std::vector<TElem> filhos, int escolha = 0)
{
    TElem e = elemento(std::move(nome), min, max, codigo, TTipo::Grupo);
    e.filhos = std::move(filhos);
    e.escolha = escolha;
    return e;
}
TElem T(std::string nome, int min, int codigo, int tamMin, int tamMax)
{
    TElem e = elemento(std::move(nome), min, 1, codigo, TTipo::Texto);
    e.tamMin = tamMin;
    e.tamMax = tamMax;
    return e;
}
TElem D(std::string nome, int min, int codigo, int tamanho)
{
    TElem e = elemento(std::move(nome), min, 1, codigo, TTipo::Digitos);
    // Equal limits demand an exact length: D("CNPJ", 1, 1001, 14) accepts 14 digits, not 13 or 15.
    e.tamMin = e.tamMax = tamanho;
    return e;
}
TElem N(std::string nome, int min, int codigo, std::string decimais)
{
    TElem e = elemento(std::move(nome), min, 1, codigo, TTipo::Decimal);
    // The outer bars let decimalValido look up a count between delimiters: "2|3" becomes "|2|3|",
    // in which "|3|" is found.
    e.codigos = "|" + decimais + "|";
    return e;
}
TElem C(std::string nome, int min, int codigo, std::string codigos)
{
    TElem e = elemento(std::move(nome), min, 1, codigo, TTipo::Codigo);
    e.codigos = "|" + codigos + "|";
    return e;
}

// Builds the kinds of PIS or COFINS group as alternatives of one choice. The fault codes are
// offsets from base, so with base 1650 a bad CST is 1652 in whichever kind it appears, and SN and
// Outr share 1659.
std::vector<TElem> grupoPIS(const std::string& p, int base, const std::string& aliquota)
{
    const std::string cst =
        "01|02|03|04|05|06|07|08|09|49|50|51|52|53|54|55|56|60|61|62|63|64|65|66|67|70|71|"
        "72|73|74|75|98|99";
    // The Outr kind takes the tail of the list from "50" on, which leaves out 01 to 09 and 49, the
    // ones claimed by the other kinds. Its four amounts are optional; valorTributo decides from
    // the pair that is present.
    return {
        G(p + "Aliq", 0, 1, base + 1,
          {C("CST", 1, base + 2, "01|02|05"), N("vBC", 1, base + 3, "2"), N(aliquota, 1, base + 4, "4")}, 1),
        G(p + "Qtde", 0, 1, base + 5,
          {C("CST", 1, base + 2, "03"), N("qBCProd", 1, base + 6, "4"), N("vAliqProd", 1, base + 7, "4")}, 1),
        G(p + "NT", 0, 1, base + 8, {C("CST", 1, base + 2, "04|06|07|08|09")}, 1),
        G(p + "SN", 0, 1, base + 9, {C("CST", 1, base + 2, "49")}, 1),
        G(p + "Outr", 0, 1, base + 9,
          {C("CST", 1, base + 2, cst.substr(cst.find("50"))), N("vBC", 0, base + 3, "2"),
           N(aliquota, 0, base + 4, "4"), N("qBCProd", 0, base + 6, "4"), N("vAliqProd", 0, base + 7, "4")},
          1),
    };
}

// These fields sit directly in the wrapper, with no CST and no inner group, which is why
// EmitirVenda treats PISST and COFINSST differently from PIS and COFINS.
std::vector<TElem> grupoST(int base, const std::string& aliquota)
{
    return {N("vBC", 0, base + 1, "2"), N(aliquota, 0, base + 2, "4"), N("qBCProd", 0, base + 3, "4"),
            N("vAliqProd", 0, base + 4, "4")};
}

// The tree is built on the first call and shared afterwards, so callers get a reference that stays
// valid. The order of the children is the order required in the request, and it also decides which
// missing element is reported first.
const TElem& estruturaVenda()
{
    static const TElem raiz = [] {
        const std::string orig = "0|1|2|3|4|5|6|7|8";
        TElem ide = G("ide", 1, 1, 1000,
                      {D("CNPJ", 1, 1001, 14), T("signAC", 1, 1002, 1, 344), D("numeroCaixa", 1, 1003, 3)});
        TElem emit = G("emit", 1, 1, 1100,
                       {D("CNPJ", 1, 1101, 14), T("IE", 1, 1102, 2, 14), T("IM", 0, 1103, 1, 15),
                        C("cRegTribISSQN", 0, 1104, "1|2|3|4|5|6"), C("indRatISSQN", 1, 1105, "S|N")});
        TElem dest = G("dest", 1, 1, 1200,
                       {D("CNPJ", 0, 1201, 14), D("CPF", 0, 1202, 11), T("xNome", 0, 1203, 1, 60)});
        TElem entrega = G("entrega", 0, 1, 1300,
                          {T("xLgr", 1, 1301, 2, 60), T("nro", 1, 1302, 1, 60), T("xCpl", 0, 1303, 1, 60),
                           T("xBairro", 1, 1304, 1, 60), T("xMun", 1, 1305, 2, 60), T("UF", 1, 1306, 2, 2)});
        TElem obsFiscoDet = G("obsFiscoDet", 0, 10, 1513, {T("xTextoDet", 1, 1514, 1, 60)});
        // A unit price may have two or three decimals; EmitirVenda reads both as thousandths, so
        // "2.50" and "2.500" give the same 2500.
        TElem prod = G("prod", 1, 1, 1500,
                       {T("cProd", 1, 1501, 1, 60), T("cEAN", 0, 1502, 8, 14), T("xProd", 1, 1503, 1, 120),
                        T("NCM", 0, 1504, 2, 8), T("CEST", 0, 1505, 7, 7), D("CFOP", 1, 1506, 4),
                        T("uCom", 1, 1507, 1, 6), N("qCom", 1, 1508, "4"), N("vUnCom", 1, 1509, "2|3"),
                        C("indRegra", 1, 1510, "A|T"), N("vDesc", 0, 1511, "2"), N("vOutro", 0, 1512, "2"),
                        obsFiscoDet});
        // Choice 1 here pairs ICMS with ISSQN, so an item is either goods or a service. The inner
        // groups use the number 1 again without conflict, since a choice is counted only among the
        // children of one parent. Only ICMS00 and ICMSSN900 hold pICMS, and so only they receive a
        // vICMS later.
        TElem icms =
            G("ICMS", 0, 1, 1610,
              {G("ICMS00", 0, 1, 1611,
                 {C("Orig", 1, 1612, orig), C("CST", 1, 1613, "00|20|90"), N("pICMS", 1, 1614, "2")}, 1),
               G("ICMS40", 0, 1, 1615, {C("Orig", 1, 1612, orig), C("CST", 1, 1613, "40|41|50|60")}, 1),
               G("ICMSSN102", 0, 1, 1616, {C("Orig", 1, 1612, orig), C("CSOSN", 1, 1617, "102|300|400|500")},
                 1),
               G("ICMSSN900", 0, 1, 1618,
                 {C("Orig", 1, 1612, orig), C("CSOSN", 1, 1617, "900"), N("pICMS", 1, 1614, "2")}, 1)},
              1);
        TElem issqn = G("ISSQN", 0, 1, 1630,
                        {N("vDeducISSQN", 1, 1631, "2"), N("vAliq", 1, 1632, "2"), D("cMunFG", 0, 1633, 7),
                         T("cListServ", 0, 1634, 5, 5), T("cServTribMun", 0, 1635, 20, 20),
                         D("cNatOp", 1, 1636, 2), C("indIncFisc", 1, 1637, "1|2")},
                        1);
        TElem imposto = G("imposto", 1, 1, 1600,
                          {N("vItem12741", 0, 1601, "2"), icms, issqn,
                           G("PIS", 1, 1, 1650, grupoPIS("PIS", 1650, "pPIS")),
                           G("PISST", 0, 1, 1670, grupoST(1670, "pPIS")),
                           G("COFINS", 1, 1, 1680, grupoPIS("COFINS", 1680, "pCOFINS")),
                           G("COFINSST", 0, 1, 1690, grupoST(1690, "pCOFINS"))});
        // The tree describes elements, not attributes: the nItem numbering of det and the version
        // attribute of infCFe are checked in EmitirVenda.
        TElem det = G("det", 1, 500, 1400, {prod, imposto, T("infAdProd", 0, 1402, 1, 500)});
        TElem total = G(
            "total", 1, 1, 1700,
            {G("DescAcrEntr", 0, 1, 1701, {N("vDescSubtot", 0, 1702, "2"), N("vAcresSubtot", 0, 1703, "2")}),
             N("vCFeLei12741", 0, 1704, "2")});
        TElem pgto = G("pgto", 1, 1, 1800,
                       {G("MP", 1, 10, 1801,
                          {C("cMP", 1, 1802, "01|02|03|04|05|10|11|12|13|15|16|17|18|19|90|99"),
                           N("vMP", 1, 1803, "2"), D("cAdmC", 0, 1804, 3)})});
        TElem infAdic = G("infAdic", 0, 1, 1900, {T("infCpl", 0, 1901, 1, 5000)});
        TElem infCFe = G("infCFe", 1, 1, 1998, {ide, emit, dest, entrega, det, total, pgto, infAdic});
        return G("CFe", 1, 1, 1998, {infCFe});
    }();
    return raiz;
}

// The emit and total groups are declared without children: they must be present but empty, and an
// element inside them fails with 1100 or 1700. EmitirCancelamento fills both from the stored state
// instead.
const TElem& estruturaCancelamento()
{
    static const TElem raiz = [] {
        TElem ide = G("ide", 1, 1, 1000,
                      {D("CNPJ", 1, 1001, 14), T("signAC", 1, 1002, 1, 344), D("numeroCaixa", 1, 1003, 3)});
        TElem obs = G("obsFisco", 0, 10, 1901, {T("xTexto", 1, 1902, 1, 60)});
        TElem infCFe = G("infCFe", 1, 1, 1998,
                         {ide, G("emit", 1, 1, 1100, {}),
                          G("dest", 1, 1, 1200, {D("CNPJ", 0, 1201, 14), D("CPF", 0, 1202, 11)}),
                          G("total", 1, 1, 1700, {}), G("infAdic", 0, 1, 1900, {obs})});
        return G("CFeCanc", 1, 1, 1998, {infCFe});
    }();
    return raiz;
}

// A validation fault: the code naming it.
struct EFalha {
    int codigo;
};

std::string nomeDe(xmlNodePtr n)
{
    return reinterpret_cast<const char*>(n->name);
}

// libxml2 allocates the returned text, so it is copied and released here. No content reads as an
// empty string.
std::string textoDe(xmlNodePtr n)
{
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// An absent attribute and an empty one both give "", so a caller's comparison with a required
// value refuses either.
std::string atributo(xmlNodePtr n, const char* nome)
{
    xmlChar* c = xmlGetProp(n, BAD_CAST nome);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// An empty string is refused as well as a sign or a space, so a leaf declared as digits cannot be
// blank.
bool soDigitos(const std::string& s)
{
    return !s.empty() && s.find_first_not_of("0123456789") == std::string::npos;
}

// Requires a point, at least one digit before it and an accepted number of decimals: with "|2|3|",
// "1.50" passes while "1.5", ".50" and "1.5000" fail. The limit of 16 characters leaves at most 15
// digits, which keeps the later conversion to i64 and the __int128 products in range.
bool decimalValido(const std::string& s, const std::string& decimais)
{
    const size_t ponto = s.find('.');
    if (ponto == std::string::npos || ponto == 0 || s.size() > 16)
        return false;
    const std::string inteira = s.substr(0, ponto), fracao = s.substr(ponto + 1);
    return soDigitos(inteira) && soDigitos(fracao) &&
           decimais.find("|" + std::to_string(fracao.size()) + "|") != std::string::npos;
}

// A leaf must hold text only; a child element inside it, wrong length or wrong content is reported
// with the leaf's own code.
void verificarFolha(xmlNodePtr n, const TElem& e)
{
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            throw EFalha{e.codigo};
    const std::string v = textoDe(n);
    bool ok = true;
    switch (e.tipo) {
    case TTipo::Texto: {
        // Measured on decoded code points, so that an accented letter counts once although it
        // takes two bytes in UTF-8. Text made only of whitespace fails even when its length fits.
        const size_t tamanho = platform::Utf8ToCodePoints(v).size();
        ok = tamanho >= static_cast<size_t>(e.tamMin) && tamanho <= static_cast<size_t>(e.tamMax) &&
             v.find_first_not_of(" \t\r\n") != std::string::npos;
        break;
    }
    case TTipo::Digitos:
        ok = soDigitos(v) && v.size() >= static_cast<size_t>(e.tamMin) &&
             v.size() <= static_cast<size_t>(e.tamMax);
        break;
    case TTipo::Decimal:
        ok = decimalValido(v, e.codigos);
        break;
    case TTipo::Codigo:
        // The bars prevent a partial match: "1" is not found in "|01|02|", though "01" is.
        ok = !v.empty() && e.codigos.find("|" + v + "|") != std::string::npos;
        break;
    case TTipo::Grupo:
        break;
    }
    if (!ok)
        throw EFalha{e.codigo};
}

// Checks a group in one forward pass: s marks the current position in the expected children and
// never moves back, so order, missing elements and repetitions are settled together. The first
// fault found is thrown, after the descent into each accepted child. Comments and processing
// instructions are passed over.
void verificar(xmlNodePtr n, const TElem& e)
{
    if (e.tipo != TTipo::Grupo) {
        verificarFolha(n, e);
        return;
    }
    std::vector<int> contagem(e.filhos.size(), 0);
    size_t s = 0;
    for (xmlNodePtr c = n->children; c; c = c->next) {
        // Whitespace between elements may survive parsing and is harmless; other text directly
        // inside a group is a fault of that group.
        if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
            if (textoDe(c).find_first_not_of(" \t\r\n") != std::string::npos)
                throw EFalha{e.codigo};
            continue;
        }
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const std::string nome = nomeDe(c);
        // Moving past an expected child demands its minimum. An unknown name therefore may report
        // a missing element before itself: in ide, CNPJ followed by a stray element stops at
        // signAC with 1002, not at the end with 1000.
        while (s < e.filhos.size() && e.filhos[s].nome != nome) {
            if (contagem[s] < e.filhos[s].min)
                throw EFalha{e.filhos[s].codigo};
            ++s;
        }
        if (s == e.filhos.size())
            throw EFalha{e.codigo}; // unknown or out of order
        // s stays on the matched child, so repetitions are counted in place; an eleventh MP
        // exceeds its maximum of 10 and gives 1801.
        if (++contagem[s] > e.filhos[s].max)
            throw EFalha{e.filhos[s].codigo};
        verificar(c, e.filhos[s]);
    }
    // The input ended before these children were reached, so their minimums are still to be
    // checked.
    for (; s < e.filhos.size(); ++s)
        if (contagem[s] < e.filhos[s].min)
            throw EFalha{e.filhos[s].codigo};
    // Choices: exactly one of each.
    for (size_t i = 0; i < e.filhos.size(); ++i) {
        // Only the first member of a run starts a count; the others were counted with it.
        const int escolha = e.filhos[i].escolha;
        if (!escolha || (i > 0 && e.filhos[i - 1].escolha == escolha))
            continue;
        int presentes = 0;
        for (size_t j = i; j < e.filhos.size() && e.filhos[j].escolha == escolha; ++j)
            presentes += contagem[j];
        // None and more than one fail alike, with the code of the first alternative: an item with
        // neither ICMS nor ISSQN, or with both, gives 1610.
        if (presentes != 1)
            throw EFalha{e.filhos[i].codigo};
    }
}

using TDoc = std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)>;

// Returns a tree owned by the caller, or throws 1999 when the text is not well formed; the result
// is never null. The parser may not fetch anything over the network and prints no messages of its
// own.
TDoc lerDocumento(std::string_view dados)
{
    xmlDocPtr doc =
        xmlReadMemory(dados.data(), static_cast<int>(dados.size()), nullptr, nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOBLANKS | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // No CF-e carries a DOCTYPE: one is refused as a malformed document, its entities never used.
    if (doc && (doc->intSubset || doc->extSubset)) {
        xmlFreeDoc(doc);
        doc = nullptr;
    }
    if (!doc)
        throw EFalha{1999};
    // TDoc's deleter is a function pointer, so it has to be supplied with each TDoc, even an empty
    // one, as the two public functions do for req.
    return TDoc(doc, xmlFreeDoc);
}

// After this returns, the mandatory elements exist and the amounts have a valid format, which the
// lookups and conversions that follow rely on. A root in a namespace is refused together with one
// of another name.
void verificarDocumento(xmlDocPtr doc, const TElem& estrutura)
{
    xmlNodePtr raiz = xmlDocGetRootElement(doc);
    if (!raiz || nomeDe(raiz) != estrutura.nome || raiz->ns)
        throw EFalha{1998};
    verificar(raiz, estrutura);
}

// --- Navigation and building -----------------------------------------------------------

xmlNodePtr filho(xmlNodePtr pai, const char* nome)
{
    if (!pai)
        return nullptr;
    for (xmlNodePtr c = pai->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && nomeDe(c) == nome)
            return c;
    return nullptr;
}

// The nodes come in document order, which EmitirVenda uses to match items with their numbers and
// with its per-item vectors.
std::vector<xmlNodePtr> filhos(xmlNodePtr pai, const char* nome)
{
    std::vector<xmlNodePtr> lista;
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && nomeDe(c) == nome)
            lista.push_back(c);
    return lista;
}

// Missing and empty elements both give "", which inteiro reads as zero; that is how absent
// discounts and surcharges drop out of the sums.
std::string valor(xmlNodePtr pai, const char* nome)
{
    xmlNodePtr n = filho(pai, nome);
    return n ? textoDe(n) : std::string();
}

// The text is added in a second step because xmlNodeAddContent takes it raw, while the content
// argument of xmlNewDocNode expects entities already escaped; a name containing "&" depends on
// this. The node belongs to nobody until the caller links it into a tree.
xmlNodePtr novo(xmlDocPtr doc, const char* nome, const std::string& texto = {})
{
    xmlNodePtr n = xmlNewDocNode(doc, nullptr, BAD_CAST nome, nullptr);
    if (!texto.empty())
        xmlNodeAddContent(n, BAD_CAST texto.c_str());
    return n;
}

// Puts the node before the first child named in the list, else at the end.
void inserirAntes(xmlNodePtr pai, xmlNodePtr n, std::initializer_list<const char*> seguintes)
{
    // The match is the first child in document order that has one of the names, whatever the order
    // of the list. Several insertions before the same child keep the order of the calls.
    for (xmlNodePtr c = pai->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            for (const char* s : seguintes)
                if (nomeDe(c) == s) {
                    xmlAddPrevSibling(c, n);
                    return;
                }
    xmlAddChild(pai, n);
}

// --- Amounts -----------------------------------------------------------------------------

// A decimal text as an integer of `casas` decimal places ("1.5", 2 -> 150).
i64 inteiro(const std::string& s, int casas)
{
    // An omitted optional amount counts as zero.
    if (s.empty())
        return 0;
    const size_t ponto = s.find('.');
    std::string inteira = s.substr(0, ponto), fracao = ponto == std::string::npos ? "" : s.substr(ponto + 1);
    // Pads or cuts the fraction to the wanted width, without rounding: "2.50" at three places
    // becomes "2" and "500", so 2500. The calls here ask for at least as many places as the form
    // accepts, so no digit is lost.
    fracao.resize(static_cast<size_t>(casas), '0');
    return std::stoll(inteira + fracao);
}

// num / den rounded by ABNT NBR 5891 (an exact half goes to the even neighbour).
i64 arredondar(__int128 num, __int128 den)
{
    // The sign is set aside so that negative values round as mirror images of positive ones. With
    // den 10, 125 leaves q 12 and a tie, and stays 12; 135 leaves q 13, odd, and becomes 14. den
    // must be positive.
    const bool negativo = num < 0;
    if (negativo)
        num = -num;
    __int128 q = num / den, r = num % den;
    if (2 * r > den || (2 * r == den && (q % 2) == 1))
        ++q;
    return static_cast<i64>(negativo ? -q : q);
}

i64 truncar(__int128 num, __int128 den)
{
    // Integer division drops the fraction towards zero, for negative values too.
    return static_cast<i64>(num / den);
}

std::string comCasas(i64 v, int casas)
{
    const bool negativo = v < 0;
    std::string d = std::to_string(negativo ? -v : v);
    // Zeros are added until one digit stands before the point: 5 with two places becomes "005" and
    // then "0.05". The sign was removed first so that it cannot end up among the zeros.
    if (d.size() <= static_cast<size_t>(casas))
        d.insert(0, static_cast<size_t>(casas) + 1 - d.size(), '0');
    d.insert(d.size() - static_cast<size_t>(casas), ".");
    return (negativo ? "-" : "") + d;
}

std::string centavos(i64 v)
{
    return comCasas(v, 2);
}

// Only pads: a number wider than largura comes back whole, so the fixed positions of the access
// key depend on values that fit.
std::string zeros(long long v, size_t largura)
{
    std::string s = std::to_string(v);
    return s.size() >= largura ? s : std::string(largura - s.size(), '0') + s;
}

// Joins the parts by fixed width: 2 + 4 + 14 + 2 + 9 + 6 + 6 gives 43 digits, and the check digit
// makes 44. substr(2, 4) takes year and month from the date, "2401" from one starting "20240131".
// Callers read the check digit back at position 43.
std::string gerarChave(int cUF, const std::string& dataHora, const std::string& cnpj, long nserie, int nCFe,
                       int cNF)
{
    const std::string base = zeros(cUF, 2) + dataHora.substr(2, 4) + cnpj + "59" + zeros(nserie, 9) +
                             zeros(nCFe, 6) + zeros(cNF, 6);
    return base + Modulo11CheckDigit(base, 2, 9);
}

// The generator is seeded once and kept between calls. Zero is excluded, and the upper limit fits
// the six digits reserved in the key.
int codigoNumerico()
{
    static std::mt19937 gerador{std::random_device{}()};
    return std::uniform_int_distribution<int>(1, 999999)(gerador);
}

// Serialises without added indentation. The buffer belongs to libxml2, hence the copy by explicit
// length and the xmlFree.
std::string documento(xmlDocPtr doc)
{
    xmlChar* saida = nullptr;
    int tamanho = 0;
    xmlDocDumpMemoryEnc(doc, &saida, &tamanho, "UTF-8");
    std::string s(reinterpret_cast<const char*>(saida), static_cast<size_t>(tamanho));
    xmlFree(saida);
    return s;
}

// The tax of one group: the value from a base and a rate in percent or as a
// fraction, or from a quantity and a value per unit.
i64 valorTributo(xmlNodePtr g, const char* aliquota)
{
    if (!g)
        return 0;
    // A quantity and a unit value have four decimals each, eight in the product, so dividing by
    // 10^6 leaves cents: 10.0000 at 0.1234 is 100000 * 1234 / 1000000 = 123.4, or 1.23. This pair
    // wins when a group carries both.
    if (filho(g, "qBCProd") && filho(g, "vAliqProd"))
        return arredondar(static_cast<__int128>(inteiro(valor(g, "qBCProd"), 4)) *
                              inteiro(valor(g, "vAliqProd"), 4),
                          1000000);
    // The rate works as a fraction with four decimals: 100.00 at 0.0165 is 10000 * 165 / 10000 =
    // 165, or 1.65. The base is the vBC sent in the request, not the item's net value.
    if (filho(g, "vBC") && filho(g, aliquota))
        return arredondar(static_cast<__int128>(inteiro(valor(g, "vBC"), 2)) * inteiro(valor(g, aliquota), 4),
                          10000);
    // With neither pair complete, the tax is zero and the group still receives its value element.
    return 0;
}

// The PIS or COFINS group inside its wrapper, whatever its kind.
xmlNodePtr grupoInterno(xmlNodePtr pai)
{
    // The first element is enough, because the structure check has already ensured exactly one.
    for (xmlNodePtr c = pai ? pai->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return c;
    return nullptr;
}

// Sums in cents. vProd, vDesc and vOutro take in all items; the tax sums are split, with the v
// fields for items under ICMS and the s fields for items under ISSQN.
struct TTotais {
    i64 vProd = 0, vDesc = 0, vOutro = 0;
    i64 vICMS = 0, vPIS = 0, vCOFINS = 0, vPISST = 0, vCOFINSST = 0;
    i64 sBC = 0, sISS = 0, sPIS = 0, sCOFINS = 0, sPISST = 0, sCOFINSST = 0;
    i64 lei12741 = 0;
};

} // namespace

// Each refusal returns early, with either erro or retorno set and no signed document. The checks
// run from structure to version, association, issuer and item numbers, so each may rely on the
// ones before. estado is only read: recording the sale is left to the caller.
TVenda EmitirVenda(const std::string& pasta, const TEstado& estado, std::string_view dados, int nCFe)
{
    TVenda venda;
    TDoc req(nullptr, xmlFreeDoc);
    try {
        req = lerDocumento(dados);
        verificarDocumento(req.get(), estruturaVenda());
    } catch (const EFalha& f) {
        venda.erro = f.codigo;
        return venda;
    }
    xmlNodePtr infReq = filho(xmlDocGetRootElement(req.get()), "infCFe");
    // A missing attribute reads as "" and is refused here with 1997 as well.
    const std::string versaoDadosEnt = atributo(infReq, "versaoDadosEnt");
    if (versaoDadosEnt != "0.07" && versaoDadosEnt != "0.08") {
        venda.erro = 1997;
        return venda;
    }
    // The commercial application must be the one associated.
    xmlNodePtr ideReq = filho(infReq, "ide");
    // No association at all has its own answer, 6003; it must be tested before the comparison
    // below, which would otherwise answer 6004.
    if (estado.signAC.empty()) {
        venda.retorno = 6003;
        return venda;
    }
    if (valor(ideReq, "CNPJ") != estado.cnpjSoftwareHouse || valor(ideReq, "signAC") != estado.signAC) {
        venda.retorno = 6004;
        return venda;
    }
    xmlNodePtr emitReq = filho(infReq, "emit");
    if (valor(emitReq, "CNPJ") != estado.cnpjEmitente) {
        venda.erro = 1106;
        return venda;
    }
    {
        // The numbers must run 1, 2, 3 in document order and are compared as text, so "01" is
        // refused for the first item.
        const auto itens = filhos(infReq, "det");
        for (size_t i = 0; i < itens.size(); ++i)
            if (atributo(itens[i], "nItem") != std::to_string(i + 1)) {
                venda.erro = 1401;
                return venda;
            }
    }

    // The complete document: the request's elements with what the device adds.
    TDoc doc(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    xmlNodePtr raiz = novo(doc.get(), "CFe");
    xmlDocSetRootElement(doc.get(), raiz);
    xmlNodePtr inf = xmlNewChild(raiz, nullptr, BAD_CAST "infCFe", nullptr);
    // Deep copies leave the request's tree untouched, so ideReq and emitReq stay usable and each
    // document frees its own nodes. The attributes of infCFe are not copied; they are set again at
    // the end.
    for (xmlNodePtr c = infReq->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            xmlAddChild(inf, xmlDocCopyNode(c, doc.get(), 1));

    TTotais t;
    const auto itens = filhos(inf, "det");
    std::vector<i64> vItem(itens.size());
    for (size_t i = 0; i < itens.size(); ++i) {
        xmlNodePtr prod = filho(itens[i], "prod");
        const i64 qCom = inteiro(valor(prod, "qCom"), 4);
        const i64 vUnCom = inteiro(valor(prod, "vUnCom"), 3);
        const __int128 bruto = static_cast<__int128>(qCom) * vUnCom; // 7 decimal places
        // Four plus three decimals are reduced to cents by 100000. For 1.5000 at 3.33, 15000 *
        // 3330 = 49950000, or 499.5 cents: rule T gives 4.99, while the other rule meets a tie on
        // the odd 499 and gives 5.00.
        const i64 vProd = valor(prod, "indRegra") == "T" ? truncar(bruto, 100000) : arredondar(bruto, 100000);
        const i64 vDesc = inteiro(valor(prod, "vDesc"), 2), vOutro = inteiro(valor(prod, "vOutro"), 2);
        vItem[i] = vProd - vDesc + vOutro;
        t.vProd += vProd;
        t.vDesc += vDesc;
        t.vOutro += vOutro;
        inserirAntes(prod, novo(doc.get(), "vProd", centavos(vProd)), {"indRegra"});
        inserirAntes(prod, novo(doc.get(), "vItem", centavos(vItem[i])), {"obsFiscoDet"});
    }

    // The subtotal's discount and surcharge, shared out by the items' values;
    // the last item takes what rounding left.
    xmlNodePtr total = filho(inf, "total");
    xmlNodePtr descAcr = filho(total, "DescAcrEntr");
    // Without DescAcrEntr, descAcr is null and both amounts become zero.
    const i64 vDescSubtot = inteiro(valor(descAcr, "vDescSubtot"), 2);
    const i64 vAcresSubtot = inteiro(valor(descAcr, "vAcresSubtot"), 2);
    i64 somaItens = 0;
    for (i64 v : vItem)
        somaItens += v;
    const i64 vCFe = t.vProd - t.vDesc + t.vOutro - vDescSubtot + vAcresSubtot;
    // somaItens divides the shares below, so it must be positive before they are computed; the
    // final value must be positive too, so a discount equal to the whole sale is refused.
    if (somaItens <= 0 || vCFe <= 0) {
        venda.erro = 1705;
        return venda;
    }
    std::vector<i64> rDesc(itens.size(), 0), rAcr(itens.size(), 0);
    i64 restoDesc = vDescSubtot, restoAcr = vAcresSubtot;
    for (size_t i = 0; i < itens.size(); ++i) {
        const bool ultimo = i + 1 == itens.size();
        // A discount of 1.00 over three items of 10.00 gives 100 * 1000 / 3000 = 33 and 33, and
        // the last takes 34, so the shares add up exactly to the subtotal's amount.
        rDesc[i] = ultimo ? restoDesc : arredondar(static_cast<__int128>(vDescSubtot) * vItem[i], somaItens);
        rAcr[i] = ultimo ? restoAcr : arredondar(static_cast<__int128>(vAcresSubtot) * vItem[i], somaItens);
        restoDesc -= rDesc[i];
        restoAcr -= rAcr[i];
        xmlNodePtr prod = filho(itens[i], "prod");
        // Zero shares are left out. Being placed before obsFiscoDet, like vItem above, the
        // elements follow in the order vItem, vRatDesc, vRatAcr.
        if (rDesc[i] > 0)
            inserirAntes(prod, novo(doc.get(), "vRatDesc", centavos(rDesc[i])), {"obsFiscoDet"});
        if (rAcr[i] > 0)
            inserirAntes(prod, novo(doc.get(), "vRatAcr", centavos(rAcr[i])), {"obsFiscoDet"});
    }

    // Taxes of each item over its net value.
    for (size_t i = 0; i < itens.size(); ++i) {
        const i64 base = vItem[i] - rDesc[i] + rAcr[i];
        xmlNodePtr imposto = filho(itens[i], "imposto");
        t.lei12741 += inteiro(valor(imposto, "vItem12741"), 2);
        xmlNodePtr issqn = filho(imposto, "ISSQN");
        const bool servico = issqn != nullptr;
        // Groups without pICMS carry no tax and are left as sent. Here the rate is a percentage
        // with two decimals: 100.00 at 18.00 is 10000 * 1800 / 10000 = 1800, or 18.00.
        if (xmlNodePtr icms = grupoInterno(filho(imposto, "ICMS")); icms && filho(icms, "pICMS")) {
            const i64 vICMS =
                arredondar(static_cast<__int128>(base) * inteiro(valor(icms, "pICMS"), 2), 10000);
            xmlAddChild(icms, novo(doc.get(), "vICMS", centavos(vICMS)));
            t.vICMS += vICMS;
        }
        if (servico) {
            // The deduction comes off before the rate is applied: 100.00 less 20.00 at 5.00
            // percent is 8000 * 500 / 10000 = 400, or 4.00.
            const i64 vBC = base - inteiro(valor(issqn, "vDeducISSQN"), 2);
            const i64 vISSQN =
                arredondar(static_cast<__int128>(vBC) * inteiro(valor(issqn, "vAliq"), 2), 10000);
            inserirAntes(issqn, novo(doc.get(), "vBC", centavos(vBC)), {"vAliq"});
            // The first three names are optional, but cNatOp is mandatory, so a place right after
            // vAliq is found in every case.
            inserirAntes(issqn, novo(doc.get(), "vISSQN", centavos(vISSQN)),
                         {"cMunFG", "cListServ", "cServTribMun", "cNatOp"});
            t.sBC += vBC;
            t.sISS += vISSQN;
        }
        struct TGrupo {
            const char* nome;
            const char* aliquota;
            const char* campo;
            bool st;
        };
        for (const TGrupo& g : {TGrupo{"PIS", "pPIS", "vPIS", false}, TGrupo{"PISST", "pPIS", "vPIS", true},
                                TGrupo{"COFINS", "pCOFINS", "vCOFINS", false},
                                TGrupo{"COFINSST", "pCOFINS", "vCOFINS", true}}) {
            xmlNodePtr wrapper = filho(imposto, g.nome);
            if (!wrapper)
                continue;
            xmlNodePtr grupo = g.st ? wrapper : grupoInterno(wrapper);
            const std::string nomeInterno = g.st ? "" : nomeDe(grupo);
            // The NT and SN kinds hold nothing but a CST, so they get no value element and add
            // nothing to the totals.
            if (!g.st && (nomeInterno.ends_with("NT") || nomeInterno.ends_with("SN")))
                continue;
            const i64 v = valorTributo(grupo, g.aliquota);
            xmlAddChild(grupo, novo(doc.get(), g.campo, centavos(v)));
            // The second letter tells "vPIS" from "vCOFINS".
            const bool pis = g.campo[1] == 'P';
            // The reference selects one of eight sums by service, tax and ST, so the PIS of a
            // service item appears in ISSQNtot and not in ICMSTot.
            i64& alvo = servico ? (pis ? (g.st ? t.sPISST : t.sPIS) : (g.st ? t.sCOFINSST : t.sCOFINS))
                                : (pis ? (g.st ? t.vPISST : t.vPIS) : (g.st ? t.vCOFINSST : t.vCOFINS));
            alvo += v;
        }
    }

    // Payments and change.
    xmlNodePtr pgto = filho(inf, "pgto");
    i64 pago = 0;
    for (xmlNodePtr mp : filhos(pgto, "MP"))
        pago += inteiro(valor(mp, "vMP"), 2);
    // Exact payment is accepted and yields a change of 0.00.
    if (pago < vCFe) {
        venda.erro = 1810;
        return venda;
    }
    xmlAddChild(pgto, novo(doc.get(), "vTroco", centavos(pago - vCFe)));

    // Totals, ahead of what the application gave.
    xmlNodePtr icmsTot = novo(doc.get(), "ICMSTot");
    for (auto [nome, v] : {std::pair{"vICMS", t.vICMS},
                           {"vProd", t.vProd},
                           {"vDesc", t.vDesc},
                           {"vPIS", t.vPIS},
                           {"vCOFINS", t.vCOFINS},
                           {"vPISST", t.vPISST},
                           {"vCOFINSST", t.vCOFINSST},
                           {"vOutro", t.vOutro}})
        xmlAddChild(icmsTot, novo(doc.get(), nome, centavos(v)));
    // The original first child is fixed before anything is inserted. Each new node goes right
    // before it, which gives ICMSTot, vCFe and ISSQNtot, followed by the elements of the request.
    xmlNodePtr primeiro = total->children;
    auto antesDoPrimeiro = [&](xmlNodePtr n) {
        if (primeiro)
            xmlAddPrevSibling(primeiro, n);
        else
            xmlAddChild(total, n);
    };
    antesDoPrimeiro(icmsTot);
    antesDoPrimeiro(novo(doc.get(), "vCFe", centavos(vCFe)));
    // The group is written only if some service sum is not zero, so a sale of goods alone has
    // none.
    if (t.sBC || t.sISS || t.sPIS || t.sCOFINS || t.sPISST || t.sCOFINSST) {
        xmlNodePtr issTot = novo(doc.get(), "ISSQNtot");
        for (auto [nome, v] : {std::pair{"vBC", t.sBC},
                               {"vISS", t.sISS},
                               {"vPIS", t.sPIS},
                               {"vCOFINS", t.sCOFINS},
                               {"vPISST", t.sPISST},
                               {"vCOFINSST", t.sCOFINSST}})
            xmlAddChild(issTot, novo(doc.get(), nome, centavos(v)));
        antesDoPrimeiro(issTot);
    }
    // A value sent by the application takes precedence; otherwise the sum of the items' vItem12741
    // is used.
    if (!filho(total, "vCFeLei12741"))
        xmlAddChild(total, novo(doc.get(), "vCFeLei12741", centavos(t.lei12741)));

    // Numbers, date and key.
    venda.dataHora = AgoraCompacto();
    const int cNF = codigoNumerico();
    venda.chave = gerarChave(estado.cUF, venda.dataHora, estado.cnpjEmitente, estado.nserieSAT, nCFe, cNF);
    venda.vCFe = centavos(vCFe);
    xmlNodePtr dest = filho(inf, "dest");
    // The CNPJ comes first, then the CPF; a buyer with neither leaves an empty last field in the
    // signed text.
    venda.doc = valor(dest, "CNPJ").empty() ? valor(dest, "CPF") : valor(dest, "CNPJ");
    // The key goes in without the "CFe" prefix that the Id attribute carries. EmitirCancelamento
    // signs the same four fields in the same order.
    venda.assinaturaQRCODE =
        AssinarTexto(pasta, venda.chave + "|" + venda.dataHora + "|" + venda.vCFe + "|" + venda.doc);
    venda.ie = valor(emitReq, "IE");
    venda.im = valor(emitReq, "IM");

    xmlNodePtr ide = filho(inf, "ide");
    // Each element is put before CNPJ in turn, so the list's order is the order in the document,
    // ahead of what the application sent.
    for (auto [nome, v] : {std::pair<const char*, std::string>{"cUF", zeros(estado.cUF, 2)},
                           {"cNF", zeros(cNF, 6)},
                           {"mod", "59"},
                           {"nserieSAT", zeros(estado.nserieSAT, 9)},
                           {"nCFe", zeros(nCFe, 6)},
                           {"dEmi", venda.dataHora.substr(0, 8)},
                           {"hEmi", venda.dataHora.substr(8, 6)},
                           {"cDV", venda.chave.substr(43)},
                           {"tpAmb", "2"}})
        inserirAntes(ide, novo(doc.get(), nome, v), {"CNPJ"});
    inserirAntes(ide, novo(doc.get(), "assinaturaQRCODE", venda.assinaturaQRCODE), {"numeroCaixa"});

    xmlNodePtr emit = filho(inf, "emit");
    xmlNodePtr ender = novo(doc.get(), "enderEmit");
    for (auto [nome, v] : {std::pair{"xLgr", &estado.emit_xLgr},
                           {"nro", &estado.emit_nro},
                           {"xBairro", &estado.emit_xBairro},
                           {"xMun", &estado.emit_xMun},
                           {"CEP", &estado.emit_CEP}})
        xmlAddChild(ender, novo(doc.get(), nome, *v));
    // These three calls share the same anchor, so xNome, xFant and enderEmit follow CNPJ in that
    // order.
    inserirAntes(emit, novo(doc.get(), "xNome", estado.emit_xNome), {"IE"});
    inserirAntes(emit, novo(doc.get(), "xFant", estado.emit_xFant), {"IE"});
    inserirAntes(emit, ender, {"IE"});
    // Looks in the raw request for the start of an ICMSSN102 or ICMSSN900 element; a single such
    // item makes the whole document "1", otherwise it is "3".
    const bool simples = dados.find("<ICMSSN") != std::string_view::npos;
    inserirAntes(emit, novo(doc.get(), "cRegTrib", simples ? "1" : "3"), {"cRegTribISSQN", "indRatISSQN"});

    // The root's attributes, in the document's order.
    xmlNewProp(inf, BAD_CAST "versao", BAD_CAST versaoDadosEnt.c_str());
    xmlNewProp(inf, BAD_CAST "versaoDadosEnt", BAD_CAST versaoDadosEnt.c_str());
    xmlNewProp(inf, BAD_CAST "versaoSB", BAD_CAST "010000");
    // BAD_CAST is a plain cast that applies to the result of c_str(); the temporary string lives
    // until the call ends, and libxml2 copies the value.
    xmlNewProp(inf, BAD_CAST "Id", BAD_CAST("CFe" + venda.chave).c_str());

    // Signing comes last because it works on the serialised text: a change to the tree after this
    // point would not reach the result. The identifier passed must equal the Id attribute set
    // above.
    venda.xml = AssinarXml(pasta, documento(doc.get()), "CFe" + venda.chave);
    return venda;
}

// Cancels only the last sale held in estado. The issuer, buyer and value come from that state; the
// request contributes the fields of ide and its infAdic, and the rest of it is merely checked.
TVenda EmitirCancelamento(const std::string& pasta, const TEstado& estado, std::string_view dados, int nCFe)
{
    TVenda canc;
    TDoc req(nullptr, xmlFreeDoc);
    try {
        req = lerDocumento(dados);
        verificarDocumento(req.get(), estruturaCancelamento());
    } catch (const EFalha& f) {
        canc.erro = f.codigo;
        return canc;
    }
    xmlNodePtr infReq = filho(xmlDocGetRootElement(req.get()), "infCFe");
    xmlNodePtr ideReq = filho(infReq, "ide");
    // The request names the sale with the "CFe" prefix, while the state keeps the bare key.
    // Another sale, or a missing attribute, gives 7002.
    if (atributo(infReq, "chCanc") != "CFe" + estado.ultimaChave) {
        canc.retorno = 7002;
        return canc;
    }
    if (valor(ideReq, "CNPJ") != estado.cnpjSoftwareHouse) {
        canc.erro = 1001;
        return canc;
    }
    // Unlike in a sale, a mismatch here is a fault of the element itself, reported in erro with
    // the code of its field.
    if (valor(ideReq, "signAC") != estado.signAC) {
        canc.erro = 1002;
        return canc;
    }

    canc.dataHora = AgoraCompacto();
    const int cNF = codigoNumerico();
    // The cancellation is a document of its own, with its own number, random code and key; the
    // cancelled key appears only in chCanc.
    canc.chave = gerarChave(estado.cUF, canc.dataHora, estado.cnpjEmitente, estado.nserieSAT, nCFe, cNF);
    // Taken over as stored text, so the value and the buyer in the signed text and in the XML are
    // those of the sale.
    canc.vCFe = estado.ultimoVCFe;
    canc.doc = estado.ultimoDoc;
    canc.assinaturaQRCODE =
        AssinarTexto(pasta, canc.chave + "|" + canc.dataHora + "|" + canc.vCFe + "|" + canc.doc);

    TDoc doc(xmlNewDoc(BAD_CAST "1.0"), xmlFreeDoc);
    xmlNodePtr raiz = novo(doc.get(), "CFeCanc");
    xmlDocSetRootElement(doc.get(), raiz);
    xmlNodePtr inf = xmlNewChild(raiz, nullptr, BAD_CAST "infCFe", nullptr);
    xmlNewProp(inf, BAD_CAST "versao", BAD_CAST "0.08");
    xmlNewProp(inf, BAD_CAST "Id", BAD_CAST("CFe" + canc.chave).c_str());
    xmlNewProp(inf, BAD_CAST "chCanc", BAD_CAST("CFe" + estado.ultimaChave).c_str());
    // Directly under infCFe stand the date and time of the cancelled sale; the pair inside ide
    // further down is that of the cancellation.
    xmlAddChild(inf, novo(doc.get(), "dEmi", estado.ultimaDataHora.substr(0, 8)));
    xmlAddChild(inf, novo(doc.get(), "hEmi", estado.ultimaDataHora.substr(8, 6)));

    xmlNodePtr ide = xmlAddChild(inf, novo(doc.get(), "ide"));
    // The ide of this document is built from nothing, so the list's order alone fixes the order of
    // the elements.
    for (auto [nome, v] : {std::pair<const char*, std::string>{"cUF", zeros(estado.cUF, 2)},
                           {"cNF", zeros(cNF, 6)},
                           {"mod", "59"},
                           {"nserieSAT", zeros(estado.nserieSAT, 9)},
                           {"nCFe", zeros(nCFe, 6)},
                           {"dEmi", canc.dataHora.substr(0, 8)},
                           {"hEmi", canc.dataHora.substr(8, 6)},
                           {"cDV", canc.chave.substr(43)},
                           {"CNPJ", valor(ideReq, "CNPJ")},
                           {"signAC", valor(ideReq, "signAC")},
                           {"assinaturaQRCODE", canc.assinaturaQRCODE},
                           {"numeroCaixa", valor(ideReq, "numeroCaixa")}})
        xmlAddChild(ide, novo(doc.get(), nome, v));

    xmlNodePtr emit = xmlAddChild(inf, novo(doc.get(), "emit"));
    xmlAddChild(emit, novo(doc.get(), "CNPJ", estado.cnpjEmitente));
    xmlAddChild(emit, novo(doc.get(), "xNome", estado.emit_xNome));
    xmlAddChild(emit, novo(doc.get(), "xFant", estado.emit_xFant));
    xmlNodePtr ender = xmlAddChild(emit, novo(doc.get(), "enderEmit"));
    for (auto [nome, v] : {std::pair{"xLgr", &estado.emit_xLgr},
                           {"nro", &estado.emit_nro},
                           {"xBairro", &estado.emit_xBairro},
                           {"xMun", &estado.emit_xMun},
                           {"CEP", &estado.emit_CEP}})
        xmlAddChild(ender, novo(doc.get(), nome, *v));
    xmlAddChild(emit, novo(doc.get(), "IE", estado.emit_IE));
    // Without the test, an issuer with no IM would get an empty element.
    if (!estado.emit_IM.empty())
        xmlAddChild(emit, novo(doc.get(), "IM", estado.emit_IM));

    // The dest element is written even when the buyer is unknown, and then stays empty. The length
    // tells the two documents apart: 14 characters make a CNPJ, anything else a CPF.
    xmlNodePtr dest = xmlAddChild(inf, novo(doc.get(), "dest"));
    if (!canc.doc.empty())
        xmlAddChild(dest, novo(doc.get(), canc.doc.size() == 14 ? "CNPJ" : "CPF", canc.doc));
    xmlNodePtr total = xmlAddChild(inf, novo(doc.get(), "total"));
    xmlAddChild(total, novo(doc.get(), "vCFe", canc.vCFe));
    // Copied whole into the new document, since the request's tree is freed on return.
    if (xmlNodePtr infAdic = filho(infReq, "infAdic"))
        xmlAddChild(inf, xmlDocCopyNode(infAdic, doc.get(), 1));

    canc.xml = AssinarXml(pasta, documento(doc.get()), "CFe" + canc.chave);
    return canc;
}

} // namespace satemulador
