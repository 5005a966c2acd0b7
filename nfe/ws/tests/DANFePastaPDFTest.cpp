// The PDF folder of a receipt linked to the NF-e component: the component's file settings applied
// to the first document.

#include <string>

#include <gtest/gtest.h>

#include "PastaTemporaria.h"
#include "ZURoDFeDANFeReport.h"
#include "ZURoNFe.h"
#include "nfeTestDocs.h"

using namespace nfe;

TEST(DANFePastaPDF, FollowsTheComponentsFileSettings)
{
    SetDateTimeClock([] { return EncodeDateTime(2024, 3, 15, 10, 0, 0); });
    PastaTemporaria pasta;
    const std::string base = pasta.Str() + "pdf/";
    {
        TZURoNFe componente;
        TArquivosConfNFe& arquivos = componente.Configuracoes().Arquivos();
        arquivos.SetSepararPorCNPJ(true);
        arquivos.SetSepararPorModelo(true);
        arquivos.SetSepararPorAno(true);
        arquivos.SetSepararPorMes(true);
        arquivos.SetAdicionarLiteral(true);

        TZURoNFeDANFCEClass danfe;
        danfe.SetZURoNFe(&componente);
        danfe.SetPathPDF(base);
        danfe.SetUsaSeparadorPathPDF(true);
        // No document yet: the folder as given.
        EXPECT_EQ(danfe.PathPDF(), base);

        TNFe& nfe = componente.NotasFiscais().Add().NFe;
        testdocs::NFCeSimplesNacional(nfe);
        nfe.Ide.dEmi = EncodeDateTime(2023, 12, 1, 9, 0, 0);
        // The current date, unless the settings ask for the emission date; the model's name as
        // folder and literal.
        EXPECT_EQ(danfe.PathPDF(), base + "11222333000181/NFCe/2024/03/NFCe/");
        arquivos.SetEmissaoPathNFe(true);
        EXPECT_EQ(danfe.PathPDF(), base + "11222333000181/NFCe/2023/12/NFCe/");
        nfe.Ide.modelo = 0;
        componente.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFe);
        EXPECT_EQ(danfe.PathPDF(), base + "11222333000181/NFe/2023/12/NFe/");
        danfe.SetUsaSeparadorPathPDF(false);
        EXPECT_EQ(danfe.PathPDF(), base);
    }
    SetDateTimeClock(nullptr);
}
