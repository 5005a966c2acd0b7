/*
 * Carries one SOAP request from its building to an answer that a derived service interprets. Data
 * moves through the fields: FPDadosMsg is wrapped into FPEnvelopeSoap, the raw answer lands in
 * FPRetornoWS, and FPRetWS is left for the service to fill with the part it reads. Executar owns
 * the order of the steps, and each step relies on fields set by earlier ones. Several base steps
 * only raise an error, so a service must override those its path reaches. The two free functions
 * check and decode answer text.
 */
#include "ZURoDFeWebService.h"

#include "Base64.h"
#include "ZURoDFe.h"
#include "ZURoDFeException.h"
#include "ZURoDFeXmlAssinador.h"
#include "ZURoDates.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisEntrada.h"
#include "fisTimeZone.h"

namespace
{

// The soap12 prefix declared here has to equal the FPSoapVersion set in the constructor, because
// BuildSoapEnvelope uses that field as the prefix of its Envelope, Header and Body elements.
const char* const kAtributosEnvelope = "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                                       "xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"";

} // namespace

bool XmlBemFormado(const std::string& Texto, std::string* Motivo)
{
    // Empty text is refused without touching Motivo, so a caller must start with its own empty
    // string, as CheckResponse does.
    if (Texto.empty())
        return false;
    dfexml::TErroXml erro;
    dfexml::DocXml doc(dfexml::LerXml(Texto, &erro));
    if (!doc.doc && Motivo)
        *Motivo = erro.Mensagem;
    return doc.doc != nullptr;
}

std::string TextoDaResposta(const std::string& RetWS)
{
    return DecodeXmlLetterEntities(DecodeUTF8XmlWithoutDeclaration(RetWS), true);
}

TDFeWebService::TDFeWebService(TZURoDFe& AOwner) : FPDFeOwner(AOwner), FPConfiguracoes(AOwner.Configuracoes())
{
    FPSoapVersion = "soap12";
    FPHeaderElement = "nfeCabecMsg";
    FPBodyElement = "nfeDadosMsg";
    FPSoapEnvelopeAtributtes = kAtributosEnvelope;
    FPValidateReturnCode = true;
    // Derived services call their own Clear at the end of their constructors.
    TDFeWebService::Clear();
}

// Empties the message and answers of the previous call, and the integrator's state when one is
// linked. The envelope, URL, service and action stay: PrepareService and BuildSoapEnvelope replace
// them.
void TDFeWebService::Clear()
{
    FPDadosMsg.clear();
    FPRetornoWS.clear();
    FPRetWS.clear();
    FPMsg.clear();
    if (IDFeIntegradorWS* integ = Integrador())
        integ->Clear();
}

// Null both when no integrator is linked and when the linked one does not implement
// IDFeIntegradorWS. In either case SendData falls through to the SSL channel.
IDFeIntegradorWS* TDFeWebService::Integrador() const
{
    return dynamic_cast<IDFeIntegradorWS*>(FPDFeOwner.Integrador());
}

bool TDFeWebService::IntegratorLinked() const
{
    return Integrador() != nullptr;
}

void TDFeWebService::ApplyWriterOptions(TGeradorOpcoes& Opcoes)
{
    Opcoes.FormatoAlerta = FPConfiguracoes.Geral().FormatoAlerta();
    Opcoes.RetirarAcentos = FPConfiguracoes.Geral().RetirarAcentos();
    Opcoes.RetirarEspacos = FPConfiguracoes.Geral().RetirarEspacos();
    Opcoes.IdentarXML = FPConfiguracoes.Geral().IdentarXML();
    // The time zone is not part of Opcoes: it is assigned to the object GetTimeZoneConf returns,
    // so this call has an effect outside its argument.
    GetTimeZoneConf().Assign(FPConfiguracoes.WebServices().TimeZoneConf());
    Opcoes.QuebraLinha = FPConfiguracoes.WebServices().QuebradeLinha();
}

// The owner's log handler comes first. The message box is used only if the handler left tratado
// false, Show is true, Visualizar is on and a callback is set. Empty text is dropped, so a service
// that keeps the default BuildLogText logs just its start line.
void TDFeWebService::LogMessage(const std::string& AMessage, bool Show)
{
    if (AMessage.empty())
        return;
    bool tratado = false;
    FPDFeOwner.FazerLog(AMessage, tratado);
    if (!tratado && Show && FPConfiguracoes.WebServices().Visualizar() && OnMostrarMensagem)
        OnMostrarMensagem(AMessage);
}

// Callers write no return after this, so an override has to throw as well: if it returned,
// PrepareService would go on with an empty URL.
void TDFeWebService::RaiseError(const std::string& AMessage, const std::exception* AException)
{
    FPDFeOwner.GerarException(AMessage, AException);
}

void TDFeWebService::PrepareService()
{
    Clear();
    DefinirURL();
    if (FPURL.empty())
        RaiseError("URL não definida para: " + ClassName());
    DefinirServicoEAction();
    if (FPServico.empty())
        RaiseError("Servico não definido para: " + ClassName());
    if (FPSoapAction.empty())
        RaiseError("SoapAction não definido para: " + ClassName());
    // An asterisk lets a service say it has no SOAP action: it passes the empty check above, which
    // catches a forgotten action, and is then turned into the empty text that is sent.
    if (FPSoapAction == "*")
        FPSoapAction.clear();
}

void TDFeWebService::DefinirServicoEAction()
{
    FPServico.clear();
    FPSoapAction.clear();
    RaiseError("DefinirServicoEAction não implementado para: " + ClassName());
}

void TDFeWebService::DefinirURL()
{
    RaiseError("DefinirURL não implementado para: " + ClassName());
}

void TDFeWebService::DefinirDadosMsg()
{
    FPDadosMsg.clear();
    RaiseError("DefinirDadosMsg não implementado para: " + ClassName());
}

// Clearing first keeps parameters of an earlier call out of this one. FPVersaoServico must be set
// by now; the envelope itself is added later, in SendData, as "dados".
void TDFeWebService::SetIntegratorParams()
{
    IDFeIntegradorWS* integ = Integrador();
    if (!integ)
        return;
    integ->Clear();
    integ->SetParametro("versaoDados", FPVersaoServico);
    integ->SetParametro("cUF", std::to_string(FPConfiguracoes.WebServices().UFCodigo()));
}

// FPServico becomes the default namespace of both the header and the body element. FPDadosMsg is
// inserted as it stands, without escaping, so it must be an XML fragment with no declaration of
// its own. An empty FPHeaderElement leaves out the whole Header, and BuildHeaderContent is then
// not called.
void TDFeWebService::BuildSoapEnvelope()
{
    const std::string& P = FPSoapVersion;
    std::string t;
    t.reserve(FPDadosMsg.size() + 512);
    t += "<" + P + ":Envelope " + FPSoapEnvelopeAtributtes + ">";
    if (!FPHeaderElement.empty()) {
        t += "<" + P + ":Header>";
        t += "<" + FPHeaderElement + " xmlns=\"" + FPServico + "\">";
        t += BuildHeaderContent();
        t += "</" + FPHeaderElement + ">";
        t += "</" + P + ":Header>";
    }
    t += "<" + P + ":Body>";
    t += "<" + FPBodyElement + " xmlns=\"" + FPServico + "\">";
    t += FPDadosMsg;
    t += "</" + FPBodyElement + ">";
    t += "</" + P + ":Body>";
    t += "</" + P + ":Envelope>";
    FPEnvelopeSoap = std::move(t);
}

// Runs before SendData, so the request is on disk even if transmission fails. An empty FPArqEnv
// turns saving off. Geral.Salvar keeps the bare message and WebServices.Salvar the envelope; the
// stamp is taken once so both names share it.
void TDFeWebService::SaveRequest()
{
    if (FPArqEnv.empty())
        return;
    const std::string stamp = FileStamp();
    const bool assinado = LowerAscii(FPEnvelopeSoap).find("<signature") != std::string::npos;
    if (FPConfiguracoes.Geral().Salvar())
        FPDFeOwner.Gravar(stamp + "-" + FPArqEnv + ".xml", FPDadosMsg, {},
                          LowerAscii(FPDadosMsg).find("<signature") != std::string::npos);
    if (FPConfiguracoes.WebServices().Salvar())
        FPDFeOwner.Gravar(stamp + "-" + FPArqEnv + "-soap.xml", FPEnvelopeSoap, {}, assinado);
}

// Also runs after a failure. When SendData raised, FPRetWS is still empty and nothing is written;
// when TratarResposta raised after filling it, the answer is kept.
void TDFeWebService::SaveResponse()
{
    // Only an accepted answer is kept: CheckResponse drops a garbled one.
    if (FPArqResp.empty() || FPRetWS.empty())
        return;
    const std::string stamp = FileStamp();
    if (FPConfiguracoes.Geral().Salvar())
        FPDFeOwner.Gravar(stamp + "-" + FPArqResp + ".xml", FPRetWS, {}, true);
    if (FPConfiguracoes.WebServices().Salvar())
        FPDFeOwner.Gravar(stamp + "-" + FPArqResp + "-soap.xml", FPRetornoWS, {}, true);
}

void TDFeWebService::SendData()
{
    FPRetWS.clear();
    FPRetornoWS.clear();

    TCertificadosConf& cert = FPConfiguracoes.Certificados();
    // Checked only when a certificate is configured and VerificarValidade is on. It sits before
    // the retry loop, so an expired certificate stops the call with nothing sent and
    // OnTransmitError not called.
    if ((!cert.NumeroSerie().empty() || !cert.DadosPFX().empty() || !cert.ArquivoPFX().empty()) &&
        cert.VerificarValidade()) {
        const TDateTime venc = FPDFeOwner.SSL().CertDataVenc();
        if (venc < Now())
            throw EZURoDFeException("Data de Validade do Certificado já expirou: " + FormatDateDMY(venc));
    }

    // A signed envelope is left byte for byte as it is, since changing the signed content would
    // invalidate the signature.
    if ((FPMimeType.empty() || LowerAscii(FPMimeType).find("xml") != std::string::npos) &&
        !FPEnvelopeSoap.empty() && LowerAscii(FPEnvelopeSoap).find("<signature") == std::string::npos)
        FPEnvelopeSoap = ConvertXmlToUTF8(FPEnvelopeSoap);

    // A retry asked by OnTransmitError is honoured at most Tentativas times.
    int retentativas = 0;
    // Counts retries, not transmissions: with Tentativas at 3, the counter lets retries through at
    // 0, 1 and 2 and refuses at 3, so at most four transmissions take place.
    const int maxRetentativas = FPConfiguracoes.WebServices().Tentativas();
    bool retentar;
    do {
        retentar = false;
        bool tratado = false;
        FPRetWS.clear();
        FPRetornoWS.clear();
        int httpResultCode = 0;
        int internalErrorCode = 0;
        try {
            if (FPDFeOwner.OnTransmit) {
                FPDFeOwner.OnTransmit(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType, FPRetornoWS,
                                      httpResultCode, internalErrorCode);
                // Only the internal error code makes this channel fail here; an HTTP code by
                // itself raises nothing.
                if (internalErrorCode != 0)
                    throw EZURoDFeException("Erro ao Transmitir");
            } else if (IDFeIntegradorWS* integ = Integrador()) {
                integ->SetParametro("dados", EncodeBase64Bytes(FPEnvelopeSoap));
                integ->Enviar(true);
                const std::vector<std::string>& r = integ->Respostas();
                // The payload is the seventh line, r[6]. With three to six lines, r[2] is used as
                // the error text; with fewer, the generic message is raised.
                if (r.size() < 7) {
                    if (r.size() > 2)
                        throw EZURoDFeException(r[2], 0);
                    throw EZURoDFeException("Resposta do Integrador inválida");
                }
                if (IsBase64Text(r[6])) {
                    const Bytes b = DecodeBase64Bytes(r[6]);
                    FPRetornoWS.assign(b.begin(), b.end());
                } else
                    FPRetornoWS = r[6];
            } else {
                TDFeSSL& ssl = FPDFeOwner.SSL();
                try {
                    FPRetornoWS = ssl.Enviar(FPEnvelopeSoap, FPURL, FPSoapAction, FPMimeType,
                                             FPAuthorizationHeader, FPValidateReturnCode);
                } catch (...) {
                    // The codes are copied before rethrowing because the outer handler passes them
                    // to OnTransmitError.
                    httpResultCode = ssl.HTTPResultCode();
                    internalErrorCode = ssl.InternalErrorCode();
                    throw;
                }
                httpResultCode = ssl.HTTPResultCode();
                internalErrorCode = ssl.InternalErrorCode();
            }
        } catch (...) {
            if (FPDFeOwner.OnTransmitError)
                FPDFeOwner.OnTransmitError(httpResultCode, internalErrorCode, FPURL, FPEnvelopeSoap, FPSoapAction,
                                           retentar, tratado);
            if (retentar && retentativas >= maxRetentativas)
                retentar = false;
            // Without a retry or tratado, the original exception goes on. With tratado alone, the
            // loop ends normally with an empty answer, and TratarResposta still runs on it. If the
            // handler sets both flags, the retry wins while attempts remain.
            if (!retentar && !tratado)
                throw;
            if (retentar)
                ++retentativas;
            else
                FPRetornoWS.clear();
        }
    } while (retentar);
    // An answer longer than any the authority gives, or one carrying a DOCTYPE, is not read at all.
    try {
        ChecarTextoXml(FPRetornoWS, kLimiteRespostaWS, "Texto da resposta do webservice");
    } catch (...) {
        FPRetornoWS.clear();
        throw;
    }
}

bool TDFeWebService::TratarResposta()
{
    RaiseError("TratarResposta não implementado para: " + ClassName());
    return false;
}

void TDFeWebService::FinishService() {}

// Executar does not call this, so a service has to, after filling FPRetWS. On failure FPRetWS is
// emptied, which also keeps SaveResponse from writing it, and the raw answer is added to the
// message.
void TDFeWebService::CheckResponse()
{
    // An answer carried as escaped text in the result element is unwrapped once, here, so it is
    // checked, read and saved as the XML it is.
    FPRetWS = UnwrapEscapedXml(FPRetWS);
    std::string motivo;
    if (!FPRetWS.empty() && XmlBemFormado(FPRetWS, &motivo))
        return;
    FPRetWS.clear();
    std::string msg = "Erro ao obter resposta do webservice.";
    if (motivo == kMensagemDoctype)
        msg += "\r\n" + motivo;
    if (!FPRetornoWS.empty())
        msg += "\r\n" + FPRetornoWS;
    throw EZURoDFeException(msg);
}

std::string TDFeWebService::ServiceNamespacePrefix()
{
    return FPDFeOwner.GetNameSpaceURI() + "/wsdl/";
}

// The signed text replaces FPDadosMsg only on success; if signing throws, the field keeps its
// earlier value and the reason goes through RaiseError after the prefix.
void TDFeWebService::SignMessage(const std::string& AXML, const std::string& docElement,
                                 const std::string& infElement, const std::string& ErrorPrefix,
                                 const std::string& SignatureNode, const std::string& SelectionNamespaces,
                                 const std::string& IdSignature)
{
    try {
        FPDadosMsg = FPDFeOwner.SSL().Assinar(AXML, docElement, infElement, SignatureNode, SelectionNamespaces,
                                              IdSignature, {});
    } catch (const std::exception& E) {
        RaiseError(ErrorPrefix + (ErrorPrefix.empty() ? "" : "\r\n") + E.what());
    }
}

// Empty by default; Executar passes the exception itself along with this text, so the cause still
// reaches RaiseError.
std::string TDFeWebService::BuildErrorText(const std::exception&)
{
    return {};
}

std::string TDFeWebService::BuildHeaderContent()
{
    return BuildUFSoap() + GerarVersaoDadosSoap();
}

// Reached only through BuildHeaderContent, so a service without a header element, or with its own
// header content, need not override it.
std::string TDFeWebService::GerarVersaoDadosSoap()
{
    RaiseError("GerarVersaoDadosSoap não implementado para: " + ClassName());
    return {};
}

std::string TDFeWebService::BuildUFSoap()
{
    return "<cUF>" + std::to_string(FPConfiguracoes.WebServices().UFCodigo()) + "</cUF>";
}

std::string TDFeWebService::FileStamp()
{
    return FormatDateTimeDMY(Now(), "YYYYMMDDhhnnss");
}

bool TDFeWebService::Executar()
{
    LogMessage("Inicio " + ClassName(), false);
    // Outside the try: if preparation fails, FinishService is not run.
    PrepareService();

    bool result = false;
    try {
        DefinirDadosMsg();
        if (IntegratorLinked())
            SetIntegratorParams();
        BuildSoapEnvelope();
        SaveRequest();
        // The inner block logs and saves whatever arrived before the error moves on; the outer one
        // turns a std::exception into RaiseError with the service's text. Failures while building
        // or saving the request bypass both and go straight to FinishService.
        try {
            try {
                SendData();
                result = TratarResposta();
            } catch (...) {
                LogMessage(BuildLogText(), true);
                SaveResponse();
                throw;
            }
            LogMessage(BuildLogText(), true);
            SaveResponse();
        } catch (const std::exception& E) {
            result = false;
            RaiseError(BuildErrorText(E), &E);
        }
    } catch (...) {
        FinishService();
        throw;
    }
    FinishService();
    return result;
}
