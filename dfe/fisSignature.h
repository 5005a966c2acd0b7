#pragma once
// TSignature: the four values of an enveloped XML signature of a fiscal
// document (reference URI, digest, signature value, signer certificate) and
// the writer of the whole Signature element that carries them. Signing itself
// belongs to the security layer; this class only carries and writes values.
//
// The block always names rsa-sha1 and sha1, which the NF-e and CF-e layouts fix.
// Example: URI "#NFe3526...", empty values -> a template whose DigestValue,
// SignatureValue and X509Certificate are each "<X></X>".
//
// Not thread-safe.

#include <string>

#include "fisGerador.h"

class TSignature
{
  public:
    TSignature() = default;
    virtual ~TSignature() = default;

    TGerador Gerador;
    std::string URI;
    std::string DigestValue;
    std::string SignatureValue;
    std::string X509Certificate;

    void Clear();
    void Assign(const TSignature& Source);
    // Writes the element into Gerador.ArquivoFormatoXML (emptied first, with
    // the alerts and group path of an earlier writing). True when the writer
    // recorded no alert; a digest or signature value above 999 characters is
    // still written whole but gives false. The certificate has no size limit.
    bool GerarXML();
};
