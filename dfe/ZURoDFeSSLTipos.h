#pragma once
// Choices of the security facade: the back ends for certificates, HTTP and XML
// signing, their combined choice, the TLS version, digests, hash output,
// certificate stores and certificate kinds.
//
// Configuration files and components store these as ordinals, so the order of
// every enumeration is fixed: new values go at the end.

#include <cstdint>

// The three back ends chosen together (see TGeralConf::SetSSLLib).
enum class TSSLLib : std::uint8_t {
    libNone,
    libOpenSSL,
    libCapicom,
    libCapicomPlatformSoap,
    libWinCrypt,
    libCustom
};
enum class TSSLCryptLib : std::uint8_t { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt };
enum class TSSLHttpLib : std::uint8_t { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum class TSSLXmlSignLib : std::uint8_t { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
// TLS version handed to the transport.
enum class TSSLType : std::uint8_t {
    LT_all,
    LT_SSLv2,
    LT_SSLv3,
    LT_TLSv1,
    LT_TLSv1_1,
    LT_TLSv1_2,
    LT_TLSv1_3,
    LT_SSHv2
};
// Digest of hashes and XML signatures.
enum class TSSLDgst : std::uint8_t {
    dgstMD2,
    dgstMD4,
    dgstMD5,
    dgstRMD160,
    dgstSHA,
    dgstSHA1,
    dgstSHA256,
    dgstSHA512
};
// How CalcHash returns its bytes.
enum class TSSLHashOutput : std::uint8_t { outHexa, outBase64, outBinary };
// Where certificate stores are opened.
enum class TSSLStoreLocation : std::uint8_t {
    slMemory,
    slLocalMachine,
    slCurrentUser,
    slActiveDirectory,
    slSmartCard
};
// tpcA1: key in software (a file); tpcA3: key in hardware (token, smart card).
enum class TSSLTipoCertificado : std::uint8_t { tpcDesconhecido, tpcA1, tpcA3 };
