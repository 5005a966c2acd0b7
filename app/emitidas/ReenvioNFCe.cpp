/*
 * Sends a saved NFC-e once and turns the authority's answer into the state of the sale's row.
 * Reenviar loads the file as the component's single document, then a send without error goes to
 * Registrar, an unclear one to Consultar and a plain refusal to Recusar. These share the loaded
 * document through Nota() and the state `s`, which each row write replaces with the state it
 * returned. CompletarAutorizada is a separate path that mends the file of an authorised row.
 */
#include "ReenvioNFCe.h"

#include <exception>
#include <vector>

#include <QFile>

#include "AppFuncoes.h"
#include "ContextoPrincipal.h"
#include "EmissorNFCe.h"
#include "Money.h"
#include "PathMap.h"
#include "ServicosSAT.h"
#include "ZURoDFeSSL.h"
#include "ZURoException.h"
#include "ZURoNFe.h"
#include "fisNotasFiscais.h"
#include "nfeAutorizacao.h"
#include "nfeConsulta.h"
#include "nfeWebServices.h"

namespace
{

// The statuses after which the fiscal answer goes to the MF-e integrator.
const std::vector<double> kAceitos = {100, 110, 150, 301, 302};

// Authorised or denied, so a queried key can be recorded as issued. Cancelled statuses are left
// out because Consultar tests them separately.
bool Resolvida(int cStat)
{
    return cStat == 100 || cStat == 150 || cStat == 110 || cStat == 301 || cStat == 302 || cStat == 303;
}

const char* const kTitulo = "Documento Fiscal";

} // namespace

TReenvioNFCe::TReenvioNFCe(TContextoPrincipal& contexto, nfe::TZURoNFe& componente,
                           TDialogosEmitidas dialogos, TRelogio relogio)
    : FContexto(contexto), FComponente(componente), FDialogos(std::move(dialogos)),
      FRelogio(std::move(relogio))
{
}

void TReenvioNFCe::Mensagem(const QString& texto, bool erro) const
{
    // Without a callback the text is dropped and the flow goes on; results never depend on it.
    if (FDialogos.MostrarMensagem)
        FDialogos.MostrarMensagem(texto, QString::fromUtf8(kTitulo), erro);
}

// Needs a document already loaded in the component; Reenviar ensures it by accepting a file only
// when it yields exactly one.
nfe::NotaFiscal& TReenvioNFCe::Nota() const
{
    return FComponente.NotasFiscais().Items(0);
}

bool TReenvioNFCe::Reenviar(int codigoVenda, const QString& arquivoLocal)
{
    TRegistroFiscal registro(FContexto.ConexaoPrincipal(), codigoVenda);
    TSituacaoFiscal s = registro.Ler();
    nfe::TNotasFiscais& notas = FComponente.NotasFiscais();
    // Documents left from earlier work would make the count below wrong and Items(0) another
    // sale's note.
    notas.Clear();
    notas.LoadFromFile(arquivoLocal.toStdString());
    if (notas.Count() != 1)
        throw EZURoException("O arquivo \"" + arquivoLocal.toStdString() + "\" não contém uma NFC-e.");
    Nota().NomeArq = arquivoLocal.toStdString();

    // An empty string means the send succeeded; otherwise the status decides what follows.
    const std::string erro = EnviarNFCe(FComponente, FRelogio ? FRelogio() : FContexto.Agora());
    if (erro.empty())
        return Registrar(registro, s);

    const nfe::TNFeRecepcao& envio = FComponente.WebServices().Enviar();
    const int cStat = envio.cStat();
    if (cStat == 539) {
        // Another key holds the number: the twin issued on-line is this document in normal
        // emission (same number and code), whose key is asked for.
        Nota().NFe.Ide.tpEmis = TfisTipoEmissao::teNormal;
        // The emission type is part of the access key, so the document is generated again before
        // it is signed; otherwise the query would ask for the contingency key.
        notas.GerarNFe();
        FComponente.SSL().CarregarCertificado();
        notas.Assinar();
        return Consultar(registro, s, erro);
    }
    // Status 0 means no answer was read, so the document may have been accepted: only the key's
    // query can tell.
    if (cStat == 0 || cStat == 204 || FComponente.CstatProcessado(cStat))
        return Consultar(registro, s, erro);
    Recusar(registro, s, cStat, envio.xMotivo());
    return false;
}

bool TReenvioNFCe::Consultar(TRegistroFiscal& registro, TSituacaoFiscal& s, const std::string& erroEnvio)
{
    try {
        FComponente.Consultar();
    } catch (const std::exception& e) {
        Mensagem(QStringLiteral("A SEFAZ não respondeu sobre a NFC-e %1. Ela continua OFFLINE: reenvie-a "
                                "mais tarde.\n\n%2\n%3")
                     .arg(Nota().NFe.Ide.nNF)
                     .arg(QString::fromStdString(erroEnvio), QString::fromUtf8(e.what())),
                 true);
        // The row has not been touched at this point, so the same file can be sent again.
        return false;
    }
    nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
    if (Resolvida(consulta.cStat()) && Nota().Confirmada())
        return Registrar(registro, s);
    if (StatusCancelada(consulta.cStat())) {
        // The row is written here too, yet the result is false, as after a refusal.
        s = registro.RegistrarCancelada(s, consulta.cStat(), QString::fromStdString(consulta.Protocolo()));
        Mensagem(QStringLiteral("A NFC-e %1 consta como cancelada na SEFAZ: %2. Ela foi registrada como "
                                "cancelada.")
                     .arg(Nota().NFe.Ide.nNF)
                     .arg(StatusMotivo(consulta.cStat(), consulta.XMotivo())),
                 true);
        return false;
    }
    // The authority does not hold the key (or the send's refusal stands): the send's answer
    // when there was one, else the query's.
    const nfe::TNFeRecepcao& envio = FComponente.WebServices().Enviar();
    // Send 539 and query 217: the row keeps 539. Send 204 or 0 and query 217: it keeps 217.
    if (envio.cStat() != 0 && envio.cStat() != 204)
        Recusar(registro, s, envio.cStat(), envio.xMotivo());
    else
        Recusar(registro, s, consulta.cStat(), consulta.XMotivo());
    return false;
}

void TReenvioNFCe::Recusar(TRegistroFiscal& registro, TSituacaoFiscal& s, int cStat, const std::string& xMotivo)
{
    const QString situacao = StatusMotivo(cStat, xMotivo);
    s = registro.Recusar(s, cStat, situacao);
    Mensagem(situacao, true);
}

bool TReenvioNFCe::Registrar(TRegistroFiscal& registro, TSituacaoFiscal& s)
{
    nfe::NotaFiscal& nota = Nota();
    const int cStat = nota.cStat();
    // The authority's answer is on file and in the row before anything is shown.
    GravarArquivoNFCe(FComponente, nota);
    // Comes after the file is saved, so an exception there leaves the row as it was.
    s = GravarRetornoReenvio(registro, s);
    // The answer as every fiscal message gives it, its status first: a denial reads as one.
    Mensagem(StatusMotivo(cStat, nota.Msg()), false);
    if (!ValorNaLista(kAceitos, Money(cStat)))
        return true;
    // Failures reach the user through the callback; the result stays true because the row is
    // already written.
    EnviarRespostaFiscalNFCe(FContexto, [this](const QString& texto) { Mensagem(texto, true); });
    return true;
}

bool TReenvioNFCe::CompletarAutorizada(int codigoVenda)
{
    const TSituacaoFiscal s = TSituacaoFiscal::Ler(FContexto.ConexaoPrincipal(), codigoVenda);
    // Each condition must hold before the file is even opened.
    if (s.Colunas().Transmitido.trimmed() != QLatin1String("SIM") || s.Chave().size() != 44 ||
        !StatusAutorizada(s.Colunas().CodigoSituacao.trimmed().toInt()) || s.Arquivo().isEmpty())
        return false;
    QFile arquivo(QString::fromStdString(platform::MapWindowsPath(s.Arquivo().toStdString())));
    if (!arquivo.open(QIODevice::ReadOnly) || arquivo.readAll().contains("<protNFe"))
        return false;
    // Closed before the routine below writes over the same file.
    arquivo.close();
    TRespostaDocumento resposta;
    if (!GravarAutorizacaoNFCe(FComponente, s.Arquivo(), s.Chave(), resposta)) {
        const nfe::TNFeConsulta& consulta = FComponente.WebServices().Consulta();
        Mensagem(
            QStringLiteral("O arquivo da NFC-e %1 não tem a autorização, e a SEFAZ não a deu autorizada: %2")
                .arg(s.Numero())
                .arg(StatusMotivo(consulta.cStat(), consulta.XMotivo())),
            true);
        // True says the row was a case for this method and the user was told, not that the file
        // was completed.
        return true;
    }
    Mensagem(QStringLiteral("O arquivo da NFC-e %1 não tinha a autorização: ela foi consultada e o arquivo "
                            "gravado com o protocolo %2.")
                 .arg(s.Numero())
                 .arg(resposta.Recibo),
             false);
    return true;
}

// Uses the issuing class's own row writer, with the loaded document's message as the reason.
TSituacaoFiscal TReenvioNFCe::GravarRetornoReenvio(TRegistroFiscal& registro, const TSituacaoFiscal& atual)
{
    return TEmissorNFCe(FContexto, FComponente, {})
        .GravarRetornoNFCe(registro, atual, QString::fromStdString(Nota().Msg()));
}
