#pragma once
// TCFeCanc: the cancellation of a CF-e SAT. The application fills the key of
// the sale to cancel and its own identification, sends the XML of its tags
// (GerarXML(true)) to the device, and reads back the signed cancellation the
// device returns (SetXMLString), which also carries the device's number, date
// and time, the emitter, the total and the signature.
//
// The parts have the same simple names as the sale's (TInfCFe, Tide ...) but
// fewer fields; they live in namespace cfecanc.
//
// The XML is held as bytes: UTF-8 under a UTF-8 declaration, both the text
// generated here and the device's answer, which is kept exactly as received.
//
// Example: TCFeCanc c; c.infCFe.chCanc = "CFe3526..."; c.ide.numeroCaixa = 1;
//          c.GerarXML(true) gives '<?xml ...?><CFeCanc><infCFe chCanc="CFe3526...">...'.
//
// Not thread-safe.

#include <string>

#include "CFeLista.h"
#include "Money.h"
#include "ZURoDates.h"
#include "fisSignature.h"

namespace cfecanc
{

class TInfCFe
{
  public:
    double versao = 0;
    // The digits of the cancellation's own key.
    std::string ID;
    // The key of the cancelled sale: "CFe" and its 44 digits.
    std::string chCanc;

    TDateTime dEmi() const;
    TDateTime hEmi() const;
    void SetdEmi(TDateTime data);
    void SethEmi(TDateTime hora);
    TDateTime DataHoraEmissao() const { return FdhEmi; }
    void SetDataHoraEmissao(TDateTime valor) { FdhEmi = valor; }

  private:
    TDateTime FdhEmi = 0;
};

class Tide
{
  public:
    int cUF = 0;
    int cNF = 0;
    int modelo = 0;
    int nserieSAT = 0;
    int nCFe = 0;
    int cDV = 0;
    // CNPJ of the software house.
    std::string CNPJ;
    std::string signAC;
    std::string assinaturaQRCODE;
    int numeroCaixa = 0;

    TDateTime dEmi() const;
    TDateTime hEmi() const;
    void SetdEmi(TDateTime data);
    void SethEmi(TDateTime hora);
    TDateTime DataHoraEmissao() const { return FdhEmi; }
    void SetDataHoraEmissao(TDateTime valor) { FdhEmi = valor; }

  private:
    TDateTime FdhEmi = 0;
};

class TenderEmit
{
  public:
    std::string xLgr;
    std::string nro;
    std::string xCpl;
    std::string xBairro;
    std::string xMun;
    int CEP = 0;
};

class TEmit
{
  public:
    std::string CNPJ;
    std::string xNome;
    std::string xFant;
    TenderEmit EnderEmit;
    std::string IE;
    std::string IM;
};

class TDest
{
  public:
    std::string CNPJCPF;
};

class TTotal
{
  public:
    Money vCFe;
};

class TobsFiscoCollectionItem
{
  public:
    std::string xCampo;
    std::string xTexto;
};

class TobsFiscoCollection : public TCFeListaComAdd<TobsFiscoCollectionItem>
{
};

class TInfAdic
{
  public:
    TobsFiscoCollection obsFisco;
};

class TCFeCanc
{
  public:
    TCFeCanc();

    TInfCFe infCFe;
    Tide ide;
    TEmit Emit;
    TDest Dest;
    TTotal Total;
    TInfAdic InfAdic;
    TSignature signature;
    // File last loaded or saved.
    std::string NomeArquivo;

    bool RetirarAcentos = true;
    bool RetirarEspacos = true;
    bool IdentarXML = false;
    int TamanhoIdentacao = 3;

    // Empties the whole document.
    void Clear();
    // Empties what belongs to one cancellation; the versions, keys, the
    // configuration part of the identification and the emitter stay.
    void ClearSessao();

    // The application's tags (true) or the whole document (false), with the
    // UTF-8 declaration; kept as XMLOriginal.
    std::string GerarXML(bool ApenasTagsAplicacao);
    // XMLOriginal when there is one, else the whole document generated now.
    std::string AsXMLString();
    // Reads the text into the document and keeps it, unchanged, as
    // XMLOriginal. A malformed date or time raises and changes nothing.
    void SetXMLString(const std::string& xml);
    const std::string& XMLOriginal() const { return FXMLOriginal; }

    // Reads the file: UTF-8 when it has a UTF-8 byte-order mark or declaration,
    // Windows-1252 otherwise. Raises EZURoException when it cannot be read.
    bool LoadFromFile(const std::string& AFileName);
    // Writes AsXMLString to the file, replacing it.
    bool SaveToFile(const std::string& AFileName);

  private:
    std::string FXMLOriginal;
};

class TLoteCFeCancCollection : public TCFeLista<TCFeCanc>
{
};

} // namespace cfecanc

using cfecanc::TCFeCanc;
using cfecanc::TLoteCFeCancCollection;
