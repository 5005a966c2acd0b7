// The component's protocol query, events and voiding, and the service holder's
// part of them.

#include <sstream>

#include "ZURoDFeException.h"
#include "ZURoDates.h"
#include "ZURoNFe.h"
#include "ZURoText.h"
#include "fisChaveAcesso.h"
#include "nfeConsulta.h"
#include "nfeEnvEvento.h"
#include "nfeInutilizacao.h"
#include "nfeWebServices.h"

namespace nfe
{

// --- TWebServices --------------------------------------------------------------------------

void TWebServices::CriarServicosEventos(TZURoNFe& AOwner)
{
    // The services are given the component's own note list and event batch, so EnviarEvento only
    // fills that batch and runs the service, without passing it on.
    FConsulta = std::make_unique<TNFeConsulta>(AOwner, &AOwner.NotasFiscais());
    FInutilizacao = std::make_unique<TNFeInutilizacao>(AOwner);
    FEnvEvento = std::make_unique<TNFeEnvEvento>(AOwner, AOwner.EventoNFe(), &AOwner.NotasFiscais());
}

bool TWebServices::Inutiliza(const std::string& ACNPJ, const std::string& AJustificativa, int Ano, int Modelo,
                             int Serie, int NumeroInicial, int NumeroFinal)
{
    const std::string digitos = KeepDigits(ACNPJ);
    // The length after removing punctuation picks the test: 14 digits go to IsValidCNPJ, 11 to
    // IsValidCPF. An empty number goes to the CPF test as well.
    const bool valido = digitos.size() > 11 ? IsValidCNPJ(digitos) : IsValidCPF(digitos);
    if (!valido)
        throw EZURoNFeException("CNPJ: " + digitos + ", inválido.");
    TNFeInutilizacao& inu = *FInutilizacao;
    inu.CNPJ = digitos;
    inu.Modelo = Modelo;
    inu.Serie = Serie;
    inu.Ano = Ano;
    inu.NumeroInicial = NumeroInicial;
    inu.NumeroFinal = NumeroFinal;
    inu.SetJustificativa(AJustificativa);
    if (!inu.Executar())
        FZURoNFe.GerarException(inu.Msg());
    // Failure leaves by exception, so a caller never receives false.
    return true;
}

// --- TZURoNFe ------------------------------------------------------------------------------

bool TZURoNFe::Consultar(const std::string& AChave, bool AExtrairEventos)
{
    // A key made only of blanks counts as no key.
    if (NotasFiscais().Count() == 0 && TrimText(AChave).empty())
        GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica ou Chave Informada!");
    TNFeConsulta& consulta = WebServices().Consulta();
    // A key wins over loaded notes, and those notes are discarded; a caller who still needs them
    // must load them again.
    if (!TrimText(AChave).empty()) {
        NotasFiscais().Clear();
        consulta.SetNFeChave(AChave);
        consulta.ExtrairEventos = AExtrairEventos;
        consulta.Executar();
        return true;
    }
    // One service object handles all the notes, so after the loop it holds the answer for the last
    // one. True means that the queries ran, not that the notes are authorized.
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
        consulta.SetNFeChave(NotasFiscais().Items(i).NumID());
        consulta.ExtrairEventos = AExtrairEventos;
        consulta.Executar();
    }
    return true;
}

bool TZURoNFe::Cancelamento(const std::string& AJustificativa, std::int64_t ALote)
{
    if (NotasFiscais().Count() == 0)
        GerarException("ERRO: Nenhuma Nota Fiscal Eletrônica Informada!");
    TNFeConsulta& consulta = WebServices().Consulta();
    // Each note is queried and cancelled in a batch of its own. A failure raises at once: if the
    // second of three fails, the first stays cancelled and the third is not tried.
    for (int i = 0; i < NotasFiscais().Count(); ++i) {
        NotaFiscal& nota = NotasFiscais().Items(i);
        consulta.SetNFeChave(nota.NumID());
        if (!consulta.Executar())
            GerarException(consulta.Msg());

        // Leaves exactly one event in the batch, which is why GetItem(0) below is this note's
        // event. Events the caller had put there are lost.
        EventoNFe().Evento().Clear();
        evento::TInfEvento& ev = EventoNFe().Evento().New()->InfEvento;
        const std::string chave = consulta.NFeChave();
        ev.CNPJ = nota.NFe.Emit.CNPJCPF;
        // An access key starts with the state code: "3525..." gives 35. A key shorter than two
        // characters gives 0.
        ev.SetcOrgao(chave.size() >= 2 ? std::stoi(chave.substr(0, 2)) : 0);
        ev.dhEvento = Now();
        ev.tpEvento = TfisTpEvento::teCancelamento;
        ev.chNFe = chave;
        // With the protocol filled here, EnviarEvento need not look for it; if it is blank, that
        // method tries the note and then a new query.
        ev.detEvento.nProt = consulta.Protocolo();
        ev.detEvento.xJust = AJustificativa;

        // Empty means success. Both the exception path and the rejected event write their reason
        // here, and the single test at the end of the loop raises it.
        std::string falha;
        bool enviado = false;
        try {
            EnviarEvento(ALote);
            enviado = true;
        } catch (const std::exception& E) {
            // The event answer's reason; the original message when there is none.
            falha = WebServices().EnvEvento().EventoRetorno().xMotivo;
            if (falha.empty())
                falha = E.what();
        }
        if (enviado) {
            // A rejected cancellation is no success: only a registered event is.
            const evento::TRetInfEvento& r = EventoNFe().Evento().GetItem(0)->RetInfEvento;
            // A processed batch can still hold a refused event, so the event's own code is
            // checked. The reason is taken from the event, then from the batch answer; if both are
            // empty, the code itself is shown, as in "Evento não registrado: 999".
            if (r.cStat != 135 && r.cStat != 136 && r.cStat != 155) {
                falha = r.xMotivo;
                if (falha.empty())
                    falha = WebServices().EnvEvento().EventoRetorno().xMotivo;
                if (falha.empty())
                    falha = "Evento não registrado: " + std::to_string(r.cStat);
            }
        }
        if (!falha.empty())
            GerarException(falha);
    }
    return true;
}

bool TZURoNFe::EnviarEvento(std::int64_t idLote)
{
    evento::TInfEventoCollection& eventos = EventoNFe().Evento();
    // From 1 to 20 events pass, and the check comes before any event is changed.
    if (eventos.Count() == 0)
        GerarException("ERRO: Nenhum Evento adicionado ao Lote");
    if (eventos.Count() > 20)
        GerarException("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: " +
                       std::to_string(eventos.Count()));
    TNFeEnvEvento& envio = WebServices().EnvEvento();
    envio.idLote = idLote;

    for (int i = 0; i < eventos.Count(); ++i) {
        evento::TInfEvento& ev = eventos.GetItem(i)->InfEvento;
        // Zero stands for a sequence not given; a second correction letter with 2 keeps its 2.
        if (ev.nSeqEvento == 0)
            ev.nSeqEvento = 1;
        // The configured environment replaces whatever the caller set in the event.
        ev.tpAmb = Configuracoes().WebServices().Ambiente();
        // Without loaded notes there is nothing to complete from: issuer, key and protocol must
        // already be in the event.
        if (NotasFiscais().Count() == 0)
            continue;
        // Reduced to digits so that a key typed with spaces still matches NumID().
        const std::string chave = KeepDigits(ev.chNFe);
        NotaFiscal* nota = nullptr;
        // An event without a key takes the first loaded note, however many there are.
        if (chave.empty())
            nota = &NotasFiscais().Items(0);
        else
            for (int j = 0; j < NotasFiscais().Count() && !nota; ++j)
                if (NotasFiscais().Items(j).NumID() == chave)
                    nota = &NotasFiscais().Items(j);
        // Once notes are loaded, every event with a key must refer to one of them.
        if (!nota) {
            GerarException("Não existe NFe com a chave [" + chave + "] carregada");
            continue;
        }
        // Fills only what is blank, so an issuer number set by the caller stays.
        if (TrimText(ev.CNPJ).empty())
            ev.CNPJ = nota->NFe.Emit.CNPJCPF;
        if (chave.empty())
            ev.chNFe = nota->NumID();
        // A cancellation needs the authorization protocol. It is taken from the event, then from
        // the note, and only if both are blank from a query, which can use ev.chNFe because the
        // key was filled just above.
        if (ev.tpEvento == TfisTpEvento::teCancelamento && TrimText(ev.detEvento.nProt).empty()) {
            ev.detEvento.nProt = nota->NFe.procNFe.nProt;
            if (TrimText(ev.detEvento.nProt).empty()) {
                TNFeConsulta& consulta = WebServices().Consulta();
                consulta.SetNFeChave(ev.chNFe);
                if (!consulta.Executar())
                    GerarException(consulta.Msg());
                ev.detEvento.nProt = consulta.Protocolo();
            }
        }
    }

    const bool resultado = envio.Executar();
    if (!resultado)
        GerarException(envio.Msg());
    return resultado;
}

bool TZURoNFe::EnviarCartaCorrecao(std::int64_t idLote)
{
    // Events waiting in EventoNFe are dropped; the letters in CartaCorrecao are only read and stay
    // there.
    EventoNFe().Evento().Clear();
    const evento::TInfEventoCollection& cces = CartaCorrecao().Evento();
    for (int i = 0; i < cces.Count(); ++i) {
        const evento::TInfEvento& de = cces.GetItem(i)->InfEvento;
        evento::TInfEvento& para = EventoNFe().Evento().New()->InfEvento;
        // The copy goes field by field, so a field added to the event later reaches the service
        // only if it is copied here too.
        para.id = de.id;
        para.SetcOrgao(de.cOrgao());
        para.tpAmb = de.tpAmb;
        para.CNPJ = de.CNPJ;
        para.chNFe = de.chNFe;
        para.dhEvento = de.dhEvento;
        para.dhEventoFuso = de.dhEventoFuso;
        para.nSeqEvento = de.nSeqEvento;
        para.versaoEvento = de.versaoEvento;
        para.detEvento.versao = de.detEvento.versao;
        para.detEvento.descEvento = de.detEvento.descEvento;
        para.detEvento.SetxCondUso(de.detEvento.xCondUso());
        para.detEvento.xCorrecao = de.detEvento.xCorrecao;
        // Set whatever type the letter carried, so its caller need not fill it.
        para.tpEvento = TfisTpEvento::teCCe;
    }
    // The limit of 20 and the completion from loaded notes apply to letters as well, and an empty
    // list raises there.
    return EnviarEvento(idLote);
}

bool TZURoNFe::Inutilizar(const std::string& ACNPJ, const std::string& AJustificativa, int AAno, int ASerie,
                          int ANumInicial, int ANumFinal)
{
    // The result can be ignored because Inutiliza raises on failure.
    WebServices().Inutiliza(ACNPJ, AJustificativa, AAno, Configuracoes().Geral().ModeloDFCodigo(), ASerie,
                            ANumInicial, ANumFinal);
    return true;
}

void TZURoNFe::ImprimirEvento()
{
    if (!DANFE())
        GerarException("Componente DANFE não associado.");
    else
        DANFE()->ImprimirEVENTO(nullptr);
}

void TZURoNFe::ImprimirEventoPDF()
{
    if (!DANFE())
        GerarException("Componente DANFE não associado.");
    else
        DANFE()->ImprimirEVENTOPDF(nullptr);
}

void TZURoNFe::ImprimirInutilizacao()
{
    if (!DANFE())
        GerarException("Componente DANFE não associado.");
    else
        DANFE()->ImprimirINUTILIZACAO(nullptr);
}

void TZURoNFe::ImprimirInutilizacaoPDF()
{
    if (!DANFE())
        GerarException("Componente DANFE não associado.");
    else
        DANFE()->ImprimirINUTILIZACAOPDF(nullptr);
}

bool TZURoNFe::GravarStream(std::ostream& AStream)
{
    // XML already present is written as it stands, so after changing the events a caller must
    // generate it again to see the change.
    if (EventoNFe().Gerador.ArquivoFormatoXML.empty())
        EventoNFe().GerarXML();
    AStream << EventoNFe().Gerador.ArquivoFormatoXML;
    return true;
}

void TZURoNFe::EnviarEmailEvento(const std::string& sPara, const std::string& sAssunto,
                                 const platform::TStringList* sMensagem, const platform::TStringList* sCC,
                                 const platform::TStringList* Anexos, const platform::TStringList* sReplyTo)
{
    // A copy, so that adding the PDF does not alter the caller's list.
    platform::TStringList anexos;
    if (Anexos)
        anexos.Assign(*Anexos);
    std::stringstream xml;
    GravarStream(xml);
    // Must run before ArquivoPDF() is read for the attachment; without a linked DANFE it raises
    // and no e-mail goes out.
    ImprimirEventoPDF();
    if (DANFE())
        anexos.Add(DANFE()->ArquivoPDF());
    // The first event names the attachment, though the XML holds the whole batch. KeepDigits drops
    // the "ID" prefix, so "ID110111..." gives "110111...-procEventoNFe.xml".
    const std::string id =
        EventoNFe().Evento().Count() > 0 ? EventoNFe().Evento().GetItem(0)->InfEvento.id : std::string();
    EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, KeepDigits(id) + "-procEventoNFe.xml",
                sReplyTo, nullptr);
}

} // namespace nfe
