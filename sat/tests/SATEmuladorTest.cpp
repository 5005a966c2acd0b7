/*
 * Drives the SAT emulator through the TZURoSATClass driver and checks what comes back: replies
 * split into fields, the signed XML inside them, the ledger of issued documents and the symbols
 * its library builds export. Commands given to Comando or CamposDe run under a new session number
 * left in FDono.sessao, while a direct Driver() call reuses the current one, which is how a
 * repeated session is produced. Device state lasts for a whole test, so the order of steps
 * matters: activation and association come before a sale, and a fault set with Falha waits for a
 * later call to its function.
 */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>

#include "Base64.h"
#include "CodePage.h"
#include "SATEmulador.h"
#include "SATEmuladorTeste.h"
#include "fisChaveAcesso.h"

namespace fs = std::filesystem;

namespace
{

// An issued document read back with libxml2, for its values.
class TDocumento
{
  public:
    // XML_PARSE_NONET keeps libxml2 from fetching anything over the network. Text that does not
    // parse leaves FDoc null, which is why the tests assert Lido before asking for values.
    explicit TDocumento(const std::string& xml)
        : FDoc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, XML_PARSE_NONET),
               xmlFreeDoc)
    {
    }
    bool Lido() const { return FDoc != nullptr; }
    // The texts of every node matching the path.
    std::vector<std::string> Todos(const std::string& caminho) const
    {
        std::vector<std::string> textos;
        std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(xmlXPathNewContext(FDoc.get()),
                                                                             xmlXPathFreeContext);
        std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> r(
            xmlXPathEvalExpression(BAD_CAST caminho.c_str(), ctx.get()), xmlXPathFreeObject);
        if (r && r->nodesetval)
            for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
                xmlChar* c = xmlNodeGetContent(r->nodesetval->nodeTab[i]);
                textos.emplace_back(reinterpret_cast<const char*>(c));
                xmlFree(c);
            }
        return textos;
    }
    std::string Um(const std::string& caminho) const
    {
        const auto t = Todos(caminho);
        return t.empty() ? std::string() : t.front();
    }
    // Cents of the values on the path, summed ("" counts 0).
    long Soma(const std::string& caminho) const
    {
        // Each value is rounded to whole cents before it is added, so totals compare exactly.
        // Plain truncation would lose a cent on values such as 0.29, whose product with 100 falls
        // just under 29. A path with no match sums to 0.
        long soma = 0;
        for (const std::string& t : Todos(caminho))
            soma += std::lround(std::stod(t) * 100);
        return soma;
    }

  private:
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> FDoc;
};

long centavos(const std::string& t)
{
    return t.empty() ? 0 : std::lround(std::stod(t) * 100);
}

// A valid model-59 access key.
bool chaveValida(const std::string& chave)
{
    return IsValidAccessKey(chave) && AccessKeyModel(chave) == "59";
}

int rodar(const std::string& comando)
{
    return std::system((comando + " >/dev/null 2>&1").c_str());
}

} // namespace

class SATEmulador : public SATEmuladorTeste
{
  protected:
    // xmlsec1 accepts the document with the device's certificate as the only trust.
    bool AssinaturaConfere(const std::string& xml)
    {
        const fs::path arquivo = FPasta / "documento.xml";
        GravarTexto(arquivo, xml);
        // The Id attribute has to be declared for infCFe, because without a DTD xmlsec1 cannot
        // resolve the signature's reference to it.
        return rodar("xmlsec1 --verify --trusted-pem " + (FEstado / "certificado.pem").string() +
                     " --id-attr:Id infCFe " + arquivo.string()) == 0;
    }
};

TEST_F(SATEmulador, SaleIsComputedNumberedAndSigned)
{
    Ativar();
    // The raw reply is kept because the encoding check needs its bytes. The expected literal is
    // split after \xFA, since the d that follows is a hexadecimal digit and would join the escape.
    const std::string bruta = Comando([](TZURoSATClass& d) { return d.EnviarDadosVenda(VendaTresItens()); });
    // Windows-1252: "conteúdo" with its 0xFA.
    EXPECT_NE(bruta.find("conte\xFA"
                         "do"),
              std::string::npos);
    const std::vector<std::string> r = Campos(bruta);
    // The indexes below need all twelve fields: 6 holds the document in Base64, 7 the issue date
    // and time, 8 the key with its CFe prefix, 9 the total and 11 the QR code signature.
    ASSERT_EQ(r.size(), 12u);
    EXPECT_EQ(r[0], std::to_string(FDono.sessao));
    EXPECT_EQ(r[1], "06000");
    EXPECT_EQ(r[2], "0000");

    const std::string xml = DecodeBase64Bytes(r[6]);
    const TDocumento cfe(xml);
    ASSERT_TRUE(cfe.Lido()) << xml;
    const std::string chave = cfe.Um("/CFe/infCFe/@Id").substr(3);
    EXPECT_EQ(r[8], "CFe" + chave);
    EXPECT_TRUE(chaveValida(chave)) << chave;
    EXPECT_EQ(AccessKeyIssuerDocument(chave), CNPJ_EMITENTE);
    EXPECT_EQ(AccessKeyNumericCode(chave), std::stoi(cfe.Um("/CFe/infCFe/ide/cNF")));
    EXPECT_EQ(cfe.Um("/CFe/infCFe/ide/nCFe"), "000001");
    EXPECT_EQ(cfe.Um("/CFe/infCFe/ide/dEmi") + cfe.Um("/CFe/infCFe/ide/hEmi"), r[7]);
    EXPECT_EQ(cfe.Um("/CFe/infCFe/ide/assinaturaQRCODE"), r[11]);
    EXPECT_EQ(r[11].size(), 344u);
    EXPECT_EQ(r[10], "11144477735");

    // Rounding by rule: 3 x 3.33 rounded, 10.555 x 5.799 = 61.208445 truncated.
    EXPECT_EQ(cfe.Todos("//det/prod/vProd"), (std::vector<std::string>{"9.99", "61.20", "25.00"}));
    // Item value is the product value after item adjustments: 9.99 drops by 0.50 and 25.00 gains
    // 1.00. The sum, 96.69, is the base for sharing the 1.00 discount: 9.49 / 96.69 gives 0.10,
    // 61.20 / 96.69 gives 0.63, and 0.27 remains.
    EXPECT_EQ(cfe.Todos("//det/prod/vItem"), (std::vector<std::string>{"9.49", "61.20", "26.00"}));
    // The subtotal discount shared by value, the last item taking the rest.
    EXPECT_EQ(cfe.Todos("//det/prod/vRatDesc"), (std::vector<std::string>{"0.10", "0.63", "0.27"}));
    // Taxes are taken on the item value less its share of the discount: 9.49 - 0.10 = 9.39, and
    // 26.00 - 0.27 = 25.73, whose 5% is 1.2865 and rounds to 1.29.
    EXPECT_EQ(cfe.Um("//ICMS00/vICMS"), "1.69"); // 18% of 9.39
    EXPECT_EQ(cfe.Um("//ISSQN/vISSQN"), "1.29"); // 5% of 25.73

    // Totals add up.
    const long vCFe = centavos(cfe.Um("//total/vCFe"));
    EXPECT_EQ(cfe.Um("//total/vCFe"), r[9]);
    EXPECT_EQ(vCFe, 9569);
    EXPECT_EQ(cfe.Soma("//ICMSTot/vProd"), cfe.Soma("//det/prod/vProd"));
    // The same total reached from the document's own summary: 96.19 in products, a net 0.50 added
    // by the item adjustments, 1.00 taken off the subtotal.
    EXPECT_EQ(vCFe, cfe.Soma("//ICMSTot/vProd") - cfe.Soma("//ICMSTot/vDesc") + cfe.Soma("//ICMSTot/vOutro") -
                        cfe.Soma("//DescAcrEntr/vDescSubtot") + cfe.Soma("//DescAcrEntr/vAcresSubtot"));
    EXPECT_EQ(vCFe, cfe.Soma("//det/prod/vItem") - cfe.Soma("//det/prod/vRatDesc") +
                        cfe.Soma("//det/prod/vRatAcr"));
    EXPECT_EQ(cfe.Soma("//pgto/MP/vMP") - vCFe, cfe.Soma("//pgto/vTroco"));
    // The ICMS totals cover only items taxed by ICMS, so the predicate leaves out the PIS of the
    // service item.
    EXPECT_EQ(cfe.Soma("//ICMSTot/vPIS"), cfe.Soma("//det[imposto/ICMS]//PIS//vPIS"));

    // Signed over infCFe; an edited total no longer verifies.
    EXPECT_TRUE(AssinaturaConfere(xml));
    std::string editado = xml;
    // Both strings are 11 characters long and the XML stays well formed, so what fails is the
    // signature check and not the parse.
    editado.replace(editado.find("<vCFe>95.69"), 11, "<vCFe>15.69");
    EXPECT_FALSE(AssinaturaConfere(editado));
}

TEST_F(SATEmulador, CancellationOfTheLastSaleIsSigned)
{
    Ativar();
    const std::vector<std::string> venda = Vender();
    ASSERT_EQ(venda[1], "06000");

    const std::string outra = "CFe35" + std::string(39, '1');
    EXPECT_EQ(
        CamposDe([&](TZURoSATClass& d) { return d.CancelarUltimaVenda(outra, CancelamentoDe(outra)); })[1],
        "07002");
    const std::vector<std::string> r =
        CamposDe([&](TZURoSATClass& d) { return d.CancelarUltimaVenda(venda[8], CancelamentoDe(venda[8])); });
    ASSERT_EQ(r[1], "07000");
    const std::string xml = DecodeBase64Bytes(r[6]);
    const TDocumento canc(xml);
    ASSERT_TRUE(canc.Lido());
    // The cancellation points at the sale through chCanc yet has a valid key of its own, and
    // repeats the sale's total.
    EXPECT_EQ(canc.Um("/CFeCanc/infCFe/@chCanc"), venda[8]);
    const std::string chave = canc.Um("/CFeCanc/infCFe/@Id").substr(3);
    EXPECT_EQ(r[8], "CFe" + chave);
    EXPECT_TRUE(chaveValida(chave));
    EXPECT_NE(r[8], venda[8]);
    EXPECT_EQ(canc.Um("//total/vCFe"), venda[9]);
    EXPECT_EQ(r[9], venda[9]);
    EXPECT_EQ(canc.Um("//dest/CPF"), "11144477735");
    EXPECT_TRUE(AssinaturaConfere(xml));

    // Cancelled once only.
    EXPECT_EQ(CamposDe([&](TZURoSATClass& d) {
                  return d.CancelarUltimaVenda(venda[8], CancelamentoDe(venda[8]));
              })[1],
              "07002");
}

TEST_F(SATEmulador, MalformedSalesAreRefusedWithTheFaultsCode)
{
    Ativar();
    const std::string boa = VendaTresItens();
    // Replaces the first occurrence only. If the wanted text is not in the sale, find returns npos
    // and replace throws, so a case cannot run on an unchanged sale by accident.
    auto trocar = [&](const std::string& de, const std::string& para) {
        std::string s = boa;
        s.replace(s.find(de), de.size(), para);
        return s;
    };
    const std::string semItens =
        boa.substr(0, boa.find("<det nItem=\"1\">")) + boa.substr(boa.find("<total>"));
    // Each case pairs a sale with the precise error expected in field 2. The first one passes an
    // explicit length because its bytes include a zero, which would otherwise end the string at
    // seven characters. The short payment is one cent under the 95.69 total.
    const struct {
        const char* nome;
        std::string xml;
        const char* erro;
    } casos[] = {
        {"bytes ao acaso", std::string("\x01\xFF\x7Fz<<>\x00q", 9), "1999"},
        {"vazia", "", "1999"},
        {"com DOCTYPE", "<!DOCTYPE CFe [<!ENTITY e \"x\">]>" + boa.substr(boa.find("<CFe")), "1999"},
        {"outra raiz", "<NFe><infNFe/></NFe>", "1998"},
        {"sem itens", semItens, "1400"},
        {"sem CFOP", trocar("<CFOP>5102</CFOP>", ""), "1506"},
        {"CFOP com letra", trocar("<CFOP>5102</CFOP>", "<CFOP>51A2</CFOP>"), "1506"},
        {"vUnCom com quatro casas", trocar("<vUnCom>3.33</vUnCom>", "<vUnCom>3.3333</vUnCom>"), "1509"},
        {"elemento fora de ordem",
         trocar("<uCom>UN</uCom><qCom>3.0000</qCom>", "<qCom>3.0000</qCom><uCom>UN</uCom>"), "1507"},
        {"ICMS e ISSQN ausentes", trocar("<ICMS><ICMS40><Orig>0</Orig><CST>60</CST></ICMS40></ICMS>", ""),
         "1610"},
        {"pagamento menor que o total", VendaTresItens("<MP><cMP>01</cMP><vMP>95.68</vMP></MP>"), "1810"},
        {"sem pagamento", VendaTresItens(""), "1801"},
        {"emitente de outro SAT", trocar(std::string("<CNPJ>") + CNPJ_EMITENTE, "<CNPJ>11444777000161"),
         "1106"},
        {"item fora de sequência", trocar("<det nItem=\"2\">", "<det nItem=\"5\">"), "1401"},
    };
    for (const auto& c : casos) {
        const std::vector<std::string> r = Vender(c.xml);
        ASSERT_GE(r.size(), 3u) << c.nome;
        EXPECT_EQ(r[1], "06010") << c.nome;
        EXPECT_EQ(r[2], c.erro) << c.nome;
    }
    // Payments exactly equal to the total pass, and nothing refused took a number.
    const std::vector<std::string> r = Vender(VendaTresItens("<MP><cMP>01</cMP><vMP>95.69</vMP></MP>"));
    ASSERT_EQ(r[1], "06000");
    // In the prefixed key, three letters and 31 digits come before the six-digit document number,
    // hence position 34. It is still 1 after all the refusals above.
    EXPECT_EQ(r[8].substr(34, 6), "000001");
}

TEST_F(SATEmulador, RefusalsFollowTheDevicesState)
{
    EXPECT_EQ(Vender()[1], "06002"); // not activated
    ASSERT_EQ(CamposDe([](TZURoSATClass& d) { return d.AtivarSAT(1, CNPJ_EMITENTE, 35); })[1], "04000");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.AtivarSAT(1, CNPJ_EMITENTE, 35); })[1], "04003");
    EXPECT_EQ(Vender()[1], "06003"); // not associated
    ASSERT_EQ(CamposDe([](TZURoSATClass& d) {
                  return d.AssociarAssinatura(std::string(CNPJ_SH) + "11444777000161", SIGN_AC);
              })[1],
              "13004");
    // The association itself succeeds with a different signature; the mismatch surfaces only when
    // a sale is sent.
    ASSERT_EQ(CamposDe([](TZURoSATClass& d) {
                  return d.AssociarAssinatura(std::string(CNPJ_SH) + CNPJ_EMITENTE, "OUTRA ASSINATURA");
              })[1],
              "13000");
    EXPECT_EQ(Vender()[1], "06004"); // another application's signature

    // A wrong code gets its family's x001.
    FDono.codigo = "errado";
    EXPECT_EQ(Vender()[1], "06001");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarStatusOperacional(); })[1], "10001");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.BloquearSAT(); })[1], "16001");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ExtrairLogs(); })[1], "15001");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarNumeroSessao(1); })[1], "11001");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.CancelarUltimaVenda("CFe1", "<x/>"); })[1], "07001");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.TrocarCodigoDeAtivacao("", 1, "x"); })[1], "18001");
    // Option 1 is judged by the code in FDono, option 2 by the code passed as argument, so the two
    // mistakes get different answers.
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.TrocarCodigoDeAtivacao("errado", 2, "x"); })[1],
              "18002");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarSAT(); })[1], "08000"); // takes no code

    // Blocked: no sale until unblocked; the code change works.
    FDono.codigo = "codigo-123";
    // The right signature has to be associated again, or the last sale of this test would end in
    // 06004 rather than 06000.
    ASSERT_EQ(CamposDe([](TZURoSATClass& d) {
                  return d.AssociarAssinatura(std::string(CNPJ_SH) + CNPJ_EMITENTE, SIGN_AC);
              })[1],
              "13000");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.BloquearSAT(); })[1], "16000");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.BloquearSAT(); })[1], "16002");
    EXPECT_EQ(Vender()[1], "06006");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.DesbloquearSAT(); })[1], "17000");
    // Option 2 accepts EMERGENCIA and sets novo, while FDono still sends the old code; the sale
    // therefore fails with 06001 until FDono is updated.
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.TrocarCodigoDeAtivacao("EMERGENCIA", 2, "novo"); })[1],
              "18000");
    EXPECT_EQ(Vender()[1], "06001");
    FDono.codigo = "novo";
    EXPECT_EQ(Vender()[1], "06000");
}

TEST_F(SATEmulador, SessionsAreKeptAndAnsweredOnce)
{
    Ativar();
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarNumeroSessao(999); })[1], "11003");
    const std::string venda = Comando([](TZURoSATClass& d) { return d.EnviarDadosVenda(VendaTresItens()); });
    const int sessaoVenda = FDono.sessao;

    // The same session again gets the stored reply, and nothing is issued.
    FDono.sessao = sessaoVenda;
    // Called on the driver directly, because Comando would move to a new session.
    EXPECT_EQ(Driver().EnviarDadosVenda(VendaTresItens()), venda);
    // 000002 shows that the repeated session issued nothing: only the first sale had taken a
    // number.
    EXPECT_EQ(Vender()[8].substr(34, 6), "000002");

    // The last 100 sessions are kept.
    for (int i = 0; i < 100; ++i)
        Comando([](TZURoSATClass& d) { return d.ConsultarSAT(); });
    // With the second sale and the hundred consultations in between, the first sale is 102
    // sessions old here and has dropped out.
    EXPECT_EQ(CamposDe([&](TZURoSATClass& d) { return d.ConsultarNumeroSessao(sessaoVenda); })[1], "11003");
    // FDono.sessao is read inside the lambda, so 100 counts back from this consultation's own
    // session and lands on one of the ConsultarSAT calls.
    EXPECT_EQ(CamposDe([&](TZURoSATClass& d) { return d.ConsultarNumeroSessao(FDono.sessao - 100); })[1],
              "08000");
}

TEST_F(SATEmulador, LostRepliesAreIssuedAndRecoverable)
{
    Ativar();
    // Each way of losing a reply has its own check: for example, cut before the document in field
    // 6, or holding #@!, characters outside the Base64 alphabet.
    const struct {
        const char* perda;
        std::function<void(const std::string&)> confere;
    } casos[] = {
        {"nulo", [](const std::string& r) { EXPECT_EQ(r, ""); }},
        {"vazio", [](const std::string& r) { EXPECT_EQ(r, ""); }},
        {"cortado", [](const std::string& r) { EXPECT_LT(Campos(r).size(), 7u); }},
        {"base64", [](const std::string& r) { EXPECT_NE(Campos(r)[6].find("#@!"), std::string::npos); }},
    };
    int numero = 0;
    for (const auto& c : casos) {
        Falha(std::string("EnviarDadosVenda perder ") + c.perda);
        const std::string perdida =
            Comando([](TZURoSATClass& d) { return d.EnviarDadosVenda(VendaTresItens()); });
        c.confere(perdida);
        // The session consulted gives the complete reply: the sale was issued once.
        const int sessao = FDono.sessao;
        const std::vector<std::string> r =
            CamposDe([&](TZURoSATClass& d) { return d.ConsultarNumeroSessao(sessao); });
        ASSERT_EQ(r[1], "06000") << c.perda;
        EXPECT_EQ(r[0], std::to_string(sessao));
        // The numbers run 1 to 4 over the four cases, one document per loss; the five fixed zeros
        // hold while the count stays in one digit.
        EXPECT_EQ(r[8].substr(34, 6), "00000" + std::to_string(++numero)) << c.perda;
    }
}

TEST_F(SATEmulador, ScriptedFaultsShapeTheNextReply)
{
    Ativar();
    // Another session's number.
    Falha("EnviarDadosVenda outra-sessao 4242");
    EXPECT_EQ(Vender()[0], "4242");
    // A forced code issues nothing.
    Falha("EnviarDadosVenda codigo 6098");
    const std::vector<std::string> forcado = Vender();
    EXPECT_EQ(forcado[1], "06098");
    EXPECT_EQ(forcado[3], "SAT em processamento.");
    // A scripted reply is in Windows-1252 like every other.
    Falha("EnviarDadosVenda codigo 6010");
    const std::string recusa = Comando([](TZURoSATClass& d) { return d.EnviarDadosVenda(VendaTresItens()); });
    EXPECT_NE(recusa.find("|06010|0000|Erro de valida\xE7\xE3o do conte\xFA"
                          "do.|"),
              std::string::npos)
        << recusa;
    // The sale answered under 4242 was issued as 000001 and the two forced codes issued nothing,
    // so this one is 000002.
    EXPECT_EQ(Vender()[8].substr(34, 6), "000002");
    // 11003 for the next consultation only; faults wait for their function.
    Falha("ConsultarNumeroSessao codigo 11003");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarSAT(); })[1], "08000");
    // The last session was ConsultarSAT; one earlier is the sale that got 000002. The fault stayed
    // pending through ConsultarSAT and is used up by the first consultation, so the second finds
    // the sale.
    const int ultima = FDono.sessao - 1;
    EXPECT_EQ(CamposDe([&](TZURoSATClass& d) { return d.ConsultarNumeroSessao(ultima); })[1], "11003");
    EXPECT_EQ(CamposDe([&](TZURoSATClass& d) { return d.ConsultarNumeroSessao(ultima); })[1], "06000");
    // UTF-8 instead of Windows-1252.
    Falha("* utf8");
    const std::string utf8 = Comando([](TZURoSATClass& d) { return d.ConsultarSAT(); });
    EXPECT_NE(utf8.find("opera\xC3\xA7\xC3\xA3o"), std::string::npos) << utf8;
    // Status in 28 fields, without LISTA_FINAL in 27, or cut short.
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarStatusOperacional(); }).size(), 28u);
    Falha("ConsultarStatusOperacional status27");
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarStatusOperacional(); }).size(), 27u);
    Falha("ConsultarStatusOperacional statuscurto");
    EXPECT_LT(CamposDe([](TZURoSATClass& d) { return d.ConsultarStatusOperacional(); }).size(), 27u);
    // A delay.
    Falha("ConsultarSAT atraso 300");
    const auto inicio = std::chrono::steady_clock::now();
    EXPECT_EQ(CamposDe([](TZURoSATClass& d) { return d.ConsultarSAT(); })[1], "08000");
    EXPECT_GE(std::chrono::steady_clock::now() - inicio, std::chrono::milliseconds(300));
}

// The ledger: one line per document issued ("session|nCFe|key|value"),
// none for a refusal or a session answered again.
TEST_F(SATEmulador, LedgerHoldsOneLinePerDocumentIssued)
{
    Ativar();
    const std::string pasta = FEstado.string();
    Falha("EnviarDadosVenda codigo 6010");
    EXPECT_EQ(Vender()[1], "06010");
    EXPECT_TRUE(TSATEmulador::Emitidos(pasta).empty());

    const std::vector<std::string> venda = Vender();
    ASSERT_EQ(venda[1], "06000");
    const std::string linha = std::to_string(FDono.sessao) + "|1|" + venda[8].substr(3) + "|" + venda[9];
    EXPECT_EQ(TSATEmulador::Emitidos(pasta), std::vector<std::string>{linha});
    EXPECT_EQ(LerTexto(FEstado / "emitidos.txt"), linha + "\n");
    // The same session again: its stored reply, no second document.
    Driver().EnviarDadosVenda(VendaTresItens());
    EXPECT_EQ(TSATEmulador::Emitidos(pasta).size(), 1u);

    // A reply lost is still a document issued; so is a cancellation.
    Falha("EnviarDadosVenda perder nulo");
    Comando([](TZURoSATClass& d) { return d.EnviarDadosVenda(VendaTresItens()); });
    // The init-capture saves the lost sale's session when the lambda is created; read inside the
    // body, FDono.sessao would already be that of the consultation.
    const std::vector<std::string> segunda =
        CamposDe([&, s = FDono.sessao](TZURoSATClass& d) { return d.ConsultarNumeroSessao(s); });
    const std::vector<std::string> canc = CamposDe(
        [&](TZURoSATClass& d) { return d.CancelarUltimaVenda(segunda[8], CancelamentoDe(segunda[8])); });
    ASSERT_EQ(canc[1], "07000");
    const std::vector<std::string> linhas = TSATEmulador::Emitidos(pasta);
    ASSERT_EQ(linhas.size(), 3u);
    EXPECT_EQ(linhas[1].substr(linhas[1].find('|')), "|2|" + segunda[8].substr(3) + "|" + segunda[9]);
    EXPECT_EQ(linhas[2], std::to_string(FDono.sessao) + "|3|" + canc[8].substr(3) + "|" + canc[9]);

    // A line the ledger missed (the process died between the state and the
    // ledger) is read from the state, and written at the next call.
    GravarTexto(FEstado / "emitidos.txt", linhas[0] + "\n" + linhas[1] + "\n");
    // Emitidos returns three documents although the file now holds two; the file itself is
    // completed only by the device call after it.
    EXPECT_EQ(TSATEmulador::Emitidos(pasta), linhas);
    Comando([](TZURoSATClass& d) { return d.ConsultarSAT(); });
    EXPECT_EQ(LerTexto(FEstado / "emitidos.txt"), linhas[0] + "\n" + linhas[1] + "\n" + linhas[2] + "\n");
}

// "atraso-depois": the document is issued and stored before the device
// answers, so a caller that dies meanwhile leaves it issued and recoverable.
TEST_F(SATEmulador, AtrasoDepoisIssuesBeforeAnswering)
{
    Ativar();
    Falha("EnviarDadosVenda atraso-depois 20000");
    // Chosen before the fork, since the child's change to FDono stays in the child and the parent
    // needs the number for its checks.
    const int sessao = FDono.sessao + 1;
    const pid_t filho = ::fork();
    // The child leaves with _exit, so gtest does not carry on in a second process and run the
    // teardown over files the parent still reads.
    if (filho == 0) {
        FDono.sessao = sessao;
        Driver().EnviarDadosVenda(VendaTresItens());
        ::_exit(0);
    }
    // A failed fork gives -1, and kill with -1 would signal every process the user may signal, so
    // the test must stop here.
    ASSERT_GT(filho, 0);
    // The document appears in the ledger while the child is still held by its 20-second delay; the
    // 60-second limit only ends the wait if it does not appear.
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (TSATEmulador::Emitidos(FEstado.string()).empty() && std::chrono::steady_clock::now() < prazo)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(filho, SIGKILL);
    int estado = 0;
    ::waitpid(filho, &estado, 0);
    // Death by signal shows the kill came during the delay; a child that had its answer would have
    // ended through _exit(0).
    ASSERT_TRUE(WIFSIGNALED(estado)) << "the device answered before its delay";

    const std::vector<std::string> linhas = TSATEmulador::Emitidos(FEstado.string());
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].substr(0, linhas[0].find('|')), std::to_string(sessao));
    FDono.sessao = sessao;
    const std::vector<std::string> r =
        CamposDe([&](TZURoSATClass& d) { return d.ConsultarNumeroSessao(sessao); });
    EXPECT_EQ(r[1], "06000");
    EXPECT_EQ(r[0], std::to_string(sessao));
}

TEST_F(SATEmulador, LogsNeverHoldTheActivationCode)
{
    Ativar();
    ASSERT_EQ(CamposDe([](TZURoSATClass& d) { return d.TrocarCodigoDeAtivacao("", 1, "segredo-novo"); })[1],
              "18000");
    FDono.codigo = "segredo-novo";
    const std::vector<std::string> r = CamposDe([](TZURoSATClass& d) { return d.ExtrairLogs(); });
    ASSERT_EQ(r[1], "15000");
    const std::string log = DecodeBase64Bytes(r[5]);
    // Shows first that the log has content, so the missing codes are not due to an empty log.
    EXPECT_NE(log.find("AtivarSAT("), std::string::npos);
    EXPECT_EQ(log.find("codigo-123"), std::string::npos) << log;
    EXPECT_EQ(log.find("segredo-novo"), std::string::npos) << log;
}

TEST(SATEmuladorBiblioteca, ExportsExactlyTheSatFunctions)
{
    // Sorted, with a space after each name, because the loop below builds its text in that form
    // from the sorted nm output.
    const std::string todas =
        "AssociarAssinatura AtivarSAT AtualizarSoftwareSAT BloquearSAT CancelarUltimaVenda "
        "ComunicarCertificadoICPBRASIL ConfigurarInterfaceDeRede ConsultarNumeroSessao "
        "ConsultarSAT ConsultarStatusOperacional ConsultarUltimaSessaoFiscal DesbloquearSAT "
        "EnviarDadosVenda ExtrairLogs TesteFimAFim TrocarCodigoDeAtivacao ";
    auto sem = [&](const std::string& nome) {
        std::string s = todas;
        s.erase(s.find(nome + " "), nome.size() + 1);
        return s;
    };
    for (const auto& [biblioteca, esperado] : {std::pair<std::string, std::string>{SAT_EMULADOR, todas},
                                               {SAT_EMULADOR_SEM_ULTIMA, sem("ConsultarUltimaSessaoFiscal")},
                                               {SAT_EMULADOR_INCOMPLETO, sem("TesteFimAFim")}}) {
        std::unique_ptr<FILE, decltype(&pclose)> nm(
            popen(("nm -D --defined-only " + biblioteca + " | awk '{print $3}' | sort").c_str(), "r"),
            pclose);
        ASSERT_TRUE(nm);
        std::string nomes;
        char linha[256];
        while (fgets(linha, sizeof linha, nm.get())) {
            std::string n = linha;
            n.pop_back();
            nomes += n + " ";
        }
        // Equality of the whole text catches an extra export as well as a missing one.
        EXPECT_EQ(nomes, esperado) << biblioteca;
    }
}
