/*
 * Builds the sale and the cancellation receipts as band reports and fills them from one document.
 * The constructor creates the bands and controls of both, by name; Definir then supplies the
 * document, and the engine calls the before-print handlers, which look the controls up by those
 * names and set text and visibility. Record callbacks move FNumItem and FNumPagto, and the item
 * and payment handlers read the record these point at. A name changed where a control is built
 * must also change in the handlers.
 */
#include "ZURoNFeDANFCeFortesFr.h"

#include <algorithm>

#include "DFeReportFortes.h"
#include "FormatosRecibo.h"
#include "ZURoDFeUtil.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoValidador.h"

using namespace relatorio;

namespace nfe
{

namespace
{

constexpr const char* kCRLF = "\r\n";
// The QR code's module, pixels.
constexpr int kModuloQRCode = 4;
// Boxes of the QR code, below the key and beside the consumer texts.
constexpr double kAlturaQRCode = 150;
constexpr double kLadoQRCodeLateral = 120;
// The smallest size the consultation address shrinks to.
constexpr int kTamanhoMinimoURL = 5;
// Beyond this many characters an item's description stops growing to fill its line.
constexpr int kMaximoDescricao = 500;

using recibo::DataHora;
using recibo::Dinheiro;

// A semicolon in the document's free text stands for a line break: "a;b" becomes two lines.
std::string PontoEVirgulaEmLinhas(const std::string& texto)
{
    return FastReplace(texto, ";", "\r");
}

// Empty parts are dropped together with their separator: "Rua A", "" and "Centro" joined with a
// blank give "Rua A Centro". A part made of blanks is not empty and stays, so callers trim first
// where that matters.
std::string Juntar(const std::vector<std::string>& partes, const std::string& separador)
{
    std::string r;
    for (const std::string& p : partes) {
        if (p.empty())
            continue;
        if (!r.empty())
            r += separador;
        r += p;
    }
    return r;
}

// Adds a memo to a band or panel, centred, 9 points and not bold unless told otherwise. A fixed
// caption is passed as the text; one left empty waits for a before-print handler.
TMemo& Memo(TContainer& pai, const char* nome, TAlinhamento alinhamento = TAlinhamento::taCentro,
            int tamanho = 9, bool negrito = false, const std::string& texto = {})
{
    auto& m = pai.Novo<TMemo>(nome);
    m.Ancora = TAncora::alTopo;
    m.Alinhamento = alinhamento;
    m.Fonte.Tamanho = tamanho;
    m.Fonte.Negrito = negrito;
    m.Texto = texto;
    return m;
}

// A row: a title on the left and a value on the right, in a panel of its own.
TPainel& Linha(TContainer& pai, const std::string& painel, const char* nomeTitulo, const std::string& titulo,
               const char* nomeValor, bool negrito = false)
{
    // The panel is what makes the row a unit: a handler hides title and value together through it,
    // as rlbDescItemBeforePrint does with pDescValLiq.
    auto& p = pai.Novo<TPainel>(painel);
    p.Ancora = TAncora::alTopo;
    auto& t = p.Novo<TRotulo>(nomeTitulo);
    t.Texto = titulo;
    t.Fonte.Negrito = negrito;
    auto& v = p.Novo<TRotulo>(nomeValor);
    v.Alinhamento = TAlinhamento::taDireita;
    v.Fonte.Negrito = negrito;
    return p;
}

// A QR code's image across the band, the code centred and scaled into it.
void ImagemQRCode(TContainer& pai, const char* nome)
{
    auto& img = pai.Novo<TImagem>(nome);
    img.Ancora = TAncora::alTopo;
    img.Altura = kAlturaQRCode;
    img.Proporcional = true;
    img.Centralizar = true;
}

// The end of a report: the Sistema label (bold italic, right-justified) and the final blank space.
void Rodape(TContainer& pai, const char* sistema, const char* espacoFinal)
{
    auto& lSistema = pai.Novo<TRotulo>(sistema);
    lSistema.Ancora = TAncora::alTopo;
    lSistema.Alinhamento = TAlinhamento::taDireita;
    lSistema.Fonte = TFonte{"Arial", 8, true, true};
    auto& gapFinal = pai.Novo<TPainel>(espacoFinal);
    gapFinal.Ancora = TAncora::alTopo;
    // The panel has no contents, so adjusting itself to them would lose the height that the
    // report's before-print handler gives it from EspacoFinal.
    gapFinal.AutoAjustar = false;
}

// The consumer's document: the foreign id after its label, "CPF: " or "CNPJ: " and the formatted
// number (CPF for a trimmed number shorter than 12 characters); empty without any.
std::string DocumentoConsumidor(const TDest& dest, const std::string& rotuloEstrangeiro)
{
    // A foreign id wins even when a CPF or CNPJ is filled in too.
    if (!dest.idEstrangeiro.empty())
        return rotuloEstrangeiro + dest.idEstrangeiro;
    const std::string documento = TrimText(dest.CNPJCPF);
    if (documento.empty())
        return {};
    // A CPF has 11 digits and a CNPJ 14, so 12 parts the two. The number is trimmed before it is
    // measured because padding would turn a CPF into a CNPJ.
    return TextLength(documento) < 12 ? "CPF: " + FormatCPF(documento) : "CNPJ: " + FormatCNPJ(documento);
}

// Sistema followed by 8 blanks, when there is one, into the label (else it keeps its caption).
void PreencherSistema(TRotulo& rotulo, const std::string& sistema)
{
    if (!sistema.empty())
        rotulo.Texto = sistema + std::string(8, ' ');
}

// The formatted access key, or, for a document the authority never received, the warning in red.
void MostrarChave(TMemo& memo, const TNFe& nfe, bool naoEnviada)
{
    // KeepDigits removes the letters in front of the key, leaving the digits to be formatted. The
    // colour is set in both cases, so the memo does not depend on what it held before.
    memo.Texto = naoEnviada ? "NFC-E NÃO ENVIADA PARA SEFAZ" : FormatAccessKey(KeepDigits(nfe.infNFe.ID));
    memo.Fonte.Cor = naoEnviada ? 0xFF0000 : 0x000000;
}

// Shows the memo with the text, or hides it when the text is blank.
void MostrarSeHouver(TControleTexto& controle, const std::string& texto)
{
    controle.Texto = texto;
    // Only the test trims; the text itself is shown with the blanks it came with.
    controle.Visivel = !TrimText(texto).empty();
}

} // namespace

// The component is kept by reference and must outlive the form. The handlers created here capture
// this form's address, so a copied or moved form would still call back into the first one. No
// document is known yet, hence only fixed captions are set while building.
TZURoNFeDANFCeFortesFr::TZURoNFeDANFCeFortesFr(TZURoNFeDANFCeFortes& ADANFCe)
    : rlVenda("rlVenda"), rlCancelamento("rlCancelamento"), FDANFCe(ADANFCe)
{
    MontarVenda();
    MontarCancelamento();
}

// Keeps the address of the document, not a copy, so the document must stay alive and unchanged
// until the report has run. A component set not to print items gives the summary even when the
// full receipt was asked for.
void TZURoNFeDANFCeFortesFr::Definir(const TNFe& ANFe, bool AResumido, TZURoNFeDANFCeFiltro AFiltro)
{
    FpNFe = &ANFe;
    FResumido = AResumido || !FDANFCe.ImprimeItens();
    FFiltro = AFiltro;
}

void TZURoNFeDANFCeFortesFr::Escalar(double fator)
{
    // Both reports are scaled because the form does not know at this point which of them will
    // print.
    rlVenda.Escalar(fator);
    rlCancelamento.Escalar(fator);
}

template <class T> T& TZURoNFeDANFCeFortesFr::Controle(TRelatorio& ARelatorio, const std::string& ANome)
{
    // The cast gives null both for a name that was not found and for a control of another type, so
    // either mistake raises here, with the name in the message, instead of handing out a bad
    // reference. It shows up only when the lookup runs.
    T* c = dynamic_cast<T*>(ARelatorio.ProcurarControle(ANome));
    if (!c)
        throw EZURoException("Controle " + ANome + " não encontrado em " + ARelatorio.Nome);
    return *c;
}

// --- The sale report --------------------------------------------------------------------------

void TZURoNFeDANFCeFortesFr::MontarVenda()
{
    TRelatorio& r = rlVenda;
    // These sizes are starting values: Imprimir replaces the width, the margins and the paper
    // width from the settings. The paper height of 400 is not replaced there.
    r.Largura = 302;
    r.PapelLargura = 80;
    r.PapelAltura = 400;
    r.MargemEsquerda = 1;
    r.MargemSuperior = 2;
    r.MargemDireita = 1;
    r.MargemInferior = 20;
    r.AntesImprimir = [this](TRelatorio& rl, bool& p) { rlVendaBeforePrint(rl, p); };
    // Turns a member function into the callback type a band expects, bound to this form, so that
    // each band below names its handler in one line.
    const auto handler = [this](void (TZURoNFeDANFCeFortesFr::*h)(TBanda&, bool&)) {
        return [this, h](TBanda& b, bool& p) { (this->*h)(b, p); };
    };

    // Header: issuer, title, contingency message, item legend.
    TSubDetalhe& cabecalho = r.NovoSubDetalhe("rlbsCabecalho");
    TBanda& cliche = cabecalho.NovaBanda("rlbDadosCliche");
    // The logo and the issuer's texts have panels of their own because rlVendaBeforePrint
    // re-anchors the two, side by side or one above the other.
    auto& pLogo = cliche.Novo<TPainel>("pLogo");
    pLogo.Ancora = TAncora::alTopo;
    auto& imgLogo = pLogo.Novo<TImagem>("imgLogo");
    imgLogo.Proporcional = true;
    imgLogo.Centralizar = true;
    auto& pCliche = cliche.Novo<TPainel>("pCliche");
    pCliche.Ancora = TAncora::alTopo;
    Memo(pCliche, "lNomeFantasia", TAlinhamento::taCentro, 12, true);
    Memo(pCliche, "lRazaoSocial");
    Memo(pCliche, "lEndereco");
    Memo(cabecalho.NovaBanda("rlbMsgDANFe"), "lMsgDANFCe", TAlinhamento::taCentro, 7, true,
         "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA");
    TBanda& contingencia = cabecalho.NovaBanda("rlbMsgContingencia");
    Memo(contingencia, "lMsgContingencia", TAlinhamento::taCentro, 9, true);
    contingencia.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbMsgContingenciaBeforePrint);
    TBanda& legenda = cabecalho.NovaBanda("rlbLegenda");
    auto& lLegendaItens = legenda.Novo<TRotulo>("lLegendaItens");
    lLegendaItens.Ancora = TAncora::alTopo;
    lLegendaItens.Alinhamento = TAlinhamento::taDireita;
    lLegendaItens.Fonte.Negrito = true;
    legenda.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbLegendaBeforePrint);

    // Items.
    TSubDetalhe& itens = r.NovoSubDetalhe("rlsbDetItem");
    // The engine asks for records through this callback; it moves the item index that the four
    // item bands read.
    itens.AoBuscarRegistro = [this](int n, bool& fim) { rlsbDetItemDataRecord(n, fim); };
    TBanda& detItem = itens.NovaBanda("rlbDetItem");
    Memo(detItem, "mLinhaItem", TAlinhamento::taEsquerda);
    auto& pLinhaTotalItem = detItem.Novo<TPainel>("pLinhaTotalItem");
    pLinhaTotalItem.Ancora = TAncora::alTopo;
    auto& lTotalItem = pLinhaTotalItem.Novo<TRotulo>("lTotalItem");
    // The total keeps a fixed 70 pixels at the right and the memo takes what is left, so totals
    // line up whatever the length of the quantity text.
    lTotalItem.Ancora = TAncora::alDireita;
    lTotalItem.Largura = 70;
    lTotalItem.Alinhamento = TAlinhamento::taDireita;
    auto& mLinhaTotalItem = pLinhaTotalItem.Novo<TMemo>("mLinhaTotalItem");
    mLinhaTotalItem.Ancora = TAncora::alCliente;
    detItem.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbDetItemBeforePrint);
    TBanda& descItem = itens.NovaBanda("rlbDescItem");
    // Discount, freight and surcharge each have a band in the item block, so their handlers decide
    // again for each item whether the band prints. Each carries a net value row, of which the
    // handlers leave one showing, in the last of the bands that apply.
    Linha(descItem, "pDescItem", "lTitDesconto", "Desconto", "lDesconto");
    Linha(descItem, "pDescValLiq", "lTitDescValLiq", "Valor Líquido", "lDescValLiq");
    descItem.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbDescItemBeforePrint);
    TBanda& freteItem = itens.NovaBanda("rlbFreteItem");
    Linha(freteItem, "pFreteItem", "lTitFrete", "Frete", "lFreteItem");
    Linha(freteItem, "pFreteItemValLiq", "lTitFreteValLiq", "Valor Líquido", "lFreteItemValLiq");
    freteItem.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbFreteItemBeforePrint);
    TBanda& outroItem = itens.NovaBanda("rlbOutroItem");
    Linha(outroItem, "pOutroItem", "lTitOutro", "Acréscimo", "lOutro");
    Linha(outroItem, "pOutroValLiq", "lTitOutroValLiq", "Valor Líquido", "lOutroValLiq");
    outroItem.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbOutroItemBeforePrint);
    // As a summary band of the item block, the gap comes once after the items and not after each
    // one.
    TBanda& gap = itens.NovaBanda("rlbGap", TTipoBanda::btSumario);
    gap.Altura = 2;
    gap.AutoAjustar = false;
    gap.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbGapBeforePrint);

    // Totals and payments.
    TSubDetalhe& pagamentos = r.NovoSubDetalhe("rlsbPagamentos");
    pagamentos.AoBuscarRegistro = [this](int n, bool& fim) { rlsbPagamentosDataRecord(n, fim); };
    // The totals are header bands of the payment block and the change is its footer, so they frame
    // the payment rows without repeating for each payment.
    TBanda& total = pagamentos.NovaBanda("rlbTotal", TTipoBanda::btCabecalho);
    Linha(total, "pQtdTotalItens", "lTitQtdTotalItens", "QTD. TOTAL DE ITENS", "lQtdTotalItensVal", true);
    Linha(total, "pTotal", "lTitTotal", "VALOR TOTAL R$", "lTotal", true);
    total.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbTotalBeforePrint);
    TBanda& totalDesconto = pagamentos.NovaBanda("rlbTotalDesconto", TTipoBanda::btCabecalho);
    Linha(totalDesconto, "pTotalDesconto", "lTitTotalDesconto", "Descontos R$", "lTotalDesconto");
    // Linha makes title and value bold together or neither, so a row with just the value bold is
    // set afterwards.
    Controle<TRotulo>(rlVenda, "lTotalDesconto").Fonte.Negrito = true;
    totalDesconto.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbTotalDescontoBeforePrint);
    TBanda& totalFrete = pagamentos.NovaBanda("rlbTotalFrete", TTipoBanda::btCabecalho);
    Linha(totalFrete, "pTotalFrete", "lTitTotalFrete", "Frete R$", "lTotalFrete");
    totalFrete.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbTotalFreteBeforePrint);
    TBanda& totalAcrescimo = pagamentos.NovaBanda("rlbTotalAcrescimo", TTipoBanda::btCabecalho);
    Linha(totalAcrescimo, "pTotalAcrescimo", "lTitTotalAcrescimo", "Acréscimos R$", "lTotalAcrescimo");
    totalAcrescimo.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbTotalAcrescimoBeforePrint);
    TBanda& totalAPagar = pagamentos.NovaBanda("rlbTotalAPagar", TTipoBanda::btCabecalho);
    Linha(totalAPagar, "pTotalAPagar", "lTitTotalAPagar", "VALOR A PAGAR R$", "lTotalAPagar", true);
    totalAPagar.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbTotalAPagarBeforePrint);
    TBanda& pagamentoTitulo = pagamentos.NovaBanda("rlbPagamentoTitulo", TTipoBanda::btCabecalho);
    Linha(pagamentoTitulo, "pPagamentoTitulo", "lTitFormaPagamento", "FORMA DE PAGAMENTO", "lTitValorPago",
          true);
    // Linha takes a caption for the title alone; this row is a heading, so its value side needs a
    // fixed text too.
    Controle<TRotulo>(rlVenda, "lTitValorPago").Texto = "Valor Pago";
    TBanda& pagamento = pagamentos.NovaBanda("rlbPagamento");
    Linha(pagamento, "pPagamento", "lMeioPagamento", "", "lPagamento");
    pagamento.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbPagamentoBeforePrint);
    TBanda& troco = pagamentos.NovaBanda("rlbTroco", TTipoBanda::btRodape);
    Linha(troco, "pTroco", "lTitTroco", "Troco R$", "lTroco");
    troco.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbTrocoBeforePrint);

    // Key, consumer and identification, fiscal message, QR code, footer.
    TBanda& chave = r.NovaBanda("rlbChaveDeAcesso", TTipoBanda::btSumario);
    Memo(chave, "lTitConsulteChave", TAlinhamento::taCentro, 9, true);
    Memo(chave, "lURLConsulta", TAlinhamento::taCentro, 13);
    Memo(chave, "lChaveDeAcesso");
    // This band, the consumer band and the fiscal message band share one handler. It fills the
    // controls of all three and the side texts as well, so whichever band comes first prepares the
    // rest, and the later runs write the same values again.
    chave.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbChaveDeAcessoBeforePrint);
    TBanda& consumidor = r.NovaBanda("rlbConsumidor", TTipoBanda::btSumario);
    Memo(consumidor, "lConsumidor", TAlinhamento::taCentro, 9, true);
    Memo(consumidor, "lNomeConsumidor");
    Memo(consumidor, "lEnderecoConsumidor");
    Memo(consumidor, "lNumeroSerie", TAlinhamento::taCentro, 9, true);
    Memo(consumidor, "lProtocolo");
    Memo(consumidor, "lDataAutorizacao");
    Memo(consumidor, "lContingencia", TAlinhamento::taCentro, 9, true);
    consumidor.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbChaveDeAcessoBeforePrint);
    TBanda& mensagemFiscal = r.NovaBanda("rlbMensagemFiscal", TTipoBanda::btSumario);
    Memo(mensagemFiscal, "lCancelada", TAlinhamento::taCentro, 9, true, "NFC-e CANCELADA");
    Memo(mensagemFiscal, "lMensagemFiscal");
    mensagemFiscal.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbChaveDeAcessoBeforePrint);
    // This band has no handler; rlVendaBeforePrint draws the image and decides whether the band
    // shows.
    ImagemQRCode(r.NovaBanda("rlbQRCode", TTipoBanda::btSumario), "imgQRCode");
    TBanda& qrLateral = r.NovaBanda("rlbQRLateral", TTipoBanda::btSumario);
    // The panel and its image are fixed at 120 by 120 pixels and do not follow their contents,
    // which leaves the rest of the band's width to the texts.
    auto& pQRCodeLateral = qrLateral.Novo<TPainel>("pQRCodeLateral");
    pQRCodeLateral.Ancora = TAncora::alEsquerda;
    pQRCodeLateral.Largura = kLadoQRCodeLateral;
    pQRCodeLateral.Altura = kLadoQRCodeLateral;
    pQRCodeLateral.AutoAjustar = false;
    auto& imgQRCodeLateral = pQRCodeLateral.Novo<TImagem>("imgQRCodeLateral");
    imgQRCodeLateral.Largura = kLadoQRCodeLateral;
    imgQRCodeLateral.Altura = kLadoQRCodeLateral;
    imgQRCodeLateral.Proporcional = true;
    imgQRCodeLateral.Centralizar = true;
    auto& pTextosLateral = qrLateral.Novo<TPainel>("pTextosQRLateral");
    pTextosLateral.Ancora = TAncora::alCliente;
    // These mirror the memos used when the QR code stands below, with a 1 added to the name. Both
    // sets always exist, and rlVendaBeforePrint picks one by that suffix, so a new text needs a
    // memo in each.
    for (const char* nome : {"lConsumidor1", "lNomeConsumidor1", "lEnderecoConsumidor1", "lNumeroSerie1",
                             "lProtocolo1", "lDataAutorizacao1", "lMensagemFiscal1", "lContingencia1"})
        Memo(pTextosLateral, nome, TAlinhamento::taEsquerda, 8);
    for (const char* nome : {"lConsumidor1", "lNumeroSerie1", "lContingencia1"})
        Controle<TMemo>(rlVenda, nome).Fonte.Negrito = true;
    qrLateral.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbQRLateralBeforePrint);
    TBanda& rodape = r.NovaBanda("rlbRodape", TTipoBanda::btSumario);
    Memo(rodape, "lObservacoes", TAlinhamento::taEsquerda);
    Memo(rodape, "lTitLei12741");
    Rodape(rodape, "lSistema", "pGapEspacofinalVenda");
    rodape.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbRodapeBeforePrint);
}

// Runs once before the sale report and fills whatever does not depend on the current item or
// payment. It also settles the layout, such as fonts, logo position and which QR code bands show,
// before the bands are measured.
void TZURoNFeDANFCeFortesFr::rlVendaBeforePrint(TRelatorio&, bool&)
{
    const TNFe& nfe = *FpNFe;
    const TZURoNFeDANFCeFortes& d = FDANFCe;
    FNumItem = 0;
    FNumPagto = 0;
    Venda<TPainel>("pGapEspacofinalVenda").Altura = d.EspacoFinal();
    // The list mixes memos and labels, so the lookup uses their common text type.
    // EncaixarDescricao measures with the font set here, so it has to be in place before the first
    // item.
    for (const char* nome : {"mLinhaItem", "mLinhaTotalItem", "lTotalItem", "lTitDesconto", "lDesconto",
                             "lTitDescValLiq", "lDescValLiq", "lTitFrete", "lFreteItem", "lTitFreteValLiq",
                             "lFreteItemValLiq", "lTitOutro", "lOutro", "lTitOutroValLiq", "lOutroValLiq"})
        Venda<TControleTexto>(nome).Fonte = d.FonteLinhaItem();
    // In the one-line layout mLinhaItem already carries the quantity and the total, and this panel
    // would repeat them.
    Venda<TPainel>("pLinhaTotalItem").Visivel = !d.ImprimeEmUmaLinha();

    // Issuer.
    auto& lNomeFantasia = Venda<TMemo>("lNomeFantasia");
    lNomeFantasia.Visivel = d.ImprimeNomeFantasia();
    lNomeFantasia.Texto = nfe.Emit.xFant;
    Venda<TMemo>("lRazaoSocial").Texto = "CNPJ: " + FormatCNPJ(nfe.Emit.CNPJCPF) + " " + nfe.Emit.xNome;
    Venda<TMemo>("lEndereco").Texto = EnderecoEmitente();

    // Logo: beside the issuer's texts, or above them.
    auto& pLogo = Venda<TPainel>("pLogo");
    auto& imgLogo = Venda<TImagem>("imgLogo");
    auto& pCliche = Venda<TPainel>("pCliche");
    // The panel shows only when CarregarLogo reports success, so a receipt without a logo keeps no
    // empty box for it.
    pLogo.Visivel = TDFeReportFortes::CarregarLogo(imgLogo, d.Logo());
    imgLogo.AutoAjustar = d.ExpandeLogoMarca();
    imgLogo.Largura = d.TamanhoLogoWidth();
    imgLogo.Altura = d.TamanhoLogoHeight();
    imgLogo.Topo = 0;
    TAlinhamento alinhamento = TAlinhamento::taCentro;
    // Beside the texts, the logo takes a fixed strip at the left and the issuer's panel fills the
    // remainder, aligned left. Above them, the panel's height starts at 0 and follows the image.
    if (d.ImprimeLogoLateral()) {
        pLogo.Ancora = TAncora::alEsquerda;
        pLogo.Largura = d.TamanhoLogoWidth();
        pLogo.Altura = d.TamanhoLogoHeight();
        pLogo.AutoAjustar = d.ExpandeLogoMarca();
        imgLogo.Esquerda = 0;
        pCliche.Ancora = TAncora::alCliente;
        alinhamento = TAlinhamento::taEsquerda;
    } else {
        pLogo.Ancora = TAncora::alTopo;
        pLogo.Altura = 0;
        pLogo.AutoAjustar = true;
        // Centres the image by hand: one 77 pixels wide in bands of 300 starts at 111.5. One wider
        // than the bands starts at 0 instead of at a negative position.
        imgLogo.Esquerda = std::max(0.0, (rlVenda.LarguraBandas() - imgLogo.LarguraPropria()) / 2);
        pCliche.Ancora = TAncora::alTopo;
    }
    for (const char* nome : {"lNomeFantasia", "lRazaoSocial", "lEndereco"})
        Venda<TMemo>(nome).Alinhamento = alinhamento;

    // QR code, and the consumer and protocol texts below it or beside it.
    const std::string qrCode = FDANFCe.CalcularQRCode(nfe);
    // One setting drives everything here: the bands shown, the image drawn and, through the
    // suffix, the memos filled. If they disagreed, the texts would go into a hidden band.
    const bool lateral = d.ImprimeQRCodeLateral();
    Venda<TBanda>("rlbConsumidor").Visivel = !lateral;
    Venda<TBanda>("rlbQRCode").Visivel = !lateral;
    Venda<TBanda>("rlbQRLateral").Visivel = lateral;
    TDFeReportFortes::DesenharQRCode(Venda<TImagem>(lateral ? "imgQRCodeLateral" : "imgQRCode"), qrCode,
                                     kModuloQRCode);
    const std::string sufixo = lateral ? "1" : "";
    const std::string documento = DocumentoConsumidor(nfe.Dest, "Id. Estrangeiro: ");
    Venda<TMemo>("lConsumidor" + sufixo).Texto =
        documento.empty() ? "CONSUMIDOR NÃO IDENTIFICADO" : "CONSUMIDOR " + documento;
    // A name without a document is not printed, because the line above then says that the consumer
    // is not identified.
    MostrarSeHouver(Venda<TMemo>("lNomeConsumidor" + sufixo),
                    documento.empty() ? "" : TrimText(nfe.Dest.xNome));
    MostrarSeHouver(Venda<TMemo>("lEnderecoConsumidor" + sufixo), EnderecoConsumidor());

    auto& lProtocolo = Venda<TMemo>("lProtocolo" + sufixo);
    auto& lDataAutorizacao = Venda<TMemo>("lDataAutorizacao" + sufixo);
    const std::string protocolo = TrimText(nfe.procNFe.nProt);
    lProtocolo.Visivel = !protocolo.empty();
    lProtocolo.Texto = "Protocolo de Autorização: " + protocolo;
    // The date needs both a protocol and a receipt time; a time of 0 means none was recorded, and
    // it is not formatted.
    lDataAutorizacao.Visivel = !protocolo.empty() && nfe.procNFe.dhRecbto != 0;
    lDataAutorizacao.Texto =
        nfe.procNFe.dhRecbto != 0
            ? "Data de Autorização " + DataHora(TZURoDFeDANFeReport::DataAutorizacaoNoFusoDaEmissao(nfe))
            : std::string();
}

void TZURoNFeDANFCeFortesFr::rlbMsgContingenciaBeforePrint(TBanda&, bool& PrintIt)
{
    const TNFe& nfe = *FpNFe;
    const bool homologacao = nfe.Ide.tpAmb == TfisTipoAmbiente::taHomologacao;
    const bool contingencia = nfe.Ide.tpEmis != TfisTipoEmissao::teNormal;
    // The two reasons are independent. A test document issued in contingency and still without a
    // protocol gets all four lines, the test environment's first.
    PrintIt = contingencia || homologacao;
    std::vector<std::string> linhas;
    if (homologacao) {
        linhas.push_back("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO");
        linhas.push_back("SEM VALOR FISCAL");
    }
    // Once a protocol exists the document is no longer pending, so the contingency lines are
    // dropped although the emission type stays the same.
    if (contingencia && TrimText(nfe.procNFe.nProt).empty()) {
        linhas.push_back("EMITIDA EM CONTINGÊNCIA");
        linhas.push_back("Pendente de Autorização");
    }
    Venda<TMemo>("lMsgContingencia").Texto = Juntar(linhas, kCRLF);
}

void TZURoNFeDANFCeFortesFr::rlbLegendaBeforePrint(TBanda&, bool& PrintIt)
{
    PrintIt = !FResumido;
    auto& legenda = Venda<TRotulo>("lLegendaItens");
    // The bars part the seven column titles, which are spaced over the label's width less 10
    // pixels as measured in its own font.
    legenda.Texto = TDFeReportFortes::EspacejarTextoGrafico("#|Cód|Descrição|Qtd|Un|Vl Unit.|Vl Total",
                                                            legenda.LarguraAtual() - 10, legenda.Fonte,
                                                            rlVenda.Medidor());
}

void TZURoNFeDANFCeFortesFr::rlsbDetItemDataRecord(int RecNo, bool& Eof)
{
    // Records count from 1 and items from 0. With three items, records 1 to 3 set the index to 0,
    // 1 and 2, and record 4 ends the block with the index already past the last item. Without
    // items the first call ends it.
    FNumItem = RecNo - 1;
    Eof = RecNo > FpNFe->Det.Count();
}

std::string TZURoNFeDANFCeFortesFr::EncaixarDescricao(const std::string& ALinha, const TMemo& AMemo) const
{
    // The shortest description (from 10 characters up, filled with blanks or cut) whose line
    // reaches the memo's width less 40 pixels.
    const std::string descricao = TrimText(FpNFe->Det.Items(FNumItem)->Prod.xProd);
    const double alvo = AMemo.LarguraAtual() - 40;
    std::string linha;
    // Widths depend on the letters, so the length is found by trying. In a memo 300 pixels wide
    // the target is 260: "CAFE" starts padded to 10 characters and gains a blank each turn until
    // the line measures 260 or more. If 500 characters do not reach it, the last line tried is
    // returned.
    for (int n = 10; n <= kMaximoDescricao; ++n) {
        // Each try starts again from ALinha, since the placeholder is gone from a line already
        // filled in. With rfNone just the first placeholder is replaced, so the same text inside a
        // description is left alone.
        linha = FastReplace(ALinha, "[DesProd]", FillRightToWidth(descricao, n), rfNone);
        if (rlVenda.Medidor().Largura(linha, AMemo.Fonte) >= alvo)
            break;
    }
    return linha;
}

void TZURoNFeDANFCeFortesFr::rlbDetItemBeforePrint(TBanda&, bool& PrintIt)
{
    PrintIt = !FResumido;
    // In the summary nothing below is needed, so the fitting of the description is skipped as
    // well.
    if (!PrintIt)
        return;
    const TNFe& nfe = *FpNFe;
    const TZURoNFeDANFCeFortes& d = FDANFCe;
    const TDetCollectionItem& det = *nfe.Det.Items(FNumItem);
    const TProd& prod = det.Prod;
    const std::string N = ZeroPadNumber(prod.nItem, 3);
    const std::string K = d.ManterCodigo(prod.cEAN, prod.cProd);
    const std::string Q = d.FormatarQuantidade(prod.qCom.ToDouble(), false);
    const std::string U = TrimText(prod.uCom);
    // The layout's decimals may round the price. For 5.799 written as "5,80", three decimals are
    // needed and two are shown, so "5,799" is printed; for 5.80 two are enough and the text stays.
    const std::string V = recibo::ValorUnitarioVendido(prod.vUnCom, d.FormatarValorUnitario(prod.vUnCom));
    const std::string T = Dinheiro(prod.vProd);
    auto& mLinhaItem = Venda<TMemo>("mLinhaItem");
    auto& mLinhaTotalItem = Venda<TMemo>("mLinhaTotalItem");

    if (d.ImprimeEmUmaLinha()) {
        // The description is fitted last, around texts of known length. Item 1 with quantity 2 at
        // 5,80 starts as "001", the code and the placeholder, and ends with the quantity, unit, "X
        // 5,80" and "11,60".
        mLinhaItem.Texto = EncaixarDescricao(
            N + " " + K + " " + "[DesProd] " + Q + " " + U + " X " + V + " " + T, mLinhaItem);
        return;
    }
    if (d.ImprimeEmDuasLinhas()) {
        // With two lines the description is cut or padded to one line. In the other layout it is
        // printed whole, followed by the item's additional text, and may wrap.
        mLinhaItem.Texto = EncaixarDescricao(N + " " + K + " " + "[DesProd]", mLinhaItem);
    } else {
        std::string linha = N + " " + K + " " + TrimText(prod.xProd);
        const std::string adicional = d.ManterinfAdProd(nfe, FNumItem);
        // Blank additional text is skipped; otherwise it is added exactly as returned, with no
        // separator put in here.
        if (!TrimText(adicional).empty())
            linha += adicional;
        mLinhaItem.Texto = linha;
    }
    mLinhaTotalItem.Texto = TDFeReportFortes::EspacejarTextoGrafico("| " + Q + "|" + U + " X " + V + "|",
                                                                    mLinhaTotalItem.LarguraAtual() - 10,
                                                                    mLinhaTotalItem.Fonte, rlVenda.Medidor());
    // The total has its own label, anchored at the right, and so is not part of the spaced text in
    // the memo.
    Venda<TRotulo>("lTotalItem").Texto = T;
}

void TZURoNFeDANFCeFortesFr::rlbDescItemBeforePrint(TBanda&, bool& PrintIt)
{
    const TProd& prod = FpNFe->Det.Items(FNumItem)->Prod;
    const Money zero;
    // Three conditions must hold: items are being printed, the setting for item adjustments is on,
    // and this item has a discount. The texts below are filled in regardless, which does no harm
    // to a band that is not printed.
    PrintIt = !FResumido && FDANFCe.ImprimeDescAcrescItem() && prod.vDesc > zero;
    Venda<TRotulo>("lDesconto").Texto = Dinheiro(prod.vDesc, "-,0.00");
    // The net value belongs to the last adjustment of the item. With a product of 10.00, a
    // discount of 1.00 and freight of 2.00, this band shows just the discount, and the freight
    // band closes with the net 11,00.
    Venda<TPainel>("pDescValLiq").Visivel = prod.vFrete == zero && prod.vSeg == zero && prod.vOutro == zero;
    Venda<TRotulo>("lDescValLiq").Texto = Dinheiro(prod.vProd - prod.vDesc);
}

void TZURoNFeDANFCeFortesFr::rlbFreteItemBeforePrint(TBanda&, bool& PrintIt)
{
    const TProd& prod = FpNFe->Det.Items(FNumItem)->Prod;
    const Money zero;
    PrintIt = !FResumido && FDANFCe.ImprimeDescAcrescItem() && prod.vFrete > zero;
    Venda<TRotulo>("lFreteItem").Texto = Dinheiro(prod.vFrete, "+,0.00");
    // Freight hides its net row only for insurance or other charges, whose band comes after it; an
    // earlier discount is already inside the sum below.
    Venda<TPainel>("pFreteItemValLiq").Visivel = prod.vSeg == zero && prod.vOutro == zero;
    Venda<TRotulo>("lFreteItemValLiq").Texto = Dinheiro(prod.vProd + prod.vFrete - prod.vDesc);
}

void TZURoNFeDANFCeFortesFr::rlbOutroItemBeforePrint(TBanda&, bool& PrintIt)
{
    const TProd& prod = FpNFe->Det.Items(FNumItem)->Prod;
    // Insurance and other charges are shown as one surcharge. Nothing follows this band, so its
    // net row is not hidden and holds all the adjustments: 0.50 here on top of the 11.00 above
    // gives 11,50.
    const Money outros = prod.vSeg + prod.vOutro;
    PrintIt = !FResumido && FDANFCe.ImprimeDescAcrescItem() && outros > Money();
    Venda<TRotulo>("lOutro").Texto = Dinheiro(outros, "+,0.00");
    Venda<TRotulo>("lOutroValLiq").Texto = Dinheiro(outros + prod.vFrete + prod.vProd - prod.vDesc);
}

void TZURoNFeDANFCeFortesFr::rlbGapBeforePrint(TBanda&, bool& PrintIt)
{
    PrintIt = !FResumido;
}

void TZURoNFeDANFCeFortesFr::rlsbPagamentosDataRecord(int RecNo, bool& Eof)
{
    // Works like the item records: the index is the record number less 1, and a document without
    // payments ends at the first call.
    FNumPagto = RecNo - 1;
    Eof = RecNo > FpNFe->pag.Count();
}

void TZURoNFeDANFCeFortesFr::rlbTotalBeforePrint(TBanda&, bool&)
{
    // Counts the item lines, not the quantities sold: one line of 12 units counts as "001".
    Venda<TRotulo>("lQtdTotalItensVal").Texto = ZeroPadNumber(FpNFe->Det.Count(), 3);
    // This is the gross amount, products plus services; discounts and additions follow in their
    // own bands, and the amount to pay comes last.
    Venda<TRotulo>("lTotal").Texto = Dinheiro(FpNFe->Total.ICMSTot.vProd + FpNFe->Total.ISSQNtot.vServ);
}

void TZURoNFeDANFCeFortesFr::rlbTotalDescontoBeforePrint(TBanda&, bool& PrintIt)
{
    const Money desconto = FpNFe->Total.ICMSTot.vDesc;
    // A discount of zero leaves the whole band out. The sign is put in front of the text here,
    // while the item bands carry it in the mask.
    PrintIt = desconto > Money();
    Venda<TRotulo>("lTotalDesconto").Texto = "-" + Dinheiro(desconto);
}

void TZURoNFeDANFCeFortesFr::rlbTotalFreteBeforePrint(TBanda&, bool& PrintIt)
{
    const Money frete = FpNFe->Total.ICMSTot.vFrete;
    PrintIt = frete > Money();
    Venda<TRotulo>("lTotalFrete").Texto = "+" + Dinheiro(frete);
}

void TZURoNFeDANFCeFortesFr::rlbTotalAcrescimoBeforePrint(TBanda&, bool& PrintIt)
{
    const Money acrescimo = FpNFe->Total.ICMSTot.vSeg + FpNFe->Total.ICMSTot.vOutro;
    PrintIt = acrescimo > Money();
    Venda<TRotulo>("lTotalAcrescimo").Texto = "+" + Dinheiro(acrescimo);
}

void TZURoNFeDANFCeFortesFr::rlbTotalAPagarBeforePrint(TBanda&, bool& PrintIt)
{
    const TICMSTot& tot = FpNFe->Total.ICMSTot;
    // Without adjustments this line would just repeat the total. The discount is tested apart from
    // the additions, so a discount of 5.00 against freight of 5.00 still prints the band instead
    // of cancelling out.
    PrintIt = tot.vFrete + tot.vSeg + tot.vOutro > Money() || tot.vDesc > Money();
    // The amount is read from the document's own total and is not added up again from the bands
    // above.
    Venda<TRotulo>("lTotalAPagar").Texto = Dinheiro(tot.vNF);
}

void TZURoNFeDANFCeFortesFr::rlbPagamentoBeforePrint(TBanda&, bool&)
{
    const TpagCollectionItem& pagamento = *FpNFe->pag.Items(FNumPagto);
    Venda<TRotulo>("lMeioPagamento").Texto = FDANFCe.ManterDescricaoPagamentos(pagamento);
    Venda<TRotulo>("lPagamento").Texto = Dinheiro(pagamento.vPag);
}

void TZURoNFeDANFCeFortesFr::rlbTrocoBeforePrint(TBanda&, bool& PrintIt)
{
    // The document's change comes first; the component's vTroco fills in when the document has
    // zero.
    const Money troco = FpNFe->pag.vTroco == Money() ? FDANFCe.vTroco : FpNFe->pag.vTroco;
    PrintIt = troco > Money();
    Venda<TRotulo>("lTroco").Texto = Dinheiro(troco);
}

void TZURoNFeDANFCeFortesFr::rlbChaveDeAcessoBeforePrint(TBanda&, bool&)
{
    const TNFe& nfe = *FpNFe;
    const bool semProtocolo = TrimText(nfe.procNFe.nProt).empty();
    // The copy is named only while there is no protocol. The leading blank lets the text follow
    // the issue date directly in the layout that prints all this on one line.
    const std::string via = semProtocolo
                                ? std::string(" Via ") + (FDANFCe.ViaConsumidor ? "Consumidor" : "Empresa")
                                : std::string();

    std::vector<std::string> mensagem;
    if (nfe.Ide.tpAmb == TfisTipoAmbiente::taHomologacao) {
        mensagem.push_back("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO");
        mensagem.push_back("SEM VALOR FISCAL");
    }
    // Trimming makes a blank message empty, and Juntar then drops it instead of leaving an empty
    // line.
    mensagem.push_back(TrimText(nfe.procNFe.xMsg));
    std::string contingencia;
    if (nfe.Ide.tpEmis != TfisTipoEmissao::teNormal && semProtocolo)
        contingencia = std::string("EMITIDA EM CONTINGÊNCIA") + kCRLF + "Pendente de Autorização";
    const std::string numero = ZeroPadNumber(nfe.Ide.nNF, 9);
    const std::string serie = ZeroPadNumber(nfe.Ide.serie, 3);
    const std::string emissao = DataHora(nfe.Ide.dEmi);

    // Beside the QR code there is little width, so number, series, date and copy go on separate
    // lines. Below it they share one line: number 123 of series 1 reads "NFC-e nº 000000123 Série
    // 001" and the date.
    if (FDANFCe.ImprimeQRCodeLateral()) {
        MostrarSeHouver(Venda<TMemo>("lMensagemFiscal1"), Juntar(mensagem, kCRLF));
        MostrarSeHouver(Venda<TMemo>("lContingencia1"), contingencia);
        Venda<TMemo>("lNumeroSerie1").Texto =
            "NFC-e nº " + numero + " " + kCRLF + "Série " + serie + " " + kCRLF + emissao + kCRLF + via;
        // Its band also holds the cancelled notice and still prints in this layout, so the memo is
        // hidden by itself.
        Venda<TMemo>("lMensagemFiscal").Visivel = false;
    } else {
        MostrarSeHouver(Venda<TMemo>("lMensagemFiscal"), Juntar(mensagem, kCRLF));
        MostrarSeHouver(Venda<TMemo>("lContingencia"), contingencia);
        Venda<TMemo>("lNumeroSerie").Texto =
            "NFC-e nº " + numero + " " + "Série " + serie + " " + emissao + via;
    }

    Venda<TMemo>("lTitConsulteChave").Texto = "Consulte pela Chave de Acesso em";
    auto& lURLConsulta = Venda<TMemo>("lURLConsulta");
    lURLConsulta.Texto = FDANFCe.URLConsultaChave(nfe);
    // The text has to be set first, because the font is reduced from 13 points according to how
    // that text fits.
    TDFeReportFortes::DiminuirFonteSeNecessario(lURLConsulta, kTamanhoMinimoURL, rlVenda.Medidor());
    // The warning needs a normal emission with no status recorded. A document issued in
    // contingency keeps its key, since it is handed over before it is sent and the consumer looks
    // it up by that key.
    MostrarChave(Venda<TMemo>("lChaveDeAcesso"), nfe,
                 nfe.Ide.tpEmis == TfisTipoEmissao::teNormal && nfe.procNFe.cStat == 0);
    Venda<TMemo>("lCancelada").Visivel = FDANFCe.Cancelada;
}

void TZURoNFeDANFCeFortesFr::rlbQRLateralBeforePrint(TBanda& Sender, bool&)
{
    // As tall as the QR code or as its texts, whichever is taller.
    auto& textos = Venda<TPainel>("pTextosQRLateral");
    // Hidden texts take no room and are left out. The sum relies on the key band's handler having
    // filled these memos and set their visibility earlier in the same run.
    double soma = 0;
    for (const auto& c : textos.Controles())
        if (c->Visivel)
            soma += c->AlturaNecessaria(c->LarguraAtual(), rlVenda.Medidor());
    // With the panel at 120, texts of 96 pixels in all give a band of 120, and texts of 150 give
    // one of 150.
    Sender.Altura = std::max(Venda<TPainel>("pQRCodeLateral").Altura, soma);
}

void TZURoNFeDANFCeFortesFr::rlbRodapeBeforePrint(TBanda&, bool&)
{
    const TNFe& nfe = *FpNFe;
    MostrarSeHouver(Venda<TMemo>("lTitLei12741"), FDANFCe.TextoTributos(nfe));
    std::vector<std::string> observacoes;
    // The taxpayer's notes come first, each on a line as field name and text, and the
    // complementary information goes after them. When all of it is empty, the memo is hidden.
    if (FDANFCe.ImprimeInfContr())
        for (int i = 0; i < nfe.InfAdic.obsCont.Count(); ++i) {
            const TobsContCollectionItem& obs = *nfe.InfAdic.obsCont.Items(i);
            observacoes.push_back(PontoEVirgulaEmLinhas(obs.xCampo + ": " + obs.xTexto));
        }
    observacoes.push_back(PontoEVirgulaEmLinhas(nfe.InfAdic.infCpl));
    MostrarSeHouver(Venda<TMemo>("lObservacoes"), Juntar(observacoes, "\r"));
    PreencherSistema(Venda<TRotulo>("lSistema"), FDANFCe.Sistema());
}

std::string TZURoNFeDANFCeFortesFr::EnderecoEmitente() const
{
    const TEmit& emit = FpNFe->Emit;
    const TenderEmit& e = emit.EnderEmit;
    // Each part brings its own separator, so a missing part leaves none behind: "Rua A", "10",
    // "Campinas" and "SP" without the rest give "Rua A, 10 - Campinas - SP". The order of the
    // tests is the printed order.
    std::string r = e.xLgr;
    if (!e.nro.empty())
        r += ", " + e.nro;
    if (!e.xCpl.empty())
        r += " " + e.xCpl;
    if (!e.xBairro.empty())
        r += " " + e.xBairro;
    if (!e.xMun.empty())
        r += " - " + e.xMun;
    if (!e.UF.empty())
        r += " - " + e.UF;
    // The postal code is a number, so 0 stands for not filled in.
    if (e.CEP > 0)
        r += " " + FormatCEPFromInt(e.CEP);
    if (!e.fone.empty())
        r += " Fone: " + FormatPhoneNumber(e.fone, "");
    if (!emit.IE.empty())
        r += " I.E.: " + FormatStateRegistration(emit.IE, e.UF);
    return r;
}

std::string TZURoNFeDANFCeFortesFr::EnderecoConsumidor() const
{
    const TenderDest& e = FpNFe->Dest.EnderDest;
    // The parts are trimmed before joining, so that blank ones count as empty and vanish. With
    // none left the result is empty and MostrarSeHouver hides the line.
    return Juntar(
        {TrimText(e.xLgr), TrimText(e.nro), TrimText(e.xCpl), TrimText(e.xBairro), TrimText(e.xMun)}, " ");
}

// --- The cancellation report ------------------------------------------------------------------

void TZURoNFeDANFCeFortesFr::MontarCancelamento()
{
    TRelatorio& r = rlCancelamento;
    // As in the sale report, the width and paper width are starting values that Imprimir replaces.
    // The margins are not set here and come from the component's settings.
    r.Largura = 280;
    r.PapelLargura = 74;
    r.PapelAltura = 400;
    r.AntesImprimir = [this](TRelatorio& rl, bool& p) { rlCancelamentoBeforePrint(rl, p); };
    const auto handler = [this](void (TZURoNFeDANFCeFortesFr::*h)(TBanda&, bool&)) {
        return [this, h](TBanda& b, bool& p) { (this->*h)(b, p); };
    };
    const auto regua = [](TContainer& pai, const char* nome) {
        auto& g = pai.Novo<TRegua>(nome);
        g.Ancora = TAncora::alTopo;
        g.Altura = 5;
    };

    // The header has no handler of its own: its captions are fixed, or filled once by
    // rlCancelamentoBeforePrint.
    TBanda& cab = r.NovoSubDetalhe("rlsbCabecalhoCanc").NovaBanda("rlbCabecalhoCanc");
    auto& pEmitente = cab.Novo<TPainel>("pEmitenteCanc");
    pEmitente.Ancora = TAncora::alTopo;
    Memo(pEmitente, "lNomeFantasiaCanc", TAlinhamento::taCentro, 15, true);
    Memo(pEmitente, "lRazaoSocialCanc");
    Memo(pEmitente, "lEmitCNPJ_IE_IM_Camc");
    Memo(pEmitente, "lEnderecoCanc");
    regua(pEmitente, "rlsLinhaEmitenteCanc");
    Memo(cab, "lTitDANFeCanc", TAlinhamento::taCentro, 9, false, "DANFE NFC-e - Documento Auxiliar");
    Memo(cab, "lTitNotaFiscalCanc", TAlinhamento::taCentro, 9, false,
         "da Nota Fiscal Eletrônica para Consumidor Final");
    Memo(cab, "lDocumentoCancelado", TAlinhamento::taCentro, 11, true, "DOCUMENTO CANCELADO");
    regua(cab, "rlsLinhaCabecalhoCanc");

    TBanda& contribuinte = r.NovaBanda("rlbMensagemContribuinteCanc", TTipoBanda::btSumario);
    Memo(contribuinte, "lTitMensagemContribuinteCanc", TAlinhamento::taCentro, 9, true,
         "AREA DE MENSAGEM DE INTERESSE DO CONTRIBUINTE");
    Memo(contribuinte, "lObservacoesCanc", TAlinhamento::taEsquerda);
    contribuinte.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbMensagemContribuinteCancBeforePrint);

    TBanda& consumidor = r.NovaBanda("rlbConsumidorCanc", TTipoBanda::btSumario);
    Memo(consumidor, "lTitConsumidorCanc", TAlinhamento::taCentro, 9, true, "CONSUMIDOR");
    Memo(consumidor, "lCPF_CNPJ_ID_Canc");
    Memo(consumidor, "lEnderecoConsumidorCanc");
    consumidor.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbConsumidorCancBeforePrint);

    TBanda& fiscal = r.NovaBanda("rlbMensagemFiscalCanc", TTipoBanda::btSumario);
    Memo(fiscal, "lMensagemFiscalCanc", TAlinhamento::taCentro, 9, true);
    Memo(fiscal, "lNumeroSerieCanc");
    Memo(fiscal, "lEmissaoViaCanc");
    Memo(fiscal, "lTitConsulteChaveCanc");
    Memo(fiscal, "lTitChaveAcessoCanc", TAlinhamento::taCentro, 9, true, "CHAVE DE ACESSO");
    Memo(fiscal, "lChaveDeAcessoCanc");
    // The caption is fixed, but whether it shows follows Cancelada when the band prints.
    Memo(fiscal, "lCanceladaCanc", TAlinhamento::taCentro, 9, true, "NFC-e CANCELADA");
    Memo(fiscal, "rllFisco");
    fiscal.AntesImprimir = handler(&TZURoNFeDANFCeFortesFr::rlbMensagemFiscalCancBeforePrint);

    // This band has no handler either; the QR code, the protocol, the Sistema label and the final
    // space are set before the report starts.
    TBanda& rodape = r.NovaBanda("rlbRodapeCanc", TTipoBanda::btSumario);
    Memo(rodape, "lTitQRCodeCanc", TAlinhamento::taCentro, 9, true, "Consulta via leitor de QR Code");
    ImagemQRCode(rodape, "imgQRCodeCanc");
    Memo(rodape, "lProtocoloCanc");
    Rodape(rodape, "lSistemaCanc", "pGapEspacofinalCanc");
}

void TZURoNFeDANFCeFortesFr::rlCancelamentoBeforePrint(TRelatorio&, bool&)
{
    const TNFe& nfe = *FpNFe;
    const TEmit& emit = nfe.Emit;
    FNumItem = 0;
    FNumPagto = 0;
    // The final space follows the setting of the sale report, but each report has its own panel,
    // so both handlers must set it.
    Canc<TPainel>("pGapEspacofinalCanc").Altura = FDANFCe.EspacoFinal();
    Canc<TMemo>("lNomeFantasiaCanc").Texto = emit.xFant;
    Canc<TMemo>("lRazaoSocialCanc").Texto = emit.xNome;
    // The numbers go in as the document holds them, and the state and municipal registrations
    // appear only when present.
    std::string documentos = "CNPJ:" + emit.CNPJCPF;
    if (!emit.IE.empty())
        documentos += " IE:" + emit.IE;
    if (!emit.IM.empty())
        documentos += " IM:" + emit.IM;
    Canc<TMemo>("lEmitCNPJ_IE_IM_Camc").Texto = documentos;
    Canc<TMemo>("lEnderecoCanc").Texto = EnderecoEmitente();
    TDFeReportFortes::DesenharQRCode(Canc<TImagem>("imgQRCodeCanc"), FDANFCe.CalcularQRCode(nfe),
                                     kModuloQRCode);
    std::string protocolo = "Protocolo de Autorização: " + nfe.procNFe.nProt;
    // A receipt time of 0 means none was recorded, and then the protocol line ends without a date.
    if (nfe.procNFe.dhRecbto != 0)
        protocolo += " " + DataHora(TZURoDFeDANFeReport::DataAutorizacaoNoFusoDaEmissao(nfe));
    Canc<TMemo>("lProtocoloCanc").Texto = protocolo;
    PreencherSistema(Canc<TRotulo>("lSistemaCanc"), FDANFCe.Sistema());
}

void TZURoNFeDANFCeFortesFr::rlbMensagemContribuinteCancBeforePrint(TBanda&, bool& PrintIt)
{
    const std::string& infCpl = FpNFe->InfAdic.infCpl;
    // The title and the notes share this band, so without notes the title does not print either.
    PrintIt = !infCpl.empty();
    Canc<TMemo>("lObservacoesCanc").Texto = PontoEVirgulaEmLinhas(infCpl);
}

void TZURoNFeDANFCeFortesFr::rlbConsumidorCancBeforePrint(TBanda&, bool&)
{
    const std::string documento = DocumentoConsumidor(FpNFe->Dest, "ID Estrangeiro: ");
    // The name is added only after a document; without one the text says the consumer is not
    // identified, whatever the name field holds.
    Canc<TMemo>("lCPF_CNPJ_ID_Canc").Texto = documento.empty()
                                                 ? "CONSUMIDOR NÃO IDENTIFICADO"
                                                 : "CONSUMIDOR " + documento + " " + FpNFe->Dest.xNome;
    MostrarSeHouver(Canc<TMemo>("lEnderecoConsumidorCanc"), EnderecoConsumidor());
}

void TZURoNFeDANFCeFortesFr::rlbMensagemFiscalCancBeforePrint(TBanda&, bool&)
{
    const TNFe& nfe = *FpNFe;
    std::string mensagem;
    // One message at most: the test environment takes precedence over contingency here, while the
    // sale report can show both.
    if (nfe.Ide.tpAmb == TfisTipoAmbiente::taHomologacao)
        mensagem = "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL";
    else if (nfe.Ide.tpEmis != TfisTipoEmissao::teNormal)
        mensagem = "EMITIDA EM CONTINGÊNCIA";
    MostrarSeHouver(Canc<TMemo>("lMensagemFiscalCanc"), mensagem);
    Canc<TMemo>("lNumeroSerieCanc").Texto =
        "Número " + ZeroPadNumber(nfe.Ide.nNF, 9) + " - " + "Série " + ZeroPadNumber(nfe.Ide.serie, 3);
    Canc<TMemo>("lEmissaoViaCanc").Texto = "Emissão " + DataHora(nfe.Ide.dEmi) + " - " + "Via " +
                                           (FDANFCe.ViaConsumidor ? "Consumidor" : "Estabelecimento");
    auto& consulte = Canc<TMemo>("lTitConsulteChaveCanc");
    // Sentence and address share one memo here, so the font reduction below applies to the two
    // together.
    consulte.Texto = "Consulte pela Chave de Acesso em " + FDANFCe.URLConsultaChave(nfe);
    TDFeReportFortes::DiminuirFonteSeNecessario(consulte, kTamanhoMinimoURL, rlCancelamento.Medidor());
    // Unlike the sale report, the emission type is not considered: any document without a recorded
    // status shows the warning in place of its key.
    MostrarChave(Canc<TMemo>("lChaveDeAcessoCanc"), nfe, nfe.procNFe.cStat == 0);
    Canc<TMemo>("lCanceladaCanc").Visivel = FDANFCe.Cancelada;
    MostrarSeHouver(Canc<TMemo>("rllFisco"), nfe.procNFe.xMsg);
}

} // namespace nfe
