/*
 * Builds the SAT fiscal coupon extract (full, summarised or cancelled) as lines of the printer tag
 * language in the linked printer's buffer, then prints them in one go. The public print methods
 * hand the document to the base class and call Imprimir, which checks the keys, activates the
 * printer, lets PrepararLayout fix the column counts and side-by-side choices, and lets
 * GerarLayout run the sections in paper order. The sections read those shared fields and use
 * FPosPrinter.Get() unchecked, so PrepararLayout, which goes through ImpressoraPos, has to run
 * before them. GerarImpressaoFiscalMFe runs the same sections but takes the buffer back as plain
 * text instead of printing it.
 */
#include "ZURoSATExtratoESCPOS.h"

#include <algorithm>
#include <cmath>

#include "CFe.h"
#include "CFeCanc.h"
#include "FormatosRecibo.h"
#include "ZURoDFeUtil.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoNumbers.h"
#include "ZURoSATErro.h"
#include "ZURoTagProcessor.h"
#include "ZURoText.h"
#include "ZURoValidador.h"
#include "ZURoXml.h"
#include "fisConversaoPagamento.h"
#include "fisUF.h"

namespace
{

// Widths of the two page-mode regions, in dots.
constexpr int kLarguraEsquerda = 290;
constexpr int kLarguraDireita = 325;
// The least height of the header beside the logo, in dots.
constexpr int kAlturaMinimaLogo = 230;

// Line break inside a single buffer entry. ContarLinhas counts this exact pair, so text measured
// for a page-mode region has to be built with it.
const char* const CRLF = "\r\n";

// Document data made safe for the tagged text.
std::string Dado(const std::string& texto)
{
    return EscaparTags(texto);
}

// A sign in the mask, as in "-,0.00", is part of the format, so callers pass a positive amount and
// choose the mask by its meaning: a discount of 2.5 prints as -2,50.
std::string Valor(Money valor, const char* mascara = ",0.00")
{
    return FormatDecimalComma(valor.ToDouble(), mascara);
}

std::string J(const std::string& texto, int colunas)
{
    return JustifyBySeparators(texto, colunas);
}

std::string B(const std::string& texto, int colunas)
{
    return BreakLinesAtWidth(texto, colunas);
}

std::string DataHora(TDateTime valor)
{
    return recibo::DataHora(valor, "DD/MM/YYYY - hh:nn:ss");
}

// A 9-digit SAT serial as 999.999.999.
std::string SerieSAT(int nserieSAT)
{
    // Zeros fill the front: serial 12345 gives 000.012.345.
    return FormatDecimalComma(nserieSAT, "000,000,000");
}

using recibo::Vazio;

int ContarLinhas(const std::string& texto)
{
    // One more than the number of breaks: "a\r\nb" gives 2, an empty text gives 1, and a break at
    // the end adds an empty last line to the height.
    return CountOccurrences(texto, CRLF) + 1;
}

// Every occurrence of the word in the text wrapped in the tags.
std::string AplicarTagEmPalavra(const std::string& texto, const std::string& palavra, const std::string& abre,
                                const std::string& fecha)
{
    // An empty word would match at the same position again and again without moving forward, and
    // the loop below would not end.
    if (palavra.empty())
        return texto;
    std::string r;
    size_t inicio = 0;
    // The search runs over the source text and resumes after the matched word, so the inserted
    // tags are not searched themselves.
    for (size_t p = texto.find(palavra); p != std::string::npos; p = texto.find(palavra, inicio)) {
        r.append(texto, inicio, p - inicio);
        r += abre + palavra + fecha;
        inicio = p + palavra.size();
    }
    // Copies what follows the last match. Without a match this is the whole text, which is also
    // what happens when wrapping has put a line break inside the word.
    r.append(texto, inicio, std::string::npos);
    return r;
}

// Street, number, complement, district, city-UF, the blank parts left out;
// the separator goes between the street and ", " + number.
std::string Endereco(const std::string& xLgr, const char* separador, const std::string& nro,
                     const std::string& xCpl, const std::string& xBairro, const std::string& xMun,
                     const std::string& UF)
{
    // With an empty separator "Rua A" and "10" give "Rua A, 10"; with a blank they give "Rua A ,
    // 10". City and UF are appended without a test, so a blank city still leaves the hyphen and
    // the UF.
    std::string a = TrimText(xLgr) + separador;
    if (!Vazio(nro))
        a += ", " + TrimText(nro);
    a += " ";
    if (!Vazio(xCpl))
        a += TrimText(xCpl) + " ";
    if (!Vazio(xBairro))
        a += TrimText(xBairro) + " ";
    return a + TrimText(xMun) + "-" + UF;
}

// Every ";" a line break.
std::string PontoEVirgulaEmLinhas(const std::string& texto)
{
    std::string r;
    for (char c : texto) {
        if (c == ';')
            r += CRLF;
        else
            r += c;
    }
    return r;
}

} // namespace

TZURoPosPrinter& TZURoSATExtratoESCPOS::ImpressoraPos() const
{
    // Checked access to the linked printer. The entry points pass through here first, which is
    // what lets the sections dereference Get() directly afterwards.
    return FPosPrinter.Exigir();
}

void TZURoSATExtratoESCPOS::AtivarPosPrinter()
{
    ImpressoraPos().Ativar();
}

void TZURoSATExtratoESCPOS::Adicionar(const std::string& ALinha)
{
    // Needs a linked printer. One call makes one buffer entry, which may hold several lines
    // separated by CRLF.
    FPosPrinter.Get()->Buffer().Add(ALinha);
}

// --- Printing -----------------------------------------------------------------------------

void TZURoSATExtratoESCPOS::ImprimirExtrato(TCFe* ACFe)
{
    // The base call comes first because Imprimir builds the layout from CFe() and LayOut(), and
    // nothing below sets either of them.
    TZURoSATExtratoClass::ImprimirExtrato(ACFe);
    Imprimir();
}

void TZURoSATExtratoESCPOS::ImprimirExtratoResumido(TCFe* ACFe)
{
    TZURoSATExtratoClass::ImprimirExtratoResumido(ACFe);
    Imprimir();
}

void TZURoSATExtratoESCPOS::ImprimirExtratoCancelamento(TCFe* ACFe, cfecanc::TCFeCanc* ACFeCanc)
{
    // Both documents are needed: the cancelled sale supplies the issuer, consumer, total and its
    // own key, the cancellation supplies the extract number and the second key and QR code.
    TZURoSATExtratoClass::ImprimirExtratoCancelamento(ACFe, ACFeCanc);
    Imprimir();
}

void TZURoSATExtratoESCPOS::ImprimirExtrato(std::ostream&, TCFe*)
{
    // The output exists as tagged lines in a printer's buffer, so the stream overloads raise
    // before touching the document or the buffer.
    throw EZURoSATErro("Este componente de impressão não da suporte a impressão em Stream");
}

void TZURoSATExtratoESCPOS::ImprimirExtratoResumido(std::ostream&, TCFe*)
{
    throw EZURoSATErro("Este componente de impressão não da suporte a impressão em Stream");
}

void TZURoSATExtratoESCPOS::ImprimirExtratoCancelamento(std::ostream&, TCFe*, cfecanc::TCFeCanc*)
{
    throw EZURoSATErro("Este componente de impressão não da suporte a impressão em Stream");
}

void TZURoSATExtratoESCPOS::Imprimir()
{
    // The key check runs before the printer is activated and before a line is buffered, so a
    // document it refuses leaves the printer as it was.
    ExigirChavesValidas();
    AtivarPosPrinter();
    PrepararLayout(true);
    GerarLayout();
    // The copies are asked for in this one call; the sections are generated once, however many
    // copies are printed.
    FPosPrinter.Get()->Imprimir("", false, true, true, NumCopias());
}

std::string TZURoSATExtratoESCPOS::GerarImpressaoFiscalMFe(TCFe* ACFe)
{
    TZURoSATExtratoClass::ImprimirExtrato(ACFe);
    if (!CFe() || CFe()->infCFe.ID.empty())
        throw EZURoSATErro("Nenhum CFe carregado na memória");
    ExigirChavesValidas();
    // The printer is neither activated nor printed on: it supplies the column counts, and its
    // buffer serves as scratch space. The buffer should be empty on entry, since every line found
    // in it goes into the text and is then cleared.
    TZURoPosPrinter& p = ImpressoraPos();
    // Stripping the tags would leave the QR code's content behind as ordinary text, so the setting
    // is turned off for this run and put back on both ways out.
    const bool qrCode = ImprimeQRCode();
    SetImprimeQRCode(false);
    std::string texto;
    try {
        // Plain text has no page mode: nothing goes beside anything.
        PrepararLayout(false);
        GerarLayout();
        for (const std::string& linha : p.Buffer().Linhas())
            texto += linha + CRLF;
    } catch (...) {
        // A failure halfway would leave part of an extract in the buffer, to be printed with the
        // next receipt.
        p.Buffer().Clear();
        SetImprimeQRCode(qrCode);
        throw;
    }
    p.Buffer().Clear();
    SetImprimeQRCode(qrCode);
    return StripMarkupTags(texto);
}

void TZURoSATExtratoESCPOS::PrepararLayout(bool APermiteLateral)
{
    TZURoPosPrinter& p = ImpressoraPos();
    // Read again for each extract, so a change of printer or font settings between two receipts
    // takes effect.
    FColunasCondensada = p.ColunasFonteCondensada();
    FColunasNormal = p.ColunasFonteNormal();
    FColunasExpandida = p.ColunasFonteExpandida();
    // The list holds the tags the printer lacks, so not finding "<mp>" in it means page mode is
    // available.
    const auto& naoSuportadas = p.TagsNaoSuportadas();
    const bool modoPagina =
        std::find(naoSuportadas.begin(), naoSuportadas.end(), "<mp>") == naoSuportadas.end();
    // The two regions take 615 dots: a 58 mm roll (under 48 columns) would cut them.
    const bool lateral = APermiteLateral && modoPagina && FColunasNormal >= 48;
    // This flag also moves the consumer data: when it is set GerarCabecalho skips the consumer
    // block and GerarChaveQRCode writes it beside the code. It therefore has to be false whenever
    // no QR code is printed, or the consumer would be missing from the paper.
    FQRCodeLateral = lateral && ImprimeQRCode() && ImprimeQRCodeLateral();
    FLogoLateral = lateral && !p.ConfigLogo().IgnorarLogo && ImprimeLogoLateral();
}

void TZURoSATExtratoESCPOS::GerarLayout()
{
    GerarCabecalho();
    // The full and summarised layouts differ in the item list alone. A cancellation prints the
    // cancelled coupon's total and key first and the cancellation's own data after them.
    switch (LayOut()) {
    case TZURoSATExtratoLayOut::lCompleto:
    case TZURoSATExtratoLayOut::lResumido:
        if (LayOut() == TZURoSATExtratoLayOut::lCompleto)
            GerarItens();
        GerarTotais();
        GerarPagamentos();
        GerarObsFisco();
        GerarEntrega();
        GerarObsContribuinte();
        GerarChaveQRCode();
        break;
    case TZURoSATExtratoLayOut::lCancelamento:
        GerarTotais();
        GerarChaveQRCode();
        GerarDadosCancelamento();
        break;
    }
    GerarRodape();
}

// --- Sections -------------------------------------------------------------------------------

std::string TZURoSATExtratoESCPOS::EnderecoEmitente() const
{
    // The state abbreviation is looked up from the UF code in the document's identification, not
    // taken from the issuer's address. The finished line, postal code included, is escaped once.
    const TCFe& c = *CFe();
    const TenderEmit& e = c.Emit.EnderEmit;
    return Dado(Endereco(e.xLgr, "", e.nro, e.xCpl, e.xBairro, e.xMun, LookupUFAbbrev(c.ide.cUF)) + " " +
                FormatCEPFromInt(e.CEP));
}

void TZURoSATExtratoESCPOS::GerarCabecalho()
{
    TZURoPosPrinter& p = *FPosPrinter.Get();
    const TCFe& c = *CFe();
    const TEmit& emit = c.Emit;
    // W counts columns of the condensed font and N of the normal one; a line has to be justified
    // to the count of the font in effect when it prints.
    const int W = FColunasCondensada;
    const int N = FColunasNormal;

    if (FLogoLateral) {
        std::string t;
        if (!Vazio(emit.xFant))
            t += Dado(emit.xFant) + CRLF;
        t += Dado(emit.xNome) + CRLF + EnderecoEmitente();
        // Half the condensed width less two columns, so 30 of 64. The text is wrapped before the
        // bold tags go in, so they neither count in the width nor get split.
        t = B(t, W / 2 - 2);
        // The word searched for goes through Dado as well, since the text already holds the
        // escaped form of the name. Without a trade name the company name is made bold.
        t = AplicarTagEmPalavra(t, Dado(Vazio(emit.xFant) ? emit.xNome : emit.xFant), "<n>", "</n>");
        // Both regions get the same height: a text of 180 dots is raised to 230, one of 300 keeps
        // its 300.
        const int altura = std::max(p.CalcularAlturaTexto(ContarLinhas(t)), kAlturaMinimaLogo);
        const auto direcao = TZURoPosDirecao::dirEsquerdaParaDireita;
        // The page-mode block is opened here and closed at the end of the next entry, so the two
        // entries belong together and nothing may be added between them.
        Adicionar("</zera><mp>" + p.ConfigurarRegiaoModoPagina(0, 0, altura, kLarguraEsquerda, direcao) +
                  "</logo>");
        Adicionar(p.ConfigurarRegiaoModoPagina(kLarguraEsquerda, 0, altura, kLarguraDireita, direcao) +
                  "</ae><c>" + t + "</mp>");
    } else {
        Adicionar("</zera></ce></logo>");
        Adicionar("<n>" + Dado(emit.xFant) + "</n>");
        Adicionar("<c>" + Dado(emit.xNome));
        Adicionar(B(EnderecoEmitente(), W));
    }

    // CNPJ and IE are printed in every case; IM is left out when it is empty or "0".
    std::string documentos = "</ce><c>CNPJ:" + FormatCNPJ(emit.CNPJ) + " IE:" + Dado(TrimText(emit.IE));
    if (!emit.IM.empty() && emit.IM != "0")
        documentos += " IM:" + Dado(TrimText(emit.IM));
    Adicionar(documentos);

    // A document from the test environment shows 000000 whatever its number. Otherwise the number
    // is padded to six digits, 123 as 000123, and a cancellation shows its own number, not that of
    // the sale.
    std::string numero = "000000";
    if (c.ide.tpAmb != TfisTipoAmbiente::taHomologacao)
        numero = ZeroPadNumber(EhCancelamento() ? CFeCanc()->ide.nCFe : c.ide.nCFe, 6);
    Adicionar("</ce><c><n>EXTRATO No. <e>" + numero + "</e> do CUPOM FISCAL ELETRÔNICO - SAT</n>");

    if (EhCancelamento()) {
        Adicionar("</ce></fn><n>CANCELAMENTO</n>");
        Adicionar("<c><n>DADOS DO CUPOM FISCAL ELETRÔNICO CANCELADO</n>");
    }
    if (c.ide.tpAmb == TfisTipoAmbiente::taHomologacao) {
        Adicionar("</ce></fn>");
        Adicionar(" = T E S T E =");
        Adicionar(" ");
        // A negative column count cast to size_t would ask for an enormous string, so it is held
        // at 0.
        for (int i = 0; i < 3; ++i)
            Adicionar(std::string(static_cast<size_t>(std::max(N, 0)), '>'));
        Adicionar(" ");
    }
    if (!FQRCodeLateral)
        GerarConsumidor();
}

void TZURoSATExtratoESCPOS::GerarConsumidor()
{
    const TDest& dest = CFe()->Dest;
    // Remembers whether a line was printed, so that an extract without consumer data gets no
    // closing rule around an empty block.
    bool escreveu = false;
    if (ImprimeCPFNaoInformado() || !Vazio(dest.CNPJCPF)) {
        Adicionar("</ae><c></linha_simples>");
        Adicionar("CPF/CNPJ do Consumidor: " + (Vazio(dest.CNPJCPF)
                                                    ? std::string("CONSUMIDOR NÃO IDENTIFICADO")
                                                    : FormatCNPJOrCPF(dest.CNPJCPF)));
        escreveu = true;
    }
    if (!Vazio(dest.xNome)) {
        Adicionar("Razão Social/Nome: " + Dado(dest.xNome));
        escreveu = true;
    }
    if (escreveu && !EhCancelamento())
        Adicionar("</linha_simples>");
}

void TZURoSATExtratoESCPOS::GerarItens()
{
    const TCFe& c = *CFe();
    const int W = FColunasCondensada;
    Adicionar("</ae><c>" + J("#|COD|DESC|QTD|UN|VL UN R$|(VL TR R$)*|VL ITEM R$", W));
    Adicionar("</linha_simples>");

    for (int i = 0; i < c.Det.Count(); ++i) {
        const TDetCollectionItem& det = c.Det.Items(i);
        const TProd& prod = det.Prod;
        const std::string n = ZeroPadNumber(det.nItem, 3);
        // The EAN replaces the product code when the setting asks for it and the item has one;
        // otherwise the product code is used.
        const std::string codigo =
            Dado(ImprimeCodigoEan() && !Vazio(prod.cEAN) ? TrimText(prod.cEAN) : TrimText(prod.cProd));
        const std::string descricao = Dado(TrimText(prod.xProd));
        const double qCom = prod.qCom.ToDouble();
        // A whole quantity prints without decimals, 2 as "2"; a fraction such as 1.5 goes through
        // the configured quantity mask.
        const std::string quantidade = qCom == std::trunc(qCom)
                                           ? FloatToTextWithSeparator(qCom, ',')
                                           : FormatDecimalComma(qCom, CasasDecimais().MaskqCom());
        const std::string unidade = Dado(TrimText(prod.uCom));
        // Fuel is priced with three decimals, whatever mask is configured for unit prices.
        const std::string preco =
            FormatDecimalComma(prod.vUnCom, prod.EhCombustivel ? ",0.000" : CasasDecimais().MaskvUnCom());
        const Money tributos = det.Imposto.vItem12741;
        // The text brings its own blanks on both sides, or is a single blank when there is no tax,
        // so it can be placed between price and value without a further separator.
        const std::string tributo = tributos > Money() ? " (" + Valor(tributos) + ") " : " ";
        const std::string valor = Valor(prod.vProd);

        if (ImprimeEmUmaLinha()) {
            const std::string marca = "[DesProd]";
            std::string l = n + " " + codigo + " " + marca + " " + quantidade + " " + unidade + " X " +
                            preco + tributo + valor;
            // The columns left for the description once the marker is taken out. With W at 64 and
            // the other parts taking 40, the line with its 9-character marker has 49, so d is 64 -
            // 49 + 9 = 24; cutting or padding to that width makes the value end at the right edge.
            const int d = W - TextLength(l) + TextLength(marca);
            l.replace(l.find(marca), marca.size(), FillRightToWidth(LeftChars(descricao, d), d));
            Adicionar("</ae><c>" + l);
        } else {
            Adicionar("</ae><c>" + n + " " + codigo + " " + descricao);
            // The padded fields take 15 + 1 + 6 + 3 + 13 = 38 columns before the gap. On 48
            // columns a value of 12,00 without tax makes 45 and fits; with " (1,23) " it makes 52,
            // and the compact form below is used.
            std::string l = FillRightToWidth(quantidade, 15) + " " + FillRightToWidth(unidade, 6) + " X " +
                            FillRightToWidth(preco, 13) + "|" + tributo + valor;
            // The padded form from 48 columns on, unless it would cut the item's value.
            if (W < 48 || TextLength(l) > W)
                l = quantidade + "|" + unidade + " X " + preco + "|" + tributo + valor;
            Adicionar("</ae><c>" + J(l, W));
        }

        bool ajustes = false;
        // Zero and negative amounts print nothing. The sign shown comes from the mask, and each
        // printed line marks the item as having adjustments.
        const auto ajuste = [&](const char* rotulo, Money v, const char* mascara) {
            if (v > Money()) {
                Adicionar("</ae><c>" + J(std::string(rotulo) + Valor(v, mascara), W));
                ajustes = true;
            }
        };
        if (ImprimeDescAcrescItem()) {
            ajuste("desconto sobre item|", prod.vDesc, "-,0.00");
            ajuste("acréscimo sobre item|", prod.vOutro, "+,0.00");
            ajuste("rateio de desconto sobre subtotal|", prod.vRatDesc, "-,0.00");
            ajuste("rateio de acréscimo sobre subtotal|", prod.vRatAcr, "+,0.00");
        }
        // The ISSQN deduction does not depend on the setting above and is printed whenever it is
        // positive, together with its tax base.
        const TISSQN& iss = det.Imposto.ISSQN;
        if (iss.vDeducISSQN > Money()) {
            Adicionar("</ae><c>" + J("dedução para ISSQN|" + Valor(iss.vDeducISSQN, "-,0.00"), W));
            Adicionar("</ae><c>" + J("base de cálculo ISSQN|" + Valor(iss.vBC), W));
            ajustes = true;
        }
        // A blank line separates an item with adjustments from the next one; items without them
        // stay close together, and the last gets none.
        if (ajustes && i + 1 < c.Det.Count())
            Adicionar(" ");
    }
}

void TZURoSATExtratoESCPOS::GerarTotais()
{
    const TTotal& t = CFe()->Total;
    if (EhCancelamento()) {
        Adicionar("</ae></fn><n>TOTAL R$</n> " + Valor(t.vCFe));
        return;
    }
    const int W = FColunasCondensada;
    // Additions less discounts on the items: 1,00 added and 3,00 discounted give -2,00, printed
    // below as one net line with its sign.
    const Money d = t.ICMSTot.vOutro - t.ICMSTot.vDesc;
    const Money zero;
    // Opens the condensed font for the lines that follow, which are justified to W and carry no
    // font tag of their own.
    Adicionar("</ae><c> ");
    // The gross total appears when a net item adjustment or a subtotal adjustment is not zero;
    // otherwise the final total stands alone.
    if (d != zero || t.DescAcrEntr.vDescSubtot != zero || t.DescAcrEntr.vAcresSubtot != zero)
        Adicionar(J("Total Bruto de Itens|" + Valor(t.ICMSTot.vProd), W));
    if (d != zero)
        Adicionar(J("Total de descontos/acréscimos sobre item|" +
                        Valor(d < zero ? zero - d : d, d < zero ? "-,0.00" : "+,0.00"),
                    W));
    if (t.DescAcrEntr.vDescSubtot > zero)
        Adicionar(J("Desconto sobre subtotal|" + Valor(t.DescAcrEntr.vDescSubtot, "-,0.00"), W));
    if (t.DescAcrEntr.vAcresSubtot > zero)
        Adicionar(J("Acréscimo sobre subtotal|" + Valor(t.DescAcrEntr.vAcresSubtot, "+,0.00"), W));
    // The expanded font has its own column count, so the line is justified to that; the tags stay
    // outside the justified text and take no width from it.
    Adicionar("</ae></fn><e>" + J("TOTAL R$|" + Valor(t.vCFe), FColunasExpandida) + "</e>");
}

void TZURoSATExtratoESCPOS::GerarPagamentos()
{
    const TMPCollection& pagto = CFe()->Pagto;
    const int N = FColunasNormal;
    // Switches back to the normal font, which is why the payment lines are justified to N and not
    // to W.
    Adicionar("</ae></fn> ");
    for (int i = 0; i < pagto.Count(); ++i)
        Adicionar(J(TfisCodigoMPToDescription(pagto.Items(i).cMP) + "|" + Valor(pagto.Items(i).vMP), N));
    if (pagto.vTroco > Money())
        Adicionar(J("Troco R$|" + Valor(pagto.vTroco), N));
}

void TZURoSATExtratoESCPOS::GerarObsFisco()
{
    const TCFe& c = *CFe();
    // The notes printed are the document's; they decide whether the block is there.
    const bool simples = c.Emit.cRegTrib == TfisRegTrib::RTSimplesNacional;
    // An issuer under the Simples regime gets the ICMS sentence even when there are no notes. With
    // neither, nothing is written, not even the blank line.
    if (c.obsFisco.Count() == 0 && !simples)
        return;
    Adicionar("</ae><c> ");
    if (simples)
        Adicionar("ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
    for (int i = 0; i < c.obsFisco.Count(); ++i)
        Adicionar(Dado(c.obsFisco.Items(i).xCampo + "-" + c.obsFisco.Items(i).xTexto));
}

void TZURoSATExtratoESCPOS::GerarEntrega()
{
    const TEntrega& e = CFe()->Entrega;
    // The UF alone does not count as an address; one of the other five parts has to be filled for
    // the block to print.
    if (Vazio(e.xLgr) && Vazio(e.nro) && Vazio(e.xCpl) && Vazio(e.xBairro) && Vazio(e.xMun))
        return;
    const std::string rotulo = "ENDEREÇO DE ENTREGA:";
    const std::string t = rotulo + " " + Endereco(e.xLgr, " ", e.nro, e.xCpl, e.xBairro, e.xMun, e.UF);
    Adicionar("</ae><c> ");
    Adicionar(AplicarTagEmPalavra(B(Dado(t), FColunasCondensada), rotulo, "<n>", "</n>"));
}

void TZURoSATExtratoESCPOS::GerarObsContribuinte()
{
    const TCFe& c = *CFe();
    const int W = FColunasCondensada;
    const bool tributos = ImprimeMsgOlhoNoImposto() && c.Total.vCFeLei12741 > Money();
    if (Vazio(c.InfAdic.infCpl) && !tributos)
        return;
    Adicionar("</ae></fn> ");
    Adicionar("OBSERVAÇÕES DO CONTRIBUINTE");
    // The semicolons are turned into breaks after escaping, because escaping turns control
    // characters into blanks and would undo breaks made earlier.
    if (!Vazio(c.InfAdic.infCpl))
        Adicionar("<c>" + B(PontoEVirgulaEmLinhas(Dado(TrimText(c.InfAdic.infCpl))), W));
    // With the QR code in the side layout, this note belongs to the text beside the code, which
    // GerarChaveQRCode writes.
    if (LayOut() == TZURoSATExtratoLayOut::lCompleto && !FQRCodeLateral)
        Adicionar("<c>*Valor aproximado dos tributos do item");
    if (tributos) {
        // The label takes 45 columns with its bar. For 12,34 the tagged line needs 57 and the
        // untagged one 50: 64 columns take the first form, 56 the second, and 48 the third, with
        // the value on its own line.
        const std::string rotulo = "Valor aproximado dos tributos deste cupom R$|";
        const std::string valor = Valor(c.Total.vCFeLei12741);
        const std::string negrito = "<n>" + valor + "</n>";
        // The tags count in the width. Where they would be cut, the bold goes
        // around the value of the line justified without them; where even that
        // does not fit, the value goes on a line of its own. No tag is broken
        // and the value is never cut.
        if (TextLength(rotulo + negrito) <= W) {
            Adicionar("<c>" + J(rotulo + negrito, W));
        } else if (TextLength(rotulo + valor) <= W) {
            const std::string linha = J(rotulo + valor, W);
            // The justified line ends in the value, so dropping that many bytes from its end
            // leaves the label and the padding. Counting bytes works despite accents, as the
            // formatted value is plain ASCII.
            Adicionar("<c>" + linha.substr(0, linha.size() - valor.size()) + negrito);
        } else {
            Adicionar("<c>" + rotulo.substr(0, rotulo.size() - 1));
            // The leading bar puts the whole gap before the value, which moves it to the right
            // edge.
            const std::string linha = J("|" + valor, W);
            Adicionar("<c>" + linha.substr(0, linha.size() - valor.size()) + negrito);
        }
        Adicionar("(conforme Lei Fed. 12.741/2012)");
    }
}

std::string TZURoSATExtratoESCPOS::ChaveFormatada(const std::string& AID) const
{
    std::string k = FormatAccessKey(AID);
    // A formatted key too wide for the condensed line falls back to its digits. Those can still be
    // too many, 44 on a 42-column line, so GerarChaveQRCode measures the result again.
    if (TextLength(k) > FColunasCondensada)
        k = KeepDigits(k);
    return k;
}

void TZURoSATExtratoESCPOS::GerarCodigoDeBarras(const std::string& AID, bool ASemTesteDeLargura)
{
    const auto& naoSuportadas = FPosPrinter.Get()->TagsNaoSuportadas();
    const bool subconjuntoC =
        std::find(naoSuportadas.begin(), naoSuportadas.end(), "<code128c>") == naoSuportadas.end();
    const std::string b = subconjuntoC ? "code128c" : "code128";
    // An explicit yes gives one bar code whatever its width. In automatic mode one is used if the
    // printer has code128c and the key fits in the normal columns less two, 44 characters from 46
    // columns on, or the caller waives that test; otherwise the key is split.
    bool umaLinha = FImprimeChaveEmUmaLinha == TAutoSimNao::rSim;
    if (FImprimeChaveEmUmaLinha == TAutoSimNao::rAuto && subconjuntoC)
        umaLinha = ASemTesteDeLargura || TextLength(AID) <= FColunasNormal - 2;
    const auto linha = [&b](const std::string& dados) { return "<" + b + ">" + dados + "</" + b + ">"; };
    if (umaLinha) {
        Adicionar(linha(AID));
    } else {
        // A 44-digit key gives two halves of 22, an even count, which suits subset C because it
        // encodes digits in pairs.
        Adicionar(linha(AID.substr(0, 22)));
        // substr raises when its start lies beyond the end, so a key of 22 characters or fewer
        // gives an empty second half.
        Adicionar(linha(AID.size() > 22 ? AID.substr(22, 22) : std::string()));
    }
}

std::string TZURoSATExtratoESCPOS::BlocoQRCode(const std::string& AConteudo)
{
    return "<qrcode_tipo>2</qrcode_tipo><qrcode_error>0</qrcode_error><qrcode>" + AConteudo + "</qrcode>";
}

void TZURoSATExtratoESCPOS::GerarQRCodeLateral(const std::string& AConteudo, const std::string& ATexto)
{
    TZURoPosPrinter& p = *FPosPrinter.Get();
    const int h = p.CalcularAlturaQRCodeAlfaNumM(AConteudo);
    // The two regions share the height of the taller side, so neither the code nor the text is
    // cut.
    const int altura = std::max(p.CalcularAlturaTexto(ContarLinhas(ATexto)), h);
    // Centres the code in the left region, counting half of h as its width. With h at 400 this is
    // (290 - 200) / 2 = 45, leaving a region 245 wide that still ends at dot 290; from h = 580 on
    // the margin is 0.
    const int esquerda = std::max(0, kLarguraEsquerda - h / 2) / 2;
    const auto direcao = TZURoPosDirecao::dirEsquerdaParaDireita;
    Adicionar("<mp>" +
              p.ConfigurarRegiaoModoPagina(esquerda, 0, altura, kLarguraEsquerda - esquerda, direcao) +
              BlocoQRCode(AConteudo));
    Adicionar(p.ConfigurarRegiaoModoPagina(kLarguraEsquerda, 0, altura, kLarguraDireita, direcao) +
              "</ce><c>" + ATexto + "</mp>");
}

void TZURoSATExtratoESCPOS::GerarChaveQRCode()
{
    const TCFe& c = *CFe();
    const int W = FColunasCondensada;
    const std::string& id = c.infCFe.ID;
    const std::string serie = SerieSAT(c.ide.nserieSAT);
    const std::string data = DataHora(c.ide.DataHoraEmissao());

    // In the side layout the serial and date go into the text beside the QR code further down, so
    // they are not printed here.
    if (FQRCodeLateral) {
        Adicionar(" ");
    } else {
        if (!EhCancelamento())
            Adicionar("</fn></linha_simples>");
        Adicionar("</ce></fn>SAT No. <n>" + serie + "</n>");
        Adicionar(data);
    }

    const std::string k = ChaveFormatada(id);
    if (TextLength(k) > W) {
        // Cut from the raw ID, not from the formatted key, in the same 22-character halves as the
        // split bar code.
        Adicionar(id.substr(0, 22));
        Adicionar(id.size() > 22 ? id.substr(22, 22) : std::string());
    } else {
        Adicionar("</ce><c>" + k);
    }
    GerarCodigoDeBarras(id, false);

    if (!ImprimeQRCode())
        return;
    const std::string conteudo =
        Dado(CalcularConteudoQRCode(id, c.ide.DataHoraEmissao(), c.Total.vCFe.ToDouble(),
                                    TrimText(c.Dest.CNPJCPF), c.ide.assinaturaQRCODE));
    if (FQRCodeLateral) {
        std::string nome;
        // A name in the document comes first. The "not identified" text needs both the setting and
        // a missing document number; with neither name nor number the consumer line is dropped.
        if (!Vazio(c.Dest.xNome))
            nome = Dado(TrimText(c.Dest.xNome));
        else if (ImprimeCPFNaoInformado() && Vazio(c.Dest.CNPJCPF))
            nome = "NÃO IDENTIFICADO";
        const std::string documento = TrimText(c.Dest.CNPJCPF);
        std::string t;
        if (!documento.empty() || !nome.empty())
            t = "Consumidor: " + FormatCNPJOrCPF(documento) +
                (!documento.empty() && !nome.empty() ? " - " : "") + nome + CRLF;
        t += "No.Série do SAT:" + serie + CRLF + data + CRLF;
        if (!MsgAppQRCode().empty())
            t += std::string(CRLF) + MsgAppQRCode() + CRLF;
        if (!EhCancelamento() && ImprimeMsgOlhoNoImposto())
            t += std::string(CRLF) + "*Valor aproximado dos tributos do item";
        // Wrapped to the same half width as the issuer block beside the logo, and before the
        // labels are made bold.
        t = B(t, W / 2 - 2);
        t = AplicarTagEmPalavra(t, "Consumidor:", "<n>", "</n>");
        t = AplicarTagEmPalavra(t, "No.Série do SAT:", "<n>", "</n>");
        GerarQRCodeLateral(conteudo, t);
    } else {
        Adicionar(BlocoQRCode(conteudo));
        // On a cancellation the app message waits for the second QR code, where
        // GerarDadosCancelamento prints it, so it does not appear twice.
        if (!EhCancelamento() && !MsgAppQRCode().empty())
            Adicionar("</ce><c>" + B(MsgAppQRCode(), W));
    }
}

void TZURoSATExtratoESCPOS::GerarDadosCancelamento()
{
    // Reached from the cancellation layout alone, which needs the cancellation document to be
    // loaded.
    const cfecanc::TCFeCanc& canc = *CFeCanc();
    const int W = FColunasCondensada;
    const std::string serie = SerieSAT(canc.ide.nserieSAT);
    const std::string data = DataHora(canc.ide.DataHoraEmissao());

    Adicionar("</fn></linha_simples>");
    Adicionar("</ce><n>DADOS DO CUPOM FISCAL ELETRÔNICO DE CANCELAMENTO</n>");
    if (!FQRCodeLateral) {
        Adicionar("SAT No. <n>" + serie + "</n>");
        Adicionar(data);
    }
    Adicionar("<c>" + ChaveFormatada(canc.infCFe.ID));
    // The width test is waived here: in automatic mode a printer with code128c gets this key as
    // one bar code even where the sale's key was split.
    GerarCodigoDeBarras(canc.infCFe.ID, true);

    if (!ImprimeQRCode())
        return;
    // Built from the cancellation's own key, date, total and signature; the code printed before it
    // refers to the cancelled sale.
    const std::string conteudo =
        Dado(CalcularConteudoQRCode(canc.infCFe.ID, canc.ide.DataHoraEmissao(), canc.Total.vCFe.ToDouble(),
                                    TrimText(canc.Dest.CNPJCPF), canc.ide.assinaturaQRCODE));
    if (FQRCodeLateral) {
        std::string t = B("No.Série do SAT:" + serie + CRLF + data, W / 2 - 2);
        t = AplicarTagEmPalavra(t, "No.Série do SAT:", "<n>", "</n>");
        GerarQRCodeLateral(conteudo, t);
    } else {
        Adicionar(BlocoQRCode(conteudo));
        if (!MsgAppQRCode().empty())
            Adicionar("</ce><c>" + B(MsgAppQRCode(), W));
    }
}

void TZURoSATExtratoESCPOS::GerarRodape()
{
    // The caller's own tagged text: its tags work, raw control bytes do not.
    const std::string sistema = SemCaracteresDeControle(TrimText(Sistema()));
    const std::string site = SemCaracteresDeControle(Site());
    // With both texts blank the rule is left out too; the separator appears when both are filled.
    if (!sistema.empty() || !site.empty()) {
        Adicionar("</linha_simples>");
        Adicionar("</ce><c>" + B(sistema + (!sistema.empty() && !site.empty() ? " - " : "") + site,
                                 FColunasCondensada));
    }
    Adicionar(FPosPrinter.Get()->CortaPapel() ? "</corte>" : "</pular_linhas>");
    // Comes last, after the cut or the feed, since earlier sections leave fonts such as "<c>"
    // open.
    Adicionar("</reset>");
}
