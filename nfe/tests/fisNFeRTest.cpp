/*
 * Tests reading an NF-e or NFC-e from XML into a TNFe and writing it back. Most checks build a
 * document or a text by hand, pass it through the reader, and compare either the fields or the
 * rewritten text, so a value lost on the way shows as a difference. Tests in the NFE_CHECK blocks
 * do the same through the nfe-check program, comparing its output and exit status, and are
 * compiled only when that macro gives its path. The rest covers damaged input: cut texts, other
 * kinds of document, unreadable values and unusual but legal white space. The time zone setting is
 * shared by the whole process, so tests that depend on a fixed offset hold a FusoFixo while they
 * write.
 */
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ConvertError.h"
#include "ZURoException.h"
#include "ZonaDoSistema.h"
#include "fisNFeR.h"
#include "fisNFeW.h"
#include "fisNotasFiscais.h"
#include "fisTimeZone.h"
#include "nfeHostTeste.h"
#include "nfeTestDocs.h"

using namespace nfe;

namespace
{

// Pins the offset written after each date-time, so a document read and written again gets the
// same text.
class FusoFixo
{
  public:
    FusoFixo()
    {
        // The copy has to be taken before the two setters run, since they change the shared
        // configuration itself and the destructor can only give back what was saved here.
        antes_.Assign(GetTimeZoneConf());
        GetTimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzManual);
        GetTimeZoneConf().SetTimeZoneStr("-03:00");
    }
    // Runs also when an ASSERT leaves the test early, so a failed test does not pass its -03:00 on
    // to the next one.
    ~FusoFixo() { GetTimeZoneConf().Assign(antes_); }

  private:
    TTimeZoneConf antes_;
};

// Writes the document with a fresh TNFeW and returns the text its generator holds after GerarXml.
// The result is returned by value because the writer is gone when the function ends.
std::string Escrever(TNFe& doc, TfisTagAssinatura tag = TfisTagAssinatura::taSomenteSeAssinada)
{
    TNFeW w(doc);
    w.Opcoes.GerarTagAssinatura = tag;
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

// Written, read into a new document and written again.
std::string Reescrever(const std::string& xml, TfisTagAssinatura tag = TfisTagAssinatura::taSomenteSeAssinada)
{
    TNFe lido;
    lido.SetXMLString(xml);
    return Escrever(lido, tag);
}

// One row of the parameterized test: the name becomes the suffix of the test's name, and montar
// fills an empty document.
struct TDocumento {
    const char* nome;
    void (*montar)(TNFe&);
};

// The fixture holds no state; it only carries the parameter, so each run builds its own document
// and none sees another's changes.
class RoundTrip : public ::testing::TestWithParam<TDocumento>
{
};

TEST_P(RoundTrip, WrittenReadAndWrittenAgainIsIdentical)
{
    // Must live until the end of the test: each write below takes its offsets from the pinned
    // setting, and the texts are compared character by character.
    FusoFixo fuso;
    TNFe doc;
    GetParam().montar(doc);
    const std::string xml = Escrever(doc);
    EXPECT_EQ(Reescrever(xml), xml);

    // With the NFC-e supplement, the signature values and the protocol (nfeProc form).
    doc.infNFeSupl.qrCode = "https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=" +
                            doc.infNFe.ID.substr(3) + "|2|2|1|ABCDEF0123456789ABCDEF0123456789ABCDEF01";
    // Supplement and signature are added to the same document that was just compared without them,
    // so the first comparison covers the plain form and the next one the signed form.
    doc.infNFeSupl.urlChave = "https://www.homologacao.nfce.fazenda.sp.gov.br/consulta";
    doc.signature.DigestValue = "qd8Hb1HhSFqNk8cY2v3bJtR2QXU=";
    doc.signature.SignatureValue = "c2lnbmF0dXJlIHZhbHVlIG9mIHRoZSB0ZXN0";
    doc.signature.X509Certificate = "MIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhZG8gZGUgdGVzdGU=";
    const std::string assinado = Escrever(doc);
    // Without these two checks the comparison below could pass with the groups dropped on both
    // sides, since two texts that both lack them are equal too.
    ASSERT_NE(assinado.find("<infNFeSupl>"), std::string::npos);
    ASSERT_NE(assinado.find("<SignatureValue>"), std::string::npos);
    EXPECT_EQ(Reescrever(assinado), assinado);

    // With the protocol filled in, the writer wraps the note in nfeProc, which is the third form
    // compared. The substr(3) drops the letters NFe in front of the access key, as the protocol
    // carries the bare digits.
    doc.procNFe.tpAmb = TfisTipoAmbiente::taHomologacao;
    doc.procNFe.verAplic = "SP_NFE_PL009_V4";
    doc.procNFe.chNFe = doc.infNFe.ID.substr(3);
    doc.procNFe.dhRecbto = EncodeDateTime(2026, 12, 1, 10, 20, 30);
    doc.procNFe.nProt = "135260000012345";
    doc.procNFe.digVal = doc.signature.DigestValue;
    doc.procNFe.cStat = 100;
    doc.procNFe.xMotivo = "Autorizado o uso da NF-e";
    const std::string proc = Escrever(doc);
    // rfind with position 0 can match only at the very start, so this asks whether the text begins
    // with the wrapper and does not search the rest.
    ASSERT_EQ(proc.rfind("<nfeProc ", 0), 0u);
    TNFe lido;
    lido.SetXMLString(proc);
    // Checked field by field besides the text, so that a failure says whether the reader or the
    // writer lost the protocol.
    EXPECT_EQ(lido.procNFe.nProt, "135260000012345");
    EXPECT_EQ(lido.procNFe.cStat, 100);
    EXPECT_EQ(Escrever(lido), proc);

    // Values read from outside with characters of markup are written escaped and read back as
    // they were.
    const int pagamentos = doc.pag.Count();
    // Written unescaped, this value would close its own element and open a payment group. That is
    // why the number of payments is taken beforehand and compared after the reading, along with
    // the three values themselves.
    doc.infNFeSupl.qrCode += "&x=</qrCode><pag>";
    doc.infNFeSupl.urlChave += "?a=<b>&c";
    doc.signature.SignatureValue += "</SignatureValue>";
    TNFe relido;
    relido.SetXMLString(Escrever(doc));
    EXPECT_EQ(relido.infNFeSupl.qrCode, doc.infNFeSupl.qrCode);
    EXPECT_EQ(relido.infNFeSupl.urlChave, doc.infNFeSupl.urlChave);
    EXPECT_EQ(relido.signature.SignatureValue, doc.signature.SignatureValue);
    EXPECT_EQ(relido.pag.Count(), pagamentos);
}

// The last argument names each instance after its row. GoogleTest accepts only letters, digits and
// underscores there, and the names must differ from one another.
INSTANTIATE_TEST_SUITE_P(TestDocuments, RoundTrip,
                         ::testing::Values(TDocumento{"NFCeSimplesNacional", testdocs::NFCeSimplesNacional},
                                           TDocumento{"NFCeRegimeNormal", testdocs::NFCeRegimeNormal},
                                           TDocumento{"NFeModelo55", testdocs::NFeModelo55},
                                           TDocumento{"NFCe50Itens", testdocs::NFCe50Itens},
                                           TDocumento{"NFeCompleta", testdocs::NFeCompleta}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A document read and written again names the same instants: every date-time keeps the offset it
// was written with, whatever the zone of the machine that reads and writes it.
TEST(NFeR, DateTimesKeepTheirOffsetsThroughReadingAndWriting)
{
    // The rows also cross midnight once an hour is added or taken away: 23:59:59 plus an hour
    // falls on the next day, and 00:30 on 15 January less an hour gives 23:30 on the 14th.
    const struct {
        const char* fuso;
        TDateTime emissao;
    } linhas[] = {
        {"-03:00", EncodeDateTime(2017, 5, 2, 18, 10, 30)},
        {"-04:00", EncodeDateTime(2017, 5, 2, 18, 10, 30)},
        {"-05:00", EncodeDateTime(2017, 5, 2, 23, 59, 59)},
        {"-02:00", EncodeDateTime(2018, 1, 15, 0, 30, 0)}, // summer time
    };
    for (const auto& linha : linhas) {
        TNFe doc;
        testdocs::NFeModelo55(doc);
        doc.Ide.dEmi = linha.emissao;
        // A TDateTime counts days, so 1.0 / 24 is one hour and 1.0 / 1440, used below, is one
        // minute. The four date-times differ from each other, so one read into another's field
        // would show.
        doc.Ide.dSaiEnt = linha.emissao + 1.0 / 24;
        doc.Ide.dhCont = linha.emissao - 1.0 / 24;
        doc.Ide.xJust = "Falha de comunicacao com a SEFAZ";
        doc.signature.DigestValue = "qd8Hb1HhSFqNk8cY2v3bJtR2QXU=";
        doc.signature.SignatureValue = "c2lnbmF0dXJlIHZhbHVlIG9mIHRoZSB0ZXN0";
        doc.signature.X509Certificate = "MIIBszCCAVmgAwIBAgIUQ2VydGlmaWNhZG8gZGUgdGVzdGU=";
        doc.procNFe.verAplic = "SP_NFE_PL009_V4";
        doc.procNFe.dhRecbto = linha.emissao + 1.0 / 1440;
        doc.procNFe.nProt = "135170000012345";
        doc.procNFe.cStat = 100;
        doc.procNFe.xMotivo = "Autorizado o uso da NF-e";
        std::string texto;
        {
            // Pinned for this write alone, so the offsets in the text are known to be -03:00 and
            // can be replaced. The block ends before the reading, which must work under the zone's
            // own setting.
            FusoFixo fixo;
            texto = Escrever(doc);
        }
        // The same document written with the row's offset after each of its four date-times.
        size_t trocas = 0;
        // The "</" in the pattern limits the match to an offset standing right before an end tag.
        // Only the six characters of the offset are replaced, and the search goes on from at + 1,
        // so the row whose offset is -03:00 itself, replaced by the same text, still ends.
        for (size_t at = texto.find("-03:00</"); at != std::string::npos;
             at = texto.find("-03:00</", at + 1)) {
            texto.replace(at, 6, linha.fuso);
            ++trocas;
        }
        // Four are expected: issue, exit, contingency and receipt. Any other count means that a
        // date-time was not written, or that a -03:00 stood somewhere else, and the comparisons
        // below would then test less than they claim.
        ASSERT_EQ(trocas, 4u) << texto;
        ASSERT_EQ(texto.rfind("<nfeProc ", 0), 0u);

        for (const char* zona : {"UTC", "America/Sao_Paulo"}) {
            SCOPED_TRACE(std::string(linha.fuso) + " lido em " + zona);
            // Each text is read under two zones. The result must be the same in both, because the
            // offset comes from the text and not from the zone in force.
            ZonaDoSistema z(zona);
            TNFe lido;
            lido.SetXMLString(texto);
            // Written without a FusoFixo, so the row's offsets can only come back if the document
            // kept them from the reading.
            EXPECT_EQ(Escrever(lido), texto);

            // A value the program changes takes the zone's offset again.
            lido.Ide.dEmi += 1.0 / 1440;
            const std::string mudado = Escrever(lido);
            const std::string esperado =
                FormatXmlDateTime(lido.Ide.dEmi) + GetTimeZoneOffset("SP", lido.Ide.dEmi);
            EXPECT_NE(mudado.find("<dhEmi>" + esperado + "</dhEmi>"), std::string::npos) << mudado;
            // Only the issue date was changed; the exit date-time next to it must still carry the
            // offset it was read with.
            EXPECT_NE(mudado.find(std::string(linha.fuso) + "</dhSaiEnt>"), std::string::npos);
        }
    }
}

#ifdef NFE_CHECK
struct Execucao {
    std::string saida; // its output and its errors, as they came
    int status;        // its exit status; -1 when it did not run or did not exit
};

// nfe-check run with the arguments that follow its path on the command line.
Execucao ExecutarNFeCheck(const std::string& argumentos)
{
    // Starts as a run that failed, so returning early when popen fails already gives the -1 that
    // callers can tell from a real exit status.
    Execucao r{{}, -1};
    // The command goes through a shell, so callers put the quotes around file names themselves.
    // The 2>&1 joins errors to output in one pipe, which lets a test compare all that was printed
    // as a single text.
    FILE* p = ::popen((std::string(NFE_CHECK) + argumentos + " 2>&1").c_str(), "r");
    if (!p)
        return r;
    char bloco[4096];
    // Reads until fread returns 0 and appends exactly n bytes each time, so output longer than the
    // 4096-byte block is kept whole.
    for (size_t n; (n = std::fread(bloco, 1, sizeof bloco, p)) > 0;)
        r.saida.append(bloco, n);
    // pclose waits for the program and gives a wait status, not an exit code. WEXITSTATUS means
    // something only when the program exited by itself; after a signal the result stays -1.
    const int s = ::pclose(p);
    r.status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
    return r;
}

// reler and roundtrip of a text that is no NF-e: the reader's message and exit status 1, nothing printed.
TEST(NFeCheck, ReadingAnotherDocumentFails)
{
    // The process id in the name keeps test processes running at the same time from writing over
    // each other's file.
    const std::string arquivo = ::testing::TempDir() + "nfer-evento-" + std::to_string(::getpid()) + ".xml";
    {
        // The deleter closes the file at the end of this block, which also flushes it. Without the
        // block nfe-check could start while the text was still in the buffer.
        std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(arquivo.c_str(), "w"), std::fclose);
        ASSERT_TRUE(f);
        std::fputs(
            "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
            "<evento versao=\"1.00\"><infEvento "
            "Id=\"ID1101113523031122233300018165001000000001100000001501\">"
            "<cOrgao>35</cOrgao></infEvento></evento></envEvento>",
            f.get());
    }
    // Each command ends with an opening quote, and the call below adds the path and the closing
    // one, so a path with blanks stays one argument.
    for (const char* comando : {" reler '", " roundtrip '"}) {
        const Execucao r = ExecutarNFeCheck(comando + arquivo + "'");
        // Compared as a whole and not searched for: with both streams joined, anything printed
        // besides the message would make this fail.
        EXPECT_EQ(r.saida, "O XML não é de uma NF-e: elemento raiz <envEvento>\n") << comando;
        EXPECT_EQ(r.status, 1) << comando;
    }
    std::remove(arquivo.c_str());
}

// The NFC-e sample cut at 3,000 bytes: every command that reads a document says what is missing,
// prints nothing else and fails (rules with its status for a file it cannot read).
TEST(NFeCheck, DocumentCutShortIsRefused)
{
    const std::string inteiro = ::testing::TempDir() + "nfer-inteiro-" + std::to_string(::getpid()) + ".xml";
    const std::string cortado = ::testing::TempDir() + "nfer-cortado-" + std::to_string(::getpid()) + ".xml";
    ASSERT_EQ(std::system((std::string(NFE_CHECK) + " sample nfce-simples > '" + inteiro + "'").c_str()), 0);
    {
        // Read and written in binary, so the 3,000 are bytes of the file and no line end is
        // converted on the way.
        std::ifstream in(inteiro, std::ios::binary);
        std::string texto((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A shorter sample would make substr return the whole text, and the test would then run on
        // a complete document.
        ASSERT_GT(texto.size(), 3000u);
        // The unnamed stream is destroyed at the end of this statement, so the file is closed and
        // complete before a command opens it.
        std::ofstream(cortado, std::ios::binary) << texto.substr(0, 3000);
    }
    const struct {
        const char* comando;
        // The status differs per command: four of them fail with 1, while rules uses 2 for a file
        // it cannot read. Its fixed --agora keeps the run independent of the clock.
        int status;
    } comandos[] = {{" reler '", 1}, {" roundtrip '", 1}, {" xml2ini '", 1}, {" txt '", 1},
                    {" rules --agora '01/01/2026 10:00:00' '", 2}};
    for (const auto& c : comandos) {
        const Execucao r = ExecutarNFeCheck(c.comando + cortado + "'");
        EXPECT_EQ(r.saida, "XML incompleto: falta </infNFe>\n") << c.comando;
        EXPECT_EQ(r.status, c.status) << c.comando;
    }
    std::remove(inteiro.c_str());
    std::remove(cortado.c_str());
}

// A form of a part of a document: the first `antes` of the text written as `escrito`.
struct TForma {
    // Has to occur in the sample, or the helper stops with this text as its message.
    const char* antes;
    const char* escrito;
};

// The sample of that kind with each form written in it, alone, reads (nfe-check reler) exactly as
// the sample itself: same items, totals, emitter, key and version, written back alike.
void LidoComoOSample(const std::string& kind, const std::vector<TForma>& formas)
{
    // The kind is part of the name as well as the process id, so the files of different samples
    // stay apart. Two files are used: the sample itself and, with -forma added, the altered copy.
    const std::string base = ::testing::TempDir() + "nfer-forma-" + kind + "-" + std::to_string(::getpid());
    ASSERT_EQ(std::system((std::string(NFE_CHECK) + " sample " + kind + " > '" + base + ".xml'").c_str()), 0);
    std::string texto;
    {
        std::ifstream in(base + ".xml", std::ios::binary);
        texto.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const Execucao esperado = ExecutarNFeCheck(" reler '" + base + ".xml'");
    // A fatal assertion returns from this helper alone, so a caller that loops over kinds still
    // goes on to the next one.
    ASSERT_EQ(esperado.status, 0) << esperado.saida;
    // Makes sure that the expected output has a second item and a total. Otherwise an equal output
    // would not show that those groups survive the altered form.
    ASSERT_NE(esperado.saida.find("<det nItem=\"2\">"), std::string::npos);
    ASSERT_NE(esperado.saida.find("<vNF>"), std::string::npos);
    for (const TForma& f : formas) {
        // Each form starts again from the untouched sample, so a failure points to one form and
        // not to a mixture of several.
        std::string escrito = texto;
        // Finds the first occurrence only. For "</det>" that is the end of item 1, so a reader
        // that misses it would run on into item 2.
        const size_t at = escrito.find(f.antes);
        ASSERT_NE(at, std::string::npos) << f.antes;
        escrito.replace(at, std::string_view(f.antes).size(), f.escrito);
        std::ofstream(base + "-forma.xml", std::ios::binary | std::ios::trunc) << escrito;
        const Execucao r = ExecutarNFeCheck(" reler '" + base + "-forma.xml'");
        EXPECT_EQ(r.status, 0) << kind << " " << f.escrito << ": " << r.saida;
        // The altered text is compared through what reler prints, and must equal the output for
        // the plain sample: a form that is merely accepted but loses a field fails here.
        EXPECT_EQ(r.saida, esperado.saida) << kind << " " << f.escrito;
    }
    std::remove((base + ".xml").c_str());
    std::remove((base + "-forma.xml").c_str());
}

// White space between an end tag's name and its '>' is XML (and leaves the signature valid): the
// NF-e sample with one end tag written so, wherever it stands, is read exactly as the sample itself
// (same items, totals, emitter and key), and written back alike.
TEST(NFeCheck, EndTagsWithWhiteSpaceReadAsWithout)
{
    // The list goes from the outermost tags to inner groups and varies the white space: blank,
    // line feed, tab and CR LF. The two rows for det both alter the end of item 1, with a blank
    // and with CR LF.
    LidoComoOSample("nfe", {
                               {"</NFe>", "</NFe >"},
                               {"</infNFe>", "</infNFe\n>"},
                               {"</det>", "</det >"},
                               {"</ICMSTot>", "</ICMSTot >"},
                               {"</emit>", "</emit >"},
                               {"</prod>", "</prod\t>"},
                               {"</det>", "</det\r\n>"},
                           });
}

// The same for start tags: white space after the name and around an attribute's "=" (either
// quote); and a comment, an instruction or a CDATA section holding tags (an item, an NFe, an end
// of the NFe), wherever it stands, is read as text.
TEST(NFeCheck, StartTagsAndCommentsReadAsWithout)
{
    // The decoys are built to change the output if they were taken for markup: an item 3 that the
    // sample's output must not gain, an end of item in front of item 2, a total of 1 inside ide,
    // and an end of the NFe before the real total.
    const std::vector<TForma> formas = {
        {"<det nItem=\"1\">", "<det  nItem=\"1\">"},
        {"<det nItem=\"1\">", "<det\nnItem=\"1\">"},
        {"<det nItem=\"1\">", "<det\r\nnItem='1'>"},
        {"<det nItem=\"2\">", "<det nItem = \"2\">"},
        {" Id=\"NFe", " Id = \"NFe"},
        {" Id=\"NFe", " Id =\"NFe"},
        {" versao=\"4.00\"", " versao\n=\t\"4.00\""},
        {"<infNFe ", "<infNFe\r\n"},
        {"<prod>", "<prod\t>"},
        {"?>", "?><?nota <det nItem=\"1\"><prod><cProd>PI</cProd></prod></det> ?>"},
        {"?>", "?><!-- <NFe><infNFe Id=\"NFe1\"> -->"},
        {"<total>", "<?nota <det nItem=\"3\"><prod><cProd>PI</cProd></prod></det> ?><total>"},
        {"<total>", "<!-- <det nItem=\"3\"><prod><cProd>C</cProd></prod></det> --><total>"},
        {"<total>", "<![CDATA[<det nItem=\"3\"><prod><cProd>D</cProd></prod></det></NFe>]]><total>"},
        {"<det nItem=\"2\">", "<!-- </det> --><det nItem=\"2\">"},
        {"<ide>", "<!-- <total><vNF>1</vNF></total> --><ide>"},
    };
    // Run for an NF-e and an NFC-e sample, so each form has to be found, and read alike, in both
    // kinds of document.
    for (const char* kind : {"nfe", "nfce-simples"})
        LidoComoOSample(kind, formas);
}

// The roundtrip command makes the comparison itself, so the test needs only the first line of its
// answer. The sample goes through a file, which means that writing and reading happen in two
// separate runs of the program.
TEST(NFeCheck, SampleThenRoundtripPrintsIdentical)
{
    for (const char* kind : {"nfce-simples", "nfce-normal", "nfe", "nfce-50", "nfe-completa"}) {
        const std::string arquivo = ::testing::TempDir() + "nfer-" + kind + ".xml";
        const std::string gerar = std::string(NFE_CHECK) + " sample " + kind + " > '" + arquivo + "' 2>/dev/null";
        ASSERT_NE(std::system(gerar.c_str()), -1);
        const std::string comparar = std::string(NFE_CHECK) + " roundtrip '" + arquivo + "'";
        // pclose as the deleter waits for the child on each way out of the loop body, including a
        // failed ASSERT.
        std::unique_ptr<FILE, int (*)(FILE*)> saida(popen(comparar.c_str(), "r"), pclose);
        ASSERT_TRUE(saida);
        char linha[256] = {};
        // fgets keeps the line feed, which is why the expected text ends in one. A null return
        // means that the program printed nothing at all.
        ASSERT_NE(fgets(linha, sizeof linha, saida.get()), nullptr) << kind;
        EXPECT_STREQ(linha, "identical\n") << kind;
        std::remove(arquivo.c_str());
    }
}
#endif

// ---------------------------------------------------------------------------------------------
// Hand-written texts.

const std::string kNS = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">";

// Wraps a body in a minimal NFe with a fixed 44-digit key. The text ends with </NFe>, so a case
// that needs something after the note, such as infNFeSupl, appends it to the result.
std::string Nota(const std::string& corpo, const std::string& versao = "4.00")
{
    return kNS + "<infNFe versao=\"" + versao + "\" Id=\"NFe35230311222333000181650010000000011000000015\">" +
           corpo + "</infNFe></NFe>";
}

// The number is passed with its quotes included, so a case can choose either kind: "'3'" gives
// nItem='3'. The extra product fields go after cProd, and depois goes after the imposto group.
std::string Item(const std::string& n, const std::string& imposto, const std::string& prod = {},
                 const std::string& depois = {})
{
    return "<det nItem=" + n + "><prod><cProd>1</cProd>" + prod + "</prod><imposto>" + imposto + "</imposto>" +
           depois + "</det>";
}

// One hand-written text with its checks. The optional preparation fills fields before the reading,
// which is how a case can tell a value the reader sets from one it leaves alone.
struct TCaso {
    const char* nome;
    std::string xml;
    std::function<void(TNFe&)> antes; // may be empty
    std::function<void(const TNFe&)> conferir;
};

std::vector<TCaso> Casos()
{
    const std::string ide = "<ide><cUF>35</cUF><cNF>00000001</cNF><mod>65</mod><tpNF>1</tpNF></ide>";
    // The case that uses this flag captures a copy. A reference would dangle, because the cases
    // run after this function has returned; mutable lets the call change that copy.
    bool f = false;
    return {
        {"WrapperVersionPassedOver",
         "<nfeProc versao=\"9.99\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" +
             Nota(ide + "<total/>", "3.10") +
             "<protNFe versao=\"3.10\"><infProt><tpAmb>2</tpAmb><chNFe>35230311222333000181650010000000011000000015"
             "</chNFe><dhRecbto>2023-03-07T10:16:00-03:00</dhRecbto><nProt>135230000000001</nProt><cStat>100</cStat>"
             "<xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe></nfeProc>",
         {},
         [](const TNFe& d) {
             // The wrapper says 9.99 and the note 3.10: the version has to come from infNFe, since
             // it decides which fields are read.
             EXPECT_DOUBLE_EQ(d.infNFe.Versao(), 3.10);
             EXPECT_EQ(d.infNFe.ID, "NFe35230311222333000181650010000000011000000015");
             EXPECT_EQ(d.procNFe.nProt, "135230000000001");
             EXPECT_EQ(d.procNFe.cStat, 100);
             EXPECT_EQ(d.procNFe.tpAmb, TfisTipoAmbiente::taHomologacao);
             // The time is kept as written, 10:16, with no shift by the -03:00 that follows it in
             // the text.
             EXPECT_EQ(d.procNFe.dhRecbto, EncodeDateTime(2023, 3, 7, 10, 16, 0));
         }},
        {"CnfAbsentAndOffsetDropped",
         Nota("<ide><cUF>35</cUF><mod>65</mod><dhEmi>2023-03-07T10:15:00-03:00</dhEmi></ide>"), {},
         [](const TNFe& d) {
             // An absent cNF is read as -2, which keeps it distinct from a code of 0 that stands
             // in the text.
             EXPECT_EQ(d.Ide.cNF, -2);
             EXPECT_EQ(d.Ide.dEmi, EncodeDateTime(2023, 3, 7, 10, 15, 0));
         }},
        {"Layout200ReadsDEmiNotDhEmi",
         Nota("<ide><dhEmi>2023-03-07T10:15:00-03:00</dhEmi><dSaiEnt>2023-03-08</dSaiEnt><hSaiEnt>08:30:00"
              "</hSaiEnt></ide>",
              "2.00"),
         {},
         [](const TNFe& d) {
             // Under layout 2.00 the dhEmi in the text is ignored and the date stays 0. Exit date
             // and time are two fields there: 08:30 is 8.5 hours, or 8.5 / 24 of a day, compared
             // with a tolerance because the fraction is not exact in binary.
             EXPECT_EQ(d.Ide.dEmi, 0);
             EXPECT_EQ(d.Ide.dSaiEnt, EncodeDateTime(2023, 3, 8));
             EXPECT_NEAR(d.Ide.hSaiEnt, 8.5 / 24, 1e-9);
         }},
        {"ChildGroupFieldComesFirst",
         Nota("<ide><NFref><refECF><mod>2B</mod><nECF>001</nECF><nCOO>000123</nCOO></refECF></NFref><mod>65</mod>"
              "</ide>"),
         {},
         [](const TNFe& d) {
             EXPECT_EQ(d.Ide.modelo, 2); // the first <mod> of ide is the referenced coupon's
             ASSERT_EQ(d.Ide.NFref.Count(), 1);
             EXPECT_EQ(d.Ide.NFref.Items(0)->RefECF.modelo, TfisECFModRef::ECFModRef2B);
             EXPECT_EQ(d.Ide.NFref.Items(0)->RefECF.nCOO, "000123");
         }},
        {"EnderDestDefaultsEntregaNone",
         Nota(ide + "<dest><CPF>12345678909</CPF><enderDest><xLgr>RUA A</xLgr></enderDest></dest>"
                    "<entrega><CNPJ>11222333000181</CNPJ><xLgr>RUA B</xLgr></entrega>"),
         [](TNFe& d) { d.Dest.EnderDest.cPais = 0; },
         [](const TNFe& d) {
             EXPECT_EQ(d.Dest.CNPJCPF, "12345678909");
             // The preparation set this to 0, so 1058 shows that the reader supplies the country
             // when enderDest does not name it. Entrega gets no such default and keeps 0 and an
             // empty name.
             EXPECT_EQ(d.Dest.EnderDest.cPais, 1058);
             EXPECT_EQ(d.Dest.EnderDest.xPais, "BRASIL");
             EXPECT_EQ(d.Entrega.CNPJCPF, "11222333000181");
             EXPECT_EQ(d.Entrega.cPais, 0);
             EXPECT_EQ(d.Entrega.xPais, "");
         }},
        {"NoDestMeansNonTaxpayer", Nota(ide), [](TNFe& d) { d.Dest.xNome = "KEPT"; },
         [](const TNFe& d) {
             // Without a dest group the reader still sets the indicator, but leaves the other
             // fields alone: the name put in beforehand survives.
             EXPECT_EQ(d.Dest.indIEDest, TfisindIEDest::inNaoContribuinte);
             EXPECT_EQ(d.Dest.xNome, "KEPT");
         }},
        {"Layout310PagGroups",
         Nota(ide + "<total/><pag><tPag>01</tPag><vPag>5.00</vPag></pag><pag><tPag>03</tPag><vPag>7.50</vPag>"
                    "<card><CNPJ>11222333000181</CNPJ><tBand>01</tBand><cAut>A1</cAut></card></pag>",
              "3.10"),
         {},
         [](const TNFe& d) {
             // In layout 3.10 each payment is a pag group of its own. In 4.00, in the next case, a
             // single pag holds the detPag groups and the change, yet both give a list of two.
             ASSERT_EQ(d.pag.Count(), 2);
             EXPECT_EQ(d.pag.Items(0)->vPag, Money::Parse("5.00"));
             EXPECT_EQ(d.pag.Items(1)->tPag, TfisFormaPagamento::fpCartaoCredito);
             EXPECT_EQ(d.pag.Items(1)->cAut, "A1");
         }},
        {"Layout400DetPagAndChange",
         Nota(ide + "<total/><pag><detPag><tPag>01</tPag><vPag>20.00</vPag></detPag><detPag><tPag>04</tPag>"
                    "<vPag>1.00</vPag></detPag><vTroco>3.50</vTroco></pag>"),
         {},
         [](const TNFe& d) {
             ASSERT_EQ(d.pag.Count(), 2);
             EXPECT_EQ(d.pag.vTroco, Money::Parse("3.50"));
             EXPECT_EQ(d.pag.Items(1)->tPag, TfisFormaPagamento::fpCartaoDebito);
         }},
        {"Layout200LeavesPayments", Nota(ide + "<pag><tPag>01</tPag><vPag>5.00</vPag></pag>", "2.00"),
         [](TNFe& d) { d.pag.New()->vPag = Money(9); },
         [](const TNFe& d) {
             // Layout 2.00 does not read payments: the 9 put in beforehand stays, and the 5.00 in
             // the text is neither added nor put in its place.
             ASSERT_EQ(d.pag.Count(), 1);
             EXPECT_EQ(d.pag.Items(0)->vPag, Money(9));
         }},
        {"SingleQuotes",
         "<NFe><infNFe versao='4.00' Id='NFe35230311222333000181650010000000011000000015'>" + ide +
             Item("'1'", "") +
             "<total/><infAdic><obsCont xCampo='CAMPO &amp; 1'><xTexto>T</xTexto></obsCont></infAdic></infNFe></NFe>",
         {},
         [](const TNFe& d) {
             EXPECT_EQ(d.infNFe.ID, "NFe35230311222333000181650010000000011000000015");
             ASSERT_EQ(d.Det.Count(), 1);
             ASSERT_EQ(d.InfAdic.obsCont.Count(), 1);
             // Entities are decoded in attribute values too, and single quotes delimit them as
             // well as double ones.
             EXPECT_EQ(d.InfAdic.obsCont.Items(0)->xCampo, "CAMPO & 1");
         }},
        {"QrCodeInCdata",
         Nota(ide + "<total/>") + "<infNFeSupl><qrCode><![CDATA[http://q/?p=1|2&x=<y>]]></qrCode>"
                                  "<urlChave>http://u</urlChave></infNFeSupl>",
         {},
         [](const TNFe& d) {
             // Inside CDATA the text is taken as it stands. The next case writes the same address
             // with entities and must give the same value.
             EXPECT_EQ(d.infNFeSupl.qrCode, "http://q/?p=1|2&x=<y>");
             EXPECT_EQ(d.infNFeSupl.urlChave, "http://u");
         }},
        {"QrCodeWithEntities",
         Nota(ide + "<total/>") + "<infNFeSupl><qrCode>http://q/?p=1|2&amp;x=&lt;y&gt;</qrCode></infNFeSupl>", {},
         [](const TNFe& d) { EXPECT_EQ(d.infNFeSupl.qrCode, "http://q/?p=1|2&x=<y>"); }},
        {"ElementInOtherCase", Nota(ide + "<total><ICMSTot><VNF>10.50</VNF><vprod>10.5</vprod></ICMSTot></total>"),
         {},
         [](const TNFe& d) {
             // Element names are matched without regard to case, so VNF and vprod both fill their
             // fields; 10.5 and 10.50 are the same amount.
             EXPECT_EQ(d.Total.ICMSTot.vNF, Money::Parse("10.50"));
             EXPECT_EQ(d.Total.ICMSTot.vProd, Money::Parse("10.50"));
         }},
        {"ItemsKeepTheirNumbersAndCrLfGoes",
         Nota(ide + Item("\"1\"", "", {}, "<infAdProd>A\r\nB\nC</infAdProd>") + "\r\n" + Item("'3'", "") +
              "<total/>"),
         {},
         [](const TNFe& d) {
             ASSERT_EQ(d.Det.Count(), 2);
             EXPECT_EQ(d.Det.Items(0)->Prod.nItem, 1);
             // The number comes from the attribute and not from the position: the second item is
             // 3, and the gap is kept.
             EXPECT_EQ(d.Det.Items(1)->Prod.nItem, 3);
             // The pair CR LF is removed altogether while a lone line feed stays, so "A\r\nB\nC"
             // becomes "AB\nC".
             EXPECT_EQ(d.Det.Items(0)->infAdProd, "AB\nC");
         }},
        {"IcmsSituationRefined",
         Nota(ide +
              Item("\"1\"", "<ICMS><ICMS10><orig>0</orig><CST>10</CST><vBC>1.00</vBC></ICMS10></ICMS>") +
              Item("\"2\"", "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><pBCOp>50.00</pBCOp></ICMSPart></ICMS>") +
              Item("\"3\"", "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>") +
              Item("\"4\"", "<ICMS><ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>2.00</vBCSTRet></ICMSST></ICMS>") +
              Item("\"5\"", "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>") + "<total/>"),
         {},
         [f](const TNFe& d) mutable {
             ASSERT_EQ(d.Det.Count(), 5);
             EXPECT_EQ(d.Det.Items(0)->Imposto.ICMS.CST, TfisCSTIcms::cst10);
             EXPECT_EQ(d.Det.Items(0)->Imposto.ICMS.vBC, Money(1));
             // The same code gives a different value depending on its group: 10 in ICMS10 is
             // cst10, but in ICMSPart it is cstPart10. Likewise 60 becomes cstRep60 when it stands
             // in ICMSST.
             EXPECT_EQ(d.Det.Items(1)->Imposto.ICMS.CST, TfisCSTIcms::cstPart10);
             EXPECT_EQ(d.Det.Items(1)->Imposto.ICMS.pBCOp, Money(50));
             EXPECT_EQ(d.Det.Items(2)->Imposto.ICMS.CST, TfisCSTIcms::cst60);
             EXPECT_EQ(d.Det.Items(3)->Imposto.ICMS.CST, TfisCSTIcms::cstRep60);
             EXPECT_EQ(d.Det.Items(4)->Imposto.ICMS.CSOSN, TfisCSOSNIcms::csosn102);
             EXPECT_EQ(d.Det.Items(4)->Imposto.ICMS.CST, CodeToTfisCSTIcms(f, ""));
         }},
        {"IpiPresetAndSubgroup",
         Nota("<ide><tpNF>1</tpNF></ide>" + Item("\"1\"", "<IPI><cEnq>999</cEnq></IPI>") +
              Item("\"2\"", "<IPI><cEnq>999</cEnq><IPINT><CST>53</CST></IPINT></IPI>") + "<total/>"),
         {},
         [](const TNFe& d) {
             ASSERT_EQ(d.Det.Count(), 2);
             // With no subgroup in the IPI group the situation is ipi03, a preset; the second item
             // has an IPINT with 53, which replaces it.
             EXPECT_EQ(d.Det.Items(0)->Imposto.IPI.CST, TfisCstIpi::ipi03);
             EXPECT_EQ(d.Det.Items(0)->Imposto.IPI.cEnq, "999");
             EXPECT_EQ(d.Det.Items(1)->Imposto.IPI.CST, TfisCstIpi::ipi53);
         }},
        {"ProductGroups",
         Nota(ide +
              Item("\"1\"", "",
                   "<indTot>0</indTot><detExport><nDraw>20230000001</nDraw></detExport><comb><cProdANP>210203001"
                   "</cProdANP><UFCons>SP</UFCons><ICMSCons><vBCICMSSTCons>1.00</vBCICMSSTCons><UFcons>RJ</UFcons>"
                   "</ICMSCons></comb>") +
              Item("\"2\"", "", "<indTot>1</indTot><comb><cProdANP>1</cProdANP><UFCons>SP</UFCons></comb>") +
              "<total/>"),
         {},
         [](const TNFe& d) {
             ASSERT_EQ(d.Det.Count(), 2);
             const TProd& p = d.Det.Items(0)->Prod;
             EXPECT_EQ(p.IndTot, TfisIndicadorTotal::itNaoSomaTotalNFe);
             ASSERT_EQ(p.detExport.Count(), 1);
             EXPECT_EQ(p.detExport.Items(0)->nDraw, "20230000001");
             // Only nDraw stands in the detExport group, so the fields beside it must come out
             // empty and zero.
             EXPECT_EQ(p.detExport.Items(0)->nRE, "");
             EXPECT_EQ(p.detExport.Items(0)->qExport, Money());
             // UFCons and UFcons differ only in case, and names are matched without regard to it.
             // The outer field takes the first, SP, and the inner one is looked up within ICMSCons
             // and finds RJ.
             EXPECT_EQ(p.comb.UFcons, "SP");
             EXPECT_EQ(p.comb.ICMSCons.UFcons, "RJ");
             const TProd& q = d.Det.Items(1)->Prod;
             EXPECT_EQ(q.IndTot, TfisIndicadorTotal::itSomaTotalNFe);
             EXPECT_EQ(q.comb.UFcons, "SP");
             // Without an ICMSCons group the inner field also gets SP, the value of the comb group
             // around it.
             EXPECT_EQ(q.comb.ICMSCons.UFcons, "SP");
         }},
        {"TruncatedItemEndsTheLoop",
         Nota(ide + Item("\"1\"", "") + "<det nItem=\"2\"><prod><cProd>2</cProd></prod><total><ICMSTot><vNF>1.00"
                                         "</vNF></ICMSTot></total>"),
         {},
         [](const TNFe& d) {
             // The second det has no end tag, so it is not counted as an item; the total that
             // follows it is read all the same.
             ASSERT_EQ(d.Det.Count(), 1);
             EXPECT_EQ(d.Total.ICMSTot.vNF, Money(1));
         }},
    };
}

TEST(NFeR, HandWrittenCases)
{
    for (const TCaso& caso : Casos()) {
        SCOPED_TRACE(caso.nome);
        TNFe doc;
        if (caso.antes)
            caso.antes(doc);
        // The reader works on the caller's document, so what the preparation put there is still in
        // place when the reading starts, and the checks look at the same object.
        TNFeR r(doc);
        r.Leitor.SetArquivo(caso.xml);
        // The two macros act differently: an exception ends the test, while a false result is only
        // recorded and the field checks still run.
        ASSERT_NO_THROW(EXPECT_TRUE(r.LerXml()));
        caso.conferir(doc);
    }
}

TEST(NFeR, ErrorsNameTheAttributeOrElement)
{
    struct {
        std::string xml;
        std::string mensagem;
        // Selects the expected type and how strictly the message is compared: true means an
        // EConvertError whose text contains mensagem, false an EZURoException whose text equals
        // it.
        bool conversao;
    } casos[] = {
        {kNS + "<infNFe versao=\"4.00\"><ide/></infNFe></NFe>", "Não encontrei o atributo: Id", false},
        {kNS + "<infNFe versao=\"4.00\" Id=\"NFe\"><ide/></infNFe></NFe>", "Não encontrei o atributo: Id",
         false},
        {kNS + "<infNFe versao=\"x\" Id=\"NFe1\"><ide/></infNFe></NFe>", "Não encontrei o atributo: versao",
         false},
        {Nota("<ide><dhEmi>2023-13-07T10:15:00-03:00</dhEmi></ide>"), "dhEmi", true},
        {Nota("<ide/>" + Item("\"1a\"", "") + "<total/>"), "nItem: '1a'", true},
        {Nota("<ide/><transp><modFrete>9</modFrete><retTransp><vServ>1.00</vServ></retTransp></transp>"),
         "cMunFG", true},
        {Nota("<ide/><cana><safra>2023</safra><forDia><qtde>1.0</qtde></forDia></cana>"), "dia", true},
        {Nota("<ide/>" + Item("\"1\"", "", "<rastro><nLote>1</nLote><dFab>2023-02-30</dFab></rastro>") +
              "<total/>"),
         "dFab: '2023-02-30'", true},
        // Texts of other documents: nothing is read from them.
        {"<?xml version=\"1.0\"?><envEvento versao=\"1.00\"><idLote>1</idLote><evento><infEvento "
         "Id=\"ID1101113523031122233300018165001000000001100000001501\"><verEvento>1.00</verEvento></"
         "infEvento>"
         "</evento></envEvento>",
         "O XML não é de uma NF-e: elemento raiz <envEvento>", false},
        {"<inutNFe versao=\"4.00\"><infInut Id=\"ID35231122233300018165001000000010000000012\"/></inutNFe>",
         "O XML não é de uma NF-e: elemento raiz <inutNFe>", false},
        {"<CTe><infCte versao=\"4.00\" Id=\"CTe35230311222333000181570010000000011000000015\"/></CTe>",
         "O XML não é de uma NF-e: elemento raiz <CTe>", false},
        {"NFe35230311222333000181650010000000011000000015", "O texto não é um XML de NF-e", false},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.mensagem);
        TNFe doc;
        try {
            // An exception of any type other than the two caught below leaves the test body, and
            // GoogleTest reports that as a failure as well.
            doc.SetXMLString(caso.xml);
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_TRUE(caso.conversao);
            EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
        } catch (const EZURoException& e) {
            EXPECT_FALSE(caso.conversao);
            EXPECT_EQ(std::string(e.what()), caso.mensagem);
        }
    }
}

// Item openings written as XML allows: each item is read from its own group, whatever the form
// of its opening or of the one before.
struct TAbertura {
    // Printed in the trace, so a failure tells which form was being read; the opening itself may
    // hold line breaks and tabs.
    const char* nome;
    std::string abertura; // of item 2; "#" stands for its number
};

std::vector<TAbertura> Aberturas()
{
    // All of these are well-formed openings of the same item, so only the number may vary in the
    // result: "00#" gives 002 for item 2 and must be read as 2. In one of them another attribute
    // stands between the name and nItem.
    return {
        {"Plain", "<det nItem=\"#\">"},
        {"BlankBeforeGt", "<det nItem=\"#\" >"},
        {"TabBeforeGt", "<det nItem=\"#\"\t>"},
        {"LineFeedBeforeGt", "<det nItem=\"#\"\n>"},
        {"CrLfBeforeGt", "<det nItem=\"#\"\r\n>"},
        {"SingleQuotes", "<det nItem='#'>"},
        {"LeadingZeros", "<det nItem=\"00#\">"},
        {"OtherAttributeFirst", "<det xmlns:x=\"urn:x\" nItem=\"#\">"},
        {"OtherAttributeAfter", "<det nItem=\"#\" x='1'>"},
        {"BlanksAroundEquals", "<det\n  nItem = \"#\"\n>"},
    };
}

std::string Abrir(std::string abertura, int n)
{
    // The text must hold a "#": without one, find returns npos and replace throws
    // std::out_of_range. Only the first is replaced, and the caller's text is untouched because
    // the parameter is a copy.
    abertura.replace(abertura.find('#'), 1, std::to_string(n));
    return abertura;
}

// Two items, cProd 5001 and 5002, item 1 opened as `um` and item 2 as `dois`.
std::string DoisItens(const std::string& um, const std::string& dois)
{
    const std::string ide = "<ide><cUF>35</cUF><mod>65</mod><tpNF>1</tpNF></ide>";
    // Code and description differ between the two items, so a field read from the neighbouring
    // group is visible and not hidden by equal values.
    const auto item = [](const std::string& abertura, const char* cProd, const char* xProd) {
        return abertura + "<prod><cProd>" + cProd + "</cProd><xProd>" + xProd +
               "</xProd><qCom>1.0000</qCom>" +
               "</prod><imposto><ICMS><ICMS00><CST>00</CST></ICMS00></ICMS></imposto></det>";
    };
    return Nota(ide + item(um, "5001", "ARROZ") + item(dois, "5002", "FEIJAO") +
                "<total><ICMSTot><vNF>2.00</vNF></ICMSTot></total>");
}

TEST(NFeR, EveryItemOpeningReadsItsOwnItem)
{
    for (const TAbertura& a : Aberturas()) {
        // Each form is tried in both places, with the plain opening on the other item. On item 1
        // it also tests whether the reader finds its way from there to item 2.
        for (const bool primeiro : {false, true}) {
            SCOPED_TRACE(std::string(a.nome) + (primeiro ? " on item 1" : " on item 2"));
            const std::string xml = primeiro ? DoisItens(Abrir(a.abertura, 1), "<det nItem=\"2\">")
                                             : DoisItens("<det nItem=\"1\">", Abrir(a.abertura, 2));
            TNFe doc;
            ASSERT_NO_THROW(doc.SetXMLString(xml));
            ASSERT_EQ(doc.Det.Count(), 2);
            EXPECT_EQ(doc.Det.Items(0)->Prod.nItem, 1);
            EXPECT_EQ(doc.Det.Items(0)->Prod.cProd, "5001");
            EXPECT_EQ(doc.Det.Items(0)->Prod.xProd, "ARROZ");
            EXPECT_EQ(doc.Det.Items(1)->Prod.nItem, 2);
            EXPECT_EQ(doc.Det.Items(1)->Prod.cProd, "5002");
            EXPECT_EQ(doc.Det.Items(1)->Prod.xProd, "FEIJAO");
            // The total stands after the last item, so it shows that the reading went on correctly
            // once the items had ended.
            EXPECT_EQ(doc.Total.ICMSTot.vNF, Money(2));
        }
    }
    // The two forms seen together: a blank before ">" on item 1 and a line break on item 2.
    TNFe doc;
    doc.SetXMLString(DoisItens("<det nItem=\"1\" >", "<det nItem=\"2\"\n>"));
    ASSERT_EQ(doc.Det.Count(), 2);
    EXPECT_EQ(doc.Det.Items(1)->Prod.cProd, "5002");
}

// An opening whose number cannot be read stops the reading with a conversion error; the item
// is never read from the group before it.
TEST(NFeR, UnreadableItemOpeningRaises)
{
    // Openings with faulty quoting are reported with the opening itself; those with proper quotes
    // but no usable number are reported with the value. The last one has eleven digits and does
    // not fit a 32-bit int, whose largest value is 2147483647.
    struct {
        std::string dois;
        std::string mensagem;
    } casos[] = {
        {"<det nItem=2>", "nItem: abertura do item inválida: '<det nItem=2>'"},
        {"<det nItem=\"2'>", "nItem: abertura do item inválida"},
        {"<det nItem=\"dois\">", "nItem: 'dois' não é um valor inteiro válido"},
        {"<det nItem=\"\">", "nItem: '' não é um valor inteiro válido"},
        {"<det nItem=\"99999999999\">", "nItem: '99999999999' não é um valor inteiro válido"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.dois);
        TNFe doc;
        try {
            doc.SetXMLString(DoisItens("<det nItem=\"1\" >", caso.dois));
            ADD_FAILURE() << "no exception";
        } catch (const EConvertError& e) {
            EXPECT_NE(std::string(e.what()).find(caso.mensagem), std::string::npos) << e.what();
        }
        // Item 1 was read before the error and remains in the document, while the item that failed
        // leaves no half-filled entry behind.
        ASSERT_EQ(doc.Det.Count(), 1);
        EXPECT_EQ(doc.Det.Items(0)->Prod.cProd, "5001");
    }
}

// A group whose opening has white space before ">" is found like any other.
TEST(NFeR, GroupOpeningWithWhiteSpaceBeforeGt)
{
    // Tab, line feed and CR LF are each used on another group, and every group is checked by a
    // field inside it, since a group that is not found would just leave that field at its default.
    TNFe doc;
    doc.SetXMLString(Nota("<ide\t><cUF>35</cUF><nNF>7</nNF></ide><emit\n><xNome>LOJA</xNome></emit>"
                          "<det nItem=\"1\"><prod\n><cProd>9</cProd></prod></det><total\r\n><ICMSTot>"
                          "<vNF>1.00</vNF></ICMSTot></total>"));
    EXPECT_EQ(doc.Ide.nNF, 7);
    EXPECT_EQ(doc.Emit.xNome, "LOJA");
    ASSERT_EQ(doc.Det.Count(), 1);
    EXPECT_EQ(doc.Det.Items(0)->Prod.cProd, "9");
    EXPECT_EQ(doc.Total.ICMSTot.vNF, Money(1));
}

#ifdef NFE_CHECK
// nfe-check reler gives back every item's cProd, in its own item, whatever the opening.
TEST(NFeCheck, RelerKeepsEveryItemWhateverItsOpening)
{
    const std::string arquivo = ::testing::TempDir() + "nfer-aberturas.xml";
    for (const TAbertura& a : Aberturas()) {
        SCOPED_TRACE(a.nome);
        {
            // Opened as binary so that the CR LF and the lone line feed of the forms reach the
            // program as they are.
            std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(arquivo.c_str(), "wb"), std::fclose);
            ASSERT_TRUE(f);
            const std::string xml = DoisItens(Abrir(a.abertura, 1), Abrir(a.abertura, 2));
            std::fwrite(xml.data(), 1, xml.size(), f.get());
        }
        const Execucao r = ExecutarNFeCheck(" reler '" + arquivo + "'");
        // Only makes sure that the program ran and exited; the output is attached because it
        // explains a failure better than the status.
        ASSERT_NE(r.status, -1) << r.saida;
        const std::string& texto = r.saida;
        // Whatever the opening in the file, the output has the plain form. Searching for the
        // number and the code as one text ties each cProd to its own item, which two separate
        // searches would not do.
        const size_t um = texto.find("<det nItem=\"1\"><prod><cProd>5001</cProd>");
        const size_t dois = texto.find("<det nItem=\"2\"><prod><cProd>5002</cProd>");
        EXPECT_NE(um, std::string::npos) << texto;
        EXPECT_NE(dois, std::string::npos) << texto;
        EXPECT_LT(um, dois);
    }
    std::remove(arquivo.c_str());
}
#endif

} // namespace

namespace
{

// Any cut of a document reads or raises one of the reader's errors; nothing crashes.
TEST(NFeR, TruncatedTextsNeverCrash)
{
    TNFe doc;
    testdocs::NFCeRegimeNormal(doc);
    doc.procNFe.nProt = "135260000012345";
    doc.infNFeSupl.qrCode = "https://q/?p=1";
    const std::string xml = Escrever(doc);
    // Starts with the empty text and takes every third length, which keeps the number of readings
    // down. The full text is left out, as n stays below its size.
    for (size_t n = 0; n < xml.size(); n += 3) {
        TNFe lido;
        try {
            // No result is checked. The test fails if an exception of another type gets through or
            // the process dies.
            lido.SetXMLString(xml.substr(0, n));
        } catch (const EZURoException&) {
        }
    }
}

// Every end tag of every test document written with white space before its '>' (the forms XML
// allows): the document reads as written without it, every group, item and field alike.
TEST(NFeR, EveryEndTagWithWhiteSpaceReadsAsWithout)
{
    // Pinned because the texts are compared with the first writing, offsets included.
    FusoFixo fuso;
    for (const auto& montar : {testdocs::NFCeSimplesNacional, testdocs::NFCeRegimeNormal,
                               testdocs::NFeModelo55, testdocs::NFCe50Itens, testdocs::NFeCompleta}) {
        TNFe doc;
        montar(doc);
        const std::string xml = Escrever(doc);
        for (const char* branco : {" ", "\n", "\r\n\t "}) {
            // "$1" puts the tag's name back and the white space follows it, so "</det>" becomes
            // "</det >". This changes all the end tags at once, where the nfe-check test alters
            // one at a time.
            const std::string escrito =
                std::regex_replace(xml, std::regex("</([^>]+)>"), std::string("</$1") + branco + ">");
            ASSERT_NE(escrito, xml);
            EXPECT_EQ(Reescrever(escrito), xml) << doc.infNFe.ID << " [" << branco << "]";
            // The list of documents finds where each ends by the same rule: two documents, two notes.
            testdocs::THostTeste host;
            // The list holds a pointer to the host, so the host is declared first and destroyed
            // last.
            TNotasFiscais notas(&host);
            ASSERT_NO_THROW(notas.LoadFromString(escrito + escrito))
                << doc.infNFe.ID << " [" << branco << "]";
            ASSERT_EQ(notas.Count(), 2);
            // The second note is the one compared, because its beginning depends on having found
            // the right end of the first.
            EXPECT_EQ(Escrever(notas.Items(1).NFe), xml);
        }
    }
}

// A document cut anywhere is refused, never read as far as it goes: once its infNFe has opened, with
// the closing tag it lacks, by the reader and by the list of documents alike.
TEST(NFeR, DocumentCutShortIsRefused)
{
    TNFe doc;
    testdocs::NFCeSimplesNacional(doc);
    const std::string xml = Escrever(doc);
    // Searched with the trailing blank, which makes eight characters; the limits below count from
    // here and from the nine characters of "</infNFe>".
    const size_t abreInf = xml.find("<infNFe ");
    const size_t fechaInf = xml.find("</infNFe>");
    ASSERT_NE(fechaInf, std::string::npos);
    // The return type is spelled out so that the message is copied. Left to deduction it would be
    // a const char* into an exception that no longer exists when the caller reads it.
    const auto mensagem = [](const std::function<void()>& ler) -> std::string {
        try {
            ler();
        } catch (const EZURoException& e) {
            return e.what();
        }
        return "(lido)";
    };
    for (size_t n = 0; n < xml.size(); ++n) {
        const std::string cortado = xml.substr(0, n);
        const std::string lido = mensagem([&] {
            TNFe d;
            d.SetXMLString(cortado);
        });
        // From fechaInf + 9 on, the end of infNFe is complete and only </NFe> can be missing, up
        // to the last cut, which lacks just the final ">". From abreInf + 9 to that point it is
        // </infNFe>. Earlier cuts have no infNFe that counts as opened, so any error will do.
        if (n >= fechaInf + 9)
            EXPECT_EQ(lido, "XML incompleto: falta </NFe>") << n;
        else if (n > abreInf + 8)
            EXPECT_EQ(lido, "XML incompleto: falta </infNFe>") << n;
        else
            EXPECT_NE(lido, "(lido)") << n;
        // The list is held to exact messages only from the point where infNFe has opened, and must
        // word them as the reader does.
        if (n > abreInf + 8) {
            testdocs::THostTeste host;
            TNotasFiscais notas(&host);
            EXPECT_EQ(mensagem([&] { notas.LoadFromString(cortado); }), n >= fechaInf + 9
                                                                           ? "XML incompleto: falta </NFe>"
                                                                           : "XML incompleto: falta </infNFe>")
                << n;
            // A refused text must leave no entry in the list, not even an empty one.
            EXPECT_EQ(notas.Count(), 0) << n;
        }
    }
    // The uncut text is accepted, so the refusals above come from the cut and not from the
    // document.
    TNFe inteiro;
    EXPECT_NO_THROW(inteiro.SetXMLString(xml));
}

} // namespace

// A code field holding markup characters (never valid, but found in files) is read as text: written
// and read again, it says the same, instead of gaining one more level of escaping each time.
TEST(NFeR, CodeFieldsWithMarkupReadBackAlike)
{
    // The two fields normally hold plain codes: AAMM is written here as 1&amp;2 and CFOP as
    // 5&lt;02, which must be read as 1&2 and 5<02.
    const std::string xml = Nota(
        "<ide><cUF>35</cUF><NFref><refNF><cUF>35</cUF><AAMM>1&amp;2</AAMM><CNPJ>11222333000181</CNPJ>"
        "<mod>01</mod><serie>1</serie><nNF>5</nNF></refNF></NFref><mod>55</mod></ide>"
        "<det nItem=\"1\"><prod><cProd>1</cProd><CFOP>5&lt;02</CFOP></prod><imposto><ICMS><ICMS00>"
        "<CST>00</CST></ICMS00></ICMS></imposto></det><total><ICMSTot><vNF>1.00</vNF></ICMSTot></total>");
    TNFe doc;
    doc.SetXMLString(xml);
    ASSERT_EQ(doc.Ide.NFref.Count(), 1);
    EXPECT_EQ(doc.Ide.NFref.Items(0)->RefNF.AAMM, "1&2");
    ASSERT_EQ(doc.Det.Count(), 1);
    EXPECT_EQ(doc.Det.Items(0)->Prod.CFOP, "5<02");
    const std::string escrito = Escrever(doc);
    TNFe relido;
    relido.SetXMLString(escrito);
    EXPECT_EQ(relido.Ide.NFref.Items(0)->RefNF.AAMM, "1&2");
    // A level of escaping gained on the way would show here: the second text would hold
    // 1&amp;amp;2 where the first has 1&amp;2.
    EXPECT_EQ(Escrever(relido), escrito);
}
