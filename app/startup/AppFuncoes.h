#pragma once
// Small routines shared by the checkout's windows and the fiscal routines:
// process end, filling texts to a column width, the disk serial number, the
// receipt-printer model lookup, the NF-e component's security libraries, the
// text-print preview, lot numbers, a value-in-list test and the MF-e fiscal
// response. The dialogs live in FPergunta.h and FStatus.h.
//
// Widths count characters (code points), never bytes or UTF-16 units.
// Routines that read the clock take it as an argument, so tests can pin it.

#include <cstdint>
#include <functional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "Money.h"
#include "ZURoDFeSSLTipos.h"
#include "ZURoDates.h"

class IZURoNFe;
class IZURoIntegrador;
class IFrmPDVPrint;
struct TRConfiguracao;

// Ends the checkout at once with exit code 0: the event loops stop and no
// later step of the caller's sequence runs through the loop again. The
// databases and logs are closed by the ordinary destructors on the way out.
void EncerrarAplicacao();
// Replaces what EncerrarAplicacao does (tests record the call instead of
// ending); an empty function restores the default.
void DefinirEncerramento(std::function<void()> encerrar);

// The text followed by blanks up to the width, cut to its first `largura` characters.
QString CompletarDireita(const QString& texto, int largura);
// Blanks followed by the text up to the width, cut to its LAST `largura`
// characters (a right-aligned column of numbers keeps its units).
QString CompletarEsquerda(const QString& texto, int largura);
// "0" put in front until the text has at least `largura` characters.
QString ZerosEsquerda(const QString& texto, int largura);
// Only the characters "0" to "9" of the text.
QString SomenteNumeros(const QString& texto);

// The serial number of the volume holding the drive's root (the drive letter
// followed by ":\", mapped onto this machine): the file system id reported by
// statvfs, low 32 bits, as 8 upper-case hexadecimal digits. "00000000" when it
// cannot be read. Never raises.
QString SerialVolume(QChar letraDrive);

// Ordinal of the receipt-printer dialect named (case ignored): the first eight
// dialects are recognised; an unknown or empty name gives 0 (ppTexto).
int ModeloPosPrinter(const QString& nomeModelo);

// The NF-e component's four security libraries chosen together.
struct TBibliotecasSSL {
    TSSLLib SSLLib = TSSLLib::libWinCrypt;
    TSSLCryptLib SSLCryptLib = TSSLCryptLib::cryWinCrypt;
    TSSLHttpLib SSLHttpLib = TSSLHttpLib::httpWinHttp;
    TSSLXmlSignLib SSLXmlSignLib = TSSLXmlSignLib::xsMsXml;
};
// The libraries of the name stored in the configuration: "OPENSSL" (signing
// with libxml2), "CAPICOM", anything else the Windows CryptoAPI row.
TBibliotecasSSL BibliotecasSSL(const QString& nomeLib);
// LT_TLSv1_2 for "LT_TLSV1_2", otherwise LT_all.
TSSLType TipoSSL(const QString& nomeTipo);

// Sets the NF-e component's security libraries after the name stored in the
// configuration (BibliotecasSSL).
void ConfigurarSSLLib(IZURoNFe& nfe, const QString& nomeLib);
// Sets the NF-e component's TLS type (TipoSSL).
void ConfigurarSSLType(IZURoNFe& nfe, const QString& nomeTipo);

// Shows the lines in the text-print preview with the configured receipt
// printer's dialect and port. The preview comes from the factory; without one
// the stand-in takes the lines and shows nothing.
void ImprimirTexto(const TRConfiguracao& configuracao, const QStringList& linhas,
                   const std::function<std::unique_ptr<IFrmPDVPrint>()>& criarPreview = {});

// "yyyyMMddhhmmss" of the moment: the lot identifier of an NFC-e submission.
QString DataHoraLote(const QDateTime& agora = QDateTime::currentDateTime());
// "yyMMddhhmm" of the moment as a number: the lot of an event submission.
// Returned as 64 bits: the number no longer fits 32 bits since 2022.
std::int64_t NumeroLoteEvento(const QDateTime& agora = QDateTime::currentDateTime());
// The moment as the NF-e component's date-time value (to the second).
TDateTime ParaTDateTime(const QDateTime& momento);

// True when the value equals, to the ten-thousandth, some element of the list.
bool ValorNaLista(const std::vector<double>& lista, Money valor);

// Sends a fiscal response to the MF-e integrator with the configuration's MF-e
// key and CNPJ and the given queue and card data.
void EnviarRespostaFiscal(IZURoIntegrador& integrador, const TRConfiguracao& configuracao, int idFila,
                          const QString& nsu, const QString& numeroAprovacao, const QString& bandeira,
                          const QString& adquirente, const QString& numeroDocumento,
                          const QString& chaveAcesso);
