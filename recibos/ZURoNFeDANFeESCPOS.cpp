/*
 * Turns a consumer invoice, its cancellation or event, a voided number range or free text into
 * tagged lines in the POS printer's buffer, then has the printer print them. The document is
 * chosen first and kept in FpNFe, and the event in FpEvento; the section methods read these
 * pointers, so they must be set before any section runs. Sections that return nothing append their
 * own lines in print order, while those that return a string leave the placing to the caller,
 * which lets the same text go full width or into a page-mode region. Column counts and the
 * condensed tag come from one flag, so widths and font agree. The main receipt and the cancelled
 * one work out the QR code before adding any line, and each print ends with one call to Imprimir.
 */
#include "ZURoNFeDANFeESCPOS.h"

#include <algorithm>

#include "FormatosRecibo.h"
#include "ZURoDFeUtil.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoNFe.h"
#include "ZURoNumbers.h"
#include "ZURoTagProcessor.h"
#include "ZURoText.h"
#include "ZURoValidador.h"
#include "fisEventoNFe.h"

namespace nfe
{

namespace
{

// Line break within a single buffer entry. GerarItens also searches item descriptions for it and
// skips its two characters.
constexpr const char* kCRLF = "\r\n";
// The page-mode regions: the logo or QR code on the left, the text on the right (dots).
constexpr int kLarguraEsquerda = 270;
// The right region starts where the left one ends, so the two together span 270 + 325 = 595 dots.
constexpr int kLarguraDireita = 325;
// Keeps room for the logo when the issuer's text beside it has few lines.
constexpr int kAlturaMinimaCabecalho = 250;

// Document data made safe for the tagged text.
std::string Dado(const std::string& texto)
{
    return EscaparTags(texto);
}

// The trimmed document field, made safe.
std::string Campo(const std::string& texto)
{
    return EscaparTags(TrimText(texto));
}

// The width must be that of the font the line is tagged with: the whole line, or half of it for
// text set beside the logo or the QR code.
std::string Quebrar(const std::string& texto, int colunas)
{
    return BreakLinesAtWidth(texto, colunas);
}

// Spreads the parts of a line over its columns. Each '|' marks where parts separate, as between a
// label and its amount.
std::string Justificar(const std::string& texto, int colunas)
{
    return JustifyBySeparators(texto, colunas, U'|', U' ', true);
}

// The mask supplies the sign: discounts are held as positive amounts and printed with "-,0.00",
// surcharges and freight with "+,0.00".
std::string Dinheiro(Money valor, const char* mascara = ",0.00")
{
    return FormatDecimalComma(valor.ToDouble(), mascara);
}

std::string DataHora(TDateTime valor)
{
    return FormatDateTimeDMY(valor);
}

// Every ';' of the text passed becomes a break, so an observation can carry its own line layout.
std::string PontoEVirgulaEmLinhas(const std::string& texto)
{
    return FastReplace(texto, ";", kCRLF);
}

// Breaks go between the lines only, with none after the last. An empty list gives an empty string,
// which GerarDANFCe tests for before adding a section.
std::string Juntar(const std::vector<std::string>& linhas)
{
    std::string r;
    for (size_t i = 0; i < linhas.size(); ++i) {
        if (i > 0)
            r += kCRLF;
        r += linhas[i];
    }
    return r;
}

// The lines of a text (CR LF, LF or CR ends a line; a final break adds no empty line).
std::vector<std::string> Linhas(const std::string& texto)
{
    std::vector<std::string> r;
    const std::string lf = NormalizeLineBreaks(texto, "\n");
    size_t inicio = 0;
    // "a\n\nb\n" starts lines at 0, 2 and 3 and gives "a", "" and "b"; the next start is 5, the
    // length of the text, which ends the loop.
    while (inicio < lf.size()) {
        size_t fim = lf.find('\n', inicio);
        // The last line may have no break. Its end is then the end of the text, and the next start
        // falls past it.
        if (fim == std::string::npos)
            fim = lf.size();
        r.push_back(lf.substr(inicio, fim - inicio));
        inicio = fim + 1;
    }
    return r;
}

// The text as a list of lines again: every line ended by CR LF.
std::string NormalizarLinhas(const std::string& texto)
{
    // Needed where a text's height is worked out from its number of lines: sections that end with
    // or without a break come out alike.
    std::string r;
    for (const std::string& l : Linhas(texto))
        r += l + kCRLF;
    return r;
}

} // namespace

TZURoPosPrinter& TZURoNFeDANFeESCPOS::ImpressoraPos() const
{
    return FPosPrinter.Exigir();
}

void TZURoNFeDANFeESCPOS::AtivarPosPrinter()
{
    ImpressoraPos().Ativar();
}

// Const because the buffer belongs to the printer, not to this object. One entry may hold several
// lines parted by CR LF.
void TZURoNFeDANFeESCPOS::Adicionar(const std::string& ALinha) const
{
    ImpressoraPos().Buffer().Add(ALinha);
}

// The event and voiding receipts read data that the concrete component holds, so an assigned
// component of another type is refused as well as a missing one. The normal receipt does not need
// this check.
TZURoNFe& TZURoNFeDANFeESCPOS::ComponenteNFe() const
{
    if (!ZURoNFe())
        throw EZURoException("Componente ZURoNFe não atribuído");
    auto* componente = dynamic_cast<TZURoNFe*>(ZURoNFe());
    if (!componente)
        throw EZURoNFeException("ZURoDANFE.NFE deve ser do tipo TZURoNFe");
    return *componente;
}

bool TZURoNFeDANFeESCPOS::PodeUsarModoPagina() const
{
    // The normal font's columns, not Colunas(): that follows the font the last print left, so
    // the first receipt of the day would otherwise differ from the later ones.
    TZURoPosPrinter& p = ImpressoraPos();
    const auto& naoSuportadas = p.TagsNaoSuportadas();
    // All three must hold: condensed font, at least 48 normal columns, and "<mp>" absent from the
    // unsupported tags. The header and the QR code section both ask this before choosing the
    // side-by-side layout.
    return FSuportaCondensado && p.ColunasFonteNormal() > 47 &&
           std::find(naoSuportadas.begin(), naoSuportadas.end(), "<mp>") == naoSuportadas.end();
}

// Goes with TagCondensado: both follow FSuportaCondensado. If one changed without the other, lines
// would be measured in one font and printed in another.
int TZURoNFeDANFeESCPOS::ColunasUsadas() const
{
    return FSuportaCondensado ? ImpressoraPos().ColunasFonteCondensada()
                              : ImpressoraPos().ColunasFonteNormal();
}

// Empty without condensed support, so that a line stays in the font already in force.
std::string TZURoNFeDANFeESCPOS::TagCondensado() const
{
    return FSuportaCondensado ? "<c>" : "";
}

// --- DANFCe ----------------------------------------------------------------------------------

void TZURoNFeDANFeESCPOS::ImprimirDANFE(const TNFe* ANFe)
{
    // The cancelled receipt activates the printer itself, after its own checks, so this path
    // leaves before the activation below.
    if (Cancelada) {
        ImprimirDANFECancelado(ANFe);
        return;
    }
    AtivarPosPrinter();
    GerarDANFCe(ANFe, false);
}

void TZURoNFeDANFeESCPOS::ImprimirDANFEResumido(const TNFe* ANFe)
{
    AtivarPosPrinter();
    // The caller's setting is switched off only for this print. It is put back on both ways out,
    // so an exception does not leave later receipts without items.
    const bool imprimeItens = ImprimeItens();
    SetImprimeItens(false);
    try {
        GerarDANFCe(ANFe, true);
    } catch (...) {
        SetImprimeItens(imprimeItens);
        throw;
    }
    SetImprimeItens(imprimeItens);
}

void TZURoNFeDANFeESCPOS::GerarDANFCe(const TNFe* ANFe, bool AResumido)
{
    // Comes first because the QR code and every section below read the document through FpNFe.
    FpNFe = &DocumentoAImprimir(ANFe);
    // What may fail is worked out before the first line goes into the buffer, so a failed
    // receipt leaves nothing behind for the next print.
    const std::string qrCode = Dado(CalcularQRCode());
    // The QR code's height matters only to the side layout, so the printer is not asked for it
    // otherwise.
    const bool qrLateral = PodeUsarModoPagina() && ImprimeQRCodeLateral();
    const int alturaQRCode = qrLateral ? ImpressoraPos().CalcularAlturaQRCodeAlfaNumM(qrCode) : 0;
    // A document without its own consultation address depends on the component for it. Checked
    // here because GerarConsultaChave runs when lines are already in the buffer.
    if (FpNFe->infNFeSupl.urlChave.empty() && !ZURoNFe())
        throw EZURoException("Componente ZURoNFe não atribuído");

    GerarCabecalho();
    GerarTitulo();
    if (!AResumido && ImprimeItens())
        GerarItens();
    GerarTotais();
    GerarPagamentos();
    GerarConsultaChave();

    const std::string C = TagCondensado();
    if (qrLateral) {
        Adicionar(" ");
        // The sections become one text with uniform line ends, since the number of its lines
        // decides the region's height. The 0 given to GerarMensagemFiscal selects its narrow form.
        const std::string texto =
            NormalizarLinhas(std::string(kCRLF) + GerarConsumidor(true) + GerarIdentificacao(true) +
                             GerarObsFisco() + GerarMensagemFiscal(0));
        TZURoPosPrinter& p = ImpressoraPos();
        // Both regions share the taller of the two heights, so neither the text nor the QR code is
        // cut short.
        const int altura =
            std::max(p.CalcularAlturaTexto(static_cast<int>(Linhas(texto).size())), alturaQRCode);
        // Centres the QR code in the left region, taking half its height as its width. A height of
        // 300 gives (270 - 150) / 2 = 60 dots of margin and a region 210 wide; from 540 up the
        // margin is 0.
        const int esquerda = std::max(0, kLarguraEsquerda - alturaQRCode / 2) / 2;
        const auto direcao = TZURoPosDirecao::dirEsquerdaParaDireita;
        // Page mode opens in this entry and closes at the end of the next one, so nothing may be
        // added between them. Both regions start at the same top position, which puts them side by
        // side.
        Adicionar("<mp>" +
                  p.ConfigurarRegiaoModoPagina(esquerda, 0, altura, kLarguraEsquerda - esquerda, direcao) +
                  GerarQRCode(qrCode, false));
        Adicionar(p.ConfigurarRegiaoModoPagina(kLarguraEsquerda, 0, altura, kLarguraDireita, direcao) +
                  texto + "</mp>");
    } else {
        Adicionar(GerarConsumidor(false));
        Adicionar(GerarIdentificacao(false));
        // The remarks and the fiscal message may be empty, and an entry is added only when there
        // is something to print.
        const std::string obsFisco = GerarObsFisco();
        if (!TrimText(obsFisco).empty())
            Adicionar(obsFisco);
        const std::string mensagem = GerarMensagemFiscal(U' ');
        if (!TrimText(mensagem).empty())
            Adicionar(mensagem);
        // Without captions and protocol, because GerarIdentificacao has already printed the
        // protocol data.
        Adicionar(GerarQRCode(qrCode, false));
    }

    // From here on both layouts are alike: the remaining sections print below the QR code at full
    // width.
    GerarObsContribuinte();
    GerarTributos();
    GerarRodape();
    // The text argument is empty because the receipt is already in the printer's buffer.
    ImpressoraPos().Imprimir("", false, true, true, NumCopias());
}

void TZURoNFeDANFeESCPOS::GerarCabecalho()
{
    const TEmit& emit = FpNFe->Emit;
    const TenderEmit& ender = emit.EnderEmit;
    const std::string C = TagCondensado();
    const int W = ColunasUsadas();
    // A trade name of blanks counts as missing, even when the option to print it is on.
    const bool fantasia = !TrimText(emit.xFant).empty() && ImprimeNomeFantasia();
    const std::string ie = Dado(FormatStateRegistration(emit.IE, ender.UF));

    if (PodeUsarModoPagina() && ImprimeLogoLateral()) {
        // The text beside the logo gets half the columns: 64 leave 32.
        const int H = W / 2;
        std::string texto = C;
        // No line break follows the trade name. The blank before the closing tag keeps it apart
        // from the company name, which continues on the same line.
        if (fantasia)
            texto += Quebrar("<n>" + Dado(emit.xFant) + " </n>", H);
        texto +=
            Quebrar("<n>" + Dado(emit.xNome) + "</n>" + " CNPJ:" + FormatCNPJ(emit.CNPJCPF) + " IE:" + ie,
                    H) +
            kCRLF;
        std::string endereco = Campo(ender.xLgr);
        // The comma belongs to the number and is left out with it. The later optional parts bring
        // their own trailing blank, so a missing one leaves no gap.
        if (!TrimText(ender.nro).empty())
            endereco += ", " + Campo(ender.nro);
        endereco += " ";
        if (!TrimText(ender.xCpl).empty())
            endereco += Campo(ender.xCpl) + " ";
        if (!TrimText(ender.xBairro).empty())
            endereco += Campo(ender.xBairro) + " ";
        endereco += Campo(ender.xMun) + "-" + Campo(ender.UF) + " ";
        if (!TrimText(ender.fone).empty())
            endereco += "<n>" + Dado(FormatPhoneNumber(TrimText(ender.fone), "")) + "</n>";
        // The trim removes the blank left after the state when there is no phone.
        texto += Quebrar(TrimText(endereco), H);

        TZURoPosPrinter& p = ImpressoraPos();
        const int altura =
            std::max(p.CalcularAlturaTexto(static_cast<int>(Linhas(texto).size())), kAlturaMinimaCabecalho);
        const auto direcao = TZURoPosDirecao::dirEsquerdaParaDireita;
        // As with the side QR code, the page opened here is closed by the next entry, after the
        // text region.
        Adicionar("</zera><mp>" + p.ConfigurarRegiaoModoPagina(0, 0, altura, kLarguraEsquerda, direcao) +
                  "</logo>");
        Adicionar(p.ConfigurarRegiaoModoPagina(kLarguraEsquerda, 0, altura, kLarguraDireita, direcao) +
                  texto + "</mp>");
        return;
    }

    // The full-width layout: a centred logo with the issuer's lines below it. Unlike the side
    // layout, its address line also carries the postal code.
    Adicionar("</zera></ce></logo>");
    if (fantasia)
        Adicionar("</ce>" + C + "<n>" + Dado(emit.xFant) + "</n>");
    Adicionar("</ce>" + C +
              Quebrar("CNPJ: " + FormatCNPJ(emit.CNPJCPF) + " <n>" + Dado(emit.xNome) + "</n>", W));
    Adicionar(C + Quebrar(Campo(ender.xLgr) + ", " + Campo(ender.nro) + " " + Campo(ender.xCpl) + " " +
                              Campo(ender.xBairro) + " " + Campo(ender.xMun) + "-" + Campo(ender.UF) + " " +
                              FormatCEPFromInt(ender.CEP),
                          W));
    if (ender.fone.empty())
        Adicionar("</ce></fn>" + C + "I.E.: " + ie);
    else
        Adicionar("</ce></fn>" + C +
                  Quebrar("Fone:<n>" + Dado(FormatPhoneNumber(ender.fone, "")) + "</n> I.E.:" + ie, W));
}

void TZURoNFeDANFeESCPOS::GerarTitulo()
{
    const std::string C = TagCondensado();
    Adicionar("</ce>" + C + "<n>" +
              Quebrar("Documento Auxiliar da Nota Fiscal de Consumidor Eletrônica", ColunasUsadas()) +
              "</n>");
    // The contingency warning prints twice on a receipt: here with '=' filling the line, and again
    // near the QR code with blanks or in the narrow form.
    const std::string mensagem = GerarMensagemFiscal(U'=');
    if (!TrimText(mensagem).empty())
        Adicionar(mensagem);
}

// Each item gives one entry in the one-line layout or two otherwise, followed by its adjustments
// and its separate additional information, if they apply.
void TZURoNFeDANFeESCPOS::GerarItens()
{
    const std::string C = TagCondensado();
    const int W = ColunasUsadas();
    Adicionar("</ae>" + C + Justificar("#|Código|Descrição|Qtde|Un|Valor unit.|Valor total", W));
    for (int i = 0; i < FpNFe->Det.Count(); ++i) {
        const TDetCollectionItem& det = *FpNFe->Det.Items(i);
        const TProd& prod = det.Prod;
        const std::string N = ZeroPadNumber(prod.nItem, 3);
        const std::string K = Dado(ManterCodigo(prod.cEAN, prod.cProd));
        // Each field made safe on its own: the separators between them are the layout's line
        // breaks, while a line break inside a field is data.
        std::string D = ManterXProd(*FpNFe, i, EscaparTags);
        const std::string Q = FormatarQuantidade(prod.qCom.ToDouble(), false);
        const std::string U = Campo(prod.uCom);
        const std::string V = recibo::ValorUnitarioVendido(prod.vUnCom, FormatarValorUnitario(prod.vUnCom));
        const std::string T = Dinheiro(prod.vProd);

        if (ImprimeEmUmaLinha()) {
            // The description fills what the rest of the line leaves; the details after its first
            // line break go below, under the description.
            const std::string antes = N + " " + K + " ";
            const std::string depois = " " + Q + " " + U + " X " + V + " " + T;
            std::string resto;
            // Only the first line of the description shares the line with the amounts. The step of
            // 2 passes over the CR LF.
            if (const size_t quebra = D.find(kCRLF); quebra != std::string::npos) {
                resto = D.substr(quebra + 2);
                D.erase(quebra);
            }
            // On 64 columns, with 18 characters before the description and 17 after it, 29 remain.
            // When nothing remains the description is left out, so FillRightToWidth is not given a
            // zero or negative width.
            const int largura = W - TextLength(antes) - TextLength(depois);
            std::string linha = antes + (largura > 0 ? FillRightToWidth(D, largura) : "") + depois;
            // Indented to the column where the description starts. The indent is put before the
            // first of the remaining lines only.
            if (!resto.empty())
                linha += kCRLF + MakeSpaces(TextLength(antes)) + resto;
            Adicionar("</ae>" + C + linha);
        } else {
            Adicionar("</ae>" + C + N + " " + K + " " + D);
            // Below 48 columns the three parts are just spread out. From 48 up, quantity, unit and
            // price have fixed widths so that they line up from item to item: 15 + 1 + 6 + 3 + 13
            // = 38 columns, which leaves 10 of 48 for the total.
            const std::string valores = W < 48 ? Q + "|" + U + " X " + V + "|" + T
                                               : FillRightToWidth(Q, 15) + " " + FillRightToWidth(U, 6) +
                                                     " X " + FillRightToWidth(V, 13) + "|" + T;
            Adicionar("</ae>" + C + Justificar(valores, W));
        }

        if (ImprimeDescAcrescItem()) {
            // Insurance and other charges print together as one surcharge; freight has its own
            // line.
            const Money acrescimo = prod.vSeg + prod.vOutro;
            // Starts from quantity times unit price. Two units at 10,00 with a surcharge of 1,00,
            // freight of 3,00 and a discount of 2,00 give 22,00.
            const Money liquido = prod.qCom.MultiplyBy(prod.vUnCom) + acrescimo + prod.vFrete - prod.vDesc;
            const Money zero;
            // The item's net value closes the last adjustment line.
            if (prod.vDesc > zero) {
                std::string s = "Desconto " + FillLeftToWidth(Dinheiro(prod.vDesc, "-,0.00"), 15);
                // The net goes here only if neither freight nor surcharge follows. With a discount
                // and freight but no surcharge, it waits for the freight line.
                if (!(acrescimo + prod.vFrete > zero))
                    s += "|" + Dinheiro(liquido);
                Adicionar("</ae>" + C + Justificar(s, W));
            }
            if (prod.vFrete > zero) {
                std::string s = "Frete " + FillLeftToWidth(Dinheiro(prod.vFrete, "+,0.00"), 15);
                if (!(acrescimo > zero))
                    s += "|" + Dinheiro(liquido);
                Adicionar("</ae>" + C + Justificar(s, W));
            }
            if (acrescimo > zero)
                Adicionar("</ae>" + C +
                          Justificar("Acréscimo " + FillLeftToWidth(Dinheiro(acrescimo, "+,0.00"), 15) + "|" +
                                         Dinheiro(liquido),
                                     W));
        }

        // With any other setting of ExibeInforAdicProduto, nothing is added at this point.
        if (ExibeInforAdicProduto() == TinfAdcProd::infSeparadamente && !TrimText(det.infAdProd).empty())
            Adicionar(C + Dado(det.infAdProd));
    }
}

void TZURoNFeDANFeESCPOS::GerarTotais()
{
    const std::string C = TagCondensado();
    const int W = ColunasUsadas();
    // Expanded characters take two columns, so the highlighted line is justified to half the
    // width: 64 columns become 32. Below 46 columns the line keeps the normal size and the full
    // width.
    const bool realce = W >= 46;
    const std::string realceAbre = realce ? "<e>" : "";
    const std::string realceFecha = realce ? "</e>" : "";
    const int divisor = realce ? 2 : 1;
    // When the items show their own adjustments, the sums here are labelled as totals to tell them
    // apart.
    const std::string S = ImprimeDescAcrescItem() ? " total" : "";
    const TICMSTot& tot = FpNFe->Total.ICMSTot;
    const Money zero;
    // Decides which line is highlighted. Without adjustments the total is also the amount to pay
    // and prints once, highlighted; with them the total is plain and "Valor a Pagar" closes the
    // section highlighted.
    const bool ajustado = tot.vDesc > zero || tot.vOutro + tot.vFrete + tot.vSeg > zero;
    // Goods and services are held in separate groups of totals and are added for this line.
    const std::string valorTotal = "Valor total R$|" + Dinheiro(tot.vProd + FpNFe->Total.ISSQNtot.vServ);

    Adicionar(C + Justificar("Qtde. total de itens|" + ZeroPadNumber(FpNFe->Det.Count(), 3), W));
    if (ajustado)
        Adicionar(C + Justificar(valorTotal, W));
    else
        Adicionar("</ae>" + C + realceAbre + Justificar(valorTotal, W / divisor) + realceFecha);
    if (tot.vDesc > zero)
        Adicionar(C + Justificar("Desconto" + S + "|" + Dinheiro(tot.vDesc, "-,0.00"), W));
    if (tot.vOutro + tot.vSeg > zero)
        Adicionar(C + Justificar("Acréscimo" + S + "|" + Dinheiro(tot.vOutro + tot.vSeg, "+,0.00"), W));
    if (tot.vFrete > zero)
        Adicionar(C + Justificar("Frete" + S + "|" + Dinheiro(tot.vFrete, "+,0.00"), W));
    if (ajustado)
        Adicionar("</ae>" + C + realceAbre +
                  Justificar("Valor a Pagar R$|" + Dinheiro(tot.vNF), W / divisor) + realceFecha);
}

void TZURoNFeDANFeESCPOS::GerarPagamentos()
{
    const std::string C = TagCondensado();
    const int W = ColunasUsadas();
    Adicionar(C + Justificar("FORMA DE PAGAMENTO | VALOR PAGO R$", W));
    for (int i = 0; i < FpNFe->pag.Count(); ++i) {
        const TpagCollectionItem& pagamento = *FpNFe->pag.Items(i);
        Adicionar(C +
                  Justificar(Dado(ManterDescricaoPagamentos(pagamento)) + "|" + Dinheiro(pagamento.vPag), W));
    }
    // The document's change wins; the component's vTroco is used only when the document has none
    // above zero. If neither is positive, no change line prints.
    const Money troco = FpNFe->pag.vTroco > Money() ? FpNFe->pag.vTroco : vTroco;
    if (troco > Money())
        Adicionar(C + Justificar("Troco R$|" + Dinheiro(troco), W));
}

void TZURoNFeDANFeESCPOS::GerarConsultaChave()
{
    const std::string C = TagCondensado();
    const int W = ColunasUsadas();
    const std::string url = URLConsultaChave(*FpNFe);
    Adicionar("</ce>" + C + "<n>Consulte pela Chave de Acesso em</n>");
    Adicionar("</ce>" + C + Quebrar(Dado(url), W));
    // The document's ID carries the "NFe" prefix before the key, and keeping only the digits
    // removes it.
    Adicionar("</ce>" + C + Quebrar(FormatAccessKey(KeepDigits(FpNFe->infNFe.ID)), W));
}

// Passes the current document to the base class, so FpNFe must be set before this is called.
std::string TZURoNFeDANFeESCPOS::CalcularQRCode() const
{
    return TZURoNFeDANFCEClass::CalcularQRCode(*FpNFe);
}

std::string TZURoNFeDANFeESCPOS::GerarConsumidor(bool ALateral) const
{
    const std::string C = TagCondensado();
    const int X = ALateral ? ColunasUsadas() / 2 : ColunasUsadas();
    const TDest& dest = FpNFe->Dest;
    std::vector<std::string> linhas;
    // A foreign identification wins over a CPF or CNPJ. With neither, the consumer counts as
    // unidentified, and name and address are not printed.
    if (!dest.idEstrangeiro.empty() || !dest.CNPJCPF.empty()) {
        std::string cabecalho;
        if (!dest.idEstrangeiro.empty())
            cabecalho = "CONSUMIDOR - Id. Estrangeiro " + Dado(dest.idEstrangeiro);
        else if (TextLength(TrimText(dest.CNPJCPF)) < 12)
            cabecalho = "CONSUMIDOR - CPF " + FormatCPF(dest.CNPJCPF);
        else
            cabecalho = "CONSUMIDOR - CNPJ " + FormatCNPJ(dest.CNPJCPF);
        linhas.push_back("</ce>" + C + "<n>" + Quebrar(cabecalho, X) + "</n> ");
        linhas.push_back(Quebrar(Campo(dest.xNome), X));
        const TenderDest& ender = dest.EnderDest;
        const std::string lgr = Campo(ender.xLgr);
        // The house number prints only together with a street. The outer trim makes an address of
        // empty parts an empty string, which then adds no line.
        const std::string endereco =
            TrimText(lgr + " " + (lgr.empty() ? "" : Campo(ender.nro)) + " " + Campo(ender.xCpl) + " " +
                     Campo(ender.xBairro) + " " + Campo(ender.xMun) + " " + Campo(ender.UF));
        if (!endereco.empty())
            linhas.push_back(C + Quebrar(endereco, X));
    } else {
        linhas.push_back(C + "CONSUMIDOR NÃO IDENTIFICADO");
    }
    // The final break lets GerarIdentificacao follow directly when both are joined in the side
    // text.
    return Juntar(linhas) + kCRLF;
}

std::string TZURoNFeDANFeESCPOS::GerarMensagemFiscal(char32_t APreenchimento) const
{
    // A fill character of 0 means the narrow form beside the QR code; any other value fills the
    // "Pendente de autorização" line at full width.
    const bool lateral = APreenchimento == 0;
    const std::string C = TagCondensado();
    const int W = ColunasUsadas();
    TZURoPosPrinter& p = ImpressoraPos();
    std::vector<std::string> linhas;
    if (FpNFe->Ide.tpAmb == TfisTipoAmbiente::taHomologacao)
        linhas.push_back(
            "</ce>" + C + "<n>" +
            Quebrar("EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL", W / (lateral ? 2 : 1)) + "</n>");
    // The warning lasts while the document issued in contingency has no protocol; once it has one,
    // the lines disappear.
    if (FpNFe->Ide.tpEmis != TfisTipoEmissao::teNormal && TrimText(FpNFe->procNFe.nProt).empty()) {
        const std::string mensagem = "EMITIDA EM CONTINGÊNCIA";
        // This headline prints in the normal or the expanded font, not the condensed one, so it is
        // broken at those fonts' widths and not at ColunasUsadas().
        const int normal = p.ColunasFonteNormal();
        if (lateral)
            linhas.push_back("</ce></fn><n>" + Quebrar(mensagem, normal / 2) + "</n>");
        else if (normal < 46)
            linhas.push_back("</ce></fn><n>" + Quebrar(mensagem, normal) + "</n>");
        else
            linhas.push_back("</ce></fn><e><n>" + Quebrar(mensagem, p.ColunasFonteExpandida()) + "</n></e>");
        if (lateral)
            linhas.push_back("</ce>" + C + "<n>Pendente de autorização</n>");
        else
            linhas.push_back(C + "<n>" + CentreInWidth(" Pendente de autorização ", W, APreenchimento) +
                             "</n>");
    }
    return Juntar(linhas);
}

std::string TZURoNFeDANFeESCPOS::GerarIdentificacao(bool ALateral) const
{
    const std::string C = TagCondensado();
    const int X = ALateral ? ColunasUsadas() / 2 : ColunasUsadas();
    // The '|' marks a place that becomes a line break in the narrow region and a blank at full
    // width. It is replaced before the text is broken, so the widths are measured on the final
    // text.
    const auto trocarSeparador = [ALateral](const std::string& s) {
        return FastReplace(s, "|", ALateral ? kCRLF : " ");
    };
    const TNFe& nfe = *FpNFe;
    const std::string protocolo = Campo(nfe.procNFe.nProt);

    std::string r = "</ce>" + C + "<n>";
    std::string linha = "NFC-e nº " + ZeroPadNumber(nfe.Ide.nNF, 9) + " Série " +
                        ZeroPadNumber(nfe.Ide.serie, 3) + "|" + DataHora(nfe.Ide.dEmi) + "</n>";
    // The copy is named only while the document has no protocol.
    if (protocolo.empty())
        linha += ViaConsumidor ? "|Via Consumidor" : "|Via Empresa";
    r += Quebrar(trocarSeparador(linha), X) + kCRLF;
    // An offline document without a protocol skips this block. For the other emission types the
    // heading prints even if the protocol is still empty.
    if (nfe.Ide.tpEmis != TfisTipoEmissao::teOffLine || !protocolo.empty()) {
        r += Quebrar(trocarSeparador(C + "<n>Protocolo de Autorização:</n>|" + protocolo), X) + kCRLF;
        // A zero date means no receipt time was recorded. Otherwise the time is shown in the time
        // zone of the document's issue.
        if (nfe.procNFe.dhRecbto != 0)
            r += Quebrar(trocarSeparador(C + "<n>Data de Autorização</n>|" +
                                         DataHora(DataAutorizacaoNoFusoDaEmissao(nfe))),
                         X) +
                 kCRLF;
    }
    // Returns to the normal font so that the condensed one does not carry over to what follows.
    return r + "</fn>";
}

std::string TZURoNFeDANFeESCPOS::GerarObsFisco() const
{
    const std::string C = TagCondensado();
    std::vector<std::string> linhas;
    // Semicolons become line breaks in this text only; the authority's message below keeps them.
    const std::string fisco = Campo(FpNFe->InfAdic.infAdFisco);
    if (!fisco.empty())
        linhas.push_back(C + PontoEVirgulaEmLinhas(fisco));
    const std::string mensagem = Campo(FpNFe->procNFe.xMsg);
    if (!mensagem.empty())
        linhas.push_back(C + mensagem);
    return Juntar(linhas);
}

// The data goes between the tags as it is, so callers escape it first. The complete form serves
// the cancelled receipt, which does not print GerarIdentificacao and so gets its protocol and date
// here.
std::string TZURoNFeDANFeESCPOS::GerarQRCode(const std::string& ADadosQRCode, bool ACompleto) const
{
    const std::string C = TagCondensado();
    std::vector<std::string> linhas;
    if (ACompleto) {
        linhas.push_back("</fn></linha_simples>");
        linhas.push_back("</ce>Consulta via leitor de QR Code");
    }
    linhas.push_back("<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode_largura>" +
                     std::to_string(ImpressoraPos().ConfigQRCode().LarguraModulo()) +
                     "</qrcode_largura><qrcode>" + ADadosQRCode + "</qrcode>");
    if (ACompleto) {
        linhas.push_back(C + "Protocolo de Autorização");
        const TDateTime recebimento = DataAutorizacaoNoFusoDaEmissao(*FpNFe);
        linhas.push_back(C + Campo(FpNFe->procNFe.nProt) + " " +
                         (recebimento != 0 ? DataHora(recebimento) : "") + "</fn>");
        linhas.push_back("</linha_simples>");
    }
    return Juntar(linhas);
}

void TZURoNFeDANFeESCPOS::GerarObsContribuinte()
{
    const std::string C = TagCondensado();
    const TInfAdic& adic = FpNFe->InfAdic;
    // The option governs the contributor's list of fields only; the complementary information
    // below prints whenever it is filled.
    if (ImprimeInfContr())
        for (int i = 0; i < adic.obsCont.Count(); ++i) {
            const TobsContCollectionItem& obs = *adic.obsCont.Items(i);
            Adicionar(C + PontoEVirgulaEmLinhas(Campo(obs.xCampo) + ": " + Campo(obs.xTexto)));
        }
    if (!TrimText(adic.infCpl).empty())
        Adicionar(C + PontoEVirgulaEmLinhas(Dado(adic.infCpl)));
}

void TZURoNFeDANFeESCPOS::GerarTributos()
{
    // An empty text means there is nothing to state about taxes, and no line is added.
    const std::string texto = TextoTributos(*FpNFe);
    if (!texto.empty())
        Adicionar(TagCondensado() + Quebrar(texto, ColunasUsadas()));
}

void TZURoNFeDANFeESCPOS::GerarRodape()
{
    const std::string C = TagCondensado();
    const int W = ColunasUsadas();
    // Sistema and Site are the caller's own tagged text: their tags work, raw control bytes do not.
    if (!Sistema().empty())
        Adicionar("</ce>" + C + Quebrar(SemCaracteresDeControle(Sistema()), W));
    if (!Site().empty())
        Adicionar("</ce>" + C + Quebrar(SemCaracteresDeControle(Site()), W));
    // The receipt ends either with a paper cut or with a feed, according to the printer's setting.
    Adicionar(ImpressoraPos().CortaPapel() ? "</corte>" : "</pular_linhas>");
}

// --- Cancelled DANFCe and event receipt -------------------------------------------------------

void TZURoNFeDANFeESCPOS::ImprimirEVENTO(const TNFe* ANFe)
{
    // Events share the cancelled receipt's layout; the event data alone tells one from the other.
    ImprimirDANFECancelado(ANFe);
}

void TZURoNFeDANFeESCPOS::ImprimirDANFECancelado(const TNFe* ANFe)
{
    TZURoNFe& componente = ComponenteNFe();
    // Without a document from the caller, the first one loaded in the component is used. With none
    // loaded, the print stops before any line is added.
    if (!ANFe) {
        if (componente.NotasFiscais().Count() == 0)
            throw EZURoException("XML da NFe não informado, obrigatório para o modelo ESCPOS");
        ANFe = &componente.NotasFiscais().Items(0).NFe;
    }
    FpNFe = ANFe;
    // GerarDadosEvento and GerarJustificativaEvento read the event through this pointer, so it is
    // set before they run.
    FpEvento = &componente.EventoNFe();
    const std::string qrCode = Dado(CalcularQRCode());

    AtivarPosPrinter();
    GerarCabecalho();
    GerarDadosEvento();
    Adicionar(GerarConsumidor(false));
    GerarJustificativaEvento();
    Adicionar(GerarQRCode(qrCode, true));
    GerarRodape();
    ImpressoraPos().Imprimir("", false, true, true, NumCopias());
}

void TZURoNFeDANFeESCPOS::GerarDadosEvento()
{
    // Without an event the receipt still prints, only without this section. If there are several,
    // the first is the one shown.
    if (FpEvento->Evento().Count() < 1)
        return;
    const std::string C = TagCondensado();
    const TNFe& nfe = *FpNFe;
    const evento::TInfEventoCollectionItem& item = *FpEvento->Evento().GetItem(0);
    const evento::TInfEvento& inf = item.InfEvento;
    const evento::TRetInfEvento& ret = item.RetInfEvento;
    // The longest labels have 10 characters, so a width of 11 lines up the values and leaves at
    // least one blank.
    const auto rotulo = [](const char* texto) { return FillRightToWidth(texto, 11); };

    Adicionar("</fn></ce><n>Nota Fiscal para Consumidor Final</n>");
    Adicionar("Número: " + ZeroPadNumber(nfe.Ide.nNF, 9) + " Série: " + ZeroPadNumber(nfe.Ide.serie, 3));
    Adicionar("Emissão: " + DataHora(nfe.Ide.dEmi) + "</n>");
    if (nfe.Total.ICMSTot.vNF > Money())
        Adicionar("Valor Documento: R$ " + Dinheiro(nfe.Total.ICMSTot.vNF) + "</n>");
    Adicionar(" ");
    Adicionar(C + "CHAVE ACESSO");
    Adicionar(FormatAccessKey(KeepDigits(nfe.infNFe.ID)));
    Adicionar("</linha_simples>");
    Adicionar("</fn><n>EVENTO</n>");
    Adicionar("</fn></ae>" + rotulo("Evento:") + inf.TipoEvento());
    Adicionar(rotulo("Descrição:") + Dado(inf.DescEvento()));
    Adicionar(rotulo("Orgão:") + std::to_string(inf.cOrgao()));
    // The environment comes from the answer to the event, and anything other than production is
    // printed as having no fiscal value.
    Adicionar(rotulo("Ambiente:") +
              (ret.tpAmb == TfisTipoAmbiente::taProducao ? "PRODUCAO" : "HOMOLOGAÇÃO - SEM VALOR FISCAL"));
    Adicionar(rotulo("Emissão:") + DataHora(inf.dhEvento));
    Adicionar(rotulo("Sequencia:") + std::to_string(inf.nSeqEvento));
    Adicionar(rotulo("Versão:") + Dado(inf.versaoEvento));
    Adicionar(rotulo("Status:") + Dado(ret.xMotivo));
    Adicionar(rotulo("Protocolo:") + Dado(ret.nProt));
    Adicionar(rotulo("Registro:") + DataHora(ret.dhRegEvento));
    Adicionar("</linha_simples>");
}

void TZURoNFeDANFeESCPOS::GerarJustificativaEvento()
{
    if (FpEvento->Evento().Count() < 1)
        return;
    const evento::TDetEvento& det = FpEvento->Evento().GetItem(0)->InfEvento.detEvento;
    // Only one of the two texts prints, and a justification takes precedence over a correction.
    if (!det.xJust.empty()) {
        Adicionar("</linha_simples>");
        Adicionar("</fn></ce><n>JUSTIFICATIVA</n>");
        Adicionar("</fn></ae>" + Dado(det.xJust));
    } else if (!det.xCorrecao.empty()) {
        Adicionar("</linha_simples>");
        Adicionar("</fn></ce><n>CORREÇÃO</n>");
        Adicionar("</fn></ae>" + Dado(det.xCorrecao));
    }
}

// --- Voiding receipt --------------------------------------------------------------------------

void TZURoNFeDANFeESCPOS::ImprimirINUTILIZACAO(const TNFe* ANFe)
{
    TZURoNFe& componente = ComponenteNFe();
    // The result is not used: the call lets a refusal by Exigir stop the print before the document
    // pointer changes.
    ImpressoraPos();
    // A document is optional here, unlike for the cancelled receipt. FpNFe may stay null, so the
    // issuer's header is built only when there is one; the other sections used here do not read
    // it.
    if (!ANFe && componente.NotasFiscais().Count() > 0)
        ANFe = &componente.NotasFiscais().Items(0).NFe;
    FpNFe = ANFe;

    GerarTituloInutilizacao();
    if (ANFe) {
        GerarCabecalho();
        Adicionar("</linha_simples>");
    }
    GerarDadosInutilizacao();
    GerarRodape();
    // Imprimir opens the port itself when the printer controls it.
    ImpressoraPos().Imprimir("", false, true, true, NumCopias());
}

void TZURoNFeDANFeESCPOS::GerarTituloInutilizacao()
{
    Adicionar("</ce>" + TagCondensado() + "<n>" +
              Quebrar("INUTILIZAÇÃO DE NUMERAÇÃO DA NF-E", ColunasUsadas()) + "</n>");
    Adicionar("</ae> Não possui valor fiscal, simples representação do fato indicado abaixo.");
    Adicionar("CONSULTE A AUTENTICIDADE NO SITE DA SEFAZ AUTORIZADORA");
    Adicionar("</linha_simples>");
}

void TZURoNFeDANFeESCPOS::GerarDadosInutilizacao()
{
    // The printed values come from the answer to the voiding request, not from the request itself.
    const TRetInutNFe& ret = ComponenteNFe().InutNFe().RetInutNFe;
    // The longest label, "NUM. INUTILIZADA:", has 17 characters, so 18 columns keep a blank before
    // every value.
    const auto rotulo = [](const char* texto) { return FillRightToWidth(texto, 18); };
    // Stays blank when the answer states neither environment.
    std::string ambiente;
    if (ret.tpAmb == TfisTipoAmbiente::taProducao)
        ambiente = "PRODUÇÃO";
    else if (ret.tpAmb == TfisTipoAmbiente::taHomologacao)
        ambiente = "HOMOLOGAÇÃO - SEM VALOR FISCAL";

    Adicionar("</fn></ce><n>INUTILIZAÇÃO</n>");
    Adicionar("</fn></ae>" + rotulo("ÓRGÃO:") + std::to_string(ret.cUF));
    Adicionar(rotulo("AMBIENTE:") + ambiente);
    Adicionar(rotulo("ANO:") + std::to_string(ret.ano));
    Adicionar(rotulo("MODELO:") + std::to_string(ret.Modelo));
    Adicionar(rotulo("SERIE:") + std::to_string(ret.Serie));
    // The range is written with both ends, so a single voided number appears twice, as in "10 a
    // 10".
    Adicionar(rotulo("NUM. INUTILIZADA:") + std::to_string(ret.nNFIni) + " a " + std::to_string(ret.nNFFin));
    Adicionar(rotulo("STATUS:") + std::to_string(ret.cStat) + " - " + Dado(ret.xMotivo));
    Adicionar(rotulo("NÚM. PROTOCOLO:") + Dado(ret.nProt) + " " + FormatDateTimeDMY(ret.dhRecbto));
    Adicionar("</linha_simples>");
    if (!ret.xJust.empty()) {
        Adicionar("</fn></ce><n>JUSTIFICATIVA</n>");
        Adicionar("</fn></ae>" + Dado(ret.xJust));
        Adicionar("</linha_simples>");
    }
}

// --- Free text ------------------------------------------------------------------------------

void TZURoNFeDANFeESCPOS::ImprimirRelatorio(const std::vector<std::string>& ATexto, int AVias,
                                            bool ACortaPapel, bool ALogo)
{
    TZURoPosPrinter& p = ImpressoraPos();
    // Starts from the printer's initial state. The left alignment comes last so that the centring
    // used for the logo does not reach the caller's text.
    Adicionar("</zera>" + std::string(ALogo ? "</ce></logo>" : "") + "</ae>");
    // The caller's tagged lines: the printer's commands come from their tags, never from raw bytes.
    for (const std::string& linha : ATexto)
        Adicionar(SemCaracteresDeControle(linha));
    // The caller's parameter decides on the cut here, not the printer's own setting as in
    // GerarRodape.
    Adicionar(ACortaPapel ? "</corte>" : "</pular_linhas>");
    p.Imprimir("", true, true, true, AVias);
}

} // namespace nfe
