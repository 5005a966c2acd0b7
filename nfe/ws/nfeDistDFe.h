#pragma once
// Distribution of the documents and events that concern a party (national
// environment): the request distDFeInt (writer) and the service that asks by
// last NSU, by one NSU or by access key, saves each delivered document in the
// download folders and lists the names of the files.

#include <memory>
#include <string>

#include "StringList.h"
#include "fisConversaoDocumento.h"
#include "fisGerador.h"
#include "nfeRetDistDFe.h"
#include "nfeWebServices.h"

namespace nfe
{

class TDistDFeInt
{
  public:
    // AVersao: the versao attribute; ANameSpace: the namespace attribute text;
    // AtagGrupoMsg: an element wrapped around the root (none when empty);
    // AtagconsChDFe/AtagchDFe: group and element of the key form;
    // AGerarcUFAutor: cUFAutor is written (when not zero).
    TDistDFeInt(std::string AVersao, std::string ANameSpace, std::string AtagGrupoMsg,
                std::string AtagconsChDFe, std::string AtagchDFe, bool AGerarcUFAutor);

    TGerador Gerador;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    int cUFAutor = 0;
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string Chave;

    // One form only: NSU, else key, else last NSU (NSUs as 15 digits; a text
    // that is not a whole number counts as 0). True when no alert was raised.
    bool GerarXML();
    // The current time as yyyymmddhhnnss + "-con-dist-dfe.xml".
    std::string ObterNomeArquivo() const;

  private:
    std::string FVersao, FNameSpace, FtagGrupoMsg, FtagconsChDFe, FtagchDFe;
    bool FGerarcUFAutor;
};

class TDistribuicaoDFe : public TNFeWebService
{
  public:
    explicit TDistribuicaoDFe(TZURoNFe& AOwner);

    std::string ClassName() const override { return "TDistribuicaoDFe"; }

    int cUFAutor = 0;
    std::string CNPJCPF;
    std::string ultNSU;
    std::string NSU;
    std::string chNFe;

    // Name (without folder) of the last document handled.
    const std::string& NomeArq() const { return FNomeArq; }
    // Names (without folder) of the documents of the last answer, in order.
    const platform::TStringList& ListaArqs() const { return *FListaArqs; }
    TRetDistDFeInt& retDistDFeInt() { return *FretDistDFeInt; }

    // The folder of a delivered document.
    std::string PathDocumento(const TdocZipCollectionItem& item);

  protected:
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string BuildLogText() override;
    std::string BuildErrorText(const std::exception& E) override;
    void Clear() override;

  private:
    // The file name of a delivered document: the digits of its key (or event
    // Id), else its NSU's digits; empty for a form that is not saved.
    static std::string NomeDocumento(const TdocZipCollectionItem& item, int posicao);

    std::string FNomeArq;
    std::unique_ptr<platform::TStringList> FListaArqs;
    std::unique_ptr<TRetDistDFeInt> FretDistDFeInt;
};

} // namespace nfe
