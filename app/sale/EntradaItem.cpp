#include "EntradaItem.h"

#include <QSqlQuery>
#include <QVariant>

#include "Abort.h"
#include "AlteraItem.h"
#include "CodePage.h"
#include "ComandoDireto.h"
#include "Configuracao.h"
#include "PersistenciaSql.h"
#include "PontosDeFalha.h"
#include "ServicosDispositivos.h"
#include "SituacaoFiscal.h"
#include "ValorItem.h"
#include "Vendas.h"
#include "ZURoInStore.h"
#include "ZURoNumbers.h"

using namespace persistencia;

namespace
{

constexpr const char* kMascaraPadrao = "2CCCC0TTTTTTDV";

// The product look-ups: by barcode, by reference, by code.
constexpr const char* kSqlProdutoPorBarras =
    "SELECT FIRST 1 * FROM CAD_PRODUTOS WHERE CODIGO_BARRA=? ORDER BY CODIGO";
constexpr const char* kSqlProdutoPorReferencia =
    "SELECT FIRST 1 * FROM CAD_PRODUTOS WHERE REFERENCIA=? ORDER BY CODIGO";
constexpr const char* kSqlProdutoPorCodigo = "SELECT * FROM CAD_PRODUTOS WHERE CODIGO=?";
constexpr const char* kSqlEstoqueNegativo = "SELECT FIRST 1 ESTOQUE_NEGATIVO FROM PARAMETROSCR";

// The transaction of one entry. A screen that keeps the sale's rows follows
// the item written through the sale (TVendaAtual), whose statements, like
// item entry's own, run in a direct transaction when one is open: the whole
// entry then costs one start and one commit, with no statement prepared
// again. Any other screen follows it with Qt SQL statements of its own,
// which join only the driver's transaction.
class TransacaoEntrada
{
  public:
    TransacaoEntrada(const QSqlDatabase& db, bool direta)
    {
        if (direta) {
            direta_.emplace(db);
        } else {
            local_.emplace(db);
        }
    }
    void confirmar(const char* operacao)
    {
        if (direta_) {
            direta_->confirmar(operacao);
        } else {
            local_->confirmar(operacao);
        }
    }

  private:
    std::optional<TTransacaoDireta> direta_;
    std::optional<TransacaoLocal> local_;
};

// A product row or an item row marked for the scale.
bool Pesado(const QString& balanca)
{
    const QString valor = balanca.trimmed().toUpper();
    return valor == QLatin1String("S") || valor == QLatin1String("SIM");
}

// Whether a code can name a product: the columns it is looked up in
// (REFERENCIA and CODIGO_BARRA, 30 characters of the database's WIN1252)
// hold it. Any other code names none and is never sent to the database,
// which would refuse it with an error instead of finding nothing.
bool PodeNomearProduto(const QString& codigo)
{
    constexpr qsizetype kTamanhoColuna = 30;
    if (codigo.size() > kTamanhoColuna) {
        return false;
    }
    const std::string utf8 = codigo.toStdString();
    return platform::Cp1252ToUtf8(platform::Utf8ToCp1252(utf8)) == utf8;
}

// The text as a product CODIGO; nothing when it is not a whole number that
// fits an integer.
std::optional<int> ComoCodigo(const QString& texto)
{
    bool ok = false;
    const int valor = texto.toInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return valor;
}

QString Formatar(Money valor, const char* mascara)
{
    return QString::fromStdString(FormatDecimalComma(valor.ToDouble(), mascara));
}

// A weight as the proposed-quantity text: decimal comma, up to 4 decimals.
QString TextoPeso(Money peso)
{
    QString texto = QString::fromStdString(peso.FormatPlain(4));
    while (texto.endsWith(QLatin1Char('0'))) {
        texto.chop(1);
    }
    if (texto.endsWith(QLatin1Char('.'))) {
        texto.chop(1);
    }
    return texto.replace(QLatin1Char('.'), QLatin1Char(','));
}

// The message of a scale reading that is not a weight; empty for the codes
// that have none.
QString MensagemLeitura(double leitura)
{
    switch (static_cast<int>(leitura)) {
    case 0:
        return QStringLiteral("TimeOut (coloque o produto sobre a Balança)\r\nTente nova leitura do peso.");
    case -10:
        return QStringLiteral("Sobrecarga de Peso.");
    case -9:
        return QStringLiteral("Peso não foi recebido.");
    case -2:
        return QStringLiteral("Peso Negativo.");
    case -1:
        return QStringLiteral("Peso Instável.\r\nTente nova leitura do peso.");
    default:
        return QString();
    }
}

} // namespace

TEntradaItem::TEntradaItem(QSqlDatabase principal, const TRConfiguracao& configuracao, IZURoBAL& balanca,
                           ITelaVenda& tela, IDialogosItem& dialogos)
    : FPrincipal(std::move(principal)), FConfiguracao(configuracao), FBalanca(balanca), FTela(tela),
      FDialogos(dialogos)
{
}

QString TEntradaItem::MascaraBalanca() const
{
    const QString mascara = FConfiguracao.BalancaMascara.trimmed();
    return mascara.isEmpty() ? QString::fromLatin1(kMascaraPadrao) : mascara;
}

// --- reading a code ---------------------------------------------------------

void TEntradaItem::LerCodigoProduto()
{
    if (!FTela.VendaIniciada()) {
        FDialogos.MostrarMensagem(QStringLiteral("Inicie uma nova venda, pressionando F3"),
                                  QStringLiteral("Atenção"), false);
        return;
    }
    const QString codigo = FTela.Codigo().trimmed();
    FTela.DefinirCodigo(QString());
    LerCodigo(codigo, std::nullopt);
}

void TEntradaItem::LerCodigo(const QString& lido, std::optional<int> codigoProduto, const TItem* substituido)
{
    if (lido.isEmpty()) {
        return;
    }
    // One entry is one transaction: the reads, the item row and the sale's
    // totals are committed once, and a statement outside it would pay for a
    // transaction of its own. Left without a commit (refusal, cancelled
    // window, error) it is rolled back.
    std::optional<TransacaoEntrada> transacao;
    transacao.emplace(FPrincipal, FTela.ItensLidos() != nullptr);
    // Read in the entry's transaction: a document signed meanwhile by another process stops it
    // here, or its commit conflicts with the totals written below.
    if (DocumentoImpede())
        return;
    if (!substituido) {
        VerificarItemPesado();
    } else if (const int ultimo = UltimoItem(); ultimo != substituido->Item) {
        // The item being weighed blocks nothing; another one still unweighed does.
        VerificarPesado(Item(ultimo));
    }

    bool gravado = false;
    {
        // Whatever happens from here on, the next item starts from quantity 1.
        struct Limpeza {
            QString& editQtde;
            ~Limpeza() { editQtde = QStringLiteral("1"); }
        } limpeza{FEditQtde};

        Money quantidade;
        if (!LerDecimal(FEditQtde, quantidade) || quantidade.units() <= 0) {
            quantidade = Money(1);
        }

        QString codigo = lido;
        bool etiqueta = false;
        std::optional<QSqlRecord> produto;
        TZURoInStore etiquetaBalanca;
        if (codigoProduto) {
            produto = ProdutoPorCodigo(*codigoProduto);
        } else if (lido.size() >= 13) {
            etiquetaBalanca.SetCodificacao(MascaraBalanca().toStdString());
            const QString prefixo = QString::fromStdString(etiquetaBalanca.Prefixo());
            etiqueta = !prefixo.isEmpty() && lido.startsWith(prefixo);

            std::optional<TComando> q;
            if (PodeNomearProduto(lido)) {
                q.emplace(FPrincipal, kSqlProdutoPorBarras, "LerCodigoProduto");
                q->executar({lido});
            }
            if (q && q->proxima()) {
                produto = q->registro();
                codigo = texto(produto->value("REFERENCIA")).trimmed();
            } else if (!etiqueta) {
                produto = ResolverProduto(lido);
            }
        } else {
            produto = ResolverProduto(lido);
        }

        const bool aguardandoPeso =
            !etiqueta && produto && Pesado(texto(produto->value("BALANCA"))) && !FLeituraPeso;
        if (aguardandoPeso) {
            quantidade = Money();
            FTela.MostrarInformacao(QString::fromUtf8(kAguardandoBalanca));
            FTela.MostrarInstrucao(QString::fromUtf8(kColoqueNaBalanca));
        }

        if (etiqueta) {
            // The parser asks for the unit price of the code the mask gives:
            // that is where a label product is looked up.
            etiquetaBalanca.SetOnGetPrecoUnitario(
                [this, &produto](const std::string& codigoEtiqueta, double& preco) {
                    if (!produto && !codigoEtiqueta.empty()) {
                        produto = ResolverProduto(QString::fromStdString(codigoEtiqueta));
                    }
                    preco = produto ? PrecosDeVenda(*produto, FConfiguracao.CFOP).Venda.ToDouble() : 0;
                });
            etiquetaBalanca.Desmembrar(lido.toStdString());
            codigo = QString::fromStdString(etiquetaBalanca.Codigo());
            quantidade = Money::FromDouble(etiquetaBalanca.Peso());
            FEditQtde = TextoPeso(quantidade);
        }

        FTela.MostrarInformacao(
            QStringLiteral("Codigo=> ") + (produto ? texto(produto->value("CODIGO")) : QString()) +
            QStringLiteral(" - ") + (produto ? texto(produto->value("DESCRICAO")) : QString()));

        if (!produto) {
            FDialogos.MostrarMensagem(QStringLiteral("Produto \"") + codigo +
                                          QStringLiteral("\" informado não existe."),
                                      QStringLiteral("Atenção"), false);
            return;
        }

        Money precoDigitado;
        if (codigo.size() < 13 && !etiqueta) {
            TProdutoQuantidade dados = DadosQuantidade(*produto);
            if (substituido) {
                // The weight read is proposed, and the reading it replaces
                // no longer holds stock.
                dados.Quantidade = quantidade;
                if (substituido->IdProduto == inteiro(produto->value("CODIGO"))) {
                    dados.Saldo = dados.Saldo + substituido->Quantidade;
                }
            }
            const TRespostaQuantidade resposta = FDialogos.InformarQuantidade(dados);
            if (!resposta.CodigoBarras.isEmpty()) {
                FTela.DefinirCodigo(resposta.CodigoBarras);
            }
            if (!resposta.Aceito) {
                return;
            }
            quantidade = resposta.Quantidade;
            precoDigitado = resposta.PrecoDigitado;
            FEditQtde = resposta.TextoQuantidade;
        }

        // The item row and the sale's totals are one write: a failure (or a
        // crash) between them leaves the sale as it was.
        try {
            TVendas vendas(FPrincipal, FConfiguracao.TerminalPDV, FConfiguracao.CFOP);
            vendas.UsarAliquotasLidas(LidosDaVenda().Aliquotas);
            vendas.ItensEmCFe(FTela.DocumentoCFe());
            if (substituido) {
                vendas.ExcluirItemVenda(FTela.CodigoVenda(), substituido->Item);
                vendas.RenumerarItensVenda(FTela.CodigoVenda());
                FTela.TabelaItemFecharAbrir();
            }
            const int item = UltimoItem() + 1;
            vendas.InserirItemVenda(FConfiguracao.Loja, FTela.CodigoVenda(), item, quantidade.RoundTo(4),
                                    *produto, Money(), precoDigitado);
            PontoDeFalha("entrada.item");
            if (substituido) {
                // Rows were renumbered and removed: the screen reads the sale again.
                FTela.TabelaItemFecharAbrir();
                FTela.CalcularVenda();
            } else {
                FTela.ItemGravado(item);
            }
            transacao->confirmar("LerCodigoProduto");
            LidosDaVenda().UltimoItem = item;
            // Weighed in the quantity window: nothing waits for the scale any more.
            if (aguardandoPeso && quantidade.units() > 0)
                FTela.MostrarInstrucao(QString());
        } catch (...) {
            // Rolled back first: the screen shows the sale as stored again.
            transacao.reset();
            try {
                FTela.TabelaItemFecharAbrir();
                FTela.CalcularVenda();
            } catch (...) {
            }
            throw;
        }
        gravado = true;
    }
    transacao.reset();
    if (gravado) {
        LerCodigoEncadeado();
    }
}

void TEntradaItem::LerCodigoEncadeado()
{
    // A barcode scanned into the quantity window waits in the code field.
    if (ValidaGTIN(FTela.Codigo().trimmed())) {
        LerCodigoProduto();
    }
}

std::optional<QSqlRecord> TEntradaItem::ResolverProduto(const QString& codigo) const
{
    if (!PodeNomearProduto(codigo)) {
        return std::nullopt;
    }
    {
        TComando q(FPrincipal, kSqlProdutoPorReferencia, "LerCodigoProduto");
        q.executar({codigo});
        if (q.proxima()) {
            return q.registro();
        }
    }
    const std::optional<int> numero = ComoCodigo(codigo);
    if (!numero) {
        return std::nullopt;
    }
    return ProdutoPorCodigo(*numero);
}

std::optional<QSqlRecord> TEntradaItem::ProdutoPorCodigo(int codigo) const
{
    TComando q(FPrincipal, kSqlProdutoPorCodigo, "LerCodigoProduto");
    q.executar({codigo});
    if (!q.proxima()) {
        return std::nullopt;
    }
    return q.registro();
}

TProdutoQuantidade TEntradaItem::DadosQuantidade(const QSqlRecord& produto)
{
    TProdutoQuantidade dados;
    dados.Descricao = texto(produto.value("DESCRICAO"));
    // The prices the item is sold at, so the window shows the one the row will hold.
    const TPrecosProduto precos = PrecosDeVenda(produto, FConfiguracao.CFOP);
    dados.Preco = precos.Venda;
    dados.Promocao = precos.Promocao;
    dados.CasasPreco = ItemCombustivel(CfopDoItem(produto, FConfiguracao.CFOP)) ? 3 : 2;

    const int idProduto = inteiro(produto.value("CODIGO"));
    std::optional<Money> naVenda = FTela.QuantidadeNaVenda(idProduto);
    if (!naVenda) {
        TComando q(FPrincipal,
                   "SELECT COALESCE(SUM(QUANTIDADE),0) FROM VENDAS_ITENS WHERE CODIGO=? AND IDPRODUTO=?",
                   "InformarQuantidade");
        q.executar({FTela.CodigoVenda(), idProduto});
        naVenda = q.proxima() ? dinheiro(q.valor(0)) : Money();
    }
    dados.Saldo = dinheiro(produto.value("ESTOQUESALDO")) - *naVenda;

    dados.EstoqueNegativo = EstoqueNegativo();
    return dados;
}

QString TEntradaItem::EstoqueNegativo()
{
    // A shop setting: read once per sale.
    TLidosDaVenda& lidos = LidosDaVenda();
    if (!lidos.EstoqueNegativo) {
        TComando p(FPrincipal, kSqlEstoqueNegativo, "InformarQuantidade");
        p.executar({});
        lidos.EstoqueNegativo = p.proxima() ? texto(p.valor(0)).trimmed() : QString();
    }
    return *lidos.EstoqueNegativo;
}

void TEntradaItem::PrepararVenda()
{
    if (!FTela.VendaIniciada()) {
        return;
    }
    try {
        TransacaoLocal transacao(FPrincipal);
        EstoqueNegativo();
        for (const char* sql : {kSqlProdutoPorBarras, kSqlProdutoPorReferencia, kSqlProdutoPorCodigo}) {
            QSqlQuery q(FPrincipal);
            preparar(q, sql, "LerCodigoProduto");
        }
        TVendas::PrepararInsercaoItem(FPrincipal);
        transacao.confirmar("PrepararVenda");
        // A screen that keeps the rows has the entry run in a direct
        // transaction: its statements are prepared and kept now.
        if (FTela.ItensLidos()) {
            prepararComandosDiretos(FPrincipal,
                                    {kSqlProdutoPorBarras, kSqlProdutoPorReferencia, kSqlProdutoPorCodigo,
                                     kSqlSituacaoFiscal},
                                    "PrepararVenda");
        }
    } catch (const EBancoDados&) {
        // Only a head start: the first item reads and prepares all of it
        // again and reports the database's error itself.
    }
}

TEntradaItem::TLidosDaVenda& TEntradaItem::LidosDaVenda()
{
    const int venda = FTela.CodigoVenda();
    if (FLidos.Venda != venda) {
        FLidos.Venda = venda;
        FLidos.EstoqueNegativo.reset();
        FLidos.UltimoItem = 0;
        FLidos.Aliquotas.Limpar();
    }
    return FLidos;
}

// --- the open sale's items --------------------------------------------------

std::optional<TEntradaItem::TItem> TEntradaItem::Item(int item) const
{
    if (item <= 0) {
        return std::nullopt;
    }
    if (const std::vector<QSqlRecord>* linhas = FTela.ItensLidos()) {
        // The current item is mostly the last one: searched from the end.
        for (auto linha = linhas->rbegin(); linha != linhas->rend(); ++linha) {
            if (inteiro(linha->value("ITEM")) != item) {
                continue;
            }
            TItem i;
            i.Item = item;
            i.CodigoBarra = texto(linha->value("CODIGOBARRA"));
            i.Descricao = texto(linha->value("DESCRICAO"));
            i.Balanca = texto(linha->value("BALANCA"));
            i.Quantidade = dinheiro(linha->value("QUANTIDADE"));
            i.VlrUnit = dinheiro(linha->value("VLR_UNIT"));
            i.VlrTotal = dinheiro(linha->value("VLR_TOTAL"));
            i.Desconto = dinheiro(linha->value("DESCONTO"));
            if (!linha->value("IDPRODUTO").isNull()) {
                i.IdProduto = inteiro(linha->value("IDPRODUTO"));
            }
            return i;
        }
        return std::nullopt;
    }
    TComando q(FPrincipal,
               "SELECT ITEM, CODIGOBARRA, DESCRICAO, BALANCA, QUANTIDADE, VLR_UNIT, VLR_TOTAL, DESCONTO, "
               "IDPRODUTO FROM VENDAS_ITENS WHERE CODIGO=? AND ITEM=?",
               "ItemVenda");
    q.executar({FTela.CodigoVenda(), item});
    if (!q.proxima()) {
        return std::nullopt;
    }
    TItem i;
    i.Item = inteiro(q.valor(0));
    i.CodigoBarra = texto(q.valor(1));
    i.Descricao = texto(q.valor(2));
    i.Balanca = texto(q.valor(3));
    i.Quantidade = dinheiro(q.valor(4));
    i.VlrUnit = dinheiro(q.valor(5));
    i.VlrTotal = dinheiro(q.valor(6));
    i.Desconto = dinheiro(q.valor(7));
    if (!q.valor(8).isNull()) {
        i.IdProduto = inteiro(q.valor(8));
    }
    return i;
}

int TEntradaItem::UltimoItem()
{
    // Items are added at the end: the search starts at the highest number
    // seen in this sale and reads only the rows of the key from there on.
    // When none is left there (items removed since), it reads them all.
    TLidosDaVenda& lidos = LidosDaVenda();
    if (const std::vector<QSqlRecord>* linhas = FTela.ItensLidos()) {
        lidos.UltimoItem = linhas->empty() ? 0 : inteiro(linhas->back().value("ITEM"));
        return lidos.UltimoItem;
    }
    TComando q(FPrincipal, "SELECT MAX(ITEM) FROM VENDAS_ITENS WHERE CODIGO=? AND ITEM>=?",
               "InserirItemVenda");
    for (int desde = lidos.UltimoItem;; desde = 0) {
        q.executar({FTela.CodigoVenda(), desde});
        const QVariant maior = q.proxima() ? q.valor(0) : QVariant();
        if (!maior.isNull() || desde == 0) {
            lidos.UltimoItem = inteiro(maior);
            return lidos.UltimoItem;
        }
    }
}

bool TEntradaItem::DocumentoImpede()
{
    const int venda = FTela.CodigoVenda();
    if (venda <= 0)
        return false;
    TComando q(FPrincipal, kSqlSituacaoFiscal, "LerCodigoProduto");
    q.executar({venda});
    if (!q.proxima())
        return false;
    const TSituacaoFiscal situacao = TSituacaoFiscal::De(q.registro());
    if (!situacao.Congelada())
        return false;
    FDialogos.MostrarMensagem(situacao.RecusaAlteracao(), QStringLiteral("Atenção"), false);
    return true;
}

bool TEntradaItem::TemItens() const
{
    return FTela.VendaIniciada() && FTela.ItemAtual() > 0;
}

void TEntradaItem::VerificarItemPesado()
{
    VerificarPesado(Item(FTela.ItemAtual()));
}

void TEntradaItem::VerificarPesado(const std::optional<TItem>& item)
{
    if (!item || !Pesado(item->Balanca) || item->Quantidade.units() > 0) {
        return;
    }
    FTela.MostrarInformacao(QString::fromUtf8(kAguardandoBalanca));
    FTela.MostrarInstrucao(QString::fromUtf8(kColoqueNaBalanca));
    FDialogos.MostrarMensagem(QStringLiteral("Produto [") + item->Descricao +
                                  QStringLiteral("] ainda não foi pesado na balança"),
                              QStringLiteral("Balança"), true);
    Abort();
}

void TEntradaItem::RemoverItem(const TItem& item)
{
    TVendas vendas(FPrincipal, FConfiguracao.TerminalPDV, FConfiguracao.CFOP);
    vendas.ExcluirItemVenda(FTela.CodigoVenda(), item.Item);
    vendas.RenumerarItensVenda(FTela.CodigoVenda());
    FTela.TabelaItemFecharAbrir();
    FTela.CalcularVenda();
    FTela.MostrarInformacao(QString());
    FTela.MostrarInstrucao(QString());
    VerificarItemPesado();
}

// --- keys of the code field -------------------------------------------------

void TEntradaItem::MultiplicarQuantidade()
{
    const QString texto = FTela.Codigo().trimmed();
    if (texto.size() < 7) {
        FEditQtde = texto;
        FTela.DefinirCodigo(QString());
    } else {
        FDialogos.MostrarMensagem(QStringLiteral("Quantidade inválida."), QStringLiteral("Atenção"), false);
    }
}

void TEntradaItem::LimparCampo()
{
    FTela.DefinirCodigo(QString());
    FEditQtde = QStringLiteral("1");
    FTela.MostrarInstrucao(QString());
}

void TEntradaItem::PesquisarProduto(const QString& textoInicial)
{
    const std::optional<int> codigo = FDialogos.PesquisarProduto(textoInicial);
    FTela.DefinirCodigo(QString());
    if (!codigo) {
        return;
    }
    if (!FTela.VendaIniciada()) {
        FDialogos.MostrarMensagem(QStringLiteral("Inicie uma nova venda, pressionando F3"),
                                  QStringLiteral("Atenção"), false);
        return;
    }
    LerCodigo(QString::number(*codigo), *codigo);
}

void TEntradaItem::Repesar()
{
    FLeituraPeso = false;
    if (!TemItens() || DocumentoImpede()) {
        return;
    }
    const std::optional<TItem> item = Item(FTela.ItemAtual());
    if (!item) {
        return;
    }
    if (!Pesado(item->Balanca)) {
        FDialogos.MostrarMensagem(QStringLiteral("Peso não se aplica a esse produto."),
                                  QStringLiteral("Balança"), true);
        return;
    }
    FTela.ConfigurarBalanca();

    // The flag stays set while the item is read again with its weight, so
    // the read keeps that weight; it is cleared in every case afterwards.
    struct FimLeitura {
        bool& leitura;
        ~FimLeitura() { leitura = false; }
    } fim{FLeituraPeso};

    if (FBalanca.Modelo() == TZURoBALModelo::balNenhum) {
        FLeituraPeso = true;
        const Money peso = InformarPesoManual();
        if (peso.units() > 0) {
            UsarPeso(*item, peso);
        }
        return;
    }

    const auto desligar = [this] {
        FBalanca.Desativar();
        FBalanca.SetMonitorarBalanca(false);
    };
    double leitura = 0;
    try {
        FBalanca.SetMonitorarBalanca(true);
        FBalanca.Ativar();
        FLeituraPeso = true;
        FTela.MostrarInformacao(QString::fromUtf8(kAguardandoBalanca));
        leitura = FBalanca.LePeso(FTempoLeituraBalanca);
    } catch (...) {
        try {
            desligar();
        } catch (...) {
            // the reading's own error is the one to show
        }
        throw;
    }
    desligar();

    if (leitura > 0) {
        UsarPeso(*item, Money::FromDouble(leitura));
        return;
    }
    const QString mensagem = MensagemLeitura(leitura);
    if (!mensagem.isEmpty()) {
        FDialogos.MostrarMensagem(mensagem, QStringLiteral("Balança"), true);
    }
}

void TEntradaItem::UsarPeso(const TItem& item, Money peso)
{
    const std::optional<int> idProduto = item.IdProduto;
    const QString codigo = item.CodigoBarra.trimmed().isEmpty() && idProduto ? QString::number(*idProduto)
                                                                             : item.CodigoBarra.trimmed();
    FTela.DefinirCodigo(QString());
    FEditQtde = TextoPeso(peso);
    LerCodigo(codigo, idProduto, &item);
    FTela.MostrarInformacao(QString());
    FTela.MostrarInstrucao(QString());
}

Money TEntradaItem::InformarPesoManual()
{
    if (!TemItens()) {
        return Money();
    }
    const std::optional<QString> texto = FDialogos.InformarPesoManual();
    return texto ? LerPesoManual(*texto) : Money();
}

// --- item actions -------------------------------------------------------------

void TEntradaItem::CancelarItem()
{
    if (!TemItens() || DocumentoImpede()) {
        return;
    }
    if (FTela.PagamentoIniciado()) {
        FDialogos.MostrarMensagem(
            QStringLiteral("Pagamento já foi iniciado. Exclua todos pagamentos realizados antes de cancelar "
                           "item.\r\n\r\nDica: pressione F5 para abrir tela de pagamentos."),
            QStringLiteral("Atenção"), false);
        return;
    }
    const std::optional<QString> numero = FDialogos.InformarNumeroItem([this](int n) {
        const std::optional<TItem> item = Item(n);
        return item ? item->Descricao : QString();
    });
    if (!numero) {
        return;
    }
    const int n = ComoCodigo(numero->trimmed()).value_or(0);
    if (n == 0) {
        return;
    }
    const std::optional<TItem> item = Item(n);
    if (!item) {
        return;
    }
    if (FDialogos.ConfirmarAviso(QStringLiteral("Cancelar o Item :") + item->CodigoBarra +
                                 QStringLiteral(" / ") + item->Descricao)) {
        RemoverItem(*item);
    }
}

void TEntradaItem::DescontoItem()
{
    if (!TemItens() || DocumentoImpede()) {
        return;
    }
    const auto limparLinhas = [this] {
        FTela.MostrarInformacao(QString());
        FTela.MostrarInstrucao(QString());
    };
    if (FTela.PagamentoIniciado()) {
        FDialogos.MostrarMensagem(QStringLiteral("Pagamento já foi iniciado. Desconto não é mais permitido."),
                                  QStringLiteral("Atenção"), false);
        limparLinhas();
        return;
    }
    const std::optional<TItem> item = Item(FTela.ItemAtual());
    if (!item) {
        limparLinhas();
        return;
    }
    // The discount applies to quantity x unit price; the window works on that base.
    const Money base = item->Quantidade.MultiplyBy(item->VlrUnit);
    const std::optional<TDescontoInformado> desconto = FDialogos.InformarDesconto(item->Desconto, base);
    // Confirmed on the item's own percentage with no amount typed: the item
    // keeps its discount, which may be an amount given earlier (applying its
    // percentage again would turn 333,33 into 333,50). Without a percentage
    // the confirmation applies as before.
    const bool comoEstava = desconto && !desconto->Valor && item->Desconto > Money() &&
                            desconto->Percentual.RoundTo(2) == item->Desconto;
    if (desconto && !comoEstava) {
        TVendas vendas(FPrincipal, FConfiguracao.TerminalPDV, FConfiguracao.CFOP);
        vendas.ItensEmCFe(FTela.DocumentoCFe());
        vendas.AtualizarItemVenda(FTela.CodigoVenda(), item->Item, desconto->Percentual.RoundTo(2),
                                  desconto->Valor);
        FTela.TabelaItemFecharAbrir();
        FTela.CalcularVenda();
    }
    limparLinhas();
}

void TEntradaItem::BuscarNaVenda()
{
    if (!TemItens()) {
        return;
    }
    const std::optional<QString> resposta = FDialogos.PerguntarDescricao();
    if (!resposta) {
        return;
    }
    FTela.ExibirItem(QString(), QString(), QString());
    const QString procurado = resposta->toUpper();

    QSqlQuery q(aberta(FPrincipal));
    preparar(q,
             "SELECT ITEM, DESCRICAO, QUANTIDADE, VLR_UNIT, VLR_DESCONTO, CFOP FROM VENDAS_ITENS "
             "WHERE CODIGO=:ID ORDER BY ITEM, STATUS",
             "BuscarNaVenda");
    q.bindValue(":ID", FTela.CodigoVenda());
    executar(q, "BuscarNaVenda");
    while (q.next()) {
        if (texto(q.value("DESCRICAO")).toUpper().startsWith(procurado)) {
            FTela.SelecionarItem(inteiro(q.value("ITEM")));
            // The item as the grid shows it and the sale charges it.
            const TValorItemDocumento valor = ValorItemDocumento(
                dinheiro(q.value("QUANTIDADE")), dinheiro(q.value("VLR_UNIT")),
                dinheiro(q.value("VLR_DESCONTO")), inteiro(q.value("CFOP")), FTela.DocumentoCFe());
            FTela.ExibirItem(Formatar(dinheiro(q.value("QUANTIDADE")), "#0.000"),
                             QString::fromStdString(TextoPreco(valor.Preco)),
                             Formatar(valor.Liquido(), "###,##0.00"));
            return;
        }
    }
    FDialogos.MostrarMensagem(QStringLiteral("Produto não Encontrado"), QStringLiteral("Atenção"), false);
}

void TEntradaItem::AlterarItem()
{
    if (!TemItens() || DocumentoImpede()) {
        return;
    }
    const int item = FTela.ItemAtual();
    TAlteraItem alteracao(FPrincipal, FTela.CodigoVenda(), item, FTela.DocumentoCFe());
    if (FDialogos.AlterarItem(alteracao)) {
        // The item's value under its new CFOP (the SAT truncates a fuel item's) is the sale's.
        FTela.TabelaItemFecharAbrir();
        FTela.CalcularVenda();
        FTela.SelecionarItem(item);
    }
}
