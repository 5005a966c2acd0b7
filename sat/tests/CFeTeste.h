#pragma once
// The sale the CF-e tests share (from the test documents): a configured
// emitter and three items (a normal item, a fuel item and a service taxed by
// ISSQN), two payments and observations. The same sale is in tests/dados as
// the application's XML and as an INI description.

#include <fstream>
#include <sstream>
#include <string>

#include "CFe.h"
#include "satTestDocs.h"

using sat::testdocs::ConfigurarCFeTeste;
using sat::testdocs::PreencherDocumentoCompletoTeste;
using sat::testdocs::PreencherVendaTeste;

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
