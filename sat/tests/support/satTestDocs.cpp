/*
 * Builds the fiscal documents that tests work on, in two families. The test family grows in
 * layers: basic configuration, then a sale with three items, then the values a device would add.
 * The production family shares one list of items between a sale written out by hand and a sale
 * sent through a real library call, so both describe the same purchase. Amounts are fixed texts,
 * not calculated here, so changing a price, quantity or discount means reworking the totals that
 * depend on it.
 */
#include "satTestDocs.h"

#include <cstdlib>
#include <filesystem>

#include "ZURoDates.h"
#include "ZURoSAT.h"

namespace sat::testdocs
{

namespace
{

// Keeps the long lists of amounts short. The texts use a decimal comma, as in 20,5.
Money M(const char* texto)
{
    return Money::Parse(texto);
}

// Signatures of the QR code as a device makes them: 344 Base64 characters.
const char* const ASSINATURA_QRCODE_VENDA =
    "uCRNAomB1pOve0Vq+O+kytY9KC4Z/"
    "xSULCRuUNk1HSJwSoAqccNYC2Nw3kzrKTwySoQjNCVX1OXDhDjw42kQ7ntUtmg2wfvdE9JEHZ4UNNxi"
    "ymd/to9f5mpGS6rezb0AV2+Na1rDvMgIRLfVCxzGYDREu+fPz4/Aqh7jxjbZ4zn6uEjJtleoU+43wJy/"
    "3RSdCzgHsZHd6bYjzNlSgd0YcFtI"
    "yJsVA5A4RbuldTlFNR/"
    "mtFSFJ2D3NSnPAcqPadzK5Fv1gX3flKovekBwcfDu3GvrmPdotM0z0RdtRNFWOkWl1yEikOt2cMZ4axNZGu2shkeJ"
    "k4leiyTmEgFKuqa6BA==";
// Adjacent literals are joined into one string, so the breaks between the lines add no characters
// to the signature.
const char* const ASSINATURA_QRCODE_CANCELAMENTO =
    "vmiIOMqGhuXJBom/KrWFzvETfJmbSMcLkvZ6XDTcFWl7XRHJgu1tcb4eHn97TgcziEqpfD96M5qO0DV3z3S+CVJ8/"
    "ytv37wPVP4JKxfW2Mfi"
    "JQAkJjX6VpgehaZNps6KEqOmbPaf1I9Yi8uputFBuONRoM3UklrlcomTPuwfwVMqs5pkHldEpNSeRDPYKB6WCBkqRImSNkkC26Dpvp+"
    "jubOI"
    "OLxOZJOUfNLHxhW4Kbi1UKuZ2WA0bnCFOlyDn325n3ECzPN7BCrwovnYT/JYgHsgXFwNmdp8zUTODn7k0nRlwZ9mGYoq/vaZ4Ns4td/"
    "KBDff"
    "Zuf5FAYSKWkwpIgbLA==";

// The keys repeat fields set elsewhere and must change with them. The sale's key reads 35, 2612
// for December 2026, the emitter's 14 digits, 59, serial 900004019, number 001234, code 654321 and
// final digit 3, the same numbers VendaProducao passes on. The cancellation's key ends in 001235,
// 112233 and 6.
const char* const CHAVE_VENDA = "35261211222333000181599000040190012346543213";
const char* const CHAVE_CANCELAMENTO = "35261211222333000181599000040190012351122336";

// The emitter of the production sale, in the sale's or the cancellation's form.
template <class TEmitente> void EmitenteProducao(TEmitente& e)
{
    // Only fields that both emitter types have may be set here, since the template is used with
    // the sale and the cancellation. The tax regime fields are therefore set by the sale's own
    // code.
    e.CNPJ = CNPJ_EMITENTE;
    e.xNome = "Posto e Mercado Bom Preço Ltda";
    e.xFant = "Bom Preço";
    e.EnderEmit.xLgr = "Avenida Paulista";
    e.EnderEmit.nro = "1000";
    e.EnderEmit.xCpl = "Loja 3";
    e.EnderEmit.xBairro = "Bela Vista";
    e.EnderEmit.xMun = "São Paulo";
    // The postal code is stored as a number, so the leading zero of 01310-100 is not kept.
    e.EnderEmit.CEP = 1310100;
    e.IE = "111111111111";
    e.IM = "123456";
}

// The identification the device fills, in the sale's or the cancellation's form.
template <class TIdentificacao>
void IdentificacaoProducao(TIdentificacao& ide, int nCFe, int cNF, TDateTime emissao, int cDV,
                           const char* assinaturaQRCODE)
{
    // modelo, nserieSAT, cNF, nCFe and cDV also appear inside the document's key, so the arguments
    // must match the key given to the same document.
    ide.cUF = 35;
    ide.cNF = cNF;
    ide.modelo = 59;
    ide.nserieSAT = 900004019;
    ide.nCFe = nCFe;
    ide.SetDataHoraEmissao(emissao);
    ide.cDV = cDV;
    ide.CNPJ = CNPJ_SOFTWARE_HOUSE;
    ide.signAC = ASSINATURA_AC;
    ide.assinaturaQRCODE = assinaturaQRCODE;
    ide.numeroCaixa = 1;
}

// One source for the sale's time, because the cancellation must quote the very moment the sale was
// issued.
TDateTime EmissaoVenda()
{
    return EncodeDateTime(2026, 12, 10, 14, 30, 5);
}

} // namespace

// Clears the document first, so call it before setting anything of your own. The emitter's CNPJ
// and IE are given with their punctuation, unlike the plain digits used for the software house.
void ConfigurarCFeTeste(TCFe& c)
{
    c.Clear();
    c.infCFe.versaoDadosEnt = 0.08;
    c.ide.CNPJ = "27181414000110";
    c.ide.signAC = "ASSINATURA-DO-APLICATIVO-COMERCIAL-DE-TESTE";
    c.ide.numeroCaixa = 1;
    c.ide.modelo = 59;
    c.ide.tpAmb = TfisTipoAmbiente::taHomologacao;
    c.Emit.CNPJ = "11.222.333/0001-81";
    c.Emit.IE = "111.111.111.111";
    c.Emit.IM = "123456";
    c.Emit.cRegTrib = TfisRegTrib::RTRegimeNormal;
    c.Emit.cRegTribISSQN = TfisRegTribISSQN::RTISSMicroempresaMunicipal;
    c.Emit.indRatISSQN = TfisindRatISSQN::irNao;
}

// Adds three items chosen to use different tax fields: goods taxed by rate, fuel with a
// quantity-based COFINSST, and a service under ISSQN. It holds just what a seller enters; prices
// are multiplied out and totals added by PreencherDocumentoCompletoTeste. Since it starts through
// ConfigurarCFeTeste, earlier content is cleared.
void PreencherVendaTeste(TCFe& c)
{
    ConfigurarCFeTeste(c);
    c.Dest.CNPJCPF = "123.456.789-09";
    c.Dest.xNome = "José da Silva";

    TDetCollectionItem& arroz = c.Det.New();
    arroz.nItem = 1;
    arroz.Prod.cProd = "7891000100103";
    arroz.Prod.cEAN = "7891000100103";
    // The double space, the ampersand and the accent are deliberate content to keep: they exercise
    // text handling that a plain name would not.
    arroz.Prod.xProd = "Arroz  tipo 1 & feijão";
    arroz.Prod.NCM = "10063021";
    arroz.Prod.CEST = "1703600";
    arroz.Prod.CFOP = "5.102";
    arroz.Prod.uCom = "UN";
    arroz.Prod.qCom = Money(2);
    arroz.Prod.vUnCom = 21.9;
    arroz.Prod.vDesc = Money::Parse("1,00");
    arroz.Imposto.vItem12741 = Money::Parse("5,10");
    arroz.Imposto.ICMS.CST = TfisCSTIcms::cst00;
    // Rates come in two forms: ICMS takes the percentage, 18, while PIS and COFINS take a
    // fraction, 0,0165 for 1.65%.
    arroz.Imposto.ICMS.pICMS = Money(18);
    arroz.Imposto.PIS.CST = TfisCstPis::pis01;
    arroz.Imposto.PIS.vBC = Money::Parse("42,80");
    arroz.Imposto.PIS.pPIS = Money::Parse("0,0165");
    arroz.Imposto.PISST.vBc = Money(10);
    arroz.Imposto.PISST.pPis = Money::Parse("0,0165");
    arroz.Imposto.COFINS.CST = TfisCstCofins::cof01;
    arroz.Imposto.COFINS.vBC = Money::Parse("42,80");
    arroz.Imposto.COFINS.pCOFINS = Money::Parse("0,076");

    TDetCollectionItem& gasolina = c.Det.New();
    gasolina.nItem = 2;
    gasolina.Prod.cProd = "GAS01";
    gasolina.Prod.xProd = "Gasolina comum";
    gasolina.Prod.NCM = "27101259";
    gasolina.Prod.CFOP = "5656";
    gasolina.Prod.uCom = "L";
    gasolina.Prod.qCom = Money::Parse("10,5");
    gasolina.Prod.vUnCom = 5.899;
    gasolina.Prod.EhCombustivel = true;
    TobsFiscoDetCollectionItem& anp = gasolina.Prod.obsFiscoDet.New();
    anp.xCampoDet = "Cod. Produto ANP";
    anp.xTextoDet = "320102001";
    gasolina.Imposto.ICMS.orig = TfisOrigemMercadoria::oeNacional;
    gasolina.Imposto.ICMS.CST = TfisCSTIcms::cst60;
    gasolina.Imposto.PIS.CST = TfisCstPis::pis04;
    gasolina.Imposto.COFINS.CST = TfisCstCofins::cof04;
    // Tax by quantity: 10,5 litres times 0,1 gives the 1,05 that the complete document stores. The
    // rice item's PISST uses a base and a rate instead.
    gasolina.Imposto.COFINSST.qBCProd = Money::Parse("10,5");
    gasolina.Imposto.COFINSST.vAliqProd = Money::Parse("0,1");

    TDetCollectionItem& servico = c.Det.New();
    servico.nItem = 3;
    servico.Prod.cProd = "SRV10";
    servico.Prod.xProd = "Instalação do aparelho";
    servico.Prod.NCM = "99";
    servico.Prod.CFOP = "5933";
    servico.Prod.uCom = "SV";
    servico.Prod.qCom = Money(1);
    servico.Prod.vUnCom = 50;
    servico.Imposto.ISSQN.vDeducISSQN = Money();
    servico.Imposto.ISSQN.vAliq = Money(5);
    servico.Imposto.ISSQN.cMunFG = 3550308;
    servico.Imposto.ISSQN.cListServ = "14.01";
    servico.Imposto.ISSQN.cNatOp = 1;
    servico.Imposto.ISSQN.indIncFisc = TfisindIncentivo::iiNao;
    servico.Imposto.PIS.CST = TfisCstPis::pis99;
    servico.Imposto.PIS.vBC = Money(50);
    servico.Imposto.PIS.pPIS = Money::Parse("0,0065");
    servico.Imposto.COFINS.CST = TfisCstCofins::cof03;
    // Charged per unit, not on the price: 1 times 0,5 gives 0,50.
    servico.Imposto.COFINS.qBCProd = Money(1);
    servico.Imposto.COFINS.vAliqProd = Money::Parse("0,5");
    servico.infAdProd = "Garantia de 90 dias";

    // This discount on the whole sale is later split among the three items as 0,17, 0,25 and 0,08,
    // which add up to 0,50.
    c.Total.DescAcrEntr.vDescSubtot = Money::Parse("0,50");
    c.Total.vCFeLei12741 = Money::Parse("12,34");

    TMPCollectionItem& dinheiro = c.Pagto.New();
    dinheiro.cMP = TfisCodigoMP::mpDinheiro;
    dinheiro.vMP = Money(50);
    TMPCollectionItem& cartao = c.Pagto.New();
    cartao.cMP = TfisCodigoMP::mpCartaodeCredito;
    cartao.vMP = Money(100);
    cartao.cAdmC = 5;

    c.InfAdic.infCpl = "Volte sempre!  Troca em 7 dias";
}

// Adds the device's part to the test sale: key, number, signature, item values and totals. The
// sale must be filled first, because that step clears the document and creates the items reached
// below by index: 0 rice, 1 petrol, 2 service.
void PreencherDocumentoCompletoTeste(TCFe& c)
{
    PreencherVendaTeste(c);
    c.infCFe.versao = 0.08;
    c.infCFe.versaoSB = 10000;
    // The key is made of the fields below, padded with zeros: serial 12345 appears as 000012345,
    // nCFe 42 as 000042, cNF 124 as 000124, and cDV 8 is the last digit.
    c.infCFe.ID = "35261211222333000181590000123450000420001248";
    c.ide.cUF = 35;
    c.ide.cNF = 124;
    c.ide.nserieSAT = 12345;
    c.ide.nCFe = 42;
    c.ide.SetDataHoraEmissao(EncodeDateTime(2026, 12, 10, 14, 30, 5));
    c.ide.cDV = 8;
    // Same length as the device signatures above, so layouts that depend on the size of the QR
    // code text behave alike.
    c.ide.assinaturaQRCODE = std::string(344, 'Q');

    c.Emit.xNome = "Mercado Bom Preço Ltda";
    c.Emit.xFant = "Bom Preço";
    c.Emit.EnderEmit.xLgr = "Rua das Flores";
    c.Emit.EnderEmit.nro = "7";
    c.Emit.EnderEmit.xCpl = "Loja 2";
    c.Emit.EnderEmit.xBairro = "Centro";
    c.Emit.EnderEmit.xMun = "São Paulo";
    c.Emit.EnderEmit.CEP = 1001000;

    c.Entrega.xLgr = "Avenida Brasil";
    c.Entrega.nro = "1500";
    c.Entrega.xBairro = "Jardins";
    c.Entrega.xMun = "São Paulo";
    c.Entrega.UF = "SP";

    TProd& arroz = c.Det.Items(0).Prod;
    // Two units at 21.90 make 43,80; taking off the item's own discount of 1,00 and its 0,17 share
    // of the subtotal discount leaves 42,63.
    arroz.vProd = Money::Parse("43,80");
    arroz.vItem = Money::Parse("42,63");
    arroz.vRatDesc = Money::Parse("0,17");
    // 18% of the net 42,63 is 7,6734, stored as 7,67.
    c.Det.Items(0).Imposto.ICMS.vICMS = Money::Parse("7,67");
    c.Det.Items(0).Imposto.PIS.vPIS = Money::Parse("0,70");
    c.Det.Items(0).Imposto.PISST.vPIS = Money::Parse("0,16");
    c.Det.Items(0).Imposto.COFINS.vCOFINS = Money::Parse("3,25");
    TProd& gasolina = c.Det.Items(1).Prod;
    // 10,5 times 5.899 is 61,9395, cut to 61,93 and not rounded up; less the 0,25 share it gives
    // 61,68.
    gasolina.vProd = Money::Parse("61,93");
    gasolina.vItem = Money::Parse("61,68");
    gasolina.vRatDesc = Money::Parse("0,25");
    c.Det.Items(1).Imposto.COFINSST.vCOFINS = Money::Parse("1,05");
    TProd& servico = c.Det.Items(2).Prod;
    servico.vProd = Money(50);
    servico.vItem = Money::Parse("49,92");
    servico.vRatDesc = Money::Parse("0,08");
    c.Det.Items(2).Imposto.ISSQN.vBC = Money::Parse("49,92");
    // 5% of the 49,92 base is 2,496, rounded to 2,50.
    c.Det.Items(2).Imposto.ISSQN.vISSQN = Money::Parse("2,50");
    c.Det.Items(2).Imposto.PIS.vPIS = Money::Parse("0,33");
    c.Det.Items(2).Imposto.COFINS.vCOFINS = Money::Parse("0,50");

    c.Total.ICMSTot.vICMS = Money::Parse("7,67");
    // Goods only: 43,80 plus 61,93. The service's amounts go to ISSQNtot below.
    c.Total.ICMSTot.vProd = Money::Parse("105,73");
    c.Total.ICMSTot.vDesc = Money::Parse("1,00");
    c.Total.ICMSTot.vPIS = Money::Parse("0,70");
    c.Total.ICMSTot.vCOFINS = Money::Parse("3,25");
    c.Total.ICMSTot.vPISST = Money::Parse("0,16");
    c.Total.ICMSTot.vCOFINSST = Money::Parse("1,05");
    c.Total.vCFe = Money::Parse("149,23");
    c.Total.ISSQNtot.vBC = Money::Parse("49,92");
    c.Total.ISSQNtot.vISS = Money::Parse("2,50");
    c.Total.ISSQNtot.vPIS = Money::Parse("0,33");
    c.Total.ISSQNtot.vCOFINS = Money::Parse("0,50");
    // Payments of 50 and 100 make 150,00; less the 149,23 total, 0,77 is left.
    c.Pagto.vTroco = Money::Parse("0,77");

    TobsFiscoCollectionItem& obs = c.obsFisco.New();
    obs.xCampo = "xCampo1";
    obs.xTexto = "Texto de interesse do fisco";

    c.signature.DigestValue = "ZGlnZXN0ZG9jdW1lbnRvdGVzdGU=";
    c.signature.SignatureValue = "YXNzaW5hdHVyYWRvZG9jdW1lbnRvdGVzdGU=";
    c.signature.X509Certificate = "Y2VydGlmaWNhZG9kZXRlc3Rl";
}

// Appends to the document without clearing it, so the caller must hand over a fresh one; a second
// call would add the four items again. It sets no key, emitter address or computed value, which
// lets VendaProducao supply them by hand and the emulator run obtain its own. The order of the
// items matters, as VendaProducao finds them by index.
void PreencherItensVendaProducao(TCFe& c)
{
    c.Emit.cRegTrib = TfisRegTrib::RTSimplesNacional;
    c.Dest.CNPJCPF = "11144477735";
    c.Dest.xNome = "Maria da Silva";

    TDetCollectionItem& gasolina = c.Det.New();
    gasolina.nItem = 1;
    gasolina.Prod.cProd = "GAS01";
    gasolina.Prod.xProd = "Gasolina comum";
    gasolina.Prod.NCM = "27101259";
    gasolina.Prod.CFOP = "5656";
    gasolina.Prod.uCom = "L";
    gasolina.Prod.qCom = M("20,5");
    gasolina.Prod.vUnCom = 5.899;
    gasolina.Prod.EhCombustivel = true;
    gasolina.Prod.vDesc = M("2,00");
    TobsFiscoDetCollectionItem& anp = gasolina.Prod.obsFiscoDet.New();
    anp.xCampoDet = "Cod. Produto ANP";
    anp.xTextoDet = "320102001";
    gasolina.Imposto.vItem12741 = M("30,00");
    // The emitter is under Simples Nacional, so the goods carry a CSOSN code where the test sale
    // uses a CST.
    gasolina.Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn500;
    gasolina.Imposto.PIS.CST = TfisCstPis::pis49;
    gasolina.Imposto.COFINS.CST = TfisCstCofins::cof49;

    TDetCollectionItem& arroz = c.Det.New();
    arroz.nItem = 2;
    arroz.Prod.cProd = "001";
    arroz.Prod.cEAN = "7891000100103";
    arroz.Prod.xProd = "Arroz tipo 1 5kg";
    arroz.Prod.NCM = "10063021";
    arroz.Prod.CFOP = "5102";
    arroz.Prod.uCom = "UN";
    arroz.Prod.qCom = Money(2);
    arroz.Prod.vUnCom = 21.9;
    arroz.Prod.vOutro = M("1,00");
    arroz.Imposto.vItem12741 = M("5,10");
    arroz.Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn102;
    arroz.Imposto.PIS.CST = TfisCstPis::pis49;
    arroz.Imposto.COFINS.CST = TfisCstCofins::cof49;

    TDetCollectionItem& queijo = c.Det.New();
    queijo.nItem = 3;
    queijo.Prod.cProd = "QJ7";
    // The angle brackets must be escaped when the name is written to XML, and this item covers
    // that.
    queijo.Prod.xProd = "Queijo minas <frescal>";
    queijo.Prod.NCM = "04061010";
    queijo.Prod.CFOP = "5102";
    queijo.Prod.uCom = "KG";
    queijo.Prod.qCom = M("1,5");
    queijo.Prod.vUnCom = 39.9;
    queijo.Imposto.vItem12741 = M("8,20");
    queijo.Imposto.ICMS.CSOSN = TfisCSOSNIcms::csosn102;
    queijo.Imposto.PIS.CST = TfisCstPis::pis49;
    queijo.Imposto.COFINS.CST = TfisCstCofins::cof49;

    TDetCollectionItem& lavagem = c.Det.New();
    lavagem.nItem = 4;
    lavagem.Prod.cProd = "SRV02";
    lavagem.Prod.xProd = "Lavagem completa";
    lavagem.Prod.CFOP = "5933";
    lavagem.Prod.uCom = "UN";
    lavagem.Prod.qCom = Money(1);
    lavagem.Prod.vUnCom = 50;
    lavagem.Imposto.vItem12741 = M("4,35");
    // The deduction lowers the service tax base but not the price charged.
    lavagem.Imposto.ISSQN.vDeducISSQN = M("10,00");
    lavagem.Imposto.ISSQN.vAliq = Money(5);
    lavagem.Imposto.ISSQN.cMunFG = 3550308;
    lavagem.Imposto.ISSQN.cListServ = "14.01";
    lavagem.Imposto.ISSQN.cNatOp = 1;
    lavagem.Imposto.PIS.CST = TfisCstPis::pis49;
    lavagem.Imposto.COFINS.CST = TfisCstCofins::cof49;

    c.Total.DescAcrEntr.vDescSubtot = M("3,00");
    // Sum of the four items' vItem12741: 30,00 + 5,10 + 8,20 + 4,35.
    c.Total.vCFeLei12741 = M("47,65");

    TMPCollectionItem& dinheiro = c.Pagto.New();
    dinheiro.cMP = TfisCodigoMP::mpDinheiro;
    dinheiro.vMP = Money(200);
    TMPCollectionItem& cartao = c.Pagto.New();
    cartao.cMP = TfisCodigoMP::mpCartaodeCredito;
    cartao.vMP = Money(100);
    cartao.cAdmC = 999;

    c.Entrega.xLgr = "Rua Augusta";
    c.Entrega.nro = "500";
    c.Entrega.xCpl = "Apto 12";
    c.Entrega.xBairro = "Consolação";
    c.Entrega.xMun = "São Paulo";
    c.Entrega.UF = "SP";

    c.InfAdic.infCpl = "Volte sempre!;Trocas em até 7 dias com este cupom";
}

// The finished sale, as it would stand after the device has answered. Clearing comes first because
// the items are appended, and the items must exist before the device's values are written over
// them.
void VendaProducao(TCFe& c)
{
    c.Clear();
    c.infCFe.versao = 0.08;
    c.infCFe.versaoDadosEnt = 0.08;
    c.infCFe.versaoSB = 10000;
    c.infCFe.ID = CHAVE_VENDA;
    IdentificacaoProducao(c.ide, 1234, 654321, EmissaoVenda(), 3, ASSINATURA_QRCODE_VENDA);
    c.ide.tpAmb = TfisTipoAmbiente::taProducao;
    EmitenteProducao(c.Emit);
    c.Emit.cRegTribISSQN = TfisRegTribISSQN::RTISSMicroempresaMunicipal;
    c.Emit.indRatISSQN = TfisindRatISSQN::irNao;
    PreencherItensVendaProducao(c);

    // What the device computes.
    struct TValores {
        const char* vProd;
        const char* vItem;
        const char* vRatDesc;
    };
    // One row per item, in the order they were added. vItem is vProd less vDesc plus vOutro:
    // 120,92 - 2,00 = 118,92 for petrol and 43,80 + 1,00 = 44,80 for rice. vRatDesc splits the
    // 3,00 subtotal discount in proportion to vItem: 3,00 x 118,92 / 273,57 gives 1,30.
    const TValores valores[] = {{"120,92", "118,92", "1,30"},
                                {"43,80", "44,80", "0,49"},
                                {"59,85", "59,85", "0,66"},
                                {"50,00", "50,00", "0,55"}};
    // The loop runs over the items, not the rows, so a fifth item needs a fifth row here.
    for (int i = 0; i < c.Det.Count(); ++i) {
        TProd& p = c.Det.Items(i).Prod;
        p.vProd = M(valores[i].vProd);
        p.vItem = M(valores[i].vItem);
        p.vRatDesc = M(valores[i].vRatDesc);
    }
    TISSQN& iss = c.Det.Items(3).Imposto.ISSQN;
    // Service price 50,00 less the 10,00 deduction and the 0,55 discount share gives 39,45; 5% of
    // that is 1,9725, stored as 1,97.
    iss.vBC = M("39,45");
    iss.vISSQN = M("1,97");

    // Here the sum covers all four items, the service included.
    c.Total.ICMSTot.vProd = M("274,57");
    c.Total.ICMSTot.vDesc = M("2,00");
    c.Total.ICMSTot.vOutro = M("1,00");
    // 274,57 - 2,00 + 1,00 - 3,00 = 270,57. The payments of 200 and 100 then leave 29,43 as
    // change.
    c.Total.vCFe = M("270,57");
    c.Total.ISSQNtot.vBC = M("39,45");
    c.Total.ISSQNtot.vISS = M("1,97");
    c.Pagto.vTroco = M("29,43");

    TobsFiscoCollectionItem& obs = c.obsFisco.New();
    obs.xCampo = "Regime especial";
    obs.xTexto = "Processo 123/2026";

    c.signature.DigestValue = "ZGlnZXN0ZGF2ZW5kYWRlcHJvZHVjYW8=";
    c.signature.SignatureValue = "YXNzaW5hdHVyYWRhdmVuZGFkZXByb2R1Y2Fv";
    c.signature.X509Certificate = "Y2VydGlmaWNhZG9kb1NBVA==";
}

// Cancels the sale built by VendaProducao, so the key, time, customer and total quoted here must
// stay equal to that sale's.
void CancelamentoProducao(TCFeCanc& c)
{
    c.Clear();
    c.infCFe.versao = 0.08;
    c.infCFe.ID = CHAVE_CANCELAMENTO;
    // The cancelled key carries the CFe prefix, while the ID fields hold the bare digits.
    c.infCFe.chCanc = std::string("CFe") + CHAVE_VENDA;
    // Two times are kept apart: infCFe holds the sale's, 14:30:05, and ide the cancellation's own,
    // 14:45:00.
    c.infCFe.SetDataHoraEmissao(EmissaoVenda());
    IdentificacaoProducao(c.ide, 1235, 112233, EncodeDateTime(2026, 12, 10, 14, 45, 0), 6,
                          ASSINATURA_QRCODE_CANCELAMENTO);
    EmitenteProducao(c.Emit);
    c.Dest.CNPJCPF = "11144477735";
    c.Total.vCFe = M("270,57");
    c.signature.DigestValue = "ZGlnZXN0ZG9jYW5jZWxhbWVudG8=";
    c.signature.SignatureValue = "YXNzaW5hdHVyYWRvY2FuY2VsYW1lbnRv";
    c.signature.X509Certificate = "Y2VydGlmaWNhZG9kb1NBVA==";
}

// Runs a whole sale and its cancellation through the given library and hands back both documents.
// Each step is checked, and a wrong return code throws EZURoSATErro. The outputs are assigned one
// at a time: if the sale is refused neither is touched, and if the cancellation is refused venda
// already holds the sale.
void EmitirVendaECancelamentoNoEmulador(const std::string& biblioteca, const std::string& pasta, TCFe& venda,
                                        TCFeCanc& cancelamento)
{
    namespace fs = std::filesystem;
    const fs::path raiz(pasta);
    // Creates the parent folder as well and accepts one that already exists, so the same folder
    // can serve several runs. The environment variable is set before the library is initialised,
    // so its state goes there.
    fs::create_directories(raiz / "estado");
    ::setenv("SAT_EMULADOR_PASTA", (raiz / "estado").c_str(), 1);

    TZURoSAT sat;
    sat.SetModelo(TZURoSATModelo::satDinamico_cdecl);
    sat.SetNomeDLL(biblioteca);
    // The codes are supplied through callbacks that must be in place before Inicializar and the
    // commands that follow.
    sat.OnGetcodigoDeAtivacao = [](std::string& codigo) { codigo = "123456789"; };
    sat.OnGetsignAC = [](std::string& assinatura) { assinatura = ASSINATURA_AC; };
    sat.ArqLOG = (raiz / "sat.log").string();
    sat.ConfigArquivos.SetPastaCFeVenda((raiz / "Vendas").string());
    sat.ConfigArquivos.SetPastaCFeCancelamento((raiz / "Cancelamentos").string());
    sat.ConfigArquivos.SalvarCFe = true;
    sat.ConfigArquivos.SalvarCFeCanc = true;
    sat.Config.infCFe_versaoDadosEnt = 0.08;
    sat.Config.ide_CNPJ = CNPJ_SOFTWARE_HOUSE;
    sat.Config.ide_numeroCaixa = 1;
    sat.Config.emit_CNPJ = CNPJ_EMITENTE;
    sat.Config.emit_IE = "111111111111";
    sat.Config.emit_IM = "123456";
    sat.Config.emit_cRegTrib = TfisRegTrib::RTSimplesNacional;
    sat.Config.emit_indRatISSQN = TfisindRatISSQN::irNao;

    // Looks at the latest reply held by sat, so it has to be called straight after the command it
    // checks; another command in between would replace the code.
    const auto exigir = [&sat](int codigo, const char* passo) {
        if (sat.Resposta.codigoDeRetorno != codigo)
            throw EZURoSATErro(std::string("Emulador SAT: ") + passo + " respondeu " + sat.RespostaComando());
    };
    sat.Inicializar();
    sat.AtivarSAT(1, CNPJ_EMITENTE, 35);
    if (sat.Resposta.codigoDeRetorno != 4003) // already active from an earlier run in the same folder
        exigir(4000, "AtivarSAT");
    // The argument joins the two CNPJs with no separator, software house first and emitter second.
    sat.AssociarAssinatura(std::string(CNPJ_SOFTWARE_HOUSE) + CNPJ_EMITENTE, ASSINATURA_AC);
    exigir(13000, "AssociarAssinatura");

    // Opens a new sale before the items go in, since PreencherItensVendaProducao only appends.
    sat.InicializaCFe();
    PreencherItensVendaProducao(sat.CFe);
    sat.EnviarDadosVenda();
    exigir(6000, "EnviarDadosVenda");
    venda = sat.CFe;

    // Acts on the last sale sent, so no other sale may be sent between the two commands.
    sat.CancelarUltimaVenda();
    exigir(7000, "CancelarUltimaVenda");
    cancelamento = sat.CFeCanc;
    sat.DesInicializar();
}

} // namespace sat::testdocs
