// The NFC-e filled from a sale's values, without database or component: the
// tax rules of an item, one row per case; the payments, one row per mix the
// payment window takes; contingency.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AppGetConnect.h"
#include "DocumentoNFCe.h"
#include "ZURoDates.h"
#include "ZURoValidador.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoImposto.h"
#include "fisConversaoNFe.h"
#include "fisConversaoPagamento.h"
#include "fisNFe.h"

using namespace nfe;

namespace
{

Money M(const char* texto)
{
    return Money::Parse(texto);
}

// The demo shop: SP, simples nacional unless a case says otherwise.
TRConfiguracao Configuracao(int regime = 1)
{
    TRConfiguracao c;
    c.CNPJ = QStringLiteral("11.222.333/0001-81");
    c.IE = QStringLiteral("111.111.111.111");
    c.RazaoSocial = QStringLiteral("MERCADINHO EXEMPLO LTDA");
    c.NomeFantasia = QStringLiteral("MERCADINHO EXEMPLO");
    c.Endereco = QStringLiteral("RUA DA CONSOLAÇÃO");
    c.Numero = QStringLiteral("100");
    c.Bairro = QStringLiteral("CONSOLAÇÃO");
    c.CidadeID = 3550308;
    c.Cidade = QStringLiteral("SÃO PAULO");
    c.UF = QStringLiteral("SP");
    c.CEP = 1001000;
    c.Telefone = QStringLiteral("(11)3000-0000");
    c.RegimeTributario = regime;
    c.RespTec_CNPJ = QStringLiteral("11.222.333/0001-81");
    c.RespTec_Fone = QStringLiteral("(11) 3000-0000");
    c.RespTec_xContato = QStringLiteral("SUPORTE");
    c.RespTec_email = QStringLiteral("suporte@mercadinho.example");
    return c;
}

// One unit of 10,00 with every tax code known: CST 00 / CSOSN 102, PIS and
// COFINS 01, ICMS 18% on the value charged.
TItemVendaNFCe Item(int n = 1)
{
    TItemVendaNFCe i;
    i.Item = n;
    i.IDProduto = 1;
    i.Descricao = QStringLiteral("ARROZ TIPO 1 5KG");
    i.NCM = QStringLiteral("10063021");
    i.CFOP = 5102;
    i.Und = QStringLiteral("UN");
    i.Quantidade = 1;
    i.VlrUnit = 10;
    i.ICMS = M("18");
    i.VlrICMS = M("1.80");
    i.PPIS = M("1.65");
    i.VPIS = M("0.16");
    i.PCOFINS = M("7.6");
    i.VCOFINS = M("0.76");
    i.InVlFederal = M("0.42");
    i.InVlEstadual = M("1.80");
    i.IDCSTPIS = 1;
    i.IDCSTCOFINS = 1;
    i.IDCSOSNICMS = 102;
    i.CodigoBarra = QStringLiteral("7891234567895");
    return i;
}

TEmissaoNFCe Emissao(bool contingencia = false)
{
    return {.Numero = 15,
            .CodigoNumerico = 48213579,
            .Momento = QDateTime(QDate(2024, 5, 10), QTime(14, 30, 15)),
            .Contingencia = contingencia};
}

struct Preenchido {
    TTributosNFCe tributos;
    std::string erro;
};

Preenchido Preencher(TNFe& nfe, const TRConfiguracao& cfg, const TVendaNFCe& venda,
                     const TConsumidorNFCe& consumidor = {}, const TCartoesVenda& cartoes = {},
                     const TEmissaoNFCe& emissao = Emissao())
{
    TZURoValidador validador;
    Preenchido p;
    try {
        p.tributos = PreencherNFCe(nfe, cfg, venda, consumidor, cartoes, emissao, validador);
    } catch (const EBancoDados& e) {
        p.erro = e.what();
    }
    return p;
}

// --- items ---

struct CasoItem {
    const char* nome;
    int regime;
    std::function<void(TItemVendaNFCe&)> ajustar;
    std::function<void(const TNFe&, const TTributosNFCe&)> conferir;
    const char* erro = "";
};

void PrintTo(const CasoItem& c, std::ostream* os)
{
    *os << c.nome;
}

class ItemNFCe : public ::testing::TestWithParam<CasoItem>
{
};

TEST_P(ItemNFCe, Preenche)
{
    const CasoItem& c = GetParam();
    TVendaNFCe venda;
    venda.Itens.push_back(Item());
    if (c.ajustar)
        c.ajustar(venda.Itens.back());
    TNFe nfe;
    const Preenchido p = Preencher(nfe, Configuracao(c.regime), venda);
    EXPECT_EQ(p.erro, c.erro);
    if (*c.erro == '\0') {
        ASSERT_EQ(nfe.Det.Count(), 1);
        c.conferir(nfe, p.tributos);
        // The same checks run alone.
        EXPECT_NO_THROW(VerificarItensNFCe(venda, Configuracao(c.regime)));
    } else {
        try {
            VerificarItensNFCe(venda, Configuracao(c.regime));
            ADD_FAILURE() << "the check passed";
        } catch (const EBancoDados& e) {
            EXPECT_STREQ(e.what(), c.erro);
        }
    }
}

const TDetCollectionItem& Det(const TNFe& nfe)
{
    return *nfe.Det.Items(0);
}

INSTANTIATE_TEST_SUITE_P(Casos, ItemNFCe,
                         ::testing::Values(
                             CasoItem{"CST00DeIDCSTICMS0", 3,
                                      [](TItemVendaNFCe& i) { i.CEST = QStringLiteral("1706200"); },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          const TICMS& icms = Det(n).Imposto.ICMS;
                                          EXPECT_EQ(n.Emit.CRT, TfisCRT::crtRegimeNormal);
                                          EXPECT_EQ(TfisCSTIcmsToCode(icms.CST), "00");
                                          EXPECT_EQ(icms.modBC, TfisDeterminacaoBaseIcms::dbiValorOperacao);
                                          EXPECT_EQ(icms.vBC, M("10"));
                                          EXPECT_EQ(icms.pICMS, M("18"));
                                          EXPECT_EQ(icms.vICMS, M("1.80"));
                                          EXPECT_EQ(Det(n).Prod.CEST, "");
                                          EXPECT_EQ(n.Total.ICMSTot.vBC, M("10"));
                                          EXPECT_EQ(n.Total.ICMSTot.vICMS, M("1.80"));
                                      }},
                             CasoItem{"CST60SemBaseEForaDosTotais", 3,
                                      [](TItemVendaNFCe& i) {
                                          i.IDCSTICMS = 60;
                                          i.CEST = QStringLiteral("0302100");
                                      },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(TfisCSTIcmsToCode(Det(n).Imposto.ICMS.CST), "60");
                                          EXPECT_EQ(Det(n).Imposto.ICMS.vBC, Money());
                                          EXPECT_EQ(Det(n).Prod.CEST, "0302100");
                                          EXPECT_EQ(n.Total.ICMSTot.vBC, Money());
                                          EXPECT_EQ(n.Total.ICMSTot.vICMS, Money());
                                      }},
                             // An exempt item shows no ICMS: the totals must not count it either.
                             CasoItem{"CST40ForaDosTotais", 3, [](TItemVendaNFCe& i) { i.IDCSTICMS = 40; },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(TfisCSTIcmsToCode(Det(n).Imposto.ICMS.CST), "40");
                                          EXPECT_EQ(n.Total.ICMSTot.vBC, Money());
                                          EXPECT_EQ(n.Total.ICMSTot.vICMS, Money());
                                      }},
                             CasoItem{"CSTDesconhecido",
                                      3,
                                      [](TItemVendaNFCe& i) { i.IDCSTICMS = 99; },
                                      {},
                                      "Situação tributária \"99\" desconhecida."},
                             CasoItem{"CSOSN102SemCEST", 1,
                                      [](TItemVendaNFCe& i) { i.CEST = QStringLiteral("1706200"); },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(n.Emit.CRT, TfisCRT::crtSimplesNacional);
                                          EXPECT_EQ(TfisCSOSNIcmsToCode(Det(n).Imposto.ICMS.CSOSN), "102");
                                          EXPECT_EQ(Det(n).Prod.CEST, "");
                                          EXPECT_EQ(n.Total.ICMSTot.vBC, Money());
                                      }},
                             CasoItem{"CSOSN500ComCEST", 2,
                                      [](TItemVendaNFCe& i) {
                                          i.IDCSOSNICMS = 500;
                                          i.CEST = QStringLiteral("1706200");
                                          i.SNAliqCredito = M("1.25");
                                          i.SNVCredito = M("0.13");
                                      },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(n.Emit.CRT, TfisCRT::crtSimplesExcessoReceita);
                                          EXPECT_EQ(TfisCSOSNIcmsToCode(Det(n).Imposto.ICMS.CSOSN), "500");
                                          EXPECT_EQ(Det(n).Prod.CEST, "1706200");
                                          EXPECT_EQ(Det(n).Imposto.ICMS.pCredSN, M("1.25"));
                                          EXPECT_EQ(Det(n).Imposto.ICMS.vCredICMSSN, M("0.13"));
                                      }},
                             CasoItem{"CSOSN0Desconhecido",
                                      1,
                                      [](TItemVendaNFCe& i) { i.IDCSOSNICMS = 0; },
                                      {},
                                      "Situação tributária no simples nacional \"0\" desconhecida."},
                             CasoItem{"PIS01",
                                      1,
                                      {},
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          const TPIS& pis = Det(n).Imposto.PIS;
                                          EXPECT_EQ(TfisCstPisToCode(pis.CST), "01");
                                          EXPECT_EQ(pis.vBC, M("10"));
                                          EXPECT_EQ(pis.pPIS, M("1.65"));
                                          EXPECT_EQ(pis.vPIS, M("0.16"));
                                          EXPECT_EQ(TfisCstCofinsToCode(Det(n).Imposto.COFINS.CST), "01");
                                          EXPECT_EQ(n.Total.ICMSTot.vPIS, M("0.16"));
                                          EXPECT_EQ(n.Total.ICMSTot.vCOFINS, M("0.76"));
                                      }},
                             CasoItem{"PIS0Desconhecido",
                                      1,
                                      [](TItemVendaNFCe& i) { i.IDCSTPIS = 0; },
                                      {},
                                      "Situação tributária do PIS \"0\" desconhecida."},
                             CasoItem{"COFINSDesconhecido",
                                      1,
                                      [](TItemVendaNFCe& i) { i.IDCSTCOFINS = 10; },
                                      {},
                                      "Situação tributária do COFINS \"10\" desconhecida."},
                             // Not taxed (CST 07): no amount shown, none in the totals.
                             CasoItem{"PISNaoTributado", 1,
                                      [](TItemVendaNFCe& i) {
                                          i.IDCSTPIS = 7;
                                          i.IDCSTCOFINS = 7;
                                      },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(TfisCstPisToCode(Det(n).Imposto.PIS.CST), "07");
                                          EXPECT_EQ(n.Total.ICMSTot.vPIS, Money());
                                          EXPECT_EQ(n.Total.ICMSTot.vCOFINS, Money());
                                      }},
                             CasoItem{"OrigemDesconhecidaNacional", 1,
                                      [](TItemVendaNFCe& i) { i.IDCSTOrigem = 42; },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(TfisOrigemMercadoriaToCode(Det(n).Imposto.ICMS.orig),
                                                    "0");
                                      }},
                             CasoItem{"OrigemImportada", 1, [](TItemVendaNFCe& i) { i.IDCSTOrigem = 6; },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(TfisOrigemMercadoriaToCode(Det(n).Imposto.ICMS.orig),
                                                    "6");
                                      }},
                             CasoItem{"CRTDesconhecidoRegimeNormal", 5,
                                      [](TItemVendaNFCe& i) { i.IDCSTICMS = 20; },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(n.Emit.CRT, TfisCRT::crtRegimeNormal);
                                          EXPECT_EQ(TfisCSTIcmsToCode(Det(n).Imposto.ICMS.CST), "20");
                                      }},
                             CasoItem{"FederalNegativoContaZero", 1,
                                      [](TItemVendaNFCe& i) { i.InVlFederal = M("-0.42"); },
                                      [](const TNFe& n, const TTributosNFCe& t) {
                                          EXPECT_EQ(Det(n).Imposto.vTotTrib, M("1.80"));
                                          EXPECT_EQ(n.Total.ICMSTot.vTotTrib, M("1.80"));
                                          EXPECT_EQ(t.Federal, Money());
                                          EXPECT_EQ(t.Estadual, M("1.80"));
                                      }},
                             CasoItem{"TributosArredondadosSemMunicipal", 1,
                                      [](TItemVendaNFCe& i) {
                                          i.InVlFederal = M("0.4250");
                                          i.InVlEstadual = M("1.8051");
                                      },
                                      [](const TNFe& n, const TTributosNFCe& t) {
                                          EXPECT_EQ(Det(n).Imposto.vTotTrib, M("2.23")); // 0,42 + 1,81
                                          EXPECT_EQ(t.Federal, M("0.42"));
                                          EXPECT_EQ(t.Estadual, M("1.81"));
                                      }},
                             CasoItem{
                                 "GTINValido", 1,
                                 [](TItemVendaNFCe& i) { i.CodigoBarra = QStringLiteral("4006381333931"); },
                                 [](const TNFe& n, const TTributosNFCe&) {
                                     EXPECT_EQ(Det(n).Prod.cEAN, "4006381333931");
                                     EXPECT_EQ(Det(n).Prod.cEANTrib, "4006381333931");
                                 }},
                             CasoItem{
                                 "GTINDigitoErrado", 1,
                                 [](TItemVendaNFCe& i) { i.CodigoBarra = QStringLiteral("4006381333932"); },
                                 [](const TNFe& n, const TTributosNFCe&) {
                                     EXPECT_EQ(Det(n).Prod.cEAN, "SEM GTIN");
                                     EXPECT_EQ(Det(n).Prod.cEANTrib, "SEM GTIN");
                                 }},
                             CasoItem{"GTINVazio", 1, [](TItemVendaNFCe& i) { i.CodigoBarra.clear(); },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(Det(n).Prod.cEAN, "SEM GTIN");
                                          EXPECT_EQ(Det(n).Prod.cEANTrib, "SEM GTIN");
                                      }},
                             CasoItem{"EscalaRelevanteSemIndicador",
                                      1,
                                      {},
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(Det(n).Prod.indEscala, TfisIndEscala::ieRelevante);
                                          EXPECT_EQ(Det(n).Prod.CNPJFab, "");
                                      }},
                             CasoItem{"EscalaNComFabricante", 1,
                                      [](TItemVendaNFCe& i) {
                                          i.IndEscala = QStringLiteral(" N ");
                                          i.CNPJFabricante = QStringLiteral("05570714000159");
                                      },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(Det(n).Prod.indEscala, TfisIndEscala::ieNaoRelevante);
                                          EXPECT_EQ(Det(n).Prod.CNPJFab, "05570714000159");
                                      }},
                             CasoItem{"EscalaNSemFabricante",
                                      1,
                                      [](TItemVendaNFCe& i) { i.IndEscala = QStringLiteral("N"); },
                                      {},
                                      "Produto 1 - ARROZ TIPO 1 5KG: produzido em escala não relevante "
                                      "(INDESCALA \"N\") sem o CNPJ "
                                      "do fabricante no cadastro."},
                             CasoItem{"Escala1Relevante", 1,
                                      [](TItemVendaNFCe& i) { i.IndEscala = QStringLiteral("1"); },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(Det(n).Prod.indEscala, TfisIndEscala::ieRelevante);
                                      }},
                             // An item discount: the row's taxes are on the net value, and so is
                             // the base, so that base x rate gives the tax shown.
                             CasoItem{"DescontoNaBase", 3,
                                      [](TItemVendaNFCe& i) {
                                          i.Quantidade = 2;
                                          i.VlrDesconto = M("2");
                                          i.VlrICMS = M("3.24");
                                          i.VPIS = M("0.30");
                                      },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          const TDetCollectionItem& d = Det(n);
                                          EXPECT_EQ(d.Prod.vProd, M("20"));
                                          EXPECT_EQ(d.Prod.vDesc, M("2"));
                                          EXPECT_EQ(d.Imposto.ICMS.vBC, M("18"));
                                          EXPECT_EQ(d.Imposto.ICMS.vBC.MultiplyBy(M("0.18")),
                                                    d.Imposto.ICMS.vICMS);
                                          EXPECT_EQ(d.Imposto.PIS.vBC, M("18"));
                                          EXPECT_EQ(n.Total.ICMSTot.vNF, M("18"));
                                      }},
                             CasoItem{"Pesado", 1,
                                      [](TItemVendaNFCe& i) {
                                          i.Und = QStringLiteral("KG");
                                          i.Quantidade = 1.235;
                                          i.VlrUnit = 3.99; // 4,92765
                                      },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(Det(n).Prod.qCom, M("1.235"));
                                          EXPECT_EQ(Det(n).Prod.vUnCom, 3.99);
                                          EXPECT_EQ(Det(n).Prod.vProd, M("4.93"));
                                          EXPECT_EQ(Det(n).Prod.uTrib, "KG");
                                      }},
                             CasoItem{"Combustivel", 1,
                                      [](TItemVendaNFCe& i) {
                                          i.CFOP = 5656;
                                          i.IDANP = QStringLiteral("320102001");
                                          i.Descricao = QStringLiteral("GASOLINA COMUM");
                                      },
                                      [](const TNFe& n, const TTributosNFCe&) {
                                          EXPECT_EQ(Det(n).Prod.CFOP, "5656");
                                          EXPECT_EQ(Det(n).Prod.comb.cProdANP, 320102001);
                                          EXPECT_EQ(Det(n).Prod.comb.UFcons, "SP");
                                          EXPECT_EQ(Det(n).Prod.comb.descANP, "GASOLINA COMUM");
                                      }}),
                         [](const ::testing::TestParamInfo<CasoItem>& info) {
                             return std::string(info.param.nome);
                         });

TEST(DocumentoNFCe, FixedValuesIssuerConsumerAndTechnician)
{
    TVendaNFCe venda;
    venda.Itens.push_back(Item());
    venda.ValorDinheiro = M("10");
    TRConfiguracao cfg = Configuracao();
    cfg.RespTec_IDCSRT = QStringLiteral("1");
    cfg.RespTec_CSRT = QStringLiteral("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO");
    TConsumidorNFCe consumidor;
    consumidor.Documento = QStringLiteral("111.444.777-35");
    consumidor.Nome = QStringLiteral("MARIA");
    TNFe nfe;
    ASSERT_EQ(Preencher(nfe, cfg, venda, consumidor).erro, "");

    const TIde& ide = nfe.Ide;
    EXPECT_EQ(ide.natOp, "VENDA CONSUMIDOR");
    EXPECT_EQ(ide.modelo, 65);
    EXPECT_EQ(ide.serie, 1);
    EXPECT_EQ(ide.nNF, 15);
    EXPECT_EQ(ide.cNF, 48213579);
    EXPECT_EQ(ide.cUF, 35);
    EXPECT_EQ(ide.cMunFG, 3550308);
    EXPECT_EQ(ide.verProc, "1.0.0.2");
    EXPECT_EQ(ide.tpNF, TfisTipoNFe::tnSaida);
    EXPECT_EQ(ide.tpImp, TfisTipoImpressao::tiNFCe);
    EXPECT_EQ(ide.indFinal, TfisConsumidorFinal::cfConsumidorFinal);
    EXPECT_EQ(ide.indPres, TfisPresencaComprador::pcPresencial);
    EXPECT_EQ(ide.tpEmis, TfisTipoEmissao::teNormal);
    EXPECT_EQ(ide.dhCont, 0);
    EXPECT_EQ(ide.xJust, "");
    EXPECT_EQ(FormatDateTimeDMY(ide.dEmi), "10/05/2024 14:30:15");
    EXPECT_EQ(ide.dSaiEnt, ide.dEmi);
    EXPECT_EQ(nfe.Transp.modFrete, TfisModalidadeFrete::mfSemFrete);

    EXPECT_EQ(nfe.Emit.xNome, "MERCADINHO EXEMPLO LTDA");
    EXPECT_EQ(nfe.Emit.EnderEmit.xMun, "SÃO PAULO");
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, "BRASIL");

    EXPECT_EQ(nfe.Dest.CNPJCPF, "11144477735");
    EXPECT_EQ(nfe.Dest.xNome, "MARIA");
    EXPECT_EQ(nfe.Dest.indIEDest, TfisindIEDest::inNaoContribuinte);

    EXPECT_EQ(nfe.infRespTec.CNPJ, "11222333000181");
    EXPECT_EQ(nfe.infRespTec.fone, "1130000000");
    EXPECT_EQ(nfe.infRespTec.idCSRT, 1);
    // Without the CSRT itself no id goes out.
    cfg.RespTec_CSRT.clear();
    TNFe semCSRT;
    ASSERT_EQ(Preencher(semCSRT, cfg, venda, consumidor).erro, "");
    EXPECT_EQ(semCSRT.infRespTec.idCSRT, 0);
}

TEST(DocumentoNFCe, ContingencyTakesTheEmissionMomentAndItsJustification)
{
    TVendaNFCe venda;
    venda.Itens.push_back(Item());
    TNFe nfe;
    ASSERT_EQ(Preencher(nfe, Configuracao(), venda, {}, {}, Emissao(true)).erro, "");
    EXPECT_EQ(TfisTipoEmissaoToCode(nfe.Ide.tpEmis), "9");
    EXPECT_EQ(nfe.Ide.dhCont, nfe.Ide.dEmi);
    EXPECT_EQ(nfe.Ide.xJust, "ERRO ACESSO WEBSERVICE");
}

// --- payments ---

TCartaoPagamento Cartao(const char* tipo, TfisFormaPagamento forma, const char* valor,
                        const char* autorizacao = "")
{
    TCartaoPagamento c;
    c.DebitoCredito = QString::fromUtf8(tipo);
    c.FormaPagamento = forma;
    c.ValorTransacao = M(valor);
    c.BandeiraCartao = TfisBandeiraCartao::bcVisa;
    c.BandeiraCNPJ = QStringLiteral("01.027.058/0001-91");
    c.Autorizacao = QString::fromUtf8(autorizacao);
    return c;
}

struct CasoPagamento {
    const char* nome;
    std::vector<const char*> itens; // unit prices of one-unit items
    TVendaNFCe venda;
    TCartoesVenda cartoes;
    std::vector<std::string> pag; // "tPag valor" each
    const char* troco;
    std::vector<const char*> outros = {}; // vOutro per item, when asserted
};

void PrintTo(const CasoPagamento& c, std::ostream* os)
{
    *os << c.nome;
}

class PagamentoNFCe : public ::testing::TestWithParam<CasoPagamento>
{
};

TEST_P(PagamentoNFCe, SomaOTotalDaNota)
{
    const CasoPagamento& c = GetParam();
    TVendaNFCe venda = c.venda;
    int n = 0;
    for (const char* preco : c.itens) {
        TItemVendaNFCe i = Item(++n);
        i.VlrUnit = M(preco).ToDouble();
        venda.Itens.push_back(i);
    }
    TNFe nfe;
    ASSERT_EQ(Preencher(nfe, Configuracao(), venda, {}, c.cartoes).erro, "");

    std::vector<std::string> pag;
    Money soma;
    for (const auto& p : nfe.pag) {
        pag.push_back(TfisFormaPagamentoToCode(p->tPag) + " " + p->vPag.FormatPlain(2));
        soma += p->vPag;
    }
    EXPECT_EQ(pag, c.pag);
    EXPECT_EQ(nfe.pag.vTroco, M(c.troco));
    EXPECT_EQ(soma - nfe.pag.vTroco, nfe.Total.ICMSTot.vNF)
        << "pagamentos " << soma.FormatPlain(2) << " - troco = nota " << nfe.Total.ICMSTot.vNF.FormatPlain(2);
    if (!c.outros.empty()) {
        ASSERT_EQ(nfe.Det.Count(), static_cast<int>(c.outros.size()));
        for (int i = 0; i < nfe.Det.Count(); ++i)
            EXPECT_EQ(nfe.Det.Items(i)->Prod.vOutro, M(c.outros[i])) << "item " << i + 1;
        EXPECT_EQ(nfe.Total.ICMSTot.vOutro, venda.ValorAcrescimo);
    }
}

TVendaNFCe Venda(std::function<void(TVendaNFCe&)> ajustar)
{
    TVendaNFCe v;
    ajustar(v);
    return v;
}

INSTANTIATE_TEST_SUITE_P(
    Casos, PagamentoNFCe,
    ::testing::Values(CasoPagamento{"DinheiroComTroco",
                                    {"30", "12.50"},
                                    Venda([](TVendaNFCe& v) {
                                        v.ValorDinheiro = M("50");
                                        v.Troco = M("7.50");
                                    }),
                                    {},
                                    {"01 50.00"},
                                    "7.50"},
                      CasoPagamento{"DoisCartoesDepoisDoDinheiro",
                                    {"60", "40"},
                                    Venda([](TVendaNFCe& v) { v.ValorDinheiro = M("20"); }),
                                    {Cartao("DEBITO", TfisFormaPagamento::fpCartaoDebito, "30", "111"),
                                     Cartao("CREDITO", TfisFormaPagamento::fpCartaoCredito, "50", "222")},
                                    {"01 20.00", "04 30.00", "03 50.00"},
                                    "0"},
                      // The payment window lists each cheque among the cards too.
                      CasoPagamento{"ChequeEChequePre",
                                    {"50"},
                                    Venda([](TVendaNFCe& v) {
                                        v.ValorCheque = M("30");
                                        v.ValorChequePre = M("20");
                                    }),
                                    {Cartao("DINHEIRO", TfisFormaPagamento::fpOutro, "30"),
                                     Cartao("DINHEIRO", TfisFormaPagamento::fpOutro, "20")},
                                    {"02 50.00"},
                                    "0"},
                      CasoPagamento{"SoChequePre",
                                    {"25"},
                                    Venda([](TVendaNFCe& v) { v.ValorChequePre = M("25"); }),
                                    {Cartao("DINHEIRO", TfisFormaPagamento::fpOutro, "25")},
                                    {"02 25.00"},
                                    "0"},
                      // Its receivables are the same money.
                      CasoPagamento{"Crediario",
                                    {"42.50"},
                                    Venda([](TVendaNFCe& v) {
                                        v.ValorCrediario = M("42.50");
                                        v.TotalContaReceber = M("42.50");
                                    }),
                                    {},
                                    {"05 42.50"},
                                    "0"},
                      CasoPagamento{"ParceladoComEntradaEmDinheiro",
                                    {"100"},
                                    Venda([](TVendaNFCe& v) {
                                        v.ValorParcelado = M("80");
                                        v.ValorDinheiro = M("20");
                                        v.TotalContaReceber = M("80");
                                    }),
                                    {},
                                    {"05 80.00", "01 20.00"},
                                    "0"},
                      CasoPagamento{"ContasAReceberSemCrediario",
                                    {"30"},
                                    Venda([](TVendaNFCe& v) {
                                        v.ValorDinheiro = M("10");
                                        v.TotalContaReceber = M("20");
                                    }),
                                    {},
                                    {"01 10.00", "05 20.00"},
                                    "0"},
                      // 2,00 over 10,00 + 4,59 + 4,50: 1,04 and 0,48 cut to cents, the rest on the last.
                      CasoPagamento{"AcrescimoRateado",
                                    {"10", "4.59", "4.50"},
                                    Venda([](TVendaNFCe& v) {
                                        v.ValorAcrescimo = M("2");
                                        v.ValorDinheiro = M("25");
                                        v.Troco = M("3.91");
                                    }),
                                    {},
                                    {"01 25.00"},
                                    "3.91",
                                    {"1.04", "0.48", "0.48"}}),
    [](const ::testing::TestParamInfo<CasoPagamento>& info) { return std::string(info.param.nome); });

TEST(DocumentoNFCe, CardPaymentCarriesItsBrandAndAuthorisation)
{
    TVendaNFCe venda;
    venda.Itens.push_back(Item());
    TNFe nfe;
    ASSERT_EQ(Preencher(nfe, Configuracao(), venda, {},
                        {Cartao("CREDITO", TfisFormaPagamento::fpCartaoCredito, "10", "A1")})
                  .erro,
              "");
    ASSERT_EQ(nfe.pag.Count(), 1);
    const TpagCollectionItem& p = *nfe.pag.Items(0);
    EXPECT_EQ(p.indPag, TfisIndicadorPagamento::ipVista);
    EXPECT_EQ(p.tpIntegra, TtpIntegra::tiPagNaoIntegrado);
    EXPECT_EQ(p.CNPJ, "01027058000191");
    EXPECT_EQ(p.tBand, TfisBandeiraCartao::bcVisa);
    EXPECT_EQ(p.cAut, "A1");
}

} // namespace
