/*
 * Owns the checkout's device and fiscal components and loads the settings they work with.
 * AbrirMovimento reads the till's latest movement, and GetInformacoes uses it to name the
 * operator, so it must run first for the operator to be current. GetInformacoes then copies the
 * CONFIGURACAO row into Configuracao, settles the fiscal mode, and only afterwards sets up the
 * scale and the SAT. ConfigurarLogs gives the components their dated log files and registers files
 * that must not be written over.
 */
#include "ContextoPrincipal.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "AppFuncoes.h"
#include "Cadastros.h"
#include "AppGetConnect.h"
#include "ArquivosProtegidos.h"
#include "Conexoes.h"
#include "PathMap.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"
#include "ServicosSAT.h"
#include "ZURoIntegradorCheckout.h"
#include "ZURoSATCheckout.h"
#include "ZURoException.h"
#include "ZURoMail.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoSATExtratoESCPOS.h"

namespace
{

// NULL and a column the table does not have both give an empty text.
QString Texto(const QSqlRecord& linha, const char* coluna)
{
    return linha.value(QLatin1String(coluna)).toString();
}

// An integer column, or a text column read as an integer: NULL and
// non-numbers count as 0.
int Inteiro(const QSqlRecord& linha, const char* coluna)
{
    // Going through text lets number and text columns share one path: " 12 " gives 12, and "2.5"
    // gives 0.
    bool ok = false;
    const int valor = linha.value(QLatin1String(coluna)).toString().trimmed().toInt(&ok);
    return ok ? valor : 0;
}

// A rate of the configuration row. One no amount holds (stored by hand or by
// an older version) reads as 0 rather than stopping the load of the rest of
// the row: no document takes its rates from here.
Money Aliquota(const QSqlRecord& linha, const char* coluna)
{
    const QVariant valor = linha.value(QLatin1String(coluna));
    if (valor.isNull())
        return Money();
    try {
        return Money::FromDouble(valor.toDouble());
    } catch (const std::overflow_error&) {
        return Money();
    }
}

[[noreturn]] void ErroBanco(const QSqlQuery& query, const char* operacao)
{
    throw EBancoDados(std::string(operacao) + ": " + query.lastError().text().toStdString());
}

// Device time-outs are counted in seconds; the INI keeps milliseconds.
int SegundosDeMilissegundos(int milissegundos)
{
    // Rounds up, with one second as the minimum: 1000 gives 1, 1500 gives 2, and 0 or a negative
    // value gives 1.
    return std::max(1, (milissegundos + 999) / 1000);
}

} // namespace

TContextoPrincipal::TContextoPrincipal(TConexoes& conexoes, TRelogio relogio)
    : ZURoNFe1(std::make_unique<TZURoNFeNaoImplementado>()), ZURoSAT1(std::make_unique<TZURoSATCheckout>()),
      ZURoPosPrinter1(std::make_unique<TZURoPosPrinterNaoImplementado>()),
      ZURoBAL1(std::make_unique<TZURoBALNaoImplementado>()),
      FZURoIntegradorCeara(std::make_unique<TZURoIntegradorCheckout>()), FConexoes(conexoes),
      FRelogio(std::move(relogio))
{
    // Created in the body because it is handed a reference to the NF-e component, which has to
    // exist by then.
    ServicosFiscais = std::make_unique<TServicosFiscaisNaoImplementado>(*ZURoNFe1);
}

// Passes the connection through TConexoes::Abrir on each call, so callers do not open it
// themselves.
QSqlDatabase TContextoPrincipal::ConexaoPrincipal()
{
    QSqlDatabase conexao = FConexoes.ConnectFirebird();
    TConexoes::Abrir(conexao);
    return conexao;
}

QSqlDatabase TContextoPrincipal::ConexaoTerminal()
{
    QSqlDatabase conexao = FConexoes.ConnectConfigPDV();
    TConexoes::Abrir(conexao);
    return conexao;
}

// Defined here, where the headers included above make the owned components' types complete.
TContextoPrincipal::~TContextoPrincipal() = default;

QDateTime TContextoPrincipal::Agora() const
{
    // The clock given to the constructor wins; without one the system time is used.
    return FRelogio ? FRelogio() : QDateTime::currentDateTime();
}

void TContextoPrincipal::AbrirMovimento()
{
    // Reset before the query, so neither an error nor a till without movements leaves the previous
    // movement in place.
    FMovimento = TMovimentoAtual{};
    QSqlQuery query(ConexaoPrincipal());
    query.prepare(QStringLiteral("SELECT FIRST 1 ID, IDOPERADOR, STATUS FROM MOVIMENTO "
                                 "WHERE IDCAIXA = :IDCAIXA ORDER BY ID DESC"));
    // A negative terminal number is searched as 0. The highest ID is taken whatever its status, so
    // a closed movement is loaded too.
    query.bindValue(QStringLiteral(":IDCAIXA"), std::max(0, GetTerminalPDV()));
    if (!query.exec())
        ErroBanco(query, "Leitura do movimento de caixa");
    if (query.next()) {
        FMovimento.Existe = true;
        FMovimento.ID = query.value(0).toInt();
        FMovimento.IDOperador = query.value(1).toInt();
        FMovimento.Status = query.value(2).toString();
    }
}

// Can run again after a save: it overwrites the fields it handles. An error reading the row throws
// before the row's fields are touched, whereas a device error is reported only once they are all
// loaded.
void TContextoPrincipal::GetInformacoes()
{
    TRConfiguracao& c = Configuracao;
    c.Loja = GetEmpresa();
    c.TerminalPDV = GetTerminalPDV();
    c.HDDSerie = SerialVolume(QLatin1Char('C'));

    // Cleared first, so that a reload after the till closes does not keep the former operator;
    // only a movement with status "ABERTO" supplies one.
    c.Operador = 0;
    c.OperadorNome.clear();
    if (FMovimento.Status == QLatin1String("ABERTO")) {
        c.Operador = FMovimento.IDOperador;
        c.OperadorNome = TCadastros(ConexaoPrincipal()).NomeUsuario(c.Operador);
    }

    // Fixed widths, not taken from the row.
    c.ColunasNormal = 48;
    c.ColunasCondensado = 64;

    QSqlRecord linha;
    {
        QSqlQuery query(ConexaoTerminal());
        if (!query.exec(QStringLiteral("SELECT * FROM CONFIGURACAO")))
            ErroBanco(query, "Leitura da configuração do terminal");
        // Before next() the record has the column names only. It serves when the table is empty:
        // with its values cleared, texts read as "" and integers as 0.
        linha = query.record();
        if (query.next())
            linha = query.record();
        else
            linha.clearValues();
    }

    c.ModeloEscPos = Texto(linha, "MODELOESCPOS");
    c.PortaImpressora = Texto(linha, "PORTAESCPOS");
    c.AbrirGaveta = Texto(linha, "ABRIRGAVETA") == QLatin1String("S");
    c.CNPJ = Texto(linha, "CNPJ");
    c.IE = Texto(linha, "IE");
    c.IM = Texto(linha, "IM");
    c.CNAE = Texto(linha, "CNAE");
    c.RazaoSocial = Texto(linha, "NOME");
    c.NomeFantasia = Texto(linha, "NOMEFANTASIA");
    c.Endereco = Texto(linha, "ENDERECO");
    c.Numero = Texto(linha, "NUMERO");
    c.Bairro = Texto(linha, "BAIRRO");
    c.CidadeID = Inteiro(linha, "IDCIDADE");
    c.Cidade = Texto(linha, "CIDADE");
    {
        bool ok = false;
        // Held as a number, so a leading zero is lost: the digits 01234567 become 1234567. Text
        // that does not convert gives 0.
        const int cep = SomenteNumeros(Texto(linha, "CEP")).toInt(&ok);
        c.CEP = ok ? cep : 0;
    }
    c.UFID = Inteiro(linha, "IDUF");
    c.UF = Texto(linha, "UF");
    c.Telefone = Texto(linha, "FONE");
    c.Site = Texto(linha, "SITE");
    c.Email = Texto(linha, "EMAIL");
    c.RegimeTributario = Inteiro(linha, "REGIME_TRIB");
    c.TIPO_IMPRESSAO = Texto(linha, "NFCE_DANFE");
    // An unset receipt type means the on-screen one.
    if (c.TIPO_IMPRESSAO.isEmpty())
        c.TIPO_IMPRESSAO = QStringLiteral("TELA");
    c.NFECertArquivo = Texto(linha, "NFE_CERTIFICADO_LOCAL");
    c.NFECertSenha = Texto(linha, "NFE_CERTIFICADO_SENHA");
    c.NFECertSerie = Texto(linha, "NFE_CERTIFICADO_NUMSERIE");
    FContigencia = Inteiro(linha, "NFE_FORMAEMISSAO") == 2;
    // An empty column reads as 0, which is also the value the configuration window stores for
    // production.
    c.NFEAmbiente = Inteiro(linha, "NFE_AMBIENTE");
    c.VersaoQRCode = Inteiro(linha, "NFCE_QRCODE");
    c.PIS = Aliquota(linha, "ALIQPIS");
    c.COFINS = Aliquota(linha, "ALIQCOFINS");
    c.RespTec_IDCSRT = Texto(linha, "RESPTEC_IDCSRT");
    c.RespTec_CSRT = Texto(linha, "RESPTEC_CSRT");
    c.RespTec_CNPJ = Texto(linha, "RESPTEC_CNPJ");
    c.RespTec_xContato = Texto(linha, "RESPTEC_XCONTATO");
    c.RespTec_email = Texto(linha, "RESPTEC_EMAIL");
    c.RespTec_Fone = Texto(linha, "RESPTEC_FONE");

    c.NFEIdToken = Texto(linha, "NFCE_IDCSC");
    c.NFETokenCSC = Texto(linha, "NFCE_CSC");
    c.NFESSLTipo = Texto(linha, "SSL_TIPO");
    c.NFETSL_TIPO = Texto(linha, "TSL_TIPO");
    c.MFE_Chave = Texto(linha, "MFE_CHAVEACESSO");

    // The fiscal mode is settled before any device is touched: a device that
    // fails must not leave a fiscal terminal selling with non-fiscal receipts.
    c.CFOP = 0;
    FTipoVendaFiscal = Texto(linha, "PDVTIPOFISCAL") == QLatin1String("FISCAL");
    FNaturezaFiscal = Texto(linha, "SATNFCE");
    if (FNaturezaFiscal.isEmpty())
        FNaturezaFiscal = QStringLiteral("NFCE");
    if (FTipoVendaFiscal && FNaturezaFiscal == QLatin1String("NFCE"))
        c.CFOP = Inteiro(linha, "NFCE_CFOP");
    else if (FTipoVendaFiscal && FNaturezaFiscal == QLatin1String("SAT"))
        c.CFOP = Inteiro(linha, "SAT_CFOP");
    // Called after both fiscal fields are set, because TipoDFe() derives its answer from them.
    if (OnModoFiscal)
        OnModoFiscal(TipoDFe());

    FAssinatura = Texto(linha, "SATASSINATURA");
    FCodAtivacao = Texto(linha, "SATCODATIV");
    // The SAT library takes both texts as 8-bit strings. The fiscal routines
    // put their own handlers (answering the same) when they set the SAT up.
    ZURoSAT1->SetOnGetsignAC([this](std::string& valor) { valor = FAssinatura.toLatin1().toStdString(); });
    ZURoSAT1->SetOnGetcodigoDeAtivacao(
        [this](std::string& valor) { valor = FCodAtivacao.toLatin1().toStdString(); });

    std::optional<QString> primeiroErro;
    // Keeps one failing device from stopping the next. With OnErroDispositivo set, each message
    // goes there and nothing is thrown; without it, the first message is kept and thrown after
    // both steps.
    auto configurar = [&](const std::function<void()>& passo) {
        try {
            passo();
        } catch (const std::exception& erro) {
            const QString mensagem = QString::fromUtf8(erro.what());
            if (OnErroDispositivo)
                OnErroDispositivo(mensagem);
            else if (!primeiroErro)
                primeiroErro = mensagem;
        }
    };
    configurar([this] { ConfigurarBalanca(); });
    configurar([this] { ServicosFiscais->ConfigurarSAT(Configuracao.TerminalPDV); });
    if (primeiroErro)
        throw EZURoException(primeiroErro->toStdString());
}

// Loads the scale settings into Configuracao and passes them on to the scale, its device and the
// in-store code reader. It reports problems by throwing, which GetInformacoes catches.
void TContextoPrincipal::ConfigurarBalanca()
{
    TRConfiguracao& c = Configuracao;
    CarregarConfigBalanca(c);

    const std::optional<TZURoBALModelo> modelo = ModeloBalancaPorNome(c.BalancaModelo.toStdString());
    // An unknown model name stops here, before the scale is touched, so it keeps its earlier
    // settings.
    if (!modelo)
        throw EZURoException("Modelo de balança desconhecido: \"" + c.BalancaModelo.toStdString() + "\"");
    ZURoBAL1->SetModelo(*modelo);
    ZURoBAL1->SetPorta(c.BalancaPorta);
    ZURoBAL1->Device().SetPorta(c.BalancaPorta);
    ZURoBAL1->Device().SetBaud(c.BalancaVelocidade);
    ZURoBAL1->Device().SetTimeOut(SegundosDeMilissegundos(c.BalancaTimeOut));
    ZURoInStore1.SetCodificacao(c.BalancaMascara.toStdString());

    // Checked after the settings are applied, so the label mask is in force even when the port or
    // speed is missing. A terminal with no scale needs neither.
    if (*modelo != TZURoBALModelo::balNenhum) {
        if (c.BalancaPorta.isEmpty())
            throw EZURoException("Porta de conexão a balança não foi configurada!");
        if (c.BalancaVelocidade <= 0)
            throw EZURoException("Velocidade de conexão a balança não foi configurada!");
    }
}

// Derived on each call from the fields GetInformacoes sets. "VENDA" is the answer for a fiscal
// terminal whose document type is neither NFCE nor SAT.
QString TContextoPrincipal::TipoDFe() const
{
    if (!FTipoVendaFiscal)
        return QStringLiteral("PDV");
    if (FNaturezaFiscal == QLatin1String("NFCE"))
        return QStringLiteral("NFC-e");
    if (FNaturezaFiscal == QLatin1String("SAT"))
        return QStringLiteral("SAT");
    return QStringLiteral("VENDA");
}

QString TContextoPrincipal::NomeLog(const QString& prefixo, const QDate& dia)
{
    // The name is built as a Windows path and then mapped for the running platform. The prefix
    // "SAT_" gives a file named "SAT_", the day in eight digits, and ".log".
    const QString windows =
        QStringLiteral("C:\\LOJAMESTRE\\Log\\") + prefixo + dia.toString(QStringLiteral("yyyyMMdd")) + ".log";
    return QString::fromStdString(platform::MapWindowsPath(windows.toStdString()));
}

void TContextoPrincipal::ConfigurarLogs()
{
    // Read once, so all the names carry the same day even if midnight passes meanwhile. The names
    // change only when this method runs again.
    const QDate hoje = Agora().date();
    // The back office's Log folder, made when missing: the components append
    // to their logs without making folders, so their lines would be lost.
    std::error_code erro;
    // The empty prefix is used only to find the folder. With the error_code overload a folder that
    // cannot be made does not throw, and start-up goes on.
    std::filesystem::create_directories(
        std::filesystem::path(NomeLog(QString(), hoje).toStdString()).parent_path(), erro);
    const auto log = [&](const char* prefixo) {
        const QString nome = NomeLog(QString::fromLatin1(prefixo), hoje);
        // Registered before the component receives the name, like the INI and database files
        // below.
        ProtegerArquivo(nome.toStdString());
        return nome;
    };
    ZURoSAT1->SetArqLOG(log("SAT_"));
    ZURoPosPrinter1->SetArqLOG(log("POSPRINTER_"));
    FZURoIntegradorCeara->SetArqLOG(log("INTEGRADOR_"));
    ZURoBAL1->SetArqLOG(log("BALANCA_"));
    ZURoBAL1->Device().SetArqLOG(log("BALANCA_DEVICE_"));

    // No printer port may write the checkout's INI file or the database files it opens here.
    ProtegerArquivo(CaminhoIni().toStdString());
    // Only databases without a host name are files on this machine; with one, the name refers to
    // the server's own disk.
    for (const QSqlDatabase& banco :
         {FConexoes.ConnectFirebird(), FConexoes.ConnectConfigPDV(), FConexoes.DBoutro()})
        if (banco.hostName().isEmpty())
            ProtegerArquivo(banco.databaseName().toStdString());
}
