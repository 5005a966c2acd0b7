// The CF-e receipt base: its defaults, the preparation of a print, the QR
// code's content and the two-way link with the SAT component.

#include <memory>
#include <sstream>

#include <gtest/gtest.h>

#include "ZURoSAT.h"
#include "ZURoSATExtrato.h"
#include "satTestDocs.h"

namespace
{

// A layout that prints nothing: the base's preparation is all there is.
class TExtratoBase : public TZURoSATExtratoClass
{
};

TEST(ZURoSATExtrato, Defaults)
{
    TExtratoBase r;
    EXPECT_TRUE(r.ImprimeQRCode());
    EXPECT_TRUE(r.ImprimeMsgOlhoNoImposto());
    EXPECT_TRUE(r.ImprimeCPFNaoInformado());
    EXPECT_TRUE(r.PictureLogo().empty());
    EXPECT_EQ(r.Filtro(), TZURoSATExtratoFiltro::fiNenhum);
    EXPECT_EQ(r.MsgAppQRCode(),
              "Consulte o QR Code pelo aplicativo  \"De olho na nota\", disponível na AppStore "
              "(Apple) e PlayStore (Android)");
    EXPECT_TRUE(r.ImprimeEmUmaLinha());
    EXPECT_TRUE(r.ImprimeDescAcrescItem());
    EXPECT_FALSE(r.ImprimeCodigoEan());
    EXPECT_TRUE(r.ImprimeQRCodeLateral());
    EXPECT_TRUE(r.ImprimeLogoLateral());
    EXPECT_TRUE(r.FormularioContinuo());
    EXPECT_EQ(r.LayOut(), TZURoSATExtratoLayOut::lCompleto);
    EXPECT_EQ(r.ZURoSAT(), nullptr);
}

TEST(ZURoSATExtrato, PreparingTakesTheGivenOrTheLinkedDocuments)
{
    TExtratoBase r;
    try {
        r.ImprimirExtratoCancelamento();
        FAIL() << "no exception";
    } catch (const EZURoSATErro&) {
        FAIL() << "the general exception class is expected";
    } catch (const EZURoException& e) {
        EXPECT_STREQ(e.what(), "Componente ZURoSAT não atribuído");
    }
    EXPECT_THROW(r.ImprimirExtrato(), EZURoException);

    TCFe venda;
    TCFeCanc canc;
    r.ImprimirExtratoResumido(&venda);
    EXPECT_EQ(r.CFe(), &venda);
    EXPECT_EQ(r.LayOut(), TZURoSATExtratoLayOut::lResumido);
    EXPECT_EQ(r.Stream(), nullptr);
    // A cancellation needs both documents: the given sale is not enough without a link.
    EXPECT_THROW(r.ImprimirExtratoCancelamento(&venda), EZURoException);
    r.ImprimirExtratoCancelamento(&venda, &canc);
    EXPECT_EQ(r.CFeCanc(), &canc);
    EXPECT_EQ(r.LayOut(), TZURoSATExtratoLayOut::lCancelamento);

    TZURoSAT sat;
    r.SetZURoSAT(&sat);
    std::ostringstream saida;
    r.ImprimirExtrato(saida);
    EXPECT_EQ(r.CFe(), &sat.CFe);
    EXPECT_EQ(r.Stream(), &saida);
    EXPECT_EQ(r.LayOut(), TZURoSATExtratoLayOut::lCompleto);
    r.ImprimirExtratoCancelamento(saida, nullptr, &canc);
    EXPECT_EQ(r.CFe(), &sat.CFe);
    EXPECT_EQ(r.CFeCanc(), &canc);
    r.ImprimirExtratoCancelamento();
    EXPECT_EQ(r.CFeCanc(), &sat.CFeCanc);
    EXPECT_EQ(r.Stream(), nullptr);
}

TEST(ZURoSATExtrato, QRCodeContent)
{
    TExtratoBase r;
    const TDateTime emissao = EncodeDateTime(2026, 12, 10, 14, 30, 5);
    const std::string chave = "35261211222333000181599000040190012346543213";
    EXPECT_EQ(r.CalcularConteudoQRCode(chave, emissao, 10.5, "", "SIG"),
              chave + "|20261210143005|10.50||SIG");
    EXPECT_EQ(r.CalcularConteudoQRCode(chave, emissao, 1234.567, " 11144477735 ", "SIG"),
              chave + "|20261210143005|1234.57|11144477735|SIG");

    // The production sale's content, as the layouts compute it.
    TCFe c;
    sat::testdocs::VendaProducao(c);
    EXPECT_EQ(r.CalcularConteudoQRCode(c.infCFe.ID, c.ide.DataHoraEmissao(), c.Total.vCFe.ToDouble(),
                                       c.Dest.CNPJCPF, c.ide.assinaturaQRCODE),
              chave + "|20261210143005|270.57|11144477735|" + c.ide.assinaturaQRCODE);
}

TEST(ZURoSATExtrato, LinkEndsAlikeFromEitherSide)
{
    TExtratoBase r;
    auto a = std::make_unique<TZURoSAT>();
    auto b = std::make_unique<TZURoSAT>();

    r.SetZURoSAT(a.get());
    EXPECT_EQ(a->Extrato(), &r);
    b->SetExtrato(&r); // from the other side: A loses it
    EXPECT_EQ(r.ZURoSAT(), b.get());
    EXPECT_EQ(a->Extrato(), nullptr);
    r.SetZURoSAT(a.get()); // relinked from the receipt: B loses it
    EXPECT_EQ(a->Extrato(), &r);
    EXPECT_EQ(b->Extrato(), nullptr);

    // A SAT component that is not the linked one goes: the link stays.
    b.reset();
    EXPECT_EQ(r.ZURoSAT(), a.get());
    // The linked one goes: the link is cleared.
    a.reset();
    EXPECT_EQ(r.ZURoSAT(), nullptr);
    EXPECT_THROW(r.ImprimirExtrato(), EZURoException);

    // The receipt goes first: the SAT component forgets it.
    TZURoSAT sat;
    {
        TExtratoBase outro;
        outro.SetZURoSAT(&sat);
        EXPECT_EQ(sat.Extrato(), &outro);
        outro.SetZURoSAT(nullptr);
        EXPECT_EQ(sat.Extrato(), nullptr);
        outro.SetZURoSAT(&sat);
    }
    EXPECT_EQ(sat.Extrato(), nullptr);
}

TEST(ZURoSATExtrato, PdfFolderIsSATUnderTheBase)
{
    TExtratoBase r;
    r.SetPathPDF("/srv/saida");
    EXPECT_EQ(r.PathPDF(), "/srv/saida/");
    r.SetUsaSeparadorPathPDF(true);
    EXPECT_EQ(r.PathPDF(), "/srv/saida/SAT/");
    EXPECT_EQ(r.DefinirPastaPDF("/srv/x"), "/srv/x/SAT");
}

} // namespace
