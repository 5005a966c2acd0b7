// The CF-e documents against the SAT emulator: the application's XML written
// by the document goes to the device through the driver, and the signed
// documents the device returns are read back into the models.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Base64.h"
#include "CFeCanc.h"
#include "CFeTeste.h"
#include "SATEmuladorTeste.h"

class CFeSAT : public SATEmuladorTeste
{
  protected:
    // The test sale under the software house and emitter the device is bound to.
    static void PrepararVenda(TCFe& c)
    {
        PreencherVendaTeste(c);
        c.ide.CNPJ = CNPJ_SH;
        c.ide.signAC = SIGN_AC;
        c.Emit.CNPJ = CNPJ_EMITENTE;
        // Enough cash for the sale's R$ 154,23.
        c.Pagto.Items(0).vMP = Money(60);
    }
};

TEST_F(CFeSAT, SaleAndCancellationThroughTheDevice)
{
    Ativar();
    TCFe venda;
    PrepararVenda(venda);
    const std::vector<std::string> r = Vender(venda.GerarXML(true));
    ASSERT_EQ(r.size(), 12u) << r[1] << " " << r[2] << " " << r[3];
    ASSERT_EQ(r[1], "06000") << r[3];

    const std::string emitido = DecodeBase64Bytes(r[6]);
    venda.SetAsXMLString(emitido);
    EXPECT_EQ(venda.XMLOriginal(), emitido);
    EXPECT_EQ("CFe" + venda.infCFe.ID, r[8]);
    EXPECT_EQ(venda.ide.nCFe, 1);
    EXPECT_EQ(venda.ide.modelo, 59);
    EXPECT_EQ(venda.ide.assinaturaQRCODE, r[11]);
    EXPECT_EQ(venda.Total.vCFe.FormatPlain(2), r[9]);
    EXPECT_EQ(venda.Dest.CNPJCPF, "12345678909");
    ASSERT_EQ(venda.Det.Count(), 3);
    EXPECT_TRUE(venda.Det.Items(1).Prod.EhCombustivel);
    EXPECT_DOUBLE_EQ(venda.Det.Items(1).Prod.vUnCom, 5.899);
    EXPECT_EQ(venda.Det.Items(2).Imposto.ISSQN.cNatOp, 1);
    EXPECT_EQ(venda.Pagto.Count(), 2);
    EXPECT_FALSE(venda.signature.DigestValue.empty());
    EXPECT_FALSE(venda.signature.X509Certificate.empty());

    // The device's sums, as the model holds them.
    Money itens;
    for (int i = 0; i < venda.Det.Count(); ++i)
        itens += venda.Det.Items(i).Prod.vItem - venda.Det.Items(i).Prod.vRatDesc;
    EXPECT_EQ(itens, venda.Total.vCFe);
    Money pago;
    for (int i = 0; i < venda.Pagto.Count(); ++i)
        pago += venda.Pagto.Items(i).vMP;
    EXPECT_EQ(pago - venda.Total.vCFe, venda.Pagto.vTroco);

    TCFeCanc canc;
    canc.infCFe.versao = 0.08;
    canc.infCFe.chCanc = "CFe" + venda.infCFe.ID;
    canc.ide.CNPJ = CNPJ_SH;
    canc.ide.signAC = SIGN_AC;
    canc.ide.numeroCaixa = 1;
    const std::string pedido = canc.GerarXML(true);
    const std::vector<std::string> c =
        CamposDe([&](TZURoSATClass& d) { return d.CancelarUltimaVenda(canc.infCFe.chCanc, pedido); });
    ASSERT_EQ(c[1], "07000") << c[3];
    const std::string cancelamento = DecodeBase64Bytes(c[6]);
    canc.SetXMLString(cancelamento);
    EXPECT_EQ(canc.AsXMLString(), cancelamento);
    EXPECT_EQ("CFe" + canc.infCFe.ID, c[8]);
    EXPECT_EQ(canc.infCFe.chCanc, "CFe" + venda.infCFe.ID);
    EXPECT_EQ(canc.Total.vCFe, venda.Total.vCFe);
    EXPECT_EQ(canc.Dest.CNPJCPF, "12345678909");
    EXPECT_FALSE(canc.signature.SignatureValue.empty());
}
