/*
 * Builds the demo NFC-e once, cuts out the unsigned signature block, puts accented spellings in
 * and inserts the supplementary block, then hands every caller the same cached string.
 */
#include "fisNFCeAssinavel.h"

#include "fisNFCeDemo.h"

namespace
{
void TrocarTodos(std::string& s, const std::string& de, const std::string& para)
{
    // Resumes after the inserted text, so a replacement that contains the search text cannot loop
    // forever.
    for (size_t p = s.find(de); p != std::string::npos; p = s.find(de, p + para.size()))
        s.replace(p, de.size(), para);
}

std::string Montar()
{
    TGerador g;
    WriteNFCeDemo(g);
    std::string xml = g.ArquivoFormatoXML;
    const size_t sig = xml.find("<Signature");
    if (sig != std::string::npos)
        xml.erase(sig, xml.find("</Signature>") + 12 - sig);
    TrocarTodos(xml, "Feijao", "Feijão");
    TrocarTodos(xml, "<xMun>Sao Paulo</xMun>", "<xMun>São Paulo</xMun>");
    TrocarTodos(xml, "preferencia", "preferência");
    const std::string supl =
        std::string("<infNFeSupl><qrCode>https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") +
        kNFCeDemoChave +
        "|2|2|1|3F1D2E0A9B8C7D6E5F4A3B2C1D0E9F8A7B6C5D4E</qrCode>"
        "<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave></infNFeSupl>";
    // 9 is the length of the closing infNFe tag, so the block lands directly after it.
    xml.insert(xml.find("</infNFe>") + 9, supl);
    return xml;
}
} // namespace

const std::string& NFCeParaAssinar()
{
    static const std::string xml = Montar();
    return xml;
}
