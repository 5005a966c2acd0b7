/*
 * Finds, loads and describes X.509 certificates, and makes digests and RSA signatures with their
 * keys, on top of the CryptoAPI-like layer. The free functions work on a context handed to them,
 * while TDFeWinCrypt holds the loaded context, its open store and the cached PKCS#12 bytes, and
 * reads its settings from FpDFeSSL. A certificate arrives from PFX data or by serial number from a
 * store, and ReadCertificateInfo then fills the data record from it. Hashing runs a stream through
 * CriarHash and Digerir; signing loads the certificate first if needed. The chooser and the PIN
 * list are shared by the whole process, and only the list is locked.
 */
#include "ZURoDFeWinCrypt.h"

#include <algorithm>
#include <ctime>
#include <mutex>
#include <vector>

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include "Base64.h"
#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "ZURoDates.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"

using namespace platform;

namespace
{
// Built on first use, so a chooser can be installed even while other units' static objects are
// still being initialised.
TSeletorCertificado& Seletor()
{
    static TSeletorCertificado s;
    return s;
}

// Not recursive: ListaPINs takes this lock itself, so it must not be called while the lock is
// held.
std::mutex gPINsLock;
// Serial numbers, each closed by a comma: "0A" and "1B" give "0A,1B,". ReadCertificateInfo appends
// and DescarregarCertificado removes.
std::string gPINs;

const char* NomeDigest(TSSLDgst d)
{
    // Indexed by the enumerator's value, so the names must keep the order of TSSLDgst, and a new
    // enumerator needs its name at the same position.
    static const char* nomes[] = {"dgstMD2", "dgstMD4", "dgstMD5", "dgstRMD160",
                                  "dgstSHA", "dgstSHA1", "dgstSHA256", "dgstSHA512"};
    return nomes[static_cast<int>(d)];
}

// Maps a digest to the layer's algorithm; dgstSHA and dgstSHA1 are the same one. dgstRMD160 has a
// name but no case here, so it raises, with classe naming the caller in the message.
TCryptAlg Algoritmo(TSSLDgst d, const std::string& classe)
{
    switch (d) {
    case TSSLDgst::dgstMD2: return TCryptAlg::MD2;
    case TSSLDgst::dgstMD4: return TCryptAlg::MD4;
    case TSSLDgst::dgstMD5: return TCryptAlg::MD5;
    case TSSLDgst::dgstSHA:
    case TSSLDgst::dgstSHA1: return TCryptAlg::SHA1;
    case TSSLDgst::dgstSHA256: return TCryptAlg::SHA256;
    case TSSLDgst::dgstSHA512: return TCryptAlg::SHA512;
    default: break;
    }
    throw EZURoDFeException(std::string("Digest ") + NomeDigest(d) + " não suportado em " + classe);
}

std::unique_ptr<TCryptHash> CriarHash(TSSLDgst d)
{
    auto h = TCryptHash::Create(Algoritmo(d, "TDFeWinCrypt"));
    if (!h) {
        // An algorithm the provider lacks gets a message of its own; other failures carry only the
        // step's name, to which Repassar adds the code.
        if (GetLastCryptError() == NTE_BAD_ALGID)
            throw EZURoDFeException(std::string("O Provedor de Criptografia não suporta o algoritmo: ") +
                                    NomeDigest(d));
        throw EZURoDFeException("CryptCreateHash");
    }
    return h;
}

void Digerir(TCryptHash& h, std::istream& s)
{
    // A failed state left by an earlier read would make seekg fail, so it is cleared before
    // rewinding.
    s.clear();
    s.seekg(0, std::ios::beg);
    // One block buffer per thread: no allocation per digest.
    thread_local std::vector<char> bloco(32768);
    // A stream of 70000 bytes is hashed as 32768, 32768 and 4464. The short last read sets the
    // fail state, but gcount still tells how many bytes arrived, so they are hashed before the
    // loop ends.
    while (s) {
        s.read(bloco.data(), static_cast<std::streamsize>(bloco.size()));
        const std::streamsize n = s.gcount();
        if (n <= 0)
            break;
        if (!h.HashData(bloco.data(), static_cast<size_t>(n)))
            throw EZURoDFeException("CryptHashData");
    }
    // Reading to the end leaves the stream failed; clearing it lets the caller use the stream
    // again.
    s.clear();
}

// Errors of the hash steps carry the layer's last error code.
[[noreturn]] void Repassar(const std::exception& e)
{
    // Reads the last error at this moment, so nothing that could change it may run between the
    // failing step and this call.
    throw EZURoDFeException(std::string(e.what()) + " , erro: $" + ErrorCodeHex(GetLastCryptError()), 0);
}

bool LocalMachine(TSSLStoreLocation l)
{
    return l == TSSLStoreLocation::slLocalMachine;
}
} // namespace

void DefinirSeletorCertificado(TSeletorCertificado seletor)
{
    Seletor() = std::move(seletor);
}

const TSeletorCertificado& SeletorCertificado()
{
    // A reference to the live object: a chooser installed later is seen through it, and an empty
    // one tests as false.
    return Seletor();
}

// --- Unit routines -------------------------------------------------------------------

void PFXDataToCertContextWinApi(const Bytes& AData, const Bytes& APass, PCertStore& AStore,
                                PCertContext& ACertContext)
{
    if (!PFXIsPFXBlob(AData))
        throw EZURoDFeException("PFXDataToCertContextWinApi: DadosPFX informado não são válidos");
    // Checked apart from the import so that a wrong password is told from a failed import.
    if (!PFXVerifyPassword(AData, APass))
        throw EZURoDFeException("PFXDataToCertContextWinApi: Senha informada está errada");
    PCertStore store = PFXImportCertStore(AData, APass);
    if (!store)
        throw EZURoDFeException("PFXDataToCertContextWinApi: Falha em \"PFXImportCertStore\" Erro: " +
                                ErrorCodeHex(GetLastCryptError()));
    // A PFX may also carry chain certificates without a key; those are passed over. The output
    // parameters are set only on success, so an exception leaves the caller's store and context as
    // they were.
    for (const auto& ctx : store->Certificates()) {
        TKeyProvInfo info;
        if (CryptAcquireCertificatePrivateKey(*ctx, info)) {
            AStore = store;
            ACertContext = ctx;
            return;
        }
    }
    throw EZURoDFeException("PFXDataToCertContextWinApi: Falha ao localizar o Certificado com a Chave Privada.");
}

Bytes ExportCertStoreToPFXData(const PCertContext& ACertContext, const Bytes& APass, const TCertStore* APool)
{
    PCertStore memoria = TCertStore::OpenMemoryStore();
    memoria->Add(ACertContext);
    // A trial export with the certificate alone: an empty result is reported as a key that may not
    // be exported, with its own exception type, before the chain is built.
    if (PFXExportCertStore(*memoria, APass, true).empty())
        throw EZURoDFeExceptionNoPrivateKey("Certificado não permite Exportar Chave Privada.");
    // Without a pool the chain can only be looked for in the memory store, which holds just the
    // certificate itself.
    const TCertStore& pool = APool ? *APool : *memoria;
    for (const auto& c : CertGetCertificateChain(ACertContext, pool))
        memoria->Add(c);
    memoria->Add(ACertContext);
    const Bytes pfx = PFXExportCertStore(*memoria, APass, true);
    if (pfx.empty())
        throw EZURoDFeException("ExportCertStoreToPFXData: Falha em \"PFXExportCertStoreEx\" Erro: " +
                                ErrorCodeHex(GetLastCryptError()));
    return pfx;
}

void GetProviderInfo(const PCertContext& ACertContext, uint32_t& ProviderType, std::string& ProviderName,
                     std::string& ContainerName)
{
    TKeyProvInfo info;
    if (!ACertContext || !CryptAcquireCertificatePrivateKey(*ACertContext, info))
        throw EZURoDFeException(ProviderErrorText());
    ProviderType = info.ProvType;
    ProviderName = info.ProvName;
    ContainerName = info.Container;
}

std::string GetSubjectName(const PCertContext& ACertContext)
{
    return CertNameToStr(ACertContext->Cert(), false);
}

std::string GetIssuerName(const PCertContext& ACertContext)
{
    return CertNameToStr(ACertContext->Cert(), true);
}

std::string GetHashSHA1(const PCertContext& ACertContext)
{
    return BytesToHexText(ACertContext->HashSHA1());
}

std::string ReadIcpBrasilDocument(const PCertContext& ACertContext)
{
    std::vector<TAltNameEntry> entradas;
    // A certificate without the extension is a normal case and gives an empty document; only other
    // decoding errors raise.
    if (!CryptDecodeAltName(ACertContext->Cert(), entradas)) {
        if (GetLastCryptError() == CRYPT_E_NOT_FOUND)
            return {};
        throw EZURoDFeException("GetCertExtensionName: Falha ao executar \"CryptDecodeObject\". Erro:" +
                                ErrorCodeHex(GetLastCryptError()));
    }
    auto valor = [&](const char* oid) -> std::string {
        for (const auto& e : entradas)
            if (e.Tipo == TAltNameEntry::OtherName && e.OID == oid) {
                // Cuts the value at its first NUL; without one, find gives npos and the whole
                // value is kept. The first entry with the OID wins.
                const Bytes v = e.Valor.substr(0, e.Valor.find('\0'));
                return ValorDocumentoIcpBrasil(v);
            }
        return {};
    };
    std::string cnpj = valor("2.16.76.1.3.3").substr(0, 14);
    if (cnpj.empty()) {
        const std::string pf = valor("2.16.76.1.3.1");
        // The CPF follows an 8-character field: of a 19-character value, positions 8 to 18 are
        // kept. A value of 8 characters or fewer holds no CPF and the result stays empty.
        if (pf.size() > 8)
            cnpj = pf.substr(8, 11);
    }
    return cnpj;
}

std::string ProviderErrorText(uint32_t code)
{
    // With code 0 the text depends on the layer's last error, so call this right after the step
    // that failed.
    if (code == 0)
        code = GetLastCryptError();
    switch (code) {
    case NTE_KEYSET_NOT_DEF:
        return "Provedor de Criptografia não encontrado. Verifique a configuração do Certificado";
    case NTE_BAD_KEYSET: return "O recipiente da chave não pôde ser aberto";
    case NTE_KEYSET_ENTRY_BAD: return "Estrutura de Chave obtida no Provedor de Criptografia está corrompida";
    default: return "Falha em obter Provedor de Criptografia do Certificado. Erro: " + ErrorCodeHex(code);
    }
}

bool KeyIsHardware(const PCertContext& ACertContext)
{
    TKeyProvInfo info;
    if (!ACertContext || !CryptAcquireCertificatePrivateKey(*ACertContext, info))
        throw EZURoDFeException(ProviderErrorText());
    return info.Hardware;
}

void SetSmartCardPin(const PCertContext& ACertContext, const Bytes&, bool Strict)
{
    TKeyProvInfo info;
    if (!ACertContext || !CryptAcquireCertificatePrivateKey(*ACertContext, info))
        throw EZURoDFeException(ProviderErrorText());
    // Keys of this layer are software keys: a PIN is only presented to a
    // hardware key, and there is none to present it to.
    if (info.Hardware)
        CheckPinResult(GetLastCryptError(), Strict);
}

void CheckPinResult(uint32_t code, bool Strict)
{
    if (code == 0 || code == 1008)
        return;
    if (code == SCARD_W_WRONG_CHV)
        throw EZURoDFeException("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    if (code == SCARD_W_CHV_BLOCKED)
        throw EZURoDFeException(
            "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido");
    if (Strict)
        throw EZURoDFeException("Falha ao Definir PIN do Certificado. Erro: " + ErrorCodeHex(code));
}

void FillCertificateData(const PCertContext& ACertContext, TDadosCertificado& d, bool DetermineKeyType)
{
    d.Clear();
    if (DetermineKeyType) {
        // A key that cannot be had must not stop the rest of the record from being filled, so the
        // exception ends here.
        try {
            d.Tipo = KeyIsHardware(ACertContext) ? TSSLTipoCertificado::tpcA3 : TSSLTipoCertificado::tpcA1;
        } catch (const EZURoDFeException&) {
        }
    }
    // The blob holds the least significant byte first; reversed, it reads in the usual order:
    // bytes 39 30 become "3039". CarregarCertificadoDeNumeroSerie formats serials the same way,
    // and the two must stay alike for a stored serial to be found again.
    const Bytes serie = ACertContext->SerialNumberBlob();
    d.NumeroSerie = TrimText(BytesToHexText(Bytes(serie.rbegin(), serie.rend())));
    d.ThumbPrint = GetHashSHA1(ACertContext);
    d.SetSubjectName(GetSubjectName(ACertContext));
    // Clear emptied this field, so a value here came with the subject name; the extension is read
    // only when that gave none.
    if (d.CNPJ.empty())
        d.CNPJ = ReadIcpBrasilDocument(ACertContext);
    std::tm tm{};
    // The expiry is in UTC, so timegm, not mktime, must turn it into Unix time before the change
    // to local time. A date that cannot be parsed leaves DataVenc as Clear set it.
    if (ASN1_TIME_to_tm(X509_get0_notAfter(ACertContext->Cert()), &tm) == 1)
        d.DataVenc = UnixTimeToLocalDateTime(timegm(&tm));
    d.SetIssuerName(GetIssuerName(ACertContext));
    d.DERBase64 = EncodeBase64Bytes(ACertContext->Encoded());
}

// --- TDFeWinCrypt -------------------------------------------------------------------------

TDFeWinCrypt::TDFeWinCrypt(TDFeSSL& AFSSL) : TDFeSSLCryptClass(AFSSL) {}

TDFeWinCrypt::~TDFeWinCrypt()
{
    // An exception leaving a destructor would end the program, so errors while unloading are
    // dropped.
    try {
        TDFeWinCrypt::DescarregarCertificado();
    } catch (...) {
    }
}

std::string TDFeWinCrypt::ListaPINs()
{
    std::lock_guard<std::mutex> l(gPINsLock);
    return gPINs;
}

void TDFeWinCrypt::OpenCertStore()
{
    // Whatever store is open is kept, even one imported from PFX data; a changed location or name
    // takes effect only after FpStore is released.
    if (FpStore)
        return;
    FpStore = TCertStore::OpenSystemStore(LocalMachine(FpDFeSSL.StoreLocation()), FpDFeSSL.StoreName(),
                                          FpDFeSSL.Senha());
    if (!FpStore)
        throw EZURoDFeException("TDFeWinCrypt. Erro ao abrir StoreName: " + FpDFeSSL.StoreName() + " Location: " +
                                std::to_string(static_cast<int>(FpDFeSSL.StoreLocation())));
}

void* TDFeWinCrypt::CertContextWinApi()
{
    CarregarCertificadoSeNecessario();
    // FpCertificado keeps ownership: the caller must not free the pointer or keep it past
    // DescarregarCertificado.
    return FpCertificado.get();
}

Bytes TDFeWinCrypt::CertPFXData()
{
    // Cached until the certificate is unloaded. Configured PFX data is returned as it stands;
    // otherwise the loaded certificate is exported under the configured password, with the open
    // store as the pool for its chain.
    if (FpPFXData.empty()) {
        CarregarCertificadoSeNecessario();
        if (!FpDFeSSL.DadosPFX().empty())
            FpPFXData = FpDFeSSL.DadosPFX();
        else
            FpPFXData = ExportCertStoreToPFXData(FpCertificado, FpDFeSSL.Senha(), FpStore.get());
    }
    return FpPFXData;
}

void TDFeWinCrypt::CarregarCertificadoDeDadosPFX()
{
    PFXDataToCertContextWinApi(FpDFeSSL.DadosPFX(), FpDFeSSL.Senha(), FpStore, FpCertificado);
}

void TDFeWinCrypt::CarregarCertificadoDeNumeroSerie()
{
    OpenCertStore();
    for (const auto& ctx : FpStore->Certificates()) {
        const Bytes serie = ctx->SerialNumberBlob();
        // An exact text comparison, so the configured serial must have the same letter case and
        // leading zeros as the formatted one.
        if (TrimText(BytesToHexText(Bytes(serie.rbegin(), serie.rend()))) == FpDFeSSL.NumeroSerie()) {
            FpCertificado = ctx;
            return;
        }
    }
    throw EZURoDFeException("Certificado Série: \"" + FpDFeSSL.NumeroSerie() + "\", não encontrado!");
}

void TDFeWinCrypt::ReadCertificateInfo()
{
    if (!FpCertificado)
        throw EZURoDFeException("Certificado Digital não Carregado!");
    FillCertificateData(FpCertificado, FpDadosCertificado, true);
    FpCertificadoLido = true;
    const std::string serie = FpDadosCertificado.NumeroSerie;
    // The PIN goes to a hardware key once per serial in the process; serials already listed are
    // skipped.
    if (FpDadosCertificado.Tipo == TSSLTipoCertificado::tpcA3 && !FpDFeSSL.Senha().empty() &&
        ListaPINs().find(serie) == std::string::npos) {
        try {
            SetSmartCardPin(FpCertificado, FpDFeSSL.Senha(), false);
            std::lock_guard<std::mutex> l(gPINsLock);
            gPINs += serie + ",";
        } catch (const EZURoDFeException&) {
            // Dropping the password keeps a refused PIN from being presented again on the next
            // load, as the test above needs a non-empty one.
            FpDFeSSL.SetSenha({});
            throw;
        }
    }
}

std::string TDFeWinCrypt::Versao()
{
    return "crypt32.dll " + GetFileVersionText("crypt32.dll");
}

Bytes TDFeWinCrypt::CalcHash(std::istream& AStream, TSSLDgst Digest, bool Assina)
{
    // Called only for its exception: outside the try, an unsupported digest is reported without an
    // error code added by Repassar.
    Algoritmo(Digest, ClassName());
    try {
        EVP_PKEY* chave = nullptr;
        if (Assina) {
            CarregarCertificadoSeNecessario();
            if (!FpCertificado)
                throw EZURoDFeException("Certificado não pode ser carregado po MS CryptoAPI");
            TKeyProvInfo info;
            // The details are not used; the call only proves that the private key can be had
            // before anything is hashed.
            if (!CryptAcquireCertificatePrivateKey(*FpCertificado, info))
                throw EZURoDFeException(ProviderErrorText());
            chave = FpCertificado->Key();
        }
        auto hash = CriarHash(Digest);
        Digerir(*hash, AStream);
        if (Assina) {
            // Signatures keep their full length: a trailing zero byte of the
            // reversed value is a real byte of the signature.
            const Bytes s = hash->SignHash(chave);
            if (s.empty())
                throw EZURoDFeException("CryptSignHash");
            // The layer signs with the least significant byte first, while RSA signatures are
            // exchanged with the most significant first. ValidarHash reverses them back before
            // verifying.
            return Bytes(s.rbegin(), s.rend());
        }
        return hash->GetHashValue();
    } catch (const EZURoDFeException& e) {
        Repassar(e);
    }
}

bool TDFeWinCrypt::ValidarHash(std::istream& AStream, TSSLDgst Digest, const Bytes& Hash, bool Assinado)
{
    Algoritmo(Digest, ClassName());
    if (Assinado && !FpCertificado)
        CarregarCertificado();
    try {
        auto hash = CriarHash(Digest);
        Digerir(*hash, AStream);
        if (Assinado)
            return hash->VerifySignature(FpCertificado->Cert(), Bytes(Hash.rbegin(), Hash.rend()));
        // Hash is compared as raw digest bytes, so hexadecimal or Base64 text must be decoded by
        // the caller.
        return hash->GetHashValue() == Hash;
    } catch (const EZURoDFeException& e) {
        Repassar(e);
    }
}

void TDFeWinCrypt::DescarregarCertificado()
{
    // Copied first, since the serial is still needed below to clean the PIN list.
    const std::string serie = FpDadosCertificado.NumeroSerie;
    if (!serie.empty()) {
        std::lock_guard<std::mutex> l(gPINsLock);
        if (gPINs.find(serie + ",") != std::string::npos) {
            // Resetting the PIN is a best effort: a failure here must not stop the unloading.
            try {
                if (FpCertificado)
                    SetSmartCardPin(FpCertificado, {}, true);
            } catch (...) {
            }
            // Removes each entry with its comma: taking "0A" out of "0A,1B," leaves "1B,".
            for (size_t p; (p = gPINs.find(serie + ",")) != std::string::npos;)
                gPINs.erase(p, serie.size() + 1);
        }
    }
    FpCertificado.reset();
    FpStore.reset();
    FpPFXData.clear();
    TDFeSSLCryptClass::DescarregarCertificado();
}

std::string TDFeWinCrypt::EscolherNaStore(const std::string& titulo, const std::string& texto)
{
    OpenCertStore();
    TListaCertificados lista;
    // The list follows the store's order, and the index the chooser answers refers to this list.
    for (const auto& ctx : FpStore->Certificates())
        FillCertificateData(ctx, lista.New(), false);
    std::string serie;
    if (SeletorCertificado()) {
        const int i = SeletorCertificado()(lista, titulo, texto);
        // Any index outside the list, -1 included, counts as no choice.
        if (i >= 0 && i < static_cast<int>(lista.Count()))
            serie = lista.GetItem(i)->NumeroSerie;
    }
    return serie;
}

std::string TDFeWinCrypt::SelecionarCertificado()
{
    // Releases the current store first, so that the choice is made from the configured one. Giving
    // up therefore leaves no certificate loaded.
    DescarregarCertificado();
    const std::string serie =
        EscolherNaStore("Selecione um Certificado", "Selecione o Certificado que deseja utilizar:");
    // Closes the store opened for the choice, so that CarregarCertificado starts afresh with the
    // chosen serial.
    DescarregarCertificado();
    if (!serie.empty()) {
        FpDFeSSL.SetNumeroSerie(serie);
        CarregarCertificado();
    }
    return serie;
}

void TDFeWinCrypt::LerCertificadosStore()
{
    FpListaCertificados.Clear();
    // Remembered so that a store opened only for this listing is closed again, while one already
    // in use stays open.
    const bool aberta = FpStore != nullptr;
    OpenCertStore();
    for (const auto& ctx : FpStore->Certificates())
        FillCertificateData(ctx, FpListaCertificados.New(), false);
    if (!aberta)
        FpStore.reset();
}

bool TDFeWinCrypt::CarregarCertificadoPublico(const std::string& DadosX509Base64)
{
    DescarregarCertificado();
    // Only the public certificate comes from these bytes, with no private key, which is why the
    // key type is not asked for below.
    FpCertificado = CertCreateCertificateContext(DecodeBase64Bytes(DadosX509Base64));
    if (!FpCertificado)
        return false;
    FillCertificateData(FpCertificado, FpDadosCertificado, false);
    return !FpDadosCertificado.SubjectName().empty();
}
