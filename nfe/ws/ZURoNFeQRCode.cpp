// The NFC-e QR code and the consultation address.
//
// Version 1 (layouts before 4.00, or 4.00 configured so):
//   base?chNFe=KEY&nVersao=100&tpAmb=A[&cDest=DOC]&dhEmi=HEX&vNF=V&vICMS=V&digVal=HEX
//       &cIdToken=000001&cHashQRCode=SHA1
// Version 2:
//   base?p=KEY|2|A|1|SHA1                                    (on-line emission)
//   base?p=KEY|2|A|DD|vNF|HEX(digest)|1|SHA1                 (off-line, key's emission type 9)
// The hash is the SHA-1 of the parameters + CSC id + CSC, in upper-case hex; the CSC itself never
// appears in the text. HEX is the hex of the text's bytes, lower case for states 35, 41 and 50.

#include <openssl/evp.h>

#include <array>
#include <cstdlib>

#include "ZURoDFeException.h"
#include "ZURoNFe.h"
#include "ZURoText.h"
#include "fisTimeZone.h"
#include "fisUF.h"

namespace nfe
{

namespace
{

std::string Hex(std::string_view bytes, bool minusculas)
{
    const char* const digitos = minusculas ? "0123456789abcdef" : "0123456789ABCDEF";
    std::string texto;
    texto.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        texto += digitos[b >> 4];
        texto += digitos[b & 0x0F];
    }
    return texto;
}

std::string Sha1Hex(std::string_view bytes)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> resumo{};
    unsigned int tamanho = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), resumo.data(), &tamanho, EVP_sha1(), nullptr) != 1)
        throw EZURoNFeException("Falha ao calcular o SHA-1 do QR-Code");
    return Hex(std::string_view(reinterpret_cast<const char*>(resumo.data()), tamanho), false);
}

// The configured id read as a number; 0 when it is none.
long long NumeroIdCSC(const std::string& idCSC)
{
    if (idCSC.empty() || !IsAllDigits(idCSC))
        return 0;
    return std::strtoll(idCSC.c_str(), nullptr, 10);
}

} // namespace

TfisVersaoQrCode TZURoNFe::AjustarVersaoQRCode(TfisVersaoQrCode AVersaoQRCode, TfisVersaoDF AVersaoXML) const
{
    if (AVersaoXML != TfisVersaoDF::ve400)
        return TfisVersaoQrCode::veqr000;
    return AVersaoQRCode < TfisVersaoQrCode::veqr100 ? TfisVersaoQrCode::veqr100 : AVersaoQRCode;
}

namespace
{

TfisVersaoQrCode VersaoDoQRCode(TZURoNFe& componente, double Versao)
{
    bool achou = false;
    return componente.AjustarVersaoQRCode(componente.Configuracoes().Geral().VersaoQRCode(),
                                          NumberToTfisVersaoDF(achou, Versao));
}

} // namespace

std::string TZURoNFe::GetURLConsultaNFCe(int cUF, TfisTipoAmbiente tpAmb, double Versao)
{
    const TfisVersaoQrCode versaoQR = VersaoDoQRCode(*this, Versao);
    return LerURLDeParams("NFCe", UFCodeToAbbrev(cUF), tpAmb, "URL-ConsultaNFCe",
                          TfisVersaoQrCodeToNumber(versaoQR));
}

std::string TZURoNFe::GetURLQRCode(int cUF, TfisTipoAmbiente tpAmb, const std::string& Chave,
                                   const std::string& Destinatario, TDateTime DataHoraEmissao,
                                   Money ValorTotalNF, Money ValorICMS, const std::string& DigestValue,
                                   double Versao, const TFusoLido& FusoEmissao)
{
    const TfisVersaoQrCode versaoQR = VersaoDoQRCode(*this, Versao);
    const std::string uf = UFCodeToAbbrev(cUF);
    const std::string base =
        LerURLDeParams("NFCe", uf, tpAmb, "URL-QRCode", TfisVersaoQrCodeToNumber(versaoQR));

    // An empty CSC would give a hash the authority can never check: refuse it.
    const std::string& csc = Configuracoes().Geral().CSC();
    if (csc.empty())
        throw EZURoNFeException("CSC não informado.");

    const std::string chave = KeepDigits(Chave);
    const std::string destinatario = TrimText(Destinatario);
    const bool minusculas = cUF == 35 || cUF == 41 || cUF == 50;

    // The emission time as the document writes it: with the offset it was read with, or, for a
    // document made here, the offset of the note's state at that moment under the component's
    // time-zone settings.
    GetTimeZoneConf().Assign(Configuracoes().WebServices().TimeZoneConf());
    const std::string dhEmi =
        Hex(NativeToAnsi(FormatXmlDateTimeZone(DataHoraEmissao, uf, FusoEmissao)), minusculas);
    const std::string digVal = Hex(NativeToAnsi(DigestValue), minusculas);

    const long long idCSC = NumeroIdCSC(Configuracoes().Geral().IdCSC());
    const bool v2 = versaoQR == TfisVersaoQrCode::veqr200;
    const std::string idToken = v2 ? std::to_string(idCSC) : ZeroPadInt(idCSC, 6);
    const std::string vNF = ValorTotalNF.FormatPlain(2);
    const std::string vICMS = ValorICMS.FormatPlain(2);
    const std::string ambiente = TfisTipoAmbienteToCode(tpAmb);

    std::string parametros;
    if (v2) {
        parametros = chave + "|" + TfisVersaoQrCodeToCode(versaoQR) + "|" + ambiente + "|";
        // The 35th digit of the key is its emission type; 9 is the off-line contingency.
        if (chave.size() >= 35 && chave[34] == '9')
            parametros += ZeroPadInt(DecodeDateTime(DataHoraEmissao).day, 2) + "|" + vNF + "|" + digVal + "|";
    } else {
        parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=" + ambiente;
        if (!destinatario.empty())
            parametros += "&cDest=" + destinatario;
        parametros +=
            "&dhEmi=" + dhEmi + "&vNF=" + vNF + "&vICMS=" + vICMS + "&digVal=" + digVal + "&cIdToken=";
    }

    const std::string hash = Sha1Hex(NativeToAnsi(parametros + idToken + csc));

    if (v2)
        return base + (base.find("?p=") == std::string::npos ? "?p=" : "") + parametros + idToken + "|" +
               hash;
    return base + (base.find('?') == std::string::npos ? "?" : "&") + parametros + idToken +
           "&cHashQRCode=" + hash;
}

} // namespace nfe
