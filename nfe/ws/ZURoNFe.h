#pragma once
// TZURoNFe: the NF-e component as far as the web services need it. It owns the
// NF-e configuration and the service holder, shows its activity through a
// status, and answers the services' endpoint and version lookups from the
// services table.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>

#include "Money.h"
#include "ZURoDFe.h"
#include "ZURoDFeException.h"
#include "fisConversaoNFe.h"
#include "fisEventoNFe.h"
#include "fisNotasFiscais.h"
#include "nfeConfiguracoes.h"
#include "nfeInutilizacao.h"

namespace nfe
{

class TWebServices;
class TNFe;

// EZURoNFeException (derived from EZURoDFeException, nothing added) comes with
// the documents (fisNotasFiscais.h).

class TZURoNFe : public TZURoDFe, public TNFeHost
{
  public:
    TZURoNFe();
    ~TZURoNFe() override;

    TConfiguracoesNFe& Configuracoes() { return static_cast<TConfiguracoesNFe&>(TZURoDFe::Configuracoes()); }
    // The settings as the documents read them (the document host's view), taken
    // afresh from the configuration at every call.
    const TNFeHostConfiguracoes& Configuracoes() const override;
    TWebServices& WebServices() { return *FWebServices; }

    TStatusZURoNFe Status() const { return FStatus; }
    // Fires OnStatusChange when the status changes.
    void SetStatus(TStatusZURoNFe AValue);

    std::string GetNomeModeloDFe() override;
    std::string GetNameSpaceURI() override;
    std::string SchemaNameForService(const std::string& NomeServico) override;

    // The layout's address, namespace and SOAP action in the section of the
    // configured model, UF (SVC-AN/SVC-RS in those contingencies) and
    // environment; Versao receives the version found.
    void LerServicoDeParams(TLayOut ALayOut, double& Versao, std::string& URL, std::string& Servico,
                            std::string& SoapAction);
    // The layout's version in the configured UF's section, "0.00".
    std::string LerVersaoDeParams(TLayOut LayOutServico);

    // NFC-e QR code and consultation address, schema names, contingency key.
    // The QR-code version used for a layout: at least 1 for layout 4.00, 0 before it.
    TfisVersaoQrCode AjustarVersaoQRCode(TfisVersaoQrCode AVersaoQRCode, TfisVersaoDF AVersaoXML) const;
    // The QR-code text of an NFC-e (versions 1 and 2, the off-line form for a key of emission
    // type 9), hashed with the configured CSC; raises EZURoNFeException "CSC não informado." when
    // there is none, and the table's error for a state code outside the table. Version 1 carries
    // dhEmi as the document writes it: the offset it was read with (FusoEmissao) when it is of
    // that moment, else the state's offset then.
    std::string GetURLQRCode(int cUF, TfisTipoAmbiente tpAmb, const std::string& Chave,
                             const std::string& Destinatario, TDateTime DataHoraEmissao, Money ValorTotalNF,
                             Money ValorICMS, const std::string& DigestValue, double Versao,
                             const TFusoLido& FusoEmissao = {}) override;
    // The state's NFC-e consultation address from the services table.
    std::string GetURLConsultaNFCe(int cUF, TfisTipoAmbiente tpAmb, double Versao) override;
    // The schema of a document, cancellation, voiding or event text.
    TSchemaNFe IdentificaSchema(const std::string& AXML) const;
    // The schema file of the layout's request at that version (or the nearest lower one) in
    // PathSchemas; empty when the layout has no schema or no file matches.
    std::string GerarNomeArqSchema(TLayOut Layout, double Versao) override;
    // PathSchemas + the event's schema stem (+ the model name for EPEC) + "_v9.99.xsd"; empty
    // for version 0.
    std::string GerarNomeArqSchemaEvento(TSchemaNFe ASchemaEventoNFe, double Versao);
    // The 36-digit key of a note printed on security paper (FS-DA).
    std::string GerarChaveContingencia(const TNFe& FNFe) const;
    // Modulo-11 digit of a 35-digit contingency key body (weights 4329876543...).
    static int ContingencyKeyDigit(const std::string& Corpo);

    // Documents, batch sending, DANFE link, status codes, e-mail.
    TNotasFiscais& NotasFiscais() { return *FNotasFiscais; }
    // Signs and validates every note and sends them as one batch (at most 50);
    // true when sent. With Imprimir, the confirmed notes go to the DANFE.
    bool Enviar(const std::string& ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    bool Enviar(std::int64_t ALote, bool Imprimir = true, bool Sincrono = false, bool Zipado = false);
    // The linked receipt printer (not owned); the link is undone when either side goes.
    TZURoDFeDANFeReport* DANFE() const override { return FDANFE; }
    void SetDANFE(TZURoDFeDANFeReport* AValue) override;
    TNotasFiscais* ListaNotasFiscais() override { return FNotasFiscais.get(); }
    TZURoDFe* ComponenteDFe() override { return this; }
    bool CstatConfirmada(int AValue) const override;
    bool CstatProcessado(int AValue) const override;
    bool CstatCancelada(int AValue) const override;
    bool EhAutorizacao(TfisVersaoDF AVersao, TfisModeloDF AModelo, int AUFCodigo) const override;
    std::string GetPathNFe(TDateTime Data, const std::string& CNPJ, const std::string& IE, int Modelo) override;
    bool Gravar(const std::string& NomeArquivo, const std::string& Conteudo) override;
    TDFeSSL& SSL() override { return TZURoDFe::SSL(); }
    bool TemOnAntesDeAssinar() const override;
    // The base's e-mail, with the status stNFeEmail while it is sent.
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const platform::TStringList* sMensagem = nullptr, const platform::TStringList* sCC = nullptr,
                     const platform::TStringList* Anexos = nullptr, std::istream* StreamNFe = nullptr,
                     const std::string& NomeArq = {}, const platform::TStringList* sReplyTo = nullptr,
                     const platform::TStringList* sBCC = nullptr) override;
    // The documents' form of the same.
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto, const platform::TStringList& sMensagem,
                     const platform::TStringList& sCC, const platform::TStringList& Anexos,
                     const std::string& StreamNFe, const std::string& NomeArq,
                     const platform::TStringList& sReplyTo) override;

    // CSC administration and document distribution (bodies in
    // ZURoNFeDistribuicao.cpp). Each runs its service and raises its message
    // when the service answers false.
    bool AdministrarCSC(const std::string& ARaizCNPJ, TfisIndOperacao AIndOP, int AIdCSC,
                        const std::string& ACodigoCSC);
    bool DistribuicaoDFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU,
                         const std::string& ANSU, const std::string& AchNFe = {});
    bool DistribuicaoDFePorUltNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AultNSU);
    bool DistribuicaoDFePorNSU(int AcUFAutor, const std::string& ACNPJCPF, const std::string& ANSU);
    bool DistribuicaoDFePorChaveNFe(int AcUFAutor, const std::string& ACNPJCPF, const std::string& AchNFe);

    // Protocol query, events and voiding.
    // The event batch sent by EnviarEvento, the correction letters of
    // EnviarCartaCorrecao and the voiding document.
    evento::TEventoNFe& EventoNFe() { return *FEventoNFe; }
    evento::TEventoNFe& CartaCorrecao() { return *FCartaCorrecao; }
    TinutNFe& InutNFe() { return *FInutNFe; }
    // Queries the key given (the list is emptied first) or, without one, each
    // loaded note by its own key; the caller reads WebServices().Consulta().
    bool Consultar(const std::string& AChave = {}, bool AExtrairEventos = false);
    // Cancels every loaded note by event, with the protocol its query gives;
    // raises with the answer's reason unless the event is registered (135, 136, 155).
    bool Cancelamento(const std::string& AJustificativa, std::int64_t ALote = 0);
    // Sends EventoNFe (at most 20 events), completed from the loaded notes; true
    // when the batch was processed (each event's outcome is in its RetInfEvento).
    bool EnviarEvento(std::int64_t idLote);
    // Sends the correction letters of CartaCorrecao through EventoNFe.
    bool EnviarCartaCorrecao(std::int64_t idLote);
    // Voids the range with the configured model.
    bool Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                    int ANumInicial, int ANumFinal);
    // Printing of events and voidings through the linked DANFE.
    void ImprimirEvento();
    void ImprimirEventoPDF();
    void ImprimirInutilizacao();
    void ImprimirInutilizacaoPDF();
    // The event batch's XML (generated when there is none yet).
    bool GravarStream(std::ostream& AStream);
    // E-mails the event XML and its PDF.
    void EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                           const platform::TStringList* sMensagem = nullptr,
                           const platform::TStringList* sCC = nullptr,
                           const platform::TStringList* Anexos = nullptr,
                           const platform::TStringList* sReplyTo = nullptr);

  private:
    // Protocol query, events and voiding.
    std::unique_ptr<evento::TEventoNFe> FEventoNFe = std::make_unique<evento::TEventoNFe>();
    std::unique_ptr<evento::TEventoNFe> FCartaCorrecao = std::make_unique<evento::TEventoNFe>();
    std::unique_ptr<TinutNFe> FInutNFe = std::make_unique<TinutNFe>();

    TStatusZURoNFe FStatus = TStatusZURoNFe::stIdle;
    std::unique_ptr<TWebServices> FWebServices;
    // Documents, batch sending, DANFE link.
    std::unique_ptr<TNotasFiscais> FNotasFiscais;
    TZURoDFeDANFeReport* FDANFE = nullptr;
    mutable TNFeHostConfiguracoes FConfiguracoesHost;
};

} // namespace nfe
