/*
 * Holds a list of fiscal documents and carries each one between its data record and its XML text:
 * load, write, sign, validate, name, save, print and mail. Text enters through the list's Load
 * methods, which cut it into documents and have the reader fill a record; the writer turns a
 * record back into text. Each document keeps two texts, the current one and the signed one, and an
 * empty signed text means that signing is still to be done. Settings, status rules, report, mail
 * and the signing engine come from one host, which the list requires when it is built. For model
 * 65, signing writes the XML twice, because the QR code needs the digest of the signature.
 */
#include "fisNotasFiscais.h"

#include <cstring>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <sstream>

#include <sys/stat.h>

#include "FileIO.h"
#include "PathMap.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeUtil.h"
#include "ZURoDates.h"
#include "ZURoFiles.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "fisEntrada.h"
#include "fisLeitor.h"
#include "fisXmlTexto.h"

namespace nfe
{

namespace
{

// LerXML strips this namespace from the copy it hands to the reader, while TextoParaValidar asks
// for it on the root before a schema or signature check.
constexpr const char* kNameSpace = "http://www.portalfiscal.inf.br/nfe";
// Put in front of any text that does not declare UTF-8 itself. It is 38 characters long, so
// DeclaraUTF8 finds it within its 50.
constexpr const char* kDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string Minusculas(std::string_view s)
{
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which the
    // bytes of accented UTF-8 letters are where char is signed.
    std::string r(s);
    for (char& c : r)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Whether the text holds "<signature" in any letter case. Searched from the end, where a
// signature stands.
bool TemAssinatura(std::string_view texto)
{
    static constexpr std::string_view kNome = "signature";
    size_t fim = texto.size();
    while (fim > 0) {
        // Each round looks only at the text before the '<' found last, so fim shrinks every time
        // and the loop ends.
        const void* achado = ::memrchr(texto.data(), '<', fim);
        if (!achado)
            return false;
        const size_t at = static_cast<size_t>(static_cast<const char*>(achado) - texto.data());
        fim = at;
        // The length test comes first, so neither the letter test nor the loop below reads past
        // the end. Setting bit 0x20 turns 'S' (0x53) into 's' (0x73), a cheap test that drops most
        // other tags.
        if (at + 1 + kNome.size() > texto.size() || (texto[at + 1] | 0x20) != 's')
            continue;
        // Starts at 1 because the first letter has just been compared. Only the beginning of the
        // tag name is tested, so "<SignatureValue" counts as well.
        size_t k = 1;
        while (k < kNome.size() &&
               std::tolower(static_cast<unsigned char>(texto[at + 1 + k])) == kNome[k])
            ++k;
        if (k == kNome.size())
            return true;
    }
    return false;
}

// Whether the first 50 characters declare UTF-8.
bool DeclaraUTF8(std::string_view texto)
{
    return Minusculas(texto.substr(0, 50)).find("encoding=\"utf-8\"") != std::string::npos ||
           Minusculas(texto.substr(0, 50)).find("encoding='utf-8'") != std::string::npos;
}

// The text without its XML declaration.
std::string SemDeclaracao(const std::string& texto)
{
    if (!texto.starts_with("<?xml"))
        return texto;
    // A declaration that is never closed leaves the text whole, so nothing of the document is
    // lost.
    const size_t fim = texto.find("?>");
    return fim == std::string::npos ? texto : texto.substr(fim + 2);
}

// Cuts spaces and control characters from both ends; a text made up of nothing else gives an empty
// string. Compared as unsigned, bytes from 0x80 up are kept, so UTF-8 letters at the ends survive.
std::string TrimmedCopy(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return std::string(s.substr(b, e - b));
}

// Both separators count on every platform, since names may still be Windows paths that
// MapWindowsPath has yet to translate.
bool TemPasta(const std::string& nome)
{
    return nome.find('/') != std::string::npos || nome.find('\\') != std::string::npos;
}

// The files of a schema folder, in the order the folder lists them, each with its name in lower
// case. Listed again when the folder's modification time moves (a file added, removed or
// renamed); every document validated otherwise reads the list kept. Thread-safe.
struct TArquivoSchema {
    // Used for matching only; caminho keeps the real letter case, which a case-sensitive file
    // system needs to open the file.
    std::string minusculo;
    std::string caminho;
};

std::shared_ptr<const std::vector<TArquivoSchema>> ArquivosDaPasta(const std::string& pasta)
{
    struct TLista {
        long long segundos = -1, nanos = 0;
        std::shared_ptr<const std::vector<TArquivoSchema>> arquivos;
    };
    // Held during the listing too, so two threads never fill the same entry at once. Callers get a
    // shared pointer to a list that is no longer changed, and can go on reading it after another
    // thread has replaced the entry.
    static std::mutex trava;
    static std::map<std::string, TLista> listas;
    struct stat st {
    };
    // The time is taken before the folder is listed. If the folder changes meanwhile, the time
    // kept is the older one, the next call sees a difference and lists again; taken afterwards, it
    // could hide the change.
    const bool existe = ::stat(pasta.c_str(), &st) == 0;
    std::lock_guard<std::mutex> guarda(trava);
    TLista& lista = listas[pasta];
    if (lista.arquivos && existe && lista.segundos == st.st_mtim.tv_sec && lista.nanos == st.st_mtim.tv_nsec)
        return lista.arquivos;
    // Back to -1 seconds. If the folder is missing or cannot be listed, the times stay that way
    // and a later call tries again instead of keeping the poor result.
    lista = {};
    auto arquivos = std::make_shared<std::vector<TArquivoSchema>>();
    std::error_code erro;
    // With the error code passed in, a folder that cannot be opened yields an empty list rather
    // than an exception; GerarNomeArqSchema then reports the schema as not found.
    for (const auto& entrada : std::filesystem::directory_iterator(pasta, erro))
        arquivos->push_back({Minusculas(entrada.path().filename().string()), entrada.path().string()});
    lista.arquivos = arquivos;
    if (existe && !erro) {
        lista.segundos = st.st_mtim.tv_sec;
        lista.nanos = st.st_mtim.tv_nsec;
    }
    return lista.arquivos;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Host defaults.

std::string TNFeHost::GetPathNFe(TDateTime, const std::string&, const std::string&, int)
{
    // The default puts every document in one folder and ignores date, issuer and model.
    return Configuracoes().Arquivos.PathSalvar;
}

bool TNFeHost::CstatConfirmada(int cStat) const
{
    switch (cStat) {
    case 100:
    case 110:
    case 150:
    case 301:
    case 302:
    case 303:
        return true;
    default:
        return false;
    }
}

// Processed and confirmed are the same set here, so a code accepted by CstatCancelada is not a
// processed one.
bool TNFeHost::CstatProcessado(int cStat) const
{
    return CstatConfirmada(cStat);
}

// Shares no code with CstatConfirmada: under these defaults a document is never both confirmed and
// cancelled.
bool TNFeHost::CstatCancelada(int cStat) const
{
    return cStat == 101 || cStat == 135 || cStat == 151 || cStat == 155;
}

// Tells Validar which service layout applies. The comparison relies on the versions being declared
// in rising order. For NFC-e at exactly ve310 the state decides: cUF 13 gives false, any other
// gives true; above ve310 the state no longer matters.
bool TNFeHost::EhAutorizacao(TfisVersaoDF Versao, TfisModeloDF Modelo, int cUF) const
{
    if (Versao < TfisVersaoDF::ve310)
        return false;
    if (Modelo == TfisModeloDF::moNFCe && Versao == TfisVersaoDF::ve310)
        return cUF != 13;
    return true;
}

std::string TNFeHost::GerarNomeArqSchema(TLayOut Layout, double Versao)
{
    // The documents of both services are validated against the NF-e schema.
    std::string nome;
    switch (Layout) {
    case TLayOut::LayNfeRecepcao:
    case TLayOut::LayNfeAutorizacao:
        nome = "nfe";
        break;
    default:
        break;
    }
    // A layout outside the two above has no schema here and gives an empty path, not an exception.
    if (nome.empty())
        return {};
    const std::string pasta = platform::MapWindowsPath(Configuracoes().Arquivos.PathSchemas);
    // The file "nome_vX.YY.xsd" (letter case aside) of the highest version not above Versao.
    std::string melhor;
    double melhorVersao = -1;
    for (const TArquivoSchema& entrada : *ArquivosDaPasta(pasta)) {
        const std::string& arquivo = entrada.minusculo;
        const std::string prefixo = nome + "_v";
        if (!arquivo.starts_with(prefixo) || !arquivo.ends_with(".xsd"))
            continue;
        // The 4 is the length of ".xsd". For "nfe_v4.00.xsd", 13 characters less 5 and 4 leaves
        // the 4 of "4.00". Prefix and ending cannot overlap, since one ends in 'v' and the other
        // begins with '.', so the length never drops below zero.
        const std::string versaoTexto = arquivo.substr(prefixo.size(), arquivo.size() - prefixo.size() - 4);
        double v = 0;
        // A name whose middle part is not a number is passed over, so other files may lie in the
        // folder.
        if (!TfisValor(versaoTexto).TryAsFloat(v))
            continue;
        // The small margin keeps a version that differs only by floating-point rounding. With
        // 3.10, 4.00 and 5.00 in the folder, Versao 4.0 takes 4.00: 5.00 is above it and 3.10
        // loses to 4.00 in whatever order they are listed. Of two equal versions, the first listed
        // stays.
        if (v <= Versao + 1e-9 && v > melhorVersao) {
            melhorVersao = v;
            melhor = entrada.caminho;
        }
    }
    if (melhor.empty())
        throw EZURoNFeException("Schema não encontrado: " + nome + " versão " + TfisValor(Versao).AsText() +
                                " em " + pasta);
    return melhor;
}

// Failures of mapping or writing become false, so the result is the caller's only sign that the
// file was not written.
bool TNFeHost::Gravar(const std::string& NomeArquivo, const std::string& Conteudo)
{
    try {
        platform::WriteFileAtomically(platform::MapWindowsPath(NomeArquivo), Conteudo, true);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The default sends nothing and throws, so that a mail request cannot seem to have succeeded.
void TNFeHost::EnviarEmail(const std::string&, const std::string&, const platform::TStringList&,
                           const platform::TStringList&, const platform::TStringList&, const std::string&,
                           const std::string&, const platform::TStringList&)
{
    throw EZURoNFeException("Componente ZURoMail não associado");
}

// ---------------------------------------------------------------------------------------------
// NotaFiscal.

NotaFiscal::NotaFiscal(TNotasFiscais& Collection) : FColecao(Collection), FNFeW(NFe), FNFeR(NFe)
{
    // The settings are read once, when the document is created; changing them later does not alter
    // these fields of documents already in the list.
    const TNFeHostConfiguracoes& conf = Host().Configuracoes();
    NFe.Ide.modelo = std::stoi(TfisModeloDFToCode(conf.Geral.ModeloDF));
    NFe.infNFe.SetVersao(TfisVersaoDFToNumber(conf.Geral.VersaoDF));
    NFe.Ide.tpNF = TfisTipoNFe::tnSaida;
    NFe.Ide.indPag = TfisIndicadorPagamento::ipVista;
    NFe.Ide.verProc = "ZURoNFe";
    NFe.Ide.tpAmb = conf.WebServices.Ambiente;
    NFe.Ide.tpEmis = conf.Geral.FormaEmissao;
    // The print format comes from the attached report; without one, the record's own initial value
    // stays.
    if (const TZURoDFeDANFeReport* danfe = Host().DANFE())
        NFe.Ide.tpImp = danfe->TipoDANFE();
    NFe.Emit.EnderEmit.xPais = "BRASIL";
    NFe.Emit.EnderEmit.cPais = 1058;
    NFe.Emit.EnderEmit.nro = "SEM NUMERO";
    NFe.Dest.EnderDest.xPais = "BRASIL";
    NFe.Dest.EnderDest.cPais = 1058;
}

// The host is reached through the list, so a document must not outlive the list that made it.
TNFeHost& NotaFiscal::Host() const
{
    return FColecao.ZURoNFe();
}

// Sets both texts together. Afterwards the current text declares UTF-8, and the signed text is
// either an equal copy, when a signature is found, or empty. Setting a text directly would break
// the test XMLAssinado uses to decide whether to sign.
void NotaFiscal::SetXMLOriginal(const std::string& Value)
{
    // Value may be FXMLOriginal itself. In that case the declaration is inserted in place, because
    // assigning the declaration first would wipe the very text that is to be appended.
    if (DeclaraUTF8(Value))
        FXMLOriginal.assign(Value);
    else if (&Value == &FXMLOriginal)
        FXMLOriginal.insert(0, kDeclaracao);
    else
        FXMLOriginal.assign(kDeclaracao).append(Value);
    if (TemAssinatura(FXMLOriginal))
        FXMLAssinado.assign(FXMLOriginal);
    else
        FXMLAssinado.clear();
}

// Signs on first use. The call can therefore rewrite the XML, save a file and throw whatever
// Assinar throws; later calls return the text kept.
const std::string& NotaFiscal::XMLAssinado()
{
    if (FXMLAssinado.empty())
        Assinar();
    return FXMLAssinado;
}

bool NotaFiscal::Confirmada() const
{
    return Host().CstatConfirmada(NFe.procNFe.cStat);
}

bool NotaFiscal::Processada() const
{
    return Host().CstatProcessado(NFe.procNFe.cStat);
}

bool NotaFiscal::Cancelada() const
{
    return Host().CstatCancelada(NFe.procNFe.cStat);
}

// Keeps the digits alone, so an ID such as "NFe" followed by 44 digits becomes the bare key used
// for file names, the QR code and the key check.
std::string NotaFiscal::NumID() const
{
    return KeepDigits(NFe.infNFe.ID);
}

std::string NotaFiscal::GerarXML()
{
    return Gerar(TGeracao::Normal);
}

// Every writing goes through here; the mode says how the texts are left. Before signing, the
// signed text is emptied without looking for a signature; in the other two modes SetXMLOriginal
// looks for one and sets both texts.
const std::string& NotaFiscal::Gerar(TGeracao geracao)
{
    // Copied before the writer runs, because AposEscrever needs the ID as it stood before the
    // writing.
    const std::string idAnterior = NFe.infNFe.ID;
    const TNFeHostConfiguracoes& conf = Host().Configuracoes();
    PrepararEscritor(conf, false);
    GetTimeZoneConf().Assign(conf.WebServices.TimeZoneConf);
    FNFeW.IdCSRT = conf.RespTec.IdCSRT;
    FNFeW.CSRT = conf.RespTec.CSRT;

    // This form counts on an earlier full writing by the same writer with infNFe unchanged since,
    // so it is used only from Assinar, after the first writing.
    if (geracao == TGeracao::AposAssinar)
        FNFeW.GerarXmlAposAssinar();
    else
        FNFeW.GerarXml();
    // The declaration, if one is added, goes in front and the writer's text stays whole at the
    // end. Assinar computes its offsets from that layout.
    if (geracao == TGeracao::AntesDeAssinar) {
        // The signing that follows sets XMLAssinado; should it fail, Assinar settles it.
        FXMLOriginal.assign(DeclaraUTF8(FNFeW.Gerador.ArquivoFormatoXML) ? "" : kDeclaracao)
            .append(FNFeW.Gerador.ArquivoFormatoXML);
        FXMLAssinado.clear();
    } else {
        SetXMLOriginal(FNFeW.Gerador.ArquivoFormatoXML);
    }

    AposEscrever(idAnterior);
    return FXMLOriginal;
}

void NotaFiscal::Assinar()
{
    TNFeHost& host = Host();
    TDFeSSL& ssl = host.SSL();
    // When the host has a handler for the moment before signing, this check of the certificate
    // against the issuer is not made here.
    if (!host.TemOnAntesDeAssinar())
        ssl.ValidarCNPJCertificado(NFe.Emit.CNPJCPF);

    // The record is always written afresh, so the signature covers its present data and not an
    // older text. This also empties FXMLAssinado, which the last catch below depends on.
    Gerar(TGeracao::AntesDeAssinar);
    std::string assinado;
    try {
        // The writer tells where infNFe's content lies: elements it balanced, which the signer
        // need not follow one by one when their text is already in canonical form.
        size_t inicio = 0, fim = 0;
        if (FNFeW.ConteudoInfNFe(inicio, fim)) {
            // The offsets count from the start of the writer's text, so the declaration in front
            // is skipped: with its 38 characters, offset 100 lies at 138 of FXMLOriginal.
            const char* texto = FXMLOriginal.data() + (FXMLOriginal.size() - FNFeW.Gerador.ArquivoFormatoXML.size());
            // These pointers lead into FXMLOriginal's buffer, so that text must not change between
            // here and the signing.
            ssl.SetTrechoCanonico({texto + inicio, texto + fim});
        }
        assinado = ssl.Assinar(FXMLOriginal, "NFe", "infNFe");
    } catch (...) {
        // As GerarXML leaves it: a text written with a signature counts as signed.
        if (TemAssinatura(FXMLOriginal))
            FXMLAssinado.assign(FXMLOriginal);
        throw;
    }
    // Copied into the texts' own buffers: a document's texts keep their room from one signing to
    // the next. An NFC-e's texts are written once more below, with the QR code: until then the
    // signed text stays here, and goes into them only should anything fail before that writing.
    const bool escreverDeNovo = NFe.Ide.modelo == 65;
    if (!escreverDeNovo) {
        FXMLAssinado.assign(assinado);
        FXMLOriginal.assign(assinado);
    }
    try {
        // The signature's values, read back from the signed text; the signer puts the Signature
        // element last, and only that part is handed to the reader.
        {
            TLeitor leitor;
            // The space or '>' after the name keeps "<SignatureValue>" and "<SignatureMethod ...>"
            // from being taken for the element itself. If neither form is found, the reader gets
            // the whole text.
            size_t inicio = assinado.rfind("<Signature ");
            if (inicio == std::string::npos)
                inicio = assinado.rfind("<Signature>");
            leitor.SetArquivo(inicio == std::string::npos ? assinado : assinado.substr(inicio));
            leitor.GroupRestore();
            // These values must be in the record before the second writing, which puts the
            // signature into the XML from them.
            NFe.signature.URI = leitor.rAtributo("Reference URI=");
            NFe.signature.DigestValue = leitor.rCampo(TfisTipoCampo::tcStr, "DigestValue").TextRef();
            NFe.signature.SignatureValue = leitor.rCampo(TfisTipoCampo::tcStr, "SignatureValue").TextRef();
            NFe.signature.X509Certificate = leitor.rCampo(TfisTipoCampo::tcStr, "X509Certificate").TextRef();
        }

        if (escreverDeNovo) {
            // The foreign identification comes first; CNPJCPF is used only when that is empty or
            // blank.
            const std::string destinatario = !TrimmedCopy(NFe.Dest.idEstrangeiro).empty()
                                                 ? TrimmedCopy(NFe.Dest.idEstrangeiro)
                                                 : TrimmedCopy(NFe.Dest.CNPJCPF);
            // Possible only now: the digest is one of the values passed, and it exists once the
            // text has been signed.
            NFe.infNFeSupl.qrCode = host.GetURLQRCode(
                NFe.Ide.cUF, NFe.Ide.tpAmb, NumID(), destinatario, NFe.Ide.dEmi, NFe.Total.ICMSTot.vNF,
                NFe.Total.ICMSTot.vICMS, NFe.signature.DigestValue, NFe.infNFe.Versao(), NFe.Ide.dEmiFuso);
            if (NFe.infNFe.Versao() >= 4.0)
                NFe.infNFeSupl.urlChave =
                    host.GetURLConsultaNFCe(NFe.Ide.cUF, NFe.Ide.tpAmb, NFe.infNFe.Versao());
            // Written again with the supplement and the signature; infNFe comes out unchanged, so
            // the writer keeps its text from the first writing.
            Gerar(TGeracao::AposAssinar);
        }
    } catch (...) {
        // The texts hold the signed text unless the last writing already gave them theirs (the
        // signing left XMLAssinado empty).
        if (escreverDeNovo && FXMLAssinado.empty()) {
            FXMLAssinado.assign(assinado);
            FXMLOriginal.assign(assinado);
        }
        throw;
    }

    const TNFeHostConfiguracoes& conf = host.Configuracoes();
    // A name already set, by loading from a file or by GravarXML, is used again, so the signed
    // text goes to that same file. A name calculated here is not kept in NomeArq.
    if (conf.Arquivos.Salvar && !conf.Arquivos.SalvarApenasNFeProcessadas)
        host.Gravar(NomeArq.empty() ? CalcularNomeArquivoCompleto() : NomeArq, FXMLAssinado);
}

std::string NotaFiscal::TextoParaValidar() const
{
    // The signed text is preferred; the current one serves a document not signed yet. Empty means
    // there is nothing to check, and both callers report that as an error.
    std::string texto = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
    if (texto.empty())
        return {};
    // A document holding its protocol (nfeProc) is checked by its NFe element,
    // the part that is sent again.
    const size_t proc = texto.find("<nfeProc");
    if (proc != std::string::npos) {
        // The search is case-sensitive, so "<nfeProc" is not itself taken for "<NFe". If the
        // element or its end is not found, the whole text goes on to the check.
        const size_t inicio = texto.find("<NFe", proc);
        size_t depois = 0;
        const size_t fim = inicio == std::string::npos ? inicio : BuscarFechamento(texto, "NFe", inicio, depois);
        if (fim != std::string::npos)
            texto = texto.substr(inicio, depois - inicio);
    }
    // An empty result means no changed text was produced, and the text is then checked as it
    // stands.
    std::string comNS = InsertRootNamespace(texto, "NFe", kNameSpace);
    return comNS.empty() ? texto : comNS;
}

void NotaFiscal::Validar()
{
    TNFeHost& host = Host();
    bool achou = false;
    const TfisVersaoDF versao = NumberToTfisVersaoDF(achou, NFe.infNFe.Versao());
    const TfisModeloDF modelo = CodeToTfisModeloDF(achou, std::to_string(NFe.Ide.modelo));
    // Recent versions take the authorization layout and the rest the reception one;
    // GerarNomeArqSchema gives both the same schema family, so the version picks the file.
    const TLayOut layout =
        host.EhAutorizacao(versao, modelo, NFe.Ide.cUF) ? TLayOut::LayNfeAutorizacao : TLayOut::LayNfeRecepcao;
    const std::string texto = TextoParaValidar();
    std::string erro;
    bool ok = false;
    if (texto.empty())
        erro = "NFe não encontrada no XML";
    else
        ok = host.SSL().Validar(texto, host.GerarNomeArqSchema(layout, NFe.infNFe.Versao()), erro);
    if (ok)
        return;
    // Two messages are kept: the short one with the document number and alerts, and the full one
    // that adds the schema's reason. The ExibirErroSchema setting only chooses which of them the
    // exception carries.
    FErroValidacao = "Falha na validação dos dados da nota: " + std::to_string(NFe.Ide.nNF) + "\r\n" + FAlertas;
    FErroValidacaoCompleto = FErroValidacao + "\r\n" + erro;
    throw EZURoNFeException(host.Configuracoes().Geral.ExibirErroSchema ? FErroValidacaoCompleto : FErroValidacao);
}

// Unlike Validar, an invalid signature is not thrown but returned as false, with the reason in
// FErroValidacao. The list's method of the same name collects those texts.
bool NotaFiscal::VerificarAssinatura()
{
    const std::string texto = TextoParaValidar();
    std::string erro;
    bool ok = false;
    if (texto.empty())
        erro = "NFe não encontrada no XML";
    else
        ok = Host().SSL().VerificarAssinatura(texto, erro, "infNFe");
    if (!ok)
        FErroValidacao = "Falha na validação da assinatura da nota: " + std::to_string(NFe.Ide.nNF) + "\r\n" + erro;
    return ok;
}

bool NotaFiscal::LerXML(const std::string& AXML)
{
    // The text kept has its namespaces; only the copy made below loses them. It is set before
    // reading, so it stays in place even if the reader throws.
    SetXMLOriginal(AXML);
    // Texts are UTF-8 already; the reader gets the document without the NF-e namespace
    // declarations.
    std::string texto = AXML;
    const std::string ns = std::string(" xmlns=\"") + kNameSpace + "\"";
    // After each erase the search resumes at the same position, since the following text has moved
    // up into it.
    for (size_t at = texto.find(ns); at != std::string::npos; at = texto.find(ns, at))
        texto.erase(at, ns.size());
    FNFeR.Leitor.SetArquivo(std::move(texto));
    FNFeR.LerXml();
    return true;
}

std::string NotaFiscal::CalcularNomeArquivo() const
{
    const std::string id = NumID();
    // Without this stop, every document lacking an ID would be given the same name, "-nfe.xml".
    if (id.empty())
        throw EZURoNFeException("ID Inválido. Impossível Salvar XML");
    return id + "-nfe.xml";
}

std::string NotaFiscal::CalcularPathArquivo() const
{
    // A setting chooses between the issue date and the present moment as the date passed to
    // GetPathNFe. With the present moment, two calls may give different folders if the host builds
    // them by date.
    const TDateTime data = Host().Configuracoes().Arquivos.EmissaoPathNFe ? NFe.Ide.dEmi : Now();
    return Host().GetPathNFe(data, NFe.Emit.CNPJCPF, NFe.Emit.IE, NFe.Ide.modelo);
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo)
{
    if (NomeArquivo.empty())
        NomeArquivo = CalcularNomeArquivo();
    // A name that already has a folder wins, and PathArquivo is ignored.
    if (TemPasta(NomeArquivo))
        return platform::MapWindowsPath(NomeArquivo);
    PathArquivo = TrimmedCopy(PathArquivo);
    if (PathArquivo.empty())
        PathArquivo = CalcularPathArquivo();
    // Follows the style of the path itself: "C:\xml" gets a backslash, "/srv/xml" a slash.
    const char separador = PathArquivo.find('\\') != std::string::npos ? '\\' : '/';
    // An empty folder stays empty; adding a separator to it would turn a bare file name into one
    // at the root.
    if (!PathArquivo.empty() && PathArquivo.back() != '/' && PathArquivo.back() != '\\')
        PathArquivo += separador;
    return platform::MapWindowsPath(PathArquivo + NomeArquivo);
}

bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo)
{
    // Written only if there is no text yet, so a loaded or signed text is saved as it is and later
    // changes to the record are not in the file. After Assinar this is the signed text.
    if (FXMLOriginal.empty())
        GerarXML();
    // Kept even if the writing fails; a later Assinar that saves will use this name.
    NomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return Host().Gravar(NomeArq, FXMLOriginal);
}

bool NotaFiscal::GravarStream(std::ostream& AStream)
{
    if (FXMLOriginal.empty())
        GerarXML();
    AStream << FXMLOriginal;
    return true;
}

// For actions that make no sense without a report: throws and names the document kind set in the
// configuration. EnviarEmail looks the report up itself, because there the PDF is optional.
TZURoDFeDANFeReport& NotaFiscal::DANFEVinculado() const
{
    TZURoDFeDANFeReport* danfe = Host().DANFE();
    if (!danfe)
        throw EZURoNFeException("Componente DA" + TfisModeloDFToPrefix(Host().Configuracoes().Geral.ModeloDF) +
                                " não associado.");
    return *danfe;
}

void NotaFiscal::Imprimir()
{
    DANFEVinculado().ImprimirDANFE(&NFe);
}

void NotaFiscal::ImprimirPDF()
{
    DANFEVinculado().ImprimirDANFEPDF(&NFe);
}

bool NotaFiscal::ImprimirPDF(std::ostream& AStream)
{
    DANFEVinculado().ImprimirDANFEPDF(AStream, &NFe);
    return true;
}

void NotaFiscal::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const platform::TStringList& sMensagem, bool EnviaPDF, const platform::TStringList* sCC,
                             const platform::TStringList* Anexos, const platform::TStringList* sReplyTo)
{
    // The PDF is added to a copy, so the caller's list stays as it was.
    platform::TStringList anexos;
    if (Anexos)
        anexos.Assign(*Anexos);
    std::ostringstream xml;
    GravarStream(xml);
    if (EnviaPDF) {
        // With no report attached, the mail goes out with the XML alone instead of failing.
        if (TZURoDFeDANFeReport* danfe = Host().DANFE()) {
            // The PDF must be made first, as ArquivoPDF is then asked for the file to attach.
            danfe->ImprimirDANFEPDF(&NFe);
            anexos.Add(danfe->ArquivoPDF());
        }
    }
    // Stands in for the optional lists passed as null, since the host takes references.
    const platform::TStringList vazia;
    Host().EnviarEmail(sPara, sAssunto, sMensagem, sCC ? *sCC : vazia, anexos, xml.str(), NumID() + "-nfe.xml",
                       sReplyTo ? *sReplyTo : vazia);
}

bool NotaFiscal::ValidarConcatChave() const
{
    // The key rebuilt from the identification fields, check digit aside.
    const std::string chave = NumID();
    if (chave.size() != 44)
        return false;
    const TfisTipoEmissao tpEmis = NFe.Ide.tpEmis;
    char aamm[8];
    const TDateTimeParts partes = DecodeDateTime(NFe.Ide.dEmi);
    // Two digits of the year and two of the month: month 5 of a year ending in 24 gives "2405".
    std::snprintf(aamm, sizeof aamm, "%02d%02d", static_cast<int>(partes.year % 100), static_cast<int>(partes.month));
    std::string documento = KeepDigits(NFe.Emit.CNPJCPF);
    // Filled with zeros on the left up to 14 digits, so an 11-digit CPF gets three. A number of 14
    // or more is left alone, which also keeps the subtraction from wrapping around.
    documento.insert(0, documento.size() < 14 ? 14 - documento.size() : 0, '0');
    // pad(7, 3) gives "007". A value that is too long is not cut, so it shifts the fields after it
    // and the comparison below fails.
    const auto pad = [](long long v, size_t n) {
        std::string s = std::to_string(v);
        return s.size() < n ? std::string(n - s.size(), '0') + s : s;
    };
    const std::string esperado = pad(NFe.Ide.cUF, 2) + aamm + documento + pad(NFe.Ide.modelo, 2) +
                                 pad(NFe.Ide.serie, 3) + pad(NFe.Ide.nNF, 9) + TfisTipoEmissaoToCode(tpEmis) +
                                 pad(NFe.Ide.cNF, 8);
    // The parts add up to 2+4+14+2+3+9+1+8 = 43 digits. The 44th, the check digit, is left out, so
    // true means that the key agrees with the fields and not that its check digit is right.
    return chave.compare(0, 43, esperado) == 0;
}

// ---------------------------------------------------------------------------------------------
// TNotasFiscais.

TNotasFiscais::TNotasFiscais(TNFeHost* AOwner) : FHost(AOwner)
{
    // Refused here so that the other methods can use FHost without testing it.
    if (!AOwner)
        throw EZURoNFeException("AOwner deve ser do tipo TZURoNFe");
}

NotaFiscal& TNotasFiscais::Add()
{
    // Each document has its own allocation, so the reference returned stays valid while the list
    // grows; it ends when the document is removed.
    FItens.push_back(std::make_unique<NotaFiscal>(*this));
    return *FItens.back();
}

NotaFiscal& TNotasFiscais::Insert(int Index)
{
    // Out-of-range positions are pulled in: in a list of 4, -3 inserts at the front and 99
    // appends.
    const size_t at = std::min(static_cast<size_t>(std::max(Index, 0)), FItens.size());
    return **FItens.insert(FItens.begin() + static_cast<std::ptrdiff_t>(at), std::make_unique<NotaFiscal>(*this));
}

NotaFiscal& TNotasFiscais::Items(int Index) const
{
    // A negative index becomes a huge unsigned number, so at() throws std::out_of_range for it
    // just as for one past the end.
    return *FItens.at(static_cast<size_t>(Index));
}

void TNotasFiscais::Delete(int Index)
{
    // Index must lie between 0 and Count() - 1. The document is destroyed with its entry, so
    // references to it end here.
    FItens.erase(FItens.begin() + static_cast<std::ptrdiff_t>(Index));
}

void TNotasFiscais::GerarNFe()
{
    for (auto& n : FItens)
        n->GerarXML();
}

void TNotasFiscais::Assinar()
{
    // The first document that throws stops the loop; those before it stay signed and the rest
    // untouched. GerarNFe and Validar behave the same way.
    for (auto& n : FItens)
        n->Assinar();
}

void TNotasFiscais::Validar()
{
    for (auto& n : FItens)
        n->Validar();
}

bool TNotasFiscais::VerificarAssinatura(std::string& Erros)
{
    Erros.clear();
    // An empty list is a failure, so true always means that at least one signature was checked.
    if (FItens.empty()) {
        Erros = "Nenhuma " + TfisModeloDFToPrefix(FHost->Configuracoes().Geral.ModeloDF) + " carregada";
        return false;
    }
    bool ok = true;
    // Goes on after a failure, so Erros names every document that did not pass.
    for (auto& n : FItens)
        if (!n->VerificarAssinatura()) {
            ok = false;
            Erros += n->ErroValidacao() + "\r\n";
        }
    return ok;
}

TZURoDFeDANFeReport& TNotasFiscais::DANFEVinculado() const
{
    TZURoDFeDANFeReport* danfe = FHost->DANFE();
    if (!danfe)
        throw EZURoNFeException("Componente DANFE não associado.");
    return *danfe;
}

void TNotasFiscais::Imprimir()
{
    // Null where NotaFiscal passes its own record: the report is given no particular document. The
    // other print methods of the list do the same.
    DANFEVinculado().ImprimirDANFE(nullptr);
}
void TNotasFiscais::ImprimirCancelado()
{
    DANFEVinculado().ImprimirDANFECancelado(nullptr);
}
void TNotasFiscais::ImprimirResumido()
{
    DANFEVinculado().ImprimirDANFEResumido(nullptr);
}
void TNotasFiscais::ImprimirPDF()
{
    DANFEVinculado().ImprimirDANFEPDF(nullptr);
}
void TNotasFiscais::ImprimirPDF(std::ostream& AStream)
{
    DANFEVinculado().ImprimirDANFEPDF(AStream, nullptr);
}
void TNotasFiscais::ImprimirResumidoPDF()
{
    DANFEVinculado().ImprimirDANFEResumidoPDF(nullptr);
}
void TNotasFiscais::ImprimirResumidoPDF(std::ostream& AStream)
{
    DANFEVinculado().ImprimirDANFEResumidoPDF(AStream, nullptr);
}

bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFe)
{
    ChecarTextoXml(AXMLString, kLimiteXmlNFe, "XML da NF-e");
    // Removed once for the whole text; each piece gets a declaration again when LerXML keeps it.
    std::string resto = SemDeclaracao(AXMLString);
    // Each document ends at the closing tag of the element that is open where it starts (white
    // space allowed before its '>'): an NFe followed by an nfeProc gives two documents.
    size_t depois = 0;
    while (BuscarFechamento(resto, "NFe", 0, depois) != std::string::npos) {
        // Tags inside comments, instructions and CDATA sections are text.
        const size_t inicioNFe = BuscarNaMarcacao(resto, "<NFe");
        const size_t inicioProc = BuscarNaMarcacao(resto, "<nfeProc");
        const size_t inicioProcNFe = BuscarNaMarcacao(resto, "<procNFe");
        std::string_view fechamento = "NFe";
        // npos is the largest size_t, so a tag that is absent never wins the comparisons below. In
        // "<nfeProc><NFe>" the wrapper at 0 comes before the NFe at 9, and the piece runs to
        // "</nfeProc>", protocol included.
        size_t primeiro = inicioNFe;
        if (inicioProc != std::string::npos && inicioProc < primeiro) {
            fechamento = "nfeProc";
            primeiro = inicioProc;
        }
        if (inicioProcNFe != std::string::npos && inicioProcNFe < primeiro)
            fechamento = "procNFe";
        // A wrapper that is never closed falls back to the end of its NFe. The loop condition has
        // just found that end, so depois is valid either way.
        if (BuscarFechamento(resto, fechamento, 0, depois) == std::string::npos)
            BuscarFechamento(resto, "NFe", 0, depois);
        const std::string peca = resto.substr(0, depois);
        // At least the closing tag is cut off each time, so the text shrinks and the loop ends.
        resto = TrimmedCopy(std::string_view(resto).substr(depois));

        NotaFiscal& nota = Add();
        try {
            nota.LerXML(peca);
        } catch (...) {
            // No half-read document stays in the list.
            FItens.pop_back();
            throw;
        }
        // Outside the try: if this writing throws, the document has been read in full and remains
        // in the list.
        if (AGerarNFe)
            nota.GerarXML();
    }
    // A document whose end is missing is not passed over: the reader refuses it with what it lacks.
    for (size_t at = BuscarNaMarcacao(resto, "<NFe"); at != std::string::npos;
         at = BuscarNaMarcacao(resto, "<NFe", at + 1)) {
        // The 4 is the length of "<NFe". What follows must end the name, so a longer tag that
        // merely starts this way is not taken for a document.
        const size_t depois = at + 4;
        if (depois >= resto.size() || (resto[depois] != '>' && !IsXmlBlank(resto[depois])))
            continue;
        // Added only so that the reader can raise its own, more exact error. It is removed on both
        // paths, and a text the reader accepts is still refused below.
        NotaFiscal& nota = Add();
        try {
            nota.LerXML(resto);
        } catch (...) {
            FItens.pop_back();
            throw;
        }
        FItens.pop_back();
        throw EZURoNFeException("XML incompleto: falta </NFe>");
    }
    // Counts the whole list, including documents that were there before this call.
    return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe)
{
    Bytes bytes;
    if (!ReadBytesFromFile(CaminhoArquivo, bytes))
        throw EZURoException("Não foi possível abrir o arquivo: " + CaminhoArquivo);
    // Left in place, the byte order mark would stand before "<?xml", and SemDeclaracao looks for
    // that only at the very start.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.erase(0, 3);
    // Texts are held as UTF-8: a file that is not valid UTF-8 is taken as Windows-1252.
    if (UTF8BytesToNative(bytes) != bytes)
        bytes = AnsiToNative(bytes);
    // Remembered so that only the documents added by this call receive the file's name. If loading
    // throws, none does.
    const int antes = Count();
    const bool ok = LoadFromString(bytes.find("<?xml") == std::string::npos ? kDeclaracao + bytes : bytes, AGerarNFe);
    if (ok)
        for (int i = antes; i < Count(); ++i)
            Items(i).NomeArq = CaminhoArquivo;
    return ok;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFe)
{
    // Flags go first, because a seek does nothing on a failed stream. The whole stream is read
    // from its start wherever it stood, so it must be seekable. The bytes are passed on without
    // the conversion LoadFromFile makes.
    AStream.clear();
    AStream.seekg(0);
    std::string texto((std::istreambuf_iterator<char>(AStream)), std::istreambuf_iterator<char>());
    return LoadFromString(texto, AGerarNFe);
}

bool TNotasFiscais::GravarXML(const std::string& APathNomeArquivo)
{
    // Splits at the last separator of either kind: "/xml/a.xml" gives "/xml" and "a.xml", while
    // "/xml/" gives an empty name, so each document is named after its key.
    const size_t barra = APathNomeArquivo.find_last_of("/\\");
    const std::string pasta = barra == std::string::npos ? std::string() : APathNomeArquivo.substr(0, barra);
    std::string nome = barra == std::string::npos ? APathNomeArquivo : APathNomeArquivo.substr(barra + 1);
    // With several documents a single name would make each file replace the previous one.
    if (FItens.size() > 1)
        nome.clear();
    // Stops at the first document that cannot be saved; the files already written remain.
    for (auto& n : FItens)
        if (!n->GravarXML(nome, pasta))
            return false;
    return true;
}

} // namespace nfe
