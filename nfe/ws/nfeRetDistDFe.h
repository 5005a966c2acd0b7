#pragma once
// The answer of the distribution service (retDistDFeInt): a header with the
// status and the NSU bounds, then one docZip per delivered document, Base64 of
// gzip (or zlib, or ZIP). Each document is decompressed (at most
// kLimiteDocumentoDistribuido bytes) and recognised as a document summary, an
// event summary, a full processed document or a processed event of the family
// given to the constructor ("NFe", "CTe", ...), whose name forms the tags.

#include <cstdint>
#include <memory>
#include <string>

#include "ZURoBase.h"
#include "Money.h"
#include "ZURoDates.h"
#include "fisConversaoDocumento.h"
#include "fisEvento.h"
#include "fisLeitor.h"

namespace nfe
{

// A delivered document decompresses to no more than this.
inline constexpr size_t kLimiteDocumentoDistribuido = size_t(16) << 20;

class TresDFe
{
  public:
    std::string chDFe;
    std::string CNPJCPF;
    std::string xNome;
    std::string IE;
    TDateTime dhEmi = 0;
    TfisTipoNFe tpNF = TfisTipoNFe::tnEntrada;
    Money vNF;
    std::string digVal;
    TDateTime dhRecbto = 0;
    std::string nProt;
    TSituacaoDFe cSitDFe = TSituacaoDFe::snAutorizado;
};

class TresEvento
{
  public:
    int cOrgao = 0;
    std::string CNPJCPF;
    std::string chDFe;
    TDateTime dhEvento = 0;
    TfisTpEvento tpEvento = TfisTpEvento::teNaoMapeado;
    std::int8_t nSeqEvento = 0;
    std::string xEvento;
    TDateTime dhRecbto = 0;
    std::string nProt;
};

class TDetEventoCTe
{
  public:
    std::string chCTe;
    TpcteModal modal = TpcteModal::mdRodoviario;
    TDateTime dhEmi = 0;
    std::string nProt;
    TDateTime dhRecbto = 0;
};

class TDetEventoEmit
{
  public:
    std::string CNPJ;
    std::string IE;
    std::string xNome;
};

class TitensAverbadosCollectionItem
{
  public:
    TDateTime dhEmbarque = 0;
    TDateTime dhAverbacao = 0;
    std::string nDue;
    int nItem = 0;
    int nItemDue = 0;
    int qItem = 0;
    int motAlteracao = 0;
};

class TitensAverbadosCollection : public TZURoObjectList<TitensAverbadosCollectionItem>
{
  public:
    TitensAverbadosCollectionItem* New();
    TitensAverbadosCollectionItem* Items(int i) const { return GetItem(i); }
    void SetItems(int i, TitensAverbadosCollectionItem* item) { SetItem(i, item); }
};

class TprocEvento_DetEvento
{
  public:
    std::string versao;
    std::string descEvento;
    std::string nProt;
    std::string xJust;
    std::string xCorrecao;
    int tpAutor = 0;
    std::string verAplic;
    TDetEventoCTe CTe;
    TDetEventoEmit emit;
    TitensAverbadosCollection itensAverbados;
};

class TprocEvento_RetInfEvento
{
  public:
    std::string Id;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chDFe;
    TfisTpEvento tpEvento = TfisTpEvento::teNaoMapeado;
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento = 0;
    std::string nProt;
};

class TprocEvento
{
  public:
    std::string Id;
    int cOrgao = 0;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    std::string CNPJ;
    std::string chDFe;
    TDateTime dhEvento = 0;
    TfisTpEvento tpEvento = TfisTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    std::string verEvento;
    TprocEvento_DetEvento detEvento;
    TprocEvento_RetInfEvento RetinfEvento;
};

class TdocZipCollectionItem
{
  public:
    std::string NSU;
    TSchemaDFe schema = TSchemaDFe::schresNFe;
    std::string InfZip;
    TresDFe resDFe;
    TresEvento resEvento;
    TprocEvento procEvento;
    // The recognised document with its XML declaration; empty when none was.
    std::string XML;
    std::string NomeArq;
};

class TdocZipCollection : public TZURoObjectList<TdocZipCollectionItem>
{
  public:
    TdocZipCollectionItem* New();
    TdocZipCollectionItem* Items(int i) const { return GetItem(i); }
    void SetItems(int i, TdocZipCollectionItem* item) { SetItem(i, item); }
};

class TRetDistDFeInt
{
  public:
    explicit TRetDistDFeInt(std::string AtpDFe = "NFe");

    TLeitor Leitor;
    std::string versao;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    std::string verAplic;
    int cStat = 0;
    std::string xMotivo;
    TDateTime dhResp = 0;
    std::string ultNSU;
    std::string maxNSU;
    TdocZipCollection docZip;
    std::string XML;

    // False when retDistDFeInt is absent; raises EZURoException with the
    // cause's message when a document cannot be read (items before it stay).
    bool LerXml();
    bool LerXMLFromFile(const std::string& CaminhoArquivo);

  private:
    void LerDocumento(TdocZipCollectionItem& item, const std::string& xml);

    std::string FtpDFe;
};

} // namespace nfe
