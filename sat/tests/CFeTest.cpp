/*
 * Checks the state a TCFe holds between operations: the joined emission date and time, what its
 * two levels of clearing leave behind, the depth of its copies, the XML text it remembers and a
 * round trip through a file. Each test builds its own objects, changes them through their public
 * members and reads the result back. Only the file test writes to disk.
 */
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CFeTeste.h"
#include "ZURoException.h"

namespace fs = std::filesystem;

TEST(CFe, EmissionDateAndTimeAreViewsOfOneValue)
{
    Tide ide;
    ide.SetdEmi(EncodeDateTime(2026, 12, 10));
    // The time is passed on the date 1899-12-30, which must not replace the day set just above.
    ide.SethEmi(EncodeDateTime(1899, 12, 30, 14, 30, 0));
    EXPECT_EQ(ide.DataHoraEmissao(), EncodeDateTime(2026, 12, 10, 14, 30, 0));
    // The 08:00 of this argument is dropped: SetdEmi replaces the day alone, so 14:30 stays.
    ide.SetdEmi(EncodeDateTime(2027, 1, 2, 8, 0, 0));
    EXPECT_EQ(ide.DataHoraEmissao(), EncodeDateTime(2027, 1, 2, 14, 30, 0));
    EXPECT_EQ(ide.dEmi(), EncodeDateTime(2027, 1, 2));
    EXPECT_NEAR(ide.hEmi(), EncodeDateTime(1899, 12, 30, 14, 30, 0), 1e-9);
}

TEST(CFe, ClearSessaoKeepsTheConfigurationAndClearResetsIt)
{
    TCFe c;
    PreencherDocumentoCompletoTeste(c);
    // Clear falls back to taHomologacao, so production is the value that shows whether ClearSessao
    // left the environment alone.
    c.ide.tpAmb = TfisTipoAmbiente::taProducao;
    c.InfAdic.obsFisco.New().xCampo = "a";
    c.GerarXML(true);
    c.NomeArquivo = "venda.xml";

    c.ClearSessao();
    EXPECT_EQ(c.Emit.CNPJ, "11.222.333/0001-81");
    EXPECT_EQ(c.Emit.EnderEmit.xLgr, "Rua das Flores");
    EXPECT_EQ(c.ide.signAC, "ASSINATURA-DO-APLICATIVO-COMERCIAL-DE-TESTE");
    EXPECT_EQ(c.ide.numeroCaixa, 1);
    EXPECT_EQ(c.ide.tpAmb, TfisTipoAmbiente::taProducao);
    EXPECT_EQ(c.ide.nserieSAT, 12345);
    EXPECT_DOUBLE_EQ(c.infCFe.versaoDadosEnt, 0.08);
    // The ID stays although nCFe and cNF go back to zero, so it still names the previous document.
    EXPECT_EQ(c.infCFe.ID, "35261211222333000181590000123450000420001248");

    EXPECT_EQ(c.ide.cNF, 0);
    EXPECT_EQ(c.ide.nCFe, 0);
    EXPECT_EQ(c.ide.DataHoraEmissao(), 0);
    EXPECT_EQ(c.ide.cDV, 0);
    EXPECT_TRUE(c.ide.assinaturaQRCODE.empty());
    EXPECT_TRUE(c.XMLOriginal().empty());
    EXPECT_TRUE(c.NomeArquivo.empty());
    EXPECT_TRUE(c.Dest.CNPJCPF.empty());
    EXPECT_TRUE(c.Entrega.xLgr.empty());
    EXPECT_EQ(c.Det.Count(), 0);
    EXPECT_EQ(c.Total.vCFe, Money());
    EXPECT_EQ(c.Total.ISSQNtot.vISS, Money());
    EXPECT_EQ(c.Total.DescAcrEntr.vDescSubtot, Money());
    EXPECT_EQ(c.Pagto.Count(), 0);
    EXPECT_EQ(c.Pagto.vTroco, Money());
    EXPECT_TRUE(c.InfAdic.infCpl.empty());
    EXPECT_EQ(c.InfAdic.obsFisco.Count(), 0);
    EXPECT_EQ(c.obsFisco.Count(), 0);
    EXPECT_TRUE(c.signature.DigestValue.empty());

    c.Clear();
    EXPECT_TRUE(c.Emit.CNPJ.empty());
    EXPECT_TRUE(c.Emit.EnderEmit.xLgr.empty());
    EXPECT_EQ(c.Emit.cRegTrib, TfisRegTrib::RTSimplesNacional);
    EXPECT_EQ(c.Emit.cRegTribISSQN, TfisRegTribISSQN::RTISSNenhum);
    EXPECT_EQ(c.Emit.indRatISSQN, TfisindRatISSQN::irSim);
    EXPECT_TRUE(c.ide.signAC.empty());
    EXPECT_EQ(c.ide.numeroCaixa, 0);
    EXPECT_EQ(c.ide.modelo, 0);
    EXPECT_EQ(c.ide.tpAmb, TfisTipoAmbiente::taHomologacao);
    EXPECT_DOUBLE_EQ(c.infCFe.versaoDadosEnt, 0);
    EXPECT_TRUE(c.infCFe.ID.empty());
}

TEST(CFe, ListsAndCopies)
{
    TCFe c;
    PreencherVendaTeste(c);
    c.Pagto.vTroco = Money(3);
    // vTroco belongs to the payment list itself, not to an item, and is cleared along with the
    // items.
    c.Pagto.Clear();
    EXPECT_EQ(c.Pagto.vTroco, Money());
    EXPECT_EQ(c.Pagto.Add().cMP, TfisCodigoMP::mpDinheiro);

    // A copy owns its own items.
    TCFe copia(c);
    // An edit two lists deep and an added item both go to the copy; the original must show
    // neither, so nested lists are duplicated too.
    copia.Det.Items(1).Prod.obsFiscoDet.Items(0).xTextoDet = "outro";
    copia.Det.New();
    EXPECT_EQ(c.Det.Items(1).Prod.obsFiscoDet.Items(0).xTextoDet, "320102001");
    EXPECT_EQ(c.Det.Count(), 3);

    TLoteCFeCollection lote;
    TCFe& novo = lote.New();
    EXPECT_TRUE(novo.RetirarAcentos);
    EXPECT_EQ(novo.TamanhoIdentacao, 3);
    EXPECT_EQ(novo.ide.tpAmb, TfisTipoAmbiente::taHomologacao);
    EXPECT_EQ(lote.Count(), 1);
}

TEST(CFe, XMLOriginalIsTheLastTextGeneratedOrRead)
{
    TCFe c;
    PreencherVendaTeste(c);
    // Nothing generated yet: the complete document.
    EXPECT_TRUE(
        c.AsXMLString().starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><CFe><infCFe versao="));
    const std::string aplicacao = c.GerarXML(true);
    EXPECT_EQ(c.AsXMLString(), aplicacao);
    // Editing a field does not invalidate the stored text; the new name appears only after another
    // generation.
    c.Dest.xNome = "Outro";
    EXPECT_EQ(c.AsXMLString(), aplicacao);
}

TEST(CFe, SavedFileLoadsBack)
{
    // The process id in the name keeps simultaneous runs out of each other's directory.
    const fs::path pasta = fs::temp_directory_path() / ("cfe-teste-" + std::to_string(::getpid()));
    fs::create_directories(pasta);
    const std::string arquivo = (pasta / "AD35261211222333000181590000123450000420001248.xml").string();

    TCFe c;
    PreencherDocumentoCompletoTeste(c);
    const std::string xml = c.GerarXML(false);
    EXPECT_TRUE(c.SaveToFile(arquivo));
    EXPECT_EQ(c.NomeArquivo, arquivo);
    // The file holds exactly the generated text, so the CR LF found after loading comes from the
    // reading.
    EXPECT_EQ(LerArquivoDe(arquivo), xml);

    TCFe lido;
    EXPECT_TRUE(lido.LoadFromFile(arquivo));
    EXPECT_EQ(lido.NomeArquivo, arquivo);
    // Read as lines, each ended by CR LF.
    EXPECT_EQ(lido.XMLOriginal(), xml + "\r\n");
    EXPECT_EQ(lido.ide.nCFe, 42);
    EXPECT_EQ(lido.Det.Count(), 3);
    EXPECT_EQ(lido.Emit.EnderEmit.xMun, "Sao Paulo");

    // A failed load throws and leaves the fields already read as they were.
    EXPECT_THROW(lido.LoadFromFile((pasta / "nao-existe.xml").string()), EZURoException);
    EXPECT_EQ(lido.ide.nCFe, 42);
    fs::remove_all(pasta);
}
