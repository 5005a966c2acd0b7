/*
 * Asks for the current situation of one document by its access key and applies the answer to the
 * loaded notes and to the saved files. DefinirURL takes state and model from the key and settles
 * the environment and version that DefinirDadosMsg then writes, so it must run first.
 * TRetConsSitNFe splits the answer into protocol, cancellation and events. TratarResposta refuses
 * an answer about another key, copies the rest into the service, decides which protocol, date and
 * message count, and finally updates the matching note and its files.
 */
#include "nfeConsulta.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "ZURoDFeException.h"
#include "ZURoFiles.h"
#include "ZURoNFe.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoXml.h"
#include "fisChaveAcesso.h"
#include "fisNotasFiscais.h"
#include "fisUF.h"
#include "nfeEventosComum.h"

namespace nfe
{

using K = TfisTipoCampo;

// --- TConsSitNFe -------------------------------------------------------------------------

bool TConsSitNFe::GerarXML()
{
    Gerador.ArquivoFormatoXML.clear();
    Gerador.wGrupo("consSitNFe " + std::string("xmlns=\"") + kNFeNamespace + "\" versao=\"" + Versao + "\"");
    Gerador.wCampo(K::tcStr, "EP03", "tpAmb", 1, 1, 1, TfisTipoAmbienteToCode(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(K::tcStr, "EP04", "xServ", 9, 9, 1, "CONSULTAR", "Descrição do serviço");
    Gerador.wCampo(K::tcEsp, "EP05", "chNFe", 44, 44, 1, chNFe, "Chave da NFe");
    Gerador.wGrupo("/consSitNFe");
    return Gerador.ListaDeAlertas.Count() == 0;
}

std::string TConsSitNFe::ObterNomeArquivo() const
{
    // Digits only, so a key given with blanks or a leading "NFe" yields the same name as the bare
    // one.
    return KeepDigits(chNFe) + "-ped-sit.xml";
}

// --- TRetConsSitNFe ----------------------------------------------------------------------

TRetConsSitNFe::TRetConsSitNFe() = default;

bool TRetConsSitNFe::LerXml()
{
    TLeitor& L = Leitor;
    try {
        L.SetGrupo(L.Arquivo());
        if (L.rExtrai(1, "retConsSitNFe").empty())
            return false;
        versao = L.rAtributo("versao", "retConsSitNFe");
        tpAmb = CodigoAmbiente(L.rCampo(K::tcStr, "tpAmb").AsText());
        verAplic = L.rCampo(K::tcStr, "verAplic").AsText();
        nRec = L.rCampo(K::tcStr, "nRec").AsText();
        cStat = Inteiro(L.rCampo(K::tcInt, "cStat"));
        xMotivo = L.rCampo(K::tcStr, "xMotivo").AsText();
        cUF = Inteiro(L.rCampo(K::tcInt, "cUF"));
        dhRecbto = L.rCampo(K::tcDatHor, "dhRecbto").AsDateTime();
        chNfe = L.rCampo(K::tcStr, "chNFe").AsText();

        // The protocol is read only for these statuses. For any other, XMLprotNFe stays empty and
        // protNFe keeps its defaults, which TratarResposta takes as having no protocol to join to
        // the note.
        static const int comProtocolo[] = {100, 101, 104, 110, 150, 151, 155, 301, 302, 303};
        if (std::find(std::begin(comProtocolo), std::end(comProtocolo), cStat) != std::end(comProtocolo)) {
            XMLprotNFe = L.rExtrai(1, "protNFe");
            // Names such as tpAmb, cStat and xMotivo occur in the answer's header as well;
            // extracting infProt first makes the reads below take the protocol's own values. The
            // raw XMLprotNFe is kept even if infProt is missing.
            if (!XMLprotNFe.empty() && !L.rExtrai(2, "infProt").empty()) {
                protNFe.tpAmb = CodigoAmbiente(L.rCampo(K::tcStr, "tpAmb").AsText());
                protNFe.verAplic = L.rCampo(K::tcStr, "verAplic").AsText();
                protNFe.chNFe = L.rCampo(K::tcStr, "chNFe").AsText();
                protNFe.dhRecbto = L.rCampo(K::tcDatHor, "dhRecbto").AsDateTime();
                // A TDateTime holds no UTC offset, so the original text is handed over as well.
                protNFe.dhRecbtoFuso.Lembrar(L.rTexto("dhRecbto"));
                protNFe.nProt = L.rCampo(K::tcStr, "nProt").AsText();
                protNFe.digVal = L.rCampo(K::tcStr, "digVal").AsText();
                protNFe.cStat = Inteiro(L.rCampo(K::tcInt, "cStat"));
                protNFe.xMotivo = L.rCampo(K::tcStr, "xMotivo").AsText();
                protNFe.cMsg = Inteiro(L.rCampo(K::tcInt, "cMsg"));
                protNFe.xMsg = L.rCampo(K::tcStr, "xMsg").AsText();
            }
        }

        // Zero means that there is no cancellation record; TratarResposta tests for a value above
        // zero. The three statuses below are also in the list above, so a cancelled document can
        // bring both its protocol and its cancellation.
        retCancNFe.cStat = 0;
        if (cStat == 101 || cStat == 151 || cStat == 155) {
            if (!L.rExtrai(1, "infCanc").empty()) {
                retCancNFe.tpAmb = CodigoAmbiente(L.rCampo(K::tcStr, "tpAmb").AsText());
                retCancNFe.verAplic = L.rCampo(K::tcStr, "verAplic").AsText();
                retCancNFe.cStat = Inteiro(L.rCampo(K::tcInt, "cStat"));
                retCancNFe.xMotivo = L.rCampo(K::tcStr, "xMotivo").AsText();
                retCancNFe.cUF = Inteiro(L.rCampo(K::tcInt, "cUF"));
                retCancNFe.chNFE = L.rCampo(K::tcStr, "chNFe").AsText();
                retCancNFe.dhRecbto = L.rCampo(K::tcDatHor, "dhRecbto").AsDateTime();
                retCancNFe.nProt = L.rCampo(K::tcStr, "nProt").AsText();
            }
        }

        // Events are read whatever the status. They are numbered from 1 until the first missing
        // one, and each is parsed by a reader of its own over its own piece of text, so its tags
        // do not mix with those of the answer.
        procEventoNFe = std::make_unique<TRetEventoNFeCollection>();
        for (int i = 1;; ++i) {
            const std::string grupo = L.rExtrai(1, "procEventoNFe", "", i);
            if (grupo.empty())
                break;
            TRetEventoNFeCollectionItem* item = procEventoNFe->New();
            item->RetEventoNFe.Leitor.SetArquivo(grupo);
            item->RetEventoNFe.XML = grupo;
            item->RetEventoNFe.LerXml();
        }
        return true;
    } catch (...) {
        return false;
    }
}

// --- TNFeConsulta ------------------------------------------------------------------------

namespace
{

// The first key named by the answer that is not the one asked about; empty when every key it
// names (most name one, some none) is that one.
std::string ChaveDeOutraNota(const TRetConsSitNFe& ret, const std::string& consultada)
{
    // Keys are gathered from the answer, its protocol, its cancellation, then each event and that
    // event's results. The first that differs is returned, so this order decides which key the
    // message names.
    std::vector<std::string> chaves = {ret.chNfe, ret.protNFe.chNFe, ret.retCancNFe.chNFE};
    if (ret.procEventoNFe)
        for (int i = 0; i < ret.procEventoNFe->Count(); ++i) {
            const evento::TRetEventoNFe& e = ret.procEventoNFe->GetItem(i)->RetEventoNFe;
            chaves.push_back(e.InfEvento.chNFe);
            for (int j = 0; j < e.retEvento.Count(); ++j)
                chaves.push_back(e.retEvento.GetItem(j)->RetInfEvento.chNFe);
        }
    for (const std::string& c : chaves) {
        // Compared by digits, with keys left empty skipped. The key asked about must itself be
        // digits only, as SetNFeChave stores it.
        const std::string digitos = KeepDigits(c);
        if (!digitos.empty() && digitos != consultada)
            return digitos;
    }
    return {};
}

} // namespace

// ANotas may be null: each use of FNotas tests it first, and the query then works from the key
// alone.
TNFeConsulta::TNFeConsulta(TZURoNFe& AOwner, TNotasFiscais* ANotas) : TNFeWebService(AOwner), FNotas(ANotas)
{
    Clear();
}

void TNFeConsulta::SetNFeChave(const std::string& AValue)
{
    // The stored key is either empty or already checked, so an equal value needs no second check.
    if (AValue == FNFeChave)
        return;
    // The check runs on the digits, so "NFe" followed by the 44 digits is accepted and stored
    // without the prefix. On failure the exception shows the text as given and the former key
    // stays.
    const std::string digitos = KeepDigits(AValue);
    if (!IsValidAccessKey(digitos))
        throw EZURoNFeException("Chave \"" + AValue + "\" inválida.");
    FNFeChave = digitos;
}

void TNFeConsulta::Clear()
{
    // The key is not touched here. The base goes first, and the values of this service are set
    // over its own.
    TNFeWebService::Clear();
    FPStatus = TStatusZURoNFe::stNFeConsulta;
    FPLayout = TLayOut::LayNfeConsulta;
    FPArqEnv = "ped-sit";
    FPArqResp = "sit";
    FverAplic.clear();
    FXMotivo.clear();
    FProtocolo.clear();
    Fversao.clear();
    FRetNFeDFe.clear();
    FcStat = 0;
    FDhRecbto = 0;
    FTpAmb = FPConfiguracoesNFe.WebServices().Ambiente();
    FcUF = FPConfiguracoesNFe.WebServices().UFCodigo();
    // The three results are made anew because TratarResposta writes the cancellation and the
    // events only when the answer has some; otherwise those of an earlier query would remain. It
    // also dereferences all three without a test.
    FprotNFe = std::make_unique<TProcNFe>();
    FretCancNFe = std::make_unique<TRetCancNFe>();
    FprocEventoNFe = std::make_unique<TRetEventoNFeCollection>();
}

void TNFeConsulta::DefinirURL()
{
    FPVersaoServico.clear();
    FPURL.clear();
    // Model and state come from the key, so a document of another state or model than the
    // configured one is asked at the service that fits it.
    const std::string modelo = TfisModeloDFToPrefix(ModelOfKey(FNFeChave));
    // A key beginning with "35" gives 35. One that is too short or does not begin with two digits
    // gives 0, where std::stoi could throw.
    FcUF =
        FNFeChave.size() >= 2 && IsAllDigits(FNFeChave.substr(0, 2)) ? std::stoi(FNFeChave.substr(0, 2)) : 0;
    double versao = TfisVersaoDFToNumber(FPConfiguracoesNFe.Geral().VersaoDF());
    // The first loaded note decides the environment, and the configuration does so only when none
    // is loaded. DefinirDadosMsg writes this same value, which keeps address and message in
    // agreement.
    FTpAmb = FNotas && FNotas->Count() > 0 ? FNotas->Items(0).NFe.Ide.tpAmb
                                           : FPConfiguracoesNFe.WebServices().Ambiente();
    const std::string uf = UFDoServico(FPConfiguracoesNFe, UFCodeToAbbrev(FcUF));
    FPNFeOwner.TZURoDFe::LerServicoDeParams(modelo, uf, FTpAmb, TLayOutToServiceName(FPLayout), versao, FPURL,
                                            FPServico, FPSoapAction);
    FPVersaoServico = FloatToTextWithSeparator(versao, '.', "0.00");
}

void TNFeConsulta::DefinirServicoEAction()
{
    const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
    // Below 4.00 the names are set here whatever the lookup gave. "NfeConsulta" needs all four
    // conditions at once: state code 29, model NF-e, layout 3.10 and normal emission; failing one
    // of them gives "NfeConsulta2".
    if (geral.VersaoDF() < TfisVersaoDF::ve400) {
        if (FPConfiguracoesNFe.WebServices().UFCodigo() == 29 && geral.ModeloDF() == TfisModeloDF::moNFe &&
            geral.VersaoDF() == TfisVersaoDF::ve310 && geral.FormaEmissao() == TfisTipoEmissao::teNormal)
            FPServico = ServiceNamespacePrefix() + "NfeConsulta";
        else
            FPServico = ServiceNamespacePrefix() + "NfeConsulta2";
        FPSoapAction = FPServico;
        return;
    }
    // From 4.00 on, names found by the lookup are kept and only empty ones are filled.
    if (FPServico.empty())
        FPServico = ServiceNamespacePrefix() + "NFeConsultaProtocolo4";
    if (FPSoapAction.empty())
        FPSoapAction = FPServico + "/nfeConsultaNF";
}

void TNFeConsulta::DefinirDadosMsg()
{
    TConsSitNFe cons;
    // Environment and version are those that DefinirURL settled, not read again from the
    // configuration.
    cons.tpAmb = FTpAmb;
    cons.chNFe = FNFeChave;
    cons.Versao = FPVersaoServico;
    ApplyWriterOptions(cons.Gerador.Opcoes);
    cons.GerarXML();
    FPDadosMsg = cons.Gerador.ArquivoFormatoXML;
}

void TNFeConsulta::SetIntegratorParams()
{
    TNFeWebService::SetIntegratorParams();
    SetIntegratorMethod("NfeConsulta2Soap12");
}

std::string TNFeConsulta::BuildUFSoap()
{
    // At sending time FcUF holds the key's state, set by DefinirURL; TratarResposta later replaces
    // it with the answer's.
    return "<cUF>" + std::to_string(FcUF) + "</cUF>";
}

std::string TNFeConsulta::FileStamp()
{
    return TrimText(FNFeChave);
}

void TNFeConsulta::SalvarEventos(const std::string& Fatia)
{
    // Cuts one event at a time off the front, so a slice with two events gives two files. Each
    // turn shortens the rest by a whole element, and a missing opening or closing tag ends the
    // loop, so it cannot run on.
    std::string resto = Fatia;
    while (!resto.empty()) {
        const size_t ini = resto.find("<procEventoNFe");
        if (ini == std::string::npos)
            break;
        const size_t fim = resto.find("</procEventoNFe>", ini);
        if (fim == std::string::npos)
            break;
        const size_t depois = fim + std::string("</procEventoNFe>").size();
        const std::string peca = resto.substr(ini, depois - ini);
        resto = resto.substr(depois);

        // The event keeps its own layout version ("1.00"): the query's ("4.00")
        // would make a file its schema refuses.
        std::string versaoEvento;
        // The search stays within the opening tag, so the version of an inner element is not taken
        // for the event's. The 8 is the length of versao=" with its quote.
        const std::string abertura = peca.substr(0, peca.find('>'));
        const size_t v = abertura.find("versao=\"");
        if (v != std::string::npos)
            versaoEvento = abertura.substr(v + 8, abertura.find('"', v + 8) - (v + 8));
        // An event without a version of its own takes that of the answer, so TratarResposta must
        // set Fversao before calling this.
        if (versaoEvento.empty())
            versaoEvento = Fversao;
        // The opening tag is written anew with the namespace on it, because inside the answer it
        // may only be inherited from an outer element, and the event must stand alone as a file.
        const std::string texto = "<procEventoNFe versao=\"" + versaoEvento + "\" xmlns=\"" + kNFeNamespace +
                                  "\">" + ExtractXmlTagContent(peca, "procEventoNFe") + "</procEventoNFe>";
        // Only digits make the name: a well-formed Id gives the same 52 characters, and a
        // malformed answer cannot lead the file out of the event folder.
        std::string stem;
        const size_t id = texto.find("Id=");
        // The six characters passed over are Id, the equals sign, the quote and the letters ID.
        // std::min keeps the start within the text, since substr throws when it lies beyond the
        // end.
        if (id != std::string::npos)
            stem = KeepDigits(texto.substr(std::min(texto.size(), id + 6), 52));
        if (stem.empty())
            stem = FormatDateTimeDMY(Now(), "YYYYMMDDhhnnss");
        bool ok = false;
        const TfisTpEvento tipo = CodeToTfisTpEventoNFe(ok, TrimText(ExtractXmlTagContent(peca, "tpEvento")));
        const std::string cnpj = TrimText(ExtractXmlTagContent(peca, "CNPJ"));
        const std::string pasta =
            WithTrailingBackslash(FPConfiguracoesNFe.Arquivos().GetPathEvento(tipo, cnpj, {}, 0));
        FPDFeOwner.Gravar(stem + "-procEventoNFe.xml", texto, pasta, true);
    }
}

bool TNFeConsulta::TratarResposta()
{
    // A local object receives the reading, so the service's own fields stay as they were until the
    // key has been checked.
    TRetConsSitNFe ret;
    FPRetWS = ExtractFirstXmlTagContent({"NfeConsultaNF2Result", "NfeConsultaNFResult", "nfeResultMsg"},
                                        FPRetornoWS, false, true, true);
    CheckResponse();
    ret.Leitor.SetArquivo(TextoDaResposta(FPRetWS));
    ret.LerXml();

    // An answer that names another key (in the answer, its protocol, its cancellation or its
    // events) tells nothing of the key asked about: none of it is kept, no note changes.
    const std::string outra = ChaveDeOutraNota(ret, FNFeChave);
    if (!outra.empty()) {
        FPMsg = "A resposta da consulta é da chave " + outra + ", não da chave consultada " + FNFeChave;
        return false;
    }

    Fversao = ret.versao;
    FTpAmb = ret.tpAmb;
    FverAplic = ret.verAplic;
    FcStat = ret.cStat;
    FXMotivo = ret.xMotivo;
    FcUF = ret.cUF;
    FPMsg = FXMotivo;
    // Tells whether protocol, date and message come from a cancellation. The cancellation record
    // is taken first, a cancellation event replaces it, and the last such event wins. With
    // protocol A in the record and B in an event, FProtocolo ends as B, and the authorisation
    // protocol is then not considered.
    bool cancelada = false;

    if (ret.retCancNFe.cStat > 0) {
        *FretCancNFe = ret.retCancNFe;
        cancelada = true;
        FProtocolo = ret.retCancNFe.nProt;
        FDhRecbto = ret.retCancNFe.dhRecbto;
        FPMsg = ret.xMotivo;
    }

    {
        // Copied field by field: the XML texts and the writer that a TProcNFe also has are not
        // carried over.
        TProcNFe& p = *FprotNFe;
        const TProcNFe& r = ret.protNFe;
        p.PathNFe = r.PathNFe;
        p.PathRetConsReciNFe = r.PathRetConsReciNFe;
        p.PathRetConsSitNFe = r.PathRetConsSitNFe;
        p.tpAmb = r.tpAmb;
        p.verAplic = r.verAplic;
        p.chNFe = r.chNFe;
        p.dhRecbto = r.dhRecbto;
        p.dhRecbtoFuso = r.dhRecbtoFuso;
        p.nProt = r.nProt;
        p.digVal = r.digVal;
        p.cStat = r.cStat;
        p.xMotivo = r.xMotivo;
        p.Versao = r.Versao;
        p.cMsg = r.cMsg;
        p.xMsg = r.xMsg;
    }

    if (ret.procEventoNFe && ret.procEventoNFe->Count() > 0) {
        FprocEventoNFe->Clear();
        for (int i = 0; i < ret.procEventoNFe->Count(); ++i) {
            const evento::TRetEventoNFe& de = ret.procEventoNFe->GetItem(i)->RetEventoNFe;
            evento::TRetEventoNFe& para = FprocEventoNFe->New()->RetEventoNFe;
            CopiarRetEvento(de, para);
            for (int j = 0; j < de.retEvento.Count(); ++j) {
                const evento::TRetInfEvento& r = de.retEvento.GetItem(j)->RetInfEvento;
                if (r.tpEvento == TfisTpEvento::teCancelamento || r.tpEvento == TfisTpEvento::teCancSubst) {
                    cancelada = true;
                    FProtocolo = r.nProt;
                    FDhRecbto = r.dhRegEvento;
                    FPMsg = r.xMotivo;
                }
            }
        }
    }

    // Without a cancellation the authorisation protocol counts, but only if it has a number;
    // otherwise FPMsg stays the answer's own reason.
    if (!cancelada && !TrimText(ret.protNFe.nProt).empty()) {
        FProtocolo = ret.protNFe.nProt;
        FDhRecbto = ret.protNFe.dhRecbto;
        FPMsg = ret.protNFe.xMotivo;
    }

    // The answer's status decides the result. A refusal returns here with the service's fields
    // already filled, but before any note or file is changed.
    const bool resultado = FPNFeOwner.CstatProcessado(FcStat) || FPNFeOwner.CstatCancelada(FcStat);
    if (!resultado)
        return false;

    const TGeralConfNFe& geral = FPConfiguracoesNFe.Geral();
    TArquivosConfNFe& arquivos = FPConfiguracoesNFe.Arquivos();
    const std::string conteudoEventos = ExtractXmlTagContent(FPRetWS, "procEventoNFe");
    // Runs from the first event to the closing tag of the answer, so it holds all events in
    // sequence, as SalvarEventos expects. Without that closing tag it runs to the end of the text,
    // and without events it is empty.
    auto fatiaDeEventos = [this]() {
        const size_t ini = FPRetWS.find("<procEventoNFe");
        const size_t fim = FPRetWS.find("</retConsSitNFe", ini == std::string::npos ? 0 : ini);
        if (ini == std::string::npos)
            return std::string();
        return FPRetWS.substr(ini, fim == std::string::npos ? std::string::npos : fim - ini);
    };

    if (FNotas && FNotas->Count() > 0) {
        NotaFiscal* nota = nullptr;
        for (int i = 0; i < FNotas->Count(); ++i)
            if (FNotas->Items(i).NumID() == FNFeChave) {
                nota = &FNotas->Items(i);
                break;
            }
        // Notes are loaded but none has this key: the result stands, no note changes and no file
        // is saved, events included.
        if (!nota)
            return resultado;

        // A note is updated when a protocol came. A cancelled status withdraws this unless
        // AtualizarXMLCancelado is on, but a protocol whose own status counts as processed brings
        // it back, so a cancelled note can still receive its original authorisation.
        bool atualizar = !ret.XMLprotNFe.empty();
        if (FPNFeOwner.CstatCancelada(FcStat) && !geral.AtualizarXMLCancelado())
            atualizar = false;
        if (!atualizar && FPNFeOwner.CstatProcessado(ret.protNFe.cStat))
            atualizar = true;

        // Done before the note or its files change, so a mismatch leaves them untouched. It is
        // skipped when either digest is missing.
        if (geral.ValidarDigest() && !ret.protNFe.digVal.empty() &&
            !nota->NFe.signature.DigestValue.empty() &&
            UpperAscii(ret.protNFe.digVal) != UpperAscii(nota->NFe.signature.DigestValue))
            throw EZURoNFeException("DigestValue do documento " + nota->NumID() + " não confere.");

        TProcNFe& proc = nota->NFe.procNFe;
        // The note learns the answer's status even when its XML is not updated; the second branch
        // below replaces it with the protocol's status.
        proc.cStat = FcStat;

        if (atualizar) {
            // Here the note takes the cancellation's protocol and date, worked out above, and its
            // XML is generated again. The other branch keeps the authorisation and the signed
            // text.
            if (FPNFeOwner.CstatCancelada(FcStat) && geral.AtualizarXMLCancelado()) {
                proc.tpAmb = FTpAmb;
                proc.verAplic = FverAplic;
                proc.chNFe = ret.chNfe;
                proc.dhRecbto = FDhRecbto;
                proc.nProt = FProtocolo;
                proc.digVal = ret.protNFe.digVal;
                proc.cStat = FcStat;
                proc.xMotivo = FXMotivo;
                proc.Versao = ret.protNFe.Versao;
                nota->GerarXML();
            } else {
                const TProcNFe& r = ret.protNFe;
                proc.tpAmb = r.tpAmb;
                proc.verAplic = r.verAplic;
                proc.chNFe = r.chNFe;
                proc.dhRecbto = r.dhRecbto;
                proc.dhRecbtoFuso = r.dhRecbtoFuso;
                proc.nProt = r.nProt;
                proc.digVal = r.digVal;
                proc.cStat = r.cStat;
                proc.xMotivo = r.xMotivo;
                proc.Versao = r.Versao;
                proc.cMsg = r.cMsg;
                proc.xMsg = r.xMsg;

                TProcNFe novo;
                // The original text is reused instead of being generated from the fields, since a
                // difference could break its signature. Its XML declaration must go because the
                // text is placed inside a new document.
                novo.XML_NFe = RemoveXmlDeclaration(nota->XMLOriginal());
                std::string prot = ret.XMLprotNFe;
                for (char& c : prot)
                    if (c == '\'')
                        c = '"';
                novo.XML_prot = prot;
                // A protocol without a version takes the one used for the query.
                novo.Versao = r.Versao.empty() ? FPVersaoServico : r.Versao;
                ApplyWriterOptions(novo.Gerador().Opcoes);
                novo.GerarXML();
                nota->SetXMLOriginal(novo.Gerador().ArquivoFormatoXML);
            }
        }

        // Built after the update above, so the note's part already includes the joined protocol.
        // It stays empty when the answer has no events, and no "-NFeDFe.xml" file is then written.
        FRetNFeDFe.clear();
        std::string fatia;
        if (!conteudoEventos.empty()) {
            fatia = fatiaDeEventos();
            FRetNFeDFe = std::string(kUTF8XmlDeclaration) + "<NFeDFe><procNFe versao=\"" + Fversao + "\">" +
                         ExtractXmlTagContent(nota->XMLOriginal(), "nfeProc") +
                         "</procNFe><procEventoNFe versao=\"" + Fversao + "\">" + fatia +
                         "</procEventoNFe></NFeDFe>";
        }

        if (arquivos.Salvar() && atualizar) {
            // The folder follows the issue date when EmissaoPathNFe is on, otherwise the current
            // day.
            const TDateTime data = arquivos.EmissaoPathNFe() ? nota->NFe.Ide.dEmi : Now();
            const std::string pasta = WithTrailingBackslash(
                arquivos.GetPathNFe(data, nota->NFe.Emit.CNPJCPF, nota->NFe.Emit.IE, nota->NFe.Ide.modelo));
            if (!FRetNFeDFe.empty())
                FPDFeOwner.Gravar(FNFeChave + "-NFeDFe.xml", FRetNFeDFe, pasta, true);

            bool gravou = false;
            std::error_code ec;
            // A note loaded from a file that still exists is rewritten in place. With the error
            // code, a path that cannot be examined counts as no file instead of throwing.
            if (!nota->NomeArq.empty() && std::filesystem::is_regular_file(nota->NomeArq, ec)) {
                FPDFeOwner.Gravar(nota->NomeArq, nota->XMLOriginal(), {}, true);
                gravou = true;
            }
            // Also saved under its computed name when nothing was rewritten or that name differs:
            // a note loaded from another folder is updated there and written to the configured
            // place too.
            if (!gravou || nota->NomeArq != nota->CalcularNomeArquivoCompleto({}, {}))
                nota->GravarXML({}, {});
            if (ExtrairEventos && !fatia.empty())
                SalvarEventos(fatia);
        }
        return resultado;
    }

    // With no notes loaded only the events can be saved; the answer does not contain the document
    // itself.
    if (ExtrairEventos && arquivos.Salvar() && !conteudoEventos.empty())
        SalvarEventos(fatiaDeEventos());
    return resultado;
}

std::string TNFeConsulta::BuildLogText()
{
    return "Versão Layout: " + Fversao + " \r\nIdentificador: " + FNFeChave +
           " \r\nAmbiente: " + TfisTipoAmbienteToCode(FTpAmb) + " \r\nVersão Aplicativo: " + FverAplic +
           " \r\nStatus Código: " + std::to_string(FcStat) + " \r\nStatus Descrição: " + FXMotivo +
           " \r\nUF: " + UFCodeToAbbrev(FcUF) + " \r\nChave Acesso: " + FNFeChave +
           " \r\nRecebimento: " + FormatDateTimeDMY(FDhRecbto) + " \r\nProtocolo: " + FProtocolo +
           " \r\nDigest Value: " + FprotNFe->digVal + " \r\n";
}

} // namespace nfe
