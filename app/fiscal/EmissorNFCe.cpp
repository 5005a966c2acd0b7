#include "EmissorNFCe.h"

#include <exception>
#include <string>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "AppFuncoes.h"
#include "ContextoPrincipal.h"
#include "Money.h"
#include "NFCeVenda.h"
#include "PathMap.h"
#include "PersistenciaSql.h"
#include "PontosDeFalha.h"
#include "Sequencias.h"
#include "ServicosSAT.h"
#include "ZURoDFeSSL.h"
#include "ZURoException.h"
#include "ZURoNFe.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoPosPrinter.h"
#include "fisNotasFiscais.h"
#include "nfeAutorizacao.h"
#include "nfeConsulta.h"
#include "nfeWebServices.h"

namespace
{

// The statuses after which the sale needs no message: the accepted list of
// the authority's answers, compared as fixed-point values.
const std::vector<double> kAceitos = {100, 110, 150, 301, 302};

bool Autorizada(int cStat)
{
    return cStat == 100 || cStat == 150;
}

bool Denegada(int cStat)
{
    return cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303;
}

// The key's digit of the emission type (its 35th): "9" is an NFC-e issued
// off-line in contingency.
bool ChaveContingencia(const QString& chave)
{
    return chave.size() == 44 && chave.at(34) == QLatin1Char('9');
}

// The numeric code of the key (digits 36 to 43).
int CodigoNumerico(const QString& chave)
{
    return chave.size() == 44 ? chave.mid(35, 8).toInt() : 0;
}

// A local file name in the Windows form the back office stores
// ("C:\LOJAMESTRE\NFCe\Geradas\..."); a path outside the drive root stays as it is.
QString FormaWindows(const std::string& local)
{
    return QString::fromStdString(platform::WindowsPathOf(local));
}

QString Texto(const std::string& s)
{
    return QString::fromStdString(s);
}

QString StatusMotivo(int cStat, const std::string& xMotivo)
{
    return QStringLiteral("%1 - %2").arg(cStat).arg(Texto(xMotivo));
}

QVariant TextoOuNulo(const QString& texto)
{
    return texto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texto);
}

const char* const kSemResposta =
    "A SEFAZ não respondeu sobre a NFC-e %1. A venda continua aberta: finalize novamente (F5) para "
    "consultar a nota antes de qualquer novo envio.";

} // namespace

std::string EnviarNFCe(nfe::TZURoNFe& componente, const QDateTime& agora)
{
    try {
        componente.SSL().CarregarCertificado();
        componente.Enviar(DataHoraLote(agora).toStdString(), false, true, false);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

void EnviarRespostaFiscalNFCe(TContextoPrincipal& contexto,
                              const std::function<void(const QString& texto)>& mensagem)
{
    if (contexto.Configuracao.UF != QLatin1String("CE") || !contexto.FZURoIntegradorCeara)
        return;
    try {
        EnviarRespostaFiscal(*contexto.FZURoIntegradorCeara, contexto.Configuracao, 0, {}, {}, {}, {}, {},
                             {});
    } catch (const std::exception& e) {
        if (mensagem)
            mensagem(QStringLiteral("Falha ao enviar a resposta fiscal ao Integrador: ") +
                     QString::fromUtf8(e.what()));
        if (contexto.OnLog)
            contexto.OnLog(QStringLiteral("Resposta fiscal da NFC-e não enviada: ") +
                           QString::fromUtf8(e.what()));
    }
}

struct TEmissorNFCe::TLinha {
    int NotaFiscal = 0;
    QString Chave;
    QString Arquivo;
    QString Transmitido;
};

TEmissorNFCe::TEmissorNFCe(TContextoPrincipal& contexto, nfe::TZURoNFe& componente, TMensagem mensagem,
                           TRelogio relogio)
    : FContexto(contexto), FComponente(componente), FMensagem(std::move(mensagem)),
      FRelogio(std::move(relogio))
{
}

void TEmissorNFCe::Mensagem(const QString& texto, bool erro) const
{
    if (FMensagem)
        FMensagem(texto, QString::fromUtf8(Titulo), erro);
}

nfe::NotaFiscal& TEmissorNFCe::Nota() const
{
    return FComponente.NotasFiscais().Items(0);
}

TEmissorNFCe::TLinha TEmissorNFCe::LerLinha(int codigoVenda) const
{
    QSqlQuery q(FContexto.ConexaoPrincipal());
    persistencia::preparar(q,
                           QStringLiteral("SELECT NOTAFISCAL, NFE_CHAVEACESSO, NFE_ARQUIVO, NFE_TRANSMITIDO "
                                          "FROM VENDAS WHERE CODIGO=:CODIGO"),
                           "ler a NFC-e da venda");
    q.bindValue(QStringLiteral(":CODIGO"), codigoVenda);
    persistencia::executar(q, "ler a NFC-e da venda");
    if (!q.next())
        throw EBancoDados("Venda " + std::to_string(codigoVenda) + " não encontrada.");
    TLinha l;
    l.NotaFiscal = persistencia::inteiro(q.value(0));
    l.Chave = persistencia::texto(q.value(1)).trimmed();
    l.Arquivo = persistencia::texto(q.value(2)).trimmed();
    l.Transmitido = persistencia::texto(q.value(3)).trimmed();
    return l;
}

void TEmissorNFCe::GravarChave(int codigoVenda, const QString& cpf)
{
    const nfe::NotaFiscal& nota = Nota();
    QSqlQuery q(FContexto.ConexaoPrincipal());
    persistencia::preparar(
        q,
        QStringLiteral("UPDATE VENDAS SET NOTAFISCAL=:NOTAFISCAL, NFE_CHAVEACESSO=:CHAVE, NFE_ARQUIVO=NULL, "
                       "NFE_TRANSMITIDO='OFFLINE', NFE_SITUACAOSEFAZ=:SITUACAO, "
                       "CLIENTECPFCNPJ=COALESCE(:CPF, CLIENTECPFCNPJ) WHERE CODIGO=:CODIGO"),
        "gravar a chave da NFC-e");
    q.bindValue(QStringLiteral(":NOTAFISCAL"), nota.NFe.Ide.nNF);
    q.bindValue(QStringLiteral(":CHAVE"), Texto(nota.NumID()));
    q.bindValue(QStringLiteral(":SITUACAO"), QString::fromUtf8(SemWebService));
    q.bindValue(QStringLiteral(":CPF"), TextoOuNulo(cpf));
    q.bindValue(QStringLiteral(":CODIGO"), codigoVenda);
    persistencia::executar(q, "gravar a chave da NFC-e");
}

void TEmissorNFCe::GravarArquivo(int codigoVenda)
{
    QSqlQuery q(FContexto.ConexaoPrincipal());
    persistencia::preparar(q, QStringLiteral("UPDATE VENDAS SET NFE_ARQUIVO=:ARQUIVO WHERE CODIGO=:CODIGO"),
                           "gravar o arquivo da NFC-e");
    q.bindValue(QStringLiteral(":ARQUIVO"), FormaWindows(Nota().NomeArq));
    q.bindValue(QStringLiteral(":CODIGO"), codigoVenda);
    persistencia::executar(q, "gravar o arquivo da NFC-e");
}

void GravarSituacaoNFCe(QSqlDatabase principal, int codigoVenda, const QString& situacao)
{
    QSqlQuery q(principal);
    persistencia::preparar(
        q, QStringLiteral("UPDATE VENDAS SET NFE_SITUACAOSEFAZ=:SITUACAO WHERE CODIGO=:CODIGO"),
        "gravar a situação da NFC-e");
    q.bindValue(QStringLiteral(":SITUACAO"), situacao.left(255));
    q.bindValue(QStringLiteral(":CODIGO"), codigoVenda);
    persistencia::executar(q, "gravar a situação da NFC-e");
}

void TEmissorNFCe::LimparChave(int codigoVenda, const QString& situacao)
{
    QSqlQuery q(FContexto.ConexaoPrincipal());
    persistencia::preparar(
        q,
        QStringLiteral("UPDATE VENDAS SET NOTAFISCAL=0, NFE_CHAVEACESSO=NULL, NFE_ARQUIVO=NULL, "
                       "NFE_TRANSMITIDO=NULL, NFE_RECIBO=NULL, NFE_SITUACAOSEFAZ=:SITUACAO "
                       "WHERE CODIGO=:CODIGO"),
        "retirar a chave da NFC-e");
    q.bindValue(QStringLiteral(":SITUACAO"), situacao.left(255));
    q.bindValue(QStringLiteral(":CODIGO"), codigoVenda);
    persistencia::executar(q, "retirar a chave da NFC-e");
}

void TEmissorNFCe::GravarRetornoNFCe(int codigoVenda, const QString& situacao)
{
    const nfe::NotaFiscal& nota = Nota();
    const bool confirmada = nota.Confirmada();
    const nfe::TProcNFe& proc = nota.NFe.procNFe;
    QSqlQuery q(FContexto.ConexaoPrincipal());
    persistencia::preparar(
        q,
        QStringLiteral("UPDATE VENDAS SET NFE_ARQUIVO=:ARQUIVO, NFE_CHAVEACESSO=:CHAVE, "
                       "NFE_VALIDADO='SIM', NFE_RECIBO=:RECIBO, NFE_SITUACAOSEFAZ=:SITUACAO, "
                       "NFE_TRANSMITIDO=:TRANSMITIDO WHERE CODIGO=:CODIGO"),
        "gravar o retorno da NFC-e");
    q.bindValue(QStringLiteral(":ARQUIVO"), FormaWindows(nota.NomeArq));
    q.bindValue(QStringLiteral(":CHAVE"), Texto(confirmada ? proc.chNFe : nota.NFe.infNFe.ID.substr(3)));
    q.bindValue(QStringLiteral(":RECIBO"), Texto(proc.nProt));
    const QString semResposta = situacao.isEmpty() ? QString::fromUtf8(SemWebService) : situacao;
    q.bindValue(QStringLiteral(":SITUACAO"), (confirmada ? Texto(proc.xMotivo) : semResposta).left(255));
    q.bindValue(QStringLiteral(":TRANSMITIDO"),
                confirmada ? QStringLiteral("SIM") : QStringLiteral("OFFLINE"));
    q.bindValue(QStringLiteral(":CODIGO"), codigoVenda);
    persistencia::executar(q, "gravar o retorno da NFC-e");
}

bool TEmissorNFCe::Carregar(const QString& arquivoWindows)
{
    const std::string local = platform::MapWindowsPath(arquivoWindows.toStdString());
    if (arquivoWindows.isEmpty() || !QFileInfo(QString::fromStdString(local)).isFile())
        return false;
    nfe::TNotasFiscais& notas = FComponente.NotasFiscais();
    notas.Clear();
    notas.LoadFromFile(local);
    if (notas.Count() != 1)
        return false;
    Nota().NomeArq = local;
    return true;
}

bool TEmissorNFCe::EmitirNFCe(int codigoVenda, const TConsumidorNFCe& consumidor)
{
    if (!FContexto.FTipoVendaFiscal || FContexto.FNaturezaFiscal != QLatin1String("NFCE"))
        return false;
    TNFCeVenda nfce(FContexto, FComponente, codigoVenda, consumidor, FContexto.CartoesVenda);
    const TLinha linha = LerLinha(codigoVenda);

    if (linha.Chave.isEmpty()) {
        // Nothing was ever drawn for this sale (or a 539 took it back).
        nfce.VerificarNFCe();
        const int numero =
            TSequencias(FContexto.ConexaoTerminal()).ProximaSequenciaNFCe(FContexto.Configuracao.TerminalPDV);
        PontoDeFalha("nfce.numero");
        const int cNF = nfce.GerarNFCe(numero);
        GravarChave(codigoVenda, consumidor.Documento);
        PontoDeFalha("nfce.chave");
        auto refazer = [&, numero, cNF] {
            nfce.GerarNFCe(numero, cNF);
            GravarChave(codigoVenda, consumidor.Documento);
        };
        return AssinarEEnviar(codigoVenda, refazer, true);
    }

    const int numero = linha.NotaFiscal;
    const int cNF = CodigoNumerico(linha.Chave);
    auto refazer = [&, numero, cNF] {
        nfce.GerarNFCe(numero, cNF);
        GravarChave(codigoVenda, consumidor.Documento);
    };
    if (!Carregar(linha.Arquivo)) {
        // Never signed, so never sent: made again under its number and code.
        refazer();
        return AssinarEEnviar(codigoVenda, refazer, true);
    }
    if (ChaveContingencia(linha.Chave)) {
        // Recorded in contingency: its document stands, printed again.
        ImprimirGuardado(true);
        return true;
    }
    if (linha.Transmitido == QLatin1String("SIM")) {
        // The answer was recorded; only the print may be missing.
        if (Autorizada(Nota().cStat()))
            ImprimirGuardado(false);
        return true;
    }
    return Consultar(codigoVenda, refazer, true, false, {});
}

bool TEmissorNFCe::AssinarEEnviar(int codigoVenda, const std::function<void()>& refazer, bool podeReenviar)
{
    nfe::TNotasFiscais& notas = FComponente.NotasFiscais();
    notas.Assinar();
    notas.Validar();
    Nota().GravarXML();
    GuardarVersao();
    GravarArquivo(codigoVenda);
    PontoDeFalha("nfce.assinada");

    if (FContexto.FContigencia) {
        GravarRetornoNFCe(codigoVenda);
        ImprimirGuardado(true);
        return true;
    }

    const std::string erro = EnviarNFCe(FComponente, FRelogio ? FRelogio() : FContexto.Agora());
    const nfe::TNFeRecepcao& envio = FComponente.WebServices().Enviar();
    const int cStat = envio.cStat();
    if (erro.empty())
        return Registrar(codigoVenda);
    // No answer, or an answer that does not settle the key: the authority is asked about it.
    if (cStat == 0 || cStat == 204 || cStat == 539 || FComponente.CstatProcessado(cStat))
        return Consultar(codigoVenda, refazer, podeReenviar, cStat == 539, erro);

    // Refused: the sale stays open with the reason; once mended, F5 sends the same number.
    const QString situacao = StatusMotivo(cStat, envio.xMotivo());
    GravarSituacaoNFCe(FContexto.ConexaoPrincipal(), codigoVenda, situacao);
    Mensagem(situacao);
    return false;
}

bool TEmissorNFCe::Consultar(int codigoVenda, const std::function<void()>& refazer, bool podeReenviar,
                             bool duplicada539, const std::string& erroEnvio)
{
    const QString numero = QString::number(Nota().NFe.Ide.nNF);
    // What went wrong, for the message: the send's failure, then the query's.
    QString motivo = QString::fromStdString(erroEnvio);
    auto semResposta = [&] {
        Mensagem(QString::fromUtf8(kSemResposta).arg(numero) +
                 (motivo.isEmpty() ? QString() : QStringLiteral("\n\n") + motivo));
        return false;
    };
    try {
        try {
            FComponente.Consultar();
        } catch (const std::exception&) {
            // An earlier version of the document, still in the authority's hands when it was made
            // again, may be the one authorised: the protocol is joined to that version.
            if (!CarregarVersaoAutorizada())
                throw;
            FComponente.Consultar();
        }
    } catch (const std::exception& e) {
        motivo += (motivo.isEmpty() ? QString() : QStringLiteral("\n")) + QString::fromUtf8(e.what());
        return semResposta();
    }
    const nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
    const int cStat = consulta.cStat();
    if ((Autorizada(cStat) || Denegada(cStat)) && Nota().Confirmada())
        return Registrar(codigoVenda);
    if (cStat == 217 && duplicada539) {
        // The number is held by another key and this key was never taken: the
        // number is left as a gap and the next F5 draws a new one.
        const nfe::TNFeRecepcao& envio = FComponente.WebServices().Enviar();
        const QString situacao = StatusMotivo(envio.cStat(), envio.xMotivo());
        LimparChave(codigoVenda, situacao);
        Mensagem(situacao);
        return false;
    }
    if (cStat == 217 && podeReenviar) {
        // The authority never took it: the same document (number and code) goes again.
        refazer();
        return AssinarEEnviar(codigoVenda, refazer, false);
    }
    return semResposta();
}

void TEmissorNFCe::GuardarVersao()
{
    const QString arquivo = QString::fromStdString(Nota().NomeArq);
    for (int n = 1;; ++n) {
        const QString versao = arquivo + QStringLiteral(".v%1").arg(n);
        if (!QFileInfo::exists(versao)) {
            if (!QFile::copy(arquivo, versao))
                throw EZURoException("Não foi possível guardar o arquivo \"" + versao.toStdString() + "\".");
            return;
        }
    }
}

bool TEmissorNFCe::CarregarVersaoAutorizada()
{
    nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
    const int cStat = consulta.cStat();
    const QString digVal = Texto(consulta.protNFe().digVal).toUpper();
    if (!(Autorizada(cStat) || Denegada(cStat)) || digVal.isEmpty() || FComponente.NotasFiscais().Count() != 1)
        return false;
    const std::string arquivo = Nota().NomeArq;
    nfe::TNotasFiscais& notas = FComponente.NotasFiscais();
    for (int n = 1;; ++n) {
        const std::string versao = arquivo + ".v" + std::to_string(n);
        if (!QFileInfo::exists(QString::fromStdString(versao)))
            break;
        notas.Clear();
        notas.LoadFromFile(versao);
        if (notas.Count() == 1 && Texto(Nota().NFe.signature.DigestValue).toUpper() == digVal) {
            // The authorised version becomes the document's file when its answer is recorded.
            Nota().NomeArq = arquivo;
            return true;
        }
    }
    notas.Clear();
    notas.LoadFromFile(arquivo);
    Nota().NomeArq = arquivo;
    return false;
}

bool TEmissorNFCe::Registrar(int codigoVenda)
{
    PontoDeFalha("nfce.resposta");
    nfe::NotaFiscal& nota = Nota();
    const int cStat = nota.cStat();
    try {
        nota.GravarXML();
        GravarRetornoNFCe(codigoVenda);
    } catch (const std::exception& e) {
        // The answer is the authority's: F5 asks for it again and records it then.
        Mensagem(
            QStringLiteral("A NFC-e %1 teve resposta da SEFAZ (%2), mas ela não pôde ser gravada. A venda "
                           "continua aberta: finalize novamente (F5).\n\n%3")
                .arg(nota.NFe.Ide.nNF)
                .arg(StatusMotivo(cStat, nota.Msg()), QString::fromUtf8(e.what())));
        return false;
    }
    PontoDeFalha("nfce.registrada");

    if (Denegada(cStat) || !ValorNaLista(kAceitos, Money(cStat))) {
        // Denied: recorded and concluded, no DANFCe.
        Mensagem(StatusMotivo(cStat, nota.Msg()));
        return true;
    }
    ImprimirGuardado(false);
    EnviarRespostaFiscalNFCe(FContexto, [this](const QString& texto) { Mensagem(texto); });
    return true;
}

void TEmissorNFCe::ImprimirGuardado(bool contingencia)
{
    try {
        Imprimir(contingencia);
    } catch (const std::exception& e) {
        Mensagem(QStringLiteral("A NFC-e %1 está registrada, mas o DANFCe não foi impresso: %2\n"
                                "Reimprima-o em \"Notas Emitidas\".")
                     .arg(Nota().NFe.Ide.nNF)
                     .arg(QString::fromUtf8(e.what())));
    }
    PontoDeFalha("nfce.impressa");
}

void TEmissorNFCe::Imprimir(bool contingencia)
{
    nfe::NotaFiscal& nota = Nota();
    nfe::TZURoNFeDANFeESCPOS* escpos = FContexto.ZURoNFeDANFeESCPOS1.get();
    if (FContexto.Configuracao.TIPO_IMPRESSAO.trimmed() != QLatin1String("PDV")) {
        nfe::TZURoNFeDANFCeFortes* fortes = FContexto.ZURoNFeDANFCeFortes1.get();
        if (!fortes)
            return;
        fortes->ViaConsumidor = true;
        FComponente.SetDANFE(fortes);
        try {
            FComponente.NotasFiscais().Imprimir();
        } catch (...) {
            FComponente.SetDANFE(escpos);
            throw;
        }
        FComponente.SetDANFE(escpos);
        return;
    }
    if (!escpos)
        return;
    TZURoPosPrinter* impressora = escpos->PosPrinter();
    auto via = [&](bool consumidor) {
        escpos->ViaConsumidor = consumidor;
        escpos->ImprimirDANFE(&nota.NFe);
        if (impressora)
            impressora->PularLinhas(3);
    };
    try {
        via(true);
        if (contingencia)
            via(false);
    } catch (...) {
        escpos->ViaConsumidor = false;
        if (impressora)
            impressora->Desativar();
        throw;
    }
    escpos->ViaConsumidor = false;
    if (impressora)
        impressora->Desativar();
}
