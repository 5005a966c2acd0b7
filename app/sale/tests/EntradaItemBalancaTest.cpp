// The "/" re-weigh of the item entry on the checkout's real scale component,
// with the scale played by the emulator program on a pseudo-terminal.

#include <gtest/gtest.h>

#include "AppGuard.h"
#include "Balanca.h"
#include "BancoVendaFixture.h"
#include "Configuracao.h"
#include "EmuladorBalanca.h"
#include "EntradaItem.h"
#include "EntradaItemFakes.h"
#include "JanelaTeste.h"

namespace
{

constexpr int kVenda = 9211;
const char* const kReferencia = "7777777777771";

class EntradaItemBalancaTest : public BancoVendaFixture
{
  protected:
    void SetUp() override
    {
        // The scale's monitoring timer lives on the application's event loop.
        janelateste::GarantirAplicacao();
        BancoVendaFixture::SetUp();
        Inserir("VENDAS", {{"CODIGO", kVenda}, {"STATUS", "ABERTO"}, {"TERMINAL", 1}, {"OPERADOR", 1}});
        Inserir("CAD_PRODUTOS", {{"CODIGO", 9311},
                                 {"REFERENCIA", kReferencia},
                                 {"DESCRICAO", "ALCATRA KG"},
                                 {"UNIDADE", "KG"},
                                 {"PRC_VENDA", 40.0},
                                 {"BALANCA", "SIM"},
                                 {"CFOPDENTROESTADO", 5102},
                                 {"IDNCM", "02013000"}});
        configuracao.Loja = 1;
        configuracao.TerminalPDV = 1;
        configuracao.CFOP = 5405;
        tela = std::make_unique<TelaFalsa>(principal, kVenda);
        balanca = CriarZURoBAL();
        entrada = std::make_unique<TEntradaItem>(principal, configuracao, *balanca, *tela, dialogos);
        // A silent scale answers within this time, not the 10 s of a shop.
        entrada->SetTempoLeituraBalanca(300);
    }

    void TearDown() override
    {
        entrada.reset();
        tela.reset();
        balanca.reset();
        BancoVendaFixture::TearDown();
    }

    // The scale set up as the main window does from the BALANCA keys.
    void Configurar(const std::string& porta)
    {
        balanca->SetModelo(TZURoBALModelo::balToledo);
        balanca->SetPorta(QString::fromStdString(porta));
        balanca->Device().SetPorta(QString::fromStdString(porta));
        balanca->Device().SetBaud(9600);
        balanca->Device().SetTimeOut(2);
    }

    // Sells one weighed item and re-weighs it with "/".
    void VenderERepesar()
    {
        tela->DefinirCodigo(kReferencia);
        ASSERT_TRUE(AppGuard::Executar([this] { entrada->LerCodigoProduto(); }));
        tela->DefinirCodigo("/");
        EXPECT_TRUE(AppGuard::Executar([this] { entrada->Repesar(); }));
    }

    Money Quantidade()
    {
        return M(Valor("SELECT QUANTIDADE FROM VENDAS_ITENS WHERE CODIGO=? AND ITEM=1", {kVenda}));
    }

    TRConfiguracao configuracao;
    std::unique_ptr<IZURoBAL> balanca;
    DialogosFalsos dialogos;
    std::unique_ptr<TelaFalsa> tela;
    std::unique_ptr<TEntradaItem> entrada;
};

} // namespace

TEST_F(EntradaItemBalancaTest, ReweighSetsTheQuantityFromTheScale)
{
    EmuladorBalanca emu({"--resposta", "\\x02001.250\\x03"});
    Configurar(emu.Porta());
    VenderERepesar();
    EXPECT_EQ(Quantidade(), M("1.25"));
    EXPECT_TRUE(dialogos.mensagens.empty());
}

TEST_F(EntradaItemBalancaTest, SilentScaleIsReported)
{
    EmuladorBalanca emu({});
    Configurar(emu.Porta());
    VenderERepesar();
    ASSERT_FALSE(dialogos.mensagens.empty());
    EXPECT_EQ(dialogos.mensagens.back().texto, "Peso não foi recebido.");
    EXPECT_EQ(Quantidade(), M("0"));
}
