#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <unistd.h>

#include "CFeCanc.h"
#include "CFeCancW.h"
#include "CFeTeste.h"
#include "ZURoException.h"
#include "ZURoText.h"

namespace fs = std::filesystem;

namespace
{

const std::string kChave = "35261211222333000181590000123450000420001248";
const std::string kChaveCanc = "35261211222333000181590000123450000430001250";

void PreencherPedido(TCFeCanc& c)
{
    c.Clear();
    c.infCFe.versao = 0.08;
    c.infCFe.chCanc = "CFe" + kChave;
    c.ide.CNPJ = "27181414000110";
    c.ide.signAC = "ASSINATURA-DO-APLICATIVO-COMERCIAL-DE-TESTE";
    c.ide.numeroCaixa = 1;
}

// The signed cancellation as the device returns it.
void PreencherResposta(TCFeCanc& c)
{
    PreencherPedido(c);
    c.infCFe.ID = kChaveCanc;
    c.infCFe.SetDataHoraEmissao(EncodeDateTime(2026, 12, 10, 15, 0, 1));
    c.ide.cUF = 35;
    c.ide.cNF = 42;
    c.ide.modelo = 59;
    c.ide.nserieSAT = 12345;
    c.ide.nCFe = 43;
    c.ide.SetDataHoraEmissao(EncodeDateTime(2026, 12, 10, 15, 0, 1));
    c.ide.cDV = 0;
    c.ide.assinaturaQRCODE = std::string(344, 'Q');
    c.Emit.CNPJ = "11222333000181";
    c.Emit.xNome = "Mercado Bom Preco Ltda";
    c.Emit.xFant = "Bom Preco";
    c.Emit.EnderEmit.xLgr = "Rua das Flores";
    c.Emit.EnderEmit.nro = "7";
    c.Emit.EnderEmit.xBairro = "Centro";
    c.Emit.EnderEmit.xMun = "Sao Paulo";
    c.Emit.EnderEmit.CEP = 1001000;
    c.Emit.IE = "111.111.111";
    c.Emit.IM = "123456";
    c.Dest.CNPJCPF = "12345678909";
    c.Total.vCFe = Money::Parse("149,23");
    c.InfAdic.obsFisco.New() = {"xCampo1", "Primeira"};
    c.InfAdic.obsFisco.New() = {"xCampo2", "Segunda"};
    c.signature.DigestValue = "ZGlnZXN0";
    c.signature.SignatureValue = "YXNzaW5hdHVyYQ==";
    c.signature.X509Certificate = "Y2VydGlmaWNhZG8=";
}

std::string nome(const xmlNode* n)
{
    return reinterpret_cast<const char*>(n->name);
}

// The names of the element children of every group, by group name.
void Filhos(const xmlNode* no, std::map<std::string, std::vector<std::string>>& grupos)
{
    std::vector<std::string> nomes;
    for (const xmlNode* f = no->children; f; f = f->next)
        if (f->type == XML_ELEMENT_NODE) {
            nomes.push_back(nome(f));
            if (nome(f) != "Signature")
                Filhos(f, grupos);
        }
    if (!nomes.empty())
        grupos[nome(no)] = nomes;
}

std::map<std::string, std::vector<std::string>> Estrutura(const std::string& xml)
{
    std::map<std::string, std::vector<std::string>> grupos;
    xmlDocPtr doc =
        xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "canc.xml", nullptr, XML_PARSE_NONET);
    if (!doc)
        return {{"erro", {"XML mal formado"}}};
    Filhos(xmlDocGetRootElement(doc), grupos);
    xmlFreeDoc(doc);
    return grupos;
}

bool Contem(const std::string& texto, const std::string& parte)
{
    return texto.find(parte) != std::string::npos;
}

} // namespace

TEST(CFeCanc, ApplicationRequestIsTheGoldenFile)
{
    TCFeCanc c;
    PreencherPedido(c);
    // Device values never reach the request.
    c.Emit.xNome = "Mercado";
    c.Total.vCFe = Money(10);
    c.Dest.CNPJCPF = "12345678909";
    EXPECT_EQ(c.GerarXML(true), LerArquivoTeste("cancelamento-aplicacao.xml"));
    EXPECT_EQ(c.XMLOriginal(), LerArquivoTeste("cancelamento-aplicacao.xml"));

    // Before layout 0.07 the request still names the buyer.
    c.infCFe.versao = 0.06;
    EXPECT_TRUE(Contem(c.GerarXML(true), "<dest><CPF>12345678909</CPF></dest>"));

    // The version is written with a point whatever the machine's locale.
    PreencherResposta(c);
    const std::string anterior = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "de_DE.UTF-8 locale not available";
    const std::locale global = std::locale::global(std::locale("de_DE.UTF-8"));
    const std::string completo = c.GerarXML(false);
    std::locale::global(global);
    std::setlocale(LC_ALL, anterior.c_str());
    EXPECT_TRUE(Contem(completo,
                       "<infCFe versao=\"0.08\"  Id=\"" + kChaveCanc + "\"  chCanc=\"CFe" + kChave + "\">"));
    EXPECT_TRUE(Contem(completo, "<vCFe>149.23</vCFe>"));
}

TEST(CFeCanc, CompleteDocumentFollowsTheWritersSteps)
{
    using Nomes = std::vector<std::string>;
    TCFeCanc c;
    PreencherResposta(c);
    const std::string xml = c.GerarXML(false);
    const auto grupos = Estrutura(xml);
    const std::map<std::string, Nomes> esperado = {
        {"CFeCanc", {"infCFe", "Signature"}},
        {"infCFe", {"dEmi", "hEmi", "ide", "emit", "dest", "total", "infAdic"}},
        {"ide",
         {"cUF", "cNF", "mod", "nserieSAT", "nCFe", "dEmi", "hEmi", "cDV", "CNPJ", "signAC",
          "assinaturaQRCODE", "numeroCaixa"}},
        {"emit", {"CNPJ", "xNome", "xFant", "enderEmit", "IE", "IM"}},
        {"enderEmit", {"xLgr", "nro", "xBairro", "xMun", "CEP"}},
        {"dest", {"CPF"}},
        {"total", {"vCFe"}},
        {"infAdic", {"obsFisco", "obsFisco"}},
        {"obsFisco", {"xTexto"}},
    };
    EXPECT_EQ(grupos, esperado);
    EXPECT_TRUE(Contem(xml, "<ide><cUF>35</cUF><cNF>000042</cNF><mod>59</mod><nserieSAT>000012345</nserieSAT>"
                            "<nCFe>000043</nCFe><dEmi>20261210</dEmi><hEmi>150001</hEmi><cDV>0</cDV>"))
        << xml;
    EXPECT_TRUE(Contem(xml, "<nro>007</nro>"));
    EXPECT_TRUE(Contem(xml, "<IE>111111111   </IE>"));
    EXPECT_TRUE(Contem(xml, "<obsFisco xCampo=\"xCampo1\"><xTexto>Primeira</xTexto></obsFisco>"));
    EXPECT_TRUE(Contem(xml, "<Reference URI=\"" + kChaveCanc + "\">"));

    // Optional parts empty: the required elements stay, as empty elements.
    TCFeCanc vazio;
    PreencherPedido(vazio);
    vazio.signature.Clear();
    const auto minimo = Estrutura(vazio.GerarXML(false));
    EXPECT_EQ(minimo.at("infCFe"), (Nomes{"ide", "emit", "dest", "total"}));
    EXPECT_EQ(minimo.at("ide"), (Nomes{"cUF", "cNF", "mod", "nserieSAT", "nCFe", "dEmi", "cDV", "CNPJ",
                                       "signAC", "assinaturaQRCODE", "numeroCaixa"}));
    EXPECT_EQ(minimo.at("emit"), (Nomes{"CNPJ", "xNome", "enderEmit", "IE"}));
    EXPECT_EQ(minimo.count("CFeCanc"), 1u);
    EXPECT_EQ(minimo.at("CFeCanc"), Nomes{"infCFe"});
}

TEST(CFeCanc, NumbersObservationsAndAlerts)
{
    TCFeCanc c;
    PreencherResposta(c);
    c.ide.numeroCaixa = 7;
    for (int i = 0; i < 9; ++i)
        c.InfAdic.obsFisco.New() = {"c" + std::to_string(i), "t"};
    TCFeCancW w(c);
    EXPECT_FALSE(w.GerarXml(false));
    const std::string& xml = w.Gerador.ArquivoFormatoXML;
    EXPECT_TRUE(Contem(xml, "<numeroCaixa>007</numeroCaixa>"));
    EXPECT_EQ(CountOccurrences(xml, "<obsFisco "), 11);
    EXPECT_TRUE(
        Contem(w.Gerador.ListaDeAlertas.Text(),
               "ID:Z03/obsFisco(Observações de interesse do fisco) - Número de ocorrências maior que o "
               "máximo permitido - Máximo 10."));
    EXPECT_EQ(w.ObterNomeArquivo(), kChaveCanc + "-can-cfe.xml");
}

TEST(CFeCanc, AnswerReadsBackAndIsSavedAsReceived)
{
    TCFeCanc original;
    PreencherResposta(original);
    const std::string xml = original.GerarXML(false);

    TCFeCanc lido;
    lido.SetXMLString(xml);
    EXPECT_EQ(lido.infCFe.ID, kChaveCanc);
    EXPECT_EQ(lido.infCFe.chCanc, "CFe" + kChave);
    EXPECT_EQ(lido.ide.nCFe, 43);
    EXPECT_EQ(lido.Emit.IE, "111111111");
    EXPECT_EQ(lido.Total.vCFe, Money::Parse("149,23"));
    EXPECT_EQ(lido.InfAdic.obsFisco.Count(), 2);
    EXPECT_EQ(lido.signature.URI, kChaveCanc);
    TCFeCancW escritor(lido);
    escritor.GerarXml(false);
    EXPECT_EQ(escritor.Gerador.ArquivoFormatoXML, xml);

    // A device answer with an Id prefixed by "CFe", laid out its own way, is kept byte for byte.
    const std::string resposta = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<CFeCanc><infCFe Id=\"CFe" +
                                 kChaveCanc + "\" versao=\"0.08\" chCanc=\"CFe" + kChave +
                                 "\">\n  <ide><nCFe>000043</nCFe></ide>\n</infCFe></CFeCanc>";
    TCFeCanc c;
    c.SetXMLString(resposta);
    EXPECT_EQ(c.infCFe.ID, kChaveCanc);
    EXPECT_EQ(TCFeCancW(c).ObterNomeArquivo(), kChaveCanc + "-can-cfe.xml");

    const fs::path pasta = fs::temp_directory_path() / ("cfecanc-" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    const std::string arquivo = (pasta / ("ADC" + kChaveCanc + ".xml")).string();
    EXPECT_TRUE(c.SaveToFile(arquivo));
    EXPECT_EQ(LerArquivoDe(arquivo), resposta);

    TCFeCanc doArquivo;
    EXPECT_TRUE(doArquivo.LoadFromFile(arquivo));
    EXPECT_EQ(doArquivo.NomeArquivo, arquivo);
    EXPECT_EQ(doArquivo.ide.nCFe, 43);
    EXPECT_TRUE(doArquivo.SaveToFile(arquivo));
    EXPECT_EQ(LerArquivoDe(arquivo), resposta);

    // A file without a UTF-8 declaration is Windows-1252.
    {
        std::ofstream f(arquivo, std::ios::binary);
        f << "<CFeCanc><infCFe><infAdic><obsFisco xCampo=\"a\"><xTexto>Observa\xE7\xE3o</xTexto></obsFisco>"
             "</infAdic></infCFe></CFeCanc>";
    }
    doArquivo.LoadFromFile(arquivo);
    ASSERT_EQ(doArquivo.InfAdic.obsFisco.Count(), 1);
    EXPECT_EQ(doArquivo.InfAdic.obsFisco.Items(0).xTexto, "Observação");
    fs::remove_all(pasta);
}

TEST(CFeCanc, AccentedTextIsRealUTF8)
{
    TCFeCanc c;
    PreencherResposta(c);
    c.RetirarAcentos = false;
    c.InfAdic.obsFisco.Items(0).xTexto = "Cancelamento a pedido do cliente: devolução";
    const std::string xml = c.GerarXML(false);
    EXPECT_TRUE(Contem(xml, "devolução"));

    const fs::path arquivo =
        fs::temp_directory_path() / ("cfecanc-utf8-" + std::to_string(::getpid()) + ".xml");
    std::ofstream(arquivo, std::ios::binary) << xml;
    const std::string comando = "xmllint --noout '" + arquivo.string() + "' 2>&1";
    FILE* saida = ::popen(comando.c_str(), "r");
    ASSERT_NE(saida, nullptr);
    std::string mensagens;
    char linha[512];
    while (std::fgets(linha, sizeof linha, saida))
        mensagens += linha;
    EXPECT_EQ(::pclose(saida), 0) << mensagens;
    EXPECT_EQ(mensagens, "");
    fs::remove(arquivo);
}

TEST(CFeCanc, GarbageGivesClearedValues)
{
    TCFeCanc c;
    PreencherResposta(c);
    c.SetXMLString("isto nao e XML <total> <infCFe");
    EXPECT_TRUE(c.infCFe.ID.empty());
    EXPECT_TRUE(c.ide.CNPJ.empty());
    EXPECT_EQ(c.Total.vCFe, Money());
    EXPECT_EQ(c.InfAdic.obsFisco.Count(), 0);
    EXPECT_TRUE(c.signature.DigestValue.empty());

    // A malformed date raises and leaves the document as it was.
    PreencherResposta(c);
    const std::string xml = c.GerarXML(false);
    EXPECT_THROW(c.SetXMLString(FastReplace(xml, "<hEmi>150001</hEmi>", "<hEmi>256001</hEmi>")),
                 EConvertError);
    EXPECT_EQ(c.XMLOriginal(), xml);
    EXPECT_EQ(c.ide.nCFe, 43);

    TLoteCFeCancCollection lote;
    EXPECT_EQ(lote.New().ide.numeroCaixa, 0);
    EXPECT_EQ(lote.Count(), 1);
}

TEST(CFeCanc, EmissionDateAndTimeSurviveRereading)
{
    // Dates far from 1899-12-30 (before it, too) keep their last second when read and written again.
    const struct {
        const char* data;
        const char* hora;
    } casos[] = {{"20240131", "235959"}, {"18991229", "235959"}, {"18991231", "000001"},
                 {"18000101", "120000"}, {"00010101", "235959"}, {"99991231", "235959"}};
    for (const auto& caso : casos) {
        TCFeCanc c;
        PreencherResposta(c);
        const std::string original = c.GerarXML(false);
        std::string xml = original;
        for (const char* tag : {"dEmi", "hEmi"}) {
            const std::string abre = std::string("<") + tag + ">";
            for (size_t p = xml.find(abre); p != std::string::npos; p = xml.find(abre, p + 1)) {
                const size_t fim = xml.find('<', p + abre.size());
                xml.replace(p + abre.size(), fim - p - abre.size(), tag[0] == 'd' ? caso.data : caso.hora);
            }
        }
        std::string texto = xml;
        for (int passo = 0; passo < 3; ++passo) {
            TCFeCanc lido;
            lido.SetXMLString(texto);
            texto = lido.GerarXML(false);
        }
        EXPECT_TRUE(Contem(texto, std::string("<dEmi>") + caso.data + "</dEmi>")) << caso.data;
        EXPECT_TRUE(Contem(texto, std::string("<hEmi>") + caso.hora + "</hEmi>")) << caso.data << texto;
    }
}

// A cancellation cut anywhere once its infCFe has opened is refused with the closing tag it lacks,
// and the document stays as it was.
// Start tags with white space after the name and around an attribute's "=", and comments,
// instructions and CDATA sections holding tags, read as the document without them.
TEST(CFeCanc, StartTagsAndCommentsReadAsWithout)
{
    TCFeCanc c;
    PreencherResposta(c);
    const std::string valido = c.GerarXML(false);
    const struct {
        const char* antes;
        const char* escrito;
    } formas[] = {
        {" Id=\"", " Id = \""},
        {" chCanc=\"", "\n chCanc\r\n=\t'"},
        {" versao=\"", " versao =\""},
        {"<obsFisco xCampo=\"", "<obsFisco\txCampo = \""},
        {"<Reference URI", "<Reference\n URI "},
        {"<ide>", "<!-- <infCFe Id=\"CFe1\"><ide><nCFe>1</nCFe></ide></infCFe> --><ide>"},
        {"<total>", "<?x <total><vCFe>1.00</vCFe></total> ?><total>"},
        {"<infAdic>", "<![CDATA[</infCFe></CFeCanc>]]><infAdic>"},
        {"<obsFisco ", "<!-- <obsFisco xCampo=\"X\"><xTexto>X</xTexto></obsFisco> --><obsFisco "},
    };
    for (const auto& f : formas) {
        std::string texto = valido;
        const size_t at = texto.find(f.antes);
        ASSERT_NE(at, std::string::npos) << f.antes;
        texto.replace(at, std::string_view(f.antes).size(), f.escrito);
        if (std::string_view(f.escrito).find('\'') != std::string_view::npos)
            texto.replace(texto.find('"', texto.find("chCanc")), 1, "'");
        TCFeCanc lido;
        lido.SetXMLString(texto);
        TCFeCancW escritor(lido);
        escritor.GerarXml(false);
        EXPECT_EQ(escritor.Gerador.ArquivoFormatoXML, valido) << f.escrito;
    }
}

TEST(CFeCanc, DocumentCutShortIsRefused)
{
    TCFeCanc c;
    PreencherResposta(c);
    const std::string valido = c.GerarXML(false);
    c.SetXMLString(valido);
    const size_t abreInf = valido.find("<infCFe ");
    const size_t fechaInf = valido.find("</infCFe>");
    const size_t fim = valido.rfind("</CFeCanc>") + 10;
    ASSERT_NE(fechaInf, std::string::npos);
    for (size_t n = abreInf + 8; n < fim; ++n) {
        try {
            c.SetXMLString(valido.substr(0, n));
            ADD_FAILURE() << "read cut at " << n;
        } catch (const EZURoException& e) {
            EXPECT_STREQ(e.what(), n >= fechaInf + 9 ? "XML incompleto: falta </CFeCanc>"
                                                     : "XML incompleto: falta </infCFe>")
                << n;
        }
        EXPECT_EQ(c.XMLOriginal(), valido);
        EXPECT_EQ(c.ide.nCFe, 43);
    }
    // The same with white space before each end tag's '>' reads as written without it.
    TCFeCanc lido;
    lido.SetXMLString(std::regex_replace(valido, std::regex("</([^>]+)>"), "</$1\n>"));
    TCFeCancW escritor(lido);
    escritor.GerarXml(false);
    EXPECT_EQ(escritor.Gerador.ArquivoFormatoXML, valido);
}
