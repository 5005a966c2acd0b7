/*
 * Exercises how TZURoNFe picks a schema for an XML text, builds schema file names, and composes
 * the numeric contingency key with its check digit. The cases are mostly tables of input and
 * expected value, run in a loop against one component whose configuration is changed between
 * expectations, so the order inside a test matters. The key digit is first checked alone through a
 * static method and then as the last character of complete 36-digit keys.
 */
#include <string>

#include <gtest/gtest.h>

#include "PastaTemporaria.h"
#include "ZURoDFeException.h"
#include "ZURoNFe.h"
#include "fisNFe.h"

using namespace nfe;

TEST(ZURoNFeSchemas, IdentificaSchema)
{
    // The first case carries an event code inside an NFe root and still expects schNfe, so the
    // root decides before tpEvento is looked at. Blanks around a code are ignored, as in " 110111
    // ". An event whose code is unknown or absent falls back to schEnvCCe, and a consStatServ root
    // gives schNfe.
    const std::pair<std::string, TSchemaNFe> casos[] = {
        {"<NFe><infNFe Id=\"NFe1\"></infNFe><infEvento><tpEvento>110111</tpEvento></infEvento></NFe>",
         TSchemaNFe::schNfe},
        {"<cancNFe><infCanc Id=\"ID1\"/></cancNFe>", TSchemaNFe::schcancNFe},
        {"<inutNFe><infInut Id=\"ID1\"/></inutNFe>", TSchemaNFe::schInutNFe},
        {"<consStatServ versao=\"4.00\"/>", TSchemaNFe::schNfe},
        {"<evento><infEvento><tpEvento> 110111 </tpEvento></infEvento></evento>",
         TSchemaNFe::schEnvEventoCancNFe},
        {"<evento><infEvento><tpEvento>210200</tpEvento></infEvento></evento>",
         TSchemaNFe::schEnvConfRecebto},
        {"<evento><infEvento><tpEvento>210210</tpEvento></infEvento></evento>",
         TSchemaNFe::schEnvConfRecebto},
        {"<evento><infEvento><tpEvento>210220</tpEvento></infEvento></evento>",
         TSchemaNFe::schEnvConfRecebto},
        {"<evento><infEvento><tpEvento>210240</tpEvento></infEvento></evento>",
         TSchemaNFe::schEnvConfRecebto},
        {"<evento><infEvento><tpEvento>110140</tpEvento></infEvento></evento>", TSchemaNFe::schEnvEPEC},
        {"<evento><infEvento><tpEvento>110110</tpEvento></infEvento></evento>", TSchemaNFe::schEnvCCe},
        {"<evento><infEvento><tpEvento>999999</tpEvento></infEvento></evento>", TSchemaNFe::schEnvCCe},
        {"<evento><infEvento></infEvento></evento>", TSchemaNFe::schEnvCCe},
    };
    TZURoNFe c;
    for (const auto& [xml, esperado] : casos)
        EXPECT_EQ(c.IdentificaSchema(xml), esperado) << xml;
}

TEST(ZURoNFeSchemas, SchemaFileOfTheLayoutAtTheVersionOrTheNearestLower)
{
    // The files share the same trivial content because only their names take part in the choice.
    PastaTemporaria pasta;
    for (const char* nome :
         {"consStatServ_v2.00.xsd", "consStatServ_v4.00.xsd", "nfe_v4.00.xsd", "leiaute.txt"})
        pasta.Escrever(nome, "<xs:schema/>");
    TZURoNFe c;
    c.Configuracoes().Arquivos().SetPathSchemas(pasta.Str());

    EXPECT_EQ(c.GerarNomeArqSchema(TLayOut::LayNfeStatusServico, 4.0), pasta / "consStatServ_v4.00.xsd");
    // Version 3.1 lies between the two files present: 4.00 is too high, so 2.00 is taken. A
    // request for 1.0 is below both and gives an empty name instead of an exception.
    EXPECT_EQ(c.GerarNomeArqSchema(TLayOut::LayNfeStatusServico, 3.1), pasta / "consStatServ_v2.00.xsd");
    EXPECT_EQ(c.GerarNomeArqSchema(TLayOut::LayNfeStatusServico, 1.0), "");
    EXPECT_EQ(c.GerarNomeArqSchema(TLayOut::LayNfeAutorizacao, 4.0), pasta / "nfe_v4.00.xsd");
    EXPECT_EQ(c.GerarNomeArqSchema(TLayOut::LayNfeCadastro, 2.0), "");

    // A folder with no schema files at all raises, unlike a filled folder that merely lacks the
    // wanted layout, which returns an empty name.
    PastaTemporaria vazia;
    c.Configuracoes().Arquivos().SetPathSchemas(vazia.Str());
    EXPECT_THROW(c.GerarNomeArqSchema(TLayOut::LayNfeStatusServico, 4.0), EZURoDFeException);
}

TEST(ZURoNFeSchemas, EventSchemaFileName)
{
    TZURoNFe c;
    // The test creates no such folder, so the expected names are composed from path, event code
    // and version, with the version written to two decimals.
    c.Configuracoes().Arquivos().SetPathSchemas("/opt/pdv/Schemas");
    EXPECT_EQ(c.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvCCe, 1.0), "/opt/pdv/Schemas/e110110_v1.00.xsd");
    EXPECT_EQ(c.GerarNomeArqSchemaEvento(TSchemaNFe::schcancNFe, 1.0), "/opt/pdv/Schemas/e110111_v1.00.xsd");
    EXPECT_EQ(c.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 1.0),
              "/opt/pdv/Schemas/e110140NFe_v1.00.xsd");
    // The EPEC file name depends on the configured document model: the same call gave e110140NFe
    // before this line and gives e110140NFCe after it.
    c.Configuracoes().Geral().SetModeloDF(TfisModeloDF::moNFCe);
    EXPECT_EQ(c.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvEPEC, 1.0),
              "/opt/pdv/Schemas/e110140NFCe_v1.00.xsd");
    EXPECT_EQ(c.GerarNomeArqSchemaEvento(TSchemaNFe::schEnvCCe, 0), "");
}

// Check digits computed apart with Python: sum of digit * weight ("4329876543..."), 11 - (sum % 11),
// 0 for the remainders 0 and 1.
TEST(ZURoNFeSchemas, ContingencyKeyDigit)
{
    // The weights end in 3 and 2, and the leading 355 adds 3*4 + 5*3 + 5*2 = 37. With the ending
    // 13 the sum is 37 + 3 + 6 = 46, remainder 2, digit 9. With the ending 04 it is 45, remainder
    // 1, digit 0.
    const std::pair<const char*, int> casos[] = {
        {"35011222333000181000000000152001215", 7},
        {"31500012345678909000000000010562131", 4},
        {"35500000000000000000000000000000013", 9},  // remainder 2
        {"35500000000000000000000000000000004", 0},  // remainder 1
        {"35500000000000000000000000000000009", 0},  // remainder 0
        {"3550000000000000000000000000000001", 0},   // 34 digits
        {"3550000000000000000000000000000000X3", 0}, // not a digit
        {"", 0},
    };
    for (const auto& [corpo, dv] : casos)
        EXPECT_EQ(TZURoNFe::ContingencyKeyDigit(corpo), dv) << corpo;
}

TEST(ZURoNFeSchemas, GerarChaveContingencia)
{
    struct Caso {
        const char* nome;
        const char* ufDest;
        TfisTipoNFe tpNF;
        TfisTipoEmissao tpEmis;
        const char* docDest;
        const char* vNF;
        int vICMS, vST, dia;
        const char* esperada;
    };
    // Key layout, traced on the outgoing case: state 35, emission type 0, document 11222333000181,
    // total in cents 00000000015200, 1 because there is ICMS, 2 because there is no ST, day 15,
    // check digit 7. A CPF is filled with zeros to 14 digits, and 10.555 becomes 1056 cents.
    const Caso casos[] = {
        // Abroad: 99, the emission type and 14 zeros whatever the recipient's document.
        {"foreign recipient", "EX", TfisTipoNFe::tnSaida, TfisTipoEmissao::teFSDA, "12345678909", "1234.56",
         0, 0, 7, "995000000000000000000000012345622070"},
        {"outgoing: recipient's state", "SP", TfisTipoNFe::tnSaida, TfisTipoEmissao::teNormal,
         " 11222333000181 ", "152", 10, 0, 15, "350112223330001810000000001520012157"},
        {"incoming: issuer's state, CPF filled, cents rounded", "SP", TfisTipoNFe::tnEntrada,
         TfisTipoEmissao::teFSDA, "12345678909", "10.555", 0, 5, 31, "315000123456789090000000000105621314"},
        {"SVC-AN keeps its emission type", "SP", TfisTipoNFe::tnSaida, TfisTipoEmissao::teSVCAN,
         "11222333000181", "152", 10, 0, 15, "356112223330001810000000001520012156"},
    };
    TZURoNFe c;
    for (const Caso& caso : casos) {
        TNFe nfe;
        nfe.Ide.tpNF = caso.tpNF;
        nfe.Ide.tpEmis = caso.tpEmis;
        // The last second of the day is used so that a date rounded upwards would show up as a
        // wrong day in the key.
        nfe.Ide.dEmi = EncodeDateTime(2024, 1, caso.dia, 23, 59, 59);
        // The issuer gets a municipality code but no UF, so the 31 expected for the incoming note
        // must come from the first two digits of cMun.
        nfe.Emit.EnderEmit.cMun = 3106200;
        nfe.Dest.CNPJCPF = caso.docDest;
        nfe.Dest.EnderDest.UF = caso.ufDest;
        nfe.Dest.EnderDest.cMun = 3550308;
        nfe.Total.ICMSTot.vNF = Money::Parse(caso.vNF);
        nfe.Total.ICMSTot.vICMS = Money(caso.vICMS);
        nfe.Total.ICMSTot.vST = Money(caso.vST);
        const std::string chave = c.GerarChaveContingencia(nfe);
        EXPECT_EQ(chave, caso.esperada) << caso.nome;
        EXPECT_EQ(chave.size(), 36u) << caso.nome;
    }
}
