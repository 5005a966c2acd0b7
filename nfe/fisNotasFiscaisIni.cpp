// The INI form and the TXT twin of the documents of the list (see fisNFeIni.h, fisLayoutTXT.h).

#include <string>
#include <vector>

#include "FileIO.h"
#include "PathMap.h"
#include "ZURoFiles.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "fisEntrada.h"
#include "fisNFeIni.h"
#include "fisNotasFiscais.h"
#include "fisTimeZone.h"

namespace nfe
{

// The size limit is checked before any parsing, and the XML is generated last, from the fields
// just read. Failure leaves only as an exception, so the result is never false.
bool NotaFiscal::LerArqIni(const std::string& AIniString)
{
    ChecarTamanho(AIniString, kLimiteXmlNFe, "INI da NF-e");
    LerNFeIni(NFe, AIniString, Host().Configuracoes());
    GerarXML();
    return true;
}

std::string NotaFiscal::GerarNFeIni()
{
    // infNFe.ID may carry the "NFe" prefix, so only its digits are tested. The prefix of the
    // message follows the configured model, not the document's own.
    if (!IsValidAccessKey(KeepDigits(NFe.infNFe.ID)))
        throw EZURoNFeException(TfisModeloDFToPrefix(Host().Configuracoes().Geral.ModeloDF) +
                                " Inconsistente para gerar INI. Chave Inválida.");
    return EscreverNFeIni(NFe);
}

// The writer's set-up and what follows a writing, shared with GerarXML.
void NotaFiscal::PrepararEscritor(const TNFeHostConfiguracoes& conf, bool comTXT)
{
    // Copied again for each writing, so a changed setting takes effect on the next one.
    FNFeW.Gerador.Opcoes.FormatoAlerta = conf.Geral.FormatoAlerta;
    FNFeW.Gerador.Opcoes.RetirarAcentos = conf.Geral.RetirarAcentos;
    FNFeW.Gerador.Opcoes.RetirarEspacos = conf.Geral.RetirarEspacos;
    FNFeW.Gerador.Opcoes.IdentarXML = conf.Geral.IdentarXML;
    FNFeW.Opcoes.NormatizarMunicipios = conf.Arquivos.NormatizarMunicipios;
    FNFeW.Opcoes.PathArquivoMunicipios = conf.Arquivos.PathArquivoMunicipios;
    FNFeW.Opcoes.CamposFatObrigatorios = conf.Geral.CamposFatObrigatorios;
    FNFeW.Opcoes.ForcarGerarTagRejeicao938 = conf.Geral.ForcarGerarTagRejeicao938;
    FNFeW.Opcoes.ForcarGerarTagRejeicao906 = conf.Geral.ForcarGerarTagRejeicao906;
    FNFeW.Opcoes.GerarTXTSimultaneamente = comTXT;
}

void NotaFiscal::AposEscrever(const std::string& idAnterior)
{
    // A new key renames the file to the new key's default name in the same folder.
    if (!NomeArq.empty() && idAnterior != NFe.infNFe.ID) {
        // Either separator counts: "C:\notas\a.xml" gives the folder "C:\notas", and a bare file
        // name gives an empty folder.
        const size_t barra = NomeArq.find_last_of("/\\");
        const std::string pasta = barra == std::string::npos ? std::string() : NomeArq.substr(0, barra);
        NomeArq = CalcularNomeArquivoCompleto({}, pasta);
    }
    FAlertas = FNFeW.Gerador.ListaDeAlertas.Text();
}

std::string NotaFiscal::GerarTXT()
{
    // Kept before writing, because AposEscrever can only notice a new key by comparing it with the
    // old one.
    const std::string idAnterior = NFe.infNFe.ID;
    PrepararEscritor(Host().Configuracoes(), true);
    FNFeW.GerarXml();
    FNFeW.Opcoes.GerarTXTSimultaneamente = false;
    SetXMLOriginal(FNFeW.Gerador.ArquivoFormatoXML);
    AposEscrever(idAnterior);
    return FNFeW.Gerador.ArquivoFormatoTXT;
}

bool NotaFiscal::GravarTXT(const std::string& NomeArquivo, const std::string& PathArquivo)
{
    // Set before generating, since GerarTXT may rename NomeArq when the key changes; the name is
    // therefore copied only afterwards.
    NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    const std::string texto = GerarTXT();
    std::string nome = NomeArq;
    const size_t barra = nome.find_last_of("/\\");
    const size_t ponto = nome.find_last_of('.');
    // Only a dot after the last separator starts an extension: "nota.xml" becomes "nota.txt",
    // while "/notas.d/nota" loses nothing and becomes "/notas.d/nota.txt".
    if (ponto != std::string::npos && (barra == std::string::npos || ponto > barra))
        nome.erase(ponto);
    nome += ".txt";
    return Host().Gravar(nome, NativeToAnsi(texto));
}

bool TNotasFiscais::LoadFromIni(const std::string& AIniString)
{
    NotaFiscal& nota = Add();
    try {
        nota.LerArqIni(AIniString);
    } catch (...) {
        // A half-read document would be sent or printed as if it were complete.
        for (int i = Count() - 1; i >= 0; --i)
            if (&Items(i) == &nota) {
                // Found by address, not by an assumed position. Deleting destroys the document, so
                // the loop must stop here and nota may not be used again.
                Delete(i);
                break;
            }
        throw;
    }
    return Count() > 0;
}

std::string TNotasFiscais::GerarIni()
{
    if (Count() == 0)
        return {};
    return Items(0).GerarNFeIni();
}

bool TNotasFiscais::GravarTXT(const std::string& APathNomeArquivo)
{
    if (Count() == 0)
        return false;
    std::vector<std::string> linhas;
    // Counts every document of the list, including those whose empty TXT is left out below.
    linhas.push_back("NOTA FISCAL|" + std::to_string(Count()));
    for (int i = 0; i < Count(); ++i) {
        // This also rewrites the document's XML and alerts, so saving the TXT changes the
        // documents.
        const std::string txt = Items(i).GerarTXT();
        if (!txt.empty())
            linhas.push_back(txt);
    }
    std::string nome = APathNomeArquivo;
    if (nome.empty()) {
        nome = ZURoNFe().Configuracoes().Arquivos.PathSalvar;
        // The separator follows the folder's own style: "C:\nfe" gives "C:\nfe\NFe.TXT" and
        // "/var/nfe" gives "/var/nfe/NFe.TXT". An empty PathSalvar leaves the bare name.
        if (!nome.empty() && nome.back() != '/' && nome.back() != '\\')
            nome += nome.find('\\') != std::string::npos ? '\\' : '/';
        nome += "NFe.TXT";
    }
    std::string texto;
    for (const std::string& linha : linhas) {
        texto += linha;
        texto += "\r\n";
    }
    platform::WriteFileAtomically(platform::MapWindowsPath(nome), NativeToAnsi(texto), true);
    return true;
}

} // namespace nfe
