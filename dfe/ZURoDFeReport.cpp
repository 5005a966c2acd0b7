/*
 * Keeps the settings that fiscal receipts share and turns them into PDF paths and formatted
 * numbers. SetNomeDocumento and SetPathPDF both split what they are given into folder and file
 * name, so either one can set both fields. PathPDF works the output folder out at each call,
 * passing it through the virtual DefinirPastaPDF when that switch is on. Quantities and unit
 * values are formatted by the choices in FCasasDecimais.
 */
#include "ZURoDFeReport.h"

#include <algorithm>
#include <cmath>

#include "PathMap.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"

namespace
{

// The trimmed path in local form ("C:\saida" becomes a folder under the data root).
std::string CaminhoLocal(const std::string& caminho)
{
    return platform::MapWindowsPath(TrimText(caminho));
}

// The folder with one trailing "/" (an empty folder stays empty).
std::string ComBarraFinal(std::string pasta)
{
    if (!pasta.empty() && pasta.back() != '/')
        pasta += '/';
    return pasta;
}

// Splits at the last "/": the folder keeps its "/", the name is the rest.
void SepararPasta(const std::string& caminho, std::string& pasta, std::string& nome)
{
    const size_t barra = caminho.rfind('/');
    if (barra == std::string::npos) {
        pasta.clear();
        nome = caminho;
    } else {
        pasta = caminho.substr(0, barra + 1);
        nome = caminho.substr(barra + 1);
    }
}

// Whether the file name has an extension ("cupom.pdf"; not ".pdf" alone, not "cupom.").
bool TemExtensao(const std::string& nome)
{
    const size_t ponto = nome.rfind('.');
    return ponto != std::string::npos && ponto > 0 && ponto + 1 < nome.size();
}

} // namespace

void TCasasDecimais::SetqCom(int AValue)
{
    FqCom = std::clamp(AValue, 0, 4);
}

void TCasasDecimais::SetvUnCom(int AValue)
{
    FvUnCom = std::clamp(AValue, 0, 10);
}

TZURoDFeReport::TZURoDFeReport()
    : FExpandeLogoMarcaConfig(std::make_unique<TExpandeLogoMarcaConfig>()),
      FCasasDecimais(std::make_unique<TCasasDecimais>())
{
}

TZURoDFeReport::~TZURoDFeReport() = default;

void TZURoDFeReport::SetNumCopias(int AValue)
{
    if (AValue >= 0)
        FNumCopias = AValue;
}

void TZURoDFeReport::SetNomeDocumento(const std::string& AValue)
{
    if (AValue == FNomeDocumento)
        return;
    std::string pasta, nome;
    SepararPasta(CaminhoLocal(AValue), pasta, nome);
    // A bare name has no folder part and leaves FPathPDF as it was.
    if (!pasta.empty())
        FPathPDF = ComBarraFinal(pasta);
    if (nome.empty())
        return;
    if (!TemExtensao(nome))
        nome += ".pdf";
    FNomeDocumento = nome;
}

std::string TZURoDFeReport::PathPDF() const
{
    std::string pasta = TrimText(FPathPDF);
    if (pasta.empty())
        pasta = platform::PdvRoot() + "/pdf/";
    // DefinirPastaPDF may be overridden and return a folder without its "/", so the slash is put
    // back here.
    if (FUsaSeparadorPathPDF)
        pasta = ComBarraFinal(DefinirPastaPDF(pasta));
    return pasta;
}

void TZURoDFeReport::SetPathPDF(const std::string& AValue)
{
    if (AValue == FPathPDF)
        return;
    std::string pasta, nome;
    SepararPasta(CaminhoLocal(AValue), pasta, nome);
    // A last part with an extension is taken as the file: "/srv/saida/cupom.pdf" stores
    // "/srv/saida/" and "cupom.pdf". Otherwise it belongs to the folder, so "/srv/saida" is split
    // into "/srv/" and "saida", joined again and stored as "/srv/saida/".
    if (TemExtensao(nome))
        SetNomeDocumento(nome);
    else
        pasta += nome;
    if (!pasta.empty())
        FPathPDF = ComBarraFinal(pasta);
}

std::string TZURoDFeReport::DefinirPastaPDF(const std::string& APathBase) const
{
    return APathBase;
}

std::string TZURoDFeReport::FormatarQuantidade(double dValor, bool dForcarDecimais) const
{
    // With forced decimals off, 3 takes the plain path, while 2.5 leaves 0.5 after truncation and,
    // with two places, becomes "2,50".
    if (dValor - std::trunc(dValor) <= 0 && !dForcarDecimais)
        return FloatToTextWithSeparator(dValor, ',');
    if (FCasasDecimais->Formato() == TDetFormato::tdetMascara)
        return FormatDecimalComma(dValor, FCasasDecimais->MaskqCom());
    return FormatDecimalComma(dValor, BuildDecimalMask(FCasasDecimais->qCom(), true));
}

std::string TZURoDFeReport::FormatarValorUnitario(double dValor) const
{
    if (FCasasDecimais->Formato() == TDetFormato::tdetMascara)
        return FormatDecimalComma(dValor, FCasasDecimais->MaskvUnCom());
    return FormatDecimalComma(dValor, BuildDecimalMask(FCasasDecimais->vUnCom(), true));
}
