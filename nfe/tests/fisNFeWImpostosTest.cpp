// The table of tax cases: one row per group variant. A row gives the first item of an NF-e its
// taxes and names the group it writes with every element in order; the layout-4.00 document must
// then validate against the schema, except for the few cases the writer knowingly keeps, which
// fail validation and carry their alert.

#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "NFeWTestSupport.h"
#include "fisNFeW.h"
#include "nfeTestDocs.h"

using namespace nfe;

namespace
{

Money M(const char* texto)
{
    return Money::Parse(texto);
}

// One row of the table. The test gives the first item a new TImposto, lets preparar fill it, and
// compares the names of the opening tags inside grupo with esperado. A null alerta means no alert
// and a schema-valid document; a text means that GerarXml returns false, the alert list holds that
// text and the schema rejects the document.
struct TCasoImposto {
    const char* nome;
    const char* grupo; // the group of the item's imposto to look at
    TfisCRT crt;
    std::function<void(TImposto&)> preparar;
    // Names parted by one blank, beginning with grupo itself; elements the writer adds without
    // being given a value count too.
    std::string esperado; // its opening tags, in order
    const char* alerta = nullptr; // kept faults: the alert they carry, and no schema validity
};

// GoogleTest finds this overload through the namespace of TCasoImposto, so it must stay in the
// same one; without it a failing row would be printed as raw bytes.
void PrintTo(const TCasoImposto& caso, std::ostream* os)
{
    *os << caso.nome;
}

constexpr TfisCRT kNormal = TfisCRT::crtRegimeNormal;
constexpr TfisCRT kSimples = TfisCRT::crtSimplesNacional;

// The issuer's own ICMS: 18% of a base of 100 gives 18.
void ProprioICMS(TICMS& c)
{
    c.modBC = TfisDeterminacaoBaseIcms::dbiValorOperacao;
    c.vBC = M("100");
    c.pICMS = M("18");
    c.vICMS = M("18");
}

// Substitution amounts that follow from ProprioICMS: 100 plus a margin of 40% gives the base 140,
// 18% of it is 25.20, and less the 18 of own tax leaves 7.20.
void ST(TICMS& c)
{
    c.modBCST = TfisDeterminacaoBaseIcmsST::dbisMargemValorAgregado;
    c.pMVAST = M("40");
    c.vBCST = M("140");
    c.pICMSST = M("18");
    c.vICMSST = M("7.20");
}

// Tax withheld earlier: 18% of 50 is 9, of which 4 is the substitute's own share and 5 the amount
// withheld.
void Retido(TICMS& c)
{
    c.vBCSTRet = M("50");
    c.pST = M("18");
    c.vICMSSubstituto = M("4");
    c.vICMSSTRet = M("5");
}

// Builds the preparar of a row: it sets the CST and then lets mais fill the amounts. Both are
// captured by value, because the function is called long after the arguments are gone. The default
// mais is empty, and calling an empty std::function throws, hence the test before the call.
std::function<void(TImposto&)> Icms(TfisCSTIcms cst, std::function<void(TICMS&)> mais = {})
{
    return [cst, mais](TImposto& imp) {
        imp.ICMS.CST = cst;
        if (mais)
            mais(imp.ICMS);
    };
}

// The same for rows of the simplified regime; CST keeps its default, which is cst00.
std::function<void(TImposto&)> Csosn(TfisCSOSNIcms csosn, std::function<void(TICMS&)> mais = {})
{
    return [csosn, mais](TImposto& imp) {
        imp.ICMS.CSOSN = csosn;
        if (mais)
            mais(imp.ICMS);
    };
}

void Credito(TICMS& c)
{
    c.pCredSN = M("1.25");
    c.vCredICMSSN = M("1.25");
}

// The leading blank lets it be appended to a list of names. It must stay above kCasos, whose rows
// use it while they are being built: objects of one source file are initialised in the order of
// their definition.
const std::string kST = " modBCST pMVAST vBCST pICMSST vICMSST";

// Fills PIS and COFINS alike, so that one function serves the rows of both groups. By quantity, 10
// units at 0.5 give 5; by rate, 1.65% and 7.6% of 100 give 1.65 and 7.60. For pis07 just the CST
// is set, as its group holds nothing else.
std::function<void(TImposto&)> Pis(TfisCstPis cst, bool porQuantidade)
{
    return [=](TImposto& imp) {
        imp.PIS.CST = cst;
        // Converted by number: this holds as long as both enums give the same value to the same
        // situation.
        imp.COFINS.CST = static_cast<TfisCstCofins>(static_cast<int>(cst));
        if (porQuantidade) {
            imp.PIS.qBCProd = imp.COFINS.qBCProd = M("10");
            imp.PIS.vAliqProd = imp.COFINS.vAliqProd = M("0.5");
            imp.PIS.vPIS = imp.COFINS.vCOFINS = M("5");
        } else if (cst != TfisCstPis::pis07) {
            imp.PIS.vBC = imp.COFINS.vBC = M("100");
            imp.PIS.pPIS = M("1.65");
            imp.COFINS.pCOFINS = M("7.6");
            imp.PIS.vPIS = M("1.65");
            imp.COFINS.vCOFINS = M("7.60");
        }
    };
}

// The two flags are independent: with one of them the group takes that form, with both the writer
// puts out two groups. The indSoma fields are set only with the rate, which is why the rows by
// quantity expect no indSoma element.
std::function<void(TImposto&)> PisST(bool aliquota, bool quantidade)
{
    return [=](TImposto& imp) {
        if (aliquota) {
            imp.PISST.vBc = imp.COFINSST.vBC = M("100");
            imp.PISST.pPis = M("1.65");
            imp.COFINSST.pCOFINS = M("7.6");
            imp.PISST.indSomaPISST = TIndSomaPISST::ispPISSTCompoe;
            imp.COFINSST.indSomaCOFINSST = TIndSomaCOFINSST::iscCOFINSSTNaoCompoe;
        }
        if (quantidade) {
            imp.PISST.qBCProd = imp.COFINSST.qBCProd = M("10");
            imp.PISST.vAliqProd = imp.COFINSST.vAliqProd = M("0.5");
        }
        imp.PISST.vPIS = M("1.65");
        imp.COFINSST.vCOFINS = M("7.60");
    };
}

// Names have to be unique and made of letters, digits or underscores, since they become test
// names. A row with no last value has a null alerta and must validate.
const TCasoImposto kCasos[] = {
    {"ICMS00", "ICMS", kNormal, Icms(TfisCSTIcms::cst00, ProprioICMS), "ICMS ICMS00 orig CST modBC vBC pICMS vICMS"},
    {"ICMS00ComFCP", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst00,
          [](TICMS& c) {
              ProprioICMS(c);
              c.vBCFCP = M("100"); // not written in this group
              c.pFCP = M("2");
              c.vFCP = M("2");
          }),
     "ICMS ICMS00 orig CST modBC vBC pICMS vICMS pFCP vFCP"},
    {"ICMS02", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst02,
          [](TICMS& c) {
              c.adRemICMS = M("1.2345");
              c.vICMSMono = M("12.35");
          }),
     "ICMS ICMS02 orig CST adRemICMS vICMSMono"},
    {"ICMS10", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst10,
          [](TICMS& c) {
              ProprioICMS(c);
              ST(c);
          }),
     "ICMS ICMS10 orig CST modBC vBC pICMS vICMS" + kST},
    {"ICMS15", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst15,
          [](TICMS& c) {
              c.adRemICMS = M("1.2");
              c.vICMSMono = M("12");
              c.adRemICMSReten = M("0.5");
              c.vICMSMonoReten = M("5");
          }),
     "ICMS ICMS15 orig CST adRemICMS vICMSMono adRemICMSReten vICMSMonoReten"},
    {"ICMS20", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst20,
          [](TICMS& c) {
              // 1.80 is the tax given up: 18% of the 10 by which 10% cuts a base of 100.
              ProprioICMS(c);
              c.pRedBC = M("10");
              c.vICMSDeson = M("1.80");
              c.motDesICMS = TfisMotivoDesoneracaoICMS::mdiOutros;
          }),
     "ICMS ICMS20 orig CST modBC pRedBC vBC pICMS vICMS vICMSDeson motDesICMS"},
    {"ICMS30", "ICMS", kNormal, Icms(TfisCSTIcms::cst30, ST), "ICMS ICMS30 orig CST" + kST},
    {"ICMS40", "ICMS", kNormal, Icms(TfisCSTIcms::cst40), "ICMS ICMS40 orig CST"},
    {"ICMS41Desonerado", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst41,
          [](TICMS& c) {
              // CST 41 is written in the group ICMS40, as are 40 and 50; these two elements come
              // out here because the row gives an amount.
              c.vICMSDeson = M("3");
              c.motDesICMS = TfisMotivoDesoneracaoICMS::mdiSuframa;
          }),
     "ICMS ICMS40 orig CST vICMSDeson motDesICMS"},
    {"ICMS50", "ICMS", kNormal, Icms(TfisCSTIcms::cst50), "ICMS ICMS40 orig CST"},
    {"ICMS51", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst51,
          [](TICMS& c) {
              // Full deferral: the operation's 18 is deferred at 100%, so 0 remains. vICMS is
              // still expected although zero, and pRedBC although the row never sets it.
              ProprioICMS(c);
              c.vICMSOp = M("18");
              c.pDif = M("100");
              c.vICMSDif = M("18");
              c.vICMS = Money();
          }),
     "ICMS ICMS51 orig CST modBC pRedBC vBC pICMS vICMSOp pDif vICMSDif vICMS"},
    {"ICMS53", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst53,
          [](TICMS& c) {
              c.adRemICMSDif = M("0.3");
              c.vICMSMonoDif = M("3");
          }),
     "ICMS ICMS53 orig CST vICMSMonoDif adRemICMSDif"},
    {"ICMS60", "ICMS", kNormal, Icms(TfisCSTIcms::cst60, Retido),
     "ICMS ICMS60 orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet"},
    {"ICMS61", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst61,
          [](TICMS& c) {
              c.adRemICMSRet = M("1.1");
              c.vICMSMonoRet = M("11");
          }),
     "ICMS ICMS61 orig CST adRemICMSRet vICMSMonoRet"},
    {"ICMS70", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst70,
          [](TICMS& c) {
              ProprioICMS(c);
              c.pRedBC = M("10");
              ST(c);
          }),
     "ICMS ICMS70 orig CST modBC pRedBC vBC pICMS vICMS" + kST},
    {"ICMS90", "ICMS", kNormal,
     Icms(TfisCSTIcms::cst90,
          [](TICMS& c) {
              // With no reduction given, this group leaves pRedBC out, unlike ICMS51.
              ProprioICMS(c);
              ST(c);
          }),
     "ICMS ICMS90 orig CST modBC vBC pICMS vICMS" + kST},
    {"ICMSPart10", "ICMS", kNormal,
     Icms(TfisCSTIcms::cstPart10,
          [](TICMS& c) {
              ProprioICMS(c);
              ST(c);
              c.pBCOp = M("100");
              c.UFST = "RJ";
          }),
     "ICMS ICMSPart orig CST modBC vBC pICMS vICMS" + kST + " pBCOp UFST"},
    {"ICMSPart90", "ICMS", kNormal,
     Icms(TfisCSTIcms::cstPart90,
          [](TICMS& c) {
              // The same ICMSPart group as cstPart10, with a reduction: here pRedBC follows vBC,
              // while in ICMS70 it comes before.
              ProprioICMS(c);
              c.pRedBC = M("5");
              ST(c);
              c.pBCOp = M("80");
              c.UFST = "MG";
          }),
     "ICMS ICMSPart orig CST modBC vBC pRedBC pICMS vICMS" + kST + " pBCOp UFST"},
    {"ICMSST41", "ICMS", kNormal, Icms(TfisCSTIcms::cstRep41, Retido),
     "ICMS ICMSST orig CST vBCSTRet pST vICMSSubstituto vICMSSTRet vBCSTDest vICMSSTDest"},
    {"ICMSST60", "ICMS", kNormal,
     Icms(TfisCSTIcms::cstRep60,
          [](TICMS& c) {
              // Without a rate and a substitute's amount, pST and vICMSSubstituto drop out; the
              // two Dest elements are written in both ICMSST rows although neither sets them.
              c.vBCSTRet = M("50");
              c.vICMSSTRet = M("5");
          }),
     "ICMS ICMSST orig CST vBCSTRet vICMSSTRet vBCSTDest vICMSSTDest"},
    {"ICMSSN101", "ICMS", kSimples, Csosn(TfisCSOSNIcms::csosn101, Credito),
     "ICMS ICMSSN101 orig CSOSN pCredSN vCredICMSSN"},
    {"ICMSSN102", "ICMS", kSimples, Csosn(TfisCSOSNIcms::csosn102), "ICMS ICMSSN102 orig CSOSN"},
    {"ICMSSN103", "ICMS", kSimples, Csosn(TfisCSOSNIcms::csosn103), "ICMS ICMSSN102 orig CSOSN"},
    {"ICMSSN300", "ICMS", kSimples, Csosn(TfisCSOSNIcms::csosn300), "ICMS ICMSSN102 orig CSOSN"},
    {"ICMSSN400", "ICMS", kSimples, Csosn(TfisCSOSNIcms::csosn400), "ICMS ICMSSN102 orig CSOSN"},
    {"ICMSSN201", "ICMS", kSimples,
     Csosn(TfisCSOSNIcms::csosn201,
           [](TICMS& c) {
               ST(c);
               Credito(c);
           }),
     "ICMS ICMSSN201 orig CSOSN" + kST + " pCredSN vCredICMSSN"},
    {"ICMSSN202", "ICMS", kSimples, Csosn(TfisCSOSNIcms::csosn202, ST), "ICMS ICMSSN202 orig CSOSN" + kST},
    {"ICMSSN500", "ICMS", kSimples, Csosn(TfisCSOSNIcms::csosn500, Retido),
     "ICMS ICMSSN500 orig CSOSN vBCSTRet pST vICMSSubstituto vICMSSTRet"},
    {"ICMSSN900", "ICMS", kSimples,
     Csosn(TfisCSOSNIcms::csosn900,
           [](TICMS& c) {
               ProprioICMS(c);
               Credito(c);
           }),
     "ICMS ICMSSN900 orig CSOSN modBC vBC pICMS vICMS pCredSN vCredICMSSN"},
    // Situations without a group in layout 4.00: kept as written, with their alert.
    {"ICMS45SemGrupo", "ICMS", kNormal, Icms(TfisCSTIcms::cst45), "ICMS ICMS orig CST", "ID:N12/CST"},
    {"ICMS80SemGrupo", "ICMS", kNormal, Icms(TfisCSTIcms::cst80), "ICMS ICMS80 orig CST", "ID:N12/CST"},
    {"ICMS81SemGrupo", "ICMS", kNormal, Icms(TfisCSTIcms::cst81), "ICMS ICMS81 orig CST", "ID:N12/CST"},
    {"ICMSOutraUFSemGrupo", "ICMS", kNormal, Icms(TfisCSTIcms::cstICMSOutraUF), "ICMS ICMS orig CST", "ID:N12/CST"},
    {"ICMSSNSemGrupo", "ICMS", kNormal, Icms(TfisCSTIcms::cstICMSSN), "ICMS ICMS orig CST", "ID:N12/CST"},
    {"ICMSUFDest", "ICMSUFDest", kNormal,
     [](TImposto& imp) {
         // The destination state taxes at 18% and the interstate rate is 12%: the difference of 6%
         // on 100 is 6, and the 100% share sends all of it to the destination. The extra 2% of
         // vFCPUFDest is 2. vICMSUFRemet is not set but must still be written.
         ProprioICMS(imp.ICMS);
         TICMSUFDest& d = imp.ICMSUFDest;
         d.vBCUFDest = d.vBCFCPUFDest = M("100");
         d.pFCPUFDest = M("2");
         d.pICMSUFDest = M("18");
         d.pICMSInter = M("12");
         d.pICMSInterPart = M("100");
         d.vFCPUFDest = M("2");
         d.vICMSUFDest = M("6");
     },
     "ICMSUFDest vBCUFDest vBCFCPUFDest pFCPUFDest pICMSUFDest pICMSInter pICMSInterPart vFCPUFDest vICMSUFDest "
     "vICMSUFRemet"},
    {"IPITribPorAliquota", "IPI", kNormal,
     [](TImposto& imp) {
         imp.IPI.CST = TfisCstIpi::ipi50;
         imp.IPI.vBC = M("100");
         imp.IPI.pIPI = M("10");
         imp.IPI.vIPI = M("10");
     },
     "IPI cEnq IPITrib CST vBC pIPI vIPI"},
    {"IPITribPorUnidade", "IPI", kNormal,
     [](TImposto& imp) {
         // Quantity and unit value instead of base and rate: 10 times 1.5 is 15. The writer picks
         // the form from the fields that are filled, as the CST is the same as in the row above.
         imp.IPI.CST = TfisCstIpi::ipi50;
         imp.IPI.qUnid = M("10");
         imp.IPI.vUnid = M("1.5");
         imp.IPI.vIPI = M("15");
     },
     "IPI cEnq IPITrib CST qUnid vUnid vIPI"},
    {"IPINT", "IPI", kNormal, [](TImposto& imp) { imp.IPI.CST = TfisCstIpi::ipi53; }, "IPI cEnq IPINT CST"},
    {"II", "II", kNormal,
     [](TImposto& imp) {
         imp.II.vBc = M("100");
         imp.II.vII = M("10");
     },
     "II vBC vDespAdu vII vIOF"},
    {"PISAliq", "PIS", kNormal, Pis(TfisCstPis::pis01, false), "PIS PISAliq CST vBC pPIS vPIS"},
    {"PISQtde", "PIS", kNormal, Pis(TfisCstPis::pis03, true), "PIS PISQtde CST qBCProd vAliqProd vPIS"},
    {"PISNT", "PIS", kNormal, Pis(TfisCstPis::pis07, false), "PIS PISNT CST"},
    {"PISOutrPorAliquota", "PIS", kNormal, Pis(TfisCstPis::pis99, false), "PIS PISOutr CST vBC pPIS vPIS"},
    {"PISOutrPorQuantidade", "PIS", kNormal, Pis(TfisCstPis::pis49, true), "PIS PISOutr CST qBCProd vAliqProd vPIS"},
    {"COFINSAliq", "COFINS", kNormal, Pis(TfisCstPis::pis02, false), "COFINS COFINSAliq CST vBC pCOFINS vCOFINS"},
    {"COFINSQtde", "COFINS", kNormal, Pis(TfisCstPis::pis03, true), "COFINS COFINSQtde CST qBCProd vAliqProd vCOFINS"},
    {"COFINSNT", "COFINS", kNormal, Pis(TfisCstPis::pis07, false), "COFINS COFINSNT CST"},
    {"COFINSOutrPorAliquota", "COFINS", kNormal, Pis(TfisCstPis::pis99, false),
     "COFINS COFINSOutr CST vBC pCOFINS vCOFINS"},
    {"COFINSOutrPorQuantidade", "COFINS", kNormal, Pis(TfisCstPis::pis49, true),
     "COFINS COFINSOutr CST qBCProd vAliqProd vCOFINS"},
    {"PISSTPorAliquota", "PISST", kNormal, PisST(true, false), "PISST vBC pPIS vPIS indSomaPISST"},
    {"PISSTPorQuantidade", "PISST", kNormal, PisST(false, true), "PISST qBCProd vAliqProd vPIS"},
    {"COFINSSTPorAliquota", "COFINSST", kNormal, PisST(true, false), "COFINSST vBC pCOFINS vCOFINS indSomaCOFINSST"},
    {"COFINSSTPorQuantidade", "COFINSST", kNormal, PisST(false, true), "COFINSST qBCProd vAliqProd vCOFINS"},
    // Both forms at once: two substitution groups and the alert, as the layout writer has it.
    {"PISSTDuasFormas", "PISST", kNormal, PisST(true, true),
     "PISST vBC pPIS vPIS indSomaPISST PISST qBCProd vAliqProd vPIS indSomaPISST", "ID:R01/PISST"},
    {"ISSQN", "ISSQN", kNormal,
     [](TImposto& imp) {
         // 5% of 100 is 5; indISS is expected without being set.
         imp.ISSQN.vBC = M("100");
         imp.ISSQN.vAliq = M("5");
         imp.ISSQN.vISSQN = M("5");
         imp.ISSQN.cMunFG = 3550308;
         imp.ISSQN.cListServ = "14.01";
         imp.ISSQN.indIncentivo = TfisindIncentivo::iiNao;
     },
     "ISSQN vBC vAliq vISSQN cMunFG cListServ indISS indIncentivo"},
};

// GoogleTest needs a fixture class to tie the test body to its parameter type; it holds no state.
class NFeWImposto : public testing::TestWithParam<TCasoImposto>
{
};

TEST_P(NFeWImposto, WritesTheGroupInOrder)
{
    const TCasoImposto& caso = GetParam();
    TNFe doc;
    testdocs::NFeModelo55(doc);
    doc.Emit.CRT = caso.crt;
    // The other items are given a CSOSN because the row may switch the whole document to kSimples,
    // and their default csosnVazio names no situation.
    for (int i = 1; i < doc.Det.Count(); ++i)
        doc.Det.Items(i)->Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn102;
    TDetCollectionItem& item = *doc.Det.Items(0);
    // Drops the taxes of the sample document, which could otherwise add elements to the group.
    item.Imposto = TImposto();
    caso.preparar(item.Imposto);

    TNFeW w(doc);
    // An unsigned document has no Signature by default, but the schema requires one; this option
    // writes it anyway.
    w.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;
    const bool ok = w.GerarXml();
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    // Cuts out the first item alone, as the other items hold groups of the same names. If the
    // opening tag were missing, substr would throw on npos and the test would fail there.
    const size_t inicio = xml.find("<det nItem=\"1\">");
    const std::string det = xml.substr(inicio, xml.find("</det>", inicio) - inicio);
    EXPECT_EQ(testes::Elementos(testes::Trecho(det, caso.grupo)), caso.esperado) << det;

    const auto schema = testes::ValidarNoSchema(xml);
    const std::string alertas = w.Gerador.ListaDeAlertas.Text();
    if (caso.alerta == nullptr) {
        EXPECT_TRUE(ok) << alertas;
        EXPECT_TRUE(schema.valido) << schema.mensagens;
    } else {
        // GerarXml returns false but has written the text, so the group above was compared for
        // these rows too. A row whose group becomes valid fails here until its alerta is taken
        // out.
        EXPECT_FALSE(ok);
        EXPECT_NE(alertas.find(caso.alerta), std::string::npos) << alertas;
        EXPECT_FALSE(schema.valido);
    }
}

// Shows each case under the nome of its row instead of a number.
INSTANTIATE_TEST_SUITE_P(Tabela, NFeWImposto, testing::ValuesIn(kCasos),
                         [](const testing::TestParamInfo<TCasoImposto>& info) { return std::string(info.param.nome); });

} // namespace
