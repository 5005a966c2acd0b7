// The report-form DANFCe as a band model, without drawing: which bands print and what their
// controls say, measured with the fixed-width measurer; and the print routine's choices (preview,
// printer, dialog) through a printing hook of the test's own.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "ImpressaoRelatorio.h"
#include "ZURoDFeUtil.h"
#include "ZURoDates.h"
#include "ZURoNumbers.h"
#include "ZURoValidador.h"
#include "ReciboFixtures.h"
#include "ZURoException.h"
#include "ZURoNFe.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoNFeDANFCeFortesFr.h"
#include "ZURoText.h"
#include "nfeTestDocs.h"

using namespace nfe;
using namespace relatorio;

namespace
{

// Builds a new form over the danfe for each call, so options changed on the danfe between two
// calls take effect in the second. The form ends with this function; what the tests read
// afterwards is the prepared report returned by value. With cancelamento set, the other report of
// the same form is prepared from the same definition.
TRelatorioPreparado Preparar(TZURoNFeDANFCeFortes& danfe, const TNFe& nfe, bool resumido = false,
                             bool cancelamento = false)
{
    TZURoNFeDANFCeFortesFr fr(danfe);
    fr.Definir(nfe, resumido);
    TMedidorLarguraFixa medidor;
    TRelatorioPreparado p;
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function returning
    // a report cannot do. A failed preparation is therefore recorded as a failure and p is still
    // returned as it stands.
    EXPECT_TRUE((cancelamento ? fr.rlCancelamento : fr.rlVenda).Preparar(medidor, p));
    return p;
}

// A null band means it was not printed at all, so this answers for the whole report and not for
// one item or one printing.
bool Imprimiu(const TRelatorioPreparado& p, const std::string& banda)
{
    return p.Banda(banda) != nullptr;
}

// The lines a control drew in the n-th printing of a band, joined by "\n".
std::string Texto(const TRelatorioPreparado& p, const std::string& banda, const std::string& controle,
                  int ocorrencia = 0)
{
    // Starts empty and stays so both when the control printed nothing and when it printed an empty
    // text. Tests that mean "the control is absent" therefore ask whether Itens is empty instead
    // of comparing with "".
    std::string r;
    // Pictures and other drawings of the same control are passed over. ocorrencia counts from 0,
    // so 1 is the second printing of the band, which for item bands is the second item.
    for (const TPrimitiva* item : p.Itens(banda, controle, ocorrencia))
        if (item->Tipo == TPrimitiva::TTipo::ptTexto)
            r += (r.empty() ? "" : "\n") + item->Texto;
    return r;
}

// A name appears in the list once per printing of the band, so the count tells how often it
// printed: three items give three "rlbDetItem".
int Contar(const std::vector<std::string>& nomes, const std::string& nome)
{
    return static_cast<int>(std::count(nomes.begin(), nomes.end(), nome));
}

// The authorised sale without discounts: item 1's discount taken off the totals.
void SemAjustes(TNFe& nfe)
{
    recibos::VendaAutorizada(nfe);
    TProd& prod = nfe.Det.Items(0)->Prod;
    // The discount goes back into vNF before it is cleared two lines down; in the other order zero
    // would be added and the total would stay reduced.
    nfe.Total.ICMSTot.vNF += prod.vDesc;
    nfe.Total.ICMSTot.vDesc = Money();
    prod.vDesc = Money();
}

} // namespace

TEST(ZURoNFeDANFCeFortes, SummaryOrNoItemsHidesLegendItemBandsAndGap)
{
    TNFe nfe;
    recibos::VendaAutorizada(nfe);
    TZURoNFeDANFCeFortes danfe;
    // The full receipt comes first as a baseline: with the defaults these bands do print, once per
    // item for rlbDetItem. Their absence further down is then due to the switch and not to the
    // document.
    const std::vector<std::string> completo = Preparar(danfe, nfe).NomesBandas();
    EXPECT_EQ(Contar(completo, "rlbLegenda"), 1);
    EXPECT_EQ(Contar(completo, "rlbDetItem"), nfe.Det.Count());
    EXPECT_EQ(Contar(completo, "rlbGap"), 1);

    struct Caso {
        const char* nome;
        bool resumido;
        bool imprimeItens;
    };
    // Each case uses one switch alone, the summary with ImprimeItens still on and ImprimeItens off
    // without the summary, so either must be enough by itself. The danfe is shared by both rounds,
    // which is why the option is set in each.
    for (const Caso& c : {Caso{"resumido", true, true}, Caso{"ImprimeItens falso", false, false}}) {
        danfe.SetImprimeItens(c.imprimeItens);
        const std::vector<std::string> nomes = Preparar(danfe, nfe, c.resumido).NomesBandas();
        for (const char* banda :
             {"rlbLegenda", "rlbDetItem", "rlbDescItem", "rlbFreteItem", "rlbOutroItem", "rlbGap"})
            EXPECT_EQ(Contar(nomes, banda), 0) << c.nome << ": " << banda;
        for (const char* banda : {"rlbDadosCliche", "rlbTotal", "rlbPagamentoTitulo", "rlbPagamento",
                                  "rlbTroco", "rlbChaveDeAcesso", "rlbQRCode", "rlbRodape"})
            EXPECT_GE(Contar(nomes, banda), 1) << c.nome << ": " << banda;
    }
}

TEST(ZURoNFeDANFCeFortes, TotalsShowOnlyTheAdjustmentsTheDocumentHas)
{
    struct Caso {
        const char* nome;
        std::function<void(TNFe&)> montar;
        std::vector<std::string> bandas;
    };
    // The expected bands stand in printing order, because the comparison is between whole lists.
    // rlbTotalAPagar is expected just where some adjustment precedes it; without one, rlbTotal
    // already says what is to be paid.
    const Caso casos[] = {
        {"sem ajustes", SemAjustes, {"rlbTotal"}},
        {"desconto", recibos::VendaAutorizada, {"rlbTotal", "rlbTotalDesconto", "rlbTotalAPagar"}},
        {"desconto e frete",
         recibos::VendaHomologacao,
         {"rlbTotal", "rlbTotalDesconto", "rlbTotalFrete", "rlbTotalAPagar"}},
        {"acrescimo",
         [](TNFe& nfe) {
             SemAjustes(nfe);
             // This case asks which bands print and not what they amount to, so vNF stays as
             // SemAjustes left it.
             nfe.Total.ICMSTot.vOutro = Money(1);
         },
         {"rlbTotal", "rlbTotalAcrescimo", "rlbTotalAPagar"}},
    };
    const std::vector<std::string> totais{"rlbTotal", "rlbTotalDesconto", "rlbTotalFrete",
                                          "rlbTotalAcrescimo", "rlbTotalAPagar"};
    for (const Caso& c : casos) {
        TNFe nfe;
        c.montar(nfe);
        TZURoNFeDANFCeFortes danfe;
        const TRelatorioPreparado p = Preparar(danfe, nfe);
        // Collects the totals bands in the order they printed and keeps repeats, so a band out of
        // place or printed twice fails the comparison just as a missing one does. Bands outside
        // totais are ignored.
        std::vector<std::string> impressos;
        for (const std::string& b : p.NomesBandas())
            if (std::find(totais.begin(), totais.end(), b) != totais.end())
                impressos.push_back(b);
        EXPECT_EQ(impressos, c.bandas) << c.nome;
        EXPECT_EQ(Texto(p, "rlbTotal", "lTitTotal"), "VALOR TOTAL R$") << c.nome;
    }

    TNFe nfe;
    recibos::VendaHomologacao(nfe);
    TZURoNFeDANFCeFortes danfe;
    const TRelatorioPreparado p = Preparar(danfe, nfe);
    EXPECT_EQ(Texto(p, "rlbTotal", "lQtdTotalItensVal"), "006");
    // The sign is part of the printed text, minus for the discount and plus for the freight, with
    // a decimal comma.
    EXPECT_EQ(Texto(p, "rlbTotalDesconto", "lTotalDesconto"), "-2,00");
    EXPECT_EQ(Texto(p, "rlbTotalFrete", "lTotalFrete"), "+5,00");
    EXPECT_EQ(Texto(p, "rlbTotalAPagar", "lTotalAPagar"),
              FormatDecimalComma(nfe.Total.ICMSTot.vNF.ToDouble()));
    // The item with a discount and the one with freight: the net value closes each.
    EXPECT_EQ(Texto(p, "rlbDescItem", "lDesconto"), "-2,00");
    EXPECT_EQ(Texto(p, "rlbDescItem", "lTitDescValLiq"), "Valor Líquido");
    // The net value is worked out from the item and not from the totals. The first item is 2 x
    // 15,90 = 31,80, and less the discount of 2,00 it closes at 29,80.
    EXPECT_EQ(Texto(p, "rlbDescItem", "lDescValLiq"),
              FormatDecimalComma((nfe.Det.Items(0)->Prod.vProd - Money(2)).ToDouble()));
    EXPECT_EQ(Texto(p, "rlbFreteItem", "lFreteItem"), "+5,00");
    EXPECT_EQ(Texto(p, "rlbFreteItem", "lFreteItemValLiq"),
              FormatDecimalComma((nfe.Det.Items(1)->Prod.vProd + Money(5)).ToDouble()));
    // Without the per-item option, no adjustment bands.
    danfe.SetImprimeDescAcrescItem(false);
    // The same danfe and document as above, so the option is the one thing that differs between
    // the two reports.
    const TRelatorioPreparado semItens = Preparar(danfe, nfe);
    EXPECT_FALSE(Imprimiu(semItens, "rlbDescItem"));
    EXPECT_FALSE(Imprimiu(semItens, "rlbFreteItem"));
}

TEST(ZURoNFeDANFCeFortes, ChangeFromTheComponentWhenTheDocumentStatesNone)
{
    TNFe nfe;
    recibos::VendaAutorizada(nfe);
    TZURoNFeDANFCeFortes danfe;
    // The document states a change of 8,00 and the component 5,00. The document's value wins as
    // long as it is not zero.
    danfe.vTroco = Money(5);
    EXPECT_EQ(Texto(Preparar(danfe, nfe), "rlbTroco", "lTroco"), "8,00");
    // With zero in the document the component's 5,00 takes over. Once that is zero too, the band
    // is left out and no "0,00" is printed.
    nfe.pag.vTroco = Money();
    const TRelatorioPreparado p = Preparar(danfe, nfe);
    EXPECT_EQ(Texto(p, "rlbTroco", "lTitTroco"), "Troco R$");
    EXPECT_EQ(Texto(p, "rlbTroco", "lTroco"), "5,00");
    danfe.vTroco = Money();
    EXPECT_FALSE(Imprimiu(Preparar(danfe, nfe), "rlbTroco"));
}

TEST(ZURoNFeDANFCeFortes, UnsentNormalEmissionShowsTheWarningInRedInPlaceOfTheKey)
{
    TNFe nfe;
    testdocs::NFCeSimplesNacional(nfe);
    recibos::PreencherSupl(nfe);
    TZURoNFeDANFCeFortes danfe;
    // Stays on for the whole test. The copy's name is printed while there is no protocol and
    // disappears after Autorizar, although this flag does not change.
    danfe.ViaConsumidor = true;
    TRelatorioPreparado p = Preparar(danfe, nfe);
    auto chave = p.Itens("rlbChaveDeAcesso", "lChaveDeAcesso");
    // ASSERT, because the lines below index the list and would read past its end if it were empty.
    ASSERT_EQ(chave.size(), 1u);
    EXPECT_EQ(chave[0]->Texto, "NFC-E NÃO ENVIADA PARA SEFAZ");
    // The colour is written as red, green and blue, one byte each, so 0xFF0000 is pure red; the
    // key of the authorised document goes back to black.
    EXPECT_EQ(chave[0]->Fonte.Cor, 0xFF0000u);
    // Without a protocol: the copy, and no protocol lines.
    EXPECT_EQ(Texto(p, "rlbConsumidor", "lNumeroSerie"),
              "NFC-e nº 000000101 Série 001 " + FormatDateTimeDMY(nfe.Ide.dEmi) + " Via Consumidor");
    EXPECT_TRUE(p.Itens("rlbConsumidor", "lProtocolo").empty());

    recibos::Autorizar(nfe);
    p = Preparar(danfe, nfe);
    // Fetched again from the new report: the earlier list belongs to the one that p held before
    // the assignment.
    chave = p.Itens("rlbChaveDeAcesso", "lChaveDeAcesso");
    // The document's ID begins with letters before the key; KeepDigits leaves just the digits for
    // FormatAccessKey to lay out.
    EXPECT_EQ(chave[0]->Texto, FormatAccessKey(KeepDigits(nfe.infNFe.ID)));
    EXPECT_EQ(chave[0]->Fonte.Cor, 0x000000u);
    EXPECT_EQ(Texto(p, "rlbConsumidor", "lNumeroSerie"),
              "NFC-e nº 000000101 Série 001 " + FormatDateTimeDMY(nfe.Ide.dEmi));
    EXPECT_EQ(Texto(p, "rlbConsumidor", "lProtocolo"), "Protocolo de Autorização: " + nfe.procNFe.nProt);
    EXPECT_EQ(Texto(p, "rlbConsumidor", "lDataAutorizacao"),
              "Data de Autorização " + FormatDateTimeDMY(nfe.procNFe.dhRecbto));
    EXPECT_EQ(Texto(p, "rlbChaveDeAcesso", "lURLConsulta"), nfe.infNFeSupl.urlChave);
    EXPECT_FALSE(Imprimiu(p, "rlbMsgContingencia"));
    EXPECT_TRUE(p.Itens("rlbMensagemFiscal", "lCancelada").empty());
    // The flag is the danfe's and not the document's: the document remains authorised, and the
    // notice appears through the flag alone.
    danfe.Cancelada = true;
    EXPECT_EQ(Texto(Preparar(danfe, nfe), "rlbMensagemFiscal", "lCancelada"), "NFC-e CANCELADA");
}

TEST(ZURoNFeDANFCeFortes, LateralQRCodeMovesTheConsumerTextsBesideIt)
{
    TNFe nfe;
    recibos::VendaHomologacao(nfe);
    TZURoNFeDANFCeFortes danfe;
    // First the default layout, where the consumer's texts and the QR code have a band each and
    // the lateral band does not print.
    TRelatorioPreparado p = Preparar(danfe, nfe);
    EXPECT_TRUE(Imprimiu(p, "rlbConsumidor"));
    EXPECT_TRUE(Imprimiu(p, "rlbQRCode"));
    EXPECT_FALSE(Imprimiu(p, "rlbQRLateral"));
    const std::string consumidor = "CONSUMIDOR CPF: " + FormatCPF(nfe.Dest.CNPJCPF);
    EXPECT_EQ(Texto(p, "rlbConsumidor", "lConsumidor"), consumidor);
    EXPECT_EQ(Texto(p, "rlbConsumidor", "lEnderecoConsumidor"),
              "RUA DAS ACACIAS 45 JARDIM AMERICA SAO PAULO");
    EXPECT_EQ(Texto(p, "rlbMensagemFiscal", "lMensagemFiscal"),
              "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO\nSEM VALOR FISCAL");
    EXPECT_EQ(p.Itens("rlbQRCode", "imgQRCode").size(), 1u);

    // From here one band replaces both. Its controls have the same names with a 1 at the end, and
    // they must carry the same consumer and fiscal texts, so the expected strings are used again.
    danfe.SetImprimeQRCodeLateral(true);
    p = Preparar(danfe, nfe);
    EXPECT_FALSE(Imprimiu(p, "rlbConsumidor"));
    EXPECT_FALSE(Imprimiu(p, "rlbQRCode"));
    ASSERT_TRUE(Imprimiu(p, "rlbQRLateral"));
    EXPECT_EQ(Texto(p, "rlbQRLateral", "lConsumidor1"), consumidor);
    EXPECT_EQ(Texto(p, "rlbQRLateral", "lNomeConsumidor1"), TrimText(nfe.Dest.xNome));
    // The spaces before the line breaks belong to the expected text; trimming the lines would fail
    // here. The number, series and date that take one line in rlbConsumidor are split over three
    // beside the QR code.
    EXPECT_EQ(Texto(p, "rlbQRLateral", "lNumeroSerie1"),
              "NFC-e nº 000000202 \nSérie 001 \n" + FormatDateTimeDMY(nfe.Ide.dEmi));
    EXPECT_EQ(Texto(p, "rlbQRLateral", "lMensagemFiscal1"),
              "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO\nSEM VALOR FISCAL");
    // The fiscal message has moved into the lateral band, so its usual place must be empty or it
    // would print twice.
    EXPECT_TRUE(p.Itens("rlbMensagemFiscal", "lMensagemFiscal").empty());
    // The QR code on the left, the texts beside it, in the same band.
    const auto qr = p.Itens("rlbQRLateral", "imgQRCodeLateral");
    const auto texto = p.Itens("rlbQRLateral", "lConsumidor1");
    ASSERT_EQ(qr.size(), 1u);
    ASSERT_FALSE(texto.empty());
    EXPECT_LE(qr[0]->Area.X + qr[0]->Area.Largura, texto[0]->Area.X);
    // The text must start above the QR code's bottom edge. The check on X alone would also accept
    // a text printed below the code and further to the right.
    EXPECT_LT(texto[0]->Area.Y, qr[0]->Area.Y + qr[0]->Area.Altura);
}

TEST(ZURoNFeDANFCeFortes, HeaderMessagesAndItemLines)
{
    TNFe nfe;
    recibos::VendaContingencia(nfe);
    TZURoNFeDANFCeFortes danfe;
    TRelatorioPreparado p = Preparar(danfe, nfe);
    // The contingency notice is expected twice on the receipt, once in its own band and once more
    // among the consumer's texts.
    EXPECT_EQ(Texto(p, "rlbMsgContingencia", "lMsgContingencia"),
              "EMITIDA EM CONTINGÊNCIA\nPendente de Autorização");
    EXPECT_EQ(Texto(p, "rlbConsumidor", "lContingencia"), "EMITIDA EM CONTINGÊNCIA\nPendente de Autorização");
    EXPECT_EQ(Texto(p, "rlbConsumidor", "lConsumidor"), "CONSUMIDOR NÃO IDENTIFICADO");
    EXPECT_EQ(Texto(p, "rlbDadosCliche", "lRazaoSocial"),
              "CNPJ: " + FormatCNPJ(nfe.Emit.CNPJCPF) + " " + nfe.Emit.xNome);
    EXPECT_TRUE(p.Itens("rlbDadosCliche", "lNomeFantasia").empty());
    // No logo was set on this danfe, so no picture may be drawn in the header.
    EXPECT_TRUE(p.Itens("rlbDadosCliche", "imgLogo").empty());
    EXPECT_EQ(Texto(p, "rlbMsgDANFe", "lMsgDANFCe"),
              "DOCUMENTO AUXILIAR DA NOTA FISCAL DE CONSUMIDOR ELETRÔNICA");
    // The legend spreads over the label's width less 10 pixels.
    const std::string legenda = Texto(p, "rlbLegenda", "lLegendaItens");
    // rfind with position 0 can match just at the start, so a result of 0 means that the text
    // begins with "#".
    EXPECT_EQ(legenda.rfind("#", 0), 0u);
    // "Vl Total" has 8 characters. If the legend were shorter, the subtraction would wrap round
    // and substr would throw, which the test framework reports as a failure.
    EXPECT_EQ(legenda.substr(legenda.size() - 8), "Vl Total");

    // Two lines (the default): code and description, then quantity × price and the item's value.
    const TProd& prod = nfe.Det.Items(1)->Prod;
    const std::string valor = FormatDecimalComma(prod.vProd.ToDouble());
    EXPECT_EQ(Texto(p, "rlbDetItem", "mLinhaItem", 1),
              "002 " + TrimText(prod.cProd) + " " + TrimText(prod.xProd));
    EXPECT_EQ(Texto(p, "rlbDetItem", "lTotalItem", 1), valor);
    const std::string valores = Texto(p, "rlbDetItem", "mLinhaTotalItem", 1);
    // Searched for and not compared whole, so that the rest of the line is left open here. The
    // unit price goes through the danfe's own formatting and follows its number of decimals.
    EXPECT_NE(valores.find(TrimText(prod.uCom) + " X " + danfe.FormatarValorUnitario(prod.vUnCom)),
              std::string::npos)
        << valores;
    EXPECT_EQ(p.Itens("rlbDetItem", "mLinhaItem", 1)[0]->Fonte, danfe.FonteLinhaItem());

    // One line: everything in mLinhaItem, the description padded to fill it.
    danfe.SetImprimeEmUmaLinha(true);
    p = Preparar(danfe, nfe);
    // Just the two ends of the line are fixed: number and code at the start, the item's value at
    // the end. What lies between depends on how far the description is cut or padded.
    const std::string linha = Texto(p, "rlbDetItem", "mLinhaItem", 1);
    EXPECT_EQ(linha.rfind("002 " + TrimText(prod.cProd) + " ", 0), 0u) << linha;
    EXPECT_EQ(linha.substr(linha.size() - valor.size()), valor) << linha;
    // In one line the other two controls must draw nothing, or the value would appear twice for
    // the same item.
    EXPECT_TRUE(p.Itens("rlbDetItem", "lTotalItem", 1).empty());
    EXPECT_TRUE(p.Itens("rlbDetItem", "mLinhaTotalItem", 1).empty());
}

TEST(ZURoNFeDANFCeFortes, LogoAboveTheIssuerOrBesideIt)
{
    // The picture is drawn in memory and encoded as PNG, so the test needs no image file. SetLogo
    // receives the bytes of the encoded file and not the pixels.
    QImage png(60, 40, QImage::Format_RGB32);
    png.fill(Qt::black);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    png.save(&buffer, "PNG");
    TNFe nfe;
    recibos::VendaAutorizada(nfe);
    TZURoNFeDANFCeFortes danfe;
    // The size is passed because a PNG contains zero bytes; built from the pointer alone, the
    // string would end at the first of them.
    danfe.SetLogo(std::string(bytes.constData(), static_cast<size_t>(bytes.size())));

    // Above: a box TamanhoLogoWidth × TamanhoLogoHeight centred over the centred texts.
    TRelatorioPreparado p = Preparar(danfe, nfe);
    auto logo = p.Itens("rlbDadosCliche", "imgLogo");
    auto razao = p.Itens("rlbDadosCliche", "lRazaoSocial");
    ASSERT_EQ(logo.size(), 1u);
    ASSERT_FALSE(razao.empty());
    // The form's paper: 80 mm less its margins of 1 mm.
    EXPECT_NEAR(logo[0]->Area.X + logo[0]->Area.Largura / 2, 78 * kPixelsPorMilimetro / 2, 1e-9);
    EXPECT_LE(logo[0]->Area.Y + logo[0]->Area.Altura, razao[0]->Area.Y);
    // The height is the box's and not the picture's, which is 40 pixels high.
    EXPECT_NEAR(logo[0]->Area.Altura, 50, 1e-9);

    // Beside: the logo on the left, the texts after it, left-justified.
    danfe.SetImprimeLogoLateral(true);
    p = Preparar(danfe, nfe);
    logo = p.Itens("rlbDadosCliche", "imgLogo");
    razao = p.Itens("rlbDadosCliche", "lRazaoSocial");
    ASSERT_EQ(logo.size(), 1u);
    EXPECT_GE(logo[0]->Area.X, 0);
    // The logo has to end at or before 77, the position where the texts begin, so the two cannot
    // overlap.
    EXPECT_LE(logo[0]->Area.X + logo[0]->Area.Largura, 77);
    EXPECT_DOUBLE_EQ(razao[0]->Area.X, 77);
    EXPECT_LT(razao[0]->Area.Y, logo[0]->Area.Y + logo[0]->Area.Altura);

    // A logo that is no picture: no logo panel.
    danfe.SetLogo("não é imagem");
    EXPECT_TRUE(Preparar(danfe, nfe).Itens("rlbDadosCliche", "imgLogo").empty());
}

TEST(ZURoNFeDANFCeFortes, CancellationReport)
{
    TNFe nfe;
    recibos::VendaHomologacao(nfe);
    // The semicolon marks a line break: the two parts are expected as separate lines in
    // lObservacoesCanc.
    nfe.InfAdic.infCpl = "PEDIDO 77;VOLTE SEMPRE";
    TZURoNFeDANFCeFortes danfe;
    danfe.Cancelada = true;
    const TRelatorioPreparado p = Preparar(danfe, nfe, true, true);
    // The whole list is compared, so the order is fixed and no band of items, totals or payments
    // may slip into this report.
    EXPECT_EQ(p.NomesBandas(),
              (std::vector<std::string>{"rlbCabecalhoCanc", "rlbMensagemContribuinteCanc",
                                        "rlbConsumidorCanc", "rlbMensagemFiscalCanc", "rlbRodapeCanc"}));
    EXPECT_EQ(Texto(p, "rlbCabecalhoCanc", "lDocumentoCancelado"), "DOCUMENTO CANCELADO");
    // The CNPJ is printed here as the document holds it, while the sale's header formats it. The
    // IM part is added just when the issuer has one.
    EXPECT_EQ(Texto(p, "rlbCabecalhoCanc", "lEmitCNPJ_IE_IM_Camc"),
              "CNPJ:" + nfe.Emit.CNPJCPF + " IE:" + nfe.Emit.IE +
                  (nfe.Emit.IM.empty() ? "" : " IM:" + nfe.Emit.IM));
    EXPECT_EQ(Texto(p, "rlbMensagemContribuinteCanc", "lObservacoesCanc"), "PEDIDO 77\nVOLTE SEMPRE");
    EXPECT_EQ(Texto(p, "rlbConsumidorCanc", "lCPF_CNPJ_ID_Canc"),
              "CONSUMIDOR CPF: " + FormatCPF(nfe.Dest.CNPJCPF) + " " + nfe.Dest.xNome);
    EXPECT_EQ(Texto(p, "rlbMensagemFiscalCanc", "lMensagemFiscalCanc"),
              "EMITIDA EM AMBIENTE DE HOMOLOGAÇÃO - SEM VALOR FISCAL");
    EXPECT_EQ(Texto(p, "rlbMensagemFiscalCanc", "lNumeroSerieCanc"), "Número 000000202 - Série 001");
    EXPECT_EQ(Texto(p, "rlbMensagemFiscalCanc", "lEmissaoViaCanc"),
              "Emissão " + FormatDateTimeDMY(nfe.Ide.dEmi) + " - Via Estabelecimento");
    EXPECT_EQ(Texto(p, "rlbMensagemFiscalCanc", "lChaveDeAcessoCanc"),
              FormatAccessKey(KeepDigits(nfe.infNFe.ID)));
    EXPECT_EQ(Texto(p, "rlbMensagemFiscalCanc", "lCanceladaCanc"), "NFC-e CANCELADA");
    EXPECT_EQ(Texto(p, "rlbRodapeCanc", "lProtocoloCanc"), "Protocolo de Autorização: " + nfe.procNFe.nProt +
                                                               " " + FormatDateTimeDMY(nfe.procNFe.dhRecbto));
    EXPECT_EQ(p.Itens("rlbRodapeCanc", "imgQRCodeCanc").size(), 1u);
}

TEST(ZURoNFeDANFCeFortes, PreviewCallsThePreviewHookAndNothingElse)
{
    TZURoNFe componente;
    TZURoNFeDANFCeFortes danfe;
    // The component is declared before the danfe, so it is destroyed after it and the danfe's link
    // stays valid to the end.
    danfe.SetZURoNFe(&componente);
    TNFe& nfe = componente.NotasFiscais().Add().NFe;
    recibos::VendaAutorizada(nfe);
    std::vector<std::string> chamadas;
    std::vector<TTrabalhoImpressao> trabalhos;
    TGanchoImpressao gancho;
    // Both hooks write to the same two lists, so chamadas[n] and trabalhos[n] describe the same
    // call, and one unexpected call of either kind shows up in the count.
    gancho.Imprimir = [&](const TTrabalhoImpressao& t) {
        chamadas.push_back("Imprimir");
        trabalhos.push_back(t);
    };
    gancho.Visualizar = [&](const TTrabalhoImpressao& t) {
        chamadas.push_back("Visualizar");
        trabalhos.push_back(t);
    };
    // Declared after the lists that the hooks fill, so it is destroyed before them.
    TGanchoImpressaoTemporario temporario(gancho);

    ASSERT_TRUE(danfe.MostraPreview());
    // Called without a document, so the one to print comes from the component's list.
    danfe.ImprimirDANFE();
    EXPECT_EQ(chamadas, std::vector<std::string>{"Visualizar"});
    EXPECT_EQ(danfe.ArquivoPDF(), "");
    EXPECT_EQ(trabalhos[0].Config.Titulo, KeepDigits(nfe.infNFe.ID) + "-nfe.xml");
    // The job carries the full paper width of 80 mm, margins included, and not the 78 mm that the
    // bands use.
    EXPECT_NEAR(trabalhos[0].PapelLargura, 80, 1e-9);

    // Without the preview and without a printer: the print dialog.
    danfe.SetMostraPreview(false);
    danfe.ImprimirDANFEResumido();
    ASSERT_EQ(chamadas.size(), 2u);
    EXPECT_EQ(chamadas[1], "Imprimir");
    EXPECT_TRUE(trabalhos[1].Config.MostrarDialogo);
    // A named printer: no dialog, its copies, duplex off; the cancellation's own title.
    danfe.SetImpressora("EPSON TM-T20");
    danfe.SetNumCopias(2);
    danfe.ImprimirDANFECancelado();
    // The cancelled print must not leave the flag on, or the next ordinary receipt from this danfe
    // would come out marked as cancelled.
    EXPECT_FALSE(danfe.Cancelada);
    ASSERT_EQ(trabalhos.size(), 3u);
    // A reference into the list, valid because nothing is printed, and so nothing appended, after
    // this point.
    const TConfigImpressao& c = trabalhos[2].Config;
    EXPECT_FALSE(c.MostrarDialogo);
    EXPECT_EQ(c.Impressora, "EPSON TM-T20");
    EXPECT_EQ(c.Copias, 2);
    EXPECT_FALSE(c.Duplex);
    EXPECT_EQ(c.Titulo, KeepDigits(nfe.infNFe.ID) + "-cancelado");
}

TEST(ZURoNFeDANFCeFortes, Refusals)
{
    // Turns a refusal into its text. The return type is stated so that the message is copied
    // before the exception that owns it is destroyed. A call that does not refuse gives the
    // placeholder, which then shows up in the failed comparison.
    const auto mensagem = [](const std::function<void()>& chamar) -> std::string {
        try {
            chamar();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(nenhum erro)";
    };
    TZURoNFeDANFCeFortes danfe;
    EXPECT_EQ(mensagem([&] { danfe.ImprimirDANFEPDF(); }), "Componente ZURoNFe não atribuído");
    EXPECT_EQ(mensagem([&] { danfe.ImprimirINUTILIZACAO(); }),
              "ImprimirINUTILIZACAO não implementado em: TZURoNFeDANFCeFortes");
    TNFe nfe;
    recibos::VendaAutorizada(nfe);
    // Printing with no hook set says so.
    TGanchoImpressaoTemporario semGancho({});
    // The preview is turned off so that the call goes the printing way. The document is passed in
    // directly, so the missing component is not what gets reported.
    danfe.SetMostraPreview(false);
    EXPECT_EQ(mensagem([&] { danfe.ImprimirDANFE(&nfe); }),
              "Impressão de relatórios não disponível neste programa");
}
