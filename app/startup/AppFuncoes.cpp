/*
 * Ends the process, shapes texts and dates, turns configured names into printer and security
 * settings, and hands fiscal responses to the integrator. The routines share one piece of state,
 * the closing hook that DefinirEncerramento stores and EncerrarAplicacao calls. Look-ups by name
 * fall back on a default instead of failing. The NF-e set-up first turns a name into values
 * (BibliotecasSSL, TipoSSL) and then passes them to the component through its interface.
 */
#include "AppFuncoes.h"

#include <sys/statvfs.h>

#include <QCoreApplication>

#include "Configuracao.h"
#include "PathMap.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"
#include "ServicosSAT.h"
#include "ZURoText.h"

namespace
{

// The hook is built on first use, so it exists whenever a caller asks for it. An empty function
// means the default ending.
std::function<void()>& Encerramento()
{
    static std::function<void()> encerrar;
    return encerrar;
}

} // namespace

void EncerrarAplicacao()
{
    // Both the hook and exit() return to the caller, which must therefore leave its own sequence
    // after this call.
    if (Encerramento()) {
        Encerramento()();
        return;
    }
    // exit() stops every running event loop, modal ones included, so the
    // process ends through main's return and its destructors.
    QCoreApplication::exit(0);
}

void DefinirEncerramento(std::function<void()> encerrar)
{
    Encerramento() = std::move(encerrar);
}

QString CompletarDireita(const QString& texto, int largura)
{
    return QString::fromStdString(FillRightToWidth(texto.toStdString(), largura));
}

QString CompletarEsquerda(const QString& texto, int largura)
{
    if (largura <= 0)
        return {};
    // UCS-4 gives one element for each code point, so a character stored as two UTF-16 units fills
    // one column. With a width of 3, "12345" loses its first 2 elements and gives "345", while "7"
    // gets two blanks in front.
    QList<uint> letras = texto.toUcs4();
    const auto n = static_cast<qsizetype>(largura);
    if (letras.size() >= n)
        letras = letras.mid(letras.size() - n);
    else
        letras.insert(0, n - letras.size(), uint(' '));
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(letras.constData()), letras.size());
}

QString ZerosEsquerda(const QString& texto, int largura)
{
    QString resultado = texto;
    // "7" at width 3 lacks 2 and becomes "007". A longer text such as "1234" gives -1 and is
    // returned whole, never cut.
    const int faltam = largura - static_cast<int>(texto.toUcs4().size());
    if (faltam > 0)
        resultado.prepend(QString(faltam, QLatin1Char('0')));
    return resultado;
}

QString SomenteNumeros(const QString& texto)
{
    return QString::fromStdString(KeepDigits(texto.toStdString()));
}

QString SerialVolume(QChar letraDrive)
{
    const std::string raiz = platform::MapWindowsPath(std::string(1, letraDrive.toLatin1()) + ":\\");
    struct statvfs info {
    };
    if (statvfs(raiz.c_str(), &info) != 0)
        return QStringLiteral("00000000");
    // Small ids are filled with zeros on the left to keep 8 digits: 0x1A2B gives "00001A2B".
    const auto serie = static_cast<std::uint32_t>(info.f_fsid & 0xFFFFFFFFu);
    return QStringLiteral("%1").arg(serie, 8, 16, QLatin1Char('0')).toUpper();
}

int ModeloPosPrinter(const QString& nomeModelo)
{
    // The position in this table is the value returned, "ppescdaruma" giving 3, so reordering the
    // names changes the printer chosen. The loop limit of 8 must follow the table's length.
    static const char* const kModelos[] = {"pptexto",  "ppescposepson", "ppescbematech", "ppescdaruma",
                                           "ppescvox", "ppescdiebold",  "ppescepsonp2",  "ppcustompos"};
    const QString nome = nomeModelo.toLower();
    for (int i = 0; i < 8; ++i) {
        if (nome.compare(QLatin1String(kModelos[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return 0;
}

TBibliotecasSSL BibliotecasSSL(const QString& nomeLib)
{
    // The OpenSSL row signs with libxml2, the combination the security facade
    // accepts for OpenSSL.
    if (nomeLib == QLatin1String("OPENSSL"))
        return {TSSLLib::libOpenSSL, TSSLCryptLib::cryOpenSSL, TSSLHttpLib::httpOpenSSL,
                TSSLXmlSignLib::xsLibXml2};
    if (nomeLib == QLatin1String("CAPICOM"))
        return {TSSLLib::libCapicom, TSSLCryptLib::cryCapicom, TSSLHttpLib::httpWinINet,
                TSSLXmlSignLib::xsMsXmlCapicom};
    // The struct's defaults are the CryptoAPI row. The comparisons above are case-sensitive, so
    // "openssl" ends here too.
    return {};
}

TSSLType TipoSSL(const QString& nomeTipo)
{
    return nomeTipo == QLatin1String("LT_TLSV1_2") ? TSSLType::LT_TLSv1_2 : TSSLType::LT_all;
}

void ConfigurarSSLLib(IZURoNFe& nfe, const QString& nomeLib)
{
    // The CryptoAPI row first, then the chosen one (the CryptoAPI row again
    // in its own order).
    const auto cryptoApi = [&nfe](const TBibliotecasSSL& b) {
        nfe.SetSSLLib(b.SSLLib);
        nfe.SetSSLXmlSignLib(b.SSLXmlSignLib);
        nfe.SetSSLCryptLib(b.SSLCryptLib);
        nfe.SetSSLHttpLib(b.SSLHttpLib);
    };
    cryptoApi(TBibliotecasSSL{});
    const TBibliotecasSSL escolha = BibliotecasSSL(nomeLib);
    // SSLLib alone tells the rows apart, as each has a different one. An empty or unknown name
    // therefore sets the CryptoAPI row twice.
    if (escolha.SSLLib == TBibliotecasSSL{}.SSLLib) {
        cryptoApi(escolha);
        return;
    }
    // The signing library goes last here, whereas the CryptoAPI order sets it second.
    nfe.SetSSLLib(escolha.SSLLib);
    nfe.SetSSLCryptLib(escolha.SSLCryptLib);
    nfe.SetSSLHttpLib(escolha.SSLHttpLib);
    nfe.SetSSLXmlSignLib(escolha.SSLXmlSignLib);
}

void ConfigurarSSLType(IZURoNFe& nfe, const QString& nomeTipo)
{
    nfe.SetSSLType(TipoSSL(nomeTipo));
}

void ImprimirTexto(const TRConfiguracao& configuracao, const QStringList& linhas,
                   const std::function<std::unique_ptr<IFrmPDVPrint>()>& criarPreview)
{
    // The factory, when given, must return a window, as the result is used at once. The preview is
    // destroyed on return, after ShowModal has ended.
    std::unique_ptr<IFrmPDVPrint> preview =
        criarPreview ? criarPreview() : std::make_unique<TFrmPDVPrintNaoImplementado>();
    preview->SetModelo(ModeloPosPrinter(configuracao.ModeloEscPos));
    preview->SetPorta(configuracao.PortaImpressora);
    preview->Adicionar(linhas.join(QLatin1Char('\n')));
    preview->ShowModal();
}

QString DataHoraLote(const QDateTime& agora)
{
    // Without an AM/PM mark in the format, "hh" counts 24 hours: 5 March 2026, 14:07:09 gives
    // "20260305140709".
    return agora.toString(QStringLiteral("yyyyMMddhhmmss"));
}

std::int64_t NumeroLoteEvento(const QDateTime& agora)
{
    // 5 March 2026, 14:07 gives 2603051407, above the 32-bit limit of 2147483647. Seconds are left
    // out, so calls within one minute give the same number.
    return agora.toString(QStringLiteral("yyMMddhhmm")).toLongLong();
}

TDateTime ParaTDateTime(const QDateTime& momento)
{
    const QDate d = momento.date();
    const QTime t = momento.time();
    return EncodeDateTime(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

bool ValorNaLista(const std::vector<double>& lista, Money valor)
{
    for (double elemento : lista) {
        // Comparing as Money keeps binary noise out: a list element computed as 0.1 + 0.2 still
        // matches 0.30.
        if (Money::FromDouble(elemento) == valor)
            return true;
    }
    return false;
}

void EnviarRespostaFiscal(IZURoIntegrador& integrador, const TRConfiguracao& configuracao, int idFila,
                          const QString& nsu, const QString& numeroAprovacao, const QString& bandeira,
                          const QString& adquirente, const QString& numeroDocumento,
                          const QString& chaveAcesso)
{
    TRespostaFiscal resposta;
    resposta.Clear();
    resposta.ChaveAcessoValidador = configuracao.MFE_Chave.toStdString();
    resposta.CNPJ = configuracao.CNPJ.toStdString();
    resposta.IDFila = idFila;
    resposta.ChaveAcesso = chaveAcesso.toStdString();
    resposta.Nsu = nsu.toStdString();
    resposta.NumerodeAprovacao = numeroAprovacao.toStdString();
    resposta.Bandeira = bandeira.toStdString();
    resposta.Adquirente = adquirente.toStdString();
    resposta.NumeroDocumento = numeroDocumento.toStdString();
    // Identificador is left at 0 for the integrator to stamp. With TZURoIntegradorCheckout a
    // refused response raises EZURoSATErro, which passes through to the caller.
    integrador.RespostaFiscal(resposta);
}
