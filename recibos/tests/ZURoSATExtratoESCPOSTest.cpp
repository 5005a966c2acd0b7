// The CF-e extrato on the receipt printer: golden tagged texts of the three
// receipts, the edge cases of the layout as one table, the plain text of the
// MF-e, the refusals, and the emulator's real sale printed through escpos-emu.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include "Bancada.h"
#include "DeviceTestHelpers.h"
#include "EscPosEmulador.h"
#include "ZURoSAT.h"
#include "ZURoSATExtratoESCPOS.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "satTestDocs.h"

namespace
{

// The receipt bench's printer with the extrato linked to it; Texto() is the
// printer's buffer as the last receipt filled it, one printed line per line.
class BancadaExtrato
{
  public:
    // The references bind in declaration order: FBancada is built first, so impressora can refer
    // to its printer. The extrato is the last member and so is destroyed first, while the printer
    // it points to still exists. Moving FBancada below the two public members would break both.
    explicit BancadaExtrato(int colunas = 48) : FBancada(colunas), impressora(FBancada.impressora)
    {
        extrato.SetPosPrinter(&impressora);
    }

    std::string Texto() const { return FBancada.Texto(); }
    // Splits a fresh copy of the buffer text on each call, so a result taken before another print
    // does not follow it. getline drops the line feed, and a final line feed adds no empty last
    // line.
    std::vector<std::string> Linhas() const
    {
        std::vector<std::string> linhas;
        std::istringstream in(Texto());
        for (std::string l; std::getline(in, l);)
            linhas.push_back(l);
        return linhas;
    }
    // Whole-line equality: tags, padding and trailing blanks must match exactly, unlike the
    // substring search of ContarLinhasCom.
    bool TemLinha(const std::string& linha) const
    {
        const auto l = Linhas();
        return std::find(l.begin(), l.end(), linha) != l.end();
    }
    // Counts lines, not occurrences: a line holding the text twice counts once.
    int ContarLinhasCom(const std::string& trecho) const
    {
        const auto l = Linhas();
        return static_cast<int>(std::count_if(
            l.begin(), l.end(), [&](const std::string& x) { return x.find(trecho) != std::string::npos; }));
    }

  private:
    recibotest::Bancada FBancada;

  public:
    TZURoPosPrinter& impressora;
    TZURoSATExtratoESCPOS extrato;
};

// Reads from the source tree, not the build tree, so an edited golden file counts at the next run
// without being copied.
std::string LerGolden(const std::string& nome)
{
    return devtest::ReadFile(std::string(PDV_SOURCE_DIR) + "/recibos/tests/golden/" + nome);
}

// Compares with the golden file; on a difference the text is left beside the
// build for inspection.
void ConfereGolden(const std::string& nome, const std::string& texto)
{
    // The comparison covers the whole text, line ends included, which is why the copy below is
    // written in binary mode. ADD_FAILURE is not fatal, so the calling test goes on after a
    // difference.
    const std::string esperado = LerGolden(nome);
    if (texto != esperado) {
        const std::string saida = std::string(PDV_BINARY_DIR) + "/" + nome;
        std::ofstream(saida, std::ios::binary) << texto;
        ADD_FAILURE() << nome << " differs; the text printed is in " << saida;
    }
}

enum class Recibo { Completo, Resumido, Cancelamento };

// The cancellation document is used by the third receipt alone; the other two receive the sale and
// ignore canc.
void Imprimir(BancadaExtrato& b, Recibo recibo, TCFe& venda, TCFeCanc& canc)
{
    switch (recibo) {
    case Recibo::Completo:
        b.extrato.ImprimirExtrato(&venda);
        break;
    case Recibo::Resumido:
        b.extrato.ImprimirExtratoResumido(&venda);
        break;
    case Recibo::Cancelamento:
        b.extrato.ImprimirExtratoCancelamento(&venda, &canc);
        break;
    }
}

// Prints the production sale or its cancellation, the sale changed first when asked.
void ImprimirProducao(BancadaExtrato& b, Recibo recibo,
                      const std::function<void(BancadaExtrato&, TCFe&)>& alterar = {})
{
    TCFe venda;
    TCFeCanc canc;
    sat::testdocs::VendaProducao(venda);
    sat::testdocs::CancelamentoProducao(canc);
    // The change runs after the fixture is loaded and after the caller has set up the bench, so it
    // overrides both. It sees the bench and the sale but not the cancellation, so a case can alter
    // a cancellation receipt only through its sale or the settings.
    if (alterar)
        alterar(b, venda);
    Imprimir(b, recibo, venda, canc);
}

// One golden file and the settings that produce it; lateral drives the QR code and the logo
// together, so no golden text mixes the two.
struct CasoGolden {
    const char* arquivo;
    Recibo recibo;
    int colunas;
    bool lateral;
};

class ExtratoGolden : public ::testing::TestWithParam<CasoGolden>
{
};

TEST_P(ExtratoGolden, MatchesTheGoldenText)
{
    const CasoGolden& caso = GetParam();
    BancadaExtrato b(caso.colunas);
    // Both settings are given explicitly, so the golden texts do not depend on the component's
    // defaults.
    b.extrato.SetImprimeQRCodeLateral(caso.lateral);
    b.extrato.SetImprimeLogoLateral(caso.lateral);
    b.extrato.SetSistema("PDV Loja Mestre");
    b.extrato.SetSite("www.lojamestre.com.br");
    ImprimirProducao(b, caso.recibo);
    ConfereGolden(caso.arquivo, b.Texto());

    // On 42 columns nothing goes beside: asking for it prints the one-column receipt.
    if (caso.colunas < 48 && !caso.lateral) {
        // This second bench calls neither side-by-side setter and so runs on the component's
        // defaults. Equal texts show that below 48 columns those defaults give the same receipt as
        // switching both off.
        BancadaExtrato lateral(caso.colunas);
        lateral.extrato.SetSistema("PDV Loja Mestre");
        lateral.extrato.SetSite("www.lojamestre.com.br");
        ImprimirProducao(lateral, caso.recibo);
        EXPECT_EQ(lateral.Texto(), b.Texto());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Extratos, ExtratoGolden,
    ::testing::Values(CasoGolden{"extrato-48-lateral.txt", Recibo::Completo, 48, true},
                      CasoGolden{"extrato-48.txt", Recibo::Completo, 48, false},
                      CasoGolden{"extrato-42.txt", Recibo::Completo, 42, false},
                      CasoGolden{"extrato-resumido-48-lateral.txt", Recibo::Resumido, 48, true},
                      CasoGolden{"extrato-resumido-48.txt", Recibo::Resumido, 48, false},
                      CasoGolden{"extrato-resumido-42.txt", Recibo::Resumido, 42, false},
                      CasoGolden{"extrato-cancelamento-48-lateral.txt", Recibo::Cancelamento, 48, true},
                      CasoGolden{"extrato-cancelamento-48.txt", Recibo::Cancelamento, 48, false},
                      CasoGolden{"extrato-cancelamento-42.txt", Recibo::Cancelamento, 42, false}),
    [](const ::testing::TestParamInfo<CasoGolden>& i) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so the
        // extension goes and hyphens are replaced: "extrato-48-lateral.txt" becomes
        // extrato_48_lateral. Two files differing only in extension would collide.
        std::string n = i.param.arquivo;
        n = n.substr(0, n.find('.'));
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// One edge case of the layout: what to change, what to print and what must
// (and must not) be among the printed lines.
struct CasoBorda {
    // Becomes the test's name, so it must be unique in the table and hold no spaces or hyphens.
    const char* nome;
    int colunas;
    Recibo recibo;
    std::function<void(BancadaExtrato&, TCFe&)> preparar;
    // Each entry must equal a whole printed line, tags included, while an entry of ausentes fails
    // on any line that merely contains it.
    std::vector<std::string> linhas;
    std::vector<std::string> ausentes;
    // Lines holding this text, and how many.
    std::string trecho;
    // The default -1 skips the count. Zero is a real expectation: SemQRCode uses it to demand that
    // no line holds the QR code tag.
    int vezes = -1;
};

// The 44 digits carry the numbers the receipts print: 900004019 is the SAT's serial number and the
// 001234 after it the number of the extrato. Cut at 22, the key gives 3526121122233300018159 and
// 9000040190012346543213, the halves the barcode cases expect.
const std::string CHAVE = "35261211222333000181599000040190012346543213";
// Same emitter and SAT as CHAVE but extrato number 001235, which is what the header of a
// production cancellation shows.
const std::string CHAVE_CANC = "35261211222333000181599000040190012351122336";

// The expected barcode line in full. Compared through TemLinha, it also demands that nothing else
// shares the line with the barcode.
std::string Barra(const std::string& tag, const std::string& dados)
{
    return "<" + tag + ">" + dados + "</" + tag + ">";
}

// Has the signature of CasoBorda::preparar, so a case can name it directly or call it first in its
// own lambda. The sale is left as it is.
void SemLateral(BancadaExtrato& b, TCFe&)
{
    b.extrato.SetImprimeQRCodeLateral(false);
    b.extrato.SetImprimeLogoLateral(false);
}

std::vector<CasoBorda> CasosBorda()
{
    // Rows of arrows as wide as the paper. The test-environment cases look for one as a whole line
    // and also count three of them, so a row of the wrong width fails.
    const std::string setas48(48, '>'), setas42(42, '>');
    const auto homologacao = [](BancadaExtrato& b, TCFe& c) {
        SemLateral(b, c);
        // In the test environment the header shows 000000 instead of the real number. Changing the
        // sale is enough for the cancellation receipt too, as Homologacao42Cancelamento expects.
        c.ide.tpAmb = TfisTipoAmbiente::taHomologacao;
    };
    // Keeps the items' approximate tax, such as the (30,00) of the fuel, which is what makes the
    // quantity line too long for the padded form on 36 columns.
    const auto duasLinhas = [](BancadaExtrato& b, TCFe& c) {
        SemLateral(b, c);
        b.extrato.SetImprimeEmUmaLinha(false);
    };
    return {
        {"Homologacao48",
         48,
         Recibo::Completo,
         homologacao,
         {"</ce><c><n>EXTRATO No. <e>000000</e> do CUPOM FISCAL ELETRÔNICO - SAT</n>",
          " = T E S T E =", setas48},
         {},
         setas48,
         3},
        {"Homologacao42Cancelamento",
         42,
         Recibo::Cancelamento,
         homologacao,
         {"</ce><c><n>EXTRATO No. <e>000000</e> do CUPOM FISCAL ELETRÔNICO - SAT</n>", setas42},
         {},
         setas42,
         3},
        {"ProducaoNumeroDoCancelamento",
         48,
         Recibo::Cancelamento,
         SemLateral,
         {"</ce><c><n>EXTRATO No. <e>001235</e> do CUPOM FISCAL ELETRÔNICO - SAT</n>"},
         {" = T E S T E ="}},
        // W = 48 (36 normal columns): the padded quantity line; 1,5 by MaskqCom, 2 whole, fuel with 3
        // decimals.
        {"DuasLinhasW48Preenchida",
         36,
         Recibo::Completo,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             b.extrato.SetImprimeEmUmaLinha(false);
             // Clearing each item's tax removes the bracketed amount and leaves room for the
             // padded columns. The fuel line then ends in 120,92, which is 20,50 x 5,899 =
             // 120,9295 cut to two places.
             for (int i = 0; i < c.Det.Count(); ++i)
                 c.Det.Items(i).Imposto.vItem12741 = Money();
         },
         {"</ae><c>001 GAS01 Gasolina comum", "</ae><c>20,50           L      X 5,899            120,92",
          "</ae><c>2               UN     X 21,90             43,80",
          "</ae><c>1,50            KG     X 39,90             59,85"}},
        // Where the padded line would lose the item's value, the "|" form keeps it.
        {"DuasLinhasW48SemCortarOValor",
         36,
         Recibo::Completo,
         duasLinhas,
         {"</ae><c>20,50         L X 5,899           (30,00) 120,92"}},
        // W = 42 (32 normal columns): the "|" form.
        {"DuasLinhasW42Barras",
         32,
         Recibo::Completo,
         duasLinhas,
         {"</ae><c>20,50      L X 5,899        (30,00) 120,92",
          "</ae><c>1,50       KG X 39,90         (8,20) 59,85"}},
        {"MascaraDeQuantidade",
         48,
         Recibo::Completo,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // The masks do not reach every number. The cheese goes from 1,5 to 1,500 and from
             // 39,90 to 39,9000, but the rice's whole quantity stays 2 and the fuel's unit price
             // stays 5,899 with its three decimals.
             b.extrato.CasasDecimais().SetMaskqCom(",0.000");
             b.extrato.CasasDecimais().SetMaskvUnCom(",0.0000");
         },
         {"</ae><c>003 QJ7 Queijo minas «frescal>   1,500 KG X 39,9000 (8,20) 59,85",
          "</ae><c>002 001 Arroz tipo 1 5kg             2 UN X 21,9000 (5,10) 43,80",
          "</ae><c>001 GAS01 Gasolina comum         20,500 L X 5,899 (30,00) 120,92"}},
        {"AutoUmaLinhaEm48",
         48,
         Recibo::Completo,
         SemLateral,
         {Barra("code128c", CHAVE)},
         {},
         "<code128c>",
         1},
        {"AutoDuasLinhasEm42",
         42,
         Recibo::Completo,
         SemLateral,
         {Barra("code128c", CHAVE.substr(0, 22)), Barra("code128c", CHAVE.substr(22))},
         {},
         "<code128c>",
         2},
        {"AutoCancelamentoEm42UmaLinhaCada",
         42,
         Recibo::Cancelamento,
         SemLateral,
         {Barra("code128c", CHAVE_CANC), Barra("code128c", CHAVE.substr(0, 22))},
         {},
         "<code128c>",
         3},
        {"SimSempreUmaLinha",
         42,
         Recibo::Completo,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // Forces the full 44 digits into one barcode on 42 columns, where the automatic
             // choice of AutoDuasLinhasEm42 halves the sale's key.
             b.extrato.SetImprimeChaveEmUmaLinha(TAutoSimNao::rSim);
         },
         {Barra("code128c", CHAVE)}},
        {"NaoSempreDuasLinhas",
         48,
         Recibo::Cancelamento,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // Forces halves on 48 columns, where the automatic choice keeps a key whole. A
             // cancellation has two keys, so two halves each give the four barcode lines counted.
             b.extrato.SetImprimeChaveEmUmaLinha(TAutoSimNao::rNao);
         },
         {Barra("code128c", CHAVE_CANC.substr(0, 22))},
         {},
         "<code128c>",
         4},
        {"SemCode128cDuasLinhasDe22",
         48,
         Recibo::Completo,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // Without the subset C tag the key falls back to plain code128 in two halves, even on
             // 48 columns. The counted text has no closing bracket, so it matches both tags: a
             // count of 2 means that no code128c line was left besides the halves.
             b.impressora.TagsNaoSuportadas().push_back("<code128c>");
         },
         {Barra("code128", CHAVE.substr(0, 22)), Barra("code128", CHAVE.substr(22))},
         {},
         "<code128",
         2},
        {"SistemaESiteVazios",
         48,
         Recibo::Completo,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // The test sets the system name to "PDV" before the case runs, so it must be cleared
             // here for the text to be absent. The count of four rules fixes how the foot looks
             // with neither name nor site.
             b.extrato.SetSistema("");
             b.extrato.SetSite("");
         },
         {"</corte>", "</reset>"},
         {"PDV"},
         "</linha_simples>",
         4},
        {"SoSite",
         48,
         Recibo::Completo,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // A name of blanks counts as no name: the foot line starts directly with the site,
             // with no separator or spaces before it.
             b.extrato.SetSistema("  ");
             b.extrato.SetSite("www.loja.com.br");
         },
         {"</ce><c>www.loja.com.br"}},
        {"SemCorte",
         48,
         Recibo::Completo,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // With cutting off, the receipt must still end by feeding the paper, hence the
             // line-skipping tag is expected where the cut tag is not.
             b.impressora.SetCortaPapel(false);
         },
         {"</pular_linhas>"},
         {"</corte>"}},
        // The notes printed are the document's; a regime-normal sale without them has no block.
        {"SemObservacoesDoFisco",
         48,
         Recibo::Completo,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // Three things are needed for the block to vanish: a regime other than Simples
             // Nacional, whose fixed note would otherwise appear, an empty list in the document
             // itself, and the InfAdic list being ignored. The note added there proves the last.
             c.Emit.cRegTrib = TfisRegTrib::RTRegimeNormal;
             c.obsFisco.Clear();
             c.InfAdic.obsFisco.New() = {"Outra lista", "nunca impressa"};
         },
         {},
         {"ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional", "Outra lista-nunca impressa"}},
        {"ObservacoesDoFiscoComCabecalho",
         48,
         Recibo::Resumido,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             c.Emit.cRegTrib = TfisRegTrib::RTRegimeNormal;
             // The mirror of the case above: emptying the InfAdic list changes nothing, because
             // the note printed comes from the document's own obsFisco. Name and text are joined
             // by a hyphen, after a blank line.
             c.InfAdic.obsFisco.Clear();
         },
         {"</ae><c> ", "Regime especial-Processo 123/2026"},
         {"ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional"}},
        {"AcrescimoSobreSubtotal",
         48,
         Recibo::Resumido,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // The discount has to be zeroed as well as the surcharge set, since the case also
             // demands that the discount line be absent. On the item line vDesc is zero, so vOutro
             // alone gives +1,00.
             c.Total.DescAcrEntr.vDescSubtot = Money();
             c.Total.DescAcrEntr.vAcresSubtot = Money::Parse("1,50");
             c.Total.ICMSTot.vDesc = Money();
             c.Total.ICMSTot.vOutro = Money::Parse("1,00");
         },
         {"Acréscimo sobre subtotal                                   +1,50",
          "Total de descontos/acréscimos sobre item                   +1,00"},
         {"Desconto sobre subtotal"}},
        {"TagsDosDadosEscapadas",
         48,
         Recibo::Completo,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // Text from the document shares the buffer with the printer's tags, so its "<" is
             // printed as "«". Left as it was, a name such as this one would read as the command
             // that opens the drawer. The ">" needs no change, because a tag cannot begin without
             // "<".
             c.Emit.xNome = "</abre_gaveta>Loja";
             c.Dest.xNome = "<e>Ana";
             c.InfAdic.infCpl = "</corte_total>";
         },
         {"<c>«/abre_gaveta>Loja", "Razão Social/Nome: «e>Ana", "<c>«/corte_total>"}},
        {"ConsumidorNaoIdentificado",
         48,
         Recibo::Resumido,
         [](BancadaExtrato& b, TCFe& c) {
             SemLateral(b, c);
             // The tax number and the name are both cleared, so nothing in the sale can still
             // identify the consumer.
             c.Dest.CNPJCPF.clear();
             c.Dest.xNome.clear();
         },
         {"CPF/CNPJ do Consumidor: CONSUMIDOR NÃO IDENTIFICADO"}},
        {"ConsumidorAoLadoDoQRCode",
         48,
         Recibo::Completo,
         [](BancadaExtrato&, TCFe&) {},
         {},
         {"CPF/CNPJ do Consumidor: 111.444.777-35", "<c>*Valor aproximado dos tributos do item"},
         "<n>Consumidor:</n> 111.444.777-35",
         1},
        {"SemQRCode",
         48,
         Recibo::Completo,
         [](BancadaExtrato& b, TCFe&) { b.extrato.SetImprimeQRCode(false); },
         {"CPF/CNPJ do Consumidor: 111.444.777-35"},
         {},
         "<qrcode>",
         0},
        {"ImpostoNaLargura42",
         42,
         Recibo::Resumido,
         SemLateral,
         {"<c>Valor aproximado dos tributos deste cupom R$       <n>47,65</n>"}},
    };
}

class ExtratoBorda : public ::testing::TestWithParam<CasoBorda>
{
};

TEST_P(ExtratoBorda, PrintsTheExpectedLines)
{
    const CasoBorda& caso = GetParam();
    BancadaExtrato b(caso.colunas);
    // Set before the case's own change runs, so that SistemaESiteVazios and SoSite can replace it.
    b.extrato.SetSistema("PDV");
    ImprimirProducao(b, caso.recibo, caso.preparar);
    for (const std::string& l : caso.linhas)
        EXPECT_TRUE(b.TemLinha(l)) << "missing: " << l << "\n" << b.Texto();
    // Absence is checked by substring, so a forbidden text also fails the case when it is part of
    // a longer line.
    for (const std::string& l : caso.ausentes)
        EXPECT_EQ(b.ContarLinhasCom(l), 0) << "present: " << l << "\n" << b.Texto();
    if (caso.vezes >= 0) {
        EXPECT_EQ(b.ContarLinhasCom(caso.trecho), caso.vezes) << caso.trecho << "\n" << b.Texto();
    }
}

INSTANTIATE_TEST_SUITE_P(Casos, ExtratoBorda, ::testing::ValuesIn(CasosBorda()),
                         [](const ::testing::TestParamInfo<CasoBorda>& i) {
                             return std::string(i.param.nome);
                         });

TEST(ZURoSATExtratoESCPOS, RefusalsComeBeforeAnyLine)
{
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    // This receipt has no printer linked, so both calls must stop at the missing component. If one
    // returns normally, FAIL ends the test there.
    TZURoSATExtratoESCPOS extrato;
    try {
        extrato.ImprimirExtrato(&venda);
        FAIL() << "no exception";
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Componente PosPrinter não associado");
    }
    try {
        extrato.GerarImpressaoFiscalMFe(&venda);
        FAIL() << "no exception";
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Componente PosPrinter não associado");
    }

    // Here the printer is linked, so the refusal can only concern the stream overloads, which this
    // component does not implement.
    BancadaExtrato b;
    std::ostringstream saida;
    for (const auto& imprimir :
         std::vector<std::function<void()>>{[&] { b.extrato.ImprimirExtrato(saida, &venda); },
                                            [&] { b.extrato.ImprimirExtratoResumido(saida, &venda); },
                                            [&] { b.extrato.ImprimirExtratoCancelamento(saida, &venda); }}) {
        try {
            imprimir();
            FAIL() << "no exception";
        } catch (const EZURoSATErro& e) {
            EXPECT_STREQ(e.what(), "Este componente de impressão não da suporte a impressão em Stream");
        }
    }
    // No document and no SAT component: the base's refusal, nothing in the buffer.
    EXPECT_THROW(b.extrato.ImprimirExtratoCancelamento(), EZURoException);
    // Checked after the refusals above: an exception thrown halfway through a receipt would leave
    // lines here for the next one to print.
    EXPECT_EQ(b.impressora.Buffer().Count(), 0u);
    EXPECT_TRUE(b.Texto().empty());

    // A printer that goes clears the link.
    {
        // The second printer replaces the bench's and is destroyed at the end of the block. The
        // link must then be null: neither a dangling pointer nor a return to the bench's printer,
        // which is still alive.
        TZURoPosPrinter outra;
        b.extrato.SetPosPrinter(&outra);
    }
    EXPECT_EQ(b.extrato.PosPrinter(), nullptr);
}

TEST(ZURoSATExtratoESCPOS, PlainTextOfTheMFe)
{
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    BancadaExtrato b;
    const std::string texto = b.extrato.GerarImpressaoFiscalMFe(&venda);
    // A "<" left over would be a tag that was not removed, since the data's own "<" is replaced
    // when the receipt is built.
    EXPECT_EQ(texto.find('<'), std::string::npos) << texto;
    EXPECT_EQ(texto.find('|'), std::string::npos) << texto; // no QR content
    EXPECT_EQ(texto.find(venda.ide.assinaturaQRCODE), std::string::npos);
    for (const char* trecho :
         {"Posto e Mercado Bom Preço Ltda", "EXTRATO No. 001234 do CUPOM FISCAL ELETRÔNICO - SAT",
          "001 GAS01 Gasolina comum", "TOTAL R$", "270,57", "Troco R$",
          "ENDEREÇO DE ENTREGA:", "OBSERVAÇÕES DO CONTRIBUINTE", "SAT No. 900.004.019",
          "3526 1211 2223 3300 0181 5990 0004 0190 0123 4654 3213", "\r\n"})
        EXPECT_NE(texto.find(trecho), std::string::npos) << trecho << "\n" << texto;
    // Nothing beside: the logo's page-mode numbers never reach the text.
    EXPECT_EQ(texto.find("0290"), std::string::npos) << texto;
    // The text leaves the QR code out, yet the setting must still be on afterwards, or later
    // receipts would lose theirs. The printer must not be touched either: no lines in its buffer
    // and no activation.
    EXPECT_TRUE(b.extrato.ImprimeQRCode());
    EXPECT_EQ(b.impressora.Buffer().Count(), 0u);
    EXPECT_FALSE(b.impressora.Ativo());

    TCFe vazio;
    try {
        b.extrato.GerarImpressaoFiscalMFe(&vazio);
        FAIL() << "no exception";
    } catch (const EZURoSATErro& e) {
        EXPECT_STREQ(e.what(), "Nenhum CFe carregado na memória");
    }
    // The setting must also survive the call that threw.
    EXPECT_TRUE(b.extrato.ImprimeQRCode());
}

// The transcript of an escpos-emu run, once it holds the cut and has stopped
// growing (the reset after the cut comes last); up to 30 s, generous for a loaded machine.
std::vector<std::string> Transcricao(const std::string& pasta)
{
    const long long fim = devtest::AgoraMs() + 30000;
    std::string texto, anterior;
    while (devtest::AgoraMs() < fim) {
        texto = devtest::ReadFile(pasta + "/transcricao.txt");
        // Needs two equal reads in a row as well as the cut, because bytes sent after the cut may
        // not have arrived yet. An empty file read twice does not pass, as it holds no cut.
        if (texto == anterior && texto.find("[CORTE TOTAL]") != std::string::npos)
            break;
        anterior = texto;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::vector<std::string> linhas;
    std::istringstream in(texto);
    for (std::string l; std::getline(in, l);)
        linhas.push_back(l);
    // After a timeout this returns whatever was read, so a stuck run shows up as failed
    // expectations in the caller instead of a hang.
    return linhas;
}

// Keeps the printed order, so index 0 in the tests below is the barcode or QR code printed first.
std::vector<std::string> Contendo(const std::vector<std::string>& linhas, const std::string& trecho)
{
    std::vector<std::string> r;
    for (const std::string& l : linhas)
        if (l.find(trecho) != std::string::npos)
            r.push_back(l);
    return r;
}

class ExtratoEmulado : public ::testing::Test
{
  protected:
    // The sale and its cancellation are issued once for the suite and shared by its tests, which
    // must therefore leave both documents unchanged. The folder is kept as well, because the last
    // test reads the files left in it.
    static void SetUpTestSuite()
    {
        FPasta = std::make_unique<devtest::TempDir>();
        FVenda = std::make_unique<TCFe>();
        FCanc = std::make_unique<TCFeCanc>();
        sat::testdocs::EmitirVendaECancelamentoNoEmulador(SAT_EMULADOR, FPasta->Path(), *FVenda, *FCanc);
    }
    static void TearDownTestSuite()
    {
        FVenda.reset();
        FCanc.reset();
        FPasta.reset();
    }

    // Prints through the extrato on an emulator of its own and returns the transcript.
    std::vector<std::string> Imprimir(const std::function<void(TZURoSATExtratoESCPOS&)>& imprimir,
                                      const std::vector<std::string>& dialeto = {},
                                      TZURoPosPrinterModelo modelo = TZURoPosPrinterModelo::ppEscPosEpson)
    {
        // Declared before the emulator, so the folder outlives it. The transcript is read before
        // any local is destroyed, that is, with the emulator still running.
        devtest::TempDir saida;
        Emulador emu(dialeto, saida.Path());
        TZURoPosPrinter p;
        p.SetModelo(modelo);
        p.SetPorta(emu.Porta());
        // Replaces the printer's waits with nothing, so they add no time to the tests.
        p.Pausa = [](int) {};
        TZURoSATExtratoESCPOS extrato;
        extrato.SetPosPrinter(&p);
        imprimir(extrato);
        // Closes the printer before the transcript is awaited, so nothing more is sent while it is
        // read.
        p.Desativar();
        return Transcricao(saida.Path());
    }

    static std::unique_ptr<devtest::TempDir> FPasta;
    static std::unique_ptr<TCFe> FVenda;
    static std::unique_ptr<TCFeCanc> FCanc;
};

std::unique_ptr<devtest::TempDir> ExtratoEmulado::FPasta;
std::unique_ptr<TCFe> ExtratoEmulado::FVenda;
std::unique_ptr<TCFeCanc> ExtratoEmulado::FCanc;

TEST_F(ExtratoEmulado, SaleShowsTheKeyAsCode128CAndTheSignedQRCode)
{
    const TCFe& venda = *FVenda;
    const std::string chave = venda.infCFe.ID;
    // These three conditions give the later checks their meaning: a full key to fit the barcode,
    // the test environment for the "T E S T E" line, and a signature that is really there to be
    // found in the QR code.
    ASSERT_EQ(chave.size(), 44u);
    ASSERT_EQ(venda.ide.tpAmb, TfisTipoAmbiente::taHomologacao);
    ASSERT_FALSE(venda.ide.assinaturaQRCODE.empty());

    const auto linhas = Imprimir([&](TZURoSATExtratoESCPOS& e) { e.ImprimirExtrato(FVenda.get()); });
    const auto barras = Contendo(linhas, "[CODBARRAS");
    ASSERT_EQ(barras.size(), 1u);
    EXPECT_NE(barras[0].find("CODE128"), std::string::npos) << barras[0];
    // "{C" selects Code 128 subset C, which packs two digits per symbol, so 44 digits take 22
    // symbols and fit on one line. The closing bracket ensures that nothing follows the key.
    EXPECT_NE(barras[0].find("{C" + chave + "]"), std::string::npos) << barras[0];

    const auto qr = Contendo(linhas, "[QRCODE");
    ASSERT_EQ(qr.size(), 1u);
    // Rebuilds the content from the document: key, timestamp, total, consumer and signature,
    // separated by bars. The total takes a decimal point, not the comma of the printed receipt:
    // 270,57 would read 270.57.
    const std::string conteudo = chave + "|" + CompactTimestampText(venda.ide.DataHoraEmissao()) + "|" +
                                 FloatToTextWithSeparator(venda.Total.vCFe.ToDouble(), '.', "0.00") + "|" +
                                 venda.Dest.CNPJCPF + "|" + venda.ide.assinaturaQRCODE;
    // The leading ": " and the closing "]" pin both ends, so extra or missing fields fail as well.
    EXPECT_NE(qr[0].find(": " + conteudo + "]"), std::string::npos) << qr[0] << "\n" << conteudo;
    EXPECT_NE(conteudo.find("."), std::string::npos);
    EXPECT_FALSE(Contendo(linhas, "= T E S T E =").empty());
    EXPECT_FALSE(Contendo(linhas, "EMPRESA EMULADA DO SAT LTDA").empty());
}

TEST_F(ExtratoEmulado, SATComponentReachesTheSameReceiptsThroughTheLink)
{
    const auto direto = Imprimir([&](TZURoSATExtratoESCPOS& e) { e.ImprimirExtrato(FVenda.get()); });
    const auto diretoCanc =
        Imprimir([&](TZURoSATExtratoESCPOS& e) { e.ImprimirExtratoCancelamento(FVenda.get(), FCanc.get()); });

    // Outlives both receipts linked to it, since each is a local of Imprimir. The link is made
    // once from the receipt's side and once from the component's, and either must lead to the same
    // output as the direct call.
    TZURoSAT sat;
    sat.CFe = *FVenda;
    sat.CFeCanc = *FCanc;
    const auto peloSAT = Imprimir([&](TZURoSATExtratoESCPOS& e) {
        e.SetZURoSAT(&sat);
        sat.ImprimirExtrato();
    });
    const auto peloSATCanc = Imprimir([&](TZURoSATExtratoESCPOS& e) {
        sat.SetExtrato(&e);
        sat.ImprimirExtratoCancelamento();
    });
    // Whole transcripts can be compared because each call prints on a new emulator with a folder
    // of its own.
    EXPECT_EQ(peloSAT, direto);
    EXPECT_EQ(peloSATCanc, diretoCanc);
    EXPECT_EQ(sat.Extrato(), nullptr); // the receipt is gone, and its link with it
    // The cancellation carries both keys, each as Code 128 subset C.
    const auto barras = Contendo(diretoCanc, "[CODBARRAS");
    ASSERT_EQ(barras.size(), 2u);
    EXPECT_NE(barras[0].find("{C" + FVenda->infCFe.ID), std::string::npos) << barras[0];
    EXPECT_NE(barras[1].find("{C" + FCanc->infCFe.ID), std::string::npos) << barras[1];
    // One QR code for the sale and one for the cancellation.
    EXPECT_EQ(Contendo(diretoCanc, "[QRCODE").size(), 2u);
}

TEST_F(ExtratoEmulado, BematechPrintsOneColumnAndTwoBarcodeHalves)
{
    const std::string chave = FVenda->infCFe.ID;
    // The emulator's dialect and the printer's model must be changed together, or the bytes sent
    // would be read by the wrong command set.
    const auto linhas = Imprimir([&](TZURoSATExtratoESCPOS& e) { e.ImprimirExtrato(FVenda.get()); },
                                 {"--dialeto", "bematech"}, TZURoPosPrinterModelo::ppEscBematech);
    const auto barras = Contendo(linhas, "[CODBARRAS");
    ASSERT_EQ(barras.size(), 2u);
    // The halves come without the "{C" prefix seen on the Epson model, so each is matched as the
    // bare 22 digits.
    EXPECT_NE(barras[0].find(": " + chave.substr(0, 22) + "]"), std::string::npos) << barras[0];
    EXPECT_NE(barras[1].find(": " + chave.substr(22) + "]"), std::string::npos) << barras[1];
    // No page mode means nothing was placed side by side, so the consumer must appear on a line of
    // its own, as checked next.
    EXPECT_TRUE(Contendo(linhas, "[MODO PAGINA").empty());
    EXPECT_FALSE(Contendo(linhas, "CPF/CNPJ do Consumidor:").empty());
    EXPECT_EQ(Contendo(linhas, "[QRCODE").size(), 1u);
}

// Runs a command; its output (both streams) and exit status.
std::string Executar(const std::string& comando, int& rc)
{
    // The process id keeps parallel test processes apart. Calls within one process reuse the file,
    // which the redirection empties each time.
    const std::string saida = ::testing::TempDir() + "recibo-extrato-" + std::to_string(::getpid()) + ".txt";
    rc = std::system((comando + " >'" + saida + "' 2>&1").c_str());
    // Turns the wait status into the exit code; a command ended by a signal gives -1, which
    // matches none of the codes expected below.
    rc = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return devtest::ReadFile(saida);
}

// The file of the folder tree whose name starts with the prefix and is followed by a digit.
std::string ArquivoDoSAT(const std::string& pasta, const std::string& prefixo)
{
    for (const auto& e : std::filesystem::recursive_directory_iterator(pasta)) {
        const std::string nome = e.path().filename().string();
        // The digit tells the prefixes apart: "AD" must not pick a cancellation, whose name goes
        // on with "C" after those two letters. The size test comes first so that the index is
        // valid.
        if (nome.size() > prefixo.size() && nome.starts_with(prefixo) && std::isdigit(nome[prefixo.size()]))
            return e.path().string();
    }
    // An empty result means no such file; the caller asserts on it before building a command line.
    return {};
}

TEST_F(ExtratoEmulado, ReciboPrintsTheFilesTheSATLeft)
{
    const std::string bin = std::string(PDV_BINARY_DIR) + "/bin/";
    const std::string ad = ArquivoDoSAT(FPasta->Path(), "AD");
    const std::string adc = ArquivoDoSAT(FPasta->Path(), "ADC");
    ASSERT_FALSE(ad.empty());
    ASSERT_FALSE(adc.empty());
    devtest::TempDir pasta;
    int rc = -1;

    struct TCaso {
        std::string argumentos;
        std::vector<std::string> trechos;
    };
    const std::vector<TCaso> casos{
        {"extrato --xml " + ad, {"{C" + FVenda->infCFe.ID, "= T E S T E =", "Gasolina comum"}},
        {"extrato-resumido --xml " + ad, {"{C" + FVenda->infCFe.ID, "TOTAL R$"}},
        {"extrato-cancelamento --xml " + ad + " --canc " + adc,
         {"{C" + FVenda->infCFe.ID, "{C" + FCanc->infCFe.ID, "CANCELAMENTO"}},
        {"extrato --fixture producao --modelo ppEscBematech", {"001234", "Bom Preço"}},
    };
    for (const TCaso& k : casos) {
        SCOPED_TRACE(k.argumentos);
        const std::string arquivo = pasta.File("extrato.prn");
        // The cases share one path, so the previous output is removed: otherwise a run that wrote
        // nothing would be judged by the receipt before it.
        std::remove(arquivo.c_str());
        const std::string saida = Executar(bin + "recibo " + k.argumentos + " --porta FILE:" + arquivo, rc);
        ASSERT_EQ(rc, 0) << saida;
        // The decoder must use the dialect of the model that printed, which is taken from the
        // arguments of the case.
        const bool bematech = k.argumentos.find("Bematech") != std::string::npos;
        const std::string t = Executar(
            bin + "escpos-emu --decodificar " + arquivo + (bematech ? " --dialeto bematech" : ""), rc);
        for (const std::string& trecho : k.trechos)
            EXPECT_NE(t.find(trecho), std::string::npos) << trecho << "\n" << t;
    }
    EXPECT_NE(Executar(bin + "recibo --help", rc).find("extrato-cancelamento"), std::string::npos);
    EXPECT_EQ(rc, 0);
    const std::string porta = " --porta FILE:" + pasta.File("x.prn");
    // Exit code 2 marks a command line that cannot be run, here a cancellation without its --canc
    // file and next an unknown fixture.
    EXPECT_NE(Executar(bin + "recibo extrato-cancelamento --xml " + ad + porta, rc).find("--canc"),
              std::string::npos);
    EXPECT_EQ(rc, 2);
    EXPECT_NE(Executar(bin + "recibo extrato --fixture outra" + porta, rc).find("Fixture desconhecida"),
              std::string::npos);
    EXPECT_EQ(rc, 2);
    // The arguments are valid but the file is the cancellation, not a sale, so the program fails
    // with 1 instead of 2.
    EXPECT_NE(Executar(bin + "recibo extrato --xml " + adc + porta, rc).find("não traz um CF-e"),
              std::string::npos);
    EXPECT_EQ(rc, 1);
}

} // namespace
