#include "fisProcNFe.h"

#include <filesystem>

#include "ZURoFiles.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisGerador.h"
#include "fisLeitor.h"
#include "fisTimeZone.h"
#include "fisUF.h"

namespace nfe
{
namespace
{

constexpr std::string_view kNamespaceNFe = "http://www.portalfiscal.inf.br/nfe";

// The whole file, or nothing when it does not exist or is not a file; a file that cannot be read
// raises EZURoException naming it.
bool LerArquivo(const std::string& caminho, std::string& texto)
{
    std::error_code erro;
    if (caminho.empty() || !std::filesystem::is_regular_file(caminho, erro))
        return false;
    return ReadBytesFromFile(caminho, texto);
}

// The value of the first Id attribute that starts with "NFe", without that prefix.
std::string ChaveDoId(const std::string& xml)
{
    const std::string marca = "Id=\"NFe";
    const std::size_t inicio = xml.find(marca);
    if (inicio == std::string::npos)
        return {};
    const std::size_t valor = inicio + marca.size();
    const std::size_t fim = xml.find('"', valor);
    return xml.substr(valor, fim == std::string::npos ? std::string::npos : fim - valor);
}

// The text between the first <tag> and the following </tag> of the source.
std::string Conteudo(const std::string& fonte, const std::string& tag)
{
    return ExtractBetweenMarkers(fonte, "<" + tag + ">", "</" + tag + ">", false);
}

std::string Elemento(const std::string& tag, const std::string& valor)
{
    return "<" + tag + ">" + valor + "</" + tag + ">";
}

// An element only when it has a value: the schema refuses these elements empty.
std::string ElementoOpcional(const std::string& tag, const std::string& valor)
{
    return valor.empty() ? std::string() : Elemento(tag, valor);
}

std::string Escapar(const std::string& texto)
{
    return ConvertXmlEntities(texto, false, true);
}

} // namespace

TProcNFe::TProcNFe() : FGerador(std::make_unique<TGerador>()) {}

TProcNFe::~TProcNFe() = default;

void TProcNFe::Assign(const TProcNFe& source)
{
    if (&source == this)
        return;
    PathNFe = source.PathNFe;
    PathRetConsReciNFe = source.PathRetConsReciNFe;
    PathRetConsSitNFe = source.PathRetConsSitNFe;
    tpAmb = source.tpAmb;
    verAplic = source.verAplic;
    chNFe = source.chNFe;
    dhRecbto = source.dhRecbto;
    dhRecbtoFuso = source.dhRecbtoFuso;
    nProt = source.nProt;
    digVal = source.digVal;
    cStat = source.cStat;
    xMotivo = source.xMotivo;
    Versao = source.Versao;
    cMsg = source.cMsg;
    xMsg = source.xMsg;
    XML_NFe = source.XML_NFe;
    XML_prot = source.XML_prot;
}

bool TProcNFe::GerarXML()
{
    TGerador& gerador = *FGerador;
    gerador.ListaDeAlertas.Clear();

    if (XML_NFe.empty() && XML_prot.empty()) {
        std::string textoNFe, protocolo;
        if (!LerArquivo(PathNFe, textoNFe))
            gerador.wAlerta("XR04", "NFE", "NFE", "Arquivo não encontrado");

        chNFe = ChaveDoId(textoNFe);
        if (TrimText(chNFe).empty())
            gerador.wAlerta("XR01", "ID/NFE", "Numero da chave da NFe", "Nenhum valor informado");

        const bool porRecibo = !PathRetConsReciNFe.empty();
        const bool porSituacao = !PathRetConsSitNFe.empty();
        if (!porRecibo && !porSituacao) {
            if (chNFe.empty() && nProt.empty())
                gerador.wAlerta("XR06", "RECIBO/SITUAÇÃO", "RECIBO/SITUAÇÃO", "Arquivo não encontrado");
            else
                protocolo = ProtocoloDosCampos();
        } else if (porRecibo && !porSituacao) {
            protocolo = ProtocoloDoRecibo();
        } else if (porSituacao && !porRecibo) {
            protocolo = ProtocoloDaSituacao();
        }

        XML_NFe = textoNFe;
        XML_prot = protocolo;
    }

    // The NFe element is copied from its namespace declaration to its end tag; a text without them
    // would give a broken nfeProc, so none is built.
    const bool temNFe =
        XML_NFe.find("<NFe xmlns") != std::string::npos && XML_NFe.find("</NFe>") != std::string::npos;
    const bool montar = gerador.ListaDeAlertas.Count() == 0 && temNFe && !XML_prot.empty();
    gerador.ArquivoFormatoXML.clear();
    if (!montar)
        return false;

    gerador.wGrupo("?xml version=\"1.0\" encoding=\"UTF-8\"?", "", false);
    gerador.wGrupo("nfeProc versao=\"" + Versao + "\" xmlns=\"" + std::string(kNamespaceNFe) + "\"", "",
                   true);
    gerador.wTexto("<NFe xmlns" + ExtractBetweenMarkers(XML_NFe, "<NFe xmlns", "</NFe>", false) + "</NFe>");
    gerador.wTexto(XML_prot);
    gerador.wGrupo("/nfeProc", "", true);
    return gerador.ListaDeAlertas.Count() == 0;
}

std::string TProcNFe::ProtocoloDosCampos() const
{
    // The receipt time carries the offset of the authorising state: the one named by verAplic,
    // or, for a virtual authority ("SV..."), the issuer's state from the key.
    std::string uf = verAplic.substr(0, 2);
    if (uf == "SV")
        uf = UFCodeToAbbrev(std::atoi(chNFe.substr(0, 2).c_str()));
    std::string recebimento = FormatXmlDateTime(dhRecbto);
    if (Versao >= "3.10")
        recebimento += dhRecbtoFuso.Para(uf, dhRecbto);

    const std::string id = nProt.find("ID") != std::string::npos ? nProt : "ID" + nProt;
    std::string texto = "<protNFe versao=\"" + Versao + "\"><infProt Id=\"" + id + "\">";
    texto += Elemento("tpAmb", TfisTipoAmbienteToCode(tpAmb));
    texto += Elemento("verAplic", Escapar(verAplic));
    texto += Elemento("chNFe", chNFe);
    texto += Elemento("dhRecbto", recebimento);
    texto += ElementoOpcional("nProt", nProt);
    texto += ElementoOpcional("digVal", digVal);
    texto += Elemento("cStat", std::to_string(cStat));
    texto += Elemento("xMotivo", Escapar(xMotivo));
    // cMsg and xMsg go together, and only when the authority sent a message.
    if (cMsg != 0 || !xMsg.empty()) {
        texto += Elemento("cMsg", std::to_string(cMsg));
        texto += Elemento("xMsg", Escapar(xMsg));
    }
    return texto + "</infProt></protNFe>";
}

std::string TProcNFe::ProtocoloDoRecibo()
{
    TGerador& gerador = *FGerador;
    std::error_code erro;
    if (!std::filesystem::is_regular_file(PathRetConsReciNFe, erro)) {
        gerador.wAlerta("XR06", "PROTOCOLO", "PROTOCOLO", "Arquivo não encontrado");
        return {};
    }
    // Only the protocol of this document's key: a batch answer holds the protocols of other
    // documents too.
    TLeitor leitor;
    leitor.CarregarArquivo(PathRetConsReciNFe);
    const bool temChave = !TrimText(chNFe).empty();
    for (int item = 1;; ++item) {
        const std::string protocolo = leitor.rExtrai(1, "protNFe", "", item);
        if (protocolo.empty())
            return {};
        if (temChave && leitor.rCampo(TfisTipoCampo::tcStr, "chNFe").AsText() == chNFe) {
            nProt = leitor.rCampo(TfisTipoCampo::tcStr, "nProt").AsText();
            if (!TrimText(nProt).empty()) {
                gerador.ListaDeAlertas.Clear();
                return protocolo;
            }
        }
        gerador.wAlerta("XR01", "PROTOCOLO/NFe", "Numero do protocolo", "Nenhum valor informado");
    }
}

std::string TProcNFe::ProtocoloDaSituacao() const
{
    TGerador& gerador = *FGerador;
    std::string resposta;
    if (!LerArquivo(PathRetConsSitNFe, resposta)) {
        gerador.wAlerta("XR06", "SITUAÇÃO", "SITUAÇÃO", "Arquivo não encontrado");
        return {};
    }
    const std::string situacao = TrimText(Conteudo(resposta, "cStat"));
    const bool cancelada = situacao == "101" || situacao == "151" || situacao == "155";
    const std::string bloco = cancelada ? ExtractBetweenMarkers(resposta, "<infCanc", "</infCanc>", false)
                                        : ExtractBetweenMarkers(resposta, "<infProt", "</infProt>", false);

    std::string texto =
        "<protNFe versao=\"" + Versao + "\"><infProt Id=\"ID" + Conteudo(bloco, "nProt") + "\">";
    texto += Elemento("tpAmb", Conteudo(resposta, "tpAmb"));
    texto += Elemento("verAplic", Conteudo(resposta, "verAplic"));
    texto += Elemento("chNFe", Conteudo(resposta, "chNFe"));
    texto += Elemento("dhRecbto", Conteudo(bloco, "dhRecbto"));
    texto += ElementoOpcional("nProt", Conteudo(bloco, "nProt"));
    texto += ElementoOpcional("digVal", Conteudo(resposta, "digVal"));
    texto += Elemento("cStat", Conteudo(resposta, "cStat"));
    texto += Elemento("xMotivo", Conteudo(resposta, "xMotivo"));
    texto += ElementoOpcional("cMsg", Conteudo(resposta, "cMsg"));
    texto += ElementoOpcional("xMsg", Conteudo(resposta, "xMsg"));
    return texto + "</infProt></protNFe>";
}

} // namespace nfe
