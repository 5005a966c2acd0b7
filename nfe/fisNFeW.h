#pragma once
// TNFeW: the XML writer of one NF-e/NFC-e document. GerarXml computes the access key and the Id
// (writing them back into the document, with the numeric code cNF drawn once), then writes the
// whole document through a TGerador: ide, the parties, the items with their taxes, the totals,
// transport, billing, payments and the closing groups, the NFC-e supplement, the signature and,
// when the document holds a protocol, the nfeProc wrapper. Layouts 2.00 to 4.00.
//
// Content problems never raise: each becomes one line in Gerador.ListaDeAlertas and GerarXml
// returns false; the XML is written in full all the same.
//
// Numbers: every decimal element is written from the model's exact value (Money) with the
// decimals of its row, rounded by NBR 5891 on the decimal digits, "." whatever the locale.
//
// Example:
//   nfe::TNFe doc;  ... fill it ...
//   nfe::TNFeW w(doc);
//   w.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;   // unsigned template
//   bool ok = w.GerarXml();   // w.Gerador.ArquivoFormatoXML holds "<NFe xmlns=...>...</NFe>"
//
// One writer per document; not thread-safe. GetTimeZoneOffset reads the process-wide
// time-zone configuration.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "Money.h"
#include "fisConversao.h"
#include "fisGerador.h"
#include "fisLayoutTXT.h"
#include "fisNFe.h"

namespace nfe
{

// The IBGE city table as the municipality step uses it. The writer is given one; the default
// knows no city, so with it names and codes are written as the document holds them.
// The element names of PIS or COFINS, which share their groups (fisNFeWImpostos.cpp).
struct TNomesContribuicao;

class TTabelaMunicipios
{
  public:
    virtual ~TTabelaMunicipios() = default;
    // True when the table is a real one (the default is not, and the step then changes nothing).
    virtual bool Disponivel() const { return false; }
    // The code of the first city of that name in that state; 0 when unknown.
    virtual int CodigoPorNome(const std::string& xMun, const std::string& UF, const std::string& pasta);
    // The name of the city of that code and its state in UF; empty texts when unknown.
    virtual std::string NomePorCodigo(int cMun, std::string& UF, const std::string& pasta);
};

// The options of the NF-e writer (distinct from the text generator's own options).
class TGeradorOpcoes
{
  public:
    bool GerarTXTSimultaneamente = false;
    bool NormatizarMunicipios = false;
    TfisTagAssinatura GerarTagAssinatura = TfisTagAssinatura::taSomenteSeAssinada;
    std::string PathArquivoMunicipios;
    bool CamposFatObrigatorios = true;
    TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
    TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;

    // Fixed.
    bool GerarTagIPIparaNaoTributado() const { return true; }
    bool ValidarInscricoes() const { return false; }
    bool ValidarListaServicos() const { return FValidarListaServicos; }

  private:
    friend class TNFeW;
    bool FValidarListaServicos = false;
};


// An attribute value escaped for double quotes; control characters become blanks and characters
// above U+00FF "?".
std::string EscaparAtributo(std::string_view texto);

class TNFeW
{
  public:
    explicit TNFeW(TNFe& AOwner);
    TNFeW(const TNFeW&) = delete;
    TNFeW& operator=(const TNFeW&) = delete;

    TGerador Gerador;
    TNFe& NFe;
    TGeradorOpcoes Opcoes;
    int IdCSRT = 0;
    std::string CSRT;
    // The city table of the municipality step (not owned by the document); never null.
    std::shared_ptr<TTabelaMunicipios> TabelaMunicipios = std::make_shared<TTabelaMunicipios>();

    // Writes the document; true when no alert was collected.
    bool GerarXml();
    // Writes the document again after a GerarXml of the same model in which nothing but the NFC-e
    // supplement and the signature changed since (the writing after signing): the text and alerts
    // up to the end of infNFe are kept from that writing and only what follows is written. Falls
    // back to GerarXml when there is no such writing or a TXT is written alongside.
    bool GerarXmlAposAssinar();
    // Where the content of infNFe lies in Gerador.ArquivoFormatoXML after the last GerarXml
    // (first and one-past-last byte): elements this writer balanced, with the names it gives
    // them. False when there is no such writing.
    bool ConteudoInfNFe(size_t& inicio, size_t& fim) const;
    // The digits of infNFe.ID followed by "-nfe.xml".
    std::string ObterNomeArquivo() const;

    bool ForcarTag938() const;
    bool ForcarTag906() const;

    // The municipality step of the address groups (public so the city table can be tried alone).
    void NormalizarMunicipioUF(int& cMun, std::string& xMun, std::string& UF, int cPais);

    const std::string& ChaveNFe() const { return FChaveNFe; }

  private:
    bool Usar_tcDe4 = false;
    std::string FVersao;
    std::string FChaveNFe;
    double FVer = 2.0;
    std::string FTexto; // scratch of the text fields

    // Field helpers. Without a TXT layout, indentation or validation-only mode, a value that
    // needs no cleaning and fits its sizes is appended directly, as the generator would write it.
    bool EscritaDireta() const;
    void AnexarElemento(std::string_view TAG, std::string_view conteudo);
    void wStr(std::string_view ID, std::string_view TAG, int min, int max, int occ, std::string_view valor,
              std::string_view desc = {});
    void wInt(std::string_view ID, std::string_view TAG, int min, int max, int occ, std::int64_t valor,
              std::string_view desc = {});
    void wDat(std::string_view ID, std::string_view TAG, int min, int max, int occ, TDateTime valor,
              std::string_view desc = {});
    void wHor(std::string_view ID, std::string_view TAG, int min, int max, int occ, TDateTime valor,
              std::string_view desc = {});
    // A decimal element of an exact amount with `decimais` (0..4) places.
    void wDec(std::string_view ID, std::string_view TAG, int decimais, int min, int max, int occ, Money valor,
              std::string_view desc = {});
    // A decimal element of a floating-point value (unit prices, cane totals).
    void wDecD(std::string_view ID, std::string_view TAG, TfisTipoCampo tipo, int min, int max, int occ,
               double valor, std::string_view desc = {});
    // The rate format: 4 decimals (1-7) from 3.10, else 2 (1-5).
    void wRate(std::string_view ID, std::string_view TAG, int occ, Money valor, std::string_view desc = {});
    void wVal(std::string_view ID, std::string_view TAG, int occ, Money valor, std::string_view desc = {});
    // The date-time with the offset it was read with, or the configured one (see TFusoLido).
    std::string DataHoraComFuso(TDateTime valor, const TFusoLido& lido) const;
    // The xCampo attribute of an observation, escaped, with its length and emptiness alerts.
    std::string AtributoXCampo(std::string_view xCampo, std::string_view idAlerta);

    // What follows infNFe: supplement, signature, closing tags, protocol.
    void GerarFinal(bool comProtocolo);
    // The writer's state where infNFe ended in the last GerarXml.
    struct TFimInfNFe {
        bool valido = false;
        bool comProtocolo = false;
        size_t tamanhoXML = 0;
        int alertas = 0;
        std::string tagNivel;
        std::string idNivel;
        int nivelIdentacao = 0;
        size_t inicioConteudo = 0;
        size_t fimConteudo = 0;
    } FFimInfNFe;

    void GerarInfNFe();
    void GerarIde();
    void GerarNFref();
    void GerarRefNFe(int i);
    void GerarRefNF(int i);
    void GerarRefNFP(int i);
    void GerarRefCTe(int i);
    void GerarRefECF(int i);
    void GerarEmit();
    void GerarEnderEmit();
    void GerarAvulsa();
    void GerarDest();
    void GerarEnderDest();
    void GerarRetirada();
    void GerarEntrega();
    void GerarAutXML();

    void GerarDet();
    void GerarProd(int i);
    void GerarNVE(int i);
    void GerarDI(int i);
    void GerarAdi(int i, int j);
    void GerarDetExport(int i);
    void GerarRastro(int i);
    void GerarVeicProd(int i);
    void GerarMed(int i);
    void GerarArma(int i);
    void GerarComb(int i);
    void GerarCIDE(int i);
    void GerarEncerrante(int i);
    void GerarOrigComb(int i);
    void GerarICMSComb(int i);
    void GerarICMSInter(int i);
    void GerarICMSCons(int i);
    void GerarImposto(int i);
    void GerarICMS(int i);
    void GerarIPI(int i);
    void GerarII(int i);
    void GerarPIS(int i);
    void GerarPISST(int i);
    void GerarCOFINS(int i);
    // PIS and COFINS: the same groups under their own names, with their values.
    struct TValoresContribuicao {
        Money vBC, aliquota, valor, qBCProd, vAliqProd;
    };
    void GerarContribuicao(const TNomesContribuicao& nomes, const std::string& cst, int ordinal, bool cst49ou99,
                           const TValoresContribuicao& v);
    void GerarCOFINSST(int i);
    void GerarISSQN(int i);
    void GerarICMSUFDest(int i);
    void GerarImpostoDevol(int i);
    void GerarObsItem(int i);

    void GerarTotal();
    void GerarICMSTotal();
    void GerarISSQNtot();
    void GerarRetTrib();
    void GerarTransp();
    void GerarTransporta();
    void GerarRetTransp();
    void GerarVeicTransp();
    void GerarReboque();
    void GerarVol();
    void GerarCobr();
    void GerarPag();
    void GerarInfIntermed();
    void GerarInfAdic();
    void GerarExporta();
    void GerarCompra();
    void GerarCana();
    void GerarInfRespTec();
    void GerarInfNFeSupl();
    void GerarProtNFe();
};

} // namespace nfe
