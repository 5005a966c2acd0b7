// The routines the report-form receipts share: settings onto the report, the checks of a PDF
// export, the logo, and the spreading of "|"-separated texts.

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "DFeReportFortes.h"
#include "DeviceTestHelpers.h"
#include "ZURoException.h"
#include "ZURoText.h"

using namespace relatorio;

namespace
{

// Returns the message of the exception the call raises. The fixed text for no exception makes a
// missing error show up as an ordinary string mismatch.
std::string Mensagem(const std::function<void()>& chamar)
{
    try {
        chamar();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(nenhum erro)";
}

// A 3 × 2 picture in that format, as bytes.
std::string ImagemEm(const char* formato)
{
    // The sides differ, so a swap of width and height would show in the logo test.
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, formato);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

TEST(DFeReportFortes, SettingsGoOntoTheReport)
{
    TZURoDFeReport config;
    TRelatorio r;
    // Set beforehand so that the check below proves AjustarReport clears it.
    r.Impressao.Duplex = true;
    config.SetMostraStatus(false);
    config.SetMostraSetup(true);
    config.SetMostraPreview(false);
    config.SetImpressora("TM-T20");
    config.SetNumCopias(3);
    // Four different values, so margins assigned to the wrong side would be caught.
    config.SetMargemEsquerda(2);
    config.SetMargemDireita(3);
    config.SetMargemSuperior(4);
    config.SetMargemInferior(5);
    TDFeReportFortes::AjustarReport(r, config);
    TDFeReportFortes::AjustarMargem(r, config);
    EXPECT_FALSE(r.Impressao.MostrarProgresso);
    EXPECT_TRUE(r.Impressao.MostrarDialogo);
    EXPECT_EQ(r.Impressao.Impressora, "TM-T20");
    EXPECT_FALSE(r.Impressao.Duplex);
    EXPECT_EQ(r.Impressao.Copias, 3);
    EXPECT_EQ((std::vector<double>{r.MargemEsquerda, r.MargemDireita, r.MargemSuperior, r.MargemInferior}),
              (std::vector<double>{2, 3, 4, 5}));

    // With the preview there is no dialog; without copies the printer settings stay.
    TRelatorio outro;
    // The setup option is still true from above, so it is the preview alone that suppresses the
    // dialog.
    config.SetMostraPreview(true);
    // The configuration still names "TM-T20", yet with 0 copies the second report keeps its empty
    // printer name and its 1 copy: printer and copies are applied together or not at all.
    config.SetNumCopias(0);
    TDFeReportFortes::AjustarReport(outro, config);
    EXPECT_FALSE(outro.Impressao.MostrarDialogo);
    EXPECT_EQ(outro.Impressao.Impressora, "");
    EXPECT_EQ(outro.Impressao.Copias, 1);
}

TEST(DFeReportFortes, PdfFilterChecksTheFileAndMakesItsFolder)
{
    devtest::TempDir dir;
    TZURoDFeReport config;
    config.SetPathPDF(dir.File("pdf"));
    config.SetMostraStatus(false);
    TFiltroPDF filtro;
    // Starts true so that the later check shows the status setting being applied.
    filtro.MostrarProgresso = true;

    // A name made only of blanks counts as no name.
    EXPECT_EQ(Mensagem([&] { TDFeReportFortes::AjustarFiltroPDF(filtro, config, "  "); }),
              "Erro ao gerar PDF. Arquivo não informado");
    // A name without folder goes under PathPDF, which is made.
    TDFeReportFortes::AjustarFiltroPDF(filtro, config, "cupom.pdf");
    EXPECT_EQ(filtro.NomeArquivo, dir.File("pdf/cupom.pdf"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("pdf")));
    EXPECT_FALSE(filtro.MostrarProgresso);
    // A name with its own folder is kept as it is, without PathPDF in front, and both missing
    // levels are created.
    TDFeReportFortes::AjustarFiltroPDF(filtro, config, dir.File("a/b/cupom.pdf"));
    EXPECT_EQ(filtro.NomeArquivo, dir.File("a/b/cupom.pdf"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.File("a/b")));
    // A folder under a file cannot be made.
    std::ofstream(dir.File("arquivo")) << "x";
    // A regular file in the middle of the path makes creation fail whatever the user's
    // permissions. The message names the folder, not the PDF.
    EXPECT_EQ(
        Mensagem([&] { TDFeReportFortes::AjustarFiltroPDF(filtro, config, dir.File("arquivo/sub/x.pdf")); }),
        "Erro ao gerar PDF. Diretório: " + dir.File("arquivo/sub") + " não pode ser criado");

    // The calls above left it false, so it is raised again to show that the stream variant applies
    // the setting too, here without any file name.
    filtro.MostrarProgresso = true;
    TDFeReportFortes::AjustarFiltroStream(filtro, config);
    EXPECT_FALSE(filtro.MostrarProgresso);
}

TEST(DFeReportFortes, LogoFromAFileOrFromItsOwnBytes)
{
    devtest::TempDir dir;
    const std::string png = ImagemEm("PNG");
    std::ofstream(dir.File("logo.png"), std::ios::binary) << png;
    struct Caso {
        const char* nome;
        std::string logo;
        bool carregado;
    };
    // The same setting may hold a path or the picture itself, so both kinds go through one table.
    // An empty setting and a path to nothing must fail without raising.
    const Caso casos[] = {
        {"arquivo", dir.File("logo.png"), true},
        {"bytes PNG", png, true},
        {"bytes JPEG", ImagemEm("JPEG"), true},
        {"bytes BMP", ImagemEm("BMP"), true},
        {"vazio", "", false},
        {"arquivo inexistente", dir.File("nao-ha.png"), false},
        {"lixo", std::string("\x01\x02\x03 nao e imagem", 19), false},
    };
    for (const Caso& c : casos) {
        TImagem img("imgLogo");
        // Starts with a 1 × 1 picture: a successful load must replace it with the 3 × 2 one, and a
        // failed load must clear it instead of leaving the old logo.
        img.Figura.Redimensionar(1, 1);
        EXPECT_EQ(TDFeReportFortes::CarregarLogo(img, c.logo), c.carregado) << c.nome;
        if (c.carregado) {
            EXPECT_EQ(img.Figura.Largura, 3) << c.nome;
            EXPECT_EQ(img.Figura.Altura, 2) << c.nome;
        } else {
            EXPECT_TRUE(img.Figura.Vazia()) << c.nome;
        }
    }
}

TEST(DFeReportFortes, LogoGeometryFromTheExpandConfig)
{
    TExpandeLogoMarcaConfig config;
    TImagem img("imgLogo");
    // A size of its own, to see when the configuration overrides it.
    img.Largura = 77;
    img.Altura = 50;
    config.Dimensionar = true;
    config.Esticar = false;
    TDFeReportFortes::AjustarLogo(img, config);
    EXPECT_TRUE(img.Proporcional);
    EXPECT_FALSE(img.Esticar);
    // With no position or size configured, the control keeps its geometry and only the scaling
    // flags change.
    EXPECT_EQ(img.Largura, 77);
    // One nonzero value is enough for all four to be copied, so the unset ones arrive as 0 and the
    // width of 77 is lost.
    config.Topo = 3;
    TDFeReportFortes::AjustarLogo(img, config);
    EXPECT_EQ((std::vector<double>{img.Topo, img.Esquerda, img.Altura, img.Largura}),
              (std::vector<double>{3, 0, 0, 0}));
}

TEST(DFeReportFortes, EspacejarTextoGrafico)
{
    TMedidorLarguraFixa m;
    const TFonte dez{"Arial", 10};
    // 5 pixels a character: the widest spreading below 40 pixels is 7 characters.
    EXPECT_EQ(TDFeReportFortes::EspacejarTextoGrafico("A|B", 40, dez, m), "A     B");
    // One pixel more admits an eighth character: 8 × 5 = 40 is below 41, but it was not below 40.
    EXPECT_EQ(TDFeReportFortes::EspacejarTextoGrafico("A|B", 41, dez, m), "A      B");
    // Every gap grows by the same amount: two gaps of 6 blanks make 1 + 6 + 3 + 6 + 3 = 19
    // characters, 95 pixels, while gaps of 7 would make 21 characters, 105 pixels.
    EXPECT_EQ(TDFeReportFortes::EspacejarTextoGrafico("#|Cód|Qtd", 100, dez, m), "#      Cód      Qtd");
    // Length is counted in characters; "ó" takes two bytes in UTF-8, so a byte count would give
    // 20.
    EXPECT_EQ(TextLength(TDFeReportFortes::EspacejarTextoGrafico("#|Cód|Qtd", 100, dez, m)), 19);
}
