#pragma once
// NFC-e security code (CSC) administration: the request admCscNFCe (writer),
// its answer retAdmCscNFCe (reader) and the service that lists, requests or
// revokes the codes of a CNPJ root. No code ever reaches the log or an
// exception text unmasked.

#include <string>
#include <vector>

#include "ZURoBase.h"
#include "fisConversaoDocumento.h"
#include "fisGerador.h"
#include "fisLeitor.h"
#include "nfeWebServices.h"

namespace nfe
{

class TAdmCSCNFCe
{
  public:
    TGerador Gerador;
    std::string Versao;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    TfisIndOperacao indOP = TfisIndOperacao::ioConsultaCSC;
    std::string raizCNPJ;
    int idCsc = 0;
    std::string codigoCsc;

    // The code to revoke travels only with the revoking operation; true when
    // the writer raised no alert.
    bool GerarXML();
    // The current time as yyyymmddhhnnss + "-ped-csc.xml".
    std::string ObterNomeArquivo() const;
};

class TRetdadosCscCollectionItem
{
  public:
    int idCsc = 0;
    std::string codigoCsc;
};

class TRetdadosCscCollection : public TZURoObjectList<TRetdadosCscCollectionItem>
{
  public:
    TRetdadosCscCollectionItem* New();
    TRetdadosCscCollectionItem* Add() { return New(); }
    TRetdadosCscCollectionItem* Items(int i) const { return GetItem(i); }
    void SetItems(int i, TRetdadosCscCollectionItem* item) { SetItem(i, item); }
};

class TRetAdmCSCNFCe
{
  public:
    TLeitor Leitor;
    std::string versao;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    TfisIndOperacao indOP = TfisIndOperacao::ioConsultaCSC;
    int cStat = 0;
    std::string xMotivo;
    TRetdadosCscCollection dadosCsc;

    // False when retAdmCscNFCe is absent or reading fails. A successful
    // reading leaves at least one (possibly empty) item in dadosCsc.
    bool LerXml();
};

// The text with every codigoCsc element's content, and every code given,
// reduced to asterisks and its last four characters.
std::string MascararCSC(const std::string& Texto, const std::vector<std::string>& Codigos = {});

class TAdministrarCSCNFCe : public TNFeWebService
{
  public:
    explicit TAdministrarCSCNFCe(TZURoNFe& AOwner);

    std::string ClassName() const override { return "TAdministrarCSCNFCe"; }

    std::string RaizCNPJ;
    TfisIndOperacao indOP = TfisIndOperacao::ioConsultaCSC;
    int idCsc = 0;
    std::string codigoCsc;
    TRetAdmCSCNFCe& retAdmCSCNFCe() { return *FretAdmCSCNFCe; }

    // Msg with the codes masked.
    std::string MsgMascarada() const;

  protected:
    void LogMessage(const std::string& AMessage, bool Show) override;
    void RaiseError(const std::string& AMessage, const std::exception* AException = nullptr) override;
    void DefinirServicoEAction() override;
    void DefinirDadosMsg() override;
    bool TratarResposta() override;
    std::string BuildLogText() override;
    std::string BuildErrorText(const std::exception& E) override;
    void Clear() override;

  private:
    std::string Mascarar(const std::string& Texto) const;

    std::unique_ptr<TRetAdmCSCNFCe> FretAdmCSCNFCe;
};

} // namespace nfe
