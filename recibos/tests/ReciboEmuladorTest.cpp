// The receipts printed through the printer emulator (escpos-emu over TCP, or a FILE: port read by
// its decoder) and through recibo: the transcript reads as the receipt.

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Bancada.h"
#include "EscPosEmulador.h"
#include "ReciboFixtures.h"
#include "ZURoImage.h"
#include "fisNotasFiscais.h"

using namespace nfe;
using recibotest::Bancada;
using recibotest::Decodificar;
using recibotest::Executar;

namespace
{

// The emulator's transcript once its last line is the cut (or 30 s ran out, generous for a loaded
// machine).
std::string Transcricao(const std::string& pasta)
{
    // The deadline is taken once, before the loop, so slow reads use up the same 30 s as the
    // sleeps. The do-while reads at least once even if the machine stalls here.
    const long long fim = devtest::AgoraMs() + 30000;
    std::string t;
    do {
        // The whole file is read again on each turn because the emulator may still be writing it.
        // A half-written transcript doesn't end in the cut, so it is read again 20 ms later.
        t = devtest::ReadFile(pasta + "/transcricao.txt");
        // 14 is the length of "[CORTE TOTAL]" plus its newline. The size test must come first: on
        // a shorter text size() - 14 would wrap around and compare would throw.
        if (t.size() >= 14 && t.compare(t.size() - 14, 14, "[CORTE TOTAL]\n") == 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (devtest::AgoraMs() < fim);
    // Running out of time raises nothing here. The partial text goes back, and the caller's
    // expectations fail and show it.
    return t;
}

// Ends in a slash, so a program's name is appended directly.
const std::string kBin = std::string(PDV_BINARY_DIR) + "/bin/";

// Each excerpt is searched for from the start of the text, so their order isn't checked. EXPECT
// rather than ASSERT lets one run list each missing excerpt.
void EsperarTrechos(const std::string& texto, const std::vector<std::string>& trechos)
{
    for (const std::string& s : trechos)
        EXPECT_NE(texto.find(s), std::string::npos) << s << "\n---\n" << texto;
}

// Prints the authorised sale on the port (changed first by the caller, when it asks) and lets the
// port go; the sale printed.
TNFe& ImprimirVenda(Bancada& b, const std::string& porta, bool lateral,
                    const std::function<void(TNFe&)>& alterar = {})
{
    b.impressora.SetPorta(porta);
    b.danfe.SetImprimeLogoLateral(lateral);
    b.danfe.SetImprimeQRCodeLateral(lateral);
    // The sale belongs to the bench's component, so the reference returned is good only while b
    // lives.
    TNFe& nfe = b.componente.NotasFiscais().Add().NFe;
    recibos::VendaAutorizada(nfe);
    // An empty std::function tests false, and calling it would throw. The change comes after the
    // fixture has filled the sale, otherwise the fixture could overwrite it.
    if (alterar)
        alterar(nfe);
    b.danfe.ImprimirDANFE();
    b.impressora.Desativar();
    return nfe;
}

} // namespace

TEST(ReciboEmulador, TwoColumnDanfceReadsBackThroughTheEmulator)
{
    // Declaration order matters: locals are destroyed in reverse, so the bench goes first, then
    // the emulator, then the folder it writes to.
    devtest::TempDir saida;
    Emulador emu({}, saida.Path());
    Bancada b;
    const TNFe& nfe = ImprimirVenda(b, emu.Porta(), true);

    const std::string t = Transcricao(saida.Path());
    EsperarTrechos(t,
                   {"[MODO PAGINA]", "{N}{C}MERCADINHO BOA VISTA LTDA{/N}", "CNPJ:11.222.333/0001-81",
                    "Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", "001 1001 ARROZ TIPO 1 5KG",
                    "005 1005 SABAO EM PO 1KG", "Valor a Pagar R$          152,00", "Cartão de Crédito Visa",
                    "Troco R$", "https://www.nfce.fazenda.sp.gov.br/consulta",
                    "3524 0311 2223 3300 0181 6500 1000 0001 0114 8213 5799", "CONSUMIDOR NÃO IDENTIFICADO",
                    "NFC-e nº 000000101 Série 001", "135000000000101", "[IMPRIME PAGINA]",
                    "[QRCODE modelo=2 modulo=4 nivel=0: " + nfe.infNFeSupl.qrCode + "]",
                    "OBRIGADO PELA PREFERENCIA", "[CORTE TOTAL]"});
    // The QR code sits in the left region, the text in the right one.
    EXPECT_NE(t.find("[REGIAO"), std::string::npos) << t;

    // The component's list printed through its DANFE link gives the same paper.
    devtest::TempDir outra;
    // The second print needs its own folder. The first transcript already ends in the cut, so
    // Transcricao would return that old text at once and the comparison would prove nothing.
    Emulador emu2({}, outra.Path());
    b.impressora.SetPorta(emu2.Porta());
    b.componente.NotasFiscais().Imprimir();
    b.impressora.Desativar();
    EXPECT_EQ(Transcricao(outra.Path()), t);
}

TEST(ReciboEmulador, WithoutSupplementTheComponentGivesQRCodeAndAddress)
{
    Bancada b;
    TZURoNFe& c = b.componente;
    c.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFCe);
    // The QR code address is built with the CSC and its identifier, so both are set before
    // printing.
    c.Configuracoes().Geral().SetIdCSC("000001");
    c.Configuracoes().Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF0123");
    c.Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
    TNFe& nfe = c.NotasFiscais().Add().NFe;
    recibos::VendaAutorizada(nfe);
    // Cleared after VendaAutorizada, which fills them; with values present the component would
    // have nothing to supply.
    nfe.infNFeSupl.qrCode.clear();
    nfe.infNFeSupl.urlChave.clear();
    b.danfe.ImprimirDANFE();

    // The expected texts come from the same component and the same sale, so this checks that the
    // receipt carries what the component computes, not that the address itself is right.
    const std::string qrCode =
        c.GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.ID, "", nfe.Ide.dEmi, nfe.Total.ICMSTot.vNF,
                       nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue, nfe.infNFe.Versao());
    const std::string url = c.GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.Versao());
    // Without these two checks, an empty result could match an equally empty QR code or address on
    // the paper.
    ASSERT_FALSE(qrCode.empty());
    ASSERT_FALSE(url.empty());
    const std::string t = Decodificar(b.Bytes());
    EsperarTrechos(t, {"[QRCODE modelo=2 modulo=4 nivel=0: " + qrCode + "]", "{C}" + url + "{/C}"});
}

TEST(ReciboEmulador, DocumentDataNeverCommandsThePrinter)
{
    devtest::TempDir saida;
    // A picture the printer would print if the product's name were read as tags.
    TZURoBitmap imagem;
    // The picture is a real one, so the absence of an image below can't be put down to an
    // unreadable file.
    imagem.SetSize(8, 8, true);
    const std::string bmp = saida.File("x.bmp");
    // The temporary stream closes at the end of the statement, so the file is complete before
    // anything is printed.
    std::ofstream(bmp, std::ios::binary) << imagem.SaveToBytes();

    Emulador emu({}, saida.Path());
    Bancada b;
    ImprimirVenda(b, emu.Porta(), false, [&bmp](TNFe& nfe) {
        // One item names the picture by its bare name, the next by its full path, so both ways of
        // reaching a file are tried.
        nfe.Det.Items(0)->Prod.xProd = "</abre_gaveta><bmp>x.bmp</bmp>";
        nfe.Det.Items(1)->Prod.xProd = "</abre_gaveta><bmp>" + bmp + "</bmp>";
    });

    const std::string t = Transcricao(saida.Path());
    // Each "<" of the data comes out as "«" while ">" stays, so "</abre_gaveta>" prints as
    // "«/abre_gaveta>". Finding this line also shows that the receipt was printed, without which
    // the two absences below would hold for an empty transcript.
    EXPECT_NE(t.find("001 1001 «/abre_gaveta>«bmp>x.bmp«/bmp>"), std::string::npos) << t;
    EXPECT_EQ(t.find("[GAVETA"), std::string::npos) << t;
    EXPECT_EQ(t.find("[IMAGEM"), std::string::npos) << t;
}

TEST(ReciboEmulador, BematechPrintsTheOneColumnForm)
{
    devtest::TempDir saida;
    // The emulator's dialect and the printer's model must agree, and the model is set before the
    // sale is printed.
    Emulador emu({"--dialeto", "bematech"}, saida.Path());
    Bancada b;
    b.impressora.SetModelo(TZURoPosPrinterModelo::ppEscBematech);
    // The lateral layout is requested, yet no page mode is expected: on this model the CNPJ and
    // the name share one line instead.
    const TNFe& nfe = ImprimirVenda(b, emu.Porta(), true);

    const std::string t = Transcricao(saida.Path());
    EXPECT_EQ(t.find("[MODO PAGINA]"), std::string::npos) << t;
    EsperarTrechos(t, {"CNPJ: 11.222.333/0001-81 {N}MERCADINHO BOA VISTA LTDA{/N}",
                       "CONSUMIDOR NÃO IDENTIFICADO",
                       "[QRCODE modelo=2 modulo=4 nivel=0: " + nfe.infNFeSupl.qrCode + "]"});
}

TEST(ReciboEmulador, ReciboPrintsEachReceipt)
{
    devtest::TempDir pasta;
    TZURoNFe c;
    TNFe& nfe = c.NotasFiscais().Add().NFe;
    recibos::VendaAutorizada(nfe);
    const std::string xml = pasta.File("nfce.xml");
    std::ofstream(xml, std::ios::binary) << c.NotasFiscais().Items(0).GerarXML();
    // The event is made from the sale just written to nfce.xml, so the two files given to
    // "cancelado" belong together.
    recibos::Cancelamento(c.EventoNFe(), nfe);
    c.EventoNFe().GerarXML();
    const std::string evento = pasta.File("evento.xml");
    std::ofstream(evento, std::ios::binary) << c.EventoNFe().Gerador.ArquivoFormatoXML;
    const std::string inut = pasta.File("inut.xml");
    // The values reappear in the expected excerpts: nNFIni 7 and nNFFin 9 print as "7 a 9", and
    // 2024-03-15T11:30:00-03:00 prints as "15/03/2024 11:30:00", the local time as written.
    std::ofstream(inut, std::ios::binary)
        << "<retInutNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infInut>"
           "<tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic><cStat>102</cStat>"
           "<xMotivo>Inutilizacao de numero homologado</xMotivo><cUF>35</cUF><ano>24</ano>"
           "<CNPJ>11222333000181</CNPJ><mod>65</mod><serie>1</serie><nNFIni>7</nNFIni><nNFFin>9</nNFFin>"
           "<dhRecbto>2024-03-15T11:30:00-03:00</dhRecbto><nProt>135240000077777</nProt></infInut></"
           "retInutNFe>";
    const std::string texto = pasta.File("texto.txt");
    std::ofstream(texto, std::ios::binary) << "<n>FECHAMENTO</n>\r\nTotal 10,00\r\n";

    struct Caso {
        const char* nome;
        std::string argumentos;
        std::vector<std::string> trechos;
    };
    const Caso casos[] = {
        {"danfce",
         "danfce --xml " + xml,
         {"001 1001 ARROZ TIPO 1 5KG", "[QRCODE modelo=2 modulo=4 nivel=0: " + nfe.infNFeSupl.qrCode + "]"}},
        {"resumido", "resumido --fixture autorizada", {"Valor a Pagar R$", "CONSUMIDOR NÃO IDENTIFICADO"}},
        {"cancelado",
         "cancelado --xml " + xml + " --evento " + evento,
         {"{N}EVENTO{/N}", "Evento:    110111", "CLIENTE DESISTIU DA COMPRA NO CAIXA",
          "Consulta via leitor de QR Code"}},
        {"inutilizacao",
         "inutilizacao --inut " + inut,
         {"INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", "NUM. INUTILIZADA: 7 a 9",
          "135240000077777 15/03/2024 11:30:00"}},
        {"relatorio", "relatorio --texto " + texto, {"{N}FECHAMENTO{/N}", "Total 10,00"}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        // Each case has its own port file, so one receipt's bytes can't satisfy another's
        // excerpts.
        const std::string arquivo = pasta.File(std::string(k.nome) + ".prn");
        int rc = 0;
        const std::string saida = Executar(kBin + "recibo " + k.argumentos + " --porta FILE:" + arquivo, rc);
        // ASSERT ends the whole test here, since a failed run leaves no receipt worth decoding;
        // the program's output is shown as the reason.
        ASSERT_EQ(rc, 0) << saida;
        const std::string t = Executar(kBin + "escpos-emu --decodificar " + arquivo, rc);
        EXPECT_EQ(rc, 0);
        EsperarTrechos(t, k.trechos);
        EXPECT_NE(t.find("[CORTE TOTAL]"), std::string::npos) << t;
    }
    // The help, and the refusals: a missing document, an unknown fixture, a missing event file.
    int rc = 0;
    // Executar stores the exit code in rc, so each check of rc refers to the command just above
    // it. Help gives 0, a command line that can't be accepted gives 2, and a file that can't be
    // used gives 1.
    EXPECT_NE(Executar(kBin + "recibo --help", rc).find("inutilizacao"), std::string::npos);
    EXPECT_EQ(rc, 0);
    EXPECT_NE(Executar(kBin + "recibo danfce --porta FILE:" + pasta.File("x.prn"), rc).find("--fixture"),
              std::string::npos);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(Executar(kBin + "recibo danfce --fixture outra --porta FILE:" + pasta.File("x.prn"), rc)
                  .find("Fixture desconhecida: outra"),
              std::string::npos);
    EXPECT_EQ(rc, 2);
    // The sale's XML exists and nada.xml was never written, so the failure can come only from the
    // event, and the message must name that file.
    EXPECT_NE(Executar(kBin + "recibo cancelado --xml " + xml + " --evento " + pasta.File("nada.xml") +
                           " --porta FILE:" + pasta.File("x.prn"),
                       rc)
                  .find("nada.xml"),
              std::string::npos);
    EXPECT_EQ(rc, 1);
}
