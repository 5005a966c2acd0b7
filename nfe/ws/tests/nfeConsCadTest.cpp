#include "nfeConsCad.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "SefazStandin.h"
#include "ZURoNFe.h"

using namespace nfe;

namespace
{

TEST(ConsCad, OneDocumentIsWrittenAndTheSettersClearTheOthers)
{
    TZURoNFe componente;
    TNFeConsultaCadastro& s = componente.WebServices().ConsultaCadastro();
    s.SetIE("111111111119");
    s.SetCNPJ("11222333000181");
    EXPECT_EQ(s.IE(), "");
    EXPECT_EQ(s.CNPJ(), "11222333000181");
    // An empty value does not count as a choice: only a filled document clears the others, so the
    // CNPJ survives this call and is dropped by the next one.
    s.SetCPF("");
    EXPECT_EQ(s.CNPJ(), "11222333000181");
    s.SetCPF("12345678909");
    EXPECT_EQ(s.CNPJ(), "");

    // Unlike the service's setters, these fields can be filled together, and GerarXML picks one of
    // them. With IE and CNPJ both set only the IE is written; once the IE is cleared the CNPJ
    // takes its place.
    TConsCad c;
    c.Versao = "2.00";
    c.UF = "SP";
    c.IE = "111111111119";
    c.CNPJ = "11222333000181";
    EXPECT_TRUE(c.GerarXML());
    EXPECT_EQ(c.Gerador.ArquivoFormatoXML, "<ConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" "
                                           "versao=\"2.00\"><infCons><xServ>CONS-CAD</xServ>"
                                           "<UF>SP</UF><IE>111111111119</IE></infCons></ConsCad>");
    c.IE.clear();
    c.GerarXML();
    EXPECT_NE(c.Gerador.ArquivoFormatoXML.find("<UF>SP</UF><CNPJ>11222333000181</CNPJ></infCons>"),
              std::string::npos);
    c.CNPJ.clear();
    c.CPF = "12345678909";
    c.GerarXML();
    EXPECT_NE(c.Gerador.ArquivoFormatoXML.find("<CPF>12345678909</CPF>"), std::string::npos);
}

TEST(RetConsCad, AnswerEdgeCases)
{
    auto ler = [](const std::string& infCons) {
        auto r = std::make_unique<TRetConsCad>();
        r->Leitor.SetArquivo(
            "<retConsCad xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\"><infCons>" + infCons +
            "</infCons></retConsCad>");
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void and
        // this lambda returns the reader.
        EXPECT_TRUE(r->LerXML());
        return r;
    };

    // No registration: one empty item, so callers read cStat.
    auto r = ler("<verAplic>X</verAplic><cStat>111</cStat><xMotivo>Uma</xMotivo><UF>SP</UF>"
                 "<CNPJ>5570714000159</CNPJ><dhCons>2024-03-01T10:00:00-03:00</dhCons><cUF>35</cUF>");
    EXPECT_EQ(r->versao, "2.00");
    EXPECT_EQ(r->cStat, 111);
    // The answer carries 13 digits, as when a number loses its leading zero, and the reader fills
    // it up to 14.
    EXPECT_EQ(r->CNPJ, "05570714000159");
    // An absent document stays empty and is not filled up to a row of zeros, so callers can test
    // for emptiness to see which one came.
    EXPECT_EQ(r->CPF, "");
    EXPECT_EQ(r->cUF, 35);
    EXPECT_EQ(r->dhCons, EncodeDateTime(2024, 3, 1, 10));
    ASSERT_EQ(r->InfCad.Count(), 1);
    EXPECT_EQ(r->InfCad[0]->IE, "");
    EXPECT_EQ(r->InfCad[0]->cSit, 0);

    // Three registrations in document order; a CPF of 10 digits gets its zero.
    r = ler(
        "<cStat>112</cStat><UF>SP</UF><CPF>1234567890</CPF>"
        "<infCad><IE>1</IE><CPF>1234567890</CPF><UF>SP</UF><cSit>1</cSit><xNome>A</xNome><CNAE>4711302</CNAE>"
        "<dIniAtiv>2010-03-01</dIniAtiv><ender><xLgr>RUA</xLgr><nro>10</nro><cMun>3550308</cMun>"
        "<CEP>1001000</CEP></ender></infCad>"
        "<infCad><IE>2</IE><xNome>B</xNome></infCad><infCad><IE>3</IE><xNome>C</xNome></infCad>");
    EXPECT_EQ(r->CPF, "01234567890");
    ASSERT_EQ(r->InfCad.Count(), 3);
    EXPECT_EQ(r->InfCad[0]->CPF, "01234567890");
    EXPECT_EQ(r->InfCad[0]->CNPJ, "");
    EXPECT_EQ(r->InfCad[0]->cSit, 1);
    EXPECT_EQ(r->InfCad[0]->CNAE, 4711302);
    EXPECT_EQ(r->InfCad[0]->dIniAtiv, EncodeDateTime(2010, 3, 1));
    EXPECT_EQ(r->InfCad[0]->xLgr, "RUA");
    EXPECT_EQ(r->InfCad[0]->cMun, 3550308);
    EXPECT_EQ(r->InfCad[0]->CEP, 1001000);
    EXPECT_EQ(r->InfCad[1]->xNome, "B");
    EXPECT_EQ(r->InfCad[2]->xNome, "C");

    // The status sits directly under the root here. Without an infCons group LerXML returns false,
    // and cStat keeps its initial 0 instead of taking the 111 found outside the group.
    TRetConsCad semInfCons;
    semInfCons.Leitor.SetArquivo("<retConsCad versao=\"2.00\"><cStat>111</cStat></retConsCad>");
    EXPECT_FALSE(semInfCons.LerXML());
    EXPECT_EQ(semInfCons.cStat, 0);
}

TEST(ConsultaCadastroContraStandin, RegistrationsPerStateAndTheMTForm)
{
    standin::TSefazStandin sefaz;
    TZURoNFe componente;
    sefaz.Configurar(componente);
    TNFeConsultaCadastro& s = componente.WebServices().ConsultaCadastro();

    // The configured state when none is given.
    s.SetUF("");
    s.SetCNPJ("11222333000181");
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(s.UF(), "SP");
    EXPECT_EQ(s.cStat(), 111);
    EXPECT_EQ(s.cUF(), 35);
    ASSERT_EQ(s.RetConsCad().InfCad.Count(), 1);
    // This reference points into the service's own answer, so it is read before the next Executar
    // replaces the list.
    const TInfCadCollectionItem& i = *s.RetConsCad().InfCad[0];
    EXPECT_EQ(i.IE, "111111111119");
    EXPECT_EQ(i.CNPJ, "11222333000181");
    EXPECT_EQ(i.xNome, "EMPRESA TESTE LTDA");
    EXPECT_EQ(i.xRegApur, "NORMAL - REGIME PERIÓDICO DE APURAÇÃO");
    EXPECT_EQ(i.xMun, "SAO PAULO");
    EXPECT_EQ(i.CEP, 1001000);

    // The authority drops the leading zero of this CNPJ.
    s.SetCNPJ("05570714000159");
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(s.cStat(), 112);
    EXPECT_EQ(s.RetConsCad().CNPJ, "05570714000159");
    ASSERT_EQ(s.RetConsCad().InfCad.Count(), 3);
    EXPECT_EQ(s.RetConsCad().InfCad[0]->IE, "222222222226");
    EXPECT_EQ(s.RetConsCad().InfCad[1]->IE, "333333333337");
    EXPECT_EQ(s.RetConsCad().InfCad[2]->IE, "444444444442");
    EXPECT_EQ(s.RetConsCad().InfCad[2]->CNPJ, "05570714000159");

    // Setting the IE drops the CNPJ of the previous call, so this query goes by IE alone. The
    // registration found belongs to a person and carries a CPF.
    s.SetIE("555555555558");
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(s.RetConsCad().InfCad[0]->CPF, "12345678909");

    s.SetCNPJ("99999999000191");
    // A refusal gives false but still leaves one item in the list, so code that reads InfCad[0]
    // without checking the result has something to read.
    EXPECT_FALSE(s.Executar());
    EXPECT_EQ(s.cStat(), 259);
    EXPECT_EQ(s.Msg(), s.xMotivo());
    EXPECT_EQ(s.RetConsCad().InfCad.Count(), 1);

    // Mato Grosso in lower case: the body element changes for the call only.
    s.SetUF("mt");
    s.SetCNPJ("11222333000181");
    EXPECT_TRUE(s.Executar());
    EXPECT_EQ(s.cStat(), 111);
    EXPECT_EQ(s.RetConsCad().InfCad[0]->IE, "131234567");
    // BodyElement is back to its usual value once the call ends, while EnvelopeSoap still holds
    // what was sent. For this state the namespace sits on the consultaCadastro wrapper and
    // nfeDadosMsg carries none.
    EXPECT_EQ(s.BodyElement(), "nfeDadosMsg");
    EXPECT_NE(s.EnvelopeSoap().find("<consultaCadastro xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                    "CadConsultaCadastro4\"><nfeDadosMsg><ConsCad "),
              std::string::npos);
    // The same service then asks São Paulo again, where the namespace belongs on nfeDadosMsg
    // itself. This fails if anything of the previous form was kept.
    s.SetUF("SP");
    EXPECT_TRUE(s.Executar());
    EXPECT_NE(s.EnvelopeSoap().find("<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/"
                                    "CadConsultaCadastro4\"><ConsCad "),
              std::string::npos);

    // Every request passed the schema (else 215) and every answer its own.
    EXPECT_FALSE(std::filesystem::exists(sefaz.pasta / "erros.log"));
}

// Escaped text inside a field of an answer stays text: "&lt;/xNome&gt;&lt;xFant&gt;..." is part of a
// name, never a second xFant the reader finds before the real one, and "&amp;lt;" reads "&lt;".
// The same answer carried as escaped text in the result element reads alike.
TEST(ConsultaCadastroContraStandin, EscapedTextInAFieldStaysText)
{
    standin::TSefazStandin sefaz;
    TZURoNFe componente;
    sefaz.Configurar(componente);
    TNFeConsultaCadastro& s = componente.WebServices().ConsultaCadastro();
    const std::string trocar =
        R"("trocar": [["<xNome>EMPRESA TESTE LTDA</xNome>",
                       "<xNome>EMPRESA &lt;/xNome&gt;&lt;xFant&gt;INJETADO&lt;/xFant&gt;&lt;xNome&gt;</xNome>"],
                      ["LOJA TESTE", "FANTASIA REAL"],
                      ["RUA DAS FLORES", "RUA &amp;lt;B&amp;gt; &amp;amp; C"]])";
    for (const char* embrulhar : {"false", "true"}) {
        sefaz.Controle(std::string(R"({"NfeConsultaCadastro": {"embrulhar": )") + embrulhar + ", " + trocar + "}}");
        s.SetUF("SP");
        s.SetCNPJ("11222333000181");
        ASSERT_TRUE(s.Executar()) << embrulhar << " " << s.Msg();
        ASSERT_EQ(s.RetConsCad().InfCad.Count(), 1) << embrulhar;
        const TInfCadCollectionItem& i = *s.RetConsCad().InfCad[0];
        EXPECT_EQ(i.xFant, "FANTASIA REAL") << embrulhar;
        EXPECT_EQ(i.xNome, "EMPRESA </xNome><xFant>INJETADO</xFant><xNome>") << embrulhar;
        // One level of escaping is removed and no more: "&amp;lt;" becomes "&lt;" and "&amp;amp;"
        // becomes "&amp;". A second pass would give "RUA <B> & C", which is why the wrapped form,
        // escaped once more on the way, must give the same result.
        EXPECT_EQ(i.xLgr, "RUA &lt;B&gt; &amp; C") << embrulhar;
        EXPECT_EQ(i.IE, "111111111119") << embrulhar;
        EXPECT_EQ(s.xMotivo(), "Consulta cadastro com uma ocorrência") << embrulhar;
    }
    EXPECT_FALSE(std::filesystem::exists(sefaz.pasta / "erros.log"));
}

} // namespace
