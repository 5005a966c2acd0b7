// The INI form of a document: round trips of every test document, the reading rules (names in any
// case, alternative sections, alias chains, defaults, numbering) and the messages.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConvertError.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoText.h"
#include "fisNotasFiscais.h"
#include "fisTimeZone.h"
#include "nfeHostTeste.h"
#include "nfeTestDocs.h"

using namespace nfe;
using nfe::testdocs::THostTeste;

namespace
{

// The writing tests build documents in notas and read them back into lidas, so what was read never
// mixes with its source. The time zone is set on the host's own configuration, which goes away
// with the fixture; only the clock is global and has to be reset in the destructor.
class IniBase : public ::testing::Test
{
  protected:
    IniBase()
    {
        SetDateTimeClock([] { return EncodeDateTime(2024, 5, 20, 10, 30, 15); });
        host.Conf.WebServices.TimeZoneConf.SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
        host.Conf.WebServices.TimeZoneConf.SetTimeZoneStr("-03:00");
    }
    ~IniBase() override { SetDateTimeClock(nullptr); }

    // Reads the text into a new document of a new list and returns it (the list lives in the
    // fixture).
    TNFe& Ler(const std::string& texto)
    {
        // LoadFromIni takes either the INI text itself or the path of a file, so tests can pass
        // both through this helper. A reading error leaves as an exception.
        lidas.LoadFromIni(texto);
        // Reading appends to the list, so the last index is the document just read even when a
        // test calls this more than once.
        return lidas[lidas.Count() - 1].NFe;
    }

    // Both lists hold a pointer to host, which therefore must be declared before them and outlive
    // them.
    THostTeste host;
    TNotasFiscais notas{&host};
    TNotasFiscais lidas{&host};
};

// The rich document with the cases whose INI used to lose data.
void NFeCompletaEstendida(TNFe& nfe)
{
    testdocs::NFeCompleta(nfe);
    nfe.Ide.dhCont = EncodeDateTime(2024, 5, 19, 8, 45, 10);
    for (TRetirada* l : {&nfe.Retirada}) {
        l->CNPJCPF = "11222333000181";
        l->xNome = "DEPOSITO CENTRAL";
        l->xLgr = "RUA A";
        l->nro = "10";
        l->xCpl = "GALPAO 2";
        l->xBairro = "CENTRO";
        l->cMun = 3550308;
        l->xMun = "SAO PAULO";
        l->UF = "SP";
        // The postal code is a number, so 01001000 is written without its leading zero; with the
        // zero the literal would be read as octal.
        l->CEP = 1001000;
        l->cPais = 1058;
        l->xPais = "BRASIL";
        l->fone = "1133334444";
        l->Email = "deposito@exemplo.com.br";
        l->IE = "110222336309";
    }
    TEntrega& e = nfe.Entrega;
    e.CNPJCPF = "12345678909";
    e.xNome = "CLIENTE FINAL";
    e.xLgr = "AV B";
    e.nro = "200";
    e.xCpl = "AP 3";
    e.xBairro = "JARDIM";
    e.cMun = 3509502;
    e.xMun = "CAMPINAS";
    e.UF = "SP";
    e.CEP = 13010000;
    e.cPais = 1058;
    e.xPais = "BRASIL";
    e.fone = "1932325555";
    e.Email = "cliente@exemplo.com.br";
    e.IE = "ISENTO";
    TProd& p = nfe.Det.Items(0)->Prod;
    // The first export detail has a key and a quantity but no nDraw, and the second has nDraw. The
    // order matters: a reader that took a missing nDraw for the end of the list would lose both.
    TdetExportCollectionItem* sem = p.detExport.New();
    sem->chNFe = "35240511222333000181550010000001011000000011";
    sem->qExport = Money::FromDouble(2);
    TdetExportCollectionItem* depois = p.detExport.New();
    depois->nDraw = "20240000002";
    depois->nRE = "240000000002";
    // Clearing the other two fields leaves the order number as the only content of the purchase
    // group, so its section must be written and read on the strength of xPed alone.
    nfe.compra.xNEmp.clear();
    nfe.compra.xCont.clear();
    nfe.compra.xPed = "PO-5501";
}

// One parameter of the round-trip suite: the builder fills an empty document, and the name becomes
// the suffix of the test's name.
struct Documento {
    const char* nome;
    void (*montar)(TNFe&);
};

// GoogleTest finds this overload through the argument's type and prints the name instead of the
// raw bytes of the struct.
void PrintTo(const Documento& d, std::ostream* os)
{
    *os << d.nome;
}

// IniBase supplies the lists and the pinned clock, while WithParamInterface supplies GetParam, so
// one test body serves every document of the suite.
class IniIdaEVolta : public IniBase, public ::testing::WithParamInterface<Documento>
{
};

TEST_P(IniIdaEVolta, IniReadBackGivesTheSameXmlAndTheSameIni)
{
    NotaFiscal& original = notas.Add();
    GetParam().montar(original.NFe);
    // The expected XML is kept before anything is read, and the INI is written from the same
    // document right after it, so both describe the same state.
    const std::string xml = original.GerarXML();
    const std::string ini = original.GerarNFeIni();

    ASSERT_TRUE(lidas.LoadFromIni(ini));
    ASSERT_EQ(lidas.Count(), 1);
    // No GerarXML is called on the document read: LoadFromIni itself has to leave the XML
    // generated.
    EXPECT_EQ(lidas[0].XMLOriginal(), xml);
    // The list's writer is compared with the single document's writer, so for a list of one
    // document the two must also give the same text.
    EXPECT_EQ(lidas.GerarIni(), ini);
}

// Names become part of test names, so each has to be unique and made of letters, digits and
// underscores only.
INSTANTIATE_TEST_SUITE_P(Documentos, IniIdaEVolta,
                         ::testing::Values(Documento{"NFCeSimplesNacional", testdocs::NFCeSimplesNacional},
                                           Documento{"NFCeRegimeNormal", testdocs::NFCeRegimeNormal},
                                           Documento{"NFeModelo55", testdocs::NFeModelo55},
                                           Documento{"NFCe50Itens", testdocs::NFCe50Itens},
                                           Documento{"NFeCompleta", testdocs::NFeCompleta},
                                           Documento{"NFeCompletaEstendida", NFeCompletaEstendida}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A document read from its XML, written as INI text and read from that gives its XML back, IPI
// groups included: untaxed ones (IPINT) with any legal code, and taxed ones of zero values.
TEST_F(IniBase, XmlReadThroughTheIniGivesTheSameXml)
{
    // When grupo is set, the first item's IPI is replaced by one holding only cst and cEnq; the
    // other cases leave cst at its zero value, and it is not read.
    struct Caso {
        const char* nome;
        void (*montar)(TNFe&);
        TfisCstIpi cst;
        const char* cEnq;
        const char* grupo; // the item's IPI group in the XML; empty: the document as it is
    };
    const Caso casos[] = {
        {"NFCeSimplesNacional", testdocs::NFCeSimplesNacional, {}, "", ""},
        {"NFCeRegimeNormal", testdocs::NFCeRegimeNormal, {}, "", ""},
        {"NFeModelo55", testdocs::NFeModelo55, {}, "", ""},
        {"NFCe50Itens", testdocs::NFCe50Itens, {}, "", ""},
        {"NFeCompleta", testdocs::NFeCompleta, {}, "", ""},
        {"NFeCompletaEstendida", NFeCompletaEstendida, {}, "", ""},
        {"IPI CST 53", testdocs::NFeModelo55, TfisCstIpi::ipi53, "301",
         "<IPI><cEnq>301</cEnq><IPINT><CST>53</CST></IPINT></IPI>"},
        {"IPI CST 55", testdocs::NFeModelo55, TfisCstIpi::ipi55, "122",
         "<IPI><cEnq>122</cEnq><IPINT><CST>55</CST></IPINT></IPI>"},
        {"IPI CST 99 of zero values", testdocs::NFeModelo55, TfisCstIpi::ipi99, "999",
         "<IPI><cEnq>999</cEnq><IPITrib><CST>99</CST><vBC>0.00</vBC><pIPI>0.0000</pIPI><vIPI>0.00</vIPI>"
         "</IPITrib></IPI>"},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // Fresh lists for each case keep index 0 pointing at the current document; lists shared
        // across cases would return the first one each time.
        TNotasFiscais original{&host}, porXml{&host}, porIni{&host};
        NotaFiscal& nota = original.Add();
        caso.montar(nota.NFe);
        if (*caso.grupo) {
            TIPI& ipi = nota.NFe.Det.Items(0)->Imposto.IPI;
            // Resetting the whole group first removes the rates and values the builder may have
            // set, so only the CST and cEnq below decide how the group is written.
            ipi = TIPI();
            ipi.CST = caso.cst;
            ipi.cEnq = caso.cEnq;
        }
        const std::string xml = nota.GerarXML();
        if (*caso.grupo) {
            // The group must be present before the round trip starts. Without this check a group
            // dropped on every side would still make the final comparison succeed.
            ASSERT_NE(xml.find(caso.grupo), std::string::npos) << xml;
        }

        ASSERT_TRUE(porXml.LoadFromString(xml));
        // The INI is written straight from the document loaded from XML, so any field the XML
        // reader misses shows up as a difference at the end of the chain.
        const std::string ini = porXml[0].GerarNFeIni();
        ASSERT_TRUE(porIni.LoadFromIni(ini));
        EXPECT_EQ(porIni[0].XMLOriginal(), xml);
    }
}

TEST_F(IniBase, MendedFieldsComeBackFromTheIni)
{
    NotaFiscal& original = notas.Add();
    NFeCompletaEstendida(original.NFe);
    // Set here and not in the shared builder, so the field is checked by this test alone and the
    // round-trip documents stay as they are.
    original.NFe.Dest.IM = "12345";
    original.GerarXML();
    const TNFe& n = Ler(original.GerarNFeIni());

    EXPECT_EQ(n.Ide.dhCont, original.NFe.Ide.dhCont);
    EXPECT_EQ(n.Dest.IM, "12345");
    EXPECT_EQ(n.Retirada.xNome, "DEPOSITO CENTRAL");
    EXPECT_EQ(n.Retirada.CEP, 1001000);
    EXPECT_EQ(n.Retirada.Email, "deposito@exemplo.com.br");
    EXPECT_EQ(n.Retirada.IE, "110222336309");
    EXPECT_EQ(n.Entrega.fone, "1932325555");
    EXPECT_EQ(n.Entrega.IE, "ISENTO");
    // The ECF reference keeps its model.
    const TNFrefCollectionItem& ecf = *n.Ide.NFref.Items(n.Ide.NFref.Count() - 1);
    EXPECT_EQ(ecf.RefECF.modelo, TfisECFModRef::ECFModRef2D);
    EXPECT_EQ(ecf.RefECF.nCOO, "004321");
    // The export detail without nDraw and the one after it.
    const TProd& p = n.Det.Items(0)->Prod;
    const TProd& q = original.NFe.Det.Items(0)->Prod;
    // The counts are asserted first because the next line indexes with Count() - 1, which would be
    // -1 on an empty list.
    ASSERT_EQ(p.detExport.Count(), q.detExport.Count());
    // The last entry comes after one without nDraw, so finding it in its place shows that the
    // reading went on past the incomplete one.
    EXPECT_EQ(p.detExport.Items(p.detExport.Count() - 1)->nDraw, "20240000002");
    EXPECT_EQ(n.compra.xPed, "PO-5501");
}

TEST_F(IniBase, OlderLayoutLosesTheExitTimeAndStateCodeFollowsTheIssuer)
{
    NotaFiscal& original = notas.Add();
    testdocs::NFeModelo55(original.NFe);
    original.NFe.infNFe.SetVersao(2.0);
    // 30 December 1899 is the zero day of Delphi-style date values, so this holds a bare time of
    // day, and a value of 0 after reading means that no time came back.
    original.NFe.Ide.hSaiEnt = EncodeDateTime(1899, 12, 30, 14, 30, 0);
    // The state code is deliberately at odds with the issuer's state. On reading, the issuer's UF
    // decides: RJ gives 33 and the 35 does not survive.
    original.NFe.Ide.cUF = 35;
    original.NFe.Emit.EnderEmit.UF = "RJ";
    original.GerarXML();
    const TNFe& n = Ler(original.GerarNFeIni());

    EXPECT_EQ(n.Ide.hSaiEnt, 0);
    EXPECT_EQ(n.Ide.cUF, 33);
}

TEST_F(IniBase, ValueWithLineBreaksReadsBackWholeAndAddsNothing)
{
    NotaFiscal& original = notas.Add();
    testdocs::NFCeSimplesNacional(original.NFe);
    const std::string nome = original.NFe.Emit.xNome;
    // The text imitates INI structure. Written raw, it would end the infCpl line and open a second
    // [Emitente] section whose xNome could replace the real one.
    original.NFe.InfAdic.infCpl = "linha 1\r\n[Emitente]\r\nxNome=INVASOR\nfim";
    original.GerarXML();
    const std::string ini = original.GerarNFeIni();
    // CR becomes \x0D and LF becomes \x0A, each on its own, so the bare LF before "fim" is kept
    // apart from the CRLF pairs and the value stays on one physical line.
    EXPECT_NE(ini.find("infCpl=linha 1\\x0D\\x0A[Emitente]\\x0D\\x0AxNome=INVASOR\\x0Afim\r\n"),
              std::string::npos);

    const TNFe& n = Ler(ini);
    EXPECT_EQ(n.InfAdic.infCpl, original.NFe.InfAdic.infCpl);
    EXPECT_EQ(n.Emit.xNome, nome);

    // The same from a file.
    const std::string caminho = ::testing::TempDir() + "quebras-" + std::to_string(::getpid()) + ".ini";
    {
        // Binary mode keeps the CRLF pairs as generated, and the enclosing block closes the stream
        // so the file is complete before it is read.
        std::ofstream out(caminho, std::ios::binary);
        out << ini;
    }
    // The path goes through the same call as the text did, and the escapes must be decoded in the
    // same way.
    const TNFe& f = Ler(caminho);
    EXPECT_EQ(f.InfAdic.infCpl, original.NFe.InfAdic.infCpl);
    EXPECT_EQ(f.Emit.xNome, nome);
    std::filesystem::remove(caminho);
}

TEST_F(IniBase, WriterOrderNumbersAndChange)
{
    NotaFiscal& nota = notas.Add();
    testdocs::NFCeSimplesNacional(nota.NFe);
    nota.GerarXML();
    const std::string ini = nota.GerarNFeIni();

    std::vector<std::string> secoes;
    // After the first bracket only one at the start of a line counts, so a bracket inside a value
    // is not taken for a section.
    for (size_t at = ini.find('['); at != std::string::npos; at = ini.find("\r\n[", at + 1)) {
        // Later matches point at the CR, so the bracket is searched again from there. For
        // "\r\n[Emitente]" it lies at offset 2, and the length up to "]" less one gives the eight
        // letters of the name.
        const size_t ini0 = ini.find('[', at);
        secoes.push_back(ini.substr(ini0 + 1, ini.find(']', ini0) - ini0 - 1));
    }
    const std::vector<std::string> esperadas = {"infNFe",        "Identificacao", "Emitente",
                                                "Destinatario",  "Produto001",    "ICMS001",
                                                "ICMSUFDEST001", "PIS001",        "COFINS001"};
    // Guards the slice below, which would run past the end if fewer sections than expected were
    // written.
    ASSERT_GE(secoes.size(), esperadas.size());
    // Only the start, up to the first item's taxes, and the last twelve sections are compared; the
    // sections of the later items in between are left open.
    EXPECT_EQ(std::vector<std::string>(secoes.begin(), secoes.begin() + 9), esperadas);
    const std::vector<std::string> finais = {"Total",           "ISSQNtot", "retTrib",    "Transportador",
                                             "Fatura",          "pag001",   "pag002",     "infIntermed",
                                             "DadosAdicionais", "cana",     "infRespTec", "procNFe"};
    EXPECT_EQ(std::vector<std::string>(secoes.end() - 12, secoes.end()), finais);

    // Numbers are written without trailing zeros: version 4.00 appears as 4 here, and the total of
    // 152.00 as 152 further down.
    EXPECT_TRUE(ini.starts_with("[infNFe]\r\nID=" + nota.NFe.infNFe.ID + "\r\nVersao=4\r\n"));
    EXPECT_NE(ini.find("dhEmi=20/05/2024 10:30:15\r\n"), std::string::npos);
    EXPECT_NE(ini.find("vNF=152\r\n"), std::string::npos);
    // The change once, as the last key of the last payment.
    EXPECT_EQ(ini.find("vTroco="), ini.rfind("vTroco="));
    // This document is paid with 100 and 60 against a total of 152, which leaves a change of 8.
    // The key must come after the header of the second payment, not the first.
    EXPECT_LT(ini.find("[pag002]"), ini.find("vTroco=8\r\n"));
    // Keys without a value are still written, so the last section ends in an empty xMotivo.
    EXPECT_TRUE(ini.ends_with("xMotivo=\r\n"));
}

TEST_F(IniBase, WriterConditions)
{
    NotaFiscal& original = notas.Add();
    testdocs::NFCeSimplesNacional(original.NFe);
    // The version is lowered so that the medicine below is written under the rules of a layout
    // earlier than 4.00.
    original.NFe.infNFe.SetVersao(3.1);
    TDetCollectionItem& item = *original.NFe.Det.Items(0);
    // A filled cEnq is enough to get an [IPI001] section. The second item, left as the builder
    // made it, must have no [IPI002].
    item.Imposto.IPI.cEnq = "999";
    item.Imposto.PIS.CST = TfisCstPis::pis04;
    item.Prod.comb.cProdANP = 210203001;
    item.Prod.comb.origComb.New()->cUFOrig = 35;
    TmedCollectionItem& med = *item.Prod.med.New();
    med.cProdANVISA = "1234567890123";
    med.nLote = "L1";
    original.GerarXML();
    const std::string ini = original.GerarNFeIni();

    EXPECT_NE(ini.find("[IPI001]\r\nCST="), std::string::npos);
    EXPECT_EQ(ini.find("[IPI002]"), std::string::npos);
    // The bracket right after the line break shows that for this CST the section holds the CST and
    // nothing else.
    EXPECT_NE(ini.find("[PIS001]\r\nCST=04\r\n["), std::string::npos);
    // The digits are the item number in three places followed by the position in the group in two:
    // item 1, origin 1 gives 00101.
    EXPECT_NE(ini.find("[origComb00101]\r\n"), std::string::npos);
    // A medicine of a layout before 4.00 keeps the key it is counted by.
    const TNFe& n = Ler(ini);
    ASSERT_EQ(n.Det.Items(0)->Prod.med.Count(), 1);
    EXPECT_EQ(n.Det.Items(0)->Prod.med.Items(0)->nLote, "L1");
    EXPECT_EQ(n.Det.Items(0)->Prod.comb.origComb.Count(), 1);
}

// --- Reading rules -------------------------------------------------------------------------

struct CasoLeitura {
    const char* nome;
    std::string texto;
    std::function<void(NotaFiscal&)> antes;
    std::function<void(const TNFe&)> verificar;
};

void PrintTo(const CasoLeitura& c, std::ostream* os)
{
    *os << c.nome;
}

class IniLeitura : public IniBase, public ::testing::WithParamInterface<CasoLeitura>
{
};

TEST_P(IniLeitura, ReadsAsTheRulesSay)
{
    NotaFiscal& nota = notas.Add();
    // A case that gives nullptr has an empty std::function, which tests as false; calling it would
    // throw std::bad_function_call.
    if (GetParam().antes)
        GetParam().antes(nota);
    // LerArqIni reads into the document that antes prepared. LoadFromIni would add a new one and
    // hide whether earlier values are kept or replaced.
    ASSERT_TRUE(nota.LerArqIni(GetParam().texto));
    GetParam().verificar(nota.NFe);
}

// Each entry pins one reading rule with the smallest text that shows it. Where two rules compete,
// as with a tag and its alias, the text gives both with different values, so the result tells
// which one won.
const std::vector<CasoLeitura> kCasos = {
    {"NamesInAnyCase", "[EMITENTE]\r\nxnome = LOJA\r\n  uf=SP\r\n; comentario=1\r\n", nullptr,
     [](const TNFe& n) {
         // Section and key names match in any case, and blanks around the key and the value are
         // ignored. The line starting with ";" must not disturb the reading.
         EXPECT_EQ(n.Emit.xNome, "LOJA");
         EXPECT_EQ(n.Ide.cUF, 35);
     }},
    {"EmitenteWinsOverEmit", "[emit]\r\nxNome=A\r\n[Emitente]\r\nxNome=B\r\n", nullptr,
     [](const TNFe& n) { EXPECT_EQ(n.Emit.xNome, "B"); }},
    {"EmitAlone", "[emit]\r\nxNome=A\r\n", nullptr, [](const TNFe& n) { EXPECT_EQ(n.Emit.xNome, "A"); }},
    {"EmptyKeyBeatsItsAlias", "[Emitente]\r\nxNome=\r\nRazao=RAZAO\r\n", nullptr,
     [](const TNFe& n) { EXPECT_EQ(n.Emit.xNome, ""); }},
    {"AliasWhenTagAbsent", "[Emitente]\r\nRazao=RAZAO\r\nFantasia=F\r\n", nullptr,
     [](const TNFe& n) {
         // Both names are aliases, used here because the tags xNome and xFant are absent. In the
         // case before, an xNome that is present but empty was enough to shut Razao out.
         EXPECT_EQ(n.Emit.xNome, "RAZAO");
         EXPECT_EQ(n.Emit.xFant, "F");
     }},
    {"NumeroFillsNro", "[Emitente]\r\nNumero=12\r\n", nullptr,
     [](const TNFe& n) { EXPECT_EQ(n.Emit.EnderEmit.nro, "12"); }},
    {"EmptyNroWithNumeroEmpties", "[Emitente]\r\nnro=\r\nNumero=12\r\n",
     [](NotaFiscal& nf) { nf.NFe.Emit.EnderEmit.nro = "S/N"; },
     [](const TNFe& n) { EXPECT_EQ(n.Emit.EnderEmit.nro, ""); }},
    {"NeitherNroNorNumeroKeeps", "[Emitente]\r\nxNome=A\r\n",
     [](NotaFiscal& nf) { nf.NFe.Emit.EnderEmit.nro = "S/N"; },
     [](const TNFe& n) { EXPECT_EQ(n.Emit.EnderEmit.nro, "S/N"); }},
    {"DefaultsFromSettings", "[Emitente]\r\nUF=SP\r\ncMun=3550308\r\n", nullptr,
     [](const TNFe& n) {
         // The text gives only the issuer's UF and city. The state code 35 and cMunFG are derived
         // from those two, and the remaining values checked here must appear without any key for
         // them.
         EXPECT_EQ(n.infNFe.Versao(), 4.0);
         EXPECT_EQ(n.Ide.tpAmb, TfisTipoAmbiente::taHomologacao);
         EXPECT_EQ(n.Ide.tpEmis, TfisTipoEmissao::teNormal);
         EXPECT_EQ(n.Ide.verProc, "ZURoNFe");
         EXPECT_EQ(n.Ide.modelo, 65);
         EXPECT_EQ(n.Ide.serie, 1);
         EXPECT_EQ(n.Ide.cUF, 35);
         EXPECT_EQ(n.Ide.cMunFG, 3550308);
         EXPECT_EQ(n.Emit.EnderEmit.cPais, 1058);
         EXPECT_EQ(n.Emit.EnderEmit.xPais, "BRASIL");
         EXPECT_EQ(n.Total.ISSQNtot.cRegTrib, TfisRegTribISSQN::RTISSMicroempresaMunicipal);
         EXPECT_EQ(n.Total.ISSQNtot.dCompet, 0);
     }},
    {"ReferenceFromRefNFeAlone", "[NFref001]\r\nrefNFe=35240511222333000181550010000001011000000011\r\n",
     nullptr,
     [](const TNFe& n) {
         // Without a Tipo key the presence of refNFe decides which kind of reference is read.
         ASSERT_EQ(n.Ide.NFref.Count(), 1);
         EXPECT_EQ(n.Ide.NFref.Items(0)->refNFe, "35240511222333000181550010000001011000000011");
     }},
    {"UnknownKindAddsAnEmptyReference", "[NFref001]\r\nTipo=XYZ\r\nrefNFe=1\r\n", nullptr,
     [](const TNFe& n) {
         // The reference is still added, but as its kind is not recognised the refNFe in the text
         // is not taken.
         ASSERT_EQ(n.Ide.NFref.Count(), 1);
         EXPECT_EQ(n.Ide.NFref.Items(0)->refNFe, "");
     }},
    {"GapEndsTheList", "[NFref001]\r\nrefCTe=1\r\n[NFref003]\r\nrefCTe=3\r\n", nullptr,
     [](const TNFe& n) {
         // Sections are read from 001 upwards until a number is missing, so the absence of 002
         // ends the list and 003 is never reached.
         ASSERT_EQ(n.Ide.NFref.Count(), 1);
         EXPECT_EQ(n.Ide.NFref.Items(0)->refCTe, "1");
     }},
    {"ProducerReference", "[NFref001]\r\nIE=123\r\nCPF=12345678909\r\nModelo=04\r\nnNF=9\r\n", nullptr,
     [](const TNFe& n) {
         // There is no Tipo here either; these keys lead to RefNFP, and CNPJCPF is filled from the
         // CPF key.
         ASSERT_EQ(n.Ide.NFref.Count(), 1);
         EXPECT_EQ(n.Ide.NFref.Items(0)->RefNFP.CNPJCPF, "12345678909");
         EXPECT_EQ(n.Ide.NFref.Items(0)->RefNFP.modelo, "04");
         EXPECT_EQ(n.Ide.NFref.Items(0)->RefNFP.nNF, 9);
     }},
    {"AutXmlDigitsOnly", "[autXML01]\r\nCNPJ=12.345.678/0001-90\r\n", nullptr,
     [](const TNFe& n) {
         // Punctuation is stripped on reading, so 12.345.678/0001-90 is stored as its 14 digits.
         ASSERT_EQ(n.autXML.Count(), 1);
         EXPECT_EQ(n.autXML.Items(0)->CNPJCPF, "12345678000190");
     }},
    {"AutXmlThreeDigitsWin", "[autXML01]\r\nCNPJ=11111111000191\r\n[autXML001]\r\nCPF=123.456.789-09\r\n",
     nullptr,
     [](const TNFe& n) {
         // Both spellings of the section number stand for entry 1, so one entry results, and it
         // comes from the three-digit section.
         ASSERT_EQ(n.autXML.Count(), 1);
         EXPECT_EQ(n.autXML.Items(0)->CNPJCPF, "12345678909");
     }},
    {"ProductDefaultsAndDetFallback",
     "[det001]\r\ncProd=\r\nUnidade=KG\r\nQuantidade=1.234,5\r\nValorUnitario=2,5\r\n"
     "[Produto002]\r\nCodigo=B\r\n[det002]\r\nCodigo=C\r\n[Produto004]\r\nCodigo=D\r\n",
     nullptr,
     [](const TNFe& n) {
         // [det001] serves because there is no [Produto001], [Produto002] beats [det002], and the
         // missing 003 ends the list before [Produto004]. That leaves two items.
         ASSERT_EQ(n.Det.Count(), 2);
         const TProd& p = n.Det.Items(0)->Prod;
         EXPECT_EQ(p.cProd, "");
         EXPECT_EQ(p.nItem, 1);
         // The dot separates thousands and the comma decimals, so "1.234,5" is 1234.5.
         EXPECT_EQ(p.qCom, Money::FromDouble(1234.5));
         // The text gives no taxable unit, quantity or price, so these three take the commercial
         // values.
         EXPECT_EQ(p.uTrib, "KG");
         EXPECT_EQ(p.qTrib, Money::FromDouble(1234.5));
         EXPECT_EQ(p.vUnTrib, 2.5);
         EXPECT_EQ(n.Det.Items(1)->Prod.cProd, "B");
     }},
    {"IssqnWithoutCityReadsZero", "[Produto001]\r\ncProd=S\r\n[ISSQN001]\r\nvBC=10\r\nvAliq=5\r\n", nullptr,
     [](const TNFe& n) {
         // A base above zero gets the section read, and a missing city code then reads as 0
         // instead of failing.
         EXPECT_EQ(n.Det.Items(0)->Imposto.ISSQN.vBC, Money(10));
         EXPECT_EQ(n.Det.Items(0)->Imposto.ISSQN.cMunFG, 0);
     }},
    {"IssqnWithZeroBaseNotRead", "[Produto001]\r\ncProd=S\r\n[ISSQN001]\r\nValorBase=0\r\nvAliq=5\r\n",
     nullptr, [](const TNFe& n) { EXPECT_EQ(n.Det.Items(0)->Imposto.ISSQN.vAliq, Money()); }},
    {"IpiUnknownCstKeepsValues", "[Produto001]\r\ncProd=S\r\n[IPI001]\r\nCST=77\r\nvIPI=9\r\n", nullptr,
     [](const TNFe& n) {
         // CST 77 matches no known code, so the group is not taken: the CST stays at its initial
         // value and the 9 given for vIPI is not stored.
         EXPECT_EQ(n.Det.Items(0)->Imposto.IPI.CST, TfisCstIpi::ipi00);
         EXPECT_EQ(n.Det.Items(0)->Imposto.IPI.vIPI, Money());
     }},
    {"MisspeltAliasesAsSpelt",
     "[ISSQNtot]\r\nValorCONFINSISS=2,5\r\nValorPISISS=1\r\n[Produto001]\r\ncProd=S\r\n[ICMS001]\r\nCST="
     "60\r\n"
     "ValorBaseFCPSTRes=7\r\n[ISSQN001]\r\nvBC=10\r\nvDescontoCondicional=3\r\n",
     nullptr,
     [](const TNFe& n) {
         // The keys are matched exactly as spelt in the text above, so changing a letter in the
         // reader's names would stop these values from being read. The case after this one shows
         // that the other spelling gives nothing.
         EXPECT_EQ(n.Total.ISSQNtot.vCOFINS, Money::FromDouble(2.5));
         EXPECT_EQ(n.Total.ISSQNtot.vPIS, Money(1));
         EXPECT_EQ(n.Det.Items(0)->Imposto.ICMS.vBCFCPSTRet, Money(7));
         EXPECT_EQ(n.Det.Items(0)->Imposto.ISSQN.vDescCond, Money(3));
     }},
    {"CorrectlySpeltAliasNotAccepted", "[ISSQNtot]\r\nValorCOFINSISS=2,5\r\n", nullptr,
     [](const TNFe& n) { EXPECT_EQ(n.Total.ISSQNtot.vCOFINS, Money()); }},
    {"VolumeWithOnlyMarcaAndSeals",
     "[Volume001]\r\nMarca=ACME\r\n[Lacre001001]\r\nnLacre=L1\r\n[vol002]\r\nesp=\r\n", nullptr,
     [](const TNFe& n) {
         // A brand alone is enough to create a volume, while [vol002] with only an empty esp
         // creates none. The seal's section number joins volume 001 and seal 001.
         ASSERT_EQ(n.Transp.Vol.Count(), 1);
         EXPECT_EQ(n.Transp.Vol.Items(0)->marca, "ACME");
         ASSERT_EQ(n.Transp.Vol.Items(0)->Lacres.Count(), 1);
         EXPECT_EQ(n.Transp.Vol.Items(0)->Lacres.Items(0)->nLacre, "L1");
     }},
    {"ChangeFromLastPositive",
     "[pag001]\r\ntPag=01\r\nvTroco=5\r\n[pag002]\r\ntPag=03\r\nvTroco=0\r\n[pag003]\r\ntPag=04\r\n", nullptr,
     [](const TNFe& n) {
         // The change belongs to the whole payment group. The 5 of the first payment stays because
         // neither the 0 in the second nor the missing key in the third replaces it.
         EXPECT_EQ(n.pag.Count(), 3);
         EXPECT_EQ(n.pag.vTroco, Money(5));
         EXPECT_EQ(n.pag.Items(1)->tPag, TfisFormaPagamento::fpCartaoCredito);
     }},
    {"PurchaseWithOnlyOrder", "[compra]\r\nxPed=P1\r\n", nullptr,
     [](const TNFe& n) { EXPECT_EQ(n.compra.xPed, "P1"); }},
    {"TechnicalResponsibleKeptWithoutSection", "[Emitente]\r\nxNome=A\r\n",
     [](NotaFiscal& nf) { nf.NFe.infRespTec.CNPJ = "11222333000181"; },
     [](const TNFe& n) { EXPECT_EQ(n.infRespTec.CNPJ, "11222333000181"); }},
    {"DatesInBrazilianForm", "[Identificacao]\r\ndhEmi=20/05/2024 10:30:15\r\ndhSaiEnt=21-05-2024\r\n",
     nullptr,
     [](const TNFe& n) {
         // Slashes and dashes are both accepted between day, month and year, and a date without a
         // time is read as midnight.
         EXPECT_EQ(n.Ide.dEmi, EncodeDateTime(2024, 5, 20, 10, 30, 15));
         EXPECT_EQ(n.Ide.dSaiEnt, EncodeDateTime(2024, 5, 21, 0, 0, 0));
     }},
    {"ImportDeclarationAndAdditions",
     "[Produto001]\r\ncProd=A\r\n[DI001001]\r\nNumeroDI=111\r\nnDi=222\r\n[adi001001001]\r\nnAdicao=1\r\n"
     "[LADI001001002]\r\nNumeroAdicao=2\r\nnSeqAdi=9\r\n",
     nullptr,
     [](const TNFe& n) {
         const TProd& p = n.Det.Items(0)->Prod;
         ASSERT_EQ(p.DI.Count(), 1);
         // Both keys are present and NumeroDI wins over nDi.
         EXPECT_EQ(p.DI.Items(0)->nDi, "111");
         // The additions of one declaration may mix the section names adi and LADI. The number
         // joins item, declaration and addition, so 001001002 is the second addition of the item's
         // first declaration.
         ASSERT_EQ(p.DI.Items(0)->adi.Count(), 2);
         // This addition has no nSeqAdi and gets 1; the second one gives its own 9, which is kept.
         EXPECT_EQ(p.DI.Items(0)->adi.Items(0)->nSeqAdi, 1);
         EXPECT_EQ(p.DI.Items(0)->adi.Items(1)->nAdicao, 2);
         EXPECT_EQ(p.DI.Items(0)->adi.Items(1)->nSeqAdi, 9);
     }},
    {"ExportDetailWithOnlyKey", "[Produto001]\r\ncProd=A\r\n[detExport001001]\r\nchNFe=X\r\n", nullptr,
     [](const TNFe& n) {
         // A key alone is enough for an export detail to be created, without nDraw.
         ASSERT_EQ(n.Det.Items(0)->Prod.detExport.Count(), 1);
         EXPECT_EQ(n.Det.Items(0)->Prod.detExport.Items(0)->chNFe, "X");
     }},
    {"FuelSubGroupsNeedTheFuelSection",
     "[Produto001]\r\ncProd=A\r\n[CIDE001]\r\nvCIDE=5\r\n[origComb00101]\r\ncUFOrig=35\r\n", nullptr,
     [](const TNFe& n) {
         // Both groups hang on the item's fuel section. As the text lacks it, neither is read,
         // although their own sections are there with valid numbers.
         EXPECT_EQ(n.Det.Items(0)->Prod.comb.CIDE.vCIDE, Money());
         EXPECT_EQ(n.Det.Items(0)->Prod.comb.origComb.Count(), 0);
     }},
    {"OneLineTextWithEscapedLineBreaks", "[Emitente]\\x0D\\x0AxNome=UMA LINHA", nullptr,
     [](const TNFe& n) { EXPECT_EQ(n.Emit.xNome, "UMA LINHA"); }},
    {"HexEscapesDecoded", "[Emitente]\r\nxNome=A\\x41\\x42\r\n", nullptr,
     [](const TNFe& n) { EXPECT_EQ(n.Emit.xNome, "AAB"); }},
};

// The case names serve as test name suffixes, so a new entry in the table needs a unique name
// without blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(Casos, IniLeitura, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

// --- Messages and failures ------------------------------------------------------------------

TEST_F(IniBase, TextThatIsNeitherIniNorFileName)
{
    // Three texts that must be refused with the same message: an empty one, one that looks like
    // XML, and a long run of letters with no section.
    for (const std::string& texto : {std::string(), std::string("<NFe>x</NFe>"), std::string(255, 'a')}) {
        try {
            lidas.LoadFromIni(texto);
            // Reached only when nothing was thrown. ADD_FAILURE records the failure without
            // leaving the test, so the remaining texts are still tried.
            ADD_FAILURE() << "no exception for [" << texto << "]";
        } catch (const EZURoException& e) {
            EXPECT_STREQ(e.what(), "String INI informada não é válida.");
        }
        // A refused text must not leave an empty document behind in the list.
        EXPECT_EQ(lidas.Count(), 0);
    }
    try {
        // A text that looks like a file name gets a message of its own, which names the path that
        // was not found.
        lidas.LoadFromIni("/nao/existe/nota.ini");
        ADD_FAILURE();
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Arquivo: /nao/existe/nota.ini não encontrado.");
    }
    EXPECT_EQ(lidas.Count(), 0);
}

TEST_F(IniBase, FailedReadingRemovesTheDocument)
{
    // A document is already in the list, so the final count of 1 shows that each failed reading
    // removed its own document and left the earlier one alone.
    lidas.Add();
    // Neither day 32 nor month 13 exists; the conversion error has to reach the caller instead of
    // being turned into an empty date.
    EXPECT_THROW(lidas.LoadFromIni("[Identificacao]\r\ndhEmi=32/13/2024\r\n"), EConvertError);
    EXPECT_THROW(lidas.LoadFromIni("[forDia001]\r\ndia=1a\r\n"), EConvertError);
    EXPECT_EQ(lidas.Count(), 1);
}

TEST_F(IniBase, DocumentWithoutKeyCannotBeWritten)
{
    // The document is left as Add creates it, with no key, which the writer must refuse.
    notas.Add();
    try {
        notas.GerarIni();
        ADD_FAILURE();
    } catch (const EZURoNFeException& e) {
        EXPECT_STREQ(e.what(), "NFCe Inconsistente para gerar INI. Chave Inválida.");
    }
    // The start of the message follows the configured document model, so the same list now fails
    // with "NFe" where it said "NFCe" before.
    host.Conf.Geral.ModeloDF = TfisModeloDF::moNFe;
    try {
        notas.GerarIni();
        ADD_FAILURE();
    } catch (const EZURoNFeException& e) {
        EXPECT_STREQ(e.what(), "NFe Inconsistente para gerar INI. Chave Inválida.");
    }
    TNotasFiscais vazia(&host);
    // With no document there is no key to check, so the result is empty text and not an exception.
    EXPECT_EQ(vazia.GerarIni(), "");
}

TEST_F(IniBase, ReadsFromAFile)
{
    NotaFiscal& original = notas.Add();
    testdocs::NFeModelo55(original.NFe);
    const std::string xml = original.GerarXML();
    const std::string caminho = ::testing::TempDir() + "nota-" + std::to_string(::getpid()) + ".ini";
    {
        // The block closes the stream, so the whole text is on disk before LoadFromIni opens the
        // path.
        std::ofstream out(caminho, std::ios::binary);
        out << original.GerarNFeIni();
    }
    ASSERT_TRUE(lidas.LoadFromIni(caminho));
    EXPECT_EQ(lidas[0].XMLOriginal(), xml);
    std::filesystem::remove(caminho);
}

#ifdef NFE_CHECK
// Runs the command through the shell and returns its standard output. All calls of a process share
// one output file, which ">" empties each time; that is harmless because the content is read into
// a string before returning.
std::string Executar(const std::string& comando, int& rc)
{
    const std::string saida = ::testing::TempDir() + "ini-cmd-" + std::to_string(::getpid()) + ".out";
    // This is the raw value from std::system, not a decoded exit code, so callers should only
    // compare it with zero.
    rc = std::system((comando + " >'" + saida + "'").c_str());
    std::ifstream in(saida, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Cuts everything before the NFe element, such as an XML declaration, and trims the ends, so two
// outputs are compared by their document alone. Text without the element gives an empty string.
std::string DesdeNFe(const std::string& xml)
{
    const size_t at = xml.find("<NFe");
    return at == std::string::npos ? std::string() : TrimText(xml.substr(at));
}

TEST(NfeCheckIni, XmlToIniToXmlAndTxt)
{
    const std::string base = ::testing::TempDir() + "ini-cmd-" + std::to_string(::getpid());
    const std::string nfe = std::string(NFE_CHECK);
    int rc = 0;
    // Descriptions holding "&", through an INI file.
    auto salvar = [](const std::string& caminho, const std::string& texto) {
        // The stream is a temporary destroyed at the end of this statement, so the file is closed
        // before the next command reads it.
        std::ofstream(caminho, std::ios::binary) << texto;
    };
    const std::string original = Executar(nfe + " sample nfce-50", rc);
    ASSERT_EQ(rc, 0);
    salvar(base + ".xml", original);
    // Executar runs first, as an argument of salvar, so rc already holds the command's result when
    // the next line checks it.
    salvar(base + ".ini", Executar(nfe + " xml2ini '" + base + ".xml'", rc));
    ASSERT_EQ(rc, 0);
    const std::string xml = Executar(nfe + " ini2xml '" + base + ".ini'", rc);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(DesdeNFe(xml), DesdeNFe(original));
    // Makes sure the sample really holds an escaped "&"; without one the comparison above would
    // say nothing about that character.
    EXPECT_NE(original.find("&amp;"), std::string::npos);

    const std::string txt = Executar(nfe + " txt '" + base + ".xml'", rc);
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(txt.starts_with("A|4.00|NFe")) << txt.substr(0, 40);

    // The error output is discarded to keep the test log clear; only the non-zero result matters,
    // here for a missing file and below for a missing argument.
    Executar(nfe + " ini2xml /nao/existe.ini 2>/dev/null", rc);
    EXPECT_NE(rc, 0);
    Executar(nfe + " xml2ini 2>/dev/null", rc);
    EXPECT_NE(rc, 0);
    for (const char* ext : {".xml", ".ini"})
        std::filesystem::remove(base + ext);
}
#endif

} // namespace
