#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "PastaTemporaria.h"
#include "ZURoDFeReport.h"

namespace
{

// PDV_ROOT pointed at a fresh folder for one test, restored afterwards.
class RaizDados
{
  public:
    RaizDados()
    {
        if (const char* v = std::getenv("PDV_ROOT"))
            FAnterior = v, FTinha = true;
        ::setenv("PDV_ROOT", FPasta.Str().c_str(), 1);
    }
    ~RaizDados()
    {
        if (FTinha)
            ::setenv("PDV_ROOT", FAnterior.c_str(), 1);
        else
            ::unsetenv("PDV_ROOT");
    }
    // The root without its trailing "/".
    std::string Raiz() const { return FPasta.Str().substr(0, FPasta.Str().size() - 1); }

  private:
    PastaTemporaria FPasta;
    std::string FAnterior;
    bool FTinha = false;
};

// A receipt whose PDF folder is split by a sub-folder of its own.
class ReportComPasta : public TZURoDFeReport
{
  public:
    std::string DefinirPastaPDF(const std::string& APathBase) const override { return APathBase + "SAT"; }
};

} // namespace

TEST(ZURoDFeReport, DefaultsAndClampedSetters)
{
    TZURoDFeReport r;
    EXPECT_EQ(r.NumCopias(), 1);
    EXPECT_TRUE(r.MostraPreview());
    EXPECT_FALSE(r.MostraSetup());
    EXPECT_TRUE(r.MostraStatus());
    EXPECT_TRUE(r.Sistema().empty());
    EXPECT_DOUBLE_EQ(r.MargemInferior(), 8);
    EXPECT_DOUBLE_EQ(r.MargemSuperior(), 8);
    EXPECT_DOUBLE_EQ(r.MargemEsquerda(), 6);
    EXPECT_DOUBLE_EQ(r.MargemDireita(), 5.1);
    EXPECT_EQ(r.NovaEscala(), 96);
    EXPECT_FALSE(r.FormularioContinuo());
    EXPECT_EQ(r.CasasDecimais().Name(), "CasasDecimais");
    EXPECT_EQ(r.ExpandeLogoMarcaConfig().Name(), "ExpandeLogoMarcaConfig");
    EXPECT_TRUE(r.ExpandeLogoMarcaConfig().Esticar);
    EXPECT_FALSE(r.ExpandeLogoMarcaConfig().Dimensionar);
    EXPECT_EQ(r.CasasDecimais().MaskqCom(), ",0.00");
    EXPECT_EQ(r.CasasDecimais().MaskvUnCom(), ",0.00");

    r.SetNumCopias(3);
    r.SetNumCopias(-1);
    EXPECT_EQ(r.NumCopias(), 3);
    r.SetNumCopias(0);
    EXPECT_EQ(r.NumCopias(), 0);
    // Margins take any value at run time, 0 included.
    r.SetMargemEsquerda(0);
    EXPECT_DOUBLE_EQ(r.MargemEsquerda(), 0);

    TCasasDecimais& c = r.CasasDecimais();
    c.SetqCom(9);
    EXPECT_EQ(c.qCom(), 4);
    c.SetqCom(-2);
    EXPECT_EQ(c.qCom(), 0);
    c.SetvUnCom(-1);
    EXPECT_EQ(c.vUnCom(), 0);
    c.SetvUnCom(11);
    EXPECT_EQ(c.vUnCom(), 10);
}

TEST(ZURoDFeReport, QuantitiesAndUnitValues)
{
    struct Caso {
        const char* nome;
        double valor;
        bool forcar;
        TDetFormato formato;
        int casas;
        const char* mascara;
        const char* quantidade;
        const char* unitario;
    };
    const Caso casos[] = {
        {"inteiro", 3, false, TDetFormato::tdetInteger, 2, "", "3", "3,00"},
        {"fracao", 3.5, false, TDetFormato::tdetInteger, 2, "", "3,50", "3,50"},
        {"milhar", 1234.5, false, TDetFormato::tdetInteger, 2, "", "1.234,50", "1.234,50"},
        {"inteiroForcado", 3, true, TDetFormato::tdetInteger, 2, "", "3,00", "3,00"},
        {"inteiroGrande", 12345, false, TDetFormato::tdetInteger, 2, "", "12345", "12.345,00"},
        {"tresCasas", 1.235, false, TDetFormato::tdetInteger, 3, "", "1,235", "1,235"},
        {"semCasas", 2.5, false, TDetFormato::tdetInteger, 0, "", "3", "3"},
        {"mascara", 1.5, false, TDetFormato::tdetMascara, 2, ",0.000", "1,500", "1,500"},
        {"mascaraInteiro", 2, false, TDetFormato::tdetMascara, 2, ",0.000", "2", "2,000"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        TZURoDFeReport r;
        r.CasasDecimais().SetFormato(k.formato);
        r.CasasDecimais().SetqCom(k.casas);
        r.CasasDecimais().SetvUnCom(k.casas);
        r.CasasDecimais().SetMaskqCom(k.mascara);
        r.CasasDecimais().SetMaskvUnCom(k.mascara);
        EXPECT_EQ(r.FormatarQuantidade(k.valor, k.forcar), k.quantidade);
        EXPECT_EQ(r.FormatarValorUnitario(k.valor), k.unitario);
    }
}

TEST(ZURoDFeReport, DocumentNameAndPdfFolder)
{
    RaizDados raiz;
    {
        // No folder stored: "pdf" under the data root, where the program may write.
        TZURoDFeReport r;
        EXPECT_EQ(r.PathPDF(), raiz.Raiz() + "/pdf/");
        r.SetPathPDF("   ");
        EXPECT_EQ(r.PathPDF(), raiz.Raiz() + "/pdf/");
    }
    // A folder and a name without extension, in Windows and in local form; setting the folder and
    // the name with ".pdf" through PathPDF gives the same state.
    const std::string saida = raiz.Raiz() + "/saida/";
    for (const std::string& nome : {std::string("C:\\saida\\cupom"), " " + saida + "cupom"}) {
        SCOPED_TRACE(nome);
        TZURoDFeReport porNome;
        porNome.SetNomeDocumento(nome);
        EXPECT_EQ(porNome.PathPDF(), saida);
        EXPECT_EQ(porNome.NomeDocumento(), "cupom.pdf");

        TZURoDFeReport porPasta;
        porPasta.SetPathPDF(nome + ".pdf");
        EXPECT_EQ(porPasta.PathPDF(), saida);
        EXPECT_EQ(porPasta.NomeDocumento(), "cupom.pdf");
    }

    TZURoDFeReport r;
    r.SetNomeDocumento("extrato.txt");
    EXPECT_EQ(r.NomeDocumento(), "extrato.txt");
    // An empty name, or a folder alone, leaves the name; a folder without extension is all folder.
    r.SetNomeDocumento("");
    r.SetNomeDocumento("/srv/notas/");
    EXPECT_EQ(r.NomeDocumento(), "extrato.txt");
    EXPECT_EQ(r.PathPDF(), "/srv/notas/");
    r.SetPathPDF("/srv/outra");
    EXPECT_EQ(r.PathPDF(), "/srv/outra/");
    EXPECT_EQ(r.NomeDocumento(), "extrato.txt");

    // With the separator the folder goes through DefinirPastaPDF, given a trailing "/".
    ReportComPasta sat;
    sat.SetPathPDF("/srv/pdf");
    EXPECT_EQ(sat.PathPDF(), "/srv/pdf/");
    sat.SetUsaSeparadorPathPDF(true);
    EXPECT_EQ(sat.PathPDF(), "/srv/pdf/SAT/");
}
