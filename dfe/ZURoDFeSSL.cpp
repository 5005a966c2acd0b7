/*
 * Holds the certificate sources, password, proxy and TLS settings, and passes certificate, hash,
 * signature and HTTP calls to three replaceable back ends. Each back end starts as its base class
 * until a setter picks a library. A new certificate source or password unloads the certificate,
 * and later calls load it again when they need it. Sends run either directly under FLock or in a
 * TDFeSendThread, which has its own transport and a copy of the settings, so the caller can give
 * up at the time limit while the request goes on.
 */
#include "ZURoDFeSSL.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <sstream>

#include "Base64.h"
#include "ZURoDFeException.h"
#include "ZURoDFeHttp.h"
#include "ZURoDFeCapicom.h"
#include "ZURoDFeOpenSSL.h"
#include "ZURoDFeWinCrypt.h"
#include "ZURoDFeXsLibXml2.h"
#include "ZURoDFeXsMsXml.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"
#include "ZURoValidador.h"
#include "ZURoXml.h"

// Builds nine digits from the local time of day: 14:05:09 and 37 ms give "140509037", which fits
// the 16-byte buffer with its end mark. SetSenha takes a new one for each changed password.
std::string NovaChaveSenha()
{
    using namespace std::chrono;
    const auto agora = system_clock::now();
    const std::time_t segundos = system_clock::to_time_t(agora);
    const auto ms = duration_cast<milliseconds>(agora.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&segundos, &tm);
    char chave[16];
    std::snprintf(chave, sizeof chave, "%02d%02d%02d%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(ms));
    return chave;
}

TDFeSSL::TDFeSSL()
{
    Clear();
}

// The certificate is unloaded first, and the back ends are destroyed here by hand because they
// refer to this object and must go while its fields still exist.
TDFeSSL::~TDFeSSL()
{
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
    FSSLCryptClass.reset();
    FSSLHttpClass.reset();
    FSSLXmlSignClass.reset();
}

// Returns the settings to their defaults, but leaves the factories in FFabricas and the
// FAntesDeAssinar hook in place. The new back ends are the plain base classes, matching the three
// "None" choices, so the delegating methods have an object to call.
void TDFeSSL::Clear()
{
    FArquivoPFX.clear();
    FDadosPFX.clear();
    FURLPFX.clear();
    FNumeroSerie.clear();
    FProxyHost.clear();
    FProxyPort.clear();
    FProxyUser.clear();
    FProxyPass.clear();
    FSenhaCifrada.clear();
    FChaveSenha.clear();
    FNameSpaceURI.clear();
    FSSLCryptLib = TSSLCryptLib::cryNone;
    FSSLHttpLib = TSSLHttpLib::httpNone;
    FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    FTimeOut = 5000;
    FTimeOutPorThread = false;
    FSSLType = TSSLType::LT_TLSv1_2;
    FSSLDgst = TSSLDgst::dgstSHA1;
    FStoreLocation = TSSLStoreLocation::slCurrentUser;
    FStoreName = "My";
    FUseCertificateHTTP = true;
    FCABundle.clear();
    FIgnorarErrosCertificadoServidor = false;

    FSSLCryptClass.reset();
    FSSLHttpClass.reset();
    FSSLXmlSignClass.reset();
    FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(*this);
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(this);
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
}

// --- Back ends -----------------------------------------------------------------------

// Back ends that other modules provide (CryptoAPI, CAPICOM, the transports and
// the libxml2/MSXML signers) stand as their base class until they exist.
std::unique_ptr<TDFeSSLCryptClass> TDFeSSL::CriarCrypt(TSSLCryptLib valor)
{
    // A factory in FFabricas is asked first; if it answers null, the built-in choice follows.
    // CriarHttp and CriarXmlSign work the same way.
    if (FFabricas.Crypt)
        if (auto obj = FFabricas.Crypt(valor, *this))
            return obj;
    switch (valor) {
    case TSSLCryptLib::cryOpenSSL: return std::make_unique<TDFeOpenSSL>(*this);
    case TSSLCryptLib::cryWinCrypt: return std::make_unique<TDFeWinCrypt>(*this);
    case TSSLCryptLib::cryCapicom: return std::make_unique<TDFeCapicom>(*this);
    default: return std::make_unique<TDFeSSLCryptClass>(*this);
    }
}

std::unique_ptr<TDFeSSLHttpClass> TDFeSSL::CriarHttp(TSSLHttpLib valor)
{
    if (FFabricas.Http)
        if (auto obj = FFabricas.Http(valor, *this))
            return obj;
    switch (valor) {
    case TSSLHttpLib::httpWinHttp:
    case TSSLHttpLib::httpWinINet:
        return std::make_unique<TDFeHttpWinHttp>(this, valor);
    case TSSLHttpLib::httpOpenSSL:
        return std::make_unique<TDFeHttpOpenSSL>(this);
    case TSSLHttpLib::httpIndy:
        return std::make_unique<TDFeHttpIndy>(this);
    default:
        return std::make_unique<TDFeSSLHttpClass>(this);
    }
}

std::unique_ptr<TDFeSSLXmlSignClass> TDFeSSL::CriarXmlSign(TSSLXmlSignLib valor)
{
    if (FFabricas.XmlSign)
        if (auto obj = FFabricas.XmlSign(valor, *this))
            return obj;
    switch (valor) {
    case TSSLXmlSignLib::xsLibXml2: return std::make_unique<TDFeSSLXmlSignLibXml2>(*this);
    case TSSLXmlSignLib::xsMsXml: return std::make_unique<TDFeSSLXmlSignMsXml>(*this);
    case TSSLXmlSignLib::xsMsXmlCapicom: return std::make_unique<TDFeSSLXmlSignMsXmlCapicom>(*this);
    default: return std::make_unique<TDFeSSLXmlSignClass>(*this);
    }
}

// Picking the library already in use returns at once and keeps its loaded certificate. A real
// change drops the certificate with the old back end, but the sources and password stay here, so
// the new one can load it again.
void TDFeSSL::SetSSLCryptLib(TSSLCryptLib valor)
{
    if (valor == FSSLCryptLib)
        return;
    FSSLCryptClass.reset(); // its destructor unloads the certificate
    FSSLCryptClass = CriarCrypt(valor);
    FSSLCryptLib = valor;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib valor)
{
    if (valor == FSSLHttpLib)
        return;
    // Stored first: a transport reads the choice when it is built.
    FSSLHttpLib = valor;
    FSSLHttpClass.reset();
    FSSLHttpClass = CriarHttp(valor);
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib valor)
{
    if (valor == FSSLXmlSignLib)
        return;
    FSSLXmlSignClass.reset();
    if (valor == TSSLXmlSignLib::xsXmlSec) {
        FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(*this);
        throw EZURoDFeException(
            "Suporte a \"xsXmlSec\" foi desativado por compilação {$DEFINE DFE_SEM_OPENSSL} ou "
            "{$DEFINE DFE_SEM_XMLSEC}");
    }
    FSSLXmlSignClass = CriarXmlSign(valor);
    FSSLXmlSignLib = valor;
}

// --- Certificate sources and password -------------------------------------------------

void TDFeSSL::SetArquivoPFX(const std::string& valor)
{
    if (valor == FArquivoPFX)
        return;
    FArquivoPFX = valor;
    // An empty value just clears this field. A new file name makes the serial number, the bytes in
    // FDadosPFX and the loaded certificate out of date.
    if (valor.empty())
        return;
    FNumeroSerie.clear();
    FDadosPFX.clear();
    DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const Bytes& valor)
{
    if (valor == FDadosPFX)
        return;
    FDadosPFX = valor;
    if (valor.empty())
        return;
    FArquivoPFX.clear();
    FURLPFX.clear();
    FNumeroSerie.clear();
    DescarregarCertificado();
}

void TDFeSSL::SetURLPFX(const std::string& valor)
{
    if (valor == FURLPFX)
        return;
    FURLPFX = valor;
    if (valor.empty())
        return;
    FNumeroSerie.clear();
    FDadosPFX.clear();
    DescarregarCertificado();
}

void TDFeSSL::SetNumeroSerie(const std::string& valor)
{
    if (valor == FNumeroSerie)
        return;
    std::string limpo;
    // Serial numbers are kept without spaces and in capitals, so "1a 2b 3c" is stored as "1A2B3C".
    // Only a to z are changed, whatever the locale.
    for (char c : valor)
        if (c != ' ')
            limpo += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    FNumeroSerie = TrimText(limpo);
    if (FNumeroSerie.empty())
        return;
    FArquivoPFX.clear();
    FDadosPFX.clear();
    FURLPFX.clear();
    DescarregarCertificado();
}

Bytes TDFeSSL::Senha() const
{
    // The scramble is its own inverse: the same key applied to FSenhaCifrada gives the password
    // back.
    return XorScramble(FSenhaCifrada, FChaveSenha);
}

void TDFeSSL::SetSenha(const Bytes& valor)
{
    // Scrambling the new value with the current key tells whether the password is unchanged
    // without restoring the old one; if so, the loaded certificate stays. An empty key means no
    // password was set yet, so even an empty first value is stored.
    if (!FChaveSenha.empty() && XorScramble(valor, FChaveSenha) == FSenhaCifrada)
        return;
    FChaveSenha = NovaChaveSenha();
    FSenhaCifrada = XorScramble(valor, FChaveSenha);
    DescarregarCertificado();
}

TDFeSSLHttpParametros TDFeSSL::ParametrosHttp()
{
    // A snapshot of the settings, so that a send thread does not read this object's fields while
    // they may be changing. The certificate is added only if already loaded; Enviar sees to the
    // loading earlier.
    TDFeSSLHttpParametros p;
    p.SSLHttpLib = FSSLHttpLib;
    p.ProxyHost = FProxyHost;
    p.ProxyPort = FProxyPort;
    p.ProxyUser = FProxyUser;
    p.ProxyPass = FProxyPass;
    p.SSLType = FSSLType;
    p.TimeOut = FTimeOut;
    p.UseCertificateHTTP = FUseCertificateHTTP;
    p.CABundle = FCABundle;
    p.IgnorarErrosCertificadoServidor = FIgnorarErrosCertificadoServidor;
    if (FUseCertificateHTTP && CertificadoLido()) {
        p.CertPFXData = FSSLCryptClass->CertPFXData();
        p.Senha = Senha();
        if (auto* winCrypt = dynamic_cast<TDFeWinCrypt*>(FSSLCryptClass.get()))
            p.CertContext = winCrypt->Certificado();
    }
    return p;
}

// --- Certificate ------------------------------------------------------------------------

void TDFeSSL::CarregarCertificado()
{
    FSSLCryptClass->CarregarCertificado();
}

void TDFeSSL::CarregarCertificadoSeNecessario()
{
    FSSLCryptClass->CarregarCertificadoSeNecessario();
}

void TDFeSSL::DescarregarCertificado()
{
    if (FSSLCryptClass)
        FSSLCryptClass->DescarregarCertificado();
}

void TDFeSSL::LerCertificadosStore()
{
    FSSLCryptClass->LerCertificadosStore();
}

std::string TDFeSSL::SelecionarCertificado()
{
    const std::string serie = FSSLCryptClass->SelecionarCertificado();
    if (!serie.empty())
        CarregarCertificado();
    return serie;
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64)
{
    // Unloading comes before the test, so an empty text also ends with no certificate loaded.
    DescarregarCertificado();
    if (DadosX509Base64.empty())
        return false;
    return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

// Does nothing unless both numbers have 14 digits, so a document or certificate with an 11-digit
// CPF is not compared.
void TDFeSSL::ValidarCNPJCertificado(const std::string& CNPJDocumento)
{
    const std::string documento = KeepDigits(CNPJDocumento);
    if (documento.size() != 14)
        return;
    const std::string certificado = KeepDigits(CertCNPJ());
    if (certificado.size() != 14)
        return;
    const std::string erro = CheckCNPJ(documento);
    if (!erro.empty())
        throw EZURoDFeException("Erro CNPJ Documento: " + erro);
    // The first 8 digits are the company's root, shared by its branches: document 12345678000195
    // is accepted with a certificate for 12345678000276.
    if (documento.compare(0, 8, certificado, 0, 8) != 0)
        throw EZURoDFeException("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

// --- XML --------------------------------------------------------------------------------

std::string TDFeSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces, const std::string& IdSignature,
                             const std::string& IdAttr)
{
    // The canonical part named for this text is good for this signing only.
    struct TEsquecer {
        TTrechoCanonico& t;
        // Runs on every way out, exceptions included, so a later signing cannot pick up the part
        // left by this one.
        ~TEsquecer() { t = {}; }
    } esquecer{FTrechoCanonico};
    const std::string declaracao =
        XmlDeclaresUTF8(ConteudoXML) ? GetXmlDeclaration(ConteudoXML) : std::string();

    if (FAntesDeAssinar) {
        // The hook works on a copy. If it changes the text, the result is taken as already signed
        // and returned as it is, without the back end or the declaration step below; an unchanged
        // copy means normal signing.
        std::string copia = ConteudoXML;
        FAntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
        if (copia != ConteudoXML)
            return copia;
    }

    std::string assinado = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                                     SelectionNamespaces, IdSignature, IdAttr);
    // The signer may drop or rewrite the XML declaration, so the one from the input is put back:
    // added in front if there is none, swapped in if it differs. Canonical XML leaves the
    // declaration out, so this does not disturb the signature.
    if (!declaracao.empty()) {
        const std::string atual = GetXmlDeclaration(assinado);
        if (atual.empty())
            assinado = declaracao + assinado;
        else if (atual != declaracao)
            assinado.replace(assinado.find(atual), atual.size(), declaracao);
    }
    return assinado;
}

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro)
{
    MsgErro.clear();
    if (ArqSchema.empty())
        throw EZURoDFeException("Arquivo de Schema não especificado");
    std::error_code ec;
    if (!std::filesystem::exists(ArqSchema, ec))
        throw EZURoDFeException("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
    return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                  const std::string& infElement, const std::string& SignatureNode,
                                  const std::string& SelectionNamespaces, const std::string& IdSignature,
                                  const std::string& IdAttr)
{
    MsgErro.clear();
    return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                                 SelectionNamespaces, IdSignature, IdAttr);
}

// --- Hashes -------------------------------------------------------------------------------

namespace
{
// Measures by seeking to the end, then rewinds, so callers go on from the first byte wherever the
// stream stood. A stream that cannot seek gives -1 from tellg and counts as 0, which callers
// report as empty.
std::streamoff TamanhoStream(std::istream& s)
{
    s.clear();
    s.seekg(0, std::ios::end);
    const std::streamoff tamanho = s.tellg();
    s.seekg(0, std::ios::beg);
    return tamanho < 0 ? 0 : tamanho;
}

// The block size of each digest, for HMAC.
size_t TamanhoBloco(TSSLDgst digest)
{
    switch (digest) {
    case TSSLDgst::dgstMD2:
        return 16;
    case TSSLDgst::dgstSHA512:
        return 128;
    default:
        return 64;
    }
}
} // namespace

Bytes TDFeSSL::CalcHash(std::istream* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    if (!AStream)
        throw EZURoDFeException("Stream inválido");
    if (TamanhoStream(*AStream) == 0)
        throw EZURoDFeException("Stream vazio");
    return FormatarHash(FSSLCryptClass->CalcHash(*AStream, Digest, Assina), ModoSaida);
}

Bytes TDFeSSL::FormatarHash(const Bytes& bruto, TSSLHashOutput ModoSaida)
{
    switch (ModoSaida) {
    case TSSLHashOutput::outHexa:
        return BytesToHexText(bruto);
    case TSSLHashOutput::outBase64:
        return TrimText(EncodeBase64Bytes(bruto));
    case TSSLHashOutput::outBinary:
        // Raw bytes are not trimmed, since a digest may begin or end with a byte equal to a space.
        break;
    }
    return bruto;
}

Bytes TDFeSSL::CalcHash(const Bytes& BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina)
{
    if (BinaryString.empty())
        throw EZURoDFeException("Stream vazio");
    return FormatarHash(FSSLCryptClass->CalcHashBytes(BinaryString, Digest, Assina), ModoSaida);
}

Bytes TDFeSSL::CalcHash(const platform::TStringList& AStringList, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                        bool Assina)
{
    return CalcHash(AStringList.Text(), Digest, ModoSaida, Assina);
}

Bytes TDFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                               bool Assina)
{
    Bytes dados;
    if (!ReadBytesFromFile<EZURoDFeException>(NomeArquivo, dados))
        throw EZURoDFeException("Arquivo: " + NomeArquivo + " não encontrado");
    return CalcHash(dados, Digest, ModoSaida, Assina);
}

bool TDFeSSL::ValidarHash(std::istream* AStream, TSSLDgst Digest, const Bytes& Hash, bool Assinado)
{
    if (!AStream)
        throw EZURoDFeException("Stream inválido");
    if (TamanhoStream(*AStream) == 0)
        throw EZURoDFeException("Stream vazio");
    if (Hash.empty())
        throw EZURoDFeException("Hash vazio");
    return FSSLCryptClass->ValidarHash(*AStream, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const Bytes& SourceString, TSSLDgst Digest, const Bytes& Hash, bool Assinado)
{
    std::istringstream s(SourceString);
    return ValidarHash(&s, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const platform::TStringList& AStringList, TSSLDgst Digest, const Bytes& Hash,
                          bool Assinado)
{
    return ValidarHash(AStringList.Text(), Digest, Hash, Assinado);
}

Bytes TDFeSSL::CalcHMAC(const Bytes& BinaryString, const Bytes& AKey, TSSLDgst Digest)
{
    const size_t bloco = TamanhoBloco(Digest);
    // A key longer than a block is replaced by its raw digest, while one of exactly a block is
    // used as it is. For SHA-256, a 100-byte key becomes 32 bytes.
    const Bytes chave = AKey.size() > bloco ? CalcHash(AKey, Digest, TSSLHashOutput::outBinary) : AKey;
    Bytes interno(bloco, '\x36'), externo(bloco, '\x5C');
    // Only the first chave.size() positions change; the rest keep the bare pad bytes, which is the
    // zero padding HMAC asks for. A key byte of 0x0B gives 0x3D inside and 0x57 outside.
    for (size_t i = 0; i < chave.size(); ++i) {
        interno[i] = static_cast<char>(interno[i] ^ chave[i]);
        externo[i] = static_cast<char>(externo[i] ^ chave[i]);
    }
    // The inner pad makes the input at least one block long, so an empty message does not run into
    // CalcHash's refusal of empty data. The inner digest must stay binary, as the outer hash runs
    // over its raw bytes.
    const Bytes hashInterno = CalcHash(interno + BinaryString, Digest, TSSLHashOutput::outBinary);
    return CalcHash(externo + hashInterno, Digest, TSSLHashOutput::outBinary);
}

// --- HTTP -----------------------------------------------------------------------------------

std::string TDFeSSL::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                            const std::string& ASoapAction, const std::string& AMimeType,
                            const std::string& AAuthorizationHeader, bool AValidateReturnCode)
{
    // The certificate is loaded here, on the caller's thread, before any send.
    if (FUseCertificateHTTP)
        CarregarCertificadoSeNecessario();
    const std::string mime = AMimeType.empty() ? "application/soap+xml; charset=utf-8" : AMimeType;

    // The direct path holds FLock during the request. The send threads share the same mutex, so
    // this call also waits for one that was abandoned and is still running.
    if (!FTimeOutPorThread) {
        std::lock_guard<std::mutex> trava(*FLock);
        return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mime, AAuthorizationHeader,
                                     AValidateReturnCode);
    }
    return EnviarPorThread(ConteudoXML, AURL, ASoapAction, mime);
}

std::string TDFeSSL::EnviarPorThread(const std::string& ConteudoXML, const std::string& AURL,
                                     const std::string& ASoapAction, const std::string& AMimeType)
{
    using namespace std::chrono;
    // The limit is fixed before the thread starts and includes any wait for the lock: with
    // FTimeOut at 5000, a thread that waits 3000 ms for an earlier request has 2000 ms left. The
    // steady clock is not moved by changes to the system time.
    const auto prazo = steady_clock::now() + milliseconds(FTimeOut);
    auto thread = std::make_unique<TDFeSendThread>(this, *FSSLHttpClass, FLock, ConteudoXML, AURL,
                                                   ASoapAction, AMimeType);
    while (!thread->Done() && steady_clock::now() < prazo)
        std::this_thread::sleep_for(milliseconds(50));

    if (!thread->Done()) {
        // Abort detaches the thread, so destroying it during the throw does not wait for the
        // request.
        thread->Abort();
        throw EZURoDFeException("Timeout - Não foi possível obter a resposta do servidor");
    }
    // The results are copied out first, because reset joins the thread and then releases this
    // side's share of the state.
    const std::string resposta = thread->Response();
    const std::string erro = thread->ExceptMessage();
    const int codigo = thread->HTTPResultCode();
    thread.reset();
    if (!erro.empty())
        throw EZURoDFeException("Erro na thread de envio: " + erro);
    if (resposta.empty())
        throw EZURoDFeException("Resposta vazia do servidor - Erro HTTP: " + std::to_string(codigo));
    return resposta;
}

void TDFeSSL::HTTPMethod(const std::string& AMethod, const std::string& AURL)
{
    FSSLHttpClass->HTTPMethod(AMethod, AURL);
}

Bytes TDFeSSL::HTTPGet(const std::string& AURL)
{
    FSSLHttpClass->Clear();
    FSSLHttpClass->HTTPMethod("GET", AURL);
    return FSSLHttpClass->DataResp;
}

Bytes TDFeSSL::HTTPPost(const Bytes& ADataToSend, const std::string& AURL)
{
    FSSLHttpClass->Clear();
    // The body goes in after Clear, so that clearing the earlier request cannot drop it.
    FSSLHttpClass->DataReq = ADataToSend;
    FSSLHttpClass->HTTPMethod("POST", AURL);
    return FSSLHttpClass->DataResp;
}

// --- Send thread ------------------------------------------------------------------------------

struct TDFeSendThread::TEstado {
    // The facade's own mutex, held by shared ownership so that an abandoned thread can still
    // release it after the facade is gone.
    std::shared_ptr<std::mutex> lock;
    std::unique_ptr<TDFeSSLHttpClass> transporte;
    std::string conteudo, url, soapAction, mimeType;
    mutable std::mutex guarda; // resposta, erro, codigo
    std::string resposta, erro;
    int codigo = 0;
    // Set last, after the result is stored; it is what marks a finished request whose reply was
    // empty.
    std::atomic<bool> terminado{false};
    // The request has not ended: an Abort before the thread even runs still
    // reaches the transport.
    std::atomic<bool> finalizado{false};
};

TDFeSendThread::TDFeSendThread(TDFeSSL* AFSSL, const TDFeSSLHttpClass& AModelo,
                               std::shared_ptr<std::mutex> ALock, const std::string& ConteudoXML,
                               const std::string& AURL, const std::string& ASoapAction,
                               const std::string& AMimeType)
{
    if (!AFSSL || ConteudoXML.empty() || AURL.empty())
        throw EZURoDFeException("TDFeSendThread, parâmetros inválidos");
    auto estado = std::make_shared<TEstado>();
    estado->lock = std::move(ALock);
    estado->transporte = AModelo.NovaInstancia();
    estado->transporte->FixarParametros(AFSSL->ParametrosHttp());
    estado->conteudo = ConteudoXML;
    estado->url = AURL;
    estado->soapAction = ASoapAction;
    estado->mimeType = AMimeType;
    FEstado = estado;

    // The thread keeps its own share of the state: abandoned, it still has
    // its transport, request and lock until the request returns.
    FThread = std::thread([estado]() {
        try {
            std::lock_guard<std::mutex> trava(*estado->lock);
            const std::string r = estado->transporte->Enviar(estado->conteudo, estado->url,
                                                             estado->soapAction, estado->mimeType, {}, true);
            std::lock_guard<std::mutex> g(estado->guarda);
            estado->resposta = r;
            estado->codigo = estado->transporte->HTTPResultCode();
        } catch (const std::exception& e) {
            // An exception that escaped the thread function would end the process, so it is turned
            // into text for ExceptMessage. The request lock has already been released by the
            // unwinding.
            std::lock_guard<std::mutex> g(estado->guarda);
            estado->erro = e.what();
            estado->codigo = estado->transporte->HTTPResultCode();
        } catch (...) {
            std::lock_guard<std::mutex> g(estado->guarda);
            estado->erro = "erro desconhecido";
        }
        estado->finalizado = true;
        estado->terminado = true;
    });
}

TDFeSendThread::~TDFeSendThread()
{
    // Destroying a thread that is still joinable would end the process. After Abort it is
    // detached, and there is nothing to wait for.
    if (FThread.joinable())
        FThread.join();
}

bool TDFeSendThread::Done() const
{
    if (FEstado->terminado)
        return true;
    // The reply is visible shortly before terminado is set. Reply and HTTP code are written under
    // the same hold of guarda, so a caller that sees one also gets the other.
    std::lock_guard<std::mutex> g(FEstado->guarda);
    return !FEstado->resposta.empty() || !FEstado->erro.empty();
}

std::string TDFeSendThread::Response() const
{
    std::lock_guard<std::mutex> g(FEstado->guarda);
    return FEstado->resposta;
}

std::string TDFeSendThread::ExceptMessage() const
{
    std::lock_guard<std::mutex> g(FEstado->guarda);
    return FEstado->erro;
}

int TDFeSendThread::HTTPResultCode() const
{
    std::lock_guard<std::mutex> g(FEstado->guarda);
    return FEstado->codigo;
}

void TDFeSendThread::Abort()
{
    // The exchange lets just one caller through, and none once the request has ended, so Abortar
    // is called at most once.
    if (!FEstado->finalizado.exchange(true))
        FEstado->transporte->Abortar();
    if (FThread.joinable())
        FThread.detach();
}
