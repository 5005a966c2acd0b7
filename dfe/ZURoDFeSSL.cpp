#include "ZURoDFeSSL.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "ZURoFiles.h"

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

TDFeSSL::~TDFeSSL()
{
    DescarregarCertificado();
}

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
}

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib valor)
{
    FSSLCryptLib = valor;
}
void TDFeSSL::SetSSLHttpLib(TSSLHttpLib valor)
{
    FSSLHttpLib = valor;
}
void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib valor)
{
    FSSLXmlSignLib = valor;
}

void TDFeSSL::SetArquivoPFX(const std::string& valor)
{
    if (valor == FArquivoPFX)
        return;
    FArquivoPFX = valor;
    if (valor.empty())
        return;
    // The file is the cache of the address, so the address stays.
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
    return XorScramble(FSenhaCifrada, FChaveSenha);
}

void TDFeSSL::SetSenha(const Bytes& valor)
{
    if (!FChaveSenha.empty() && XorScramble(valor, FChaveSenha) == FSenhaCifrada)
        return;
    FChaveSenha = NovaChaveSenha();
    FSenhaCifrada = XorScramble(valor, FChaveSenha);
    DescarregarCertificado();
}

std::string TDFeSSL::CertCNPJ()
{
    return {};
}

void TDFeSSL::DescarregarCertificado() {}
