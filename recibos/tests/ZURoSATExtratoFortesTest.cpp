// The report-form CF-e extrato as a band model, without drawing: which bands print and what their
// controls say, measured with the fixed-width measurer; the component's defaults and the logo.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>


#include "CFe.h"
#include "CFeCanc.h"
#include "DeviceTestHelpers.h"
#include "LogoTeste.h"
#include "ZURoException.h"
#include "ZURoSATExtratoFortes.h"
#include "ZURoSATExtratoFortesFr.h"
#include "ZURoText.h"
#include "ZURoValidador.h"
#include "satTestDocs.h"

using namespace relatorio;

namespace
{

// Builds a new form from the component's present settings, so a setter called between two calls
// takes effect. The report is picked by canc and not by the layout, so a cancellation needs both
// the pointer and lCancelamento. The measurer gives a fixed width to the characters, which keeps
// the line breaks independent of installed fonts.
TRelatorioPreparado Preparar(TZURoSATExtratoFortes& extrato, const TCFe& venda,
                             TZURoSATExtratoLayOut layout = TZURoSATExtratoLayOut::lCompleto,
                             const cfecanc::TCFeCanc* canc = nullptr)
{
    TZURoSATExtratoFortesFr fr(extrato);
    fr.Definir(venda, canc, layout);
    TMedidorLarguraFixa medidor;
    TRelatorioPreparado p;
    // A failed preparation is reported but does not stop here; the caller then looks at whatever
    // was prepared.
    EXPECT_TRUE((canc ? fr.rlCancelamento : fr.rlVenda).Preparar(medidor, p));
    return p;
}

bool Imprimiu(const TRelatorioPreparado& p, const std::string& banda)
{
    // A band that was left out has no entry, which Banda answers with null.
    return p.Banda(banda) != nullptr;
}

// The lines a control drew in the first printing of a band, joined by "\n".
std::string Texto(const TRelatorioPreparado& p, const std::string& banda, const std::string& controle)
{
    // Only text primitives count, so a control that drew nothing, or only a picture, gives an
    // empty string.
    std::string r;
    for (const TPrimitiva* item : p.Itens(banda, controle))
        if (item->Tipo == TPrimitiva::TTipo::ptTexto)
            r += (r.empty() ? "" : "\n") + item->Texto;
    return r;
}

bool Desenhou(const TRelatorioPreparado& p, const std::string& banda, const std::string& controle)
{
    // Counts primitives of every type, unlike Texto, and so works for pictures such as imgLogo
    // too.
    return !p.Itens(banda, controle).empty();
}

} // namespace

TEST(ZURoSATExtratoFortes, DefaultsOfTheReportForm)
{
    // No setter is called on this object, so these are the values a caller gets who configures
    // nothing.
    TZURoSATExtratoFortes e;
    EXPECT_EQ(e.LarguraBobina(), 302);
    EXPECT_EQ(e.EspacoFinal(), 0);
    EXPECT_EQ(e.LogoWidth(), 77);
    EXPECT_EQ(e.LogoHeigth(), 50);
    EXPECT_FALSE(e.LogoStretch());
    EXPECT_TRUE(e.LogoAutoSize());
    EXPECT_TRUE(e.LogoCenter());
    EXPECT_TRUE(e.LogoVisible());
    EXPECT_EQ(e.MargemInferior(), 4);
    EXPECT_EQ(e.MargemSuperior(), 2);
    EXPECT_EQ(e.MargemEsquerda(), 2);
    EXPECT_EQ(e.MargemDireita(), 2);
}

TEST(ZURoSATExtratoFortes, HomologationPrintsZerosAndTheTestBand)
{
    TZURoSATExtratoFortes e;
    TCFe venda;
    sat::testdocs::PreencherDocumentoCompletoTeste(venda);
    // The zeros and the test band depend on the environment, so the test stops here if the
    // document is not a homologation one.
    ASSERT_EQ(venda.ide.tpAmb, TfisTipoAmbiente::taHomologacao);
    TRelatorioPreparado p = Preparar(e, venda);
    EXPECT_EQ(Texto(p, "rlbNumExtrato", "lNumeroExtrato"),
              "EXTRATO N° 000000 do CUPOM FISCAL ELETRÔNICO - SAT");
    EXPECT_TRUE(Imprimiu(p, "rlbTeste"));
    const std::string teste = Texto(p, "rlbTeste", "lTeste");
    // Looks for the title at the very start, with the rows of ">" beginning on the next line.
    EXPECT_EQ(teste.rfind("= T E S T E =\n>>>", 0), 0u) << teste;
    // Three line breaks make four lines: the title and three more.
    EXPECT_EQ(std::count(teste.begin(), teste.end(), '\n'), 3) << teste;

    TCFe producao;
    // A production sale shows its real number, padded with zeros to six digits: 1234 becomes
    // 001234.
    sat::testdocs::VendaProducao(producao);
    p = Preparar(e, producao);
    EXPECT_EQ(Texto(p, "rlbNumExtrato", "lNumeroExtrato"),
              "EXTRATO N° 001234 do CUPOM FISCAL ELETRÔNICO - SAT");
    EXPECT_FALSE(Imprimiu(p, "rlbTeste"));

    // The cancellation: its own number, zero-padded.
    TCFeCanc canc;
    sat::testdocs::CancelamentoProducao(canc);
    // The heading must show the cancellation's own number, 1235, although the sale numbered 1234
    // is passed along with it.
    p = Preparar(e, producao, TZURoSATExtratoLayOut::lCancelamento, &canc);
    EXPECT_EQ(Texto(p, "rlbCabecalhoCan", "lNumeroExtratoCanc"),
              "EXTRATO N° 001235 do CUPOM FISCAL ELETRÔNICO - SAT");
    EXPECT_FALSE(Imprimiu(p, "rlbTesteCan"));
}

TEST(ZURoSATExtratoFortes, LateralQRCodeMovesTheConsumerBesideIt)
{
    TZURoSATExtratoFortes e;
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    // Set explicitly so that the first half does not rest on the component's default.
    e.SetImprimeQRCodeLateral(false);
    TRelatorioPreparado p = Preparar(e, venda);
    ASSERT_TRUE(Imprimiu(p, "rlbConsumidor"));
    EXPECT_NE(Texto(p, "rlbConsumidor", "lCPF_CNPJ").find("CPF/CNPJ Consumidor: "), std::string::npos);
    EXPECT_FALSE(Desenhou(p, "rlbRodape", "mConsumidorLateral"));
    EXPECT_TRUE(Desenhou(p, "rlbRodape", "lNumSAT"));

    // Now the consumer's band is gone and the same data stand in a control of the footer; the
    // SAT's number likewise moves from lNumSAT to its lateral control, so that neither is printed
    // twice.
    e.SetImprimeQRCodeLateral(true);
    p = Preparar(e, venda);
    EXPECT_FALSE(Imprimiu(p, "rlbConsumidor"));
    const std::string lateral = Texto(p, "rlbRodape", "mConsumidorLateral");
    EXPECT_NE(lateral.find(FormatCNPJOrCPF(venda.Dest.CNPJCPF)), std::string::npos) << lateral;
    // Only the first five characters are looked for, because a longer name may be broken over
    // lines in the narrow column beside the QR code.
    EXPECT_NE(lateral.find(TrimText(venda.Dest.xNome).substr(0, 5)), std::string::npos) << lateral;
    EXPECT_FALSE(Desenhou(p, "rlbRodape", "lNumSAT"));
    EXPECT_TRUE(Desenhou(p, "rlbRodape", "lNumSATLateral"));
    EXPECT_TRUE(Desenhou(p, "rlbRodape", "imgQRCode"));
}

TEST(ZURoSATExtratoFortes, SummaryHasNoItemsButTotalsPaymentsAndFooter)
{
    TZURoSATExtratoFortes e;
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    // The full form of the same sale is prepared first to show that the item bands do print for
    // it, so their absence below comes from the layout and not from the data.
    TRelatorioPreparado completo = Preparar(e, venda);
    for (const char* banda : {"rlbLegenda", "rlbDetItem", "rlbGapTotItens"})
        EXPECT_TRUE(Imprimiu(completo, banda)) << banda;
    EXPECT_NE(Texto(completo, "rlbLegenda", "lCabItem").find("#"), std::string::npos);

    TRelatorioPreparado p = Preparar(e, venda, TZURoSATExtratoLayOut::lResumido);
    // Everything that belongs to an item must go with it, including its discount, surcharge and
    // deduction lines and the gaps between them.
    for (const char* banda : {"rlbLegenda", "rlbDetItem", "rlbDescItem", "rlbAcresItem", "rlbDeducISSQN",
                              "rlbGapDescAcres", "rlbGapTotItens"})
        EXPECT_FALSE(Imprimiu(p, banda)) << banda;
    for (const char* banda : {"rlbTotal", "rlbPagamento", "rlbTroco", "rlbObsFisco", "rlbRodape"})
        EXPECT_TRUE(Imprimiu(p, banda)) << banda;
    // The total is still that of the whole sale, although the items behind it are not listed.
    EXPECT_EQ(Texto(p, "rlbTotal", "lTotal"), "270,57");
}

TEST(ZURoSATExtratoFortes, LogoFromTheFileOrThePictureAlreadyLoaded)
{
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    TZURoSATExtratoFortes e;
    // No file and no picture: no logo.
    e.SetLogo("/nao/existe/logo.png");
    EXPECT_FALSE(Desenhou(Preparar(e, venda), "rlbDadosCliche", "imgLogo"));
    // No file, but a picture in PictureLogo: that is the logo.
    e.SetPictureLogo(LogoPNG());
    EXPECT_TRUE(Desenhou(Preparar(e, venda), "rlbDadosCliche", "imgLogo"));
    // A file that holds no picture counts as no logo, and takes the old picture's place.
    devtest::TempDir dir;
    // The unnamed stream is closed at the end of the statement, so the file is complete before the
    // report reads it.
    std::ofstream(dir.File("logo.png")) << "nada";
    e.SetLogo(dir.File("logo.png"));
    EXPECT_FALSE(Desenhou(Preparar(e, venda), "rlbDadosCliche", "imgLogo"));
    EXPECT_TRUE(e.PictureLogo().empty());
    // A real file is read into PictureLogo.
    std::ofstream(dir.File("logo.png"), std::ios::binary | std::ios::trunc) << LogoPNG();
    // SetLogo is not called again: the path is the same and only the content changed, so this also
    // shows that the file is read anew for a later report.
    EXPECT_TRUE(Desenhou(Preparar(e, venda), "rlbDadosCliche", "imgLogo"));
    // The bytes are kept exactly as they are in the file.
    EXPECT_EQ(e.PictureLogo(), LogoPNG());
    // Not visible: none.
    e.SetLogoVisible(false);
    EXPECT_FALSE(Desenhou(Preparar(e, venda), "rlbDadosCliche", "imgLogo"));
}

TEST(ZURoSATExtratoFortes, SerialGroupedAndSimplesNacionalBeforeTheFiscoLines)
{
    TZURoSATExtratoFortes e;
    e.SetImprimeQRCodeLateral(false);
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    // Nine digits show the grouping in threes: 900000102 is printed as 900.000.102.
    venda.ide.nserieSAT = 900000102;
    // The expected lines rest on these two facts of the sample sale, so a change to the sample
    // stops the test here.
    ASSERT_EQ(venda.Emit.cRegTrib, TfisRegTrib::RTSimplesNacional);
    ASSERT_GE(venda.obsFisco.Count(), 1);
    TRelatorioPreparado p = Preparar(e, venda);
    EXPECT_EQ(Texto(p, "rlbRodape", "lNumSAT"), "900.000.102");
    // The band prints once for each line. The Simples Nacional text is its first printing, index
    // 0, which moves the document's own first line to index 1.
    EXPECT_EQ(Texto(p, "rlbObsFisco", "mObsFisco"),
              "ICMS a ser recolhido conforme LC 123/2006 - Simples Nacional");
    const TBandaImpressa* segunda = p.Banda("rlbObsFisco", 1);
    // Stops here when there is no second printing, before its text is asked for.
    ASSERT_NE(segunda, nullptr);
    // TextoDaBanda ends its line with a line break, while Texto puts one only between lines; hence
    // the "\n" in the expected text.
    EXPECT_EQ(p.TextoDaBanda("rlbObsFisco", 1),
              venda.obsFisco.Items(0).xCampo + "-" + venda.obsFisco.Items(0).xTexto + "\n");

    // The barcodes carry the key's two halves.
    const auto barras = p.Itens("rlbRodape", "bcChaveAcesso1");
    EXPECT_FALSE(barras.empty());

    // Without Simples Nacional only the document's lines.
    venda.Emit.cRegTrib = TfisRegTrib::RTRegimeNormal;
    // With the tax regime changed, nothing is put in front and the document's first line moves
    // back from index 1 to index 0.
    p = Preparar(e, venda);
    EXPECT_EQ(p.TextoDaBanda("rlbObsFisco"),
              venda.obsFisco.Items(0).xCampo + "-" + venda.obsFisco.Items(0).xTexto + "\n");
}

TEST(ZURoSATExtratoFortes, ItemLinesAndAdjustments)
{
    TZURoSATExtratoFortes e;
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    TRelatorioPreparado p = Preparar(e, venda);
    // One line: code, the description filled, quantity, unit, price; the total on its right.
    const std::string linha = Texto(p, "rlbDetItem", "mLinhaItem");
    EXPECT_EQ(linha.find('\n'), std::string::npos) << linha;
    // The unit price keeps its three decimals.
    EXPECT_NE(linha.find(" X 5,899"), std::string::npos) << linha;
    EXPECT_EQ(Texto(p, "rlbDetItem", "lSequencia"), "001");
    EXPECT_TRUE(Imprimiu(p, "rlbDescItem"));
    EXPECT_TRUE(Imprimiu(p, "rlbDeducISSQN"));
    EXPECT_TRUE(Imprimiu(p, "rlbTotalBruto"));
    EXPECT_TRUE(Imprimiu(p, "rlbDescontos"));
    // In the report's whole text a label and its value stand on lines of their own, and the
    // discount carries a minus sign.
    EXPECT_NE(p.Texto().find("Desconto sobre subtotal\n-3,00"), std::string::npos) << p.Texto();

    // Two lines: the description, then quantity, unit and price spread over the line.
    e.SetImprimeEmUmaLinha(false);
    // This switch removes the discount line only; the ISSQN deduction is still expected below.
    e.SetImprimeDescAcrescItem(false);
    p = Preparar(e, venda);
    const std::string duas = Texto(p, "rlbDetItem", "mLinhaItem");
    EXPECT_NE(duas.find('\n'), std::string::npos) << duas;
    EXPECT_FALSE(Imprimiu(p, "rlbDescItem"));
    EXPECT_TRUE(Imprimiu(p, "rlbDeducISSQN"));
}

TEST(ZURoSATExtratoFortes, AnExportThatCannotBeMadeRaisesAndNamesNoEarlierFile)
{
    TCFe venda;
    sat::testdocs::VendaProducao(venda);
    devtest::TempDir dir;
    TZURoSATExtratoFortes e;
    e.SetFiltro(TZURoSATExtratoFiltro::fiPDF);
    e.SetPathPDF(dir.File("pdf"));
    // This export has to succeed, because the later check needs a file name that a failed export
    // can clear.
    e.ImprimirExtrato(&venda);
    ASSERT_FALSE(e.ArquivoPDF().empty());
    EXPECT_TRUE(std::filesystem::exists(e.ArquivoPDF()));

    // A folder that cannot be made (below a file).
    std::ofstream(dir.File("arquivo")) << "x";
    // A regular file cannot hold a folder, so this fails for any user, even one whom permissions
    // would not stop.
    e.SetPathPDF(dir.File("arquivo") + "/pdf");
    e.SetFiltro(TZURoSATExtratoFiltro::fiHTML);
    EXPECT_THROW(e.ImprimirExtrato(&venda), EZURoException);
    // An earlier name left here would let a caller take the old PDF for the result of the failed
    // export.
    EXPECT_EQ(e.ArquivoPDF(), "");

    // A stream that refuses the document: raised, the filter put back, the stream forgotten.
    std::ostringstream fechado;
    // With badbit set, every write to the stream fails from the start.
    fechado.setstate(std::ios::badbit);
    EXPECT_THROW(e.ImprimirExtrato(fechado, &venda), EZURoException);
    // The stream form works with a filter of its own for a while, so the caller's HTML filter must
    // come back even when the export ends in an exception.
    EXPECT_EQ(e.Filtro(), TZURoSATExtratoFiltro::fiHTML);
    EXPECT_EQ(e.Stream(), nullptr);
}
