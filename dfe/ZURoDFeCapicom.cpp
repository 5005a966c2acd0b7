/*
 * Keeps a certificate object and an in-memory store beside the context that TDFeWinCrypt loads,
 * and fills the certificate data from that object. The loading methods run the base class first
 * and then set FCertificado; ReadCertificateInfo needs it and puts it into FStoreCapicom on first
 * use. DescarregarCertificado drops both, which has to happen before another certificate can enter
 * the store. SelecionarCertificado lists the configured store, lets the selector pick an entry and
 * loads it by serial number.
 */
#include "ZURoDFeCapicom.h"

#include <ctime>

#include <openssl/asn1.h>
#include <openssl/x509.h>

#include "Base64.h"
#include "ZURoDFeException.h"
#include "ZURoDFeSSL.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"

using namespace platform;

// --- TCapicomCertificate ---------------------------------------------------------------

std::string TCapicomCertificate::SerialNumber() const
{
    // The blob's bytes are turned round before they become text: 0A 1B is returned as "1B0A".
    // Searches by serial number compare against this form.
    const Bytes s = FContexto->SerialNumberBlob();
    return BytesToHexText(Bytes(s.rbegin(), s.rend()));
}

std::string TCapicomCertificate::SubjectName() const
{
    return CertNameToStr(FContexto->Cert(), false);
}

std::string TCapicomCertificate::IssuerName() const
{
    return CertNameToStr(FContexto->Cert(), true);
}

// The certificate's time is in UTC, so it is converted with timegm and not mktime, and then moved
// to local time. A time that cannot be read gives 0.
TDateTime TCapicomCertificate::ValidToDate() const
{
    std::tm tm{};
    if (ASN1_TIME_to_tm(X509_get0_notAfter(FContexto->Cert()), &tm) != 1)
        return 0;
    return UnixTimeToLocalDateTime(timegm(&tm));
}

std::vector<std::string> TCapicomCertificate::Extensions() const
{
    return CertExtensionsText(FContexto->Cert());
}

bool TCapicomCertificate::HasPrivateKey() const
{
    return FContexto->Key() != nullptr;
}

TKeyProvInfo TCapicomCertificate::PrivateKey() const
{
    TKeyProvInfo info;
    // A failed acquisition raises the provider's own error text, so a certificate without a usable
    // key does not yield an empty info.
    if (!CryptAcquireCertificatePrivateKey(*FContexto, info))
        throw EZURoDFeException(ProviderErrorText());
    return info;
}

// --- TCapicomStore -------------------------------------------------------------------------

void TCapicomStore::Open(TSSLStoreLocation location, const std::string& name, const Bytes& senha)
{
    FNome = name;
    // Emptied before the store is opened: if opening throws, no certificates of an earlier store
    // remain.
    FCertificados.clear();
    auto store = TCertStore::OpenSystemStore(location == TSSLStoreLocation::slLocalMachine, name, senha);
    for (const auto& c : store->Certificates())
        FCertificados.push_back(std::make_shared<TCapicomCertificate>(c));
}

// Walks the extensions until one yields digits. For a line "2.16.76.1.3.3=04 02 31 32" the blanks
// are removed, "04023132" becomes four bytes, and KeepDigits drops the two that are no digits,
// leaving "12". The result is empty when no extension holds the number.
std::string CapicomCertificateCNPJ(const TCapicomCertificate& c)
{
    std::string cnpj;
    for (const std::string& texto : c.Extensions()) {
        if (!cnpj.empty())
            break;
        const size_t p = texto.find("2.16.76.1.3.3");
        if (p == std::string::npos)
            continue;
        // The identifier may stand in the middle of a multi-line text, so the line around it is
        // cut out; with no line break before it the line starts at 0.
        const size_t inicioLinha = texto.rfind('\n', p) == std::string::npos ? 0 : texto.rfind('\n', p) + 1;
        size_t fimLinha = texto.find_first_of("\r\n", p);
        const std::string linha = texto.substr(inicioLinha, fimLinha == std::string::npos ? std::string::npos
                                                                                          : fimLinha - inicioLinha);
        const size_t igual = linha.find('=');
        if (igual == std::string::npos)
            continue;
        std::string hex;
        for (char ch : linha.substr(igual + 1))
            if (ch != ' ')
                hex += ch;
        // Text that is no valid hexadecimal becomes a single blank, which holds no digits, so the
        // search goes on with the next extension.
        cnpj = KeepDigits(HexTextToBytesOrDefault(hex, " "));
    }
    return cnpj;
}

// --- TDFeCapicom ---------------------------------------------------------------------------

TDFeCapicom::~TDFeCapicom()
{
    // An exception leaving a destructor would end the program, so any is swallowed. The class name
    // is spelled out because virtual dispatch no longer reaches derived classes here.
    try {
        TDFeCapicom::DescarregarCertificado();
    } catch (...) {
    }
}

void TDFeCapicom::CarregarCertificadoDeDadosPFX()
{
    TDFeWinCrypt::CarregarCertificadoDeDadosPFX();
    // Has to follow the base call, which is what loads FpCertificado.
    FCertificado = std::make_shared<TCapicomCertificate>(FpCertificado);
}

// After the base load, the same store is opened again to find the certificate object by serial
// number. Without a match FCertificado stays empty and ReadCertificateInfo raises.
void TDFeCapicom::CarregarCertificadoDeNumeroSerie()
{
    TDFeWinCrypt::CarregarCertificadoDeNumeroSerie();
    TCapicomStore store;
    store.Open(FpDFeSSL.StoreLocation(), FpDFeSSL.StoreName(), FpDFeSSL.Senha());
    FCertificado.reset();
    for (const auto& c : store.Certificates())
        if (c->SerialNumber() == FpDFeSSL.NumeroSerie()) {
            FCertificado = c;
            break;
        }
    // Closing empties the store's list; the certificate found lives on through the shared pointer
    // in FCertificado.
    store.Close();
}

void TDFeCapicom::ReadCertificateInfo()
{
    if (!FCertificado)
        throw EZURoDFeException("Certificado Digital não Carregado!");
    TDadosCertificado& d = FpDadosCertificado;
    d.Clear();
    d.NumeroSerie = FCertificado->SerialNumber();
    d.SetSubjectName(FCertificado->SubjectName());
    // The extension is searched as a fallback, so this must come after SetSubjectName, which may
    // already have filled the number.
    if (d.CNPJ.empty())
        d.CNPJ = CapicomCertificateCNPJ(*FCertificado);
    d.DataVenc = FCertificado->ValidToDate();
    d.SetIssuerName(FCertificado->IssuerName());
    d.Tipo = FCertificado->PrivateKeyIsHardwareDevice() ? TSSLTipoCertificado::tpcA3 : TSSLTipoCertificado::tpcA1;
    // Filled here too, so that any signer can embed the certificate.
    d.ThumbPrint = GetHashSHA1(FCertificado->Contexto());
    d.DERBase64 = EncodeBase64Bytes(FCertificado->Contexto()->Encoded());
    // Made once and then reused by later reads until DescarregarCertificado drops it.
    if (!FStoreCapicom) {
        FStoreCapicom = std::make_shared<TCapicomStore>();
        FStoreCapicom->OpenMemory("ZURoStore");
        FStoreCapicom->Add(FCertificado);
    }
    // Set last, so that an exception above does not leave half-filled data marked as read.
    FpCertificadoLido = true;
}

void TDFeCapicom::DescarregarCertificado()
{
    TDFeWinCrypt::DescarregarCertificado();
    FCertificado.reset();
    if (FStoreCapicom) {
        FStoreCapicom->Close();
        FStoreCapicom.reset();
    }
}

// Returns the serial number of the chosen certificate, or an empty text when no selector is set,
// the user cancels or the index is out of range.
std::string TDFeCapicom::SelecionarCertificado()
{
    TCapicomStore store;
    store.Open(FpDFeSSL.StoreLocation(), FpDFeSSL.StoreName(), FpDFeSSL.Senha());
    TListaCertificados lista;
    // The list is filled in the store's order, so the index the selector returns can be used on
    // the store directly: 1 means its second certificate.
    for (const auto& c : store.Certificates())
        FillCertificateData(c->Contexto(), lista.New(), false);
    int i = -1;
    if (SeletorCertificado())
        i = SeletorCertificado()(lista, "Certificado(s) Digital(is) disponível(is)",
                                 "Selecione o Certificado Digital para uso no aplicativo");
    if (i < 0 || i >= lista.Count())
        return {};
    FpDFeSSL.SetNumeroSerie(store.Certificates()[static_cast<size_t>(i)]->SerialNumber());
    // Loads by the serial number just set, which also has the returned data come from the loaded
    // certificate.
    CarregarCertificado();
    return FpDadosCertificado.NumeroSerie;
}
