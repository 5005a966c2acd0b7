#include "RegistroCancelamento.h"

#include <exception>
#include <string>

#include "ContextoPrincipal.h"
#include "DevolucoesCaixa.h"
#include "EmissorNFCe.h"
#include "PersistenciaSql.h"
#include "PontosDeFalha.h"
#include "Vendas.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoNFe.h"
#include "fisNotasFiscais.h"
#include "nfeConsulta.h"
#include "nfeEnvEvento.h"
#include "nfeWebServices.h"

namespace
{

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// An event answer that registers the cancellation: in time (135) or out of time (155).
bool EventoRegistrado(int cStat)
{
    return cStat == 135 || cStat == 155;
}

QDate ParaQDate(TDateTime valor)
{
    const TDateTimeParts p = DecodeDateTime(valor);
    return QDate(p.year, p.month, p.day);
}

} // namespace

devolucaocaixa::TDevolucaoCancelamento RegistrarCancelamentoVenda(TContextoPrincipal& contexto,
                                                                  int codigoVenda,
                                                                  const TCancelamentoFiscal& cancelamento)
{
    devolucaocaixa::TDevolucaoCancelamento devolucao;
    // The answer known (the authority's, the SAT's or a query's), nothing of it written yet.
    PontoDeFalha("cancelamento.resposta");
    QSqlDatabase principal = contexto.ConexaoPrincipal();
    const char* const operacao = "gravar o cancelamento da venda";
    persistencia::repetirEmConflito(operacao, [&] {
        devolucao = {};
        persistencia::TransacaoLocal transacao(principal);
        if (!transacao.propria())
            throw EZURoException("Não foi possível gravar o cancelamento: há uma transação aberta.");
        TRegistroFiscal gravador(principal, codigoVenda);
        const TSituacaoFiscal atual = gravador.Ler();
        // A row another terminal cancelled meanwhile has its stock back already.
        if (atual.Estado() == TEstadoFiscalVenda::Cancelada)
            return;
        // The stock comes back with the row's cancellation, in its transaction, and so does the
        // money, by the sale's own terminal's drawer when the sale was made in an earlier session.
        gravador.Cancelar(atual, cancelamento, [&contexto, codigoVenda, &devolucao](QSqlDatabase db) {
            const TRConfiguracao& cfg = contexto.Configuracao;
            TVendas(db, cfg.TerminalPDV, cfg.CFOP).AtualizarEstoqueVenda(codigoVenda, QStringLiteral("+"));
            devolucao =
                devolucaocaixa::RegistrarCancelamento(db, codigoVenda, cfg.TerminalPDV, contexto.Agora());
        });
        transacao.confirmar(operacao);
    });
    // The row written, with its stock and refund; what the caller keeps until then (the ledger
    // entry of the request, the SAT's session record) not yet removed.
    PontoDeFalha("cancelamento.registrada");
    return devolucao;
}

TCancelamentoConsultado ConsultarCancelamento(nfe::TZURoNFe& componente, const QString& chave,
                                              const QDate& hoje)
{
    TCancelamentoConsultado c;
    nfe::TNFeConsulta& consulta = componente.WebServices().Consulta();
    try {
        componente.SSL().CarregarCertificado();
        componente.Consultar(chave.toStdString(), true);
    } catch (const std::exception& e) {
        c.Falha = QString::fromUtf8(e.what());
        return c;
    }
    c.cStat = consulta.cStat();
    c.Resposta = StatusMotivo(c.cStat, consulta.XMotivo());
    if (c.cStat == 0) {
        c.Falha = c.Resposta;
        return c;
    }
    c.Respondeu = true;
    if (!StatusCancelada(c.cStat)) {
        if (StatusAutorizada(c.cStat))
            c.ProtocoloAutorizacao = Q(consulta.Protocolo());
        return c;
    }
    c.Cancelada = true;
    c.Cancelamento = {hoje, Q(consulta.XMotivo()), c.cStat, Q(consulta.Protocolo())};
    for (int i = 0; i < consulta.procEventoNFe().Count(); ++i) {
        const nfe::evento::TRetEventoNFe& proc = consulta.procEventoNFe().GetItem(i)->RetEventoNFe;
        for (int j = 0; j < proc.retEvento.Count(); ++j) {
            const nfe::evento::TRetInfEvento& r = proc.retEvento.GetItem(j)->RetInfEvento;
            if (r.tpEvento != TfisTpEvento::teCancelamento || !EventoRegistrado(r.cStat))
                continue;
            const TDateTime data = proc.InfEvento.dhEvento != 0 ? proc.InfEvento.dhEvento : r.dhRegEvento;
            c.Cancelamento = {data != 0 ? ParaQDate(data) : hoje, Q(r.xMotivo), r.cStat, Q(r.nProt)};
        }
    }
    return c;
}
