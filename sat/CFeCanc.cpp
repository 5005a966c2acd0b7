/*
 * Empties a cancellation, generates its XML and reads it back from text or a file. FXMLOriginal
 * joins these steps: generating or reading fills it, and saving writes it, generating the whole
 * document only when it is empty. infCFe and ide each hold a date-time of their own, split by the
 * same two helpers.
 */
#include "CFeCanc.h"

#include <cmath>

#include "CFeCancR.h"
#include "CFeCancW.h"
#include "ZURoException.h"
#include "ZURoFiles.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisEntrada.h"

namespace cfecanc
{

namespace
{

// Days are the whole part and the time is the fraction: 45000.75 splits into 45000 and 0.75, which
// is 18:00.
TDateTime ParteData(TDateTime valor)
{
    return std::floor(valor);
}

TDateTime ParteHora(TDateTime valor)
{
    return valor - std::floor(valor);
}

} // namespace

TDateTime TInfCFe::dEmi() const
{
    return ParteData(FdhEmi);
}
TDateTime TInfCFe::hEmi() const
{
    return ParteHora(FdhEmi);
}
void TInfCFe::SetdEmi(TDateTime data)
{
    FdhEmi = ParteData(data) + hEmi();
}
void TInfCFe::SethEmi(TDateTime hora)
{
    FdhEmi = dEmi() + ParteHora(hora);
}

TDateTime Tide::dEmi() const
{
    return ParteData(FdhEmi);
}
TDateTime Tide::hEmi() const
{
    return ParteHora(FdhEmi);
}
void Tide::SetdEmi(TDateTime data)
{
    FdhEmi = ParteData(data) + hEmi();
}
void Tide::SethEmi(TDateTime hora)
{
    FdhEmi = dEmi() + ParteHora(hora);
}

TCFeCanc::TCFeCanc()
{
    Clear();
}

void TCFeCanc::Clear()
{
    infCFe = TInfCFe();
    ide = Tide();
    Emit = TEmit();
    ClearSessao();
}

// infCFe is left alone, so chCanc still names the last cancelled sale until the caller sets
// another.
void TCFeCanc::ClearSessao()
{
    FXMLOriginal.clear();
    NomeArquivo.clear();
    ide.cNF = 0;
    ide.nCFe = 0;
    ide.SetDataHoraEmissao(0);
    ide.cDV = 0;
    ide.assinaturaQRCODE.clear();
    Dest = TDest();
    Total = TTotal();
    InfAdic.obsFisco.Clear();
    signature.Clear();
}

std::string TCFeCanc::GerarXML(bool ApenasTagsAplicacao)
{
    TCFeCancW escritor(*this);
    escritor.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    escritor.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    escritor.Gerador.Opcoes.IdentarXML = IdentarXML;
    escritor.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    escritor.GerarXml(ApenasTagsAplicacao);
    // Kept for the partial XML too, so AsXMLString then returns only the application's tags.
    FXMLOriginal = escritor.Gerador.ArquivoFormatoXML;
    return FXMLOriginal;
}

std::string TCFeCanc::AsXMLString()
{
    if (!FXMLOriginal.empty())
        return FXMLOriginal;
    return GerarXML(false);
}

void TCFeCanc::SetXMLString(const std::string& xml)
{
    ChecarTextoXml(xml, kLimiteXmlCFe, "XML do cancelamento do CF-e");
    TCFeCancR leitor(*this);
    leitor.Leitor.SetArquivo(DecodeUTF8XmlWithoutDeclaration(xml));
    leitor.LerXml();
    // Assigned only after the reader succeeds; a raise leaves the earlier text.
    FXMLOriginal = xml;
}

bool TCFeCanc::LoadFromFile(const std::string& AFileName)
{
    Bytes bytes;
    if (!ReadBytesFromFile(AFileName, bytes))
        throw EZURoException("Arquivo: " + AFileName + " não encontrado.");

    // The byte-order mark decides before the declaration is looked at, and is removed. Only a file
    // with neither is converted.
    std::string texto;
    if (bytes.starts_with("\xEF\xBB\xBF"))
        texto = bytes.substr(3);
    else if (XmlDeclaresUTF8(bytes))
        texto = bytes;
    else
        texto = AnsiToNative(bytes);
    SetXMLString(texto);
    NomeArquivo = AFileName;
    return true;
}

bool TCFeCanc::SaveToFile(const std::string& AFileName)
{
    WriteBytesToFile(AFileName, AsXMLString());
    // Updated after the write, so a raise keeps the old name.
    NomeArquivo = AFileName;
    return true;
}

} // namespace cfecanc
