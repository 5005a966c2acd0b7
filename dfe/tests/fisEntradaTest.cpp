/*
 * Tests the two gates that incoming text passes: a size limit and a ban on DOCTYPE. TemDoctype is
 * run over a table of texts, then the throwing checks are compared by their exact messages.
 */
#include "fisEntrada.h"

#include <string>

#include <gtest/gtest.h>

#include "ZURoDFeException.h"

TEST(fisEntrada, DoctypeFoundOnlyInTheProlog)
{
    // A DOCTYPE counts just before the root element, after an optional BOM, blanks, comments and
    // processing instructions. Inside a comment or CDATA it is plain text, and an unfinished
    // comment or keyword gives false.
    const struct {
        const char* nome;
        const char* texto;
        bool doctype;
    } casos[] = {
        {"documento simples", "<NFe><infNFe/></NFe>", false},
        {"declaração e comentário", "<?xml version=\"1.0\"?>\r\n<!-- x --><NFe/>", false},
        {"DOCTYPE logo no início", "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>", true},
        {"DOCTYPE depois da declaração", "<?xml version=\"1.0\"?><!DOCTYPE a><a/>", true},
        {"DOCTYPE depois de BOM, brancos e comentários",
         "\xEF\xBB\xBF \n<!-- <a> --><?pi x?><!DOCTYPE a><a/>", true},
        {"em minúsculas", "<!doctype a><a/>", true},
        {"dentro de um comentário", "<!-- <!DOCTYPE a> --><a/>", false},
        {"dentro do documento (texto de um campo)", "<a><![CDATA[<!DOCTYPE a>]]></a>", false},
        {"depois de texto que não é XML", "x<!DOCTYPE a><a/>", false},
        {"comentário sem fim", "<!-- <!DOCTYPE a>", false},
        {"vazio", "", false},
        {"quase DOCTYPE", "<!DOCTYP", false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TemDoctype(c.texto), c.doctype) << c.nome;
}

TEST(fisEntrada, TextAboveTheLimitOrWithDoctypeIsRefused)
{
    // The limit itself is accepted: 100 bytes pass and 101 throw.
    EXPECT_NO_THROW(ChecarTamanho(std::string(100, 'x'), 100, "XML"));
    try {
        ChecarTamanho(std::string(101, 'x'), 100, "XML da NF-e");
        // Reached when nothing was thrown, so a silent acceptance fails the test.
        FAIL();
    } catch (const EZURoDFeException& e) {
        EXPECT_STREQ(e.what(), "XML da NF-e recusado pelo tamanho: 101 bytes, acima do limite de 100 bytes");
    }
    EXPECT_NO_THROW(ChecarTextoXml("<NFe/>", kLimiteXmlNFe, "XML da NF-e"));
    try {
        ChecarTextoXml("<!DOCTYPE NFe><NFe/>", kLimiteXmlNFe, "XML da NF-e");
        FAIL();
    } catch (const EZURoDFeException& e) {
        EXPECT_STREQ(e.what(), kMensagemDoctype);
    }
}
