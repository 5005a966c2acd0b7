/*
 * Keeps a sale's emission date-time, empties the document for reuse and moves it to and from XML.
 * The XML methods share FXMLOriginal: GerarXML and SetAsXMLString fill it, AsXMLString prefers it
 * to generating, and SaveToFile writes what AsXMLString returns. Fields changed after that need a
 * new GerarXML to show in the text.
 */
#include "CFe.h"

#include <cmath>

#include "CFeR.h"
#include "CFeW.h"
#include "ZURoException.h"
#include "ZURoFiles.h"
#include "ZURoXml.h"
#include "fisEntrada.h"

TDateTime Tide::dEmi() const
{
    return std::floor(FdhEmi);
}

TDateTime Tide::hEmi() const
{
    return FdhEmi - std::floor(FdhEmi);
}

// The old time is read before the assignment: 45000.75 with SetdEmi(45010.5) becomes 45010.75.
void Tide::SetdEmi(TDateTime data)
{
    FdhEmi = std::floor(data) + hEmi();
}

void Tide::SethEmi(TDateTime hora)
{
    FdhEmi = dEmi() + (hora - std::floor(hora));
}

TCFe::TCFe()
{
    Clear();
}

void TCFe::Clear()
{
    infCFe = TInfCFe();
    ide = Tide();
    Emit = TEmit();
    ClearSessao();
}

// Clear also ends here. Without dropping FXMLOriginal, AsXMLString would return the previous sale.
void TCFe::ClearSessao()
{
    FXMLOriginal.clear();
    NomeArquivo.clear();

    ide.cNF = 0;
    ide.nCFe = 0;
    ide.SetDataHoraEmissao(0);
    ide.cDV = 0;
    ide.assinaturaQRCODE.clear();

    Dest = TDest();
    Entrega = TEntrega();
    Det.Clear();
    Total = TTotal();
    Pagto.Clear();
    InfAdic.infCpl.clear();
    InfAdic.obsFisco.Clear();
    obsFisco.Clear();
    signature.Clear();
}

std::string TCFe::GerarXML(bool ApenasTagsAplicacao)
{
    TCFeW escritor(*this);
    escritor.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    escritor.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    escritor.Gerador.Opcoes.IdentarXML = IdentarXML;
    escritor.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    escritor.Opcoes.AjustarTagNro = AjustarTagNro;
    escritor.GerarXml(ApenasTagsAplicacao);
    // This replaces any text read earlier; after GerarXML(true), AsXMLString returns the
    // application's tags alone.
    FXMLOriginal = ConvertXmlToUTF8(escritor.Gerador.ArquivoFormatoXML);
    return FXMLOriginal;
}

std::string TCFe::AsXMLString()
{
    if (!FXMLOriginal.empty())
        return FXMLOriginal;
    return GerarXML(false);
}

void TCFe::SetAsXMLString(const std::string& xml)
{
    ChecarTextoXml(xml, kLimiteXmlCFe, "XML do CF-e");
    TCFeR leitor(*this);
    leitor.Leitor.SetArquivo(DecodeUTF8XmlWithoutDeclaration(xml));
    leitor.LerXml();
    // Set last, so a raise above keeps the earlier text.
    FXMLOriginal = xml;
}

bool TCFe::LoadFromFile(const std::string& AFileName)
{
    Bytes bytes;
    if (!ReadBytesFromFile(AFileName, bytes))
        throw EZURoException("Arquivo: " + AFileName + " não encontrado.");

    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    // The file is read as lines joined by CR LF, the last one ended too.
    std::string linhas = NormalizeLineBreaks(bytes, "\r\n");
    if (!linhas.empty() && !linhas.ends_with("\r\n"))
        linhas += "\r\n";

    // XMLOriginal therefore holds the normalized text, without the byte-order mark.
    SetAsXMLString(linhas);
    NomeArquivo = AFileName;
    return true;
}

bool TCFe::SaveToFile(const std::string& AFileName)
{
    WriteBytesToFile(AFileName, AsXMLString());
    NomeArquivo = AFileName;
    return true;
}
