#pragma once
// The sale the CF-e tests share: a configured emitter and three items (a
// normal item, a fuel item and a service taxed by ISSQN), two payments and
// observations. The same sale is in tests/dados as the application's XML and
// as an INI description.

#include <fstream>
#include <sstream>
#include <string>

#include "CFe.h"

// What the SAT component puts into the document before each sale.
inline void ConfigurarCFeTeste(TCFe& c)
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

inline void PreencherVendaTeste(TCFe& c)
{
    ConfigurarCFeTeste(c);
    c.Dest.CNPJCPF = "123.456.789-09";
    c.Dest.xNome = "José da Silva";

    TDetCollectionItem& arroz = c.Det.New();
    arroz.nItem = 1;
    arroz.Prod.cProd = "7891000100103";
    arroz.Prod.cEAN = "7891000100103";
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
    servico.Imposto.COFINS.qBCProd = Money(1);
    servico.Imposto.COFINS.vAliqProd = Money::Parse("0,5");
    servico.infAdProd = "Garantia de 90 dias";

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

inline std::string LerArquivoDe(const std::string& caminho)
{
    std::ifstream f(caminho, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

inline std::string LerArquivoTeste(const std::string& nome)
{
    return LerArquivoDe(std::string(PDV_SOURCE_DIR) + "/sat/tests/dados/" + nome);
}

// The sale as the device returns it: what the device fills added to it.
inline void PreencherDocumentoCompletoTeste(TCFe& c)
{
    PreencherVendaTeste(c);
    c.infCFe.versao = 0.08;
    c.infCFe.versaoSB = 10000;
    c.infCFe.ID = "35261211222333000181590000123450000420001248";
    c.ide.cUF = 35;
    c.ide.cNF = 124;
    c.ide.nserieSAT = 12345;
    c.ide.nCFe = 42;
    c.ide.SetDataHoraEmissao(EncodeDateTime(2026, 12, 10, 14, 30, 5));
    c.ide.cDV = 8;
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
    arroz.vProd = Money::Parse("43,80");
    arroz.vItem = Money::Parse("42,63");
    arroz.vRatDesc = Money::Parse("0,17");
    c.Det.Items(0).Imposto.ICMS.vICMS = Money::Parse("7,67");
    c.Det.Items(0).Imposto.PIS.vPIS = Money::Parse("0,70");
    c.Det.Items(0).Imposto.PISST.vPIS = Money::Parse("0,16");
    c.Det.Items(0).Imposto.COFINS.vCOFINS = Money::Parse("3,25");
    TProd& gasolina = c.Det.Items(1).Prod;
    gasolina.vProd = Money::Parse("61,93");
    gasolina.vItem = Money::Parse("61,68");
    gasolina.vRatDesc = Money::Parse("0,25");
    c.Det.Items(1).Imposto.COFINSST.vCOFINS = Money::Parse("1,05");
    TProd& servico = c.Det.Items(2).Prod;
    servico.vProd = Money(50);
    servico.vItem = Money::Parse("49,92");
    servico.vRatDesc = Money::Parse("0,08");
    c.Det.Items(2).Imposto.ISSQN.vBC = Money::Parse("49,92");
    c.Det.Items(2).Imposto.ISSQN.vISSQN = Money::Parse("2,50");
    c.Det.Items(2).Imposto.PIS.vPIS = Money::Parse("0,33");
    c.Det.Items(2).Imposto.COFINS.vCOFINS = Money::Parse("0,50");

    c.Total.ICMSTot.vICMS = Money::Parse("7,67");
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
    c.Pagto.vTroco = Money::Parse("0,77");

    TobsFiscoCollectionItem& obs = c.obsFisco.New();
    obs.xCampo = "xCampo1";
    obs.xTexto = "Texto de interesse do fisco";

    c.signature.DigestValue = "ZGlnZXN0ZG9jdW1lbnRvdGVzdGU=";
    c.signature.SignatureValue = "YXNzaW5hdHVyYWRvZG9jdW1lbnRvdGVzdGU=";
    c.signature.X509Certificate = "Y2VydGlmaWNhZG9kZXRlc3Rl";
}

// The fields the application's form carries, one "name=value" line each, so
// two documents can be compared field by field with a readable difference.
inline std::string CamposDaAplicacao(const TCFe& c)
{
    std::ostringstream s;
    auto v = [](const Money& m) { return m.FormatPlain(4); };
    s << "versaoDadosEnt=" << c.infCFe.versaoDadosEnt << "\nide.CNPJ=" << c.ide.CNPJ
      << "\nsignAC=" << c.ide.signAC << "\nnumeroCaixa=" << c.ide.numeroCaixa << "\nemit.CNPJ=" << c.Emit.CNPJ
      << "\nIE=" << c.Emit.IE << "\nIM=" << c.Emit.IM << "\ncRegTribISSQN=" << int(c.Emit.cRegTribISSQN)
      << "\nindRatISSQN=" << int(c.Emit.indRatISSQN) << "\ndest=" << c.Dest.CNPJCPF << "|" << c.Dest.xNome
      << "\nentrega=" << c.Entrega.xLgr << "|" << c.Entrega.nro << "|" << c.Entrega.UF << "\n";
    for (int i = 0; i < c.Det.Count(); ++i) {
        const TDetCollectionItem& d = c.Det.Items(i);
        const TProd& p = d.Prod;
        const TImposto& t = d.Imposto;
        s << "det " << d.nItem << ": " << p.cProd << "|" << p.cEAN << "|" << p.xProd << "|" << p.NCM << "|"
          << p.CEST << "|" << p.CFOP << "|" << p.uCom << "|" << v(p.qCom) << "|" << p.vUnCom << "|"
          << p.EhCombustivel << int(p.indRegra) << "|" << v(p.vDesc) << "|" << v(p.vOutro) << "|"
          << d.infAdProd << "\n  obs:";
        for (int j = 0; j < p.obsFiscoDet.Count(); ++j)
            s << p.obsFiscoDet.Items(j).xCampoDet << "=" << p.obsFiscoDet.Items(j).xTextoDet << ";";
        s << "\n  vItem12741=" << v(t.vItem12741);
        if (t.ISSQN.cNatOp > 0)
            s << "\n  ISSQN=" << v(t.ISSQN.vDeducISSQN) << "|" << v(t.ISSQN.vAliq) << "|" << t.ISSQN.cMunFG
              << "|" << t.ISSQN.cListServ << "|" << t.ISSQN.cServTribMun << "|" << t.ISSQN.cNatOp << "|"
              << int(t.ISSQN.indIncFisc);
        else
            s << "\n  ICMS=" << int(t.ICMS.orig) << "|" << int(t.ICMS.CST) << "|" << int(t.ICMS.CSOSN) << "|"
              << v(t.ICMS.pICMS);
        s << "\n  PIS=" << int(t.PIS.CST) << "|" << v(t.PIS.vBC) << "|" << v(t.PIS.pPIS) << "|"
          << v(t.PIS.qBCProd) << "|" << v(t.PIS.vAliqProd) << "\n  PISST=" << v(t.PISST.vBc) << "|"
          << v(t.PISST.pPis) << "|" << v(t.PISST.qBCProd) << "|" << v(t.PISST.vAliqProd)
          << "\n  COFINS=" << int(t.COFINS.CST) << "|" << v(t.COFINS.vBC) << "|" << v(t.COFINS.pCOFINS) << "|"
          << v(t.COFINS.qBCProd) << "|" << v(t.COFINS.vAliqProd) << "\n  COFINSST=" << v(t.COFINSST.vBC)
          << "|" << v(t.COFINSST.pCOFINS) << "|" << v(t.COFINSST.qBCProd) << "|" << v(t.COFINSST.vAliqProd)
          << "\n";
    }
    s << "DescAcrEntr=" << v(c.Total.DescAcrEntr.vDescSubtot) << "|" << v(c.Total.DescAcrEntr.vAcresSubtot)
      << "\nvCFeLei12741=" << v(c.Total.vCFeLei12741) << "\n";
    for (int i = 0; i < c.Pagto.Count(); ++i)
        s << "MP " << int(c.Pagto.Items(i).cMP) << "|" << v(c.Pagto.Items(i).vMP) << "|"
          << c.Pagto.Items(i).cAdmC << "\n";
    s << "infCpl=" << c.InfAdic.infCpl << "\n";
    return s.str();
}
