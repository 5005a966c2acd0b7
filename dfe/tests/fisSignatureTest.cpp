/*
 * Writes XML digital signature groups with TSignature and compares the text that its Gerador
 * leaves in ArquivoFormatoXML. A test fills the fields, calls GerarXML, then reads the result, the
 * text, the alerts and the group path. The Gerador lives as long as the signature object, so some
 * tests write the same object repeatedly to show that nothing of an earlier writing remains.
 */
#include "fisSignature.h"

#include <string>

#include <gtest/gtest.h>

TEST(fisSignature, EmptyTemplate)
{
    TSignature s;
    EXPECT_TRUE(s.GerarXML());
    // Comparing the whole text fixes the element order and the form of empty values: they are
    // written as an open and close pair, neither left out nor self-closed.
    EXPECT_EQ(s.Gerador.ArquivoFormatoXML,
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/>"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/>"
              "<Reference URI=\"\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/>"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"/></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
              "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
}

TEST(fisSignature, CertificateOfAnySizeAndAlertsOfOneWritingOnly)
{
    TSignature s;
    s.URI = "#NFe35261211222333000181650010000123451482135790";
    s.DigestValue = "qd8Hb1HhSFqNk8cY2v3bJtR2QXU=";
    // The Base64 of a real 2048-bit certificate is well over 999 characters.
    s.X509Certificate = std::string(1500, 'M');
    EXPECT_TRUE(s.GerarXML());
    const std::string& xml = s.Gerador.ArquivoFormatoXML;
    EXPECT_NE(xml.find("<X509Certificate>" + std::string(1500, 'M') + "</X509Certificate>"),
              std::string::npos);
    EXPECT_NE(xml.find("<Reference URI=\"#NFe35261211222333000181650010000123451482135790\">"),
              std::string::npos);
    EXPECT_NE(xml.find("<DigestValue>qd8Hb1HhSFqNk8cY2v3bJtR2QXU=</DigestValue>"), std::string::npos);
    EXPECT_EQ(s.Gerador.ListaDeAlertas.Count(), 0);

    // A value over its size is still written whole and reported once per writing, however often the
    // same signature is written; the group path starts afresh each time.
    s.SignatureValue = std::string(1000, 'S');
    s.GerarXML();
    // These must be copies. GerarXML rewrites both members, so a reference such as xml above would
    // compare the new text with itself.
    const std::string primeiro = s.Gerador.ArquivoFormatoXML;
    const std::string caminho = s.Gerador.FTagNivel;
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(s.GerarXML());
        EXPECT_EQ(s.Gerador.ArquivoFormatoXML, primeiro);
        // ASSERT ends the test here when the list is empty, before the next line reads its first
        // item.
        ASSERT_EQ(s.Gerador.ListaDeAlertas.Count(), 1);
        EXPECT_NE(s.Gerador.ListaDeAlertas[0].find("Tamanho maior que o máximo permitido"), std::string::npos);
        EXPECT_EQ(s.Gerador.FTagNivel, caminho);
    }
}

TEST(fisSignature, ClearAndAssign)
{
    TSignature a;
    a.URI = "#x";
    a.DigestValue = "d";
    a.SignatureValue = "s";
    a.X509Certificate = "c";
    TSignature b;
    b.Assign(a);
    EXPECT_EQ(b.URI, "#x");
    EXPECT_EQ(b.X509Certificate, "c");
    b.Clear();
    EXPECT_TRUE(b.GerarXML());
    EXPECT_NE(b.Gerador.ArquivoFormatoXML.find("<Reference URI=\"\">"), std::string::npos);
    EXPECT_NE(b.Gerador.ArquivoFormatoXML.find("<SignatureValue></SignatureValue>"), std::string::npos);
    // A second call starts from an empty text.
    EXPECT_TRUE(b.GerarXML());
    // Searching from index 1 skips the opening tag at index 0, so a hit would mean that the second
    // writing was appended to the first.
    EXPECT_EQ(b.Gerador.ArquivoFormatoXML.find("<Signature xmlns", 1), std::string::npos);
}
