// The receipt base of NF-e/NFC-e documents: its text operations, the payment description of the
// consumer receipt, the operations it leaves to the receipt classes and its link.

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZURoDFeDANFeReport.h"
#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"

using namespace nfe;
using nfe::testdocs::THostTeste;

namespace
{

// Appends an item to the document's own list and hands back a reference to it, so that a test can
// go on filling fields in place. Indexes follow the order of the calls: the first item added is
// number 0 for ManterXProd.
TDetCollectionItem& Item(TNFe& nfe, const std::string& xProd)
{
    TDetCollectionItem& det = *nfe.Det.New();
    det.Prod.xProd = xProd;
    return det;
}

// Records the state of Cancelada at the print and fails when asked to.
class DANFEDeTeste : public TZURoNFeDANFCEClass
{
  public:
    bool falhar = false;
    std::vector<bool> canceladas;
    void ImprimirDANFE(const TNFe* = nullptr) override
    {
        // Recorded before the throw, so a print that fails still leaves its entry; the expected
        // list of three states depends on this order.
        canceladas.push_back(Cancelada);
        if (falhar)
            throw EZURoNFeException("sem papel");
    }
};

} // namespace

TEST(ZURoDFeDANFeReport, CodesNamesUnitsAndAmounts)
{
    TZURoDFeDANFeReport d;
    EXPECT_EQ(d.ManterCodigo(" 7890010000014 ", " 1001 "), "1001");
    d.SetImprimeCodigoEan(true);
    EXPECT_EQ(d.ManterCodigo(" 7890010000014 ", " 1001 "), "7890010000014");
    // The option alone is not enough: the text SEM GTIN and a blank barcode both fall back to the
    // second code.
    EXPECT_EQ(d.ManterCodigo("SEM GTIN", "1001"), "1001");
    EXPECT_EQ(d.ManterCodigo("  ", "1001"), "1001");

    EXPECT_EQ(d.ManterNomeImpresso("RAZAO LTDA", "FANTASIA"), "RAZAO LTDA");
    d.SetImprimeNomeFantasia(true);
    EXPECT_EQ(d.ManterNomeImpresso("RAZAO LTDA", "FANTASIA"), "FANTASIA");
    EXPECT_EQ(d.ManterNomeImpresso("RAZAO LTDA", ""), "RAZAO LTDA");

    EXPECT_EQ(d.ManterUnidades(" UN ", ""), "UN");
    // Both values are shown on two lines joined by CR LF. An empty second unit, like a zero second
    // quantity or unit value below, drops the second line together with its break.
    EXPECT_EQ(d.ManterUnidades("CX", " UN "), "CX\r\nUN");
    EXPECT_EQ(d.ManterQuantidades(3, 0), "3,00");
    EXPECT_EQ(d.ManterQuantidades(2, 24), "2,00\r\n24,00");
    EXPECT_EQ(d.ManterValoresUnitarios(24.9, 0), "24,90");
    EXPECT_EQ(d.ManterValoresUnitarios(24.9, 1.0375), "24,90\r\n1,04");

    EXPECT_EQ(d.ManterVprod(Money::Parse("1234.5"), Money(1)), "1.234,50");
    d.SetImprimeTotalLiquido(true);
    // The second argument is subtracted only for the net total: 1234.50 - 1.00 = 1233.50, while
    // the same call before the switch gave 1.234,50.
    EXPECT_EQ(d.ManterVprod(Money::Parse("1234.5"), Money(1)), "1.233,50");
    EXPECT_EQ(d.ManterdvTotTrib(Money::Parse("7.47")), "0,00");
    d.SetExibeTotalTributosItem(true);
    EXPECT_EQ(d.ManterdvTotTrib(Money::Parse("7.47")), "7,47");

    // The tax regime selects which of the two codes is written: the Simples Nacional call takes
    // 102 and ignores cst00, the normal regime call takes 60 and ignores csosn102.
    EXPECT_EQ(d.ManterCst(TfisCRT::crtSimplesNacional, TfisCSOSNIcms::csosn102, TfisCSTIcms::cst00), "102");
    EXPECT_EQ(d.ManterCst(TfisCRT::crtRegimeNormal, TfisCSOSNIcms::csosn102, TfisCSTIcms::cst60), "60");

    EXPECT_EQ(d.TrataDocumento(""), "");
    // Fourteen digits are formatted and labelled as a CNPJ, eleven as a CPF, each with a leading
    // blank; empty text gets no label.
    EXPECT_EQ(d.TrataDocumento("11222333000181"), " CNPJ: 11.222.333/0001-81");
    EXPECT_EQ(d.TrataDocumento("12345678909"), " CPF: 123.456.789-09");
}

TEST(ZURoDFeDANFeReport, ItemDetailsAndObservations)
{
    TNFe nfe;
    // The outer blanks disappear from the printed text and the semicolon becomes a separator, so
    // this one field yields two detail lines after the name.
    Item(nfe, "ARROZ").infAdProd = " LOTE 12;VAL 10/25 ";
    TDetCollectionItem& pedido = Item(nfe, "FEIJAO");
    pedido.Prod.xPed = "PED-9";
    pedido.Prod.nItemPed = "3";

    TZURoDFeDANFeReport d;
    EXPECT_EQ(d.SeparadorDetalhamentos(), "\r\n");
    EXPECT_EQ(d.ManterXProd(nfe, 0), "ARROZ\r\nLOTE 12\r\nVAL 10/25");
    // The order is printed only when asked; an index outside the list gives nothing.
    EXPECT_EQ(d.ManterXProd(nfe, 1), "FEIJAO");
    EXPECT_EQ(d.ManterXProd(nfe, 2), "");
    EXPECT_EQ(d.ManterXProd(nfe, -1), "");
    // Turning line breaks off changes the separator from CR LF to " - ", both between fields and
    // where a semicolon stood.
    d.SetQuebraLinhaEmDetalhamentos(false);
    d.SetImprimeXPedNItemPed(true);
    EXPECT_EQ(d.ManterXProd(nfe, 0), "ARROZ - LOTE 12 - VAL 10/25");
    EXPECT_EQ(d.ManterXProd(nfe, 1), "FEIJAO - N.Pedido = PED-9  N.Item = 3");
    // A field filter sees each field whole, before its ";" become separators.
    const auto marcar = [](const std::string& campo) { return "[" + campo + "]"; };
    EXPECT_EQ(d.ManterXProd(nfe, 0, marcar), "[ARROZ] - [LOTE 12 - VAL 10/25]");
    EXPECT_EQ(d.ManterXProd(nfe, 1, marcar), "[FEIJAO] - N.Pedido = [PED-9]  N.Item = [3]");
    d.SetExibeInforAdicProduto(TinfAdcProd::infSeparadamente);
    EXPECT_EQ(d.ManterinfAdProd(nfe, 0), "");

    EXPECT_EQ(d.ManterInfContr(nfe), "");
    EXPECT_EQ(d.ManterObsFisco(nfe), "");
    EXPECT_EQ(d.ManterProcreferenciado(nfe), "");
    for (const char* campo : {"A", "B"}) {
        TobsContCollectionItem* obs = nfe.InfAdic.obsCont.New();
        obs->xCampo = campo;
        obs->xTexto = campo[0] == 'A' ? "1" : "2";
        TobsFiscoCollectionItem* fisco = nfe.InfAdic.obsFisco.New();
        fisco->xCampo = campo;
        fisco->xTexto = "x";
    }
    // Each entry closes with a semicolon and a single blank ends the whole list; an empty list
    // gives an empty string, without that blank.
    EXPECT_EQ(d.ManterInfContr(nfe), "A: 1;B: 2; ");
    EXPECT_EQ(d.ManterObsFisco(nfe), "A: x;B: x; ");
    // This switch silences the notes of obsCont only; those of obsFisco stay.
    d.SetImprimeInfContr(false);
    EXPECT_EQ(d.ManterInfContr(nfe), "");
    EXPECT_EQ(d.ManterObsFisco(nfe), "A: x;B: x; ");

    TprocRefCollectionItem* proc = nfe.InfAdic.procRef.New();
    proc->nProc = "123";
    proc->indProc = TfisIndicadorProcesso::ipJusticaFederal;
    nfe.InfAdic.procRef.New()->nProc = "9";
    EXPECT_EQ(d.ManterProcreferenciado(nfe), "PROCESSO OU ATO CONCESSÓRIO Nº: 123 - ORIGEM: JUSTIÇA FEDERAL;"
                                             "PROCESSO OU ATO CONCESSÓRIO Nº: 9 - ORIGEM: SEFAZ; ");

    EXPECT_EQ(d.ManterInfAdFisco(nfe), "");
    nfe.InfAdic.infAdFisco = "DIFERIMENTO";
    EXPECT_EQ(d.ManterInfAdFisco(nfe), "DIFERIMENTO");
    // The separator depends on infCpl: it is added only when that text is filled, and not when
    // infAdFisco already ends in a semicolon.
    nfe.InfAdic.infCpl = "OBRIGADO";
    EXPECT_EQ(d.ManterInfAdFisco(nfe), "DIFERIMENTO; ");
    nfe.InfAdic.infAdFisco = "DIFERIMENTO;";
    EXPECT_EQ(d.ManterInfAdFisco(nfe), "DIFERIMENTO;");
    EXPECT_EQ(d.ManterInfCompl(nfe), "OBRIGADO");
}

TEST(ZURoDFeDANFeReport, PaymentDescriptions)
{
    using enum TDescricaoPagamento;
    TpagCollectionItem cartao;
    cartao.tPag = TfisFormaPagamento::fpCartaoCredito;
    cartao.tpIntegra = TtpIntegra::tiPagNaoIntegrado;
    cartao.tBand = TfisBandeiraCartao::bcVisa;
    cartao.cAut = "123";
    TpagCollectionItem integrado;
    integrado.tPag = TfisFormaPagamento::fpCartaoDebito;
    integrado.tpIntegra = TtpIntegra::tiPagIntegrado;
    integrado.tBand = TfisBandeiraCartao::bcMasterCard;
    TpagCollectionItem semAutorizacao = cartao;
    // Same non-integrated card with no authorisation code: asking for all parts then loses the
    // brand as well, leaving the type and two blanks. The integrated card also has no code but
    // keeps its brand and an empty "Aut: ".
    semAutorizacao.cAut.clear();
    TpagCollectionItem outro;
    outro.tPag = TfisFormaPagamento::fpOutro;
    outro.xPag = "PIX DA LOJA";

    struct Caso {
        const char* nome;
        const TpagCollectionItem* pagamento;
        TDescricaoPagamentos partes;
        const char* esperado;
    };
    const Caso casos[] = {
        {"todas", &cartao, {icaTipo, icaBandeira, icaAutorizacao}, "Cartão de Crédito Visa - Aut: 123"},
        {"padrao", &cartao, {icaTipo, icaBandeira}, "Cartão de Crédito Visa "},
        {"integrado",
         &integrado,
         {icaTipo, icaBandeira, icaAutorizacao},
         "Cartão de Débito MasterCard - Aut: "},
        {"semAutorizacao", &semAutorizacao, {icaTipo, icaBandeira, icaAutorizacao}, "Cartão de Crédito  "},
        {"outro", &outro, {icaTipo}, "PIX DA LOJA "},
        {"nenhuma", &cartao, {}, ""},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        TZURoNFeDANFCEClass d;
        d.SetDescricaoPagamentos(k.partes);
        EXPECT_EQ(d.ManterDescricaoPagamentos(*k.pagamento), k.esperado);
    }

    TZURoNFeDANFCEClass d;
    // The two layouts exclude each other: switching one on switches the other off, so the last
    // call wins. Switching two lines off at the end does not bring one line back.
    d.SetImprimeEmDuasLinhas(true);
    d.SetImprimeEmUmaLinha(true);
    EXPECT_TRUE(d.ImprimeEmUmaLinha());
    EXPECT_FALSE(d.ImprimeEmDuasLinhas());
    d.SetImprimeEmDuasLinhas(true);
    EXPECT_FALSE(d.ImprimeEmUmaLinha());
    d.SetImprimeEmDuasLinhas(false);
    EXPECT_FALSE(d.ImprimeEmUmaLinha());
}

TEST(ZURoDFeDANFeReport, OperationsLeftToTheReceiptsAndTheCancelledPrint)
{
    TZURoNFeDANFCEClass d;
    std::ostringstream fluxo;
    // Each operation is wrapped in a callable so one loop can check them all; the name doubles as
    // the start of the expected message.
    const std::pair<const char*, std::function<void()>> operacoes[] = {
        {"ImprimirDANFE", [&] { d.ImprimirDANFE(); }},
        {"ImprimirDANFECancelado", [&] { d.ImprimirDANFECancelado(); }},
        {"ImprimirDANFEResumido", [&] { d.ImprimirDANFEResumido(); }},
        {"ImprimirDANFEPDF", [&] { d.ImprimirDANFEPDF(fluxo); }},
        {"ImprimirDANFEResumidoPDF", [&] { d.ImprimirDANFEResumidoPDF(); }},
        {"ImprimirEVENTO", [&] { d.ImprimirEVENTO(); }},
        {"ImprimirEVENTOPDF", [&] { d.ImprimirEVENTOPDF(fluxo); }},
        {"ImprimirINUTILIZACAO", [&] { d.ImprimirINUTILIZACAO(); }},
        {"ImprimirINUTILIZACAOPDF", [&] { d.ImprimirINUTILIZACAOPDF(fluxo); }},
    };
    for (const auto& [nome, chamar] : operacoes) {
        SCOPED_TRACE(nome);
        try {
            chamar();
            ADD_FAILURE();
        } catch (const EZURoNFeException& e) {
            // The cancelled print goes through ImprimirDANFE.
            const std::string operacao =
                std::string(nome) == "ImprimirDANFECancelado" ? "ImprimirDANFE" : nome;
            EXPECT_EQ(std::string(e.what()), operacao + " não implementado em: TZURoNFeDANFCEClass");
        }
        // The flag must be down again even after ImprimirDANFECancelado has left by an exception.
        EXPECT_FALSE(d.Cancelada);
    }

    DANFEDeTeste t;
    // Three prints are recorded: a cancelled one, a cancelled one that throws and a plain one,
    // hence true, true, false. The last false shows that the failed print did not leave Cancelada
    // set.
    t.ImprimirDANFECancelado();
    t.falhar = true;
    EXPECT_THROW(t.ImprimirDANFECancelado(), EZURoNFeException);
    t.falhar = false;
    t.ImprimirDANFE();
    EXPECT_EQ(t.canceladas, (std::vector<bool>{true, true, false}));
    EXPECT_FALSE(t.Cancelada);
}

TEST(ZURoDFeDANFeReport, PdfFolderNeedsTheNFeComponent)
{
    THostTeste host;
    TZURoNFeDANFCEClass d;
    d.SetPathPDF("/srv/pdf");
    d.SetUsaSeparadorPathPDF(true);
    // Without a component the folder is the configured text, with the missing final separator
    // appended.
    EXPECT_EQ(d.PathPDF(), "/srv/pdf/");
    // A host that is not the NF-e component has no document list to take the folder from.
    d.SetZURoNFe(&host);
    try {
        d.PathPDF();
        ADD_FAILURE();
    } catch (const EZURoNFeException& e) {
        EXPECT_STREQ(e.what(), "ZURoDANFE.NFE deve ser do tipo TZURoNFe");
    }
}
