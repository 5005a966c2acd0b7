#pragma once
// The documents of one issuing run: NotaFiscal (one NF-e/NFC-e with its writer, reader and texts)
// and TNotasFiscais (the list that owns them, loads them from XML and saves them).
//
// Everything a document needs from the NF-e component goes through one interface, TNFeHost: the
// settings (read afresh in every operation), the authority-code tests, the QR code and
// consultation addresses, the schema lookup, the file saver, the security facade (TDFeSSL), the
// DANFE and the mail sender. The NF-e component implements it; tests use a small host of their own.
//
// Example:
//   TNotasFiscais notas(&host);
//   NotaFiscal& n = notas.Add();        // defaults from the host's settings
//   ... fill n.NFe ...
//   n.Assinar();                        // NFC-e: signed, QR code placed, written again
//   n.Validar();                        // raises EZURoNFeException on a schema failure
//
// Not thread-safe: a list and its documents belong to one thread.

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "StringList.h"
#include "ZURoDFeException.h"
#include "fisConversaoNFe.h"
#include "fisNFe.h"
#include "fisNFeR.h"
#include "fisNFeW.h"
#include "fisTimeZone.h"

class TDFeSSL;

namespace nfe
{

// The errors of the NF-e documents and component.
class EZURoNFeException : public EZURoDFeException
{
  public:
    using EZURoDFeException::EZURoDFeException;
};

} // namespace nfe

// The receipt base (TZURoDFeDANFeReport) the DANFE link points to.
#include "ZURoDFeDANFeReport.h"

class TZURoDFe;

namespace nfe
{

// The settings the documents read.
struct TNFeHostConfiguracoes {
    struct {
        TfisModeloDF ModeloDF = TfisModeloDF::moNFCe;
        TfisVersaoDF VersaoDF = TfisVersaoDF::ve400;
        TfisTipoEmissao FormaEmissao = TfisTipoEmissao::teNormal;
        std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";
        bool RetirarAcentos = true;
        bool RetirarEspacos = true;
        bool IdentarXML = false;
        bool CamposFatObrigatorios = true;
        bool ExibirErroSchema = true;
        TForcarGeracaoTag ForcarGerarTagRejeicao938 = TForcarGeracaoTag::fgtNunca;
        TForcarGeracaoTag ForcarGerarTagRejeicao906 = TForcarGeracaoTag::fgtNunca;
    } Geral;
    struct {
        bool Salvar = false;
        bool SalvarApenasNFeProcessadas = false;
        bool EmissaoPathNFe = false;
        bool NormatizarMunicipios = false;
        std::string PathArquivoMunicipios;
        std::string PathSchemas;
        std::string PathSalvar;
    } Arquivos;
    struct {
        TfisTipoAmbiente Ambiente = TfisTipoAmbiente::taHomologacao;
        TTimeZoneConf TimeZoneConf;
        // The authorising state: its abbreviation (time zone) and IBGE code.
        std::string UF = "SP";
        int UFCodigo = 35;
    } WebServices;
    struct {
        int IdCSRT = 0;
        std::string CSRT;
    } RespTec;
};

// The document host: the one way from documents and list to the NF-e component.
class TNFeHost
{
  public:
    virtual ~TNFeHost() = default;

    virtual const TNFeHostConfiguracoes& Configuracoes() const = 0;
    // The folder of the documents of that date, issuer and model (ends without a separator).
    virtual std::string GetPathNFe(TDateTime Data, const std::string& CNPJ, const std::string& IE, int Modelo);

    // Authority codes: confirmed and processed (100, 110, 150, 301, 302, 303), cancelled
    // (101, 135, 151, 155).
    virtual bool CstatConfirmada(int cStat) const;
    virtual bool CstatProcessado(int cStat) const;
    virtual bool CstatCancelada(int cStat) const;

    // The NFC-e QR code text and the consultation address of the state. FusoEmissao: the offset the
    // document's dhEmi was read with, so that the QR code carries dhEmi as the document writes it.
    virtual std::string GetURLQRCode(int cUF, TfisTipoAmbiente tpAmb, const std::string& Chave,
                                     const std::string& Destinatario, TDateTime DataHoraEmissao,
                                     Money ValorTotalNF, Money ValorICMS, const std::string& DigestValue,
                                     double Versao, const TFusoLido& FusoEmissao = {}) = 0;
    virtual std::string GetURLConsultaNFCe(int cUF, TfisTipoAmbiente tpAmb, double Versao) = 0;

    // Whether the layout is that of the authorisation service (3.10 and later; an NFC-e of 3.10
    // only outside state 13).
    virtual bool EhAutorizacao(TfisVersaoDF Versao, TfisModeloDF Modelo, int cUF) const;
    // The schema file of the layout and version in PathSchemas: the file of that name (letter
    // case aside) and the version, or the nearest lower version; raises EZURoNFeException when
    // there is none. Nothing is looked up on the network.
    virtual std::string GerarNomeArqSchema(TLayOut Layout, double Versao);
    // Saves the text under the file name (folders made as needed); false when it cannot.
    virtual bool Gravar(const std::string& NomeArquivo, const std::string& Conteudo);

    virtual TDFeSSL& SSL() = 0;
    // True when the component has its own handler of the step before signing.
    virtual bool TemOnAntesDeAssinar() const { return false; }
    virtual TZURoDFeDANFeReport* DANFE() const { return nullptr; }
    // Links the printer (null unlinks); a host without a printer link ignores it.
    virtual void SetDANFE(TZURoDFeDANFeReport*) {}
    // What only the NF-e component has and its receipts read: its document list, and the
    // framework component behind it (file settings, model name). Null on another host.
    virtual TNotasFiscais* ListaNotasFiscais() { return nullptr; }
    virtual TZURoDFe* ComponenteDFe() { return nullptr; }
    // Sends the mail with the document's XML attached; the base raises "Componente ZURoMail não
    // associado".
    virtual void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const platform::TStringList& sMensagem, const platform::TStringList& sCC,
                             const platform::TStringList& Anexos, const std::string& StreamNFe,
                             const std::string& NomeArq, const platform::TStringList& sReplyTo);
};

class TNotasFiscais;

// One document of the list.
class NotaFiscal
{
  public:
    explicit NotaFiscal(TNotasFiscais& Collection);
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    TNFe NFe;

    const std::string& XMLOriginal() const { return FXMLOriginal; }
    // The text as UTF-8 with its declaration; a text holding a signature is also XMLAssinado.
    void SetXMLOriginal(const std::string& Value);
    const std::string& XML() const { return FXMLOriginal; }
    void SetXML(const std::string& Value) { LerXML(Value); }
    // Signs the document first when there is no signed text yet.
    const std::string& XMLAssinado();
    void SetXMLAssinado(const std::string& Value) { FXMLAssinado = Value; }
    std::string NomeArq;
    const std::string& Alertas() const { return FAlertas; }
    const std::string& ErroValidacao() const { return FErroValidacao; }
    const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
    const std::string& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }

    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    int cStat() const { return NFe.procNFe.cStat; }
    std::string Msg() const { return NFe.procNFe.xMotivo; }
    // The 44 digits of the access key.
    std::string NumID() const;

    std::string GerarXML();
    void Assinar();
    void Validar();
    bool VerificarAssinatura();
    bool LerXML(const std::string& AXML);
    bool GravarXML(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});
    bool GravarStream(std::ostream& AStream);
    std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = {}, std::string PathArquivo = {});
    void Imprimir();
    void ImprimirPDF();
    bool ImprimirPDF(std::ostream& AStream);
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const platform::TStringList& sMensagem,
                     bool EnviaPDF, const platform::TStringList* sCC = nullptr,
                     const platform::TStringList* Anexos = nullptr,
                     const platform::TStringList* sReplyTo = nullptr);
    bool ValidarConcatChave() const;

    // --- Local rejection rules (bodies in fisNFeRegras.cpp) ---
    // Checks the document against the authority's rejection rules that can be tested here and
    // raises nothing; true when no rule failed. ErroRegrasdeNegocios keeps the outcome: empty, or
    // "Erro(s) nas Regras de negócios da nota: " + nNF + CR LF and one line (ending in CR LF) per
    // failed rule, in the order of the rules. "Now" is read once per call from util's clock, in
    // the zone of the host's settings.
    bool ValidarRegrasdeNegocios();

    // --- INI form and TXT twin (fisNotasFiscaisIni.cpp) ---
    // Fills NFe from INI text or an INI file (see fisNFeIni.h), then generates the XML; true.
    // Failures raise (text that is no INI and no file name, missing file, a date that does not read).
    bool LerArqIni(const std::string& AIniString);
    // The INI text of the document; raises EZURoNFeException "<NFe|NFCe> Inconsistente para gerar
    // INI. Chave Inválida." when infNFe.ID holds no valid access key.
    std::string GerarNFeIni();
    // Generates XML and TXT together and returns the TXT (empty for a layout without TXT records).
    std::string GerarTXT();
    // Saves GerarTXT under the document's file name with the extension ".txt" (Windows-1252, no XML
    // declaration); the saver's result.
    bool GravarTXT(const std::string& NomeArquivo = {}, const std::string& PathArquivo = {});

  private:
    TNFeHost& Host() const;
    std::string CalcularNomeArquivo() const;
    std::string CalcularPathArquivo() const;
    // The writer's options from the configuration; with comTXT it writes the TXT twin too.
    void PrepararEscritor(const TNFeHostConfiguracoes& conf, bool comTXT);
    // After a writing: the file follows a new key, and the writer's alerts are kept.
    void AposEscrever(const std::string& idAnterior);
    TZURoDFeDANFeReport& DANFEVinculado() const;
    // The document's text for validation: XMLAssinado, else XMLOriginal, with the NF-e namespace.
    std::string TextoParaValidar() const;
    // GerarXML. Before signing, whether the text holds a signature is left for the signing to
    // settle; after it, only what follows infNFe is written again.
    enum class TGeracao { Normal, AntesDeAssinar, AposAssinar };
    const std::string& Gerar(TGeracao geracao);

    TNotasFiscais& FColecao;
    TNFeW FNFeW;
    TNFeR FNFeR;
    std::string FXMLOriginal;
    std::string FXMLAssinado;
    std::string FAlertas;
    std::string FErroValidacao;
    std::string FErroValidacaoCompleto;
    std::string FErroRegrasdeNegocios;
};

// The list of documents of the NF-e component.
class TNotasFiscais
{
  public:
    // Raises EZURoNFeException "AOwner deve ser do tipo TZURoNFe" without a host.
    explicit TNotasFiscais(TNFeHost* AOwner);
    TNotasFiscais(const TNotasFiscais&) = delete;
    TNotasFiscais& operator=(const TNotasFiscais&) = delete;

    TNFeHost& ZURoNFe() const { return *FHost; }
    std::string GetNamePath() const { return "NotaFiscal"; }

    NotaFiscal& Add();
    NotaFiscal& Insert(int Index);
    NotaFiscal& Items(int Index) const;
    NotaFiscal& operator[](int Index) const { return Items(Index); }
    int Count() const { return static_cast<int>(FItens.size()); }
    void Clear() { FItens.clear(); }
    void Delete(int Index);

    void GerarNFe();
    void Assinar();
    void Validar();
    bool VerificarAssinatura(std::string& Erros);

    // --- Local rejection rules (bodies in fisNFeRegras.cpp) ---
    // Checks every document; false when any failed. Erros receives the text of each failing
    // document followed by CR LF, leaving out a text already collected. An empty list gives true.
    bool ValidarRegrasdeNegocios(std::string& Erros);

    void Imprimir();
    void ImprimirCancelado();
    void ImprimirResumido();
    void ImprimirPDF();
    void ImprimirPDF(std::ostream& AStream);
    void ImprimirResumidoPDF();
    void ImprimirResumidoPDF(std::ostream& AStream);

    // Raises the platform's file error when the file cannot be read.
    bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = false);
    bool LoadFromStream(std::istream& AStream, bool AGerarNFe = false);
    bool LoadFromString(const std::string& AXMLString, bool AGerarNFe = false);
    // A file name given alone is used only for a list of one document; with several, each gets its
    // default name in the given folder.
    bool GravarXML(const std::string& APathNomeArquivo = {});

    // --- INI form and TXT twin (fisNotasFiscaisIni.cpp) ---
    // Adds a document read from INI text or an INI file; true when the list holds a document. A
    // document whose reading raises is removed before the exception goes on.
    bool LoadFromIni(const std::string& AIniString);
    // The INI text of the first document; empty for an empty list.
    std::string GerarIni();
    // One file with the TXT of every document: "NOTA FISCAL|<count>" first, CR LF between lines,
    // Windows-1252; PathSalvar + "NFe.TXT" when no name is given. False for an empty list.
    bool GravarTXT(const std::string& APathNomeArquivo = {});

  private:
    TZURoDFeDANFeReport& DANFEVinculado() const;

    TNFeHost* FHost;
    std::vector<std::unique_ptr<NotaFiscal>> FItens;
};

} // namespace nfe
