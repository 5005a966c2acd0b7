// The ESC/POS receipts as tagged text: golden files of whole receipts (golden/, one printed line
// per line), the layout's edge cases as one table, and the refusals.
//
// PDV_GRAVAR_GOLDEN=1 writes the golden files from the current layout instead of comparing; read
// the differences before committing them.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Bancada.h"
#include "ReciboFixtures.h"
#include "ZURoException.h"
#include "nfeHostTeste.h"

using namespace nfe;
using recibotest::Bancada;

namespace
{

// Counts without overlap, since the search resumes after the whole match: "aa" is found once in
// "aaa". trecho must not be empty, or the position would never advance and the loop would not end.
int Contar(const std::string& texto, const std::string& trecho)
{
    int n = 0;
    for (size_t p = texto.find(trecho); p != std::string::npos; p = texto.find(trecho, p + trecho.size()))
        ++n;
    return n;
}

// Adds the sale to the bench component's own list, which is where the print calls without an
// argument find it. The reference lets a case change the document between filling and printing.
TNFe& NovaVenda(Bancada& b, void (*fixture)(TNFe&))
{
    TNFe& nfe = b.componente.NotasFiscais().Add().NFe;
    fixture(nfe);
    return nfe;
}

// Asks for both options, but two columns are not certain: the cases below fall back to one when
// the printer has 42 columns, no condensed font or no page mode.
void Lateral(Bancada& b)
{
    b.danfe.SetImprimeLogoLateral(true);
    b.danfe.SetImprimeQRCodeLateral(true);
}

// One receipt to compare: the file that holds its text, the printer's columns and the steps that
// print it. The steps receive a new bench, so a case sets every option it depends on.
struct CasoGolden {
    const char* arquivo;
    int colunas;
    std::function<void(Bancada&)> imprimir;
};

} // namespace

TEST(ZURoNFeDANFeESCPOS, GoldenReceipts)
{
    const CasoGolden casos[] = {
        {"danfce-autorizada-48.txt", 48,
         [](Bancada& b) {
             NovaVenda(b, recibos::VendaAutorizada);
             b.danfe.SetSistema("<n>LojaCaixa PDV</n>");
             b.danfe.SetSite("www.lojacaixa.com.br");
             b.danfe.ImprimirDANFE();
         }},
        {"danfce-autorizada-48-duas-colunas.txt", 48,
         [](Bancada& b) {
             NovaVenda(b, recibos::VendaAutorizada);
             Lateral(b);
             b.danfe.ImprimirDANFE();
         }},
        {"danfce-autorizada-42.txt", 42,
         [](Bancada& b) {
             // The same options as in the case before, with a printer too narrow for two columns,
             // so this file records the fallback to one column.
             NovaVenda(b, recibos::VendaAutorizada);
             Lateral(b);
             b.danfe.ImprimirDANFE();
         }},
        {"danfce-contingencia.txt", 48,
         [](Bancada& b) {
             NovaVenda(b, recibos::VendaContingencia);
             b.danfe.ViaConsumidor = true;
             b.danfe.ImprimirDANFE();
         }},
        {"danfce-homologacao.txt", 48,
         [](Bancada& b) {
             NovaVenda(b, recibos::VendaHomologacao);
             b.danfe.ImprimirDANFE();
         }},
        {"danfce-resumido.txt", 48,
         [](Bancada& b) {
             NovaVenda(b, recibos::VendaAutorizada);
             b.danfe.ImprimirDANFEResumido();
         }},
        {"cancelamento.txt", 48,
         [](Bancada& b) {
             // The event is filled together with the sale that NovaVenda has just added. Both sit
             // in the same component, where the cancelled print looks for them.
             recibos::Cancelamento(b.componente.EventoNFe(), NovaVenda(b, recibos::VendaAutorizada));
             b.danfe.ImprimirDANFECancelado();
         }},
        {"carta-correcao.txt", 48,
         [](Bancada& b) {
             recibos::CartaCorrecao(b.componente.EventoNFe(), NovaVenda(b, recibos::VendaAutorizada));
             b.danfe.ImprimirEVENTO();
         }},
        {"inutilizacao.txt", 48,
         [](Bancada& b) {
             NovaVenda(b, recibos::VendaAutorizada);
             recibos::Inutilizacao(b.componente.InutNFe().RetInutNFe);
             b.impressora.Ativar();
             b.danfe.ImprimirINUTILIZACAO();
         }},
        {"inutilizacao-sem-documento.txt", 48,
         [](Bancada& b) {
             // No sale is added: the voiding receipt has to come out of the voiding's reply alone.
             recibos::Inutilizacao(b.componente.InutNFe().RetInutNFe);
             b.impressora.Ativar();
             b.danfe.ImprimirINUTILIZACAO();
         }},
        {"relatorio.txt", 48,
         [](Bancada& b) {
             b.impressora.Ativar();
             b.danfe.ImprimirRelatorio(
                 {"<n>FECHAMENTO DO CAIXA 01</n>", "Dinheiro          1.234,50", "</linha_dupla>"});
         }},
    };
    // Just the presence of the variable counts, so setting it to 0 also writes the files.
    const bool gravar = std::getenv("PDV_GRAVAR_GOLDEN") != nullptr;
    // Built from the source directory, so the files are found whatever directory the tests run
    // from.
    const std::string pasta = std::string(PDV_SOURCE_DIR) + "/recibos/tests/golden/";
    for (const CasoGolden& k : casos) {
        SCOPED_TRACE(k.arquivo);
        // A new bench for each case, so that options, events and printed text do not pass from one
        // receipt to the next.
        Bancada b(k.colunas);
        k.imprimir(b);
        const std::string texto = b.Texto();
        if (gravar) {
            // Binary mode keeps the line breaks as the layout made them on every platform. The
            // continue skips both checks, so a run that writes the files passes without comparing
            // anything.
            std::ofstream(pasta + k.arquivo, std::ios::binary) << texto;
            continue;
        }
        EXPECT_EQ(texto, devtest::ReadFile(pasta + k.arquivo));
        // The file covers just the tagged text; this asks that bytes came out of the bench as
        // well.
        EXPECT_FALSE(b.Bytes().empty());
    }
}

TEST(ZURoNFeDANFeESCPOS, LayoutEdgeCases)
{
    // Each string in presentes must occur in the tagged text and none in ausentes may. verificar
    // is optional and serves what a plain search cannot tell, such as how often something occurs.
    struct Caso {
        const char* nome;
        int colunas;
        std::function<void(Bancada&)> imprimir;
        std::vector<std::string> presentes;
        std::vector<std::string> ausentes;
        std::function<void(const std::string&)> verificar;
    };
    const Caso casos[] = {
        {"semCondensadoUmaColuna",
         48,
         [](Bancada& b) {
             // Two columns are requested, but without the condensed font the receipt falls back to
             // one, in the normal font. The change line fills the 48 columns exactly: 8 characters
             // of "Troco R$", 36 spaces and 4 of "8,00".
             NovaVenda(b, recibos::VendaAutorizada);
             Lateral(b);
             b.danfe.SetSuportaCondensado(false);
             b.danfe.ImprimirDANFE();
         },
         {"</zera></ce></logo>"},
         {"<c>", "<mp>"},
         [](const std::string& t) {
             // W is the normal font's 48 columns.
             EXPECT_NE(t.find("\nTroco R$" + std::string(36, ' ') + "8,00\n"), std::string::npos);
         }},
        {"modoPaginaNaoSuportado",
         48,
         [](Bancada& b) {
             NovaVenda(b, recibos::VendaAutorizada);
             Lateral(b);
             // Page mode is what places the two columns side by side. With its tag listed as
             // unsupported the receipt must use one column, while the condensed font stays.
             b.impressora.TagsNaoSuportadas().push_back("<mp>");
             b.danfe.ImprimirDANFE();
         },
         {"<c>"},
         {"<mp>"}},
        {"duasColunasPelaFonteNormal",
         48,
         [](Bancada& b) {
             NovaVenda(b, recibos::VendaAutorizada);
             Lateral(b);
             // A print that leaves the expanded font on: the next receipt is laid out the same.
             b.impressora.Ativar();
             // Expanded characters are wider, so a width taken from the font in use would come out
             // below 48 columns and the receipt would lose its second column.
             b.impressora.Imprimir("<e>x");
             b.danfe.ImprimirDANFE();
         },
         {"</zera><mp><mp_direcao>0</mp_direcao><mp_esquerda>0</mp_esquerda>",
          "<mp_esquerda>270</mp_esquerda><mp_topo>0</mp_topo>"},
         {}},
        {"42ColunasUmaColuna",
         42,
         [](Bancada& b) {
             NovaVenda(b, recibos::VendaAutorizada);
             Lateral(b);
             // Even with the condensed font's 56 columns left on.
             b.impressora.Ativar();
             // The 56 condensed columns exceed the 48 at which two columns are printed. A width
             // taken from the font in use would choose the wrong layout here.
             b.impressora.Imprimir("<c>x");
             b.danfe.ImprimirDANFE();
         },
         {},
         {"<mp>"}},
        {"itemLargoSemDescricao",
         48,
         [](Bancada& b) {
             TNFe& nfe = NovaVenda(b, recibos::VendaAutorizada);
             // The long code uses up the line: 4 characters for "001 ", 40 for the code, 2 spaces
             // and 18 for quantity, price and value make the 64 columns of the condensed font.
             // Nothing is left for the description, and the next item gets its own back.
             nfe.Det.Items(0)->Prod.cProd = std::string(40, '9');
             b.danfe.SetImprimeEmUmaLinha(true);
             b.danfe.ImprimirDANFE();
         },
         {"<c>001 " + std::string(40, '9') + "  2 UN X 24,90 49,80\n", "<c>002 1002 FEIJAO CARIOCA 1KG"},
         {}},
        {"descontoEFreteNoItem",
         48,
         [](Bancada& b) {
             TNFe& nfe = NovaVenda(b, recibos::VendaHomologacao);
             // The fixture already discounts 2,00 from this item, so it now has two adjustments:
             // 31,80 - 2,00 + 5,00 = 34,80. The net value closes just the last line. Both lines
             // fill 64 columns: 24 + 40 for the discount, 21 + 38 + 5 for the freight.
             nfe.Det.Items(0)->Prod.vFrete = Money(5);
             b.danfe.ImprimirDANFE();
         },
         // 2 x 15,90 - 2,00 + 5,00 closes the freight line; the discount line has no net value.
         {"</ae><c>Desconto           -2,00" + std::string(40, ' ') + "\n</ae><c>Frete           +5,00" +
          std::string(38, ' ') + "34,80\n"},
         {}},
        {"semAjustes",
         48,
         [](Bancada& b) {
             TNFe& nfe = NovaVenda(b, recibos::VendaAutorizada);
             // With no discount left the total is also the amount to pay, so it takes the expanded
             // font and there is no separate line for it. Expanded characters halve the 64 columns
             // to 32: 14 for the title, 12 spaces and 6 for "153,00".
             nfe.Det.Items(0)->Prod.vDesc = Money();
             nfe.Total.ICMSTot.vDesc = Money();
             b.danfe.ImprimirDANFE();
         },
         {"</ae><c><e>Valor total R$" + std::string(12, ' ') + "153,00</e>"},
         {"Valor a Pagar R$", "Desconto"}},
        {"contingencia",
         48,
         [](Bancada& b) { b.danfe.ImprimirDANFE(&NovaVenda(b, recibos::VendaContingencia)); },
         {"<c><n>=================== Pendente de autorização ====================</n>",
          "<c><n>                    Pendente de autorização                     </n>",
          "10:30:00</n> Via Empresa\n"},
         {"Protocolo de Autorização"},
         [](const std::string& t) {
             // Counted because a search cannot tell one notice from two: it must stand both at the
             // top and by the consumer's data.
             EXPECT_EQ(Contar(t, "EMITIDA EM CONTINGÊNCIA"), 2);
             EXPECT_EQ(Contar(t, "Pendente de autorização"), 2);
         }},
        {"contingenciaDuasColunas",
         48,
         [](Bancada& b) {
             Lateral(b);
             // The document is passed by pointer here, and the layout must be the same as when it
             // is taken from the component's list.
             b.danfe.ImprimirDANFE(&NovaVenda(b, recibos::VendaContingencia));
         },
         {"</ce><c><n>Pendente de autorização</n>"},
         {},
         [](const std::string& t) { EXPECT_EQ(Contar(t, "EMITIDA EM CONTINGÊNCIA"), 2); }},
        {"autorizadaSemVia",
         48,
         [](Bancada& b) { b.danfe.ImprimirDANFE(&NovaVenda(b, recibos::VendaAutorizada)); },
         {"CONSUMIDOR NÃO IDENTIFICADO"},
         {"Via Consumidor", "Via Empresa"}},
        {"consumidorComCPF",
         48,
         [](Bancada& b) { b.danfe.ImprimirDANFE(&NovaVenda(b, recibos::VendaHomologacao)); },
         {"</ce><c><n>CONSUMIDOR - CPF 123.456.789-09</n> \nMARIA DA SILVA\n"},
         {"NÃO IDENTIFICADO"}},
        {"produtoComTags",
         48,
         [](Bancada& b) {
             TNFe& nfe = NovaVenda(b, recibos::VendaAutorizada);
             // Text from the document must print as text. The opening "<" of each tag comes out as
             // "«", so a product name cannot open the drawer or load a picture, and an issuer's
             // name cannot change the alignment.
             nfe.Det.Items(0)->Prod.xProd = "</abre_gaveta><bmp>x.bmp</bmp>";
             nfe.Emit.xNome = "<ce>LOJA";
             b.danfe.ImprimirDANFE();
         },
         {"«/abre_gaveta>«bmp>x.bmp«/bmp>", "«ce>LOJA"},
         {"</abre_gaveta>", "<bmp>", "<ce>LOJA"}},
        {"detalhesDoItemComTags",
         48,
         [](Bancada& b) {
             TNFe& nfe = NovaVenda(b, recibos::VendaAutorizada);
             TDetCollectionItem& det = *nfe.Det.Items(0);
             // The outer spaces are trimmed, the semicolon becomes a line break, and the carriage
             // return and line feed become one space each, which gives the two spaces in "VAL
             // 10/25". The control byte after the 3 below also turns into a space.
             det.infAdProd = " LOTE <n>1</n>;VAL\r\n10/25 ";
             det.Prod.xPed = "<c>P9";
             det.Prod.nItemPed = "3\x1b";
             b.danfe.SetImprimeXPedNItemPed(true);
             b.danfe.ImprimirDANFE();
         },
         // Each field made safe on its own: its tags and control bytes are text, while the
         // separators between the details stay line breaks.
         {"</ae><c>001 1001 ARROZ TIPO 1 5KG\nLOTE «n>1«/n>\nVAL  10/25\nN.Pedido = «c>P9  N.Item = 3 \n"},
         {"<n>1", "<c>P9", "\x1b"}},
        {"tributosSeparados",
         48,
         [](Bancada& b) {
             b.danfe.SetImprimeTributos(TfisTributos::trbSeparadamente);
             // The total is the sum of the three parts: 10,50 + 5,00 + 0,00 = 15,50. The municipal
             // part is never set and still prints as zero.
             b.danfe.vTribFed = Money::Parse("10.5");
             b.danfe.vTribEst = Money(5);
             b.danfe.ImprimirDANFE(&NovaVenda(b, recibos::VendaAutorizada));
         },
         {"<c>Tributos Incidentes Lei Federal 12.741/12 - Total R$ 15,50 \nFederal R$ 10,50 Estadual R$ 5,00 "
          "Municipal R$ 0,00\n"},
         {"Tributos Totais"}},
        {"trocoDoComponente",
         48,
         [](Bancada& b) {
             TNFe& nfe = NovaVenda(b, recibos::VendaAutorizada);
             // With zero in the document the component's change is printed. The line fills the 64
             // condensed columns: 8 for the title, 52 spaces and 4 for the value.
             nfe.pag.vTroco = Money();
             b.danfe.vTroco = Money(3);
             b.danfe.SetImprimeTributos(TfisTributos::trbNenhum);
             b.danfe.ImprimirDANFE();
         },
         {"<c>Troco R$" + std::string(52, ' ') + "3,00\n"},
         {"Tributos"}},
        {"eventoSemEntrada",
         48,
         [](Bancada& b) {
             // No event is added, so the cancelled print has just the document to show. It must
             // still run through to the cut, without the event's block.
             NovaVenda(b, recibos::VendaAutorizada);
             b.danfe.ImprimirDANFECancelado();
         },
         {"</zera></ce></logo>", "CONSUMIDOR NÃO IDENTIFICADO", "Consulta via leitor de QR Code", "</corte>"},
         {"EVENTO", "JUSTIFICATIVA", "CORREÇÃO"}},
        {"soPrimeiroEvento",
         48,
         [](Bancada& b) {
             TNFe& nfe = NovaVenda(b, recibos::VendaAutorizada);
             recibos::Cancelamento(b.componente.EventoNFe(), nfe);
             // A second event of another type follows the cancellation. Its code 110110 and its
             // correction must not appear, since just the first entry is printed.
             evento::TInfEventoCollectionItem* segundo = b.componente.EventoNFe().Evento().New();
             segundo->InfEvento.tpEvento = TfisTpEvento::teCCe;
             segundo->InfEvento.detEvento.xCorrecao = "SEGUNDO EVENTO";
             // This flag alone makes the plain print call bring in the event's block, without
             // going through ImprimirDANFECancelado.
             b.danfe.Cancelada = true;
             b.danfe.ImprimirDANFE();
         },
         {"JUSTIFICATIVA", "Evento:    110111"},
         {"CORREÇÃO", "110110"}},
        {"relatorioSemLogoNemCorte",
         48,
         [](Bancada& b) {
             b.impressora.Ativar();
             // The two false arguments leave out the logo and the cut; the lines then stand
             // between the reset and the final feed.
             b.danfe.ImprimirRelatorio({"linha 1", "linha 2"}, 1, false, false);
         },
         {"</zera></ae>\nlinha 1\nlinha 2\n</pular_linhas>\n"},
         {"</logo>", "</corte>"}},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        Bancada b(k.colunas);
        k.imprimir(b);
        const std::string texto = b.Texto();
        for (const std::string& s : k.presentes)
            EXPECT_NE(texto.find(s), std::string::npos) << s << "\n---\n" << texto;
        for (const std::string& s : k.ausentes)
            EXPECT_EQ(texto.find(s), std::string::npos) << s << "\n---\n" << texto;
        // Most cases leave verificar empty, and calling an empty std::function would throw.
        if (k.verificar)
            k.verificar(texto);
    }
}

TEST(ZURoNFeDANFeESCPOS, QRCodeAndAddressFromTheComponentWhenTheDocumentHasNone)
{
    Bancada b;
    testdocs::THostTeste host;
    TNFe nfe;
    recibos::VendaAutorizada(nfe);
    // Both fields are emptied so that the QR code and the address can come just from the
    // component.
    nfe.infNFeSupl.qrCode.clear();
    nfe.infNFeSupl.urlChave.clear();
    b.danfe.SetZURoNFe(&host);
    b.danfe.ImprimirDANFE(&nfe);
    // Checked before the test calls the same method itself for the expected value, so that its own
    // call cannot affect the count.
    EXPECT_EQ(host.PedidosQRCode, 1);
    const std::string esperado =
        host.GetURLQRCode(0, nfe.Ide.tpAmb, nfe.infNFe.ID, "", 0, Money(), Money(), "", 0);
    EXPECT_NE(b.Texto().find("<qrcode>" + esperado + "</qrcode>"), std::string::npos);
    EXPECT_NE(b.Texto().find("</ce><c>" + host.GetURLConsultaNFCe(35, nfe.Ide.tpAmb, 4) + "\n"),
              std::string::npos);

    // Without a component the print fails before the buffer is touched.
    b.danfe.SetZURoNFe(nullptr);
    try {
        b.danfe.ImprimirDANFE(&nfe);
        // Reached just when the print did not refuse; without it, a call that throws nothing would
        // pass unnoticed.
        ADD_FAILURE();
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Componente ZURoNFe não atribuído");
    }
    // Zero also shows that the receipt printed above left nothing waiting in the buffer.
    EXPECT_EQ(b.impressora.Buffer().Count(), 0u);
}

TEST(ZURoNFeDANFeESCPOS, RefusalsLeaveTheBufferUntouched)
{
    // Both returns build a std::string, which gives the lambda a single return type and copies the
    // message before the exception is destroyed.
    const auto mensagem = [](const std::function<void()>& chamar) {
        try {
            chamar();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string("(nada)");
    };
    {
        // Neither a printer nor a component is set, and the message names the printer: that check
        // comes first.
        TZURoNFeDANFeESCPOS semImpressora;
        EXPECT_EQ(mensagem([&] { semImpressora.ImprimirDANFE(); }), "Componente PosPrinter não associado");
        EXPECT_EQ(mensagem([&] { semImpressora.ImprimirRelatorio({"x"}); }),
                  "Componente PosPrinter não associado");
    }
    Bancada b;
    b.danfe.SetZURoNFe(nullptr);
    EXPECT_EQ(mensagem([&] { b.danfe.ImprimirDANFE(); }), "Componente ZURoNFe não atribuído");
    TNFe nfe;
    recibos::VendaAutorizada(nfe);
    // The event and voiding receipts need the component whether or not a document is given.
    EXPECT_EQ(mensagem([&] { b.danfe.ImprimirDANFECancelado(&nfe); }), "Componente ZURoNFe não atribuído");
    EXPECT_EQ(mensagem([&] { b.danfe.ImprimirINUTILIZACAO(&nfe); }), "Componente ZURoNFe não atribuído");
    testdocs::THostTeste host;
    // This host is enough to print a document that is passed in, as the test above does. Events
    // and prints without a document need the full component, so here they are refused by its type.
    b.danfe.SetZURoNFe(&host);
    EXPECT_EQ(mensagem([&] { b.danfe.ImprimirEVENTO(&nfe); }), "ZURoDANFE.NFE deve ser do tipo TZURoNFe");
    EXPECT_EQ(mensagem([&] { b.danfe.ImprimirDANFE(); }), "ZURoDANFE.NFE deve ser do tipo TZURoNFe");
    // The right component again, but with no document in its list and none passed in, so the
    // missing XML is what gets reported.
    b.danfe.SetZURoNFe(&b.componente);
    EXPECT_EQ(mensagem([&] { b.danfe.ImprimirDANFECancelado(); }),
              "XML da NFe não informado, obrigatório para o modelo ESCPOS");
    EXPECT_EQ(mensagem([&] { b.danfe.ImprimirDANFEPDF(); }),
              "ImprimirDANFEPDF não implementado em: TZURoNFeDANFeESCPOS");
    // Checked once after all the refusals, so any of them that had written something first would
    // show here.
    EXPECT_EQ(b.impressora.Buffer().Count(), 0u);
    EXPECT_TRUE(b.Buffer().empty());

    // The summary gives ImprimeItens back also when the print fails.
    b.impressora.Desativar();
    // The printer is deactivated first so that the next print has to open the port again, and this
    // path cannot be opened.
    b.impressora.SetPorta("FILE:/nonexistent-dir/recibo.prn");
    // Just the fact of the error is checked, since the text of a failed open can differ between
    // systems.
    EXPECT_NE(mensagem([&] { b.danfe.ImprimirDANFEResumido(&nfe); }), "(nada)");
    // The summary turns the items off while it prints. If the failure left them off, every later
    // full receipt from this danfe would lack its items.
    EXPECT_TRUE(b.danfe.ImprimeItens());
    EXPECT_FALSE(b.danfe.Cancelada);
}

TEST(ZURoNFeDANFeESCPOS, ADestroyedPrinterClearsTheLink)
{
    TZURoNFeDANFeESCPOS danfe;
    {
        // The printer dies before the receipt that points to it. It has to clear the receipt's
        // link on the way out, or the pointer would be left dangling.
        TZURoPosPrinter impressora;
        danfe.SetPosPrinter(&impressora);
        EXPECT_EQ(danfe.PosPrinter(), &impressora);
    }
    EXPECT_EQ(danfe.PosPrinter(), nullptr);
    // A receipt that goes first unregisters itself.
    TZURoPosPrinter impressora;
    {
        // The reverse order: if this receipt did not unregister, the printer would later notify an
        // object that no longer exists.
        TZURoNFeDANFeESCPOS outro;
        outro.SetPosPrinter(&impressora);
    }
    // The printer was declared after danfe and so is destroyed first, which runs the clearing of a
    // live link once more at the end of the test.
    danfe.SetPosPrinter(&impressora);
}
