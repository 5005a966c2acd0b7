#pragma once
// Reading the PDFs the reports write, with the poppler and zbar tools (pdftotext, pdfinfo,
// pdftoppm, zbarimg): the tests of the engine, of the report-form receipts and of the printing
// hook share them. Each tool runs as a child process; a missing tool makes Disponivel false, and
// the tests skip.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace pdftest
{

inline std::string Aspas(const std::string& s)
{
    std::string r = "'";
    for (const char c : s)
        r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

// The command's standard output (its status in *status).
inline std::string Executar(const std::string& comando, int* status = nullptr)
{
    std::string saida;
    FILE* p = ::popen(comando.c_str(), "r");
    if (!p)
        return saida;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        saida.append(buf, n);
    const int s = ::pclose(p);
    if (status)
        *status = s;
    return saida;
}

inline bool Disponivel(const std::string& programa)
{
    return std::system(("command -v " + programa + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool FerramentasDisponiveis()
{
    return Disponivel("pdftotext") && Disponivel("pdfinfo") && Disponivel("pdftoppm") &&
           Disponivel("zbarimg");
}

inline void GravarArquivo(const std::string& arquivo, const std::string& bytes)
{
    std::ofstream(arquivo, std::ios::binary) << bytes;
}

// The PDF's text, laid out as on the page (pdftotext -layout).
inline std::string TextoPDF(const std::string& arquivo)
{
    return Executar("pdftotext -layout " + Aspas(arquivo) + " - 2>/dev/null");
}

struct TPaginaPDF {
    double LarguraMM = 0;
    double AlturaMM = 0;
};

// The size of every page (pdfinfo).
inline std::vector<TPaginaPDF> PaginasPDF(const std::string& arquivo)
{
    std::vector<TPaginaPDF> r;
    std::istringstream in(Executar("pdfinfo -f 1 -l 9999 " + Aspas(arquivo) + " 2>/dev/null"));
    std::string linha;
    while (std::getline(in, linha)) {
        // "Page    1 size: 226.772 x 1133.86 pts"
        if (linha.rfind("Page ", 0) != 0 || linha.find(" size: ") == std::string::npos)
            continue;
        double l = 0, a = 0;
        if (std::sscanf(linha.c_str() + linha.find(" size: ") + 7, "%lf x %lf", &l, &a) == 2)
            r.push_back({l * 25.4 / 72, a * 25.4 / 72});
    }
    return r;
}

// The lowest edge of the text on the first page, millimetres from its top (pdftotext -bbox).
inline double FimDoTextoMM(const std::string& arquivo)
{
    double fim = 0;
    std::istringstream in(Executar("pdftotext -bbox -f 1 -l 1 " + Aspas(arquivo) + " - 2>/dev/null"));
    std::string linha;
    while (std::getline(in, linha)) {
        const size_t p = linha.find("<word ");
        const size_t y = linha.find("yMax=\"", p);
        if (p == std::string::npos || y == std::string::npos)
            continue;
        fim = std::max(fim, std::atof(linha.c_str() + y + 6));
    }
    return fim * 25.4 / 72;
}

// The pages as PNG images at that resolution, named prefixo-N.png (pdftoppm); their paths.
inline std::vector<std::string> ImagensDasPaginas(const std::string& arquivo, const std::string& prefixo,
                                                  int dpi = 200)
{
    Executar("pdftoppm -png -r " + std::to_string(dpi) + " " + Aspas(arquivo) + " " + Aspas(prefixo) +
             " 2>/dev/null");
    std::vector<std::string> r;
    const std::filesystem::path base(prefixo);
    // pdftoppm names the pages PREFIX-1.png (or -01, -001 ...); a longer name with the same start
    // ("venda-lateral-1.png" for "venda") is another document's.
    const std::string inicio = base.filename().string() + "-";
    for (const auto& e : std::filesystem::directory_iterator(base.parent_path())) {
        const std::string stem = e.path().stem().string();
        if (e.path().extension() == ".png" && stem.size() > inicio.size() && stem.rfind(inicio, 0) == 0 &&
            stem.find_first_not_of("0123456789", inicio.size()) == std::string::npos)
            r.push_back(e.path().string());
    }
    std::sort(r.begin(), r.end());
    return r;
}

// The symbols zbarimg reads in an image, as "TYPE:data" ("QR-Code:https://...", "CODE-128:1234").
inline std::vector<std::string> CodigosLidos(const std::string& imagem)
{
    std::vector<std::string> r;
    std::istringstream in(Executar("zbarimg --quiet " + Aspas(imagem) + " 2>/dev/null"));
    std::string linha;
    while (std::getline(in, linha))
        if (!linha.empty())
            r.push_back(linha);
    return r;
}

// The folder for files a person may want to look at after the run (under the build folder).
inline std::string PastaArtefatos(const std::string& nome)
{
    const std::string pasta = std::string(PDV_BINARY_DIR) + "/artefatos/" + nome;
    std::filesystem::create_directories(pasta);
    return pasta;
}

// The codes zbarimg reads on the PDF's pages at that resolution, page after page. The page images
// are kept in artefatos as nome-N.png; only this case's own old pages are removed first
// ("venda-lateral-1.png" belongs to a case that may be running at the same moment in another
// process).
inline std::vector<std::string> CodigosDasPaginas(const std::string& pdf, const std::string& artefatos,
                                                  const std::string& nome, int dpi = 200)
{
    for (const auto& e : std::filesystem::directory_iterator(artefatos)) {
        const std::string stem = e.path().stem().string();
        if (stem.size() > nome.size() + 1 && stem.rfind(nome + "-", 0) == 0 &&
            stem.find_first_not_of("0123456789", nome.size() + 1) == std::string::npos)
            std::filesystem::remove(e.path());
    }
    std::vector<std::string> r;
    for (const std::string& png : ImagensDasPaginas(pdf, artefatos + "/" + nome, dpi))
        for (const std::string& codigo : CodigosLidos(png))
            r.push_back(codigo);
    return r;
}

} // namespace pdftest
