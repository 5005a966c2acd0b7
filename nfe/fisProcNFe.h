#pragma once
// The authorisation protocol of a document and the builder of its processed document (nfeProc).
//
// As the procNFe part of every TNFe it holds the protocol the authority returned (status, reason,
// protocol number, digest, receipt time). Standing alone it joins a signed NFe and its protNFe into
// an nfeProc, in one of three ways:
//   - both texts given (XML_NFe and XML_prot): they are joined as they are;
//   - XML_NFe and XML_prot empty, the document read from PathNFe, and the protocol
//       * built from the fields (no answer file named),
//       * taken from a receipt-query answer (PathRetConsReciNFe): the protNFe whose chNFe is the
//         document's key,
//       * rebuilt from a protocol-query answer (PathRetConsSitNFe).
// Problems become alerts of the writer (XR01, XR04, XR06); nothing is raised for them.
//
// Example: with XML_NFe = "<NFe xmlns=...>...</NFe>", XML_prot = "<protNFe ...>...</protNFe>" and
// Versao "4.00", GerarXML() is true and Gerador().ArquivoFormatoXML holds
// <?xml version="1.0" encoding="UTF-8"?><nfeProc versao="4.00" xmlns="http://www.portalfiscal.inf.br/nfe">
// <NFe xmlns=...>...</NFe><protNFe ...>...</protNFe></nfeProc> (on one line).
//
// Not thread-safe: one object per thread.

#include <memory>
#include <string>

#include "ZURoDates.h"
#include "fisConversao.h"
#include "fisTimeZone.h"

class TGerador;

namespace nfe
{

class TProcNFe
{
  public:
    TProcNFe();
    ~TProcNFe();
    TProcNFe(const TProcNFe&) = delete;
    TProcNFe& operator=(const TProcNFe&) = delete;

    // Copies every field below; the writer is not copied.
    void Assign(const TProcNFe& source);

    // Builds the nfeProc into Gerador().ArquivoFormatoXML. True when an nfeProc was written and no
    // alert was collected; false, with the output left empty, when no nfeProc was built.
    bool GerarXML();

    // The owned writer: its options are set by the caller before GerarXML, its output and alerts
    // read after.
    TGerador& Gerador() { return *FGerador; }
    const TGerador& Gerador() const { return *FGerador; }

    std::string PathNFe;
    std::string PathRetConsReciNFe;
    std::string PathRetConsSitNFe;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    std::string verAplic;
    std::string chNFe;
    TDateTime dhRecbto = 0;
    // The offset dhRecbto was read with, written again with the same value.
    TFusoLido dhRecbtoFuso;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    // Version attribute of protNFe and nfeProc ("4.00").
    std::string Versao;
    int cMsg = 0;
    std::string xMsg;
    // The signed NF-e XML.
    std::string XML_NFe;
    // The protocol XML: the protNFe element with its tags.
    std::string XML_prot;

  private:
    // The protocol texts of the three ways of gathering one; problems become alerts.
    std::string ProtocoloDosCampos() const;
    std::string ProtocoloDoRecibo();
    std::string ProtocoloDaSituacao() const;

    std::unique_ptr<TGerador> FGerador;
};

} // namespace nfe
