/*
 * Connects the sale screen's order actions to the classes that carry them out. For an order of the
 * main database it wraps the search dialog and the message functions in a TTelaPedido and runs a
 * TPedidoVenda on it; for pre-sales it opens a modal window over the other database. The search
 * dialog is built once and reused, while the adapter, the importer and the window live for a
 * single call.
 */
#include "ServicosPedidos.h"

#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "FImportaPedido.h"
#include "FPergunta.h"
#include "PedidoVenda.h"
#include "PersistenciaSql.h"
#include "PreVendas.h"
#include "TIDBEdit.h"

namespace
{

// The order search as the sale screen shows it, the question and messages.
class TTelaPedido : public ITelaPedido
{
  public:
    TTelaPedido(TIDBEditDialog& procurar, TContextoPrincipal& contexto)
        : FProcurar(procurar), FContexto(contexto)
    {
    }

    std::optional<TPedidoEscolhido> PedidoProcurar() override
    {
        // The connections are closed after every sale and reopened on demand.
        FProcurar.SetConnection(persistencia::aberta(FContexto.ConexaoPrincipal()));
        if (!FProcurar.Execute())
            return std::nullopt;
        TPedidoEscolhido p;
        // The fallback 0 is the code that TPedidoVenda::ImportarPedido takes as no order chosen.
        p.Codigo = int(FProcurar.ResultFieldAsInteger(QStringLiteral("CODIGO"), 0));
        p.Data = FProcurar.ResultFieldAsString(QStringLiteral("DATA"), QString());
        p.DataEntrega = FProcurar.ResultFieldAsString(QStringLiteral("DATA_ENTREGA"), QString());
        p.Cliente = FProcurar.ResultFieldAsString(QStringLiteral("CLIENTE_NOME"), QString());
        p.ValorTotal = FProcurar.ResultFieldAsFloat(QStringLiteral("VLR_TOTAL"), 0.0);
        return p;
    }
    bool Confirmar(const QString& mensagem, const QString& titulo) override
    {
        return ::Confirmar(mensagem, true, titulo, true);
    }
    // The leading :: in the call is essential: without it the name would find this same member,
    // with the same three arguments, and recurse without end.
    void MostrarMensagem(const QString& mensagem, const QString& titulo, bool erro) override
    {
        ::MostrarMensagem(mensagem, titulo, erro);
    }

  private:
    TIDBEditDialog& FProcurar;
    TContextoPrincipal& FContexto;
};

// Builds one column description for the search dialog. Passing false for pesquisa, as for the
// totals and the status, turns the field's Search flag off.
TEstSearchDialogField Campo(const char* nome, const char* rotulo, TEstFieldType tipo, bool pesquisa = true)
{
    TEstSearchDialogField f;
    f.FieldName = QString::fromUtf8(nome);
    f.DisplayLabel = QString::fromUtf8(rotulo);
    f.FieldType = tipo;
    f.Search = pesquisa;
    return f;
}

} // namespace

TServicosPedidos::TServicosPedidos(TContextoPrincipal& contexto, std::function<void()> novaVenda,
                                   std::unique_ptr<IServicosVenda> demais)
    : FContexto(contexto), FNovaVenda(std::move(novaVenda)), FDemais(std::move(demais))
{
}

TServicosPedidos::~TServicosPedidos()
{
    // The dialog may already be gone, since its parent widget deletes it too. The QPointer is then
    // null and delete does nothing; otherwise deleting it here also removes it from its parent.
    delete FPedidoProcurar.data();
}

TIDBEditDialog* TServicosPedidos::PedidoProcurar(QWidget* pai)
{
    // A later call with another pai still gets the first dialog, with its first owner. Once that
    // owner is destroyed the QPointer is null and the next call builds a new one.
    if (FPedidoProcurar)
        return FPedidoProcurar;
    auto* e = new TIDBEditDialog(pai);
    e->setObjectName(QStringLiteral("PedidoProcurar"));
    e->hide();
    e->DialogCaption = QStringLiteral("Pesquisa");
    e->DialogWidth = 965;
    // %WHERE% is not SQL: the dialog has to replace it with the search conditions before the query
    // runs. The view must supply the columns listed below, which TTelaPedido reads back by name.
    e->SearchQuery = {
        QStringLiteral("SELECT * FROM VIEW_PEDIDOSVENDAS WHERE EMPRESA=1 /*sempre empresa 1*/ AND "
                       "STATUS = 'NAO' AND %WHERE% ORDER BY DATA DESC")};
    TEstSearchDialogField codigo = Campo("CODIGO", "PEDIDO:", TEstFieldType::eftInteger);
    TEstSearchDialogField cliente = Campo("CLIENTE_NOME", "CLIENTE:", TEstFieldType::eftString);
    // A customer is found by any part of the name, so "MAR" also finds "CASA DO MAR".
    cliente.DefaultComparison = TEstSearchComparison::scContains;
    cliente.SearchCase = TEstSearchCase::scUpper;
    TEstSearchDialogField quantidade = Campo("QTDE_TOTAL", "QTDE TOTAL:", TEstFieldType::eftFloat, false);
    quantidade.DisplayFormat = QStringLiteral("###,##0");
    TEstSearchDialogField valor = Campo("VLR_TOTAL", "VALOR TOTAL:", TEstFieldType::eftFloat, false);
    valor.DisplayFormat = QStringLiteral("###,##0.00");
    e->SearchDialogFieldList = {codigo,
                                cliente,
                                Campo("DATA", "DATA:", TEstFieldType::eftDate),
                                Campo("DATA_ENTREGA", "DATA ENTREGA:", TEstFieldType::eftDate),
                                quantidade,
                                valor,
                                Campo("STATUS", "FATURADO:", TEstFieldType::eftString, false)};
    e->CompareFormatDate = QStringLiteral("DDMMYYYY");
    e->CompareFormatDateTime = QStringLiteral("DDMMYYYY");
    FPedidoProcurar = e;
    return e;
}

void TServicosPedidos::ImportarPedido(TVendaAtual& venda, QWidget* pai)
{
    // tela is a named local because TPedidoVenda keeps only a reference to it and must not outlive
    // it.
    TTelaPedido tela(*PedidoProcurar(pai), FContexto);
    TPedidoVenda(FContexto, venda, tela).ImportarPedido();
}

void TServicosPedidos::ImportacaoPedidos(TVendaAtual& venda, QWidget* pai)
{
    TPreVendas preVendas(FContexto.Conexoes().DBoutro());
    if (!preVendas.Conectado()) {
        ::MostrarMensagem(QString::fromUtf8(kSemImportacao), QString::fromUtf8(TImportacaoPreVenda::kTitulo));
        return;
    }
    // exec() blocks until the window closes, so the local preVendas stays alive for as long as the
    // window uses it.
    TFrmImportaPedido janela(FContexto, venda, preVendas, FNovaVenda, pai);
    janela.exec();
}

void TServicosPedidos::ConsultarVendas(int vendedorId, QWidget* pai)
{
    // FDemais is used without a check, so the constructor must be given a non-null object; its
    // default argument supplies one.
    FDemais->ConsultarVendas(vendedorId, pai);
}
