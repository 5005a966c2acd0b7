// Every event type that has a schema: written, each event signed with the kit's certificate,
// checked by xmllint and xmlsec1, then stored as procEventoNFe with an answer and loaded back.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EventoTestSupport.h"
#include "KitCertificados.h"
#include "ZURoDFeSSL.h"

using namespace eventoteste;
using T = TfisTpEvento;
namespace fs = std::filesystem;

namespace
{

// One case of the test: the event type, the document model its key is built with, and the schema
// of its detEvento. An empty esquema skips only that one schema check; the case is still signed,
// verified and loaded back.
struct Tipo {
    T tipo;
    std::string modelo;
    std::string esquema; // the detEvento's own schema; none for a case its schema refuses
    bool doisAutXML = false;
};

// The order matters: the test adds the events in this order and later pairs signed event i with
// entry i. The EPEC appears twice because one event type has a different schema for each model, 55
// and 65.
const std::vector<Tipo>& Tipos()
{
    static const std::vector<Tipo> t = {
        {T::teCCe, "65", "e110110"},
        {T::teCancelamento, "65", "e110111"},
        {T::teCancSubst, "65", "e110112"},
        {T::teComprEntregaNFe, "55", "e110130"},
        {T::teCancComprEntregaNFe, "55", "e110131"},
        {T::teEPECNFe, "55", "e110140NFe"},
        {T::teEPECNFe, "65", "e110140NFCe"},
        {T::teAtorInteressadoNFe, "55", "e110150"},
        {T::teAtorInteressadoNFe, "55", "", true}, // the schema takes one autXML per event
        {T::tePedProrrog1, "55", "e111500"},
        {T::tePedProrrog2, "55", "e111501"},
        {T::teCanPedProrrog1, "55", "e111502"},
        {T::teCanPedProrrog2, "55", "e111503"},
        {T::teManifDestConfirmacao, "55", "e210200"},
        {T::teManifDestCiencia, "55", "e210210"},
        {T::teManifDestDesconhecimento, "55", "e210220"},
        {T::teManifDestOperNaoRealizada, "55", "e210240"},
    };
    return t;
}

// A temporary folder for one test run. Process id and object address in its name keep parallel
// runs apart, and the destructor removes it even when an ASSERT leaves the test early.
struct Pasta {
    fs::path caminho;
    Pasta()
        : caminho(fs::temp_directory_path() / ("evento-" + std::to_string(::getpid()) + "-" +
                                               std::to_string(reinterpret_cast<std::uintptr_t>(this))))
    {
        fs::create_directories(caminho);
    }
    ~Pasta() { fs::remove_all(caminho); }
    std::string Escrever(const std::string& nome, const std::string& texto) const
    {
        const fs::path p = caminho / nome;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before an outside tool opens it. Binary mode keeps the signed bytes unchanged.
        std::ofstream(p, std::ios::binary) << texto;
        return p.string();
    }
};

// Runs the command; its output, and whether it exited 0.
bool Rodar(const std::string& comando, std::string& saida)
{
    saida.clear();
    // Error output is joined to normal output, so the complaints of xmllint and xmlsec1 end up in
    // saida and in the failure message.
    FILE* p = ::popen((comando + " 2>&1").c_str(), "r");
    if (!p)
        return false;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        saida.append(buf, n);
    // Zero means a normal exit with code 0. A tool that is not installed makes the shell exit with
    // 127, so the check fails rather than being skipped.
    return ::pclose(p) == 0;
}

std::string Esquema(const std::string& nome)
{
    return std::string(PDV_SOURCE_DIR) + "/schemas/nfe-4.00/" + nome + "_v1.00.xsd";
}

// Signs every evento of the batch on its own; the signed events are returned too.
std::string AssinarLote(const std::string& lote, std::vector<std::string>& eventos)
{
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    ssl.SetDadosPFX(kitcertificados::Ler("ecnpj.pfx"));
    ssl.SetSenha(kitcertificados::kSenha);
    std::string saida;
    size_t pos = 0;
    for (;;) {
        // The trailing space makes the search match the opening tag with its attributes. Text
        // between events is copied through unchanged.
        const size_t ini = lote.find("<evento ", pos);
        if (ini == std::string::npos)
            break;
        saida += lote.substr(pos, ini - pos);
        // The 9 is the length of "</evento>", so fim points just past the closing tag.
        const size_t fim = lote.find("</evento>", ini) + 9;
        std::string assinado = ssl.Assinar(lote.substr(ini, fim - ini), "evento", "infEvento");
        // An XML declaration may stand only at the start of a document, so one in front of a
        // signed event has to go before the event is put back into the batch.
        if (assinado.starts_with("<?xml"))
            assinado.erase(0, assinado.find("?>") + 2);
        eventos.push_back(assinado);
        saida += assinado;
        pos = fim;
    }
    // The rest after the last event, including the closing tag of envEvento.
    return saida + lote.substr(pos);
}

// Returns the piece including both delimiters: "<x>5</x>" for a = "<x>" and b = "</x>". Empty when
// either is missing.
std::string Entre(const std::string& s, const std::string& a, const std::string& b)
{
    const size_t i = s.find(a);
    if (i == std::string::npos)
        return {};
    const size_t j = s.find(b, i);
    return j == std::string::npos ? std::string() : s.substr(i, j + b.size() - i);
}

// Builds the stored file by joining the signed event with a made-up answer. n makes the answers
// differ: for n = 12 the registration time ends in :02 and nProt in 22. The recipient is given as
// CPFDest so that the reader's fallback into CNPJDest is exercised.
std::string ProcEvento(const std::string& eventoAssinado, const TInfEvento& ev, int n)
{
    return std::string("<procEventoNFe xmlns=\"") + kNS + "\" versao=\"1.00\">" + eventoAssinado +
           "<retEvento versao=\"1.00\"><infEvento Id=\"ID13524000009999" + std::to_string(n % 10) +
           "\"><tpAmb>2</tpAmb><verAplic>SP_EVENTOS_PL_100</verAplic><cOrgao>" + std::to_string(ev.cOrgao()) +
           "</cOrgao><cStat>135</cStat><xMotivo>Evento registrado e vinculado a NF-e</xMotivo><chNFe>" +
           ev.chNFe + "</chNFe><tpEvento>" + ev.TipoEvento() + "</tpEvento><xEvento>" + ev.DescEvento() +
           " registrado</xEvento><nSeqEvento>1</nSeqEvento><CPFDest>52998224725</"
           "CPFDest><emailDest>a@b.com.br</emailDest>"
           "<dhRegEvento>2024-01-15T10:31:0" +
           std::to_string(n % 10) + "-03:00</dhRegEvento><nProt>1352400000999" + std::to_string(10 + n) +
           "</nProt></infEvento></retEvento></procEventoNFe>";
}

// a is the event as filled in, b the one loaded back. Documents are compared by digits, since a
// may hold punctuation that the loaded event does not have.
void Comparar(const TInfEvento& a, const TInfEvento& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.cOrgao(), b.cOrgao());
    EXPECT_EQ(a.tpAmb, b.tpAmb);
    EXPECT_EQ(KeepDigits(a.CNPJ), b.CNPJ);
    EXPECT_EQ(a.chNFe, b.chNFe);
    EXPECT_EQ(a.dhEvento, b.dhEvento);
    EXPECT_EQ(a.tpEvento, b.tpEvento);
    EXPECT_EQ(a.nSeqEvento, b.nSeqEvento);
    // The reader turns the written version into its shortest decimal text, so "1.00" comes back as
    // "1".
    EXPECT_EQ(b.versaoEvento, "1");
    const TDetEvento& x = a.detEvento;
    const TDetEvento& y = b.detEvento;
    // Compared with the description derived from the type, not with x.descEvento, because that is
    // the text expected in the XML.
    EXPECT_EQ(y.descEvento, a.DescEvento());
    EXPECT_EQ(x.xCorrecao, y.xCorrecao);
    // The reader keeps an interested party's condition text; any other event gets the letter's.
    if (a.tpEvento == T::teCCe)
        EXPECT_EQ(y.xCondUso(), x.xCondUso());
    else if (a.tpEvento == T::teAtorInteressadoNFe && x.tpAutorizacao == nfe::TAutorizacao::taPermite)
        EXPECT_EQ(y.xCondUso(), kCondUsoAtorInteressado);
    else
        EXPECT_EQ(y.xCondUso(), kCondUsoCCe);
    EXPECT_EQ(x.nProt, y.nProt);
    EXPECT_EQ(x.xJust, y.xJust);
    EXPECT_EQ(x.chNFeRef, y.chNFeRef);
    EXPECT_EQ(x.cOrgaoAutor, y.cOrgaoAutor);
    EXPECT_EQ(x.tpAutor, y.tpAutor);
    EXPECT_EQ(x.verAplic, y.verAplic);
    EXPECT_EQ(x.dhEmi, y.dhEmi);
    EXPECT_EQ(x.tpNF, y.tpNF);
    EXPECT_EQ(x.IE, y.IE);
    EXPECT_EQ(x.dest.UF, y.dest.UF);
    EXPECT_EQ(x.dest.CNPJCPF, y.dest.CNPJCPF);
    EXPECT_EQ(x.dest.idEstrangeiro, y.dest.idEstrangeiro);
    EXPECT_EQ(x.dest.IE, y.dest.IE);
    EXPECT_EQ(x.vNF, y.vNF);
    EXPECT_EQ(x.vICMS, y.vICMS);
    EXPECT_EQ(x.vST, y.vST);
    EXPECT_EQ(x.dhEntrega, y.dhEntrega);
    EXPECT_EQ(x.nDoc, y.nDoc);
    EXPECT_EQ(x.xNome, y.xNome);
    EXPECT_DOUBLE_EQ(x.latGPS, y.latGPS);
    EXPECT_DOUBLE_EQ(x.longGPS, y.longGPS);
    EXPECT_EQ(x.hashComprovante, y.hashComprovante);
    EXPECT_EQ(x.dhHashComprovante, y.dhHashComprovante);
    EXPECT_EQ(x.nProtEvento, y.nProtEvento);
    EXPECT_EQ(x.tpAutorizacao, y.tpAutorizacao);
    // An ASSERT, so that differing counts end this function before the loop asks for an entry that
    // does not exist.
    ASSERT_EQ(x.autXML().Count(), y.autXML().Count());
    for (int i = 0; i < x.autXML().Count(); ++i)
        EXPECT_EQ(KeepDigits(x.autXML().GetItem(i)->CNPJCPF), y.autXML().GetItem(i)->CNPJCPF);
}

} // namespace

TEST(EventoNFeAssinado, EveryTypeValidatesVerifiesAndComesBack)
{
    nfe::RegisterNFeEventTypeParser();
    TEventoNFe lote;
    lote.idLote = 20240115103000;
    for (const Tipo& t : Tipos()) {
        TInfEvento& ev = lote.Evento().New()->InfEvento;
        Preencher(ev, t.tipo, Chave("35", "11222333000181", t.modelo));
        if (t.doisAutXML) {
            ev.detEvento.autXML().New()->CNPJCPF = "529.982.247-25";
            ev.nSeqEvento = 2; // an Id of its own in the batch
        }
    }
    // Must come before signing and before any use of ev.id, because GerarXML sets the ids. The
    // alerts are printed if it fails.
    ASSERT_TRUE(lote.GerarXML()) << lote.Gerador.ListaDeAlertas.Text();

    std::vector<std::string> eventos;
    const std::string assinado = AssinarLote(lote.Gerador.ArquivoFormatoXML, eventos);
    // Guards the loop below, which uses one index for the signed events, the cases and the batch.
    ASSERT_EQ(eventos.size(), Tipos().size());

    Pasta pasta;
    std::string saida;
    const std::string arqLote = pasta.Escrever("lote.xml", assinado);
    EXPECT_TRUE(Rodar("xmllint --noout --nonet --schema " + Esquema("envEvento") + " " + arqLote, saida))
        << saida;

    for (size_t i = 0; i < eventos.size(); ++i) {
        const Tipo& t = Tipos()[i];
        SCOPED_TRACE(t.esquema);
        const TInfEvento& ev = lote.Evento().GetItem(static_cast<int>(i))->InfEvento;

        std::string det = Entre(eventos[i], "<detEvento", "</detEvento>");
        // Cut out of its event, detEvento loses the namespace it inherited, and the schema would
        // not recognise it. Position 10 is just after "<detEvento".
        det.insert(10, std::string(" xmlns=\"") + kNS + "\"");
        const std::string arqDet = pasta.Escrever("det" + std::to_string(i) + ".xml", det);
        if (!t.esquema.empty()) {
            EXPECT_TRUE(Rodar("xmllint --noout --nonet --schema " + Esquema(t.esquema) + " " + arqDet, saida))
                << saida << det;
        }

        const std::string arqEv = pasta.Escrever("ev" + std::to_string(i) + ".xml", eventos[i]);
        // Without a DTD, xmlsec1 cannot know that Id is an identifier, so the option names it;
        // otherwise the reference "#ID..." of the signature finds no element. The kit's CA serves
        // as the trust anchor for the signing certificate.
        EXPECT_TRUE(Rodar(std::string("xmlsec1 --verify --id-attr:Id ") + kNS + ":infEvento --trusted-pem " +
                              kitcertificados::Arquivo("ca.pem") + " " + arqEv,
                          saida))
            << saida;

        // Stored with its answer and loaded back.
        const std::string arqProc = pasta.Escrever(KeepDigits(ev.id) + "-procEventoNFe.xml",
                                                   ProcEvento(eventos[i], ev, static_cast<int>(i)));
        EXPECT_TRUE(
            Rodar("xmllint --noout --nonet --schema " + Esquema("procEventoNFe") + " " + arqProc, saida))
            << saida;
        // A new batch for each case, so that exactly one event is expected and item 0 is the one
        // just stored.
        TEventoNFe relido;
        ASSERT_TRUE(relido.LerXML(arqProc));
        ASSERT_EQ(relido.Evento().Count(), 1);
        const TInfEventoCollectionItem& item = *relido.Evento().GetItem(0);
        Comparar(ev, item.InfEvento);
        EXPECT_EQ(item.signature.URI, "#" + ev.id);
        // Removes the 13 characters of "<DigestValue>" and keeps the next 28, the base64 length of
        // a 20-byte digest, which cuts off the closing tag.
        EXPECT_EQ(item.signature.DigestValue,
                  Entre(eventos[i], "<DigestValue>", "</DigestValue>").substr(13).erase(28));
        EXPECT_FALSE(item.signature.SignatureValue.empty());
        EXPECT_FALSE(item.signature.X509Certificate.empty());
        const TRetInfEvento& r = item.RetInfEvento;
        EXPECT_EQ(r.cStat, 135);
        EXPECT_EQ(r.nProt, "1352400000999" + std::to_string(10 + i));
        // The expected time is the wall clock time as written, 10:31 with the offset -03:00 not
        // added or subtracted. The seconds follow ProcEvento's n % 10.
        EXPECT_EQ(r.dhRegEvento, EncodeDateTime(2024, 1, 15, 10, 31, static_cast<int>(i % 10)));
        EXPECT_EQ(r.CNPJDest, "52998224725");
        EXPECT_EQ(r.tpEvento, ev.tpEvento);
        // The answer is kept as its infEvento group alone, with an XML declaration in front,
        // whereas item.XML below holds the whole stored text.
        EXPECT_TRUE(r.XML.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><infEvento Id=")) << r.XML;
        EXPECT_NE(item.XML.find("<procEventoNFe"), std::string::npos);
    }
}
