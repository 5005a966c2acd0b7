#include "fisSignature.h"

#include <limits>

#include "fisXmlTexto.h"

namespace
{
constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
}

void TSignature::Clear()
{
    URI.clear();
    DigestValue.clear();
    SignatureValue.clear();
    X509Certificate.clear();
}

void TSignature::Assign(const TSignature& Source)
{
    URI = Source.URI;
    DigestValue = Source.DigestValue;
    SignatureValue = Source.SignatureValue;
    X509Certificate = Source.X509Certificate;
}

bool TSignature::GerarXML()
{
    TGerador& g = Gerador;
    // Each writing starts afresh: the alerts and the group path of an earlier one
    // (the same document signed again) do not carry over.
    g.ArquivoFormatoXML.clear();
    g.ListaDeAlertas.Clear();
    g.FTagNivel.clear();
    g.IDNivel.clear();
    g.Opcoes.FNivelIdentacao = 0;
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    // The self-closed algorithm elements are written as groups; these items
    // keep them from deepening the indentation.
    g.FIgnorarTagIdentacao = "|Reference URI|SignatureMethod|Transform Algorithm=\"http://www.w3.org/TR/"
                             "|/Transforms|/Reference|";

    const std::string c14n = kC14N;
    g.wGrupo("Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"", "XS01");
    g.wGrupo("SignedInfo", "XS02");
    g.wGrupo("CanonicalizationMethod Algorithm=\"" + c14n + "\"/", "XS03");
    g.wGrupo("SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"/", "XS05");
    g.wGrupo("Reference URI=\"" + EscapeXmlChars(URI) + "\"", "XS07");
    g.wGrupo("Transforms", "XS10");
    g.wGrupo("Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"/", "SX12");
    g.wGrupo("Transform Algorithm=\"" + c14n + "\"/", "SX12");
    g.wGrupo("/Transforms");
    g.wGrupo("DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/", "XS15");
    g.wCampo(TfisTipoCampo::tcStr, "XS17", "DigestValue", 0, 999, 1, EscapeXmlChars(DigestValue),
             "Digest Value", false);
    g.wGrupo("/Reference");
    g.wGrupo("/SignedInfo");
    g.wCampo(TfisTipoCampo::tcStr, "XS18", "SignatureValue", 0, 999, 1, EscapeXmlChars(SignatureValue),
             "Signature Value", false);
    g.wGrupo("KeyInfo", "XS19");
    g.wGrupo("X509Data", "XS20");
    // A certificate in Base64 has no upper size: one of a 2048-bit key is well over 1000 characters.
    g.wCampo(TfisTipoCampo::tcStr, "XS21", "X509Certificate", 0, std::numeric_limits<int>::max(), 1,
             EscapeXmlChars(X509Certificate), "X509 Certificate", false);
    g.wGrupo("/X509Data");
    g.wGrupo("/KeyInfo");
    g.wGrupo("/Signature");
    return g.ListaDeAlertas.Empty();
}
