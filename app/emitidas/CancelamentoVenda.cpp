#include "CancelamentoVenda.h"

#include <cstdint>
#include <exception>
#include <string>

#include <QDate>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QPlainTextEdit>
#include <QSqlQuery>
#include <QVariant>

#include "Abort.h"
#include "AcertoPendenciasNFCe.h"
#include "AvisoDevolucoes.h"
#include "AppFuncoes.h"
#include "EmissorNFCe.h"
#include "CancelamentosSAT.h"
#include "ContextoPrincipal.h"
#include "EmissaoCFe.h"
#include "FNotaFiscalCancelar.h"
#include "PathMap.h"
#include "PendenciasNFCe.h"
#include "PersistenciaSql.h"
#include "PontosDeFalha.h"
#include "RegistroCancelamento.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscaisPrincipal.h"
#include "SituacaoFiscal.h"
#include "Vendas.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoNFe.h"
#include "ZURoSAT.h"
#include "fisNotasFiscais.h"
#include "nfeConsulta.h"
#include "nfeEnvEvento.h"
#include "nfeWebServices.h"

using persistencia::inteiro;
using persistencia::texto;

namespace
{

// The SAT's refusal of a CF-e that is not its last sale, or is cancelled already.
constexpr int kNaoUltimaVenda = 7002;

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// An event answer that registers the cancellation: in time (135) or out of
// time (155).
bool EventoRegistrado(int cStat)
{
    return cStat == 135 || cStat == 155;
}

// The NF-e component's document list and event batch emptied whatever ends
// the cancellation.
class TLimparNFe
{
  public:
    explicit TLimparNFe(nfe::TZURoNFe& nfe) : FNFe(nfe) {}
    ~TLimparNFe()
    {
        FNFe.NotasFiscais().Clear();
        FNFe.EventoNFe().Evento().Clear();
    }
    TLimparNFe(const TLimparNFe&) = delete;
    TLimparNFe& operator=(const TLimparNFe&) = delete;

  private:
    nfe::TZURoNFe& FNFe;
};

// After the SAT refused the cancellation as not its last sale (7002): a
// cancellation of this sale that it issued while its answer was lost with the
// process (nothing saved) is the device's last fiscal session, decoded and
// saved by the component. The refusal's reply is kept otherwise.
bool CanceladaNaUltimaSessao(TZURoSAT& sat, const QString& chaveVenda)
{
    const TZURoSATResposta recusa = sat.Resposta;
    sat.CFeCanc.Clear();
    try {
        sat.ConsultarUltimaSessaoFiscal();
        if (sat.Resposta.codigoDeRetorno == kCancelamentoSAT && !sat.CFeCanc.infCFe.ID.empty() &&
            Q(sat.CFeCanc.infCFe.chCanc) == QStringLiteral("CFe") + chaveVenda)
            return true;
    } catch (const std::exception&) {
    }
    sat.Resposta = recusa;
    return false;
}

} // namespace

QString ArquivoCancelamentoSalvo(TZURoSAT& sat, const QString& chaveVenda)
{
    const QString pasta = Q(platform::MapWindowsPath(sat.ConfigArquivos.PastaCFeCancelamento()));
    const QString prefixo = Q(sat.ConfigArquivos.PrefixoArqCFeCanc);
    const QByteArray procurado = QByteArrayLiteral("CFe") + chaveVenda.toLatin1();
    QDirIterator it(pasta, {prefixo + QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString arquivo = it.next();
        QFile f(arquivo);
        if (!f.open(QIODevice::ReadOnly) || !f.readAll().contains(procurado))
            continue;
        TCFeCanc canc;
        try {
            canc.LoadFromFile(arquivo.toStdString());
        } catch (const std::exception&) {
            continue;
        }
        if (Q(canc.infCFe.chCanc) == QStringLiteral("CFe") + chaveVenda && !canc.infCFe.ID.empty())
            return arquivo;
    }
    return {};
}

struct TCancelamentoVenda::TLinhaVenda {
    bool Existe = false;
    int NotaFiscal = 0;
    QString TipoNF, Operacao, Status, Transmitido, Arquivo, Chave;
};

TCancelamentoVenda::TCancelamentoVenda(TContextoPrincipal& contexto, QWidget* pai, TDialogosEmitidas dialogos,
                                       TMostrarInformacao mostrarInformacao)
    : FContexto(contexto), FPai(pai), FDialogos(std::move(dialogos)),
      FMostrarInformacao(std::move(mostrarInformacao))
{
}

TCancelamentoVenda::~TCancelamentoVenda() = default;

void TCancelamentoVenda::Mensagem(const QString& texto, const QString& titulo, bool erro) const
{
    if (FDialogos.MostrarMensagem)
        FDialogos.MostrarMensagem(texto, titulo, erro);
}

TCancelamentoVenda::TLinhaVenda TCancelamentoVenda::LerVenda(int codigoVenda) const
{
    QSqlQuery q(FContexto.ConexaoPrincipal());
    const char* const operacao = "ler a venda a cancelar";
    persistencia::preparar(q,
                           QStringLiteral("SELECT NOTAFISCAL, TIPONF, OPERACAO, STATUS, NFE_TRANSMITIDO, "
                                          "NFE_ARQUIVO, NFE_CHAVEACESSO FROM VENDAS WHERE CODIGO=:CODIGO"),
                           operacao);
    q.bindValue(QStringLiteral(":CODIGO"), codigoVenda);
    persistencia::executar(q, operacao);
    TLinhaVenda l;
    if (!q.next())
        return l;
    l.Existe = true;
    l.NotaFiscal = inteiro(q.value(0));
    l.TipoNF = texto(q.value(1)).trimmed();
    l.Operacao = texto(q.value(2)).trimmed();
    l.Status = texto(q.value(3)).trimmed();
    l.Transmitido = texto(q.value(4)).trimmed();
    l.Arquivo = texto(q.value(5)).trimmed();
    l.Chave = texto(q.value(6)).trimmed();
    return l;
}

void TCancelamentoVenda::Registrar(int codigoVenda, const TCancelamentoFiscal& registro)
{
    FDevolucao = RegistrarCancelamentoVenda(FContexto, codigoVenda, registro);
}

void TCancelamentoVenda::ImprimirDevolucao(int codigoVenda, const QStringList& linhas) const
{
    if (!FContexto.ServicosFiscais)
        return;
    QStringList texto{QStringLiteral("Venda: ") + ZerosEsquerda(QString::number(codigoVenda), 6),
                      QStringLiteral("Data: ") +
                          FContexto.Agora().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                      QStringLiteral(" ")};
    texto << linhas;
    // The cancellation is recorded already: a slip that does not print changes nothing.
    try {
        FContexto.ServicosFiscais->ImprimirComCabecalho(QStringLiteral("CANCELAMENTO DE VENDA"),
                                                        texto.join(QStringLiteral("\r\n")));
    } catch (const std::exception&) {
    }
}

void TCancelamentoVenda::RegistrarOuAbortar(int codigoVenda, const TCancelamentoFiscal& registro,
                                            TStatusAcao& status)
{
    try {
        Registrar(codigoVenda, registro);
    } catch (const std::exception& e) {
        status.Fechar();
        Mensagem(QStringLiteral("Ocorreram erros ao gravar o evento no banco de dados\r\n") +
                     QString::fromUtf8(e.what()),
                 QStringLiteral("Cancelamento"));
        Abort();
    }
}

bool TCancelamentoVenda::Cancelar(int codigoVenda)
{
    const TLinhaVenda venda = LerVenda(codigoVenda);
    FDevolucao = {};
    FAcertada = false;
    bool cancelada = false;
    if (venda.TipoNF == QLatin1String("NFCE"))
        cancelada = CancelarNFCe(codigoVenda);
    else if (venda.TipoNF == QLatin1String("SAT"))
        cancelada = CancelarSAT(codigoVenda);
    else if (venda.TipoNF == QLatin1String("PDV"))
        cancelada = CancelarVendaPDV(codigoVenda);
    if (!cancelada)
        return false;
    QStringList devolucao;
    if (FAcertada) {
        devolucao = AvisoDevolucaoAcertada(FContexto, FDevolucao);
    } else {
        devolucao = devolucaocaixa::LinhasDevolucao(FDevolucao);
        if (FDevolucao.Sessao > 0 && FDevolucao.Dinheiro > Money()) {
            const QString falta = FaltaNaGaveta(FContexto, FDevolucao.Terminal, FDevolucao.Sessao);
            if (!falta.isEmpty())
                devolucao << falta;
        }
    }
    Mensagem(
        (QStringList{QStringLiteral("Venda cancelada com sucesso.")} + devolucao).join(QLatin1Char('\n')),
        QStringLiteral("Cancelamento"), false);
    if (!devolucaocaixa::LinhasDevolucao(FDevolucao).isEmpty())
        ImprimirDevolucao(codigoVenda, devolucao);
    return true;
}

bool TCancelamentoVenda::CancelarNFCe(int codigoVenda)
{
    return CancelarNFCeComMotivo(codigoVenda, nullptr);
}

bool TCancelamentoVenda::CancelarNFCe(int codigoVenda, const QString& justificativa)
{
    return CancelarNFCeComMotivo(codigoVenda, &justificativa);
}

bool TCancelamentoVenda::CancelarNFCeComMotivo(int codigoVenda, const QString* motivo)
{
    const TLinhaVenda venda = LerVenda(codigoVenda);
    const QString numero = ZerosEsquerda(QString::number(venda.NotaFiscal), 6);
    const QString arquivo = VerificarArquivoXML(venda.Arquivo, FDialogos);
    if (venda.Transmitido != QLatin1String("SIM")) {
        Mensagem(QStringLiteral("Documento fiscal ainda não foi transmitido."),
                 QStringLiteral("Documento Fiscal"));
        return false;
    }
    if (venda.Operacao == QLatin1String("C")) {
        Mensagem(QStringLiteral("Documento fiscal já foi cancelado."), QStringLiteral("Cancelamento"));
        return false;
    }
    // OPERACAO is "S" from the sale's start: only STATUS tells a concluded sale.
    if (venda.Operacao == QLatin1String("N") || venda.Status != QLatin1String("S")) {
        Mensagem(QStringLiteral("Venda ainda não foi concluída."), QStringLiteral("Cancelamento"));
        return false;
    }

    QString justificativa = motivo ? motivo->trimmed() : QString();
    if (motivo && justificativa.size() < TFrmNotaFiscalCancelar::MinimoCaracteres) {
        Mensagem(QStringLiteral("Escreva uma justificativa válida para o cancelamento da NFC-e.\r\n"
                                "O minimo é 15 caracteres."),
                 QStringLiteral("Cancelar Documento Fiscal"));
        return false;
    }
    if (!motivo) {
        TFrmNotaFiscalCancelar janela(FPai, FDialogos);
        janela.FIDVenda = QString::number(codigoVenda);
        janela.FIDNF = QString::number(venda.NotaFiscal);
        janela.FTipoNF = venda.TipoNF;
        const int resultado = janela.exec();
        justificativa = janela.memoMotivo->toPlainText().trimmed();
        if (resultado != QDialog::Accepted)
            return false;
    }

    auto* servicos = dynamic_cast<TServicosFiscais*>(FContexto.ServicosFiscais.get());
    nfe::TZURoNFe* componente = servicos ? servicos->NFe() : nullptr;
    if (!componente)
        throw EZURoException("Componente NF-e não configurado.");
    // The certificate and the components as an NFC-e issue has them.
    servicos->PrepararNFCe();
    nfe::TZURoNFe& nfe = *componente;

    // A key this sale left behind is settled first (cancelled by substitution while the document
    // it names still stands), and so is a cancellation of this sale sent earlier without an
    // answer (the authority asked first); one that still waits, or no answer, and nothing is
    // sent. A request the authority may still process is never crossed by a second one: the
    // sale's cancellation is sent again only once its entry is settled as kept.
    {
        TPendenciasNFCe pendencias(FContexto);
        TAcertoPendenciasNFCe acerto(FContexto, nfe);
        const TLimparNFe limpar(nfe);
        for (const TPendenciaNFCe& p : pendencias.Lista(true)) {
            if (p.Venda != codigoVenda || p.Chave.isEmpty())
                continue;
            QString falha;
            const bool respondeu = acerto.Acertar(p, falha);
            // Recorded cancelled by that settling: what it paid back is told as below.
            FDevolucao = acerto.DevolucaoDaVenda(codigoVenda);
            const std::optional<TPendenciaNFCe> depois = pendencias.PorChave(p.Chave);
            if (respondeu && depois && !depois->Pendente())
                continue;
            const QString resposta =
                respondeu ? depois->Resultado : QStringLiteral("a SEFAZ não respondeu (%1)").arg(falha);
            if (respondeu && acerto.AguardaCancelamentoEnviado(p.Id))
                Mensagem(QStringLiteral("O cancelamento da NFC-e %1 (chave %2), enviado antes sem resposta, "
                                        "aguarda acerto na SEFAZ: %3\nNenhum novo cancelamento foi enviado: "
                                        "ele cruzaria com o que a SEFAZ ainda pode registrar. A SEFAZ será "
                                        "consultada de novo ao iniciar o caixa (ou em \"Notas Emitidas\", "
                                        "\"Pendências\", ou em um novo \"Cancelar Venda\"): se ela tiver "
                                        "registrado o cancelamento, a venda será cancelada então; depois de "
                                        "%4, \"Cancelar Venda\" envia um novo cancelamento.")
                             .arg(p.Numero)
                             .arg(p.Chave, resposta,
                                  TAcertoPendenciasNFCe::TextoFimDaEsperaCancelamentoEnviado(*depois)),
                         QStringLiteral("Cancelamento"));
            else if (p.Motivo == QLatin1String(TPendenciasNFCe::MotivoCancelamento) ||
                     p.Motivo == QLatin1String(TPendenciasNFCe::MotivoCancelamentoEnviado))
                Mensagem(QStringLiteral("O cancelamento da NFC-e %1 (chave %2), enviado antes sem resposta, "
                                        "aguarda acerto na SEFAZ: %3\nA venda será cancelada quando a SEFAZ "
                                        "responder.")
                             .arg(p.Numero)
                             .arg(p.Chave, resposta),
                         QStringLiteral("Cancelamento"));
            else
                Mensagem(
                    QStringLiteral("A NFC-e %1 (chave %2), deixada por esta venda, aguarda acerto na SEFAZ: "
                                   "%3\nA venda não foi cancelada: tente novamente quando a SEFAZ responder.")
                        .arg(p.Numero)
                        .arg(p.Chave, resposta),
                    QStringLiteral("Cancelamento"));
            return false;
        }
    }
    // A cancellation of this sale sent earlier without an answer, settled just now.
    if (LerVenda(codigoVenda).Operacao == QLatin1String("C")) {
        FAcertada = true;
        if (FMostrarInformacao)
            FMostrarInformacao();
        return true;
    }

    TCancelamentoFiscal registro;
    {
        TStatusAcao status(FDialogos, QStringLiteral("Cancelar Venda: ") + numero,
                           QStringLiteral("Aguarde... cancelando NFC-e."));
        const TLimparNFe limpar(nfe);
        const QDateTime agora = FContexto.Agora();
        const std::int64_t lote = NumeroLoteEvento(agora);
        nfe.NotasFiscais().Clear();
        nfe.NotasFiscais().LoadFromFile(arquivo.toStdString());
        const nfe::TProcNFe& proc = nfe.NotasFiscais().Items(0).NFe.procNFe;
        const QString chave = Q(proc.chNFe);

        nfe::evento::TEventoNFe& eventos = nfe.EventoNFe();
        eventos.Evento().Clear();
        eventos.idLote = lote;
        nfe::evento::TInfEvento& ev = eventos.Evento().New()->InfEvento;
        ev.CNPJ = FContexto.Configuracao.CNPJ.toStdString();
        ev.dhEvento = ParaTDateTime(agora);
        ev.tpEvento = TfisTpEvento::teCancelamento;
        ev.chNFe = proc.chNFe;
        ev.detEvento.nProt = proc.nProt;
        ev.detEvento.xJust = justificativa.toStdString();
        // A query before this one leaves the certificate counted as read without its key.
        nfe.SSL().CarregarCertificado();
        nfe::TNFeEnvEvento& envio = nfe.WebServices().EnvEvento();
        // The cancellation is on record before it leaves: a process that dies from here on leaves
        // it to the next start, which asks the authority what it holds.
        TPendenciasNFCe pendencias(FContexto);
        const int emCurso =
            pendencias.RegistrarCancelamentoEnviado(codigoVenda, chave, venda.Arquivo, justificativa);
        // Why the event's answer is unknown: none came, or none that could be read.
        QString semResposta;
        try {
            nfe.EnviarEvento(lote);
        } catch (const std::exception& e) {
            // A batch the authority refused is an answer, told as the component raises it.
            if (envio.cStat() != 0) {
                pendencias.Descartar(emCurso);
                throw;
            }
            semResposta = QString::fromUtf8(e.what());
        }

        int cStat = 0;
        std::string xMotivo;
        bool cancelada = false;
        if (semResposta.isEmpty()) {
            nfe::evento::TRetEventoNFe& retorno = envio.EventoRetorno();
            if (retorno.retEvento.Count() > 0) {
                const nfe::evento::TRetInfEvento& r = retorno.retEvento.GetItem(0)->RetInfEvento;
                cStat = r.cStat;
                xMotivo = r.xMotivo;
                cancelada = EventoRegistrado(cStat);
                if (cancelada)
                    registro = {agora.date(), Q(r.xMotivo), r.cStat, Q(r.nProt)};
            }
        }
        // The event's answer lost, or registered by an earlier attempt whose row was never
        // written (573): the authority is asked before anything is told, and its record of the
        // cancellation is what the row gets.
        if (!semResposta.isEmpty() || cStat == 573) {
            const TCancelamentoConsultado consulta = ConsultarCancelamento(nfe, chave, agora.date());
            const QString envioSemResposta =
                semResposta.isEmpty() ? StatusMotivo(cStat, xMotivo) : semResposta;
            if (consulta.Cancelada) {
                cancelada = true;
                registro = consulta.Cancelamento;
            } else if (!consulta.Respondeu) {
                // It may stand at the authority: pending, settled once the authority answers.
                TPendenciasNFCe(FContexto).RegistrarCancelamentoPendente(
                    codigoVenda, chave, venda.Arquivo, justificativa,
                    QStringLiteral("Cancelamento sem resposta (%1); consulta sem resposta (%2)")
                        .arg(envioSemResposta, consulta.Falha));
                status.Fechar();
                Mensagem(
                    QStringLiteral("A SEFAZ não respondeu ao cancelamento da NFC-e %1 (%2), nem à consulta "
                                   "da NFC-e (%3).\nO cancelamento pode ter chegado à SEFAZ: ele fica "
                                   "pendente e será acertado quando a SEFAZ responder (ao iniciar o caixa, "
                                   "ou em \"Notas Emitidas\", \"Pendências\"), e a venda será cancelada "
                                   "então.")
                        .arg(numero, envioSemResposta, consulta.Falha),
                    QStringLiteral("Cancelamento"));
                Abort();
            } else {
                // A request the authority holds may still be processed: the entry stays, asked
                // again at the next start (or from "Pendências") before the sale is taken as
                // not cancelled.
                pendencias.Anotar(emCurso, QStringLiteral("Cancelamento sem resposta (%1); consulta: %2")
                                               .arg(envioSemResposta, consulta.Resposta));
                if (!semResposta.isEmpty()) {
                    status.Fechar();
                    Mensagem(QStringLiteral(
                                 "Ocorreu o seguinte erro ao cancelar NFC-e:\r\n%1\r\nA consulta à SEFAZ "
                                 "mostra a NFC-e sem cancelamento (%2): o cancelamento não foi confirmado "
                                 "e a venda não foi cancelada.\nA SEFAZ será consultada de novo ao iniciar "
                                 "o caixa (ou em \"Notas Emitidas\", \"Pendências\"): se ela tiver "
                                 "registrado o cancelamento, a venda será cancelada então.")
                                 .arg(semResposta, consulta.Resposta),
                             QStringLiteral("Cancelamento"));
                    Abort();
                }
            }
        }
        if (!cancelada && cStat != 573)
            // Refused: the answer is known and nothing is left to ask.
            pendencias.Descartar(emCurso);
        if (!cancelada) {
            status.Fechar();
            Mensagem(QStringLiteral("Ocorreu o seguinte erro ao cancelar NFC-e:\r\nCódigo:%1\r\nMotivo: %2")
                         .arg(cStat)
                         .arg(Q(xMotivo)),
                     QStringLiteral("Cancelamento"));
            Abort();
        }
        PontoDeFalha("cancelamento.evento");
        RegistrarOuAbortar(codigoVenda, registro, status);
        pendencias.Descartar(emCurso);
    }
    if (FMostrarInformacao)
        FMostrarInformacao();
    return true;
}

bool TCancelamentoVenda::CancelarSAT(int codigoVenda)
{
    const TLinhaVenda venda = LerVenda(codigoVenda);
    if (venda.Operacao == QLatin1String("C")) {
        Mensagem(QStringLiteral("Documento fiscal já foi cancelado."), QStringLiteral("Cancelamento"));
        Abort();
    }
    if (venda.Operacao == QLatin1String("N") || venda.Status != QLatin1String("S")) {
        Mensagem(QStringLiteral("Venda ainda não foi concluída."), QStringLiteral("Cancelamento"));
        Abort();
    }
    if (venda.Chave.isEmpty()) {
        Mensagem(QStringLiteral("Documento fiscal ainda não foi transmitido."),
                 QStringLiteral("Documento Fiscal"));
        Abort();
    }
    const QString numero = ZerosEsquerda(QString::number(venda.NotaFiscal), 6);
    if (!FDialogos.Confirmar ||
        !FDialogos.Confirmar(QStringLiteral("Tem certeza que deseja CANCELAR?"), QStringLiteral("Atenção")))
        return false;

    auto* servicos = dynamic_cast<TServicosFiscais*>(FContexto.ServicosFiscais.get());
    TZURoSAT* componente = servicos ? servicos->SAT() : nullptr;
    if (!componente)
        throw EZURoException("Componente SAT não configurado.");
    servicos->ExigirSAT();
    TZURoSAT& sat = *componente;

    TStatusAcao status(FDialogos, QStringLiteral("Cancelar Venda: ") + numero,
                       QStringLiteral("Aguarde... cancelando SAT."));
    sat.CFe.Clear();
    sat.CFe.LoadFromFile(platform::MapWindowsPath(venda.Arquivo.toStdString()));
    QSqlDatabase terminal = FContexto.ConexaoTerminal();
    const QString salvo = ArquivoCancelamentoSalvo(sat, venda.Chave);
    // A cancellation sent earlier whose answer was never recorded: its own session is asked
    // first (the device's last one may be a later sale's by now).
    bool feitaAntes = false;
    if (salvo.isEmpty())
        for (const TCancelamentoEnviadoSAT& enviado : SessoesCancelamentoSAT(terminal, codigoVenda)) {
            const TSessaoCancelamentoSAT s = ConsultarSessaoCancelamentoSAT(sat, FContexto, enviado);
            if (s == TSessaoCancelamentoSAT::SemResposta) {
                status.Fechar();
                Mensagem(QStringLiteral("O SAT não respondeu à consulta da sessão %1, do cancelamento desta "
                                        "venda enviado antes sem resposta.\nUse \"Cancelar Venda\" novamente "
                                        "quando o SAT responder: a venda só é cancelada uma vez.")
                             .arg(enviado.Sessao),
                         QStringLiteral("Cancelamento"));
                Abort();
            }
            if (s == TSessaoCancelamentoSAT::Cancelada)
                feitaAntes = true;
            else
                RetirarSessaoCancelamentoSAT(terminal, codigoVenda);
        }
    if (!salvo.isEmpty()) {
        // Cancelled by an earlier attempt whose row was not written: the SAT
        // would refuse a second cancellation, its saved answer stands.
        sat.CFeCanc.Clear();
        sat.CFeCanc.LoadFromFile(salvo.toStdString());
    } else if (!feitaAntes) {
        bool cancelada = false;
        // Why the SAT's answer is unknown (none came, or none the component could settle).
        QString semResposta;
        {
            const TSessoesSATDoTerminal sessao(sat, FContexto);
            // The session is on record before the device can cancel anything under it.
            TZURoSAT::TEventoComDados antes = std::move(sat.OnCancelarUltimaVenda);
            sat.OnCancelarUltimaVenda = [&](const std::string& dados, std::string& bytes) {
                GravarSessaoCancelamentoSAT(terminal, codigoVenda, venda.Chave, sat.numeroSessao(),
                                            FContexto.Agora());
                PontoDeFalha("cancelamento.sessao");
                if (antes)
                    antes(dados, bytes);
            };
            struct TDevolver {
                TZURoSAT& sat;
                TZURoSAT::TEventoComDados& antes;
                ~TDevolver() { sat.OnCancelarUltimaVenda = std::move(antes); }
            } devolver{sat, antes};
            try {
                sat.CancelarUltimaVenda();
                cancelada = sat.Resposta.codigoDeRetorno == kCancelamentoSAT ||
                            (sat.Resposta.codigoDeRetorno == kNaoUltimaVenda &&
                             CanceladaNaUltimaSessao(sat, venda.Chave));
            } catch (const std::exception& e) {
                // The device may have cancelled it: its last fiscal session is asked first.
                semResposta = QString::fromUtf8(e.what());
                cancelada = CanceladaNaUltimaSessao(sat, venda.Chave);
            }
        }
        if (!cancelada && !semResposta.isEmpty()) {
            status.Fechar();
            Mensagem(
                QStringLiteral("O SAT não respondeu ao cancelamento da venda (%1).\nO cancelamento pode ter "
                               "sido feito pelo SAT: use \"Cancelar Venda\" novamente quando o SAT "
                               "responder. O SAT é consultado antes de qualquer novo envio, e a venda só é "
                               "cancelada uma vez.")
                    .arg(semResposta),
                QStringLiteral("Cancelamento"));
            Abort();
        }
        const TZURoSATResposta& r = sat.Resposta;
        if (!cancelada) {
            // Refused by the device: nothing under that session to ask again.
            RetirarSessaoCancelamentoSAT(terminal, codigoVenda);
            status.Fechar();
            // The device's error code; its reply code when it gives none (7002 comes with "0000").
            const int codigo = r.codigoDeErro != 0 ? r.codigoDeErro : r.codigoDeRetorno;
            Mensagem(QStringLiteral("%1 - %2").arg(codigo).arg(Q(r.mensagemRetorno)),
                     QStringLiteral("Cancelamento"));
            Abort();
        }
    }
    FAcertada = feitaAntes || !salvo.isEmpty();
    RegistrarOuAbortar(codigoVenda, {FContexto.Agora().date(), {}, {}, Q(sat.CFeCanc.infCFe.ID)}, status);
    RetirarSessaoCancelamentoSAT(terminal, codigoVenda);

    // Recorded already: a receipt that does not print changes nothing.
    try {
        sat.ImprimirExtratoCancelamento();
    } catch (const std::exception&) {
    }
    if (IZURoPosPrinter* impressora = FContexto.ZURoPosPrinter1.get()) {
        try {
            impressora->Desativar();
        } catch (const std::exception&) {
        }
    }
    return true;
}

bool TCancelamentoVenda::CancelarVendaPDV(int codigoVenda)
{
    const TLinhaVenda venda = LerVenda(codigoVenda);
    const QString numero = ZerosEsquerda(QString::number(codigoVenda), 6);
    if (venda.Operacao == QLatin1String("C")) {
        Mensagem(QStringLiteral("Venda já foi cancelada."), QStringLiteral("Cancelamento"));
        return false;
    }
    if (venda.Operacao == QLatin1String("N") || venda.Status != QLatin1String("S")) {
        Mensagem(QStringLiteral("Venda ainda não foi concluída."), QStringLiteral("Cancelamento"));
        return false;
    }
    if (!FDialogos.Confirmar ||
        !FDialogos.Confirmar(QStringLiteral("Deseja cancelar a venda ") + numero + QStringLiteral(" ?"),
                             QStringLiteral("Atenção")))
        return false;
    TStatusAcao status(FDialogos, QStringLiteral("Cancelar Venda: ") + numero,
                       QStringLiteral("Aguarde... cancelando Venda."));
    RegistrarOuAbortar(codigoVenda, {FContexto.Agora().date(), {}, {}, {}}, status);
    return true;
}
