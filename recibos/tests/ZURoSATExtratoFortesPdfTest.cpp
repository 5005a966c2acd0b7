// The report-form CF-e extrato as PDF and HTML, offscreen, for the sale and the cancellation the SAT
// emulator issued: the codes zbarimg reads on the page images (kept under the build folder,
// artefatos/sat-extrato-fortes, for a look), the sections in order, the file's name, the stream
// form, the continuous page, the HTML file's texts, and recibo --pdf / --html.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CFe.h"
#include "CFeCanc.h"
#include "DeviceTestHelpers.h"
#include "PdfTeste.h"
#include "ZURoDFeUtil.h"
#include "ZURoException.h"
#include "ZURoSATExtratoFortes.h"
#include "ZURoText.h"
#include "satTestDocs.h"

namespace
{

// Reads in binary so the bytes arrive unchanged. A file that does not open gives an empty string
// and no error, so the caller notices only through the texts it then fails to find.
std::string Ler(const std::string& arquivo)
{
    std::ifstream in(arquivo, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Every section found, each after the one before.
void EsperarEmOrdem(const std::string& texto, const std::vector<std::string>& secoes)
{
    // The search start moves past each match, so a text listed twice must also occur twice. With
    // "A" and "B" looked for in "B A", A is found at 2, the next search starts at 3 and B is
    // reported missing.
    size_t desde = 0;
    for (const std::string& s : secoes) {
        const size_t p = texto.find(s, desde);
        // The assertion ends this helper at the first missing section, but not the test that
        // called it.
        ASSERT_NE(p, std::string::npos) << "\"" << s << "\" ausente ou fora de ordem\n---\n" << texto;
        desde = p + s.size();
    }
}

// The text without blanks and line breaks (pdftotext closes up spaced letters).
std::string SemBrancos(const std::string& texto)
{
    // Works on single bytes and drops ASCII blanks only, so the bytes of accented UTF-8 letters
    // stay whole. The form feed is in the list because pdftotext puts one at each page end.
    std::string r;
    for (const char c : texto)
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t' && c != '\f')
            r += c;
    return r;
}

// The sale and its cancellation are issued once for the suite and shared by its tests, which
// therefore must only read them. The output folder and the component are built anew for each test,
// so a filter, document name or file of one test does not reach the next.
class ExtratoFortesPdf : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        // The folder is made first because its path is handed to the emulator run below, which
        // fills the two documents through the references.
        FPasta = std::make_unique<devtest::TempDir>();
        FVenda = std::make_unique<TCFe>();
        FCanc = std::make_unique<cfecanc::TCFeCanc>();
        sat::testdocs::EmitirVendaECancelamentoNoEmulador(SAT_EMULADOR, FPasta->Path(), *FVenda, *FCanc);
    }
    static void TearDownTestSuite()
    {
        // The statics would otherwise live until the program ends; the folder goes last, after the
        // documents that were issued in it.
        FVenda.reset();
        FCanc.reset();
        FPasta.reset();
    }

    void SetUp() override
    {
        // Skipping here keeps the test body from running. The suite's set-up has already issued
        // the documents by then, so a machine without the tools still needs the emulator.
        if (!pdftest::FerramentasDisponiveis())
            GTEST_SKIP() << "poppler-utils e zbar-tools ausentes";
        extrato.SetPathPDF(pasta.File("pdf"));
        extrato.SetFiltro(TZURoSATExtratoFiltro::fiPDF);
        // With the QR code not beside the text, the consumer has a line of its own, which the sale
        // test looks for. The cancellation test turns this on again for itself.
        extrato.SetImprimeQRCodeLateral(false);
        extrato.SetMsgAppQRCode("Consulte o QR Code pelo aplicativo \"De olho na nota\"");
        extrato.SetSistema("PDV");
    }

    // The codes zbarimg reads on the PDF's pages at 300 dpi; the images are kept as artefacts
    // named after the case (only this case's own pages are removed first).
    static std::vector<std::string> Codigos(const std::string& pdf, const std::string& nome)
    {
        return pdftest::CodigosDasPaginas(pdf, pdftest::PastaArtefatos("sat-extrato-fortes"), nome, 300);
    }

    static std::vector<std::string> DoTipo(const std::vector<std::string>& codigos, const std::string& tipo)
    {
        // Each code comes as its type, a colon and its content. Searching backwards from position
        // 0 is a prefix test, so "CODE-128:3523" asked for as "CODE-128" gives "3523", and a type
        // name inside some content does not count.
        std::vector<std::string> r;
        for (const std::string& c : codigos)
            if (c.rfind(tipo + ":", 0) == 0)
                r.push_back(c.substr(tipo.size() + 1));
        return r;
    }

    // The key's two halves, whichever order zbarimg read them in.
    static void EsperarMetades(std::vector<std::string> barras, const std::string& chave)
    {
        // Must come before the indexing below; with any other number of barcodes the helper
        // returns here.
        ASSERT_EQ(barras.size(), 2u);
        // Orders the halves by where they stand in the key: for key "1234" read as "34" and "12",
        // the positions 2 and 0 put "12" first. A code that is not part of the key gets npos,
        // sorts last and fails the comparison.
        std::sort(barras.begin(), barras.end(), [&chave](const std::string& a, const std::string& b) {
            return chave.find(a) < chave.find(b);
        });
        EXPECT_EQ(barras[0] + barras[1], chave);
    }

    std::string QRCode(const std::string& id, TDateTime dhEmi, Money vCFe, const std::string& doc,
                       const std::string& assinatura) const
    {
        // The expected content is calculated by the component itself, so the tests compare what
        // the picture holds with that string, not with a literal.
        return extrato.CalcularConteudoQRCode(id, dhEmi, vCFe.ToDouble(), TrimText(doc), assinatura);
    }

    static std::unique_ptr<devtest::TempDir> FPasta;
    static std::unique_ptr<TCFe> FVenda;
    static std::unique_ptr<cfecanc::TCFeCanc> FCanc;
    devtest::TempDir pasta;
    TZURoSATExtratoFortes extrato;
};

std::unique_ptr<devtest::TempDir> ExtratoFortesPdf::FPasta;
std::unique_ptr<TCFe> ExtratoFortesPdf::FVenda;
std::unique_ptr<cfecanc::TCFeCanc> ExtratoFortesPdf::FCanc;

} // namespace

TEST_F(ExtratoFortesPdf, SaleReadsBackItsQRCodeKeyAndSections)
{
    const TCFe& v = *FVenda;
    const std::string chave = v.infCFe.ID;
    // The key is held without the "CFe" prefix, and its 44 digits are what the barcodes split into
    // two halves.
    ASSERT_EQ(chave.size(), 44u);
    extrato.ImprimirExtrato(FVenda.get());

    // The default name comes from the grouped key with its spaces turned into underscores, so the
    // digits in the name stand in the same groups as on the paper.
    const std::string esperado =
        pasta.File("pdf") + "/CFe-" + FastReplace(FormatAccessKey(chave), " ", "_") + ".pdf";
    EXPECT_EQ(extrato.ArquivoPDF(), esperado);
    ASSERT_TRUE(std::filesystem::exists(esperado));

    const auto codigos = Codigos(esperado, "venda");
    // Comparing whole lists also proves that the sale carries exactly one QR code.
    EXPECT_EQ(DoTipo(codigos, "QR-Code"),
              std::vector<std::string>{QRCode(chave, v.ide.DataHoraEmissao(), v.Total.vCFe, v.Dest.CNPJCPF,
                                              v.ide.assinaturaQRCODE)});
    // The empty() test only guards the index; an empty list has already been reported by the
    // comparison above.
    EXPECT_TRUE(DoTipo(codigos, "QR-Code").empty() ||
                DoTipo(codigos, "QR-Code")[0].find(v.ide.assinaturaQRCODE) != std::string::npos);
    EsperarMetades(DoTipo(codigos, "CODE-128"), chave);

    const std::string texto = pdftest::TextoPDF(esperado);
    // The sale is a test-environment one, hence the number 000000 and the row of ">" from the test
    // band. The short entries "#" and "PDV" mean something only because each search starts after
    // the section before.
    EsperarEmOrdem(texto,
                   {"EMPRESA EMULADA DO SAT LTDA", "EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT",
                    ">>>>>>>>>>", "CPF/CNPJ Consumidor:", "#", "VL ITEM R$", "001", "TOTAL R$",
                    "OBSERVAÇÕES DO CONTRIBUINTE", "SAT N°:", FormatAccessKey(chave), "Consulte o QR Code",
                    "PDV"});

    // The stream: the same document, whatever the filter says, and the filter put back.
    extrato.SetFiltro(TZURoSATExtratoFiltro::fiHTML);
    // The filter is left at HTML on purpose, so that a PDF in the stream shows that the stream
    // form sets its own filter and restores the caller's.
    std::ostringstream fluxo;
    extrato.ImprimirExtrato(fluxo, FVenda.get());
    EXPECT_EQ(extrato.Filtro(), TZURoSATExtratoFiltro::fiHTML);
    EXPECT_EQ(extrato.Stream(), nullptr);
    // The signature must stand at offset 0, so nothing may be written to the stream ahead of the
    // document.
    ASSERT_EQ(fluxo.str().rfind("%PDF-", 0), 0u);
    pdftest::GravarArquivo(pasta.File("fluxo.pdf"), fluxo.str());
    // The texts are compared and not the bytes, since two PDF files of the same content may differ
    // in data such as their creation time.
    EXPECT_EQ(pdftest::TextoPDF(pasta.File("fluxo.pdf")), texto);

    // Continuous paper: one page; else pages of 400 mm.
    extrato.SetFiltro(TZURoSATExtratoFiltro::fiPDF);
    extrato.SetFormularioContinuo(true);
    // A name set by the caller replaces the one made from the key, and the component adds the
    // extension.
    extrato.SetNomeDocumento("continuo");
    extrato.ImprimirExtrato(FVenda.get());
    EXPECT_EQ(extrato.ArquivoPDF(), pasta.File("pdf") + "/continuo.pdf");
    const auto paginas = pdftest::PaginasPDF(extrato.ArquivoPDF());
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_NEAR(paginas[0].LarguraMM, 80, 0.5);
}

TEST_F(ExtratoFortesPdf, CancellationReadsBackBothKeysAndBothQRCodes)
{
    const TCFe& v = *FVenda;
    const cfecanc::TCFeCanc& c = *FCanc;
    extrato.SetImprimeQRCodeLateral(true);
    extrato.ImprimirExtratoCancelamento(FVenda.get(), FCanc.get());
    const std::string esperado =
        pasta.File("pdf") + "/CFeCan-" + FastReplace(FormatAccessKey(c.infCFe.ID), " ", "_") + ".pdf";
    ASSERT_EQ(extrato.ArquivoPDF(), esperado);

    const auto codigos = Codigos(esperado, "cancelamento");
    // The order in which the symbols are read is not fixed, so both lists are sorted before they
    // are compared.
    auto qr = DoTipo(codigos, "QR-Code");
    std::sort(qr.begin(), qr.end());
    std::vector<std::string> qrEsperados = {
        QRCode(v.infCFe.ID, v.ide.DataHoraEmissao(), v.Total.vCFe, v.Dest.CNPJCPF, v.ide.assinaturaQRCODE),
        QRCode(c.infCFe.ID, c.ide.DataHoraEmissao(), c.Total.vCFe, c.Dest.CNPJCPF, c.ide.assinaturaQRCODE)};
    std::sort(qrEsperados.begin(), qrEsperados.end());
    EXPECT_EQ(qr, qrEsperados);
    // Four barcodes: the halves of both keys. Both keys start with the same 22 digits (issuer,
    // month, model and SAT) and zbarimg reports a symbol it reads twice once.
    auto barras = DoTipo(codigos, "CODE-128");
    std::sort(barras.begin(), barras.end());
    std::vector<std::string> metades = {v.infCFe.ID.substr(0, 22), v.infCFe.ID.substr(22),
                                        c.infCFe.ID.substr(0, 22), c.infCFe.ID.substr(22)};
    std::sort(metades.begin(), metades.end());
    // unique drops only neighbours, hence the sort before it. With a shared first half, four
    // entries become three: that half and the two different ends.
    metades.erase(std::unique(metades.begin(), metades.end()), metades.end());
    EXPECT_EQ(barras, metades);

    EsperarEmOrdem(pdftest::TextoPDF(esperado),
                   {"CANCELAMENTO", "DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO", "TOTAL R$",
                    FormatAccessKey(v.infCFe.ID), "DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO",
                    FormatAccessKey(c.infCFe.ID)});
}

TEST_F(ExtratoFortesPdf, HtmlHoldsThePdfsTextsInOrder)
{
    extrato.ImprimirExtrato(FVenda.get());
    // Copied before the second print, because ArquivoPDF then names the HTML file.
    const std::string pdf = extrato.ArquivoPDF();
    extrato.SetFiltro(TZURoSATExtratoFiltro::fiHTML);
    extrato.ImprimirExtrato(FVenda.get());
    const std::string arquivo = extrato.ArquivoPDF();
    ASSERT_EQ(std::filesystem::path(arquivo).extension(), ".html");
    EXPECT_EQ(std::filesystem::path(arquivo).stem(), std::filesystem::path(pdf).stem());
    const std::string html = Ler(arquivo);

    std::vector<std::string> textos;
    // Matches only spans that hold plain text, with no tag inside.
    const std::regex span("<span[^>]*>([^<]*)</span>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), span); it != std::sregex_iterator(); ++it) {
        std::string t = FastReplace(FastReplace((*it)[1].str(), "&quot;", "\""), "&amp;", "&");
        t = FastReplace(FastReplace(t, "&lt;", "<"), "&gt;", ">");
        // Blanks are removed on both sides, as the PDF's text breaks and spaces its lines
        // differently. Spans left empty are dropped, since an empty text would be found anywhere.
        t = SemBrancos(t);
        if (!t.empty())
            textos.push_back(t);
    }
    // Without a minimum, a pattern that matched nothing would leave an empty list and the order
    // check would pass.
    ASSERT_GT(textos.size(), 20u);
    EsperarEmOrdem(SemBrancos(pdftest::TextoPDF(pdf)), textos);
    // The logo-less extrato has the QR code and the two barcodes as pictures.
    int imagens = 0;
    for (size_t p = html.find("data:image/png;base64,"); p != std::string::npos;
         p = html.find("data:image/png;base64,", p + 1))
        ++imagens;
    EXPECT_EQ(imagens, 3);
}

TEST_F(ExtratoFortesPdf, ReciboWritesPdfAndHtml)
{
    const std::string recibo = std::string(PDV_BINARY_DIR) + "/bin/recibo";
    for (const char* comando : {"extrato", "extrato-resumido", "extrato-cancelamento"}) {
        for (const char* formato : {"pdf", "html"}) {
            const std::string arquivo = pasta.File(std::string(comando) + "." + formato);
            // Starts at a failing value, so a run that never sets the status is not taken for a
            // success.
            int status = -1;
            // The display and platform variables are removed to show that the tool needs neither,
            // and standard error is joined to the output so that a failed run shows its message in
            // the assertion.
            const std::string saida = pdftest::Executar(
                "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY " + recibo + " " + comando +
                    " --fixture producao --" + formato + " " + pdftest::Aspas(arquivo) + " 2>&1",
                &status);
            ASSERT_EQ(status, 0) << comando << " " << formato << ": " << saida;
            const std::string texto =
                std::string(formato) == "pdf" ? pdftest::TextoPDF(arquivo) : Ler(arquivo);
            EXPECT_NE(
                texto.find(std::string(comando) == "extrato-cancelamento" ? "CANCELAMENTO" : "TOTAL R$"),
                std::string::npos)
                << comando << " " << formato;
        }
    }
}
