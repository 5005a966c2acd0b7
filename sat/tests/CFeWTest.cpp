/*
 * Checks the XML that TCFeW writes from a TCFe, both in the application's form, which omits the
 * device's values, and in the complete form. A structural check parses the text with libxml and
 * walks it against tables of allowed, ordered and required children; textual checks look for exact
 * fragments, and one test compares a whole file. The cases start from a freshly filled sale or
 * document, change a few fields and generate. Tests that need the alerts or the writer's options
 * hold a TCFeW themselves. The tables are constant, and only the locale test changes process-wide
 * state, which it puts back.
 */
#include <clocale>
#include <locale>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include "CFeTeste.h"
#include "CFeW.h"

namespace
{

// One child of a group in document order: form 'A' (both forms) or 'C'
// (complete form only), and whether the form it belongs to always has it.
struct TFilho {
    std::string nome;
    char forma;
    // In the application's form this flag counts for 'A' entries alone. For example, vProd under
    // prod is 'C' and true: the complete form must have it, while the application's form must not
    // contain it at all.
    bool obrigatorio;
};

// The element tables of the CF-e, group by group. Elements without an entry
// hold no element of their own.
const std::map<std::string, std::vector<TFilho>>& TabelaCFe()
{
    // The position in each vector is the document order, so an entry must be inserted where the
    // element is written. A required child is demanded only when its parent is present: ISSQN may
    // be absent from imposto, but once written it needs cNatOp. Alternatives such as ICMS00 and
    // ICMS40, or CNPJ and CPF under dest, are all optional because the tables cannot express "one
    // of these". The lookup is by element name alone, so obsFisco under infCFe and under infAdic
    // share one entry.
    static const std::map<std::string, std::vector<TFilho>> tabela = {
        {"CFe", {{"infCFe", 'A', true}, {"Signature", 'C', false}}},
        {"infCFe",
         {{"ide", 'A', true},
          {"emit", 'A', true},
          {"dest", 'A', true},
          {"entrega", 'A', false},
          {"det", 'A', false},
          {"total", 'A', true},
          {"pgto", 'A', true},
          {"infAdic", 'A', false},
          {"obsFisco", 'C', false}}},
        {"ide",
         {{"cUF", 'C', false},
          {"cNF", 'C', false},
          {"mod", 'C', false},
          {"nserieSAT", 'C', false},
          {"nCFe", 'C', false},
          {"dEmi", 'C', false},
          {"hEmi", 'C', false},
          {"cDV", 'C', false},
          {"tpAmb", 'C', false},
          {"CNPJ", 'A', true},
          {"signAC", 'A', true},
          {"assinaturaQRCODE", 'C', false},
          {"numeroCaixa", 'A', true}}},
        {"emit",
         {{"CNPJ", 'A', true},
          {"xNome", 'C', false},
          {"xFant", 'C', false},
          {"enderEmit", 'C', true},
          {"IE", 'A', true},
          {"IM", 'A', false},
          {"cRegTrib", 'C', true},
          {"cRegTribISSQN", 'A', false},
          {"indRatISSQN", 'A', true}}},
        {"enderEmit",
         {{"xLgr", 'C', false},
          {"nro", 'C', false},
          {"xCpl", 'C', false},
          {"xBairro", 'C', false},
          {"xMun", 'C', false},
          {"CEP", 'C', false}}},
        {"dest", {{"CNPJ", 'A', false}, {"CPF", 'A', false}, {"xNome", 'A', false}}},
        {"entrega",
         {{"xLgr", 'A', true},
          {"nro", 'A', true},
          {"xCpl", 'A', false},
          {"xBairro", 'A', true},
          {"xMun", 'A', true},
          {"UF", 'A', true}}},
        {"det", {{"prod", 'A', true}, {"imposto", 'A', true}, {"infAdProd", 'A', false}}},
        {"prod",
         {{"cProd", 'A', true},
          {"cEAN", 'A', false},
          {"xProd", 'A', true},
          {"NCM", 'A', false},
          {"CEST", 'A', false},
          {"CFOP", 'A', true},
          {"uCom", 'A', true},
          {"qCom", 'A', true},
          {"vUnCom", 'A', true},
          {"vProd", 'C', true},
          {"indRegra", 'A', true},
          {"vDesc", 'A', false},
          {"vOutro", 'A', false},
          {"vItem", 'C', true},
          {"vRatDesc", 'C', false},
          {"vRatAcr", 'C', false},
          {"obsFiscoDet", 'A', false}}},
        {"obsFiscoDet", {{"xTextoDet", 'A', true}}},
        {"imposto",
         {{"vItem12741", 'A', false},
          {"ICMS", 'A', false},
          {"ISSQN", 'A', false},
          {"PIS", 'A', true},
          {"PISST", 'A', false},
          {"COFINS", 'A', true},
          {"COFINSST", 'A', false}}},
        {"ICMS",
         {{"ICMS00", 'A', false},
          {"ICMS40", 'A', false},
          {"ICMSSN102", 'A', false},
          {"ICMSSN900", 'A', false}}},
        {"ICMS00", {{"Orig", 'A', true}, {"CST", 'A', true}, {"pICMS", 'A', true}, {"vICMS", 'C', true}}},
        {"ICMS40", {{"Orig", 'A', true}, {"CST", 'A', true}}},
        {"ICMSSN102", {{"Orig", 'A', true}, {"CSOSN", 'A', true}}},
        {"ICMSSN900",
         {{"Orig", 'A', true}, {"CSOSN", 'A', true}, {"pICMS", 'A', true}, {"vICMS", 'C', true}}},
        {"ISSQN",
         {{"vDeducISSQN", 'A', true},
          {"vBC", 'C', true},
          {"vAliq", 'A', true},
          {"vISSQN", 'C', true},
          {"cMunFG", 'A', false},
          {"cListServ", 'A', false},
          {"cServTribMun", 'A', false},
          {"cNatOp", 'A', true},
          {"indIncFisc", 'A', true}}},
        {"PIS",
         {{"PISAliq", 'A', false},
          {"PISQtde", 'A', false},
          {"PISNT", 'A', false},
          {"PISSN", 'A', false},
          {"PISOutr", 'A', false}}},
        {"PISAliq", {{"CST", 'A', true}, {"vBC", 'A', true}, {"pPIS", 'A', true}, {"vPIS", 'C', true}}},
        {"PISQtde",
         {{"CST", 'A', true}, {"qBCProd", 'A', true}, {"vAliqProd", 'A', true}, {"vPIS", 'C', true}}},
        {"PISNT", {{"CST", 'A', true}}},
        {"PISSN", {{"CST", 'A', true}}},
        {"PISOutr",
         {{"CST", 'A', true},
          {"vBC", 'A', false},
          {"pPIS", 'A', false},
          {"qBCProd", 'A', false},
          {"vAliqProd", 'A', false},
          {"vPIS", 'C', true}}},
        {"PISST",
         {{"vBC", 'A', false},
          {"pPIS", 'A', false},
          {"qBCProd", 'A', false},
          {"vAliqProd", 'A', false},
          {"vPIS", 'C', true}}},
        {"COFINS",
         {{"COFINSAliq", 'A', false},
          {"COFINSQtde", 'A', false},
          {"COFINSNT", 'A', false},
          {"COFINSSN", 'A', false},
          {"COFINSOutr", 'A', false}}},
        {"COFINSAliq",
         {{"CST", 'A', true}, {"vBC", 'A', true}, {"pCOFINS", 'A', true}, {"vCOFINS", 'C', true}}},
        {"COFINSQtde",
         {{"CST", 'A', true}, {"qBCProd", 'A', true}, {"vAliqProd", 'A', true}, {"vCOFINS", 'C', true}}},
        {"COFINSNT", {{"CST", 'A', true}}},
        {"COFINSSN", {{"CST", 'A', true}}},
        {"COFINSOutr",
         {{"CST", 'A', true},
          {"vBC", 'A', false},
          {"pCOFINS", 'A', false},
          {"qBCProd", 'A', false},
          {"vAliqProd", 'A', false},
          {"vCOFINS", 'C', true}}},
        {"COFINSST",
         {{"vBC", 'A', false},
          {"pCOFINS", 'A', false},
          {"qBCProd", 'A', false},
          {"vAliqProd", 'A', false},
          {"vCOFINS", 'C', false}}},
        {"total",
         {{"ICMSTot", 'C', false},
          {"vCFe", 'C', true},
          {"ISSQNtot", 'C', false},
          {"DescAcrEntr", 'A', false},
          {"vCFeLei12741", 'A', true}}},
        {"ICMSTot",
         {{"vICMS", 'C', true},
          {"vProd", 'C', true},
          {"vDesc", 'C', true},
          {"vPIS", 'C', true},
          {"vCOFINS", 'C', true},
          {"vPISST", 'C', true},
          {"vCOFINSST", 'C', true},
          {"vOutro", 'C', true}}},
        {"ISSQNtot",
         {{"vBC", 'C', true},
          {"vISS", 'C', true},
          {"vPIS", 'C', true},
          {"vCOFINS", 'C', true},
          {"vPISST", 'C', true},
          {"vCOFINSST", 'C', true}}},
        {"DescAcrEntr", {{"vDescSubtot", 'A', false}, {"vAcresSubtot", 'A', false}}},
        {"pgto", {{"MP", 'A', false}, {"vTroco", 'C', true}}},
        {"MP", {{"cMP", 'A', false}, {"vMP", 'A', true}, {"cAdmC", 'A', false}}},
        {"infAdic", {{"infCpl", 'A', false}, {"obsFisco", 'C', false}}},
        {"obsFisco", {{"xTexto", 'C', true}}},
    };
    return tabela;
}

std::string nome(const xmlNode* n)
{
    // libxml keeps names as unsigned UTF-8 bytes, hence the cast. A namespace prefix is held apart
    // from the name, so it plays no part in the lookups.
    return reinterpret_cast<const char*>(n->name);
}

// Every problem of the element against the tables, as lines naming the path.
void ConferirElemento(const xmlNode* elemento, bool completo, const std::string& caminho,
                      std::vector<std::string>& erros)
{
    const std::string nomeElemento = nome(elemento);
    // The signature is accepted as a whole. Its children have no table, so without this return
    // they would be reported as elements inside a field. Its position under CFe is still checked
    // by the caller's loop.
    if (nomeElemento == "Signature")
        return;
    const auto& tabela = TabelaCFe();
    const auto entrada = tabela.find(nomeElemento);
    std::vector<int> presentes;
    // Starting below index 0 lets any known child come first without an order error.
    int ultimo = -1;
    for (const xmlNode* filho = elemento->children; filho; filho = filho->next) {
        // Text nodes are passed over, among them the line breaks and spaces of an indented
        // document, so both layouts go through the same check.
        if (filho->type != XML_ELEMENT_NODE)
            continue;
        const std::string nomeFilho = nome(filho);
        const std::string caminhoFilho = caminho + "/" + nomeFilho;
        // No table means the element is a plain value field, so a child element is an error in
        // itself and is not descended into.
        if (entrada == tabela.end()) {
            erros.push_back(caminhoFilho + ": elemento dentro de um campo");
            continue;
        }
        const auto& filhos = entrada->second;
        int indice = -1;
        for (size_t i = 0; i < filhos.size(); ++i)
            if (filhos[i].nome == nomeFilho)
                indice = static_cast<int>(i);
        if (indice < 0) {
            erros.push_back(caminhoFilho + ": fora da tabela");
            continue;
        }
        // The comparison is strict so that repeated elements such as det, MP and obsFisco pass. In
        // prod, NCM has index 3 and CEST index 4: NCM after CEST is reported because 3 < 4.
        // Repetition itself is not reported for any element.
        if (indice < ultimo)
            erros.push_back(caminhoFilho + ": fora de ordem");
        // Updated even after an order error, so that one misplaced element does not condemn those
        // that follow: indices 4, 3, 5 give a single error, for the 3.
        ultimo = indice;
        presentes.push_back(indice);
        // The child is still descended into after this error, so a device group in the
        // application's form also reports the elements it holds.
        if (!completo && filhos[static_cast<size_t>(indice)].forma == 'C')
            erros.push_back(caminhoFilho + ": do documento completo na forma do aplicativo");
        ConferirElemento(filho, completo, caminhoFilho, erros);
    }
    // A value field has no children to require, and entrada must not be dereferenced below when
    // nothing was found.
    if (entrada == tabela.end())
        return;
    const auto& filhos = entrada->second;
    for (size_t i = 0; i < filhos.size(); ++i) {
        const TFilho& f = filhos[i];
        // The complete form demands required children of both kinds, the application's form only
        // those marked 'A'.
        const bool daForma = completo || f.forma == 'A';
        if (f.obrigatorio && daForma &&
            std::find(presentes.begin(), presentes.end(), int(i)) == presentes.end())
            erros.push_back(caminho + "/" + f.nome + ": obrigatório ausente");
    }
}

// An empty result means the text follows the tables. Callers compare it with an empty vector
// rather than testing for emptiness, so a failure prints the list of problems.
std::vector<std::string> ConferirEstrutura(const std::string& xml, bool completo)
{
    std::vector<std::string> erros;
    // The text is parsed from memory: "cfe.xml" is just the name libxml uses in its messages, and
    // XML_PARSE_NONET keeps the parser off the network.
    xmlDocPtr doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "cfe.xml", nullptr, XML_PARSE_NONET);
    if (!doc)
        return {"XML mal formado"};
    const xmlNode* raiz = xmlDocGetRootElement(doc);
    // A wrong root is recorded and the walk still goes on, so the report may hold further lines
    // caused by it.
    if (nome(raiz) != "CFe")
        erros.push_back("raiz " + nome(raiz));
    ConferirElemento(raiz, completo, "CFe", erros);
    // The errors are independent strings by now, so none of them points into the freed tree.
    // Nothing returns between the parse and this call, which would leak the document.
    xmlFreeDoc(doc);
    return erros;
}

// Takes the path through the document's own GerarXML, which also stores the text in the document;
// the two helpers below run a TCFeW directly over it.
std::string Gerar(TCFe& c, bool aplicacao)
{
    return c.GerarXML(aplicacao);
}

// The text is copied out before the writer is destroyed. The result of GerarXml is ignored, so a
// test that cares about alerts needs a writer of its own.
std::string Aplicacao(TCFe& c)
{
    TCFeW w(c);
    w.GerarXml(true);
    return w.Gerador.ArquivoFormatoXML;
}

// The counterpart of Aplicacao for the complete form, with the same disregard for alerts.
std::string Completo(TCFe& c)
{
    TCFeW w(c);
    w.GerarXml(false);
    return w.Gerador.ArquivoFormatoXML;
}

bool Contem(const std::string& texto, const std::string& parte)
{
    return texto.find(parte) != std::string::npos;
}

} // namespace

TEST(CFeW, BothFormsFollowTheElementTables)
{
    TCFe venda;
    PreencherVendaTeste(venda);
    const std::string aplicacao = Gerar(venda, true);
    EXPECT_EQ(ConferirEstrutura(aplicacao, false), std::vector<std::string>{});

    TCFe documento;
    PreencherDocumentoCompletoTeste(documento);
    const std::string completo = Gerar(documento, false);
    EXPECT_EQ(ConferirEstrutura(completo, true), std::vector<std::string>{});
    // The complete form has every group the sale reaches, the device's included.
    for (const char* grupo : {"<enderEmit>", "<entrega>", "<ICMSTot>", "<ISSQNtot>", "<vTroco>", "<obsFisco ",
                              "<Signature", "<assinaturaQRCODE>"})
        EXPECT_TRUE(Contem(completo, grupo)) << grupo;

    // The application's form of the complete document still leaves out what the device fills.
    EXPECT_EQ(ConferirEstrutura(Gerar(documento, true), false), std::vector<std::string>{});
}

TEST(CFeW, ApplicationFormOfTheSaleIsTheGoldenFile)
{
    const std::string golden = LerArquivoTeste("venda-aplicacao.xml");
    // LerArquivoDe gives an empty string when the file cannot be opened, so this stops with a
    // clear failure instead of a difference over the whole document.
    ASSERT_FALSE(golden.empty());
    TCFe venda;
    PreencherVendaTeste(venda);
    EXPECT_EQ(venda.GerarXML(true), golden);

    // Numbers are written with "." whatever the machine's locale.
    const std::string anterior = std::setlocale(LC_ALL, nullptr);
    // The previous name is already held in a string, since a later setlocale may overwrite the
    // buffer the pointer refers to. A failed call leaves the locale unchanged, so the skip has
    // nothing to restore. The comparison in the starting locale has run by then.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 locale not available";
    // The C++ global locale is set as well because streams take it when they are constructed,
    // while C functions use the C locale. German writes a decimal comma, so a price formatted by
    // locale would come out as 21,90 instead of 21.90.
    const std::locale global = std::locale::global(std::locale("de_DE.UTF-8"));
    TCFe outra;
    PreencherVendaTeste(outra);
    const std::string sobLocale = outra.GerarXML(true);
    // Both locales are put back before the comparison so that its result cannot leave them
    // changed. The C locale comes last because std::locale::global also sets it when the locale
    // has a name.
    std::locale::global(global);
    std::setlocale(LC_ALL, anterior.c_str());
    EXPECT_EQ(sobLocale, golden);
}

TEST(CFeW, EdgeCasesOfTheApplicationForm)
{
    struct Caso {
        const char* nome;
        // A plain function pointer, so the lambdas in the table cannot capture anything; a case
        // works only on the document it is given.
        void (*preparar)(TCFe&);
        // All of these fragments must appear in the XML, and none of those in naoContem may.
        std::vector<std::string> contem;
        std::vector<std::string> naoContem;
    };
    // Each case is one change to the shared sale, so values it does not set, such as 21.90 and
    // 5.10, come from that sale and change with it. The buyer cases fix the boundary by length: up
    // to 11 digits is a CPF padded to 11, so 191 becomes 00000000191, and 12 digits is already a
    // CNPJ padded to 14. An IM of blanks counts as empty and takes cRegTribISSQN with it. A zero
    // ISSQN rate removes the whole ISSQN group.
    const std::vector<Caso> casos = {
        {"anonymous buyer",
         [](TCFe& c) { c.Dest = TDest(); },
         {"<dest></dest>"},
         {"<dest><CPF", "<dest><xNome"}},
        {"short CPF zero-filled",
         [](TCFe& c) { c.Dest.CNPJCPF = "191"; },
         {"<dest><CPF>00000000191</CPF>"},
         {}},
        {"eleven digits are a CPF",
         [](TCFe& c) { c.Dest.CNPJCPF = "12345678909"; },
         {"<CPF>12345678909</CPF>"},
         {}},
        {"twelve digits are a CNPJ",
         [](TCFe& c) { c.Dest.CNPJCPF = "222333000181"; },
         {"<dest><CNPJ>00222333000181</CNPJ>"},
         {}},
        {"empty CNPJs as zeros",
         [](TCFe& c) {
             // Both numbers are required elements, so empty ones are still written, as 14 zeros.
             c.ide.CNPJ.clear();
             c.Emit.CNPJ.clear();
         },
         {"<ide><CNPJ>00000000000000</CNPJ>", "<emit><CNPJ>00000000000000</CNPJ>"},
         {}},
        {"IE digits only", [](TCFe& c) { c.Emit.IE = "123.456.789"; }, {"<IE>123456789</IE>"}, {}},
        {"no IM",
         [](TCFe& c) { c.Emit.IM = "  "; },
         {"</IE><indRatISSQN>N</indRatISSQN>"},
         {"<IM>", "<cRegTribISSQN>"}},
        {"IM without special regime",
         [](TCFe& c) { c.Emit.cRegTribISSQN = TfisRegTribISSQN::RTISSNenhum; },
         {"<IM>123456</IM><indRatISSQN>"},
         {"<cRegTribISSQN>"}},
        {"fuel flag decides the rule",
         [](TCFe& c) {
             // Both rules are set against the fuel flag: the ordinary item asks for truncation and
             // the fuel item for rounding. The output must ignore them and give A to the first and
             // T to the second.
             c.Det.Items(0).Prod.indRegra = TfisindRegra::irTruncamento;
             c.Det.Items(1).Prod.indRegra = TfisindRegra::irArredondamento;
         },
         {"<vUnCom>21.90</vUnCom><indRegra>A</indRegra>", "<vUnCom>5.899</vUnCom><indRegra>T</indRegra>"},
         {}},
        {"CEST of layout 0.08", [](TCFe&) {}, {"<CEST>1703600</CEST>"}, {}},
        {"no CEST under 0.07",
         [](TCFe& c) { c.infCFe.versaoDadosEnt = 0.07; },
         {"versaoDadosEnt=\"0.07\""},
         {"<CEST>"}},
        {"service with zero ISSQN values",
         [](TCFe& c) { c.Det.Items(2).Imposto.ISSQN.vAliq = Money(); },
         {"<imposto><PIS><PISOutr>"},
         {"<ISSQN>"}},
        {"Simples Nacional CSOSN 101",
         [](TCFe& c) {
             // Under this regime the ICMS group is chosen by CSOSN instead of CST. Code 101 leads
             // to no group, so ICMS is written empty rather than left out.
             c.Emit.cRegTrib = TfisRegTrib::RTSimplesNacional;
             c.Det.Items(0).Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn101;
         },
         {"<vItem12741>5.10</vItem12741><ICMS></ICMS>"},
         {}},
        {"Simples Nacional CSOSN 900",
         [](TCFe& c) {
             // Code 900 does have a group, with the sale's rate of 18.00. vICMS is missing from it
             // because the device calculates that value.
             c.Emit.cRegTrib = TfisRegTrib::RTSimplesNacional;
             c.Det.Items(0).Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn900;
         },
         {"<ICMS><ICMSSN900><Orig>0</Orig><CSOSN>900</CSOSN><pICMS>18.00</pICMS></ICMSSN900></ICMS>"},
         {}},
        {"normal regime CST 51 leaves ICMS empty",
         [](TCFe& c) { c.Det.Items(0).Imposto.ICMS.CST = TfisCSTIcms::cst51; },
         {"<ICMS></ICMS>"},
         {}},
        {"zero law 12.741 total",
         [](TCFe& c) { c.Total.vCFeLei12741 = Money(); },
         {"<vCFeLei12741>0.00</vCFeLei12741>"},
         {}},
        {"device values never in the application form",
         [](TCFe& c) {
             // The values are non-zero, so their absence comes from the form being written and not
             // from an empty field being skipped.
             c.Det.Items(0).Prod.vProd = Money(1);
             c.Det.Items(0).Prod.vItem = Money(1);
             c.Total.vCFe = Money(1);
             c.Total.ICMSTot.vProd = Money(1);
             c.Total.ISSQNtot.vISS = Money(1);
             c.Pagto.vTroco = Money(1);
         },
         {},
         {"<vProd>", "<vItem>", "<vCFe>", "<vTroco>", "<ICMSTot>", "<ISSQNtot>"}},
        {"delivery written when one field is set",
         [](TCFe& c) { c.Entrega.UF = "XX"; },
         {"<entrega><xLgr/><nro/><xBairro/><xMun/><UF>XX</UF></entrega>"},
         {}},
        {"street number padded",
         [](TCFe& c) {
             // The number is padded to three digits, 7 becoming 007. An empty number is not
             // padded: the previous case expects <nro/>.
             c.Entrega.xLgr = "Rua A";
             c.Entrega.nro = "7";
         },
         {"<nro>007</nro>"},
         {}},
    };
    for (const Caso& caso : casos) {
        // A new document per case keeps one change from reaching the next.
        TCFe c;
        PreencherVendaTeste(c);
        caso.preparar(c);
        const std::string xml = Aplicacao(c);
        for (const std::string& parte : caso.contem)
            EXPECT_TRUE(Contem(xml, parte)) << caso.nome << ": " << parte << "\n" << xml;
        for (const std::string& parte : caso.naoContem)
            EXPECT_FALSE(Contem(xml, parte)) << caso.nome << ": " << parte;
    }
}

TEST(CFeW, TaxGroupsByCode)
{
    struct Caso {
        TfisCstPis pis;
        TfisCstCofins cofins;
        const char* esperado;
    };
    // The pairs cover the five groups of each tax: by rate, by quantity, not taxed, Simples
    // Nacional and other operations. PIS and COFINS may carry different codes in one pair, as the
    // group is chosen separately for each tax. In the last pair both bases are filled and the
    // quantity is the one written, without vBC or the rate.
    const std::vector<Caso> casos = {
        {TfisCstPis::pis02, TfisCstCofins::cof05,
         "<PIS><PISAliq><CST>02</CST><vBC>10.00</vBC><pPIS>0.0165</pPIS></PISAliq></PIS>"
         "<COFINS><COFINSAliq><CST>05</CST><vBC>10.00</vBC><pCOFINS>0.0760</pCOFINS></COFINSAliq></COFINS>"},
        {TfisCstPis::pis03, TfisCstCofins::cof03,
         "<PIS><PISQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd></PISQtde></PIS>"
         "<COFINS><COFINSQtde><CST>03</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
         "</COFINSQtde></COFINS>"},
        {TfisCstPis::pis07, TfisCstCofins::cof09,
         "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>09</CST></COFINSNT></COFINS>"},
        {TfisCstPis::pis49, TfisCstCofins::cof49,
         "<PIS><PISSN><CST>49</CST></PISSN></PIS><COFINS><COFINSSN><CST>49</CST></COFINSSN></COFINS>"},
        {TfisCstPis::pis50, TfisCstCofins::cof99,
         "<PIS><PISOutr><CST>50</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd></PISOutr></PIS>"
         "<COFINS><COFINSOutr><CST>99</CST><qBCProd>2.0000</qBCProd><vAliqProd>0.5000</vAliqProd>"
         "</COFINSOutr></COFINS>"},
    };
    for (const Caso& caso : casos) {
        TCFe c;
        PreencherVendaTeste(c);
        TImposto& imp = c.Det.Items(0).Imposto;
        // PISST is written between PIS and COFINS, and the expected text runs straight from </PIS>
        // to <COFINS>, so the group must be empty here.
        imp.PISST = TPISST();
        imp.PIS.CST = caso.pis;
        // All cases get the same rate base and quantity base, so only the code decides which pair
        // is written. Rates and quantities come out with four decimals: "0,076" is read with a
        // comma and written as 0.0760.
        imp.PIS.vBC = Money(10);
        imp.PIS.pPIS = Money::Parse("0,0165");
        imp.PIS.qBCProd = Money(2);
        imp.PIS.vAliqProd = Money::Parse("0,5");
        imp.COFINS.CST = caso.cofins;
        imp.COFINS.vBC = Money(10);
        imp.COFINS.pCOFINS = Money::Parse("0,076");
        imp.COFINS.qBCProd = Money(2);
        imp.COFINS.vAliqProd = Money::Parse("0,5");
        TCFeW w(c);
        const bool semAlerta = w.GerarXml(true);
        EXPECT_TRUE(Contem(w.Gerador.ArquivoFormatoXML, caso.esperado)) << caso.esperado << "\n"
                                                                        << w.Gerador.ArquivoFormatoXML;
        // Other operations with both a rate and a quantity base raise their alert.
        const bool outras = caso.pis == TfisCstPis::pis50;
        // The comparison works both ways: the alert must be raised for code 50 and must be absent
        // for the other codes, although their unused base is filled too.
        EXPECT_EQ(Contem(w.Gerador.ListaDeAlertas.Text(),
                         "As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e "
                         "<vAliqProd>"),
                  outras);
        if (outras) {
            EXPECT_FALSE(semAlerta);
        }
    }
}

TEST(CFeW, AlertsNeverStopTheWriting)
{
    TCFe c;
    PreencherVendaTeste(c);
    {
        TCFeW w(c);
        // The unchanged sale raises no alert, so the alerts below come from the changes made after
        // this block.
        EXPECT_TRUE(w.GerarXml(true)) << w.Gerador.ListaDeAlertas.Text();
    }
    // A copy rather than a reference into the list, which grows in the loop below.
    const TDetCollectionItem modelo = c.Det.Items(0);
    // One item above the maximum of 500, the smallest count that raises the alert.
    while (c.Det.Count() < 501) {
        c.Det.New() = modelo;
        // The assignment also copied the model's number. The index counts from 0 and nItem from 1,
        // so the last item, at index 500, becomes 501.
        c.Det.Items(c.Det.Count() - 1).nItem = c.Det.Count();
    }
    // Eleven payments exceed the maximum of 10 by themselves, whatever the sale already holds.
    for (int i = 0; i < 11; ++i)
        c.Pagto.New().vMP = Money(1);
    // A required field left empty is still written, as an empty element, with an alert that names
    // it.
    c.Det.Items(0).Prod.CFOP.clear();

    TCFeW w(c);
    // False reports that there were alerts, not that the writing stopped: the text below is
    // complete up to the last item.
    EXPECT_FALSE(w.GerarXml(true));
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    EXPECT_TRUE(Contem(xml, "<det nItem=\"501\">"));
    EXPECT_TRUE(Contem(xml, "<CFOP/>"));
    const std::string alertas = w.Gerador.ListaDeAlertas.Text();
    EXPECT_TRUE(Contem(alertas, "ID:H02/nItem(Numero do item) - Número de ocorrências maior que o máximo "
                                "permitido - Máximo 500."))
        << alertas;
    EXPECT_TRUE(Contem(alertas, "ID:WA02/MP(Grupo de informações sobre Pagamento do CFe) - Número de "
                                "ocorrências maior que o máximo permitido - Máximo 10."));
    EXPECT_TRUE(Contem(alertas, "ID:I06/CFOP"));

    // The document's own generation ignores the alerts.
    EXPECT_TRUE(Contem(c.GerarXML(true), "<det nItem=\"501\">"));
}

TEST(CFeW, ObservationsByLayoutVersion)
{
    // The layout decides which list is written and where: 0.07 puts the entries of
    // InfAdic.obsFisco inside infAdic, and 0.08 puts the document's own obsFisco after it. Both
    // lists are filled in either round, so the list that does not apply must be absent.
    for (const double versao : {0.07, 0.08}) {
        TCFe c;
        PreencherDocumentoCompletoTeste(c);
        c.infCFe.versaoDadosEnt = versao;
        // The blanks around the name and the accents of the text must be gone from the XML.
        c.InfAdic.obsFisco.New() = TobsFiscoCollectionItem{" campo ", "na informação adicional"};
        // At 21 characters the name is over the maximum, yet it is written in full and only raises
        // an alert.
        c.InfAdic.obsFisco.New() = TobsFiscoCollectionItem{std::string(21, 'x'), "longo"};
        const std::string xml = Completo(c);
        // A second writer repeats the generation because Completo gives back the text alone,
        // without its alerts.
        TCFeW w(c);
        w.GerarXml(false);
        const std::string alertas = w.Gerador.ListaDeAlertas.Text();
        // The limit lies between the two versions, so no exact comparison of floating-point values
        // is needed.
        if (versao < 0.075) {
            EXPECT_TRUE(Contem(xml, "<obsFisco xCampo=\"campo\"><xTexto>na informacao adicional</xTexto>"
                                    "</obsFisco><obsFisco xCampo=\"xxxxxxxxxxxxxxxxxxxxx\">"));
            EXPECT_TRUE(Contem(xml, "</obsFisco></infAdic></infCFe>"));
            EXPECT_TRUE(Contem(alertas, "ID:Z04/xCampo(Identificação do Campo) - Tamanho maior que o máximo "
                                        "permitido."));
        } else {
            EXPECT_TRUE(Contem(xml, "</infAdic><obsFisco xCampo=\"xCampo1\"><xTexto>Texto de interesse do "
                                    "fisco</xTexto></obsFisco></infCFe>"));
            EXPECT_FALSE(Contem(xml, "xCampo=\"campo\""));
        }
        // Neither layout lets these observations into the application's form.
        EXPECT_FALSE(Contem(Aplicacao(c), "<obsFisco "));
    }
    // A field name holding quotes or markup stays inside its attribute and reads back.
    TCFe c;
    PreencherDocumentoCompletoTeste(c);
    // Only the older layout writes the list this test adds to.
    c.infCFe.versaoDadosEnt = 0.07;
    c.InfAdic.obsFisco.New() = TobsFiscoCollectionItem{"a\"b<c>&'", "texto"};
    const std::string xml = Completo(c);
    EXPECT_TRUE(Contem(xml, "<obsFisco xCampo=\"a&quot;b&lt;c&gt;&amp;&#39;\"><xTexto>texto</xTexto>")) << xml;
    TCFe lido;
    lido.SetAsXMLString(xml);
    bool achou = false;
    // The reader gathers the entries in the document's own obsFisco even when the XML had them
    // inside infAdic, so that list is searched, and by name rather than by position.
    for (int i = 0; i < lido.obsFisco.Count(); ++i)
        achou = achou || lido.obsFisco.Items(i).xCampo == "a\"b<c>&'";
    EXPECT_TRUE(achou);
}

TEST(CFeW, CompleteFormIdentifiesTheDocumentAndItsSignature)
{
    TCFe c;
    PreencherDocumentoCompletoTeste(c);
    TCFeW w(c);
    w.GerarXml(false);
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    // The Id joins fields written elsewhere in the document: 35 (cUF), 2612 (year and month),
    // 11222333000181 (emitter), 59 (mod), 000012345 (nserieSAT), 000042 (nCFe), 000124 (cNF) and 8
    // (cDV), 44 digits after the CFe prefix. The numbers must therefore keep their leading zeros
    // in both places.
    EXPECT_TRUE(
        xml.starts_with("<CFe><infCFe versao=\"0.08\" versaoDadosEnt=\"0.08\" versaoSB=\"010000\" "
                        "Id=\"CFe35261211222333000181590000123450000420001248\"><ide><cUF>35</cUF>"
                        "<cNF>000124</cNF><mod>59</mod><nserieSAT>000012345</nserieSAT><nCFe>000042</nCFe>"
                        "<dEmi>20261210</dEmi><hEmi>143005</hEmi><cDV>8</cDV><tpAmb>2</tpAmb>"))
        << xml;
    // The signature refers to the infCFe element by its Id, so the two must carry the same key.
    EXPECT_TRUE(Contem(xml, "<Reference URI=\"#CFe35261211222333000181590000123450000420001248\">"));
    EXPECT_TRUE(Contem(xml, "</infCFe><Signature"));
    EXPECT_TRUE(xml.ends_with("</Signature></CFe>"));
    // The file name uses the key without its CFe prefix.
    EXPECT_EQ(w.ObterNomeArquivo(), "35261211222333000181590000123450000420001248-cfe.xml");

    struct Caso {
        TfisTagAssinatura quando;
        bool assinada;
        bool escreve;
    };
    // The option is tried against both states of the document: taSempre writes the element even
    // without a signature, and taNunca leaves it out even when there is one. The two conditional
    // settings follow the state, in opposite directions.
    for (const Caso caso :
         {Caso{TfisTagAssinatura::taSempre, false, true}, Caso{TfisTagAssinatura::taNunca, true, false},
          Caso{TfisTagAssinatura::taSomenteSeAssinada, false, false},
          Caso{TfisTagAssinatura::taSomenteParaNaoAssinada, false, true},
          Caso{TfisTagAssinatura::taSomenteParaNaoAssinada, true, false}}) {
        TCFe d;
        PreencherDocumentoCompletoTeste(d);
        // The complete test document comes signed, so the unsigned cases have to clear the
        // signature first.
        if (!caso.assinada)
            d.signature.Clear();
        TCFeW e(d);
        // The option belongs to this writer and must be set before it generates.
        e.Opcoes.GerarTagAssinatura = caso.quando;
        e.GerarXml(false);
        EXPECT_EQ(Contem(e.Gerador.ArquivoFormatoXML, "<Signature"), caso.escreve)
            << static_cast<int>(caso.quando) << " " << caso.assinada;
    }
}

TEST(CFeW, IndentedDocumentHasOneElementPerLine)
{
    TCFe c;
    PreencherVendaTeste(c);
    c.IdentarXML = true;
    const std::string xml = c.GerarXML(true);
    // Each level adds three spaces and each line ends in CR LF: infCFe stands at 3, ide at 6 and
    // CNPJ at 9.
    EXPECT_TRUE(Contem(xml, "<CFe>\r\n   <infCFe versaoDadosEnt=\"0.08\">\r\n      <ide>\r\n         <CNPJ>"))
        << xml.substr(0, 300);
    // Indentation must add nothing but white space between elements, so the same tables still
    // apply.
    EXPECT_EQ(ConferirEstrutura(xml, false), std::vector<std::string>{});
}
