// Document data that carries printer commands (ESC p the drawer, GS V the cut, ESC @ the init,
// DLE DC4 the real-time drawer pulse, BEL) printed on every ESC/POS receipt, read back through the
// emulator's decoder: the paper shows the data as text and only the layout's own commands.
// Also through the readers (numeric character references in the XML) and recibo, and the CF-e
// keys that are not 44 digits.

#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include "Bancada.h"
#include "PdfTeste.h"
#include "ReciboFixtures.h"
#include "ZURoSATErro.h"
#include "ZURoSATExtratoESCPOS.h"
#include "fisNotasFiscais.h"
#include "satTestDocs.h"

using namespace nfe;
using recibotest::Bancada;
using recibotest::Decodificar;
using recibotest::Eventos;

namespace
{

// A product name followed by ESC p 0 25 "ú" (drawer), GS V 0 (cut), ESC @ (init), DLE DC4 1 1 1
// (real-time drawer pulse) and BEL.
const std::string kHostil =
    "ARROZ TIPO 1 5KG\x1bp0\x19\xC3\xBA\x1dV0\x1b@\x10\x14\x01\x01\x01\x07";
// The same as numeric character references in an XML text.
const std::string kHostilXml = "ARROZ TIPO 1 5KG&#27;p0&#25;&#250;&#29;V0&#27;@&#16;&#20;&#1;&#1;&#1;&#7;";

// The kind of each event ("[REGIAO" of "[REGIAO esquerda=0 ...]"): heights and contents follow
// the text, the commands do not.
std::vector<std::string> Tipos(const std::vector<std::string>& eventos)
{
    std::vector<std::string> r;
    for (const std::string& e : eventos)
        r.push_back(e.substr(0, e.find_first_of(" ]")));
    return r;
}

int Contar(const std::vector<std::string>& eventos, const std::string& inicio)
{
    int n = 0;
    for (const std::string& e : eventos)
        n += e.rfind(inicio, 0) == 0 ? 1 : 0;
    return n;
}

// No command from data: no drawer (ESC p or DLE DC4), no other real-time command, no beep, the
// layout's one cut and its own initialisations (inits), and the same commands as the clean print.
void ConferirSoOLayoutComanda(const Bytes& impresso, const Bytes& limpo, int inits)
{
    const auto eventos = Eventos(impresso);
    ASSERT_FALSE(eventos.empty());
    const std::string t = Decodificar(impresso);
    EXPECT_EQ(Contar(eventos, "[GAVETA"), 0) << t;
    EXPECT_EQ(Contar(eventos, "[DESLIGAR") + Contar(eventos, "[TEMPO REAL") +
                  Contar(eventos, "[STATUS TEMPO REAL") + Contar(eventos, "[LIMPA BUFFER"),
              0)
        << t;
    EXPECT_EQ(Contar(eventos, "[BEEP"), 0) << t;
    EXPECT_EQ(Contar(eventos, "[CORTE"), 1) << t;
    EXPECT_EQ(Contar(eventos, "[INICIALIZA]"), inits) << t;
    EXPECT_EQ(Tipos(eventos), Tipos(Eventos(limpo))) << t;
    // The data printed, as text.
    EXPECT_NE(t.find("ARROZ TIPO 1"), std::string::npos) << t;
}

enum class Recibo { Danfce, DanfceDuasColunas, Resumido, Cancelado, Inutilizacao, Extrato, ExtratoResumido,
                    ExtratoCancelamento, Extrato42 };

struct Caso {
    const char* nome;
    Recibo recibo;
    // Puts the text into the field of the NFC-e, its event or voiding answer, or of the CF-e.
    std::function<void(TNFe&, Bancada&, const std::string&)> nfce;
    std::function<void(TCFe&, const std::string&)> cfe;
};

void PrintTo(const Caso& caso, std::ostream* os)
{
    *os << caso.nome;
}

bool EhCFe(Recibo r)
{
    return r == Recibo::Extrato || r == Recibo::ExtratoResumido || r == Recibo::ExtratoCancelamento ||
           r == Recibo::Extrato42;
}

// The receipt's bytes with the text in the field of the row.
Bytes Imprimir(const Caso& caso, const std::string& texto)
{
    Bancada b(caso.recibo == Recibo::Extrato42 ? 42 : 48);
    if (EhCFe(caso.recibo)) {
        TCFe venda;
        TCFeCanc canc;
        sat::testdocs::VendaProducao(venda);
        sat::testdocs::CancelamentoProducao(canc);
        caso.cfe(venda, texto);
        TZURoSATExtratoESCPOS extrato;
        extrato.SetPosPrinter(&b.impressora);
        if (caso.recibo == Recibo::ExtratoResumido)
            extrato.ImprimirExtratoResumido(&venda);
        else if (caso.recibo == Recibo::ExtratoCancelamento)
            extrato.ImprimirExtratoCancelamento(&venda, &canc);
        else
            extrato.ImprimirExtrato(&venda);
        b.impressora.Desativar();
        return b.Bytes();
    }
    TNFe& nfe = b.componente.NotasFiscais().Add().NFe;
    recibos::VendaAutorizada(nfe);
    recibos::Cancelamento(b.componente.EventoNFe(), nfe);
    recibos::Inutilizacao(b.componente.InutNFe().RetInutNFe);
    caso.nfce(nfe, b, texto);
    const bool duasColunas = caso.recibo == Recibo::DanfceDuasColunas;
    b.danfe.SetImprimeLogoLateral(duasColunas);
    b.danfe.SetImprimeQRCodeLateral(duasColunas);
    switch (caso.recibo) {
    case Recibo::Resumido:
        b.danfe.ImprimirDANFEResumido();
        break;
    case Recibo::Cancelado:
        b.danfe.ImprimirDANFECancelado();
        break;
    case Recibo::Inutilizacao:
        b.impressora.Ativar(); // the voiding receipt leaves the port to its caller
        b.danfe.ImprimirINUTILIZACAO();
        break;
    default:
        b.danfe.ImprimirDANFE();
        break;
    }
    b.impressora.Desativar();
    return b.Bytes();
}

void ProdutoNFCe(TNFe& nfe, Bancada&, const std::string& t)
{
    nfe.Det.Items(0)->Prod.xProd = t;
}
void EmitenteNFCe(TNFe& nfe, Bancada&, const std::string& t)
{
    nfe.Emit.xNome = t;
}
void InfCplNFCe(TNFe& nfe, Bancada&, const std::string& t)
{
    nfe.InfAdic.infCpl = t;
}
void MotivoEvento(TNFe&, Bancada& b, const std::string& t)
{
    b.componente.EventoNFe().Evento().GetItem(0)->RetInfEvento.xMotivo = t;
}
void JustificativaEvento(TNFe&, Bancada& b, const std::string& t)
{
    b.componente.EventoNFe().Evento().GetItem(0)->InfEvento.detEvento.xJust = t;
}
void MotivoInutilizacao(TNFe&, Bancada& b, const std::string& t)
{
    b.componente.InutNFe().RetInutNFe.xMotivo = t;
}
void JustificativaInutilizacao(TNFe&, Bancada& b, const std::string& t)
{
    b.componente.InutNFe().RetInutNFe.xJust = t;
}
void ProdutoCFe(TCFe& c, const std::string& t)
{
    c.Det.Items(0).Prod.xProd = t;
}
void EmitenteCFe(TCFe& c, const std::string& t)
{
    c.Emit.xNome = t;
}
void InfCplCFe(TCFe& c, const std::string& t)
{
    c.InfAdic.infCpl = t;
}
void ConsumidorCFe(TCFe& c, const std::string& t)
{
    c.Dest.xNome = t;
}

const Caso kCasos[] = {
    {"DanfceProduto", Recibo::Danfce, ProdutoNFCe, {}},
    {"DanfceEmitente", Recibo::Danfce, EmitenteNFCe, {}},
    {"DanfceInfCpl", Recibo::Danfce, InfCplNFCe, {}},
    {"DanfceDuasColunasEmitente", Recibo::DanfceDuasColunas, EmitenteNFCe, {}},
    {"DanfceDuasColunasProduto", Recibo::DanfceDuasColunas, ProdutoNFCe, {}},
    {"ResumidoEmitente", Recibo::Resumido, EmitenteNFCe, {}},
    {"ResumidoInfCpl", Recibo::Resumido, InfCplNFCe, {}},
    {"CanceladoEmitente", Recibo::Cancelado, EmitenteNFCe, {}},
    {"CanceladoMotivo", Recibo::Cancelado, MotivoEvento, {}},
    {"CanceladoJustificativa", Recibo::Cancelado, JustificativaEvento, {}},
    {"InutilizacaoEmitente", Recibo::Inutilizacao, EmitenteNFCe, {}},
    {"InutilizacaoMotivo", Recibo::Inutilizacao, MotivoInutilizacao, {}},
    {"InutilizacaoJustificativa", Recibo::Inutilizacao, JustificativaInutilizacao, {}},
    {"ExtratoProduto", Recibo::Extrato, {}, ProdutoCFe},
    {"ExtratoEmitente", Recibo::Extrato, {}, EmitenteCFe},
    {"ExtratoInfCpl", Recibo::Extrato, {}, InfCplCFe},
    {"ExtratoConsumidor", Recibo::Extrato, {}, ConsumidorCFe},
    {"Extrato42Consumidor", Recibo::Extrato42, {}, ConsumidorCFe},
    {"Extrato42Emitente", Recibo::Extrato42, {}, EmitenteCFe},
    {"ExtratoResumidoInfCpl", Recibo::ExtratoResumido, {}, InfCplCFe},
    {"ExtratoCancelamentoEmitente", Recibo::ExtratoCancelamento, {}, EmitenteCFe},
};

class ReciboDadosHostis : public ::testing::TestWithParam<Caso>
{
};

TEST_P(ReciboDadosHostis, OnlyTheLayoutCommandsThePrinter)
{
    const Caso& caso = GetParam();
    // The layout's own initialisations: the header's "</zera>", and on the extrato also the
    // "</reset>" after the cut.
    ConferirSoOLayoutComanda(Imprimir(caso, kHostil), Imprimir(caso, "ARROZ TIPO 1 5KG"),
                             EhCFe(caso.recibo) ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Casos, ReciboDadosHostis, ::testing::ValuesIn(kCasos),
                         [](const ::testing::TestParamInfo<Caso>& i) { return std::string(i.param.nome); });

// A line of free text with raw control bytes: its tags print, its raw bytes do not command.
TEST(ReciboDadosHostisTexto, FreeTextTagsWorkRawBytesDoNot)
{
    Bancada b;
    b.impressora.Ativar();
    b.danfe.ImprimirRelatorio({"<n>FECHAMENTO</n>", "ARROZ TIPO 1\x1bp0\x19\x19\x1b@\x10\x14\x01\x00\x01"});
    b.impressora.Desativar();
    const auto eventos = Eventos(b.Bytes());
    EXPECT_EQ(Contar(eventos, "[GAVETA"), 0);
    EXPECT_EQ(Contar(eventos, "[INICIALIZA]"), 1);
    EXPECT_EQ(Contar(eventos, "[CORTE"), 1);
    const std::string t = Decodificar(b.Bytes());
    EXPECT_NE(t.find("{N}FECHAMENTO{/N}"), std::string::npos) << t;
    EXPECT_NE(t.find("ARROZ TIPO 1 p0"), std::string::npos) << t;
}

// The text of the file with the first occurrence of `de` replaced.
std::string Trocar(std::string texto, const std::string& de, const std::string& para)
{
    const size_t p = texto.find(de);
    EXPECT_NE(p, std::string::npos) << de;
    if (p != std::string::npos)
        texto.replace(p, de.size(), para);
    return texto;
}

// recibo run with the arguments (paths quoted by the caller): what it wrote on its output and its
// errors, its exit code in rc (-1 when it did not exit).
std::string ExecutarRecibo(const std::string& argumentos, int& rc)
{
    return recibotest::Executar(pdftest::Aspas(std::string(PDV_BINARY_DIR) + "/bin/recibo") + " " + argumentos, rc);
}

TEST(ReciboDadosHostisXml, NumericReferencesInAnNFCeProductPrintAsText)
{
    TZURoNFe origem;
    TNFe& nfe = origem.NotasFiscais().Add().NFe;
    recibos::VendaAutorizada(nfe);
    const std::string xml = origem.NotasFiscais().Items(0).GerarXML();
    const std::string hostil = Trocar(xml, "<xProd>ARROZ TIPO 1 5KG", "<xProd>" + kHostilXml);

    Bancada limpo, b;
    for (Bancada* x : {&limpo, &b}) {
        x->componente.NotasFiscais().LoadFromString(x == &b ? hostil : xml);
        ASSERT_EQ(x->componente.NotasFiscais().Count(), 1);
        x->danfe.ImprimirDANFE();
        x->impressora.Desativar();
    }
    // The reader decoded the references: the control bytes reached the document...
    EXPECT_NE(b.componente.NotasFiscais().Items(0).NFe.Det.Items(0)->Prod.xProd.find("\x1bp0"),
              std::string::npos);
    // ...and none of them the printer as a command.
    ConferirSoOLayoutComanda(b.Bytes(), limpo.Bytes(), 1);
}

TEST(ReciboDadosHostisXml, NumericReferencesInACFeProductPrintAsTextThroughRecibo)
{
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    const std::string xml = venda.GerarXML(false);
    devtest::TempDir pasta;
    std::ofstream(pasta.File("limpo.xml"), std::ios::binary) << xml;
    std::ofstream(pasta.File("hostil.xml"), std::ios::binary)
        << Trocar(xml, "<xProd>Gasolina comum", "<xProd>" + kHostilXml);
    int rc = -1;
    for (const char* nome : {"limpo", "hostil"}) {
        const std::string saida =
            ExecutarRecibo("extrato --xml " + pdftest::Aspas(pasta.File(std::string(nome) + ".xml")) +
                               " --porta " + pdftest::Aspas("FILE:" + pasta.File(std::string(nome) + ".prn")),
                           rc);
        ASSERT_EQ(rc, 0) << nome << ": " << saida;
    }
    ConferirSoOLayoutComanda(devtest::ReadFile(pasta.File("hostil.prn")), devtest::ReadFile(pasta.File("limpo.prn")),
                             2);
}

// recibo's extrato of a CF-e text (written to venda.xml in pasta): its output and its exit code in
// rc, and the printer's bytes.
std::pair<std::string, std::string> ImprimirExtrato(devtest::TempDir& pasta, const std::string& texto,
                                                    int& rc)
{
    std::ofstream(pasta.File("venda.xml"), std::ios::binary | std::ios::trunc) << texto;
    std::ofstream(pasta.File("x.prn"), std::ios::binary | std::ios::trunc);
    const std::string saida = ExecutarRecibo("extrato --xml " + pdftest::Aspas(pasta.File("venda.xml")) +
                                                 " --porta " + pdftest::Aspas("FILE:" + pasta.File("x.prn")),
                                             rc);
    return std::make_pair(saida, devtest::ReadFile(pasta.File("x.prn")));
}

// A part of a document and how it is written instead.
struct TForma {
    const char* antes;
    const char* escrito;
};

// The extrato of the CF-e with each form written in it, alone, is byte for byte that of the CF-e.
void MesmoExtratoQueOOriginal(devtest::TempDir& pasta, const std::string& xml,
                              const std::vector<TForma>& formas)
{
    int rc = -1;
    const auto [saida, esperado] = ImprimirExtrato(pasta, xml, rc);
    ASSERT_EQ(rc, 0) << saida;
    ASSERT_FALSE(esperado.empty());
    for (const TForma& f : formas) {
        SCOPED_TRACE(f.escrito);
        std::string texto = xml;
        const size_t at = texto.find(f.antes);
        ASSERT_NE(at, std::string::npos);
        texto.replace(at, std::string_view(f.antes).size(), f.escrito);
        const auto [s, impresso] = ImprimirExtrato(pasta, texto, rc);
        EXPECT_EQ(rc, 0) << s;
        EXPECT_EQ(impresso, esperado);
    }
}

// White space before an end tag's '>' is XML: recibo prints the extrato of a CF-e with one end tag
// written so exactly as that of the same CF-e without it; a CF-e cut at half its length is refused
// with the closing tag it lacks, nothing printed.
TEST(ReciboDadosHostisXml, CFeEndTagsWithWhiteSpacePrintTheSameExtrato)
{
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    const std::string xml = venda.GerarXML(false);
    devtest::TempDir pasta;
    MesmoExtratoQueOOriginal(pasta, xml,
                             {{"</det>", "</det >"},
                              {"</emit>", "</emit >"},
                              {"</total>", "</total >"},
                              {"</infCFe>", "</infCFe\n>"}});

    int rc = -1;
    const auto [s, impresso] = ImprimirExtrato(pasta, xml.substr(0, xml.size() / 2), rc);
    EXPECT_EQ(rc, 1) << s;
    EXPECT_EQ(s, "XML incompleto: falta </infCFe>\n");
    EXPECT_EQ(impresso, "");
}

// The same for start tags (white space after the name and around "=", either quote) and for
// comments, instructions and CDATA sections holding an item: no item is lost or added under the
// total; and the DANFCe of an NFC-e whose Id is written with blanks around "=" is that of the NFC-e.
TEST(ReciboDadosHostisXml, StartTagsAndCommentsPrintTheSameExtratoAndDanfce)
{
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    const std::string xml = venda.GerarXML(false);
    ASSERT_NE(xml.find("<det nItem=\"2\">"), std::string::npos);
    devtest::TempDir pasta;
    MesmoExtratoQueOOriginal(
        pasta, xml,
        {{"<det nItem=\"1\">", "<det  nItem=\"1\">"},
         {"<det nItem=\"1\">", "<det\nnItem=\"1\">"},
         {"<det nItem=\"2\">", "<det nItem = \"2\">"},
         {" Id=\"", " Id = \""},
         {" versao=\"", " versao\n=\t\""},
         {"<total>",
          "<?nota <det nItem=\"9\"><prod><xProd>PI</xProd><vItem>5.00</vItem></prod></det> ?><total>"},
         {"<total>",
          "<!-- <det nItem=\"9\"><prod><xProd>C</xProd><vItem>5.00</vItem></prod></det> --><total>"},
         {"<total>",
          "<![CDATA[<det nItem=\"9\"><prod><xProd>D</xProd><vItem>5.00</vItem></prod></det>]]><total>"}});

    TZURoNFe origem;
    recibos::VendaAutorizada(origem.NotasFiscais().Add().NFe);
    const std::string nfce = origem.NotasFiscais().Items(0).GerarXML();
    const std::string porta = " --porta " + pdftest::Aspas("FILE:" + pasta.File("x.prn"));
    std::string esperado;
    for (const std::string& texto : {nfce, Trocar(nfce, " Id=\"NFe", " Id = \"NFe")}) {
        std::ofstream(pasta.File("nfce.xml"), std::ios::binary | std::ios::trunc) << texto;
        std::ofstream(pasta.File("x.prn"), std::ios::binary | std::ios::trunc);
        int rc = -1;
        const std::string saida =
            ExecutarRecibo("danfce --xml " + pdftest::Aspas(pasta.File("nfce.xml")) + porta, rc);
        EXPECT_EQ(rc, 0) << saida;
        const std::string impresso = devtest::ReadFile(pasta.File("x.prn"));
        EXPECT_FALSE(impresso.empty());
        if (esperado.empty())
            esperado = impresso;
        EXPECT_EQ(impresso, esperado);
    }
}

// A CF-e whose Id is not "CFe" and the 44 digits of its key: refused before anything is printed,
// by the extrato and by recibo (exit 1, the message); the reader still reads such an Id.
TEST(ReciboDadosHostisXml, ACFeKeyThatIsNot44DigitsIsRefused)
{
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    const std::string chave = venda.infCFe.ID;
    ASSERT_EQ(chave.size(), 44u);
    const std::string xml = venda.GerarXML(false);
    const std::string id = "Id=\"CFe" + chave + "\"";
    struct CasoId {
        const char* nome;
        std::string id;
        std::string lido; // infCFe.ID as the reader keeps it
    };
    const CasoId casos[] = {
        {"74 digitos", "Id=\"CFe" + chave + std::string(30, '7') + "\"", chave + std::string(30, '7')},
        {"gaveta", "Id=\"CFe" + chave + "&lt;/abre_gaveta&gt;\"", chave + "</ABRE_GAVETA>"},
        {"43 digitos", "Id=\"CFe" + chave.substr(1) + "\"", chave.substr(1)},
    };
    devtest::TempDir pasta;
    for (const CasoId& c : casos) {
        SCOPED_TRACE(c.nome);
        TCFe lido;
        lido.SetAsXMLString(Trocar(xml, id, c.id));
        EXPECT_EQ(lido.infCFe.ID, c.lido);

        Bancada b;
        TZURoSATExtratoESCPOS extrato;
        extrato.SetPosPrinter(&b.impressora);
        for (const auto& imprimir : std::vector<std::function<void()>>{
                 [&] { extrato.ImprimirExtrato(&lido); }, [&] { extrato.ImprimirExtratoResumido(&lido); },
                 [&] { extrato.GerarImpressaoFiscalMFe(&lido); }}) {
            try {
                imprimir();
                ADD_FAILURE() << "printed";
            } catch (const EZURoSATErro& e) {
                EXPECT_STREQ(e.what(),
                             "Chave de acesso do CF-e inválida: o Id deve ser \"CFe\" seguido dos 44 dígitos da chave");
            }
        }
        EXPECT_EQ(b.impressora.Buffer().Count(), 0u);
        EXPECT_TRUE(b.Buffer().empty());

        const std::string arquivo = pasta.File("venda.xml");
        std::ofstream(arquivo, std::ios::binary | std::ios::trunc) << Trocar(xml, id, c.id);
        int rc = -1;
        const std::string saida = ExecutarRecibo("extrato --xml " + pdftest::Aspas(arquivo) + " --porta " +
                                                     pdftest::Aspas("FILE:" + pasta.File("x.prn")),
                                                 rc);
        EXPECT_EQ(rc, 1) << saida;
        EXPECT_NE(saida.find("Chave de acesso do CF-e inválida"), std::string::npos) << saida;
        EXPECT_EQ(Contar(Eventos(devtest::ReadFile(pasta.File("x.prn"))), "[GAVETA"), 0);
    }

    // The cancellation's own key is held to the same rule.
    TCFeCanc canc;
    sat::testdocs::CancelamentoProducao(canc);
    canc.infCFe.ID += "1";
    Bancada b;
    TZURoSATExtratoESCPOS extrato;
    extrato.SetPosPrinter(&b.impressora);
    try {
        extrato.ImprimirExtratoCancelamento(&venda, &canc);
        ADD_FAILURE() << "printed";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(),
                     "Chave de acesso do cancelamento inválida: o Id deve ser \"CFe\" seguido dos 44 dígitos da chave");
    }
    EXPECT_TRUE(b.Buffer().empty());
}

TEST(ReciboDadosHostisXml, ReciboRefusesACancellationOfAnotherSaleAndAFileWithoutDocument)
{
    TCFe venda;
    TCFeCanc canc;
    sat::testdocs::VendaProducao(venda);
    sat::testdocs::CancelamentoProducao(canc);
    devtest::TempDir pasta;
    const std::string porta = " --porta " + pdftest::Aspas("FILE:" + pasta.File("x.prn"));
    std::ofstream(pasta.File("venda.xml"), std::ios::binary) << venda.GerarXML(false);
    const std::string outra = "35261211222333000181599000040190099990000017";
    canc.infCFe.chCanc = "CFe" + outra;
    std::ofstream(pasta.File("canc.xml"), std::ios::binary) << canc.GerarXML(false);
    int rc = -1;
    std::string saida =
        ExecutarRecibo("extrato-cancelamento --xml " + pdftest::Aspas(pasta.File("venda.xml")) + " --canc " +
                           pdftest::Aspas(pasta.File("canc.xml")) + porta,
                       rc);
    EXPECT_EQ(rc, 1) << saida;
    EXPECT_NE(saida.find("O cancelamento é de outra venda: chCanc CFe" + outra + ", chave da venda CFe" +
                         venda.infCFe.ID),
              std::string::npos)
        << saida;
    EXPECT_FALSE(std::ifstream(pasta.File("x.prn")).good());

    // The same cancellation of this sale prints.
    canc.infCFe.chCanc = "CFe" + venda.infCFe.ID;
    std::ofstream(pasta.File("canc.xml"), std::ios::binary | std::ios::trunc) << canc.GerarXML(false);
    saida = ExecutarRecibo("extrato-cancelamento --xml " + pdftest::Aspas(pasta.File("venda.xml")) +
                               " --canc " + pdftest::Aspas(pasta.File("canc.xml")) + porta,
                           rc);
    EXPECT_EQ(rc, 0) << saida;

    // Files that hold no NFC-e: empty, an empty list, a document cut before its first item.
    TZURoNFe origem;
    recibos::VendaAutorizada(origem.NotasFiscais().Add().NFe);
    const std::string xml = origem.NotasFiscais().Items(0).GerarXML();
    const std::string cortado = xml.substr(0, xml.find("<det "));
    std::ofstream(pasta.File("vazio.xml"), std::ios::binary);
    std::ofstream(pasta.File("lista.xml"), std::ios::binary) << "<nfeProc versao=\"4.00\"></nfeProc>";
    std::ofstream(pasta.File("cortado.xml"), std::ios::binary) << cortado;
    // (The reader may refuse the cut one itself, with a message of its own.)
    const auto clara = [](const std::string& s) {
        return s.find("O arquivo não traz uma NFC-e") != std::string::npos ||
               s.find("XML incompleto") != std::string::npos;
    };
    for (const char* arquivo : {"vazio.xml", "lista.xml", "cortado.xml"}) {
        for (const std::string& recibo :
             {"danfce" + porta, "resumido" + porta, "danfce --pdf " + pdftest::Aspas(pasta.File("x.pdf")),
              "cancelado --pdf " + pdftest::Aspas(pasta.File("x.pdf"))}) {
            SCOPED_TRACE(std::string(arquivo) + " " + recibo);
            saida = ExecutarRecibo(recibo + " --xml " + pdftest::Aspas(pasta.File(arquivo)), rc);
            EXPECT_EQ(rc, 1) << saida;
            EXPECT_EQ(saida.find("range"), std::string::npos) << saida;
            EXPECT_TRUE(clara(saida)) << saida;
        }
    }
}

} // namespace
