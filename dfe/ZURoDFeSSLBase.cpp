/*
 * Implements the default behaviour behind the TDFeSSL facade: certificate loading, HTTP sends and
 * text work around XML signatures. A certificate load picks one source, leaves the raw bytes in
 * the facade or hands over to a back end override, then ReadCertificateInfo fills
 * FpDadosCertificado, which the Cert getters read. FpCertificadoLido is the shared mark that this
 * sequence finished. A send goes from Enviar through HTTPMethod to the virtual Execute, and its
 * answer comes back in DataResp and the result codes. For signing, a template is inserted before
 * the signer runs and the text is normalized after it.
 */
#include "ZURoDFeSSLBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeUtil.h"
#include "ZURoXml.h"
#include "ZURoFiles.h"
#include "ZURoValidador.h"

namespace fs = std::filesystem;

namespace
{
// Fills the first "%d" and then the first "%s". The number goes in first so that a "%d" inside
// texto is never taken for the placeholder. The model must hold both marks: a missing one makes
// replace throw std::out_of_range.
std::string Formatar(const char* modelo, int n, const std::string& texto)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d", n);
    std::string s = modelo;
    s.replace(s.find("%d"), 2, buf);
    s.replace(s.find("%s"), 2, texto);
    return s;
}

// Plain replacement instead of printf formatting, so percent escapes in a URL pass through
// unchanged. The model must contain "%s".
std::string Trocar(const char* modelo, const std::string& texto)
{
    std::string s = modelo;
    s.replace(s.find("%s"), 2, texto);
    return s;
}
} // namespace

std::string ValorDocumentoIcpBrasil(std::string_view valor)
{
    // The bytes 04 0E followed by 14 digits give the 14 digits. The declared length is capped at
    // what is left, so a length byte larger than the data cannot read past the end.
    if (valor.size() >= 2 && static_cast<unsigned char>(valor[0]) == 0x04)
        valor = valor.substr(2, std::min<size_t>(static_cast<unsigned char>(valor[1]), valor.size() - 2));
    size_t a = 0, b = valor.size();
    // Comparing as unsigned keeps bytes from 0x80 up out of the trim. A header such as 13 0E goes
    // here too, since both bytes are below the blank. A value of blanks alone ends with a equal to
    // b and returns an empty string.
    while (a < b && static_cast<unsigned char>(valor[a]) <= ' ')
        ++a;
    while (b > a && static_cast<unsigned char>(valor[b - 1]) <= ' ')
        --b;
    return std::string(valor.substr(a, b - a));
}

// --- TDadosCertificado ----------------------------------------------------------------

void TDadosCertificado::Clear()
{
    ThumbPrint.clear();
    Certificadora.clear();
    CNPJ.clear();
    DataVenc = 0;
    NumeroSerie.clear();
    RazaoSocial.clear();
    Tipo = TSSLTipoCertificado::tpcDesconhecido;
    DERBase64.clear();
    // The names must be emptied along with the derived fields: the setters skip an equal value, so
    // a name left here would stop the same certificate from deriving its fields again.
    FSubjectName.clear();
    FIssuerName.clear();
}

void TDadosCertificado::SetSubjectName(const std::string& valor)
{
    // An equal value leaves RazaoSocial and CNPJ as they are, even if they were assigned directly
    // in the meantime.
    if (valor == FSubjectName)
        return;
    FSubjectName = valor;
    RazaoSocial.clear();
    CNPJ.clear();
    const size_t cn = valor.find("CN=");
    if (cn == std::string::npos)
        return;
    const size_t inicio = cn + 3;
    const size_t doisPontos = valor.find(':', inicio);
    const size_t virgula = valor.find(',', inicio);
    // The colon wins over the comma, so "CN=SILVA, SOUZA LTDA:12345678000195" keeps the comma in
    // the name. With neither mark the name runs to the end of the text.
    const size_t fim = doisPontos != std::string::npos ? doisPontos : virgula;
    RazaoSocial = valor.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio);
    if (doisPontos == std::string::npos)
        return;
    const std::string documento = KeepDigits(valor.substr(doisPontos + 1, 14));
    // The checks return an error text, so empty means valid. A number that passes neither check
    // leaves CNPJ empty, while RazaoSocial stays filled.
    if (CheckCNPJ(documento).empty() || CheckCPF(documento).empty())
        CNPJ = documento;
}

void TDadosCertificado::SetIssuerName(const std::string& valor)
{
    if (valor == FIssuerName)
        return;
    FIssuerName = valor;
    Certificadora.clear();
    const size_t cn = valor.find("CN=");
    if (cn == std::string::npos)
        return;
    const size_t inicio = cn + 3;
    // "RFB" is looked for before the comma: "CN=AC EXEMPLO RFB G5, O=X" gives "AC EXEMPLO", the
    // trim taking the blank before "RFB".
    size_t fim = valor.find("RFB", inicio);
    if (fim == std::string::npos)
        fim = valor.find(',', inicio);
    Certificadora =
        TrimText(valor.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
}

// --- TDFeSSLCryptClass -------------------------------------------------------------------

TDFeSSLCryptClass::TDFeSSLCryptClass(TDFeSSL& AFSSL) : FpDFeSSL(AFSSL) {}

TDFeSSLCryptClass::~TDFeSSLCryptClass() = default;

// Always throws, which is why the value-returning defaults below end without a return. ClassName
// is virtual, so the message names the back end in use.
void TDFeSSLCryptClass::NaoSuportado(const std::string& operacao) const
{
    throw EZURoDFeException("\"" + operacao + "\" não suportado em: " + ClassName());
}

Bytes TDFeSSLCryptClass::CertPFXData()
{
    return FpDFeSSL.DadosPFX();
}

// Only loads the key material; the caller must run ReadCertificateInfo afterwards. The bytes go
// into the facade first because the loading step takes no argument and works from the facade's
// data.
void TDFeSSLCryptClass::LoadCertificateFromPFXFile()
{
    const std::string arquivo = FpDFeSSL.ArquivoPFX();
    std::error_code ec;
    // The error_code form turns a path that cannot be examined into the same "não encontrado"
    // error instead of a filesystem exception.
    if (!fs::is_regular_file(arquivo, ec))
        throw EZURoDFeException("Arquivo: " + arquivo + " não encontrado");
    Bytes dados;
    if (!ReadBytesFromFile<EZURoDFeException>(arquivo, dados))
        throw EZURoDFeException("Arquivo: " + arquivo + " não encontrado");
    FpDFeSSL.SetDadosPFX(dados);
    CarregarCertificadoDeDadosPFX();
}

// Uses the cache file while it is good enough, otherwise downloads, checks and only then replaces
// it. ReadCertificateInfo runs inside because both the expiry test and the holder comparison need
// its fields.
void TDFeSSLCryptClass::LoadCertificateFromURL()
{
    // The setters below empty the facade's own copies.
    const std::string cache = FpDFeSSL.ArquivoPFX();
    const std::string url = FpDFeSSL.URLPFX();

    std::string cnpjCache;
    std::error_code ec;
    if (!cache.empty() && fs::is_regular_file(cache, ec)) {
        LoadCertificateFromPFXFile();
        ReadCertificateInfo();
        cnpjCache = FpDadosCertificado.CNPJ;
        const double hoje = std::floor(Now());
        // Both sides are cut to whole days, so the time of day does not matter. An expiry 16 days
        // ahead uses the cache at once; 15 days ahead goes on to the file date test.
        const double dias = std::floor(FpDadosCertificado.DataVenc) - hoje;
        bool usar = dias > 15;
        if (!usar) {
            // A download already happened today: keep the cache until tomorrow.
            const auto escrito = fs::last_write_time(cache, ec);
            // When the file date cannot be read, usar stays false and the download goes ahead.
            if (!ec) {
                const auto sistema = std::chrono::file_clock::to_sys(escrito);
                const std::time_t t = std::chrono::system_clock::to_time_t(sistema);
                usar = std::floor(UnixTimeToLocalDateTime(t)) == hoje;
            }
        }
        if (usar)
            return;
    }

    // A refused download puts the address and the cache back, so the facade
    // is never left holding the cached or the refused certificate's bytes.
    auto restaurar = [&]() {
        DescarregarCertificado();
        FpDFeSSL.SetURLPFX(url);
        FpDFeSSL.SetArquivoPFX(cache);
    };

    Bytes resposta;
    try {
        const bool usarCertificado = FpDFeSSL.UseCertificateHTTP();
        // The download runs with the client certificate option off. The previous setting is put
        // back on both exits, the normal one and the exception, so later requests are not
        // affected.
        FpDFeSSL.SetUseCertificateHTTP(false);
        try {
            resposta = FpDFeSSL.HTTPGet(url);
        } catch (...) {
            FpDFeSSL.SetUseCertificateHTTP(usarCertificado);
            throw;
        }
        FpDFeSSL.SetUseCertificateHTTP(usarCertificado);

        const int status = FpDFeSSL.HTTPResultCode();
        // Only 200, 201 and 202 pass; a 204 or a redirect status that reaches this point counts as
        // a failed download.
        if (status < 200 || status > 202)
            throw EZURoDFeException(Formatar("Http erro %d, baixando Certificado de %s", status, url), 0);
        if (resposta.empty())
            throw EZURoDFeException(Trocar("Certificado obtido de %s é inválido", url), 0);

        try {
            FpDFeSSL.SetDadosPFX(resposta);
            // The cached certificate's data is dropped before the new one loads, so the fields
            // read next cannot mix two certificates. The facade must already hold the new bytes
            // for the load to use them.
            DescarregarCertificado();
            CarregarCertificadoDeDadosPFX();
            ReadCertificateInfo();
        } catch (...) {
            // Any failure while opening the download, whatever its cause, is reported with this
            // one message; the original text is not kept.
            throw EZURoDFeException(Trocar("Certificado obtido de %s é inválido", url), 0);
        }
        // A renewal must belong to the same holder as the cache. Without a cached CNPJ there is
        // nothing to compare and the downloaded certificate is accepted.
        if (!cnpjCache.empty() && FpDadosCertificado.CNPJ != cnpjCache)
            throw EZURoDFeException(Trocar("CNPJ do Certificado obtido de %s é diferente do CNPJ atual", url),
                                    0);
    } catch (...) {
        restaurar();
        throw;
    }

    // Reached only after the new certificate loaded and matched, so a refused download never
    // touches the cache file. Without a cache path the certificate stays in memory only.
    if (!cache.empty()) {
        // Written beside the old cache and renamed over it: a crash leaves one
        // whole file or the other.
        const std::string temporario = cache + ".novo";
        SaveBytesToFile(temporario, resposta, true);
        fs::rename(temporario, cache);
    }
}

// A back end that accepts PFX data must override this: the file and URL loads both end here.
void TDFeSSLCryptClass::CarregarCertificadoDeDadosPFX()
{
    throw EZURoDFeException("\"CarregarCertificadoDeDadosPFX\" não implementado em: " + ClassName());
}

void TDFeSSLCryptClass::CarregarCertificadoDeNumeroSerie()
{
    NaoSuportado("CarregarCertificadoDeNumeroSerie");
}

// Leaves FpCertificadoLido alone; DescarregarCertificado is the call that also resets it.
void TDFeSSLCryptClass::Clear()
{
    FpDadosCertificado.Clear();
    FpListaCertificados.Clear();
}

Bytes TDFeSSLCryptClass::CalcHash(std::istream&, TSSLDgst, bool)
{
    NaoSuportado("CalcHash");
}

namespace
{
// A read-only stream over bytes held elsewhere: hashing a document does not
// copy it first.
class TMemoriaBuf : public std::streambuf
{
  public:
    explicit TMemoriaBuf(std::string_view b)
    {
        // setg wants a non-const pointer, but no put area is set, so nothing is written through
        // it. The bytes must outlive the stream.
        char* p = const_cast<char*>(b.data());
        setg(p, p, p + b.size());
    }

  protected:
    // The default streambuf refuses every seek, which would break a CalcHash that rewinds its
    // stream.
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        // The offset is turned into a distance from the start: over 10 bytes, end with -3 gives 10
        // - 3 = 7. Position 10 itself is accepted as the end, while 11 or -1 fails and leaves the
        // read position unchanged.
        off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
        const off_type pos = base + off;
        if (pos < 0 || pos > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + pos, egptr());
        return pos_type(pos);
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode m) override
    {
        return seekoff(off_type(pos), std::ios_base::beg, m);
    }
};
} // namespace

// Goes through the virtual CalcHash, so a back end that overrides only the stream form serves
// both.
Bytes TDFeSSLCryptClass::CalcHashBytes(std::string_view Dados, TSSLDgst Digest, bool Assina)
{
    TMemoriaBuf buf(Dados);
    std::istream s(&buf);
    return CalcHash(s, Digest, Assina);
}

bool TDFeSSLCryptClass::ValidarHash(std::istream&, TSSLDgst, const Bytes&, bool)
{
    NaoSuportado("ValidarHash");
}

void TDFeSSLCryptClass::DescarregarCertificado()
{
    Clear();
    FpCertificadoLido = false;
}

std::string TDFeSSLCryptClass::SelecionarCertificado()
{
    NaoSuportado("SelecionarCertificado");
}

void TDFeSSLCryptClass::LerCertificadosStore()
{
    NaoSuportado("LerCertificadosStore");
}

bool TDFeSSLCryptClass::CarregarCertificadoPublico(const std::string&)
{
    NaoSuportado("CarregarCertificadoPublico");
}

void TDFeSSLCryptClass::CarregarCertificado()
{
    // Lowered before anything can throw: after a failed load the flag stays false and the next
    // CarregarCertificadoSeNecessario tries again.
    FpCertificadoLido = false;
    DescarregarCertificado();
    Clear();
    // The first source set wins and the others are not tried if it fails.
    if (!FpDFeSSL.URLPFX().empty())
        LoadCertificateFromURL();
    else if (!FpDFeSSL.DadosPFX().empty())
        CarregarCertificadoDeDadosPFX();
    else if (!FpDFeSSL.ArquivoPFX().empty())
        LoadCertificateFromPFXFile();
    else if (!FpDFeSSL.NumeroSerie().empty())
        CarregarCertificadoDeNumeroSerie();
    else
        throw EZURoDFeException("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !");
    // On the URL path this is a second call, since LoadCertificateFromURL already made one, so an
    // override must bear being repeated.
    ReadCertificateInfo();
    FpCertificadoLido = true;
}

// The flag is still false while a load runs, so a loader or a ReadCertificateInfo that calls this
// would start another load inside the first.
void TDFeSSLCryptClass::CarregarCertificadoSeNecessario()
{
    if (!FpCertificadoLido)
        CarregarCertificado();
}

// The serial number stands for the whole record: once it is filled, the getters answer without
// loading. If a load leaves it empty, FpCertificadoLido still prevents a reload at every getter.
void TDFeSSLCryptClass::CarregarSeSemSerie()
{
    if (FpDadosCertificado.NumeroSerie.empty())
        CarregarCertificadoSeNecessario();
}

std::string TDFeSSLCryptClass::CertNumeroSerie()
{
    CarregarSeSemSerie();
    return FpDadosCertificado.NumeroSerie;
}

std::string TDFeSSLCryptClass::CertIssuerName()
{
    CarregarSeSemSerie();
    return FpDadosCertificado.IssuerName();
}

std::string TDFeSSLCryptClass::CertCertificadora()
{
    CarregarSeSemSerie();
    return FpDadosCertificado.Certificadora;
}

TDateTime TDFeSSLCryptClass::CertDataVenc()
{
    CarregarSeSemSerie();
    return FpDadosCertificado.DataVenc;
}

std::string TDFeSSLCryptClass::CertSubjectName()
{
    CarregarSeSemSerie();
    return FpDadosCertificado.SubjectName();
}

std::string TDFeSSLCryptClass::CertRazaoSocial()
{
    CarregarSeSemSerie();
    return FpDadosCertificado.RazaoSocial;
}

std::string TDFeSSLCryptClass::CertCNPJ()
{
    CarregarSeSemSerie();
    return FpDadosCertificado.CNPJ;
}

TSSLTipoCertificado TDFeSSLCryptClass::CertTipo()
{
    CarregarSeSemSerie();
    return FpDadosCertificado.Tipo;
}

// --- TDFeSSLHttpClass --------------------------------------------------------------------

TDFeSSLHttpClass::TDFeSSLHttpClass(TDFeSSL* AFSSL) : FpDFeSSL(AFSSL)
{
    Clear();
}

// A derived transport must override this, or the new object is the base one, whose Execute sends
// nothing. The settings are defaults until FixarParametros is called.
std::unique_ptr<TDFeSSLHttpClass> TDFeSSLHttpClass::NovaInstancia() const
{
    return std::make_unique<TDFeSSLHttpClass>(nullptr);
}

// The request fields stay, since they are already filled for the send about to run. Without a
// facade FpParametros is left as given, which is how a detached transport keeps its copy.
void TDFeSSLHttpClass::ConfigureConnection()
{
    DataResp.clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    if (FpDFeSSL)
        FpParametros = FpDFeSSL->ParametrosHttp();
}

void TDFeSSLHttpClass::Execute()
{
    ConfigureConnection();
}

// FpParametros is not touched, so settings fixed earlier survive a Clear.
void TDFeSSLHttpClass::Clear()
{
    DataReq.clear();
    DataResp.clear();
    HeaderReq.Clear();
    HeaderResp.Clear();
    FpHTTPResultCode = 0;
    FpInternalErrorCode = 0;
    URL.clear();
    Method.clear();
    SoapAction.clear();
    MimeType.clear();
}

// Runs the request at once, so the body, headers, SoapAction and MimeType must be set before the
// call.
void TDFeSSLHttpClass::HTTPMethod(const std::string& AMethod, const std::string& AURL)
{
    Method = AMethod;
    URL = AURL;
    Execute();
}

std::string TDFeSSLHttpClass::Enviar(const std::string& ConteudoXML, const std::string& AURL,
                                     const std::string& ASoapAction, const std::string& AMimeType,
                                     const std::string& AAuthorizationHeader, bool AValidateReturnCode)
{
    // The text is UTF-8 already and is sent as it is.
    DataReq = ConteudoXML;
    const std::string metodo = ConteudoXML.empty() ? "GET" : "POST";
    // Keeps the Authorization header of an earlier send out of this one.
    HeaderReq.Clear();
    if (!AAuthorizationHeader.empty())
        HeaderReq.AddHeader("Authorization", AAuthorizationHeader);
    SoapAction = ASoapAction;
    MimeType = AMimeType;

    std::string resposta;
    // Captures by reference, so the codes, URL and answer are those at the moment of the throw.
    // The URL is joined outside the fixed buffer, which holds only short text and two integers, so
    // a long URL is not cut.
    auto erro = [&](const std::string& causa) {
        char cab[128];
        std::snprintf(cab, sizeof cab, "Erro Interno: %d\r\nErro HTTP: %d\r\nURL: ", FpInternalErrorCode,
                      FpHTTPResultCode);
        std::string texto = cab + URL + "\r\n" + LastErrorDesc() + "\r\n" + resposta;
        if (!causa.empty())
            texto += "\r\n" + causa;
        return EZURoDFeException(texto, 0);
    };
    try {
        HTTPMethod(metodo, AURL);
        resposta = DataResp;
    } catch (const std::exception& e) {
        throw erro(e.what());
    }
    // A 500 raises with the server's body in the message. With AValidateReturnCode false the body
    // is returned and the caller has to look at HTTPResultCode.
    if (AValidateReturnCode && (FpHTTPResultCode < 200 || FpHTTPResultCode > 202))
        throw erro({});
    return resposta;
}

// --- TDFeSSLXmlSignClass ----------------------------------------------------------------

std::string TDFeSSLXmlSignClass::Assinar(const std::string&, const std::string&, const std::string&,
                                         const std::string&, const std::string&, const std::string&,
                                         const std::string&)
{
    throw EZURoDFeException(ClassName() + ".Assinar, não implementado");
}

bool TDFeSSLXmlSignClass::Validar(const std::string&, const std::string&, std::string& MsgErro)
{
    MsgErro.clear();
    throw EZURoDFeException("\"Validar\" não suportado em: " + ClassName());
}

bool TDFeSSLXmlSignClass::VerificarAssinatura(const std::string&, std::string& MsgErro, const std::string&,
                                              const std::string&, const std::string&, const std::string&,
                                              const std::string&)
{
    MsgErro.clear();
    throw EZURoDFeException("\"ValidarAssinatura\" não suportado em: " + ClassName());
}

std::string TDFeSSLXmlSignClass::InsertSignatureTemplate(const std::string& aXML, bool AddX509Data,
                                                         const std::string& docElement,
                                                         const std::string& IdSignature, const std::string& IdAttr)
{
    const std::string URI = ExtractSignatureURI(aXML, docElement, IdAttr.empty() ? "Id" : IdAttr);
    const std::string fecha = "</" + docElement + ">";
    // The last closing tag is used, so an inner element of the same name does not receive the
    // signature. For "<a><b/></a>" and docElement "a" the template lands between "<b/>" and
    // "</a>".
    const size_t p = aXML.rfind(fecha);
    if (p == std::string::npos)
        throw EZURoDFeException("Não encontrei final do elemento: " + fecha);
    return aXML.substr(0, p) + BuildSignatureTemplate(URI, AddX509Data, IdSignature, FpDFeSSL.SSLDgst()) +
           aXML.substr(p);
}

std::string TDFeSSLXmlSignClass::NormalizeSignedXml(const std::string& aXML, const std::string& ACertificado)
{
    std::string x = aXML;
    if (!XmlDeclaresUTF8(x) && !GetXmlDeclaration(x).empty())
        x = RemoveXmlDeclaration(x);
    // Must come before the blank removal below, which takes out spaces only and would leave line
    // breaks inside the Base64 values.
    std::erase(x, '\n');
    std::erase(x, '\r');
    // Works from the last signature in the text; certificates of earlier signatures are left
    // alone.
    const size_t s = x.rfind("<SignatureValue>");
    if (s != std::string::npos) {
        if (!ACertificado.empty()) {
            const size_t ini = x.find("<X509Data>", s);
            const size_t fim = x.rfind("</X509Data>");
            if (ini != std::string::npos && fim != std::string::npos && fim > ini) {
                // The 10 is the length of "<X509Data>": everything between the tags is replaced,
                // so certificates written by the signer give way to the given one.
                x.replace(ini + 10, fim - ini - 10, "<X509Certificate>" + ACertificado + "</X509Certificate>");
            } else {
                // Without an X509Data block one is created, and it replaces whatever KeyInfo held;
                // the 9 is the length of "<KeyInfo>".
                const size_t ki = x.find("<KeyInfo>", s);
                const size_t kf = x.rfind("</KeyInfo>");
                if (ki != std::string::npos && kf != std::string::npos && kf > ki)
                    x.replace(ki + 9, kf - ki - 9,
                              "<X509Data><X509Certificate>" + ACertificado + "</X509Certificate></X509Data>");
            }
        } else {
            const size_t primeiro = x.find("<X509Certificate>", s);
            const size_t ultimo = x.rfind("<X509Certificate>");
            // Cuts from the first opening tag up to the last one: certificates A, B, C leave only
            // C. With a single certificate both positions are equal and nothing is erased.
            if (primeiro != std::string::npos && ultimo > primeiro)
                x.erase(primeiro, ultimo - primeiro);
        }
        const size_t sv = x.rfind("<SignatureValue>");
        const size_t ki = x.find("</KeyInfo>", sv);
        if (ki != std::string::npos) {
            // std::remove only moves the kept characters forward, so the erase after it is needed
            // to drop the leftover tail. The range stops at "</KeyInfo>", so blanks elsewhere in
            // the document stay.
            const auto fim = std::remove(x.begin() + static_cast<std::ptrdiff_t>(sv),
                                         x.begin() + static_cast<std::ptrdiff_t>(ki), ' ');
            x.erase(fim, x.begin() + static_cast<std::ptrdiff_t>(ki));
        }
    }
    return x;
}

TSSLDgst TDFeSSLXmlSignClass::DigestFromSignatureMethod(const std::string& aXML)
{
    // The attribute with or without a prefix on the element ("<ds:SignatureMethod ...").
    auto valor = [&](const std::string& prefixo) -> std::string {
        // The mark has no "<", which lets a prefixed element match. Algorithm must be the first
        // attribute, after one blank and in double quotes.
        const std::string marca = "SignatureMethod Algorithm=\"" + prefixo;
        size_t p = aXML.find(marca);
        if (p == std::string::npos)
            return {};
        p += marca.size();
        const size_t fim = aXML.find('"', p);
        return fim == std::string::npos ? std::string() : aXML.substr(p, fim - p);
    };
    // XML signature puts rsa-sha1 in the first namespace and the SHA-2 methods in the second. A
    // text ending in "xmldsig-more#rsa-sha256" fails the first search, and the second returns
    // "rsa-sha256".
    std::string v = valor("http://www.w3.org/2000/09/xmldsig#");
    if (v.empty())
        v = valor("http://www.w3.org/2001/04/xmldsig-more#");
    // Only the method name becomes case-insensitive; the namespace was already matched exactly.
    // The unsigned char parameter matters because tolower is undefined for negative values.
    std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
    if (v.empty())
        throw EZURoDFeException("Não foi possivel recuperar o \"Digest Algorithm\" do XML");
    if (v == "rsa-sha1")
        return TSSLDgst::dgstSHA1;
    if (v == "rsa-sha256")
        return TSSLDgst::dgstSHA256;
    if (v == "rsa-sha512")
        return TSSLDgst::dgstSHA512;
    // Reached by a method that was found but has no mapping here, such as "rsa-sha384"; the
    // message carries its lower-case name.
    throw EZURoDFeException("Digest Algorithm, \"" + v + "\" não suportado");
}
