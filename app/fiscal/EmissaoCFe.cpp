#include "EmissaoCFe.h"

#include <exception>
#include <string>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include "CFe.h"
#include "ClienteVenda.h"
#include "ContextoPrincipal.h"
#include "FinanceiroVenda.h"
#include "PathMap.h"
#include "PersistenciaSql.h"
#include "PontosDeFalha.h"
#include "Sequencias.h"
#include "ServicosDispositivos.h"
#include "ValorItem.h"
#include "ZURoDFeUtil.h"
#include "ZURoException.h"
#include "ZURoSAT.h"
#include "ZURoSATCheckout.h"
#include "ZURoText.h"
#include "ZURoValidador.h"

using persistencia::dinheiro;
using persistencia::inteiro;
using persistencia::texto;

namespace
{

constexpr int kVendaEmitida = 6000;
constexpr int kSessaoInexistente = 11003;

std::string U(const QString& s)
{
    return s.toStdString();
}

QString Q(const std::string& s)
{
    return QString::fromStdString(s);
}

// The device's reply as the cashier reads it: its code as the device writes
// it ("06010"), the 4-digit error code when the reply carries one, then its
// message.
QString CodigoEMensagem(const TZURoSATResposta& r)
{
    QString texto = QStringLiteral("%1").arg(r.codigoDeRetorno, 5, 10, QLatin1Char('0'));
    if (r.codigoDeErro != 0)
        texto += QStringLiteral(" - %1").arg(r.codigoDeErro, 4, 10, QLatin1Char('0'));
    return texto + QStringLiteral(" - ") + Q(r.mensagemRetorno);
}

// The SAT's reply as the cashier reads it: the text of its code, when the
// device's own message does not say it already, then the code and message.
QString TextoResposta(const TZURoSATResposta& r)
{
    QString tabela = Q(TrimText(MensagemRetornoSAT(r.codigoDeRetorno)));
    const QString mensagem = Q(r.mensagemRetorno).trimmed();
    while (tabela.endsWith(QLatin1Char('.')))
        tabela.chop(1);
    if (tabela.isEmpty() || mensagem.startsWith(tabela, Qt::CaseInsensitive))
        return CodigoEMensagem(r);
    return Q(TrimText(MensagemRetornoSAT(r.codigoDeRetorno))) + QStringLiteral("\n") + CodigoEMensagem(r);
}

// A sale the SAT refused for what it holds (its content did not validate, or
// it is too large): the device issued nothing under the session, and sending
// the same sale again gets the same refusal; only a correction helps. Every
// other code (the device blocked, not activated or linked, busy, an unknown
// error) says nothing of the content: the sale waits as it is.
bool RecusaDoConteudo(int codigo)
{
    return codigo == 6005 || codigo == 6010;
}

// "Código origem "%d" inválida para o item "%s - %s"" and its kin: the code,
// then the item's cProd and xProd.
[[noreturn]] void CodigoInvalido(const char* modelo, const QString& codigo, const TProd& prod)
{
    throw EZURoException(QString::fromUtf8(modelo).arg(codigo, Q(prod.cProd), Q(prod.xProd)).toStdString());
}

// The CF-e payment code of a card-list entry: the cheque entries the payment
// window adds ("DINHEIRO") are cheques; a card takes the code at its payment
// form's position in the list of forms (credit "03", debit "04").
TfisCodigoMP CodigoPagamento(const TCartaoPagamento& cartao)
{
    if (cartao.DebitoCredito == QLatin1String("DINHEIRO"))
        return TfisCodigoMP::mpCheque;
    const auto posicao = static_cast<int>(cartao.FormaPagamento);
    if (posicao > static_cast<int>(TfisCodigoMP::mpOutros))
        return TfisCodigoMP::mpOutros;
    return static_cast<TfisCodigoMP>(posicao);
}

// A tax code as its two-digit table code: 1 -> "01".
std::string DoisDigitos(int codigo)
{
    return U(QStringLiteral("%1").arg(codigo, 2, 10, QLatin1Char('0')));
}

// A contribution taxed by rate: the item's net value as its base and the
// percent as a fraction (1,65 -> 0,0165); both 0 without a rate.
void PorAliquota(Money percentual, Money liquido, Money& vBC, Money& aliquota)
{
    const bool comAliquota = percentual > Money();
    vBC = comAliquota ? liquido : Money();
    aliquota = comAliquota ? percentual.DivideBy(100) : Money();
}

void AdicionarPagamento(TCFe& cfe, TfisCodigoMP codigo, Money valor)
{
    TMPCollectionItem& mp = cfe.Pagto.New();
    mp.cMP = codigo;
    mp.vMP = valor;
}

// The component's events of one exchange, given back when it ends.
class TEventosSAT
{
  public:
    explicit TEventosSAT(TZURoSAT& sat)
        : FSAT(sat), FEnvio(std::move(sat.OnEnviarDadosVenda)), FSessao(std::move(sat.OnGetNumeroSessao))
    {
    }
    ~TEventosSAT()
    {
        FSAT.OnEnviarDadosVenda = std::move(FEnvio);
        FSAT.OnGetNumeroSessao = std::move(FSessao);
    }
    TEventosSAT(const TEventosSAT&) = delete;
    TEventosSAT& operator=(const TEventosSAT&) = delete;

  private:
    TZURoSAT& FSAT;
    TZURoSAT::TEventoComDados FEnvio;
    TZURoSAT::TEventoSessao FSessao;
};

// The receipt printer is deactivated whatever happened (a closing failure is
// not the sale's).
class TDesativarImpressora
{
  public:
    explicit TDesativarImpressora(IZURoPosPrinter* impressora) : FImpressora(impressora) {}
    ~TDesativarImpressora()
    {
        if (!FImpressora)
            return;
        try {
            FImpressora->Desativar();
        } catch (...) {
        }
    }
    TDesativarImpressora(const TDesativarImpressora&) = delete;
    TDesativarImpressora& operator=(const TDesativarImpressora&) = delete;

  private:
    IZURoPosPrinter* FImpressora;
};

} // namespace

// --- reading the sale ---------------------------------------------------------------

TVendaCFe TVendaCFe::Ler(QSqlDatabase principal, int loja, int codigo)
{
    const char* const operacao = "ler a venda do CF-e";
    TVendaCFe venda;
    venda.Codigo = codigo;
    {
        QSqlQuery q(persistencia::aberta(principal));
        q.setForwardOnly(true);
        persistencia::preparar(
            q,
            QStringLiteral("SELECT NOTAFISCAL, VALORACRESCIMO, VALORDINHEIRO, VALORCREDIARIO, "
                           "VALORPARCELADO, VALORCARTAODEBITO, VALORCARTAOCREDITO, VALORCHEQUE, "
                           "VALORCHEQUEPRE FROM VENDAS WHERE CODIGO=:CODIGO"),
            operacao);
        q.bindValue(QStringLiteral(":CODIGO"), codigo);
        persistencia::executar(q, operacao);
        if (!q.next())
            throw EZURoException("Venda " + std::to_string(codigo) + " não encontrada.");
        venda.NotaFiscal = inteiro(q.value(0));
        venda.ValorAcrescimo = dinheiro(q.value(1));
        venda.ValorDinheiro = dinheiro(q.value(2));
        venda.ValorCrediario = dinheiro(q.value(3));
        venda.ValorParcelado = dinheiro(q.value(4));
        venda.ValorCartaoDebito = dinheiro(q.value(5));
        venda.ValorCartaoCredito = dinheiro(q.value(6));
        venda.ValorCheque = dinheiro(q.value(7)) + dinheiro(q.value(8));
    }
    {
        // The product of each row is the one it sold (IDPRODUTO).
        QSqlQuery q(principal);
        q.setForwardOnly(true);
        persistencia::preparar(
            q,
            QStringLiteral(
                "SELECT I.ITEM, I.STATUS, I.IDPRODUTO, I.CODIGOBARRA, I.DESCRICAO, I.NCM, I.CFOP, I.UND, "
                "I.QUANTIDADE, I.VLR_UNIT, I.VLR_DESCONTO, I.ICMS, I.PPIS, I.PCOFINS, I.IN_VL_FEDERAL, "
                "I.IN_VL_ESTADUAL, I.IN_VL_MUNICIPAL, P.IDCSTPIS, P.IDCSTCOFINS, P.IDCSTORIGEM, P.IDCSTICMS, "
                "P.IDCSOSNICMS, P.CODIGO_BARRA FROM VENDAS_ITENS I LEFT JOIN CAD_PRODUTOS P "
                "ON P.CODIGO=I.IDPRODUTO WHERE I.CODIGO=:CODIGO ORDER BY I.ITEM, I.STATUS"),
            operacao);
        q.bindValue(QStringLiteral(":CODIGO"), codigo);
        persistencia::executar(q, operacao);
        while (q.next()) {
            TItemVendaCFe i;
            i.Item = inteiro(q.value(0));
            i.Status = texto(q.value(1)).trimmed();
            i.IDProduto = inteiro(q.value(2));
            i.CodigoBarra = texto(q.value(3)).trimmed();
            i.Descricao = texto(q.value(4));
            i.NCM = texto(q.value(5)).trimmed();
            i.CFOP = inteiro(q.value(6));
            i.Und = texto(q.value(7)).trimmed();
            i.Quantidade = dinheiro(q.value(8));
            i.VlrUnit = q.value(9).toDouble();
            i.VlrDesconto = dinheiro(q.value(10));
            i.ICMS = dinheiro(q.value(11));
            i.PPIS = dinheiro(q.value(12));
            i.PCOFINS = dinheiro(q.value(13));
            i.VlFederal = dinheiro(q.value(14));
            i.VlEstadual = dinheiro(q.value(15));
            i.VlMunicipal = dinheiro(q.value(16));
            i.IDCSTPIS = inteiro(q.value(17));
            i.IDCSTCOFINS = inteiro(q.value(18));
            i.IDCSTORIGEM = inteiro(q.value(19));
            i.IDCSTICMS = inteiro(q.value(20));
            i.IDCSOSNICMS = inteiro(q.value(21));
            i.CodigoBarraProduto = texto(q.value(22));
            venda.Itens.push_back(i);
        }
    }
    venda.TotalContaReceber = TFinanceiroVenda(principal, loja).TotalContaReceberVenda(codigo);
    return venda;
}

TCartoesVenda CartoesDaVenda(const TVendaCFe& venda, const TCartoesVenda& daTela)
{
    if (!daTela.empty())
        return daTela;
    TCartoesVenda cartoes;
    auto acrescentar = [&cartoes](Money valor, TfisFormaPagamento forma, const char* debitoCredito) {
        if (valor <= Money())
            return;
        TCartaoPagamento cartao;
        cartao.LimparCampos();
        cartao.FormaPagamento = forma;
        cartao.DebitoCredito = QString::fromUtf8(debitoCredito);
        cartao.ValorTransacao = valor;
        cartoes.push_back(cartao);
    };
    acrescentar(venda.ValorCartaoCredito, TfisFormaPagamento::fpCartaoCredito, "CREDITO");
    acrescentar(venda.ValorCartaoDebito, TfisFormaPagamento::fpCartaoDebito, "DEBITO");
    // The payment window lists a cheque as a "DINHEIRO" entry of form fpOutro.
    acrescentar(venda.ValorCheque, TfisFormaPagamento::fpOutro, "DINHEIRO");
    return cartoes;
}

// --- filling the CF-e -------------------------------------------------------------------

void PreencherCFe(TCFe& cfe, const TVendaCFe& venda, const TClienteRecord& consumidor,
                  const TCartoesVenda& cartoes, int numeroCaixa, int cNF, TfisRegTrib regime)
{
    cfe.ide.numeroCaixa = numeroCaixa;
    cfe.ide.cNF = cNF;
    cfe.Dest.CNPJCPF = KeepDigits(U(consumidor.Documento));
    cfe.Dest.xNome = U(consumidor.Nome);
    cfe.Entrega.xLgr = U(consumidor.Endereco);
    cfe.Entrega.nro = U(consumidor.Numero);
    cfe.Entrega.xCpl = U(consumidor.Complemento);
    cfe.Entrega.xBairro = U(consumidor.Bairro);
    cfe.Entrega.xMun = U(consumidor.Cidade);
    cfe.Entrega.UF = U(consumidor.UF);

    const bool normal = regime == TfisRegTrib::RTRegimeNormal;
    Money lei12741;
    int nItem = 0;
    for (const TItemVendaCFe& item : venda.Itens) {
        // The sale's totals leave cancelled rows out; so does its CF-e.
        if (item.Status == QLatin1String("C"))
            continue;
        TDetCollectionItem& det = cfe.Det.New();
        det.nItem = ++nItem;
        TProd& prod = det.Prod;
        prod.cProd = U(item.CodigoBarra.isEmpty() ? QString::number(item.IDProduto) : item.CodigoBarra);
        const std::string gtin = TrimText(KeepDigits(U(item.CodigoBarraProduto)));
        prod.cEAN = !gtin.empty() && CheckGTIN(gtin).empty() ? gtin : std::string();
        prod.xProd = U(item.Descricao);
        prod.NCM = U(item.NCM);
        prod.CEST.clear();
        prod.CFOP = std::to_string(item.CFOP);
        prod.uCom = U(item.Und);
        prod.indRegra = TfisindRegra::irTruncamento;
        // Fuel goes with its three-decimal price and is truncated by the SAT; the sale's total
        // counted it so (ValorItem.h).
        prod.EhCombustivel = ItemCombustivel(item.CFOP);
        prod.qCom = item.Quantidade;
        // The price as sold, the one the sale's total counted (a row stored before prices were
        // rounded at the sale may hold more decimals).
        prod.vUnCom = PrecoVendaItem(Money::FromDouble(item.VlrUnit), item.CFOP).ToDouble();
        prod.vDesc = item.VlrDesconto;
        prod.vOutro = Money();
        det.infAdProd.clear();

        TImposto& imposto = det.Imposto;
        bool achou = false;
        imposto.ICMS.orig = CodeToTfisOrigemMercadoria(achou, std::to_string(item.IDCSTORIGEM));
        if (!achou)
            CodigoInvalido("Código origem \"%1\" inválida para o item \"%2 - %3\"",
                           QString::number(item.IDCSTORIGEM), prod);
        if (normal) {
            imposto.ICMS.CST = CodeToTfisCSTIcms(
                achou, U(QStringLiteral("%1").arg(item.IDCSTICMS, 2, 10, QLatin1Char('0'))));
            if (!achou)
                CodigoInvalido("Código do CST \"%1\" inválido para o item \"%2 - %3\"",
                               QString::number(item.IDCSTICMS), prod);
            imposto.ICMS.pICMS = item.ICMS;
        } else {
            imposto.ICMS.CSOSN = CodeToTfisCSOSNIcms(achou, std::to_string(item.IDCSOSNICMS));
            if (!achou)
                CodigoInvalido("Código do CSOSN \"%1\" inválido para o item \"%2 - %3\"",
                               QString::number(item.IDCSOSNICMS), prod);
        }

        // The item's net value as the SAT computes it (fuel truncated), the base of the
        // contributions taxed by rate: never a cent above the item.
        const Money liquido =
            ValorItemDocumento(prod.qCom, Money::FromDouble(prod.vUnCom), prod.vDesc, item.CFOP, true)
                .Liquido() +
            prod.vOutro;
        // Under the simples nacional (and for CSOSN 500) both contributions are "49".
        if (!normal || imposto.ICMS.CSOSN == TfisCSOSNIcms::csosn500) {
            imposto.PIS.CST = TfisCstPis::pis49;
            imposto.COFINS.CST = TfisCstCofins::cof49;
        } else {
            imposto.PIS.CST = CodeToTfisCstPis(achou, DoisDigitos(item.IDCSTPIS));
            if (!achou)
                CodigoInvalido("Código CST do Pis \"%1\" inválido para o item \"%2 - %3\"",
                               QString::number(item.IDCSTPIS), prod);
            imposto.COFINS.CST = CodeToTfisCstCofins(achou, DoisDigitos(item.IDCSTCOFINS));
            if (!achou)
                CodigoInvalido("Código CST do Cofins \"%1\" inválido para o item \"%2 - %3\"",
                               QString::number(item.IDCSTCOFINS), prod);
        }
        PorAliquota(item.PPIS, liquido, imposto.PIS.vBC, imposto.PIS.pPIS);
        imposto.PIS.qBCProd = imposto.PIS.vAliqProd = Money();
        PorAliquota(item.PCOFINS, liquido, imposto.COFINS.vBC, imposto.COFINS.pCOFINS);
        imposto.COFINS.qBCProd = imposto.COFINS.vAliqProd = Money();

        imposto.vItem12741 = (item.VlFederal + item.VlEstadual + item.VlMunicipal).RoundTo(2);
        lei12741 += imposto.vItem12741;
    }

    // Each item already carries its discount: a subtotal discount would take
    // it twice. The surcharge the sale's total holds is the subtotal's.
    cfe.Total.DescAcrEntr.vDescSubtot = Money();
    cfe.Total.DescAcrEntr.vAcresSubtot = venda.ValorAcrescimo.RoundTo(2);
    cfe.Total.vCFeLei12741 = lei12741;

    // No change: the SAT computes it.
    for (const TCartaoPagamento& cartao : cartoes)
        AdicionarPagamento(cfe, CodigoPagamento(cartao), cartao.ValorTransacao);
    if (venda.ValorDinheiro > Money())
        AdicionarPagamento(cfe, TfisCodigoMP::mpDinheiro, venda.ValorDinheiro);
    // The receivables of store credit and instalments are the same money as
    // their columns: the columns count when no receivable was written yet.
    const Money credito = venda.TotalContaReceber > Money() ? venda.TotalContaReceber
                                                            : venda.ValorCrediario + venda.ValorParcelado;
    if (credito > Money())
        AdicionarPagamento(cfe, TfisCodigoMP::mpCreditoLoja, credito);
}

// --- the routines of the main window --------------------------------------------------------

TEmissaoCFe::TEmissaoCFe(TContextoPrincipal& contexto) : FContexto(contexto) {}

bool TEmissaoCFe::ModoSAT() const
{
    return FContexto.FTipoVendaFiscal && FContexto.FNaturezaFiscal == QLatin1String("SAT");
}

TZURoSAT& TEmissaoCFe::SAT() const
{
    auto* sat = dynamic_cast<TZURoSATCheckout*>(FContexto.ZURoSAT1.get());
    if (!sat)
        throw EZURoException("Componente SAT não configurado.");
    return sat->Componente();
}

void TEmissaoCFe::GerarCFe(int codigoVenda, const TClienteRecord& consumidor)
{
    if (!ModoSAT())
        return;
    QSqlDatabase principal = FContexto.ConexaoPrincipal();
    // The CF-e exists already (EnviarSAT prints it again), or the row is not a CF-e's (EnviarSAT
    // says what it holds): nothing to fill.
    const TSituacaoFiscal situacao = TSituacaoFiscal::Ler(principal, codigoVenda);
    if (situacao.Estado() != TEstadoFiscalVenda::Nenhum && situacao.Estado() != TEstadoFiscalVenda::SessaoCFe)
        return;
    const TRConfiguracao& cfg = FContexto.Configuracao;
    const TVendaCFe venda = TVendaCFe::Ler(principal, cfg.Loja, codigoVenda);
    const int numero = venda.NotaFiscal >= 1 ? venda.NotaFiscal
                                             : TSequencias(FContexto.ConexaoTerminal()).ProximaSequenciaSAT();
    TZURoSAT& sat = SAT();
    sat.InicializaCFe();
    PreencherCFe(sat.CFe, venda, consumidor, CartoesDaVenda(venda, FContexto.CartoesVenda), cfg.TerminalPDV,
                 GenerateNumericCode(numero, 8), sat.Config.emit_cRegTrib);
    if (OnLog)
        OnLog(QStringLiteral("SAT gerado no ZURo."));
}

bool TEmissaoCFe::EnviarSAT(int codigoVenda, const TMostrarMensagem& mostrar)
{
    if (!ModoSAT())
        return false;
    const TDesativarImpressora desativar(FContexto.ZURoPosPrinter1.get());
    const QString titulo = QString::fromUtf8(TituloErroSAT);
    TRegistroFiscal registro(FContexto.ConexaoPrincipal(), codigoVenda);
    TSituacaoFiscal s = registro.Ler();
    // An NFC-e row is never settled as a CF-e.
    if (const QString impedimento = s.Impedimento(true, QStringLiteral("SAT")); !impedimento.isEmpty()) {
        mostrar(impedimento, titulo, true);
        return false;
    }
    TZURoSAT& sat = SAT();
    switch (s.Estado()) {
    case TEstadoFiscalVenda::CFeEmitido:
    case TEstadoFiscalVenda::Concluida:
        Reimprimir(sat, s, mostrar);
        return true;
    case TEstadoFiscalVenda::Cancelada:
        mostrar(QStringLiteral("O %1 desta venda está cancelado: a venda não pode ser concluída com ele.")
                    .arg(s.Documento()),
                titulo, true);
        return false;
    default:
        break;
    }

    bool emitida = false;
    // A session the component does not hold was sent before this process
    // knew it: its fate is asked before anything is sent again.
    if (s.Estado() == TEstadoFiscalVenda::SessaoCFe && sat.SessaoVendaPendente() != s.Sessao()) {
        QString erro;
        switch (Consultar(sat, s.Sessao(), erro)) {
        case TConsulta::Emitida:
            emitida = true;
            break;
        case TConsulta::NaoEmitida:
            break;
        case TConsulta::SemResposta:
            mostrar(QStringLiteral("Sem resposta do SAT para a sessão %1: situação desconhecida.\n"
                                   "A venda continua aberta; finalize-a novamente (F5).")
                        .arg(s.Sessao()),
                    titulo, true);
            return false;
        case TConsulta::ArquivoNaoGravado:
            mostrar(QStringLiteral("O SAT emitiu o CF-e da sessão %1, mas o arquivo do CF-e não pôde ser "
                                   "gravado:\n%2\n\nA venda continua aberta: corrija a pasta ou libere espaço e "
                                   "finalize-a novamente (F5).")
                        .arg(s.Sessao())
                        .arg(erro),
                    titulo, true);
            return false;
        }
    }
    if (!emitida) {
        Enviar(sat, registro, s);
        const TZURoSATResposta& r = sat.Resposta;
        if (r.codigoDeRetorno != kVendaEmitida) {
            // The refusal of this very session: the sale is free again.
            if (RecusaDoConteudo(r.codigoDeRetorno) && s.Estado() == TEstadoFiscalVenda::SessaoCFe &&
                r.numeroSessao == s.Sessao()) {
                s = registro.RecusarCFe(s, r.codigoDeRetorno, CodigoEMensagem(r));
                mostrar(QStringLiteral("O SAT recusou o CF-e desta venda:\n%1\n\nNenhum CF-e foi emitido. A "
                                       "venda pode ser corrigida (itens, preços, descontos, consumidor, "
                                       "pagamento) ou excluída (F6); finalize-a novamente com F5.")
                            .arg(TextoResposta(r)),
                        titulo, true);
                return false;
            }
            mostrar(TextoResposta(r), titulo, true);
            return false;
        }
    }
    PontoDeFalha("cfe.resposta");
    s = registro.RegistrarCFe(s, Q(platform::WindowsPathOf(sat.CFe.NomeArquivo)), Q(sat.CFe.infCFe.ID),
                              sat.CFe.ide.nCFe);
    PontoDeFalha("cfe.registrada");
    Imprimir(sat, mostrar);
    PontoDeFalha("cfe.impressa");
    return true;
}

int NovaSessaoSAT(TContextoPrincipal& contexto)
{
    return (TSequencias(contexto.ConexaoTerminal()).ProximaSequenciaSAT() - 1) % 999999 + 1;
}

int TEmissaoCFe::NovaSessao()
{
    return NovaSessaoSAT(FContexto);
}

TEmissaoCFe::TConsulta TEmissaoCFe::Consultar(TZURoSAT& sat, int sessao, QString& erro)
{
    const TEventosSAT eventos(sat);
    sat.OnGetNumeroSessao = [this](int& numero) { numero = NovaSessao(); };
    try {
        sat.ConsultarNumeroSessao(sessao);
    } catch (const std::exception& e) {
        // The session's CF-e came back and its file is what failed: issued, not saved.
        if (sat.Resposta.numeroSessao == sessao && sat.Resposta.codigoDeRetorno == kVendaEmitida &&
            !sat.CFe.infCFe.ID.empty()) {
            erro = QString::fromUtf8(e.what());
            return TConsulta::ArquivoNaoGravado;
        }
        // No answer, or one whose document does not read: unknown.
        return TConsulta::SemResposta;
    }
    const TZURoSATResposta& r = sat.Resposta;
    if (r.numeroSessao == sessao && r.codigoDeRetorno == kVendaEmitida)
        return TConsulta::Emitida;
    // The session's own refusal, or a session the device never ran.
    if ((r.numeroSessao == sessao && r.codigoDeRetorno > 0) || r.codigoDeRetorno == kSessaoInexistente)
        return TConsulta::NaoEmitida;
    return TConsulta::SemResposta;
}

void TEmissaoCFe::Enviar(TZURoSAT& sat, TRegistroFiscal& registro, TSituacaoFiscal& s)
{
    const TEventosSAT eventos(sat);
    // Every command of the exchange takes a session no command of this SAT
    // had before: the device answers a session it still keeps with that
    // session's stored reply, which after a restart (when the component no
    // longer knows the sessions it drew) could be another sale's CF-e.
    sat.OnGetNumeroSessao = [this](int& numero) { numero = NovaSessao(); };
    // The session is in the row before the device can issue anything under it.
    sat.OnEnviarDadosVenda = [&sat, &registro, &s](const std::string&, std::string&) {
        s = registro.AbrirSessao(s, sat.numeroSessao());
        PontoDeFalha("cfe.sessao");
    };
    try {
        sat.EnviarDadosVenda();
    } catch (const ETransicaoFiscal&) {
        throw;
    } catch (const std::exception& erro) {
        throw EZURoException(
            QStringLiteral("Ocorreu o seguinte erro ao tentar enviar o CF-e:\r\n%1\r\n\r\n%2")
                .arg(QString::fromUtf8(erro.what()), CodigoEMensagem(sat.Resposta))
                .toStdString());
    }
}

void TEmissaoCFe::Imprimir(TZURoSAT& sat, const TMostrarMensagem& mostrar)
{
    try {
        sat.ImprimirExtrato();
    } catch (const std::exception& erro) {
        // The CF-e is issued and recorded: the sale concludes, the paper can follow.
        mostrar(QStringLiteral("O CF-e foi emitido e registrado, mas o extrato não foi impresso:\n%1\n\n"
                               "Reimprima o extrato em \"Notas Emitidas\".")
                    .arg(QString::fromUtf8(erro.what())),
                QStringLiteral("Atenção"), true);
    }
}

void TEmissaoCFe::Reimprimir(TZURoSAT& sat, const TSituacaoFiscal& situacao, const TMostrarMensagem& mostrar)
{
    try {
        if (situacao.Arquivo().isEmpty())
            throw EZURoException("A venda não tem o arquivo do CF-e.");
        sat.CFe.LoadFromFile(platform::MapWindowsPath(U(situacao.Arquivo())));
    } catch (const std::exception& erro) {
        mostrar(QStringLiteral("O CF-e %1 já foi emitido, mas o extrato não foi impresso:\n%2\n\n"
                               "Reimprima o extrato em \"Notas Emitidas\".")
                    .arg(situacao.Chave(), QString::fromUtf8(erro.what())),
                QStringLiteral("Atenção"), true);
        return;
    }
    Imprimir(sat, mostrar);
}
