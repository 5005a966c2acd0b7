#pragma once
// Batch authorisation and receipt polling of NF-e/NFC-e.
//
// TNFeRecepcao sends the component's notes as one enviNFe batch (optionally
// gzip + Base64 in nfeDadosMsgZip). Asynchronously the authority answers with a
// receipt number; synchronously it answers with the note's protocol, which is
// merged into the note at once (procNFe record, nfeProc text, saved file).
// TNFeRetRecepcao polls a receipt (consReciNFe) until the batch is processed
// and merges each protocol into its note; TNFeRecibo asks once, for a receipt
// given by the caller, and leaves the notes alone.
//
// Routing follows the batch's first note (its model and UF), not the
// configured UF, except in SVC contingency.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZURoDates.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoNFe.h"
#include "fisGerador.h"
#include "fisLeitor.h"
#include "fisTimeZone.h"
#include "nfeWebServices.h"

namespace nfe
{

class TNotasFiscais;

// --- Messages ------------------------------------------------------------------------

class TInfREC
{
  public:
    std::string nRec;
    TDateTime dhRecbto = 0;
    int tMed = 0;
};

// The asynchronous answer retEnviNFe.
class TretEnvNFe
{
  public:
    TLeitor Leitor;
    std::string versao;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    TInfREC infRec;

    // Reads the text in Leitor; false when retEnviNFe is absent or reading fails.
    bool LerXml();
};

// One protocol of an answer (protNFe).
class TProtDFeCollectionItem
{
  public:
    std::string Id;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    std::string verAplic;
    std::string chDFe;
    TDateTime dhRecbto = 0;
    // The offset dhRecbto was written with.
    TFusoLido dhRecbtoFuso;
    std::string nProt;
    std::string digVal;
    int cStat = 0;
    std::string xMotivo;
    // The protocol element as received.
    std::string XMLprotDFe;
    int cMSg = 0;
    std::string xMsg;
};

class TProtDFeCollection
{
  public:
    TProtDFeCollectionItem& New();
    TProtDFeCollectionItem& Items(int Index) const { return *FItens.at(static_cast<size_t>(Index)); }
    int Count() const { return static_cast<int>(FItens.size()); }
    void Clear() { FItens.clear(); }
    // Copies the items of the other list.
    void Assign(const TProtDFeCollection& Origem);

  private:
    std::vector<std::unique_ptr<TProtDFeCollectionItem>> FItens;
};

// The receipt request consReciNFe.
class TConsReciDFe
{
  public:
    // AtributoNs: the namespace attribute text ('xmlns="..."'); TagGrupoMsg: "NFe".
    TConsReciDFe(std::string Versao, std::string AtributoNs, std::string TagGrupoMsg);

    TGerador Gerador;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    std::string nRec;

    // True when the writer raised no alert; the message is Gerador.ArquivoFormatoXML.
    bool GerarXML();
    // The digits of nRec + "-ped-rec.xml".
    std::string ObterNomeArquivo() const;

  private:
    std::string FVersao, FAtributoNs, FTagGrupoMsg;
};

// The receipt answer retConsReciNFe with its protocols (read only for 104).
class TRetConsReciDFe
{
  public:
    explicit TRetConsReciDFe(std::string TagGrupoMsg);

    TLeitor Leitor;
    std::string versao;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taHomologacao;
    std::string verAplic;
    std::string nRec;
    int cStat = 0;
    std::string xMotivo;
    int cUF = 0;
    int cMsg = 0;
    std::string xMsg;

    TProtDFeCollection& ProtDFe() { return FProtDFe; }
    const TProtDFeCollection& ProtDFe() const { return FProtDFe; }
    void SetProtDFe(const TProtDFeCollection& Valor) { FProtDFe.Assign(Valor); }

    bool LerXML();

  private:
    std::string FTagGrupoMsg;
    TProtDFeCollection FProtDFe;
};

// --- Services ------------------------------------------------------------------------

class TNFeRecepcao : public TNFeWebService
{
  public:
    TNFeRecepcao(TZURoNFe& AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeRecepcao() override;

    std::string ClassName() const override { return "TNFeRecepcao"; }
    void Clear() override;

    std::string Lote() const;
    void SetLote(const std::string& Valor) { FLote = Valor; }
    bool Sincrono = false;
    bool Zipado = false;

    std::string Recibo() const;
    const std::string& versao() const { return Fversao; }
    TfisTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string& xMotivo() const { return FxMotivo; }
    TDateTime dhRecbto() const { return FdhRecbto; }
    int TMed() const { return FTMed; }
    const std::string& Protocolo() const { return FProtocolo; }

  protected:
    void PrepareService() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    void SetIntegratorParams() override;
    bool TratarResposta() override;
    std::string BuildLogText() override;
    std::string FileStamp() override;

  private:
    bool LeituraSincrona() const;

    TNotasFiscais& FNotasFiscais;
    TfisVersaoDF FVersaoDF = TfisVersaoDF::ve400;
    std::string FLote;
    std::string FRecibo;
    std::string Fversao;
    TfisTipoAmbiente FTpAmb = TfisTipoAmbiente::taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    std::string FxMotivo;
    TDateTime FdhRecbto = 0;
    int FTMed = 0;
    std::string FProtocolo;
    std::unique_ptr<TretEnvNFe> FNFeRetornoAsync;
    // The synchronous answer's own status and its protocol.
    int FcStatLote = 0;
    std::string FxMotivoLote;
    std::string FchNFeSinc;
    std::unique_ptr<TProtDFeCollectionItem> FProtSinc;
};

// What the receipt services share: routing by the batch, the consReciNFe
// request and the reading of its answer.
class TNFeReciboBase : public TNFeWebService
{
  public:
    TNFeReciboBase(TZURoNFe& AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeReciboBase() override;

    void Clear() override;

    std::string Recibo() const;
    void SetRecibo(const std::string& Valor) { FRecibo = Valor; }
    const std::string& versao() const { return Fversao; }
    TfisTipoAmbiente TpAmb() const { return FTpAmb; }
    const std::string& verAplic() const { return FverAplic; }
    int cStat() const { return FcStat; }
    int cUF() const { return FcUF; }
    const std::string& xMotivo() const { return FxMotivo; }
    int cMsg() const { return FcMsg; }
    const std::string& xMsg() const { return FxMsg; }
    TRetConsReciDFe& NFeRetorno() { return *FNFeRetorno; }

  protected:
    void PrepareService() override;
    void DefinirServicoEAction() override;
    void DefinirURL() override;
    void DefinirDadosMsg() override;
    void SetIntegratorParams() override;
    // Reads the answer into the fields above; the caller judges FcStat.
    void LerRetorno();

    TNotasFiscais& FNotasFiscais;
    TfisVersaoDF FVersaoDF = TfisVersaoDF::ve400;
    std::string FRecibo;
    std::string Fversao;
    TfisTipoAmbiente FTpAmb = TfisTipoAmbiente::taHomologacao;
    std::string FverAplic;
    int FcStat = 0;
    int FcUF = 0;
    std::string FxMotivo;
    int FcMsg = 0;
    std::string FxMsg;
    std::unique_ptr<TRetConsReciDFe> FNFeRetorno;
};

class TNFeRetRecepcao : public TNFeReciboBase
{
  public:
    TNFeRetRecepcao(TZURoNFe& AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeRetRecepcao() override;

    std::string ClassName() const override { return "TNFeRetRecepcao"; }
    void Clear() override;
    // Polls until the batch is processed; true when at least one note is confirmed.
    bool Executar() override;

    const std::string& Protocolo() const { return FProtocolo; }
    const std::string& ChaveNFe() const { return FChaveNFe; }

    // Waits between the calls (milliseconds); tests replace it.
    std::function<void(std::uint32_t)> Aguardar;

  protected:
    void PrepareService() override;
    bool TratarResposta() override;
    void FinishService() override;
    std::string BuildLogText() override;
    std::string FileStamp() override;

  private:
    bool MergeProtocols();

    std::string FProtocolo;
    std::string FChaveNFe;
    // Keys whose protocol records came from an earlier merged answer; they are
    // emptied only when a new processed answer is merged.
    std::vector<std::string> FChavesMescladas;
    // What a call restores at its end (the status stays with the loop).
    TSSLType FSSLTypeAnterior = TSSLType::LT_all;
    std::string FHeaderAnterior;
};

class TNFeRecibo : public TNFeReciboBase
{
  public:
    TNFeRecibo(TZURoNFe& AOwner, TNotasFiscais& ANotasFiscais);
    ~TNFeRecibo() override;

    std::string ClassName() const override { return "TNFeRecibo"; }
    void Clear() override;

  protected:
    bool TratarResposta() override;
    std::string BuildLogText() override;
};

} // namespace nfe
