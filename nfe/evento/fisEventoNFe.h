#pragma once
// NF-e events as documents: the event batch TEventoNFe (the message envEvento), its events with their
// type-specific details, the authority's answer record of each event, and the loaders of a batch from
// stored event XML and from INI text.
//
// An event is a signed statement about an issued document: its access key, its type (correction
// letter, cancellation, acknowledgements, EPEC, storage-period requests, cancellation by substitution,
// delivery proof, interested party...) and a sequence number. Each event of a batch is written as one
// "evento" element whose "infEvento" is signed on its own.
//
// Example:
//   TEventoNFe lote;  lote.idLote = 1;
//   TInfEventoCollectionItem* e = lote.Evento().New();
//   e->InfEvento.chNFe = chave;  e->InfEvento.tpEvento = TfisTpEvento::teCancelamento;
//   e->InfEvento.detEvento.nProt = "135240000012345";  e->InfEvento.detEvento.xJust = "...";
//   lote.GerarXML();   // lote.Gerador.ArquivoFormatoXML holds "<envEvento ...>...</envEvento>"
//
// Everything lives in namespace nfe::evento: the document model has its own autXML list of the same
// name. Ownership: the batch owns its events, each event owns its details, lists, signature and answer
// record. A list given to itemPedido or autXML is taken over and the list held before is freed.
//
// Not thread-safe: a batch belongs to one thread at a time.

#include <cstdint>
#include <memory>
#include <string>

#include "Money.h"
#include "ZURoBase.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoNFe.h"
#include "fisEvento.h"
#include "fisGerador.h"
#include "fisLeitor.h"
#include "fisSignature.h"
#include "fisTimeZone.h"

namespace nfe::evento
{

// The list base of this module: owns its items; New (= Add) creates, appends and returns one.
template <class T> class TEventoCollection : public TZURoObjectList<T>
{
    using Base = TZURoObjectList<T>;

  public:
    TEventoCollection() : Base(true) {}
    T* New()
    {
        T* item = new T();
        Base::Add(item);
        return item;
    }
    T* Add() { return New(); }
    using Base::Add;
};

// The fixed condition-of-use text of a correction letter.
extern const char* const kCondUsoCCe;
// The fixed text of an interested-party event that permits its transporter to authorise others.
extern const char* const kCondUsoAtorInteressado;

class EventoException : public EZURoException
{
  public:
    using EZURoException::EZURoException;
};

class TDestinatario
{
  public:
    std::string UF;
    std::string CNPJCPF;
    std::string idEstrangeiro;
    std::string IE;
};

class TitemPedidoCollectionItem
{
  public:
    int numItem = 0;
    Money qtdeItem;
};
class TitemPedidoCollection : public TEventoCollection<TitemPedidoCollectionItem>
{
};

class TautXMLCollectionItem
{
  public:
    std::string CNPJCPF;
    void Assign(const TautXMLCollectionItem& source) { CNPJCPF = source.CNPJCPF; }
};
class TautXMLCollection : public TEventoCollection<TautXMLCollectionItem>
{
};

// The type-specific part of an event.
class TDetEvento
{
  public:
    TDetEvento();
    TDetEvento(const TDetEvento&) = delete;
    TDetEvento& operator=(const TDetEvento&) = delete;

    std::string versao;
    std::string descEvento;
    std::string xCorrecao;
    const std::string& xCondUso() const { return FxCondUso; }
    // An empty text stores the correction letter's fixed condition of use.
    void SetxCondUso(const std::string& value);
    std::string nProt;
    std::string xJust;
    int cOrgaoAutor = 0;
    TfisTipoAutor tpAutor = TfisTipoAutor::taEmpresaEmitente;
    std::string verAplic;
    std::string chNFeRef;
    TDateTime dhEmi = 0;
    TFusoLido dhEmiFuso;
    TfisTipoNFe tpNF = TfisTipoNFe::tnEntrada;
    std::string IE;
    TDestinatario dest;
    Money vNF;
    Money vICMS;
    Money vST;
    std::string idPedidoCancelado;
    TDateTime dhEntrega = 0;
    TFusoLido dhEntregaFuso;
    std::string nDoc;
    std::string xNome;
    double latGPS = 0;
    double longGPS = 0;
    std::string hashComprovante;
    TDateTime dhHashComprovante = 0;
    TFusoLido dhHashComprovanteFuso;
    std::string nProtEvento;
    TAutorizacao tpAutorizacao = TAutorizacao::taNaoPermite;

    TitemPedidoCollection& itemPedido() const { return *FitemPedido; }
    // Takes the list over and frees the one held before; the list held already, or null, changes nothing.
    void SetitemPedido(TitemPedidoCollection* value);
    TautXMLCollection& autXML() const { return *FautXML; }
    void SetautXML(TautXMLCollection* value);

  private:
    std::string FxCondUso;
    std::unique_ptr<TitemPedidoCollection> FitemPedido;
    std::unique_ptr<TautXMLCollection> FautXML;
};

class TInfEvento
{
  public:
    TInfEvento() = default;
    TInfEvento(const TInfEvento&) = delete;
    TInfEvento& operator=(const TInfEvento&) = delete;

    std::string id;
    // The stored code, or, while it is 0, the state code in the first two characters of the key.
    int cOrgao() const;
    void SetcOrgao(int value) { FcOrgao = value; }
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    std::string CNPJ;
    std::string chNFe;
    TDateTime dhEvento = 0;
    // The offset dhEvento was read with (a loaded event), written again with the same value.
    TFusoLido dhEventoFuso;
    TfisTpEvento tpEvento = TfisTpEvento::teNaoMapeado;
    int nSeqEvento = 0;
    std::string versaoEvento;
    TDetEvento detEvento;

    // The short description of the type written in descEvento ("Cancelamento").
    std::string DescEvento() const;
    // The six-digit code of the type ("110111").
    std::string TipoEvento() const;
    // The description shown to people ("CANCELAMENTO DE NF-e"); "Não Definido" for other types.
    static std::string DescricaoTipoEvento(TfisTpEvento tipo);

  private:
    int FcOrgao = 0;
};

class TRetchNFePendCollectionItem
{
  public:
    std::string ChavePend;
};
class TRetchNFePendCollection : public TEventoCollection<TRetchNFePendCollectionItem>
{
};

// The authority's answer for one event.
class TRetInfEvento
{
  public:
    TRetInfEvento() = default;
    TRetInfEvento(const TRetInfEvento&) = delete;
    TRetInfEvento& operator=(const TRetInfEvento&) = delete;

    std::string Id;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    std::string chNFe;
    TfisTpEvento tpEvento = TfisTpEvento::teNaoMapeado;
    std::string xEvento;
    int nSeqEvento = 0;
    std::string CNPJDest;
    std::string emailDest;
    int cOrgaoAutor = 0;
    TDateTime dhRegEvento = 0;
    std::string nProt;
    TRetchNFePendCollection chNFePend;
    std::string XML;
    std::string NomeArquivo;
};

class TRetInfEventoCollectionItem
{
  public:
    TRetInfEvento RetInfEvento;
};
class TRetInfEventoCollection : public TEventoCollection<TRetInfEventoCollectionItem>
{
};

class TInfEventoCollectionItem
{
  public:
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEvento RetInfEvento;
    std::string XML;
};
class TInfEventoCollection : public TEventoCollection<TInfEventoCollectionItem>
{
};

// The reader of the authority's event answers: retEnvEvento (a batch answer), retEvento (one answer)
// and procEventoNFe (the signed event joined with its answer). Put the text into Leitor, then LerXml.
class TRetEventoNFe
{
  public:
    TRetEventoNFe() = default;
    TRetEventoNFe(const TRetEventoNFe&) = delete;
    TRetEventoNFe& operator=(const TRetEventoNFe&) = delete;

    std::int64_t idLote = 0;
    TLeitor Leitor;
    std::string versao;
    TfisTipoAmbiente tpAmb = TfisTipoAmbiente::taProducao;
    std::string verAplic;
    int cOrgao = 0;
    int cStat = 0;
    std::string xMotivo;
    TInfEvento InfEvento;
    TSignature signature;
    TRetInfEventoCollection retEvento;
    std::string XML;

    // True when an event part or an answer part was read; false when the text holds neither, or when
    // reading failed (what was read until then stays).
    bool LerXml();

  private:
    // Set when the text held an event part (the event loader copies it only then).
    bool FTemEvento = false;
    friend class TEventoNFe;
};

class TEventoNFe
{
  public:
    TEventoNFe() = default;
    TEventoNFe(const TEventoNFe&) = delete;
    TEventoNFe& operator=(const TEventoNFe&) = delete;

    TGerador Gerador;
    std::int64_t idLote = 0;
    std::string Versao = "1.00";

    TInfEventoCollection& Evento() { return FEvento; }
    const TInfEventoCollection& Evento() const { return FEvento; }
    // The batch then holds the same event objects as the given list (each freed once, by whichever
    // list lets it go last).
    void SetEvento(const TInfEventoCollection& value) { FEvento.Assign(value); }

    // Writes envEvento into Gerador.ArquivoFormatoXML (emptied first) and sets the id of every event.
    // True when the writer's alert list is empty afterwards.
    bool GerarXML();
    // The file name of a batch request of that type. Raises EventoException for types without one.
    std::string ObterNomeArquivo(TfisTpEvento tpEvento) const;

    // Appends the event of a stored event file (evento or procEventoNFe). Raises EZURoException when
    // the file cannot be read.
    bool LerXML(const std::string& CaminhoArquivo);
    // Appends the event held by the text, with its signature and first answer, when reading succeeded;
    // otherwise the batch stays as it was and the result is false. A text whose root is not envEvento,
    // procEventoNFe, evento or retEnvEvento raises EventoException and changes nothing.
    bool LerXMLFromString(const std::string& AXML);
    // Replaces the events by those of the INI text (or of the INI file so named). With CCe every event
    // is a correction letter. True; raises the INI loader's messages for a text that is neither.
    bool LerFromIni(const std::string& AIniString, bool CCe = false);

  private:
    TInfEventoCollection FEvento;
};

} // namespace nfe::evento
