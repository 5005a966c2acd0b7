// The report-form DANFCe as PDF, offscreen, read back with the poppler and zbar tools: the sale and
// its cancellation (sections in order, the QR code the component computes, the file's name), the
// stream form, the 50-item sale on continuous paper or on 400 mm pages, the failed export, and
// recibo --pdf. The page images stay under the build folder (artefatos/danfce-fortes) for a look.

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>


#include "DeviceTestHelpers.h"
#include "LogoTeste.h"
#include "PdfTeste.h"
#include "ReciboFixtures.h"
#include "RelatorioQt.h"
#include "ZURoDFeUtil.h"
#include "ZURoException.h"
#include "ZURoNFe.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoText.h"

using namespace nfe;

namespace
{

class DANFCeFortesPdf : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!pdftest::FerramentasDisponiveis())
            GTEST_SKIP() << "poppler-utils e zbar-tools ausentes";
        TZURoNFe& c = componente;
        c.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFCe);
        c.Configuracoes().Geral().SetIdCSC("000001");
        c.Configuracoes().Geral().SetCSC("0123456789ABCDEF0123456789ABCDEF0123");
        c.Configuracoes().WebServices().TimeZoneConf().SetModoDeteccao(TTimeZoneModoDeteccao::tzUF);
        danfe.SetZURoNFe(&componente);
        danfe.SetPathPDF(pasta.File("pdf"));
    }

    // The authorised Simples Nacional sale without its supplementary texts: the component
    // computes the QR code and the consultation address.
    TNFe& Venda()
    {
        TNFe& nfe = componente.NotasFiscais().Add().NFe;
        recibos::VendaAutorizada(nfe);
        nfe.infNFeSupl.qrCode.clear();
        nfe.infNFeSupl.urlChave.clear();
        return nfe;
    }

    std::string QRCodeEsperado(const TNFe& nfe)
    {
        return componente.GetURLQRCode(nfe.Ide.cUF, nfe.Ide.tpAmb, nfe.infNFe.ID, "", nfe.Ide.dEmi,
                                       nfe.Total.ICMSTot.vNF, nfe.Total.ICMSTot.vICMS,
                                       nfe.signature.DigestValue, nfe.infNFe.Versao());
    }

    // The QR codes zbarimg reads on the PDF's pages, whose images are kept as artefacts.
    std::vector<std::string> QRCodes(const std::string& pdf, const std::string& nome)
    {
        return pdftest::CodigosDasPaginas(pdf, pdftest::PastaArtefatos("danfce-fortes"), nome);
    }

    devtest::TempDir pasta;
    TZURoNFe componente;
    TZURoNFeDANFCeFortes danfe;
};

// Every section found, each after the one before.
void EsperarEmOrdem(const std::string& texto, const std::vector<std::string>& secoes)
{
    size_t desde = 0;
    for (const std::string& s : secoes) {
        const size_t p = texto.find(s, desde);
        ASSERT_NE(p, std::string::npos) << "\"" << s << "\" ausente ou fora de ordem\n---\n" << texto;
        desde = p + s.size();
    }
}

} // namespace

TEST_F(DANFCeFortesPdf, SaleAndCancellationWithTheComponentsQRCode)
{
    TNFe& nfe = Venda();
    const std::string chave = KeepDigits(nfe.infNFe.ID);
    danfe.ImprimirDANFEPDF();
    EXPECT_EQ(danfe.ArquivoPDF(), pasta.File("pdf/" + chave + "-nfe.pdf"));
    ASSERT_TRUE(std::filesystem::exists(danfe.ArquivoPDF()));

    const std::string texto = pdftest::TextoPDF(danfe.ArquivoPDF());
    const TProd& primeiro = nfe.Det.Items(0)->Prod;
    EsperarEmOrdem(texto, {nfe.Emit.xNome, "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA",
                           "Descrição", TrimText(primeiro.xProd), "Desconto", "QTD. TOTAL DE ITENS",
                           "VALOR TOTAL R$", "Descontos R$", "VALOR A PAGAR R$", "FORMA DE PAGAMENTO",
                           "Troco R$", "Consulte pela Chave de Acesso em", FormatAccessKey(chave),
                           "CONSUMIDOR NÃO IDENTIFICADO", "NFC-e nº 000000101", "Protocolo de Autorização"});
    EXPECT_EQ(QRCodes(danfe.ArquivoPDF(), "venda"),
              std::vector<std::string>{"QR-Code:" + QRCodeEsperado(nfe)});

    // The stream form: the same document.
    std::ostringstream fluxo;
    danfe.ImprimirDANFEPDF(fluxo);
    pdftest::GravarArquivo(pasta.File("fluxo.pdf"), fluxo.str());
    EXPECT_EQ(pdftest::TextoPDF(pasta.File("fluxo.pdf")), texto);

    // The cancellation.
    danfe.ImprimirEVENTOPDF();
    EXPECT_EQ(danfe.ArquivoPDF(), pasta.File("pdf/" + chave + "-cancelado.pdf"));
    const std::string cancelamento = pdftest::TextoPDF(danfe.ArquivoPDF());
    EsperarEmOrdem(cancelamento,
                   {nfe.Emit.xNome, "DOCUMENTO CANCELADO", "CONSUMIDOR", "CONSUMIDOR NÃO IDENTIFICADO",
                    "Número 000000101 - Série 001", "CHAVE DE ACESSO", FormatAccessKey(chave),
                    "NFC-e CANCELADA", "Consulta via leitor de QR Code",
                    "Protocolo de Autorização: " + nfe.procNFe.nProt});
    EXPECT_EQ(QRCodes(danfe.ArquivoPDF(), "cancelamento"),
              std::vector<std::string>{"QR-Code:" + QRCodeEsperado(nfe)});

    // NomeDocumento names the file.
    danfe.SetNomeDocumento("cupom-101");
    danfe.ImprimirDANFEResumidoPDF();
    EXPECT_EQ(danfe.ArquivoPDF(), pasta.File("pdf/cupom-101.pdf"));
    const std::string resumido = pdftest::TextoPDF(danfe.ArquivoPDF());
    EXPECT_EQ(resumido.find(TrimText(primeiro.xProd)), std::string::npos);
    EXPECT_NE(resumido.find("VALOR TOTAL R$"), std::string::npos);
}

TEST_F(DANFCeFortesPdf, FiftyItemsOnOneContinuousPageOrOnPagesOf80By400mm)
{
    TNFe& nfe = componente.NotasFiscais().Add().NFe;
    recibos::Venda50Itens(nfe);
    danfe.SetSistema("LojaCaixa PDV");
    danfe.SetFormularioContinuo(true);
    danfe.ImprimirDANFEPDF();
    const auto continua = pdftest::PaginasPDF(danfe.ArquivoPDF());
    ASSERT_EQ(continua.size(), 1u);
    EXPECT_NEAR(continua[0].LarguraMM, 80, 0.1);
    // As tall as the content: below its last line (Sistema) only EspacoFinal (38 pixels, 10 mm)
    // and the bottom margin (8 mm).
    const double abaixo = continua[0].AlturaMM - pdftest::FimDoTextoMM(danfe.ArquivoPDF());
    EXPECT_GT(abaixo, 17);
    EXPECT_LT(abaixo, 21);
    const std::string texto = pdftest::TextoPDF(danfe.ArquivoPDF());
    EsperarEmOrdem(texto, {"001 ", "050 ", "VALOR TOTAL R$", "Protocolo de Autorização"});

    // On 400 mm pages, a receipt longer than one flows onto the next.
    danfe.SetFormularioContinuo(false);
    danfe.SetEspacoFinal(300);
    danfe.ImprimirDANFEPDF();
    const auto paginas = pdftest::PaginasPDF(danfe.ArquivoPDF());
    ASSERT_EQ(paginas.size(), 2u);
    for (const auto& p : paginas) {
        EXPECT_NEAR(p.LarguraMM, 80, 0.1);
        EXPECT_NEAR(p.AlturaMM, 400, 0.1);
    }
    EsperarEmOrdem(pdftest::TextoPDF(danfe.ArquivoPDF()),
                   {"001 ", "050 ", "VALOR TOTAL R$", "Protocolo de Autorização", "LojaCaixa PDV"});
}

TEST_F(DANFCeFortesPdf, LateralLogoAndQRCodeStillRead)
{
    TNFe& nfe = Venda();
    danfe.SetImprimeLogoLateral(true);
    danfe.SetImprimeQRCodeLateral(true);
    danfe.SetLogo(LogoPNG());
    danfe.ImprimirDANFEPDF();
    EsperarEmOrdem(pdftest::TextoPDF(danfe.ArquivoPDF()),
                   {"CNPJ: 11.222.333/0001-81", "Consulte pela Chave de Acesso em",
                    "CONSUMIDOR NÃO IDENTIFICADO", "NFC-e nº 000000101", "Série 001",
                    "Protocolo de Autorização"});
    EXPECT_EQ(QRCodes(danfe.ArquivoPDF(), "venda-lateral"),
              std::vector<std::string>{"QR-Code:" + QRCodeEsperado(nfe)});
}

TEST_F(DANFCeFortesPdf, NovaEscalaScalesTheForm)
{
    Venda();
    danfe.SetFormularioContinuo(true);
    danfe.ImprimirDANFEPDF();
    const double normal = pdftest::PaginasPDF(danfe.ArquivoPDF()).at(0).AlturaMM;
    danfe.SetAlterarEscalaPadrao(true);
    danfe.SetNovaEscala(static_cast<int>(2 * relatorio::PixelsPorPolegadaTela()));
    danfe.ImprimirDANFEPDF();
    const double dobro = pdftest::PaginasPDF(danfe.ArquivoPDF()).at(0).AlturaMM;
    // Everything twice as large on paper of the same width (the margins stay).
    EXPECT_GT(dobro - 16, 1.8 * (normal - 16));
}

TEST_F(DANFCeFortesPdf, AnExportThatCannotBeMadeRaisesAndLeavesNoEarlierFileNamed)
{
    Venda();
    danfe.ImprimirDANFEPDF();
    ASSERT_FALSE(danfe.ArquivoPDF().empty());
    // A PathPDF under a file: its folder cannot be made.
    pdftest::GravarArquivo(pasta.File("arquivo"), "x");
    danfe.SetPathPDF(pasta.File("arquivo/pdf"));
    try {
        danfe.ImprimirDANFEPDF();
        FAIL() << "exportou";
    } catch (const EZURoException& e) {
        EXPECT_EQ(std::string(e.what()),
                  "Erro ao gerar PDF. Diretório: " + pasta.File("arquivo/pdf") + " não pode ser criado");
    }
    EXPECT_EQ(danfe.ArquivoPDF(), "");
}

TEST_F(DANFCeFortesPdf, ReciboWritesThePdfWithoutADisplay)
{
    const std::string recibo = std::string(PDV_BINARY_DIR) + "/bin/recibo";
    struct Caso {
        const char* recibo;
        const char* trecho;
    };
    for (const Caso& c : {Caso{"danfce", "Descrição"}, Caso{"resumido", "VALOR TOTAL R$"},
                          Caso{"cancelado", "DOCUMENTO CANCELADO"}}) {
        const std::string pdf = pasta.File(std::string(c.recibo) + ".pdf");
        int status = -1;
        const std::string saida =
            pdftest::Executar("env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY " + recibo + " " +
                                  c.recibo + " --fixture autorizada --pdf " + pdftest::Aspas(pdf) + " 2>&1",
                              &status);
        ASSERT_EQ(status, 0) << saida;
        EXPECT_NE(pdftest::TextoPDF(pdf).find(c.trecho), std::string::npos) << c.recibo;
    }
    // Only those receipts have a report form.
    int status = -1;
    pdftest::Executar(recibo + " relatorio --texto x --pdf " + pdftest::Aspas(pasta.File("x.pdf")) + " 2>&1",
                      &status);
    EXPECT_EQ(WEXITSTATUS(status), 2);
}
