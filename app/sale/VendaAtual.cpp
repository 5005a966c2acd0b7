#include "VendaAtual.h"

#include <algorithm>

#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "Abort.h"
#include "AppFuncoes.h"
#include "ComandoDireto.h"
#include "Cadastros.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "Crediario.h"
#include "FinanceiroVenda.h"
#include "PersistenciaSql.h"
#include "Sequencias.h"
#include "SituacaoFiscal.h"
#include "ValorItem.h"
#include "ServicosFiscais.h"
#include "VendaPagamentoBanco.h"
#include "Vendas.h"
#include "ZURoNumbers.h"

using persistencia::dinheiro;
using persistencia::inteiro;
using persistencia::paraBanco;
using persistencia::TComando;
using persistencia::texto;

namespace
{

const QString kAtencao = QStringLiteral("Atenção");

// The columns of the sale's item rows that the sale screen, the totals and
// item entry read (fewer columns are quicker to prepare and to read): all the
// sale's rows, and one item's.
constexpr const char* kSqlLinhasDaVenda =
    "SELECT ITEM, STATUS, IDPRODUTO, CODIGOBARRA, BALANCA, DESCRICAO, UND, QUANTIDADE, VLR_UNIT, "
    "VLR_DESCONTO, VLR_TOTAL, DESCONTO, NCM, CFOP, VPIS, VCOFINS, VLR_ICMS FROM VENDAS_ITENS WHERE CODIGO=? "
    "ORDER BY ITEM, STATUS";
constexpr const char* kSqlLinhaDoItem =
    "SELECT ITEM, STATUS, IDPRODUTO, CODIGOBARRA, BALANCA, DESCRICAO, UND, QUANTIDADE, VLR_UNIT, "
    "VLR_DESCONTO, VLR_TOTAL, DESCONTO, NCM, CFOP, VPIS, VCOFINS, VLR_ICMS FROM VENDAS_ITENS WHERE CODIGO=? "
    "AND ITEM=?";

// Positions of the columns of both statements above: the rows kept of the
// sale are read by position.
enum ColunaItem : int {
    cItem = 0,
    cStatus = 1,
    cIdProduto = 2,
    cBalanca = 4,
    cQuantidade = 7,
    cVlrUnit = 8,
    cVlrDesconto = 9,
    cVlrTotal = 10,
    cCfop = 13,
    cVpis = 14,
    cVcofins = 15,
    cVlrIcms = 16,
};

// The sums over the sale's item rows that the totals are made of.
constexpr const char* kSqlSomasDaVenda =
    "SELECT COUNT((CASE WHEN STATUS<>'C' THEN ITEM END)) AS QTDITENS, "
    "COUNT((CASE WHEN STATUS='C' THEN ITEM END)) AS QTDITENSCANCELADOS, "
    "COUNT((CASE WHEN STATUS<>'C' AND BALANCA='S' THEN ITEM END)) AS QTDITENSBALANCA, "
    "COALESCE(SUM(CASE WHEN STATUS<>'C' THEN VPIS END),0) AS VALORPIS, "
    "COALESCE(SUM(CASE WHEN STATUS<>'C' THEN VCOFINS END),0) AS VALORCOFINS, "
    "COALESCE(SUM(CASE WHEN STATUS<>'C' THEN VLR_ICMS END),0) AS VALORICMS "
    "FROM VENDAS_ITENS WHERE CODIGO=?";
// The active rows whose goods and discounts the sale's totals add, each as
// the document values it (ValorItem.h): the database's own sum of
// VLR_UNIT*QUANTIDADE would keep each product's decimals beyond the cent,
// which the document drops item by item.
constexpr const char* kSqlValoresDaVenda =
    "SELECT QUANTIDADE, VLR_UNIT, VLR_DESCONTO, CFOP FROM VENDAS_ITENS WHERE CODIGO=? AND STATUS<>'C'";

// The totals written into the sale row; the second form also zeroes the
// discount percentage.
constexpr const char* kSqlTotais =
    "UPDATE VENDAS SET QTDE_PRODUTOS=?, VALOR_PRODUTOS=?, QTDITENSCANCELADOS=?, QTDITENSBALANCA=?, "
    "VLR_DESCONTO=?, TOTAL_NF=?, VPIS=?, VCOFINS=?, ICMS_VALOR=? WHERE CODIGO=?";
constexpr const char* kSqlTotaisSemPercentual =
    "UPDATE VENDAS SET QTDE_PRODUTOS=?, VALOR_PRODUTOS=?, QTDITENSCANCELADOS=?, QTDITENSBALANCA=?, "
    "VLR_DESCONTO=?, TOTAL_NF=?, VPIS=?, VCOFINS=?, ICMS_VALOR=?, DESCONTO=0 WHERE CODIGO=?";

constexpr const char* kSqlVenda = "SELECT * FROM VENDAS WHERE TERMINAL=? AND STATUS='ABERTO' AND CODIGO=?";

double Numero(const QVariant& valor)
{
    return valor.isNull() ? 0.0 : valor.toDouble();
}

QString Formatar(double valor, const char* mascara)
{
    return QString::fromStdString(FormatDecimalComma(valor, mascara));
}

QString Reais(double valor)
{
    return QStringLiteral("R$ ") + Formatar(valor, "###,##0.00");
}

// Runs a prepared statement with the values bound by name.
void Executar(QSqlDatabase db, const QString& sql, const std::vector<std::pair<QString, QVariant>>& valores,
              const char* operacao)
{
    QSqlQuery q(db);
    persistencia::preparar(q, sql, operacao);
    for (const auto& [nome, valor] : valores)
        q.bindValue(nome, valor);
    persistencia::executar(q, operacao);
}

// A number for each reading of a sale's items, distinct over every sale
// object of the process.
int NovaLeitura()
{
    static int ultima = 0;
    return ++ultima;
}

} // namespace

TVendaAtual::TVendaAtual(TContextoPrincipal& contexto, ITelaVendaAtual& tela)
    : FContexto(contexto), FTela(tela)
{
}

bool TVendaAtual::VendaIniciada() const
{
    return FContexto.FVendaIniciada;
}

bool TVendaAtual::PagamentoIniciado() const
{
    return FContexto.FPagamentoIniciado;
}

QSqlDatabase TVendaAtual::Principal()
{
    return FContexto.ConexaoPrincipal();
}

int TVendaAtual::ItemAtual() const
{
    const int indice = IndiceAtual();
    return indice < 0 ? 0 : inteiro(FItens[indice].value(cItem));
}

int TVendaAtual::IndiceAtual() const
{
    return FIndiceAtual < 0 || FIndiceAtual >= static_cast<int>(FItens.size()) ? -1 : FIndiceAtual;
}

const std::vector<QSqlRecord>* TVendaAtual::ItensLidos() const
{
    if (!VendaIniciada() || FCodigoVenda <= 0 || FItensDaVenda != FCodigoVenda)
        return nullptr;
    return &FItens;
}

std::optional<Money> TVendaAtual::QuantidadeNaVenda(int idProduto) const
{
    if (!VendaIniciada() || FCodigoVenda <= 0 || FItensDaVenda != FCodigoVenda)
        return std::nullopt;
    const auto soma = FQuantidades.find(idProduto);
    return soma == FQuantidades.end() ? Money() : soma->second;
}

void TVendaAtual::SomarQuantidade(const QSqlRecord& item)
{
    const int produto = inteiro(item.value(cIdProduto));
    FQuantidades[produto] = FQuantidades[produto] + dinheiro(item.value(cQuantidade));
}

void TVendaAtual::SelecionarItem(int item)
{
    // ITEM is unique within a sale; the item asked for is mostly the last
    // one (the one just entered), so the search starts from the end.
    for (std::size_t i = FItens.size(); i-- > 0;) {
        if (inteiro(FItens[i].value(cItem)) == item) {
            FIndiceAtual = static_cast<int>(i);
            return;
        }
    }
}

// --- till checks ---

void TVendaAtual::CheckTblMovimento()
{
    if (FMovimentoLido)
        return;
    FContexto.AbrirMovimento();
    FMovimentoLido = true;
}

void TVendaAtual::CheckCaixaFechado()
{
    CheckTblMovimento();
    if (FContexto.Movimento().Status != QLatin1String("ABERTO")) {
        FTela.MostrarMensagem(QStringLiteral("Caixa está fechado: Abra o Caixa  (F10 - Funções Diversas)"),
                              QStringLiteral("Status do Caixa."), false);
        Abort();
    }
}

void TVendaAtual::CheckOperador()
{
    if (FContexto.Configuracao.Operador == 0) {
        FTela.MostrarMensagem(QStringLiteral("Caixa sem operador(a)... Informe operador(a) de caixa."),
                              kAtencao, false);
        Abort();
    }
}

// --- opening, restoring and discarding ---

QString TVendaAtual::TextoUltimaVendaNFCe()
{
    return QStringLiteral("Última Venda NFCe: ") +
           QString::number(TSequencias(FContexto.ConexaoTerminal()).SequenciaAtualNFCe());
}

void TVendaAtual::NovaVenda(int vendedor, const QString& nomeVendedor)
{
    // A sale on screen keeps its consumer (F9): only the seller changes. A sale that starts has
    // none yet.
    fnomevendedor.clear();
    if (!VendaIniciada())
        Finformoucpf = false;
    vendedorid = vendedor;
    fnomevendedor = nomeVendedor;

    FTela.MostrarOperador(QStringLiteral("Operador : ") + QString::number(vendedorid) + QStringLiteral("/") +
                          fnomevendedor);
    FTela.MostrarUltimaVendaNFCe(TextoUltimaVendaNFCe());
    FContexto.ServicosFiscais->VerificarCertificado();
    CheckCaixaFechado();
    CheckOperador();
    AvisarDocumentosDeOutros();
    if (VendaIniciada())
        return;
    if (PagamentoIniciado()) {
        FTela.MostrarMensagem(
            QStringLiteral("Pagamento já foi iniciado. Conclua essa venda primeiro e depois faça outra."),
            kAtencao, false);
        return;
    }
    IniciarVenda(false);
}

bool TVendaAtual::ExisteVendaPendente(int& codigo)
{
    const std::vector<int> abertas = VendasAbertasDoOperador();
    codigo = abertas.empty() ? 0 : abertas.front();
    return !abertas.empty();
}

QString DocumentoFiscalEmPalavras(const TSituacaoFiscal& s)
{
    const TColunasFiscais& d = s.Colunas();
    const QString chave = d.Chave.trimmed();
    const QString transmitido = d.Transmitido.trimmed();
    if (chave.isEmpty() && d.Arquivo.trimmed().isEmpty() && transmitido.isEmpty() && d.Lote <= 0)
        return {};
    QString digitos = chave;
    digitos.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    const bool chaveCompleta = digitos.size() == 44;
    // The number, else the key's (positions 26 to 34).
    const int numero = d.NotaFiscal > 0 ? d.NotaFiscal : chaveCompleta ? digitos.mid(25, 9).toInt() : 0;
    const bool nfe = !chave.isEmpty() || !d.Arquivo.trimmed().isEmpty() || !transmitido.isEmpty();
    if (d.TipoNF.trimmed() == QLatin1String("SAT") || !nfe) {
        if (!chave.isEmpty() && numero > 0)
            return QStringLiteral("o CF-e nº %1 (emitido pelo SAT)").arg(numero);
        if (d.Lote > 0)
            return QStringLiteral("o CF-e da sessão %1 (enviado ao SAT, sem resposta)").arg(d.Lote);
        return QStringLiteral("o CF-e (enviado ao SAT, sem resposta)");
    }
    QString estado;
    switch (s.EstadoDocumento()) {
    case TEstadoFiscalVenda::Autorizado:
        estado = QStringLiteral("autorizada pela SEFAZ");
        break;
    case TEstadoFiscalVenda::Denegado:
        estado = QStringLiteral("denegada pela SEFAZ");
        break;
    case TEstadoFiscalVenda::Cancelada:
        estado = QStringLiteral("cancelada na SEFAZ");
        break;
    case TEstadoFiscalVenda::Contingencia:
        estado = QStringLiteral("emitida em contingência, não transmitida");
        break;
    case TEstadoFiscalVenda::Assinado:
        estado = QStringLiteral("enviada à SEFAZ, sem resposta");
        break;
    case TEstadoFiscalVenda::Rejeitado:
        // What the authority answered, and whether that was a refusal.
        estado = RespostaSefazEmPalavras(s);
        if (!s.Situacao().isEmpty())
            estado += QStringLiteral(": ") + s.Situacao();
        break;
    default:
        estado = QStringLiteral("gerada, não enviada");
        break;
    }
    return numero > 0 ? QStringLiteral("a NFC-e nº %1 (%2)").arg(numero).arg(estado)
                      : QStringLiteral("a NFC-e (%1)").arg(estado);
}

std::optional<TSituacaoFiscal> TVendaAtual::SituacaoGravada(int codigo)
{
    QSqlQuery q(Principal());
    q.setForwardOnly(true);
    persistencia::preparar(q, QString::fromLatin1(kSqlSituacaoFiscal), "ler o documento fiscal da venda");
    q.addBindValue(codigo);
    persistencia::executar(q, "ler o documento fiscal da venda");
    if (!q.next())
        return std::nullopt;
    return TSituacaoFiscal::De(q.record());
}

std::optional<QString> TVendaAtual::DocumentoFiscalDaVenda(int codigo)
{
    const std::optional<TSituacaoFiscal> situacao = SituacaoGravada(codigo);
    if (!situacao)
        return std::nullopt;
    const QString palavras = DocumentoFiscalEmPalavras(*situacao);
    if (palavras.isEmpty())
        return std::nullopt;
    return palavras;
}

void TVendaAtual::AvisarVendasComDocumentoFiscal()
{
    const TRConfiguracao& cfg = FContexto.Configuracao;
    QStringList avisos;
    {
        QSqlQuery q(Principal());
        q.setForwardOnly(true);
        persistencia::preparar(
            q, QStringLiteral("SELECT * FROM VENDAS WHERE STATUS='ABERTO' AND TERMINAL=:TERMINAL ORDER BY CODIGO"),
            "ler as vendas pendentes com documento fiscal");
        q.bindValue(QStringLiteral(":TERMINAL"), cfg.TerminalPDV);
        persistencia::executar(q, "ler as vendas pendentes com documento fiscal");
        while (q.next()) {
            const TSituacaoFiscal documento = TSituacaoFiscal::De(q.record());
            const QString palavras = DocumentoFiscalEmPalavras(documento);
            if (palavras.isEmpty())
                continue;
            const int operador = documento.Colunas().Operador;
            avisos << (operador == cfg.Operador || cfg.Operador == 0
                           ? QStringLiteral("Há uma venda pendente com %1.").arg(palavras)
                           : QStringLiteral("Há uma venda pendente do operador %1 com %2.")
                                 .arg(operador)
                                 .arg(palavras));
        }
    }
    if (avisos.isEmpty())
        return;
    avisos << (avisos.size() == 1
                   ? QStringLiteral("Pressione F3 para restaurá-la e F5 para concluí-la.")
                   : QStringLiteral("Pressione F3 para restaurar cada uma e F5 para concluí-la."));
    FTela.MostrarMensagem(avisos.join(QLatin1Char('\n')), QStringLiteral("Venda Pendente"), false);
}

std::vector<int> TVendaAtual::VendasAbertasDoOperador()
{
    const TRConfiguracao& cfg = FContexto.Configuracao;
    QSqlQuery q(Principal());
    q.setForwardOnly(true);
    persistencia::preparar(
        q,
        QStringLiteral("SELECT CODIGO FROM VENDAS WHERE STATUS='ABERTO' AND OPERADOR=:OPERADOR "
                       "AND TERMINAL=:TERMINAL ORDER BY CODIGO"),
        "ExisteVendaPendente");
    q.bindValue(QStringLiteral(":OPERADOR"), cfg.Operador);
    q.bindValue(QStringLiteral(":TERMINAL"), cfg.TerminalPDV);
    persistencia::executar(q, "ExisteVendaPendente");
    std::vector<int> codigos;
    while (q.next())
        codigos.push_back(inteiro(q.value(0)));
    return codigos;
}

void TVendaAtual::IniciarVenda(bool paraPedido)
{
    if (VendaIniciada())
        return;
    FItemID = 0;
    // Whatever follows, the code field ends empty with the quantity "1".
    struct LimparAoFim {
        ITelaVendaAtual& tela;
        ~LimparAoFim() { tela.LimparCampo(); }
    } limpar{FTela};

    int numeroNFCe = 0;
    int pendente = 0;
    if (ExisteVendaPendente(pendente)) {
        std::vector<int> excluir = VendasAbertasDoOperador();
        if (!paraPedido) {
            std::optional<int> restaurar;
            // A sale holding a fiscal document is named by it, so that the
            // cashier knows what comes back (and that it cannot go).
            const std::optional<QString> documento = DocumentoFiscalDaVenda(pendente);
            const bool sim =
                documento
                    ? FTela.ConfirmarSim(
                          QStringLiteral("Há uma venda pendente com %1. Deseja restaurar?").arg(*documento),
                          kAtencao)
                    : FTela.Confirmar(QStringLiteral("Há uma venda pendente... Deseja restaurar?"), kAtencao);
            if (sim) {
                restaurar = pendente;
            } else {
                // The sales without a fiscal document go; one carrying a document is never
                // deleted: it comes back, and the cashier is told why.
                std::vector<int> semDocumento;
                for (int codigo : excluir)
                    if (!ComDocumentoFiscal({codigo}))
                        semDocumento.push_back(codigo);
                const std::optional<int> comDocumento = ComDocumentoFiscal(excluir);
                if (!ExcluirVendas(semDocumento))
                    restaurar = pendente;
                else if (comDocumento) {
                    FTela.MostrarMensagem(QString::fromUtf8(kVendaComDocumentoFiscal), kAtencao, false);
                    restaurar = *comDocumento;
                }
            }
            if (restaurar) {
                FContexto.FVendaIniciada = true;
                RestaurarVenda(*restaurar);
                FTela.HabilitarCodigo(true);
                CalcularVenda();
                // A document this terminal cannot settle is told at once (nothing of it was written).
                const QString impedimento = TSituacaoFiscal::De(FVenda).Impedimento(FContexto.FTipoVendaFiscal,
                                                                                  FContexto.FNaturezaFiscal);
                if (!impedimento.isEmpty())
                    FTela.MostrarMensagem(impedimento, kAtencao, false);
                FTela.VerificarItemPesado();
                return;
            }
            EncerrarVenda(false);
            numeroNFCe = TSequencias(FContexto.ConexaoTerminal()).SequenciaAtualNFCe();
        } else {
            if (!ExcluirVendas({pendente}))
                Abort();
            EncerrarVenda(true);
        }
    }

    TClienteRecord padrao;
    padrao.GetByID(Principal(), 1);

    const TRConfiguracao& cfg = FContexto.Configuracao;
    const QDateTime agora = FContexto.Agora();
    QString tipo = QStringLiteral("PDV");
    QString modelo = QStringLiteral("PDV");
    QVariant serie = QStringLiteral("PDV");
    QVariant nota = QVariant(QMetaType(QMetaType::Int));
    if (FContexto.FTipoVendaFiscal && FContexto.FNaturezaFiscal == QLatin1String("NFCE")) {
        tipo = QStringLiteral("NFCE");
        modelo = QStringLiteral("65");
        serie = QStringLiteral("1");
        if (numeroNFCe > 0)
            nota = numeroNFCe;
    } else if (FContexto.FTipoVendaFiscal && FContexto.FNaturezaFiscal == QLatin1String("SAT")) {
        tipo = QStringLiteral("SAT");
        modelo = QStringLiteral("59");
        serie = QString(QLatin1String(""));
    }

    QSqlQuery q(Principal());
    persistencia::preparar(
        q,
        QStringLiteral(
            "INSERT INTO VENDAS (EMPRESA, CFOP, CLIENTE, EMISSAO, DATA_ENTRADASAIDA, HORA, TERMINAL, "
            "OPERADOR, HDDSERIE, OPERACAO, CUPOM, STATUS, CAIXA_ID, TIPONF, MODELO, SERIE, NOTAFISCAL) "
            "VALUES (:EMPRESA, :CFOP, :CLIENTE, :EMISSAO, :DATA_ENTRADASAIDA, :HORA, :TERMINAL, "
            ":OPERADOR, :HDDSERIE, 'S', 'S', 'ABERTO', :CAIXA_ID, :TIPONF, :MODELO, :SERIE, "
            ":NOTAFISCAL) RETURNING CODIGO"),
        "IniciarVenda");
    const QVariant nulo = QVariant(QMetaType(QMetaType::Int));
    q.bindValue(QStringLiteral(":EMPRESA"), cfg.Loja);
    q.bindValue(QStringLiteral(":CFOP"), cfg.CFOP > 0 ? QVariant(cfg.CFOP) : nulo);
    q.bindValue(QStringLiteral(":CLIENTE"), padrao.Encontrado() ? QVariant(padrao.IDCliente) : nulo);
    q.bindValue(QStringLiteral(":EMISSAO"), agora.date());
    q.bindValue(QStringLiteral(":DATA_ENTRADASAIDA"), agora.date());
    q.bindValue(QStringLiteral(":HORA"), agora.time());
    q.bindValue(QStringLiteral(":TERMINAL"), cfg.TerminalPDV);
    q.bindValue(QStringLiteral(":OPERADOR"), cfg.Operador);
    q.bindValue(QStringLiteral(":HDDSERIE"), cfg.HDDSerie);
    q.bindValue(QStringLiteral(":CAIXA_ID"), FContexto.Movimento().ID);
    q.bindValue(QStringLiteral(":TIPONF"), tipo);
    q.bindValue(QStringLiteral(":MODELO"), modelo);
    q.bindValue(QStringLiteral(":SERIE"), serie);
    q.bindValue(QStringLiteral(":NOTAFISCAL"), nota);
    persistencia::executar(q, "IniciarVenda");
    const int codigo = q.next() ? inteiro(q.value(0)) : 0;
    q.clear(); // ends the statement's transaction: the row is committed

    LerVenda(codigo);
    TabelaItemFecharAbrir();
    PrepararItemGravado();
    // A new row has no items: its sums are known without reading them.
    FSomas = TSomasVenda{};
    FSomasDaVenda = FCodigoVenda;
    FContexto.FVendaIniciada = true;
    FTela.HabilitarCodigo(true);
    FContexto.FPagamentoIniciado = false;
    FTela.VendaAlterada();
}

void TVendaAtual::RestaurarVenda(int codigo)
{
    TrazerParaOCaixaAberto(codigo);
    LerVenda(codigo);
    PrepararItemGravado();
    FContexto.FPagamentoIniciado = Numero(FVenda.value("VALORRECEBIDO")) > 0;
    TabelaItemFecharAbrir();
    LerClienteDaVenda(false);
    // A sale whose document may have gone out keeps the payments its document carries
    // (LimparPagamentos leaves them). The instalments or store-credit debits a killed process
    // confirmed stay: the payment window offers the sale on them, or the cashier clears them
    // (F11). Instalments it generated and never confirmed are not the sale's: they go.
    ZerarPagamentos(false);
    LerClienteDoCredito();
}

void TVendaAtual::TrazerParaOCaixaAberto(int codigo)
{
    // A sale left open when its session closed is paid into the drawer of the session that
    // restores it, so it belongs to that session's books (CAIXA_ID), as a sale made there does;
    // taken up on a later day, it is that day's sale (EMISSAO), so the summary of the day it was
    // started, whose drawer never took it, does not count it. A sale whose document may have gone
    // out was paid before the cut, as its document says: it keeps the day its document carries
    // and the session whose drawer took the payment.
    const int sessao = FContexto.Movimento().ID;
    const QDateTime agora = FContexto.Agora();
    const QString semDocumento =
        QStringLiteral(" AND COALESCE(TRIM(NFE_CHAVEACESSO), '')='' AND COALESCE(TRIM(NFE_ARQUIVO), '')='' "
                       "AND COALESCE(NFE_LOTE, 0)=0");
    persistencia::TransacaoLocal transacao(Principal());
    if (sessao > 0)
        Executar(Principal(),
                 QStringLiteral("UPDATE VENDAS SET CAIXA_ID=:CAIXA WHERE CODIGO=:ID AND STATUS='ABERTO' AND "
                                "CAIXA_ID IS DISTINCT FROM :CAIXA_ATUAL") +
                     semDocumento,
                 {{QStringLiteral(":CAIXA"), sessao},
                  {QStringLiteral(":ID"), codigo},
                  {QStringLiteral(":CAIXA_ATUAL"), sessao}},
                 "RestaurarVenda");
    Executar(Principal(),
             QStringLiteral("UPDATE VENDAS SET EMISSAO=:HOJE, DATA_ENTRADASAIDA=:HOJE_SAIDA, HORA=:HORA "
                            "WHERE CODIGO=:ID AND STATUS='ABERTO' AND EMISSAO < :ANTES_DE") +
                 semDocumento,
             {{QStringLiteral(":HOJE"), agora.date()},
              {QStringLiteral(":HOJE_SAIDA"), agora.date()},
              {QStringLiteral(":HORA"), agora.time()},
              {QStringLiteral(":ID"), codigo},
              {QStringLiteral(":ANTES_DE"), agora.date()}},
             "RestaurarVenda");
    transacao.confirmar("RestaurarVenda");
}

bool TVendaAtual::Intocavel() const
{
    return Intocavel(TSituacaoFiscal::De(FVenda));
}

bool TVendaAtual::Intocavel(const TSituacaoFiscal& situacao) const
{
    return situacao.Congelada() ||
           !situacao.Impedimento(FContexto.FTipoVendaFiscal, FContexto.FNaturezaFiscal).isEmpty();
}

std::optional<QString> TVendaAtual::RecusaAlteracao()
{
    if (FCodigoVenda <= 0)
        return std::nullopt;
    const TSituacaoFiscal situacao = TSituacaoFiscal::Ler(Principal(), FCodigoVenda);
    if (!situacao.Congelada())
        return std::nullopt;
    return situacao.RecusaAlteracao();
}

void TVendaAtual::AvisarDocumentosDeOutros()
{
    const TRConfiguracao& cfg = FContexto.Configuracao;
    const std::vector<TSituacaoFiscal> vendas =
        VendasAbertasComDocumento(Principal(), cfg.TerminalPDV, std::nullopt, cfg.Operador);
    if (vendas.empty())
        return;
    const QString texto =
        QStringLiteral("Há venda de outro(a) operador(a) neste terminal com documento fiscal pendente:\n") +
        DescreverVendas(vendas) +
        QStringLiteral("\nEla só pode ser finalizada (F3 e F5) por esse(a) operador(a); veja \"Notas Emitidas\" "
                       "(F10, F7).");
    FTela.MostrarMensagem(texto, kAtencao, false);
}

void TVendaAtual::PrepararItemGravado()
{
    try {
        persistencia::prepararComandosDiretos(
            Principal(), {kSqlLinhaDoItem, kSqlTotais, kSqlTotaisSemPercentual}, "IniciarVenda");
    } catch (const EBancoDados&) {
        // Only a head start: the first item prepares them and reports the
        // database's error itself.
    }
}

void TVendaAtual::LimparPagamentos()
{
    // A plan or a store credit confirmed in a payment window that was then left is not the
    // sale's: the client owes nothing for it.
    ZerarPagamentos(true);
}

void TVendaAtual::ZerarPagamentos(bool excluirCrediario)
{
    // The payments a document carries stay on its row; the row as it stands now (an F5 may have
    // just freed it of its document; a row gone holds none).
    if (FCodigoVenda > 0) {
        const std::optional<TSituacaoFiscal> situacao = SituacaoGravada(FCodigoVenda);
        if (situacao && Intocavel(*situacao))
            return;
    }
    bool devolvido = false;
    try {
        if (FCodigoVenda > 0) {
            // All or nothing: a payment column left beside rows deleted (or the reverse) would
            // make the books disagree. The client and form a credit stamped on the row go with
            // its rows, so that the row never names a client who owes nothing for it.
            persistencia::TransacaoLocal transacao(Principal());
            TFinanceiroVenda financeiro(Principal(), FContexto.Configuracao.Loja);
            financeiro.ExcluirContasReceberVenda(FCodigoVenda);
            if (excluirCrediario)
                financeiro.ExcluirCrediarioVenda(FCodigoVenda);
            else
                financeiro.ExcluirParcelasNaoConfirmadas(FCodigoVenda);
            devolvido = crediario::DevolverClienteAntesDoCredito(Principal(), FContexto.ConexaoTerminal(),
                                                                 FCodigoVenda);
            TVendas::ZerarPagamentosVenda(Principal(), FCodigoVenda);
            transacao.confirmar("LimparPagamentos");
        }
        FContexto.FPagamentoIniciado = false;
    } catch (...) {
        ReabrirTabela();
        throw;
    }
    ReabrirTabela();
    if (devolvido)
        LerClienteDaVenda(true);
}

TVendaAtual::TColunasVenda::TColunasVenda(const QSqlRecord& venda)
    : ValorAcrescimo(venda.indexOf(QStringLiteral("VALORACRESCIMO"))),
      QtdeProdutos(venda.indexOf(QStringLiteral("QTDE_PRODUTOS"))),
      ValorProdutos(venda.indexOf(QStringLiteral("VALOR_PRODUTOS"))),
      QtdItensCancelados(venda.indexOf(QStringLiteral("QTDITENSCANCELADOS"))),
      QtdItensBalanca(venda.indexOf(QStringLiteral("QTDITENSBALANCA"))),
      VlrDesconto(venda.indexOf(QStringLiteral("VLR_DESCONTO"))),
      TotalNf(venda.indexOf(QStringLiteral("TOTAL_NF"))), Vpis(venda.indexOf(QStringLiteral("VPIS"))),
      Vcofins(venda.indexOf(QStringLiteral("VCOFINS"))),
      IcmsValor(venda.indexOf(QStringLiteral("ICMS_VALOR"))),
      Desconto(venda.indexOf(QStringLiteral("DESCONTO")))
{
}

void TVendaAtual::LerVenda(int codigo)
{
    FVenda = QSqlRecord();
    FColunas = TColunasVenda(FVenda);
    FCodigoVenda = 0;
    if (codigo <= 0)
        return;
    TComando q(Principal(), kSqlVenda, "QryVenda");
    q.executar({FContexto.Configuracao.TerminalPDV, codigo});
    if (q.proxima()) {
        FVenda = q.registro();
        FColunas = TColunasVenda(FVenda);
        FCodigoVenda = codigo;
    }
}

void TVendaAtual::LerItens()
{
    const int atual = ItemAtual();
    FItens.clear();
    FQuantidades.clear();
    FItensDaVenda = 0;
    FLeiturasDosItens = NovaLeitura();
    FIndiceAtual = -1;
    if (FCodigoVenda <= 0)
        return;
    TComando q(Principal(), kSqlLinhasDaVenda, "QryVendaItem");
    q.executar({FCodigoVenda});
    while (q.proxima()) {
        FItens.push_back(q.registro());
        SomarQuantidade(FItens.back());
    }
    FItensDaVenda = FCodigoVenda;
    FIndiceAtual = static_cast<int>(FItens.size()) - 1;
    if (atual > 0)
        SelecionarItem(atual);
}

void TVendaAtual::ReabrirTabela()
{
    LerVenda(FCodigoVenda);
    LerItens();
    FTela.VendaAlterada();
}

void TVendaAtual::TabelaItemFecharAbrir()
{
    FIndiceAtual = -1;
    LerItens();
    FIndiceAtual = static_cast<int>(FItens.size()) - 1;
    FItemID = ItemAtual();
    FTela.VendaAlterada();
}

void TVendaAtual::EncerrarVenda(bool paraPedido)
{
    auto sempre = [this, paraPedido] {
        FContexto.FVendaIniciada = false;
        FContexto.FPagamentoIniciado = false;
        FItemID = 0;
        // The consumer's document belongs to the sale until it ends: a
        // document made again for the same sale keeps it.
        Finformoucpf = false;
        if (!paraPedido) {
            FContexto.Conexoes().FecharConexoes();
            FMovimentoLido = false; // closed with the connections
        }
    };
    try {
        FTela.LiberarPagamento();
        FCodigoVenda = 0;
        FVenda = QSqlRecord();
        FColunas = TColunasVenda(FVenda);
        FItens.clear();
        FQuantidades.clear();
        FItensDaVenda = 0;
        FLeiturasDosItens = NovaLeitura();
        FIndiceAtual = -1;
        FContexto.LimparCartoes();
        FTela.HabilitarCodigo(false);
        ExibirTotais();
        mCliente.Limpar();
        FClienteCrediario = TClienteCrediario{};
        FTela.MostrarInformacao(QString());
        FTela.MostrarInstrucao(QString());
    } catch (...) {
        sempre();
        throw;
    }
    sempre();
    FTela.VendaAlterada();
}

void TVendaAtual::FinalizarSeVazia()
{
    if (FCodigoVenda > 0 && FItens.empty())
        EncerrarVenda(false);
}

bool TVendaAtual::ExcluirVendaAtual(bool perguntar)
{
    if (!VendaIniciada())
        return false;
    std::vector<int> codigos = VendasAbertasDoOperador();
    codigos.push_back(FCodigoVenda);
    // A sale that may not be discarded is said at once, not after a question answered for nothing
    // (ExcluirVendas checks again in its transaction).
    if (ComDocumentoFiscal(codigos)) {
        FTela.MostrarMensagem(QString::fromUtf8(kVendaComDocumentoFiscal), kAtencao, false);
        return false;
    }
    if (perguntar && !FTela.Confirmar(QStringLiteral("Deseja cancelar venda atual?"), kAtencao))
        return false;
    if (!ExcluirVendas(codigos))
        return false;
    EncerrarVenda(false);
    return true;
}

std::optional<int> TVendaAtual::ComDocumentoFiscal(const std::vector<int>& codigos)
{
    QSqlQuery q(Principal());
    q.setForwardOnly(true);
    persistencia::preparar(q,
                           QStringLiteral("SELECT NFE_CHAVEACESSO, NFE_ARQUIVO, NFE_TRANSMITIDO, NFE_LOTE "
                                          "FROM VENDAS WHERE CODIGO=:CODIGO"),
                           "ExcluirVenda");
    for (int codigo : codigos) {
        q.bindValue(QStringLiteral(":CODIGO"), codigo);
        persistencia::executar(q, "ExcluirVenda");
        if (!q.next())
            continue;
        for (int coluna = 0; coluna < 3; ++coluna) {
            if (!texto(q.value(coluna)).trimmed().isEmpty())
                return codigo;
        }
        // A CF-e session sent: the device may have issued its CF-e.
        if (inteiro(q.value(3)) > 0)
            return codigo;
        q.finish();
    }
    return std::nullopt;
}

bool TVendaAtual::ExcluirVendas(std::vector<int> codigos)
{
    std::sort(codigos.begin(), codigos.end());
    codigos.erase(std::unique(codigos.begin(), codigos.end()), codigos.end());
    codigos.erase(std::remove_if(codigos.begin(), codigos.end(), [](int c) { return c <= 0; }),
                  codigos.end());
    if (codigos.empty())
        return true;

    QSqlDatabase db = Principal();
    persistencia::TransacaoLocal transacao(db);
    if (ComDocumentoFiscal(codigos)) {
        FTela.MostrarMensagem(QString::fromUtf8(kVendaComDocumentoFiscal), kAtencao, false);
        return false;
    }
    // Only rows still open: a concluded sale is never removed from here.
    std::vector<int> abertas;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        persistencia::preparar(
            q, QStringLiteral("SELECT CODIGO FROM VENDAS WHERE CODIGO=:ID AND STATUS='ABERTO'"),
            "ExcluirVenda");
        for (int codigo : codigos) {
            q.bindValue(QStringLiteral(":ID"), codigo);
            persistencia::executar(q, "ExcluirVenda");
            if (q.next())
                abertas.push_back(codigo);
        }
    }
    const char* const comandos[] = {
        "DELETE FROM VENDAS_ITENS WHERE CODIGO=:ID", "DELETE FROM FICHARIO WHERE IDVENDA=:ID",
        "DELETE FROM CREDIARIO WHERE IDVENDA=:ID",   "DELETE FROM FIN_CTARECEBER WHERE IDVENDA=:ID",
        "DELETE FROM VENDAS WHERE CODIGO=:ID",
    };
    for (int codigo : abertas) {
        for (const char* comando : comandos)
            Executar(db, QString::fromLatin1(comando), {{QStringLiteral(":ID"), codigo}}, "ExcluirVenda");
    }
    transacao.confirmar("ExcluirVenda");
    return true;
}

// --- totals ---

void TVendaAtual::CalcularVenda()
{
    FTotais = TTotaisVenda{};
    FSomasDaVenda = 0;
    if (!VendaIniciada() || FCodigoVenda <= 0) {
        FTela.VendaAlterada();
        return;
    }
    // The totals of a sale whose document may have gone out are the document's: shown, not written.
    if (Intocavel()) {
        ExibirTotais();
        return;
    }
    try {
        TSomasVenda somas;
        {
            TComando q(Principal(), kSqlSomasDaVenda, "QryCalcularVenda");
            q.executar({FCodigoVenda});
            q.proxima();
            somas.QtdItens = inteiro(q.valor(0));
            somas.QtdCancelados = inteiro(q.valor(1));
            somas.QtdBalanca = inteiro(q.valor(2));
            somas.Pis = dinheiro(q.valor(3));
            somas.Cofins = dinheiro(q.valor(4));
            somas.Icms = dinheiro(q.valor(5));
        }
        {
            TComando q(Principal(), kSqlValoresDaVenda, "QryCalcularVenda");
            q.executar({FCodigoVenda});
            while (q.proxima()) {
                const TValorItemDocumento v =
                    ValorItemDocumento(Numero(q.valor(0)), Numero(q.valor(1)), Numero(q.valor(2)),
                                       inteiro(q.valor(3)), DocumentoCFe());
                somas.ValorProdutos += v.Produto;
                somas.Desconto += v.Desconto;
            }
        }
        GravarTotais(somas);
        ReabrirTabela();
        FSomas = somas;
        FSomasDaVenda = FCodigoVenda;
    } catch (...) {
        ReabrirTabela();
        throw;
    }
    ExibirTotais();
}

void TVendaAtual::AcrescentarItem(int item)
{
    if (!VendaIniciada() || FCodigoVenda <= 0 || FSomasDaVenda != FCodigoVenda) {
        TabelaItemFecharAbrir();
        CalcularVenda();
        return;
    }
    FSomasDaVenda = 0; // valid again only once everything below went through
    TSomasVenda somas = FSomas;
    std::vector<QSqlRecord> novos;
    {
        TComando q(Principal(), kSqlLinhaDoItem, "QryVendaItem");
        q.executar({FCodigoVenda, item});
        while (q.proxima()) {
            const QSqlRecord linha = q.registro();
            novos.push_back(linha);
            if (texto(linha.value(cStatus)).trimmed() == QLatin1String("C")) {
                ++somas.QtdCancelados;
                continue;
            }
            ++somas.QtdItens;
            if (texto(linha.value(cBalanca)).trimmed() == QLatin1String("S"))
                ++somas.QtdBalanca;
            const TValorItemDocumento v = ValorDoItem(linha);
            somas.Desconto += v.Desconto;
            somas.ValorProdutos += v.Produto;
            somas.Pis = somas.Pis + dinheiro(linha.value(cVpis));
            somas.Cofins = somas.Cofins + dinheiro(linha.value(cVcofins));
            somas.Icms = somas.Icms + dinheiro(linha.value(cVlrIcms));
        }
    }
    GravarTotais(somas);
    FSomas = somas;
    FSomasDaVenda = FCodigoVenda;

    for (const QSqlRecord& linha : novos)
        SomarQuantidade(linha);
    FItens.insert(FItens.end(), novos.begin(), novos.end());
    FIndiceAtual = static_cast<int>(FItens.size()) - 1;
    FItemID = ItemAtual();
    ExibirTotais();
}

bool TVendaAtual::DocumentoCFe() const
{
    return FContexto.FTipoVendaFiscal && FContexto.FNaturezaFiscal == QLatin1String("SAT");
}

TValorItemDocumento TVendaAtual::ValorDoItem(const QSqlRecord& item) const
{
    return ValorItemDocumento(Numero(item.value(cQuantidade)), Numero(item.value(cVlrUnit)),
                              Numero(item.value(cVlrDesconto)), inteiro(item.value(cCfop)), DocumentoCFe());
}

Money TVendaAtual::TotalDoItem(const QSqlRecord& item) const
{
    return ValorDoItem(item).Liquido();
}

Money TVendaAtual::PrecoDoItem(const QSqlRecord& item) const
{
    return ValorDoItem(item).Preco;
}

QString TVendaAtual::TextoPrecoDoItem(const QSqlRecord& item) const
{
    return QString::fromStdString(TextoPreco(PrecoDoItem(item)));
}

void TVendaAtual::GravarTotais(TSomasVenda somas)
{
    // The surcharge as the document adds it, so that TOTAL_NF is its total to the cent.
    const Money acrescimo = AcrescimoDocumento(dinheiro(FVenda.value(FColunas.ValorAcrescimo)));
    Money total;
    bool zerarPercentual = false;
    if (somas.QtdItens == 0) {
        // No active item: nothing is sold, nothing is to be paid.
        somas.Desconto = somas.ValorProdutos = somas.Pis = somas.Cofins = somas.Icms = Money();
        zerarPercentual = true;
    } else {
        if (somas.Desconto <= Money()) {
            somas.Desconto = Money();
            zerarPercentual = true;
        }
        total = (acrescimo + somas.ValorProdutos) - somas.Desconto;
    }
    TComando q(Principal(), zerarPercentual ? kSqlTotaisSemPercentual : kSqlTotais, "CalcularVenda");
    q.executar({somas.QtdItens, paraBanco(somas.ValorProdutos), somas.QtdCancelados, somas.QtdBalanca,
                paraBanco(somas.Desconto), paraBanco(total), paraBanco(somas.Pis), paraBanco(somas.Cofins),
                paraBanco(somas.Icms), FCodigoVenda});
    // The row in memory follows what was stored.
    FVenda.setValue(FColunas.QtdeProdutos, somas.QtdItens);
    FVenda.setValue(FColunas.ValorProdutos, paraBanco(somas.ValorProdutos));
    FVenda.setValue(FColunas.QtdItensCancelados, somas.QtdCancelados);
    FVenda.setValue(FColunas.QtdItensBalanca, somas.QtdBalanca);
    FVenda.setValue(FColunas.VlrDesconto, paraBanco(somas.Desconto));
    FVenda.setValue(FColunas.TotalNf, paraBanco(total));
    FVenda.setValue(FColunas.Vpis, paraBanco(somas.Pis));
    FVenda.setValue(FColunas.Vcofins, paraBanco(somas.Cofins));
    FVenda.setValue(FColunas.IcmsValor, paraBanco(somas.Icms));
    if (zerarPercentual)
        FVenda.setValue(FColunas.Desconto, 0.0);
}

void TVendaAtual::ExibirTotais()
{
    FTotais = TTotaisVenda{};
    if (VendaIniciada() && FCodigoVenda > 0 && FIndiceAtual >= 0 &&
        FIndiceAtual < static_cast<int>(FItens.size())) {
        const QSqlRecord& item = FItens[FIndiceAtual];
        const bool pesado = texto(item.value(cBalanca)).trimmed() == QLatin1String("S");
        if (Numero(FVenda.value(FColunas.ValorProdutos)) > 0 &&
            texto(item.value(cStatus)).trimmed() != QLatin1String("C")) {
            FTotais.lblQtde = Formatar(Numero(item.value(cQuantidade)), pesado ? "##0.##0" : "##0");
            FTotais.lblPrecoUnit = TextoPrecoDoItem(item);
            FTotais.lblTotalItem = Formatar(TotalDoItem(item).ToDouble(), "###,##0.00");
        }
        const double total = Numero(FVenda.value(FColunas.TotalNf));
        const double desconto = Numero(FVenda.value(FColunas.VlrDesconto));
        FTotais.lblValorTotal = Reais(total);
        FTotais.edtsubtotal = Reais(total + desconto);
        FTotais.lbltotaldesconto = Reais(desconto);
    }
    FTela.VendaAlterada();
}

int TVendaAtual::ContarItensAtivos()
{
    if (FCodigoVenda <= 0)
        return 0;
    QSqlQuery q(Principal());
    q.setForwardOnly(true);
    persistencia::preparar(
        q, QStringLiteral("SELECT COUNT(*) FROM VENDAS_ITENS WHERE CODIGO=:ID AND STATUS<>'C'"),
        "FinalizarVenda");
    q.bindValue(QStringLiteral(":ID"), FCodigoVenda);
    persistencia::executar(q, "FinalizarVenda");
    return q.next() ? inteiro(q.value(0)) : 0;
}

// --- customer ---

void TVendaAtual::CarregarClienteVenda(int codigoCliente)
{
    const QString documento = SomenteNumeros(TCadastros(Principal()).CampoCliente(codigoCliente, "CPF_CNPJ"));
    mCliente.Limpar();
    mCliente.GetCliente(Principal(), documento);
}

void TVendaAtual::LerClienteDaVenda(bool mostrar)
{
    mCliente.Limpar();
    FClienteCrediario = TClienteCrediario{};
    const int cliente = inteiro(FVenda.value("CLIENTE"));
    const QString documento = SomenteNumeros(texto(FVenda.value("CLIENTECPFCNPJ")));
    if (cliente > 0)
        CarregarClienteVenda(cliente);
    else if (!documento.isEmpty())
        mCliente.GetCliente(Principal(), documento);
    // The row names a consumer only once one was chosen for the sale (F9, or a store credit or
    // plan confirmed): that consumer stays the document's after the checkout started again.
    Finformoucpf = !documento.isEmpty();
    if (mostrar)
        MostrarCliente();
}

void TVendaAtual::MostrarCliente()
{
    FTela.MostrarInformacao(QString());
    if (!mCliente.Documento.isEmpty()) {
        FTela.MostrarInformacao(mCliente.Encontrado() ? QStringLiteral("CLIENTE: ") + mCliente.Nome
                                                      : QStringLiteral("[CPF foi informado pelo Cliente]"));
    }
}

std::optional<TVendaAtual::TCreditoDaVenda> TVendaAtual::CreditoDaVenda()
{
    if (FCodigoVenda <= 0)
        return std::nullopt;
    TVendaPagamentoBanco lancamentos(Principal(), FContexto.ConexaoTerminal(), FContexto.Configuracao.Loja);
    if (std::optional<TLancamentoExistente> parcelas = lancamentos.ParcelasDaVenda(FCodigoVenda))
        return TCreditoDaVenda{*parcelas, true};
    if (std::optional<TLancamentoExistente> debitos = lancamentos.DebitosDaVenda(FCodigoVenda))
        return TCreditoDaVenda{*debitos, false};
    return std::nullopt;
}

std::optional<QString> TVendaAtual::RecusaClienteDoCredito()
{
    const std::optional<TCreditoDaVenda> credito = CreditoDaVenda();
    if (!credito)
        return std::nullopt;
    return QStringLiteral("Esta venda tem %1 para o cliente %2 / %3, que é o cliente da venda.\n"
                          "Para informar outro consumidor, desista primeiro %4: F5 e, na tela de pagamento, "
                          "Esc (sair) ou F11 (limpar os pagamentos).")
        .arg(credito->Parcelas ? QStringLiteral("parcelas lançadas") : QStringLiteral("crediário lançado"))
        .arg(credito->Lancamento.Cliente)
        .arg(credito->Lancamento.NomeCliente.trimmed(),
             credito->Parcelas ? QStringLiteral("das parcelas") : QStringLiteral("do crediário"));
}

void TVendaAtual::LerClienteDoCredito()
{
    const std::optional<TCreditoDaVenda> credito = CreditoDaVenda();
    if (!credito)
        return;
    const std::optional<TClienteCrediario> cliente =
        crediario::ClientePorCodigo(Principal(), QString::number(credito->Lancamento.Cliente));
    if (!cliente)
        return;
    // As when the credit was confirmed: its client, whole, is the sale's consumer.
    Finformoucpf = false;
    FClienteCrediario = *cliente;
    FTela.MostrarInformacao(QStringLiteral("CLIENTE: ") + cliente->mnomecliente.trimmed());
}

void TVendaAtual::IdentificarCliente()
{
    if (!VendaIniciada())
        return;
    if (const std::optional<QString> recusa = RecusaAlteracao()) {
        FTela.MostrarMensagem(*recusa, kAtencao, false);
        return;
    }
    // The client who owes for the sale is its client until the credit is given up: another
    // consumer would leave the debts of one client on a sale and a document naming another.
    if (const std::optional<QString> recusa = RecusaClienteDoCredito()) {
        FTela.MostrarMensagem(*recusa, kAtencao, false);
        return;
    }
    Finformoucpf = true;
    // The consumer typed now replaces a client attached by a store credit or a plan.
    FClienteCrediario = TClienteCrediario{};
    QString documento;
    if (const std::optional<QString> informado = FTela.InformarCPF()) {
        FCPF = *informado;
        documento = *informado;
    }
    mCliente.GetCliente(Principal(), documento);
    MostrarCliente();
    try {
        TFinalizacaoVenda::AtualizarClienteVenda(Principal(), FCodigoVenda, mCliente.IDCliente,
                                                 mCliente.Documento);
    } catch (...) {
        ReabrirTabela();
        throw;
    }
    ReabrirTabela();
}

namespace
{

// The client a store credit or a plan attached, as the register's record.
TClienteRecord ClienteDoCrediario(const TClienteCrediario& a)
{
    TClienteRecord r;
    r.IDCliente = a.mcliente_id;
    r.Documento = a.mcpf;
    r.Nome = a.mnomecliente;
    r.Fone = a.fone;
    r.Endereco = a.mendereco;
    r.Numero = a.mnumero;
    r.Complemento = a.mcomplemento;
    r.Bairro = a.mbairro;
    r.Cidade = a.mcidade;
    r.IDCidade = a.midcidade;
    r.UF = a.muf;
    r.CEP = a.mcep;
    r.IDPais = a.midpais;
    r.Pais = a.mpais;
    return r;
}

} // namespace

TConsumidorNFCe TVendaAtual::ConsumidorNFCe() const
{
    const TClienteRecord r = Finformoucpf ? mCliente : ClienteDoCrediario(FClienteCrediario);
    TConsumidorNFCe c;
    c.Documento = r.Documento;
    c.Nome = r.Nome;
    c.Fone = r.Fone;
    c.Endereco = r.Endereco;
    c.Numero = r.Numero;
    c.Complemento = r.Complemento;
    c.Bairro = r.Bairro;
    c.Cidade = r.Cidade;
    c.IDCidade = r.IDCidade;
    c.UF = r.UF;
    c.CEP = r.CEP;
    c.IDPais = r.IDPais;
    c.Pais = r.Pais;
    return c;
}

TClienteDaVenda TVendaAtual::ClienteDaVenda()
{
    // A confirmed store credit or plan with no consumer typed since: its client, whole; else
    // the client on screen.
    const bool doCrediario = !Finformoucpf && FClienteCrediario.mcliente_id > 0;
    TClienteDaVenda cliente;
    cliente.ConsumidorNFCe = ConsumidorNFCe();
    cliente.ConsumidorCFe = doCrediario ? ClienteDoCrediario(FClienteCrediario) : mCliente;
    cliente.IDCliente = cliente.ConsumidorCFe.IDCliente;
    cliente.Documento = cliente.ConsumidorCFe.Documento;
    return cliente;
}

// --- F5 ---

void TVendaAtual::FinalizarVenda()
{
    if (!VendaIniciada())
        return;
    if (ContarItensAtivos() == 0) {
        FTela.MostrarMensagem(QStringLiteral("Não há valor a receber."), kAtencao, false);
        return;
    }
    // The completion asks for the client (ClienteDaVenda) once the payment window has chosen.
    TFinalizacaoVenda finalizacao(FContexto, *this, FCodigoVenda);
    // A row no longer open after the attempt was concluded by another process of the terminal:
    // it leaves the screen.
    auto reler = [this] {
        if (!VendaIniciada())
            return;
        ReabrirTabela();
        if (FCodigoVenda == 0)
            EncerrarVenda(false);
    };
    try {
        finalizacao.FinalizarVenda();
    } catch (...) {
        reler();
        throw;
    }
    reler();
}

void TVendaAtual::GravarFormaEmissao(int forma)
{
    Executar(FContexto.ConexaoTerminal(), QStringLiteral("UPDATE CONFIGURACAO SET NFE_FORMAEMISSAO=:FORMA"),
             {{QStringLiteral(":FORMA"), QString::number(forma)}}, "GravarFormaEmissao");
}

// --- ITelaFinalizacao ---

void TVendaAtual::VerificarItemPesado()
{
    FTela.VerificarItemPesado();
}

bool TVendaAtual::MostrarPagamento(int idVenda, Money valorProdutos, Money valorVenda, Money desconto,
                                   TValoresPagamento& valores)
{
    return FTela.MostrarPagamento(idVenda, valorProdutos, valorVenda, desconto, valores);
}

void TVendaAtual::MostrarUltimaVendaNFCe(const QString& texto)
{
    FTela.MostrarUltimaVendaNFCe(texto);
}

void TVendaAtual::MostrarMensagem(const QString& texto, const QString& titulo, bool erro)
{
    FTela.MostrarMensagem(texto, titulo, erro);
}
