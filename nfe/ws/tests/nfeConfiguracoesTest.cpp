/*
 * Checks the NF-e settings held by a TZURoNFe component: the values it starts with, what the
 * setters make of their input, the trip through an INI file, and the folders worked out for notes
 * and events. The round trip writes from one component and reads into a second, so a setting the
 * file does not carry shows up as the second component's own default. Tests that touch the disk
 * work inside a PastaTemporaria and build their expected paths from it.
 */
#include <filesystem>

#include <gtest/gtest.h>

#include "IniFile.h"
#include "PastaTemporaria.h"
#include "ZURoNFe.h"

using namespace nfe;

TEST(NFeConfiguracoes, DefaultsAndSetters)
{
    TZURoNFe c;
    TConfiguracoesNFe& conf = c.Configuracoes();
    EXPECT_EQ(conf.Geral().ModeloDF(), TfisModeloDF::moNFe);
    EXPECT_EQ(conf.Geral().ModeloDFCodigo(), 55);
    EXPECT_EQ(conf.Geral().VersaoDF(), TfisVersaoDF::ve400);
    EXPECT_EQ(conf.Geral().VersaoQRCode(), TfisVersaoQrCode::veqr200);
    EXPECT_TRUE(conf.Geral().CamposFatObrigatorios());
    EXPECT_FALSE(conf.Geral().AtualizarXMLCancelado());
    EXPECT_FALSE(conf.Arquivos().SalvarEvento());
    EXPECT_TRUE(conf.Arquivos().PathNFe().empty());
    EXPECT_EQ(conf.SessaoIni(), "NFe");
    EXPECT_EQ(conf.WebServices().ResourceName(), "ZURoNFeServicos");

    conf.Geral().SetModeloDF(TfisModeloDF::moNFCe);
    EXPECT_EQ(conf.Geral().ModeloDFCodigo(), 65);

    // Each pair is an input and the id then held, which comes out six characters long. "1" is
    // filled with zeros on the left to "000001", "x" is no number and gives "000000", and the
    // seven digits of "1234567" are cut to the first six.
    const std::pair<const char*, const char*> idcsc[] = {
        {"1", "000001"}, {"x", "000000"}, {"1234567", "123456"}, {"12", "000012"}};
    for (const auto& [entrada, esperado] : idcsc) {
        conf.Geral().SetIdCSC(entrada);
        EXPECT_EQ(conf.Geral().IdCSC(), esperado) << entrada;
    }
    // Blanks at both ends go, while the one inside the code stays.
    conf.Geral().SetCSC("  ABC DEF  ");
    EXPECT_EQ(conf.Geral().CSC(), "ABC DEF");
}

TEST(NFeConfiguracoes, IniRoundTripKeepsEveryNFeSetting)
{
    PastaTemporaria pasta;
    TZURoNFe a;
    TConfiguracoesNFe& ca = a.Configuracoes();
    ca.Geral().SetModeloDF(TfisModeloDF::moNFCe);
    // The values set here differ from the defaults checked in the first test (ve310 against ve400,
    // for one), so a setting that LerIni skips cannot pass by luck.
    ca.Geral().SetVersaoDF(TfisVersaoDF::ve310);
    ca.Geral().SetIdCSC("7");
    ca.Geral().SetCSC("CSC-DE-TESTE");
    ca.Geral().SetAtualizarXMLCancelado(true);
    ca.Geral().SetVersaoQRCode(TfisVersaoQrCode::veqr100);
    ca.Geral().SetCamposFatObrigatorios(false);
    ca.Geral().SetForcarGerarTagRejeicao938(TForcarGeracaoTag::fgtSomenteHomologacao);
    ca.Geral().SetForcarGerarTagRejeicao906(TForcarGeracaoTag::fgtSempre);
    ca.Arquivos().SetSalvarEvento(true);
    ca.Arquivos().SetSalvarApenasNFeProcessadas(true);
    ca.Arquivos().SetEmissaoPathNFe(true);
    ca.Arquivos().SetNormatizarMunicipios(true);
    ca.Arquivos().SetPathNFe("/x/nfe");
    ca.Arquivos().SetPathInu("/x/inu");
    ca.Arquivos().SetPathEvento("/x/evento");
    ca.Arquivos().SetPathArquivoMunicipios("/x/mun");

    const std::string arq = pasta / "conf.ini";
    {
        // The inner scope ends the writing object before the file is opened again, so what is read
        // below comes from the disk. UpdateFile has to run first, since the values are held in
        // memory until then.
        platform::TMemIniFile ini(arq);
        ca.GravarIni(ini);
        ini.UpdateFile();
    }
    platform::TMemIniFile ini(arq);
    // The fallback of -1 tells a missing key from a stored 2.
    EXPECT_EQ(ini.ReadInteger("NFe", "TagNT2018005", -1), 2);

    TZURoNFe b;
    TConfiguracoesNFe& cb = b.Configuracoes();
    cb.LerIni(ini);
    EXPECT_EQ(cb.Geral().ModeloDF(), TfisModeloDF::moNFCe);
    EXPECT_EQ(cb.Geral().ModeloDFCodigo(), 65);
    EXPECT_EQ(cb.Geral().VersaoDF(), TfisVersaoDF::ve310);
    EXPECT_EQ(cb.Geral().IdCSC(), "000007");
    EXPECT_EQ(cb.Geral().CSC(), "CSC-DE-TESTE");
    EXPECT_TRUE(cb.Geral().AtualizarXMLCancelado());
    EXPECT_EQ(cb.Geral().VersaoQRCode(), TfisVersaoQrCode::veqr100);
    EXPECT_FALSE(cb.Geral().CamposFatObrigatorios());
    EXPECT_EQ(cb.Geral().ForcarGerarTagRejeicao938(), TForcarGeracaoTag::fgtSomenteHomologacao);
    EXPECT_EQ(cb.Geral().ForcarGerarTagRejeicao906(), TForcarGeracaoTag::fgtSempre);
    EXPECT_TRUE(cb.Arquivos().SalvarEvento());
    EXPECT_TRUE(cb.Arquivos().SalvarApenasNFeProcessadas());
    EXPECT_TRUE(cb.Arquivos().EmissaoPathNFe());
    EXPECT_TRUE(cb.Arquivos().NormatizarMunicipios());
    EXPECT_EQ(cb.Arquivos().PathNFe(), "/x/nfe");
    EXPECT_EQ(cb.Arquivos().PathInu(), "/x/inu");
    EXPECT_EQ(cb.Arquivos().PathEvento(), "/x/evento");
    EXPECT_EQ(cb.Arquivos().PathArquivoMunicipios(), "/x/mun");
}

TEST(NFeConfiguracoes, FoldersOfNotesAndEvents)
{
    PastaTemporaria pasta;
    TZURoNFe c;
    TArquivosConfNFe& arq = c.Configuracoes().Arquivos();
    arq.SetAdicionarLiteral(true);
    arq.SetPathNFe(pasta / "docs");
    // With the literal switched on, model 65 adds "NFCe" below the configured folder. The next
    // case configures a folder that already ends in that name, and it is not added twice.
    EXPECT_EQ(std::filesystem::path(arq.GetPathNFe(0, {}, {}, 65)).filename(), "NFCe");
    arq.SetPathNFe(pasta / "NFCe");
    EXPECT_EQ(arq.GetPathNFe(0, {}, {}, 65), pasta / "NFCe");

    arq.SetPathEvento(pasta / "ev");
    const std::filesystem::path ev = arq.GetPathEvento(TfisTpEvento::teCancelamento);
    EXPECT_EQ(ev.filename(), "Cancelamento");
    EXPECT_EQ(ev.parent_path().filename(), "Evento");
    // Nothing in the test makes this folder, so asking for the path is what creates it.
    EXPECT_TRUE(std::filesystem::is_directory(ev));
}
