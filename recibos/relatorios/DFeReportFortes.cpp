/*
 * Moves receipt settings into a band report and prepares its pictures and texts. The routines keep
 * no state: the adjusting ones write into the report, image or filter they are given.
 * ExportarPDFStream builds the document itself, while AjustarFiltroPDF only checks the target and
 * fills the filter. Fitting and spreading measure repeatedly, so their result holds only for the
 * measurer used.
 */
#include "DFeReportFortes.h"

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <system_error>

#include <QByteArray>
#include <QImage>
#include <QString>

#include "PathMap.h"
#include "RelatorioQt.h"
#include "ZURoException.h"
#include "ZURoImage.h"
#include "ZURoText.h"

using namespace relatorio;

namespace
{

// Beyond this many characters the spreading stops growing (a width no text of a receipt reaches).
constexpr int kMaximoEspacejado = 1000;

} // namespace

void TDFeReportFortes::AjustarReport(TRelatorio& report, const TZURoDFeReport& config)
{
    report.Impressao.MostrarProgresso = config.MostraStatus();
    report.Impressao.MostrarDialogo = config.MostraSetup() && !config.MostraPreview();
    // With zero copies configured, the report keeps its own printer, duplex and copies settings.
    if (config.NumCopias() > 0) {
        if (!config.Impressora().empty())
            report.Impressao.Impressora = config.Impressora();
        report.Impressao.Duplex = false;
        report.Impressao.Copias = config.NumCopias();
    }
}

void TDFeReportFortes::AjustarMargem(TRelatorio& report, const TZURoDFeReport& config)
{
    report.MargemSuperior = config.MargemSuperior();
    report.MargemInferior = config.MargemInferior();
    report.MargemEsquerda = config.MargemEsquerda();
    report.MargemDireita = config.MargemDireita();
}

void TDFeReportFortes::AjustarFiltroPDF(TFiltroPDF& filtro, const TZURoDFeReport& config,
                                        const std::string& arquivo)
{
    // Trimmed before the test, so a name of blanks alone counts as missing.
    const std::string nome = platform::MapWindowsPath(TrimText(arquivo));
    if (nome.empty())
        throw EZURoException("Erro ao gerar PDF. Arquivo não informado");
    std::filesystem::path caminho(nome);
    if (!caminho.has_parent_path())
        caminho = std::filesystem::path(config.PathPDF()) / caminho;
    const std::filesystem::path pasta = caminho.parent_path();
    // With an error code the call does not throw, and an existing folder is no failure. The
    // outcome is therefore judged by is_directory below, not by the return value.
    std::error_code erro;
    std::filesystem::create_directories(pasta, erro);
    if (!std::filesystem::is_directory(pasta, erro))
        throw EZURoException("Erro ao gerar PDF. Diretório: " + pasta.string() + " não pode ser criado");
    // The filter is written only after both checks, so an exception leaves it unchanged.
    filtro.MostrarProgresso = config.MostraStatus();
    filtro.NomeArquivo = caminho.string();
}

void TDFeReportFortes::AjustarFiltroStream(TFiltroPDF& filtro, const TZURoDFeReport& config)
{
    filtro.MostrarProgresso = config.MostraStatus();
}

void TDFeReportFortes::ExportarPDFStream(TRelatorio& report, std::ostream& stream,
                                         const TZURoDFeReport& config)
{
    TFiltroPDF filtro;
    AjustarFiltroStream(filtro, config);
    // The whole document is built in memory first, so a failure while building it writes nothing
    // to the stream.
    const std::string pdf = ExportarPDF(report);
    stream.write(pdf.data(), static_cast<std::streamsize>(pdf.size()));
    if (!stream)
        throw EZURoException("Erro ao gerar PDF. O fluxo de saída não aceitou o documento");
}

bool TDFeReportFortes::CarregarLogo(TImagem& imagem, const std::string& logo)
{
    // Cleared before any attempt, so a failed load cannot leave the previous logo in place.
    imagem.Figura.Limpar();
    if (logo.empty())
        return false;
    QImage figura;
    std::error_code erro;
    // A text with a line break or a NUL is picture data, never a file name.
    const bool podeSerArquivo =
        logo.size() < 4096 && logo.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
    if (podeSerArquivo && std::filesystem::is_regular_file(platform::MapWindowsPath(logo), erro))
        figura.load(QString::fromStdString(platform::MapWindowsPath(logo)));
    else
        figura.loadFromData(QByteArray(logo.data(), static_cast<qsizetype>(logo.size())));
    if (figura.isNull())
        return false;
    imagem.Figura = FiguraDeImagem(figura);
    return true;
}

// With ten characters, each half the font size wide, and a 48-pixel control, size 12 (60 pixels)
// drops to 9 (45 pixels), as 10 still needs 50. At the minimum the loop stops even if the text is
// still too wide.
void TDFeReportFortes::DiminuirFonteSeNecessario(TControleTexto& memo, int tamanhoMinimo,
                                                 IMedidorTexto& medidor)
{
    const int minimo = std::max(1, tamanhoMinimo);
    while (memo.Fonte.Tamanho > minimo &&
           LarguraMaxima(memo.Texto, memo.Fonte, medidor) > memo.LarguraAtual())
        --memo.Fonte.Tamanho;
}

void TDFeReportFortes::DiminuirFonteSeNecessario(TControleTexto& memo, int tamanhoMinimo)
{
    TMedidorQt medidor;
    DiminuirFonteSeNecessario(memo, tamanhoMinimo, medidor);
}

std::string TDFeReportFortes::EspacejarTextoGrafico(const std::string& texto, double largura,
                                                    const TFonte& fonte, IMedidorTexto& medidor)
{
    int n = TextLength(texto);
    // Ends the loop when the measured width never reaches the requested one.
    const int limite = n + kMaximoEspacejado;
    while (n < limite && medidor.Largura(JustifyBySeparators(texto, n), fonte) < largura)
        ++n;
    // The loop stops at the first n that is not narrower, so the one before is used. With 5-pixel
    // characters and a width of 40, n stops at 8 and the text is spread to 7.
    return JustifyBySeparators(texto, n - 1);
}

std::string TDFeReportFortes::EspacejarTextoGrafico(const std::string& texto, double largura,
                                                    const TFonte& fonte)
{
    TMedidorQt medidor;
    return EspacejarTextoGrafico(texto, largura, fonte, medidor);
}

void TDFeReportFortes::AjustarLogo(TImagem& imagem, const TExpandeLogoMarcaConfig& config)
{
    imagem.Proporcional = config.Dimensionar;
    imagem.Esticar = config.Esticar;
    // One positive value is enough to replace the whole box, zeros included; with none, the
    // designed box stays.
    if (config.Altura > 0 || config.Esquerda > 0 || config.Topo > 0 || config.Largura > 0) {
        imagem.Topo = config.Topo;
        imagem.Esquerda = config.Esquerda;
        imagem.Altura = config.Altura;
        imagem.Largura = config.Largura;
    }
}

void TDFeReportFortes::DesenharQRCode(TImagem& imagem, const std::string& texto, int tamanhoModulo)
{
    TZURoBitmap bitmap;
    QRCodeParaBitmap(texto, bitmap);
    // A size below 1 becomes 1, which also keeps the divisions by m valid.
    const int m = std::max(1, tamanhoModulo);
    TFigura& f = imagem.Figura;
    f.Redimensionar(bitmap.Width * m, bitmap.Height * m);
    // Integer division repeats each module over m by m pixels: with m = 3, pixels 0 to 2 read
    // module 0 and pixels 3 to 5 read module 1.
    for (int y = 0; y < f.Altura; ++y)
        for (int x = 0; x < f.Largura; ++x) {
            // 0x00BBGGRR to opaque 0xAARRGGBB; the code is black and white, so only the
            // darkness matters.
            const std::uint32_t cor = bitmap.Cor(x / m, y / m);
            f.SetPixel(x, y, cor == 0x000000 ? 0xFF000000 : 0xFFFFFFFF);
        }
}
