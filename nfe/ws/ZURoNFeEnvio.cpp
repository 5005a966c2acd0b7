// The NF-e component as the documents' host, batch sending, the DANFE link,
// the status-code tests and e-mail.

#include <sstream>

#include "ZURoNFe.h"
#include "nfeAutorizacao.h"
#include "nfeWebServices.h"

namespace nfe
{

const TNFeHostConfiguracoes& TZURoNFe::Configuracoes() const
{
    // The configuration's own getters are not all const; reading changes nothing.
    TConfiguracoesNFe& conf = const_cast<TZURoNFe*>(this)->Configuracoes();
    // One snapshot serves every call: the reference returned is always to this member, and the
    // next call overwrites it. A caller that needs the old values must copy them, and a setting
    // added to the host's structure stays at its default until it is copied here.
    TNFeHostConfiguracoes& h = FConfiguracoesHost;
    const TGeralConfNFe& geral = conf.Geral();
    h.Geral.ModeloDF = geral.ModeloDF();
    h.Geral.VersaoDF = geral.VersaoDF();
    h.Geral.FormaEmissao = geral.FormaEmissao();
    h.Geral.FormatoAlerta = geral.FormatoAlerta();
    h.Geral.RetirarAcentos = geral.RetirarAcentos();
    h.Geral.RetirarEspacos = geral.RetirarEspacos();
    h.Geral.IdentarXML = geral.IdentarXML();
    h.Geral.CamposFatObrigatorios = geral.CamposFatObrigatorios();
    h.Geral.ExibirErroSchema = geral.ExibirErroSchema();
    h.Geral.ForcarGerarTagRejeicao938 = geral.ForcarGerarTagRejeicao938();
    h.Geral.ForcarGerarTagRejeicao906 = geral.ForcarGerarTagRejeicao906();
    TArquivosConfNFe& arq = conf.Arquivos();
    h.Arquivos.Salvar = arq.Salvar();
    h.Arquivos.SalvarApenasNFeProcessadas = arq.SalvarApenasNFeProcessadas();
    h.Arquivos.EmissaoPathNFe = arq.EmissaoPathNFe();
    h.Arquivos.NormatizarMunicipios = arq.NormatizarMunicipios();
    h.Arquivos.PathArquivoMunicipios = arq.PathArquivoMunicipios();
    h.Arquivos.PathSchemas = arq.PathSchemas();
    h.Arquivos.PathSalvar = arq.PathSalvar();
    h.WebServices.Ambiente = conf.WebServices().Ambiente();
    h.WebServices.TimeZoneConf.Assign(conf.WebServices().TimeZoneConf());
    h.RespTec.IdCSRT = conf.RespTec().IdCSRT();
    h.RespTec.CSRT = conf.RespTec().CSRT();
    return h;
}

std::string TZURoNFe::GetPathNFe(TDateTime Data, const std::string& CNPJ, const std::string& IE, int Modelo)
{
    // On a non-const object this picks the overload that returns the real configuration, not the
    // snapshot of the const one.
    return Configuracoes().Arquivos().GetPathNFe(Data, CNPJ, IE, Modelo);
}

bool TZURoNFe::Gravar(const std::string& NomeArquivo, const std::string& Conteudo)
{
    // The base must be named, because the two-argument Gravar of this class hides the base's
    // longer form.
    return TZURoDFe::Gravar(NomeArquivo, Conteudo, {}, true);
}

bool TZURoNFe::TemOnAntesDeAssinar() const
{
    // Tells whether a handler is assigned, without calling it.
    return static_cast<bool>(TZURoDFe::OnAntesDeAssinar());
}

// The status codes and the choice of service are the host's own rules.
bool TZURoNFe::CstatConfirmada(int AValue) const
{
    // The qualified name is required here and in the three methods below: a plain call would come
    // back to this override and recurse without end.
    return TNFeHost::CstatConfirmada(AValue);
}

bool TZURoNFe::CstatProcessado(int AValue) const
{
    return TNFeHost::CstatProcessado(AValue);
}

bool TZURoNFe::CstatCancelada(int AValue) const
{
    return TNFeHost::CstatCancelada(AValue);
}

bool TZURoNFe::EhAutorizacao(TfisVersaoDF AVersao, TfisModeloDF AModelo, int AUFCodigo) const
{
    return TNFeHost::EhAutorizacao(AVersao, AModelo, AUFCodigo);
}

void TZURoNFe::SetDANFE(TZURoDFeDANFeReport* AValue)
{
    // Ends the mutual linking: if the printer's setter calls back with the printer already stored,
    // nothing more happens.
    if (AValue == FDANFE)
        return;
    TZURoDFeDANFeReport* anterior = FDANFE;
    // Stored before either printer is told, so that a call back from the new one finds the link
    // already made.
    FDANFE = AValue;
    // The old printer is released only if it still points here; one that has since moved to
    // another component keeps its link.
    if (anterior && anterior->ZURoNFe() == this)
        anterior->SetZURoNFe(nullptr);
    if (AValue && AValue->ZURoNFe() != this)
        AValue->SetZURoNFe(this);
}

bool TZURoNFe::Enviar(const std::string& ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    // Cleared before the count checks, so even a refused batch does not leave the previous batch's
    // answers to be read as its own.
    FWebServices->Enviar().Clear();
    FWebServices->Retorno().Clear();

    // From 1 to 50 notes pass; 0 and 51 raise before anything is signed or sent.
    const int quantidade = FNotasFiscais->Count();
    if (quantidade <= 0)
        GerarException("ERRO: Nenhuma NF-e adicionada ao Lote");
    if (quantidade > 50)
        GerarException(
            "ERRO: Conjunto de NF-e transmitidas (máximo de 50 NF-e) excedido. Quantidade atual: " +
            std::to_string(quantidade));

    // Signing comes first because the NF-e schema requires the signature element, so an unsigned
    // note would fail validation.
    FNotasFiscais->Assinar();
    FNotasFiscais->Validar();

    const bool resultado = FWebServices->Envia(ALote, Sincrono, Zipado);

    // The notes' own confirmation decides the printing, not the batch result: if the second of
    // three notes is rejected, the first and third are still printed.
    if (Imprimir && FDANFE)
        for (int i = 0; i < FNotasFiscais->Count(); ++i)
            if (FNotasFiscais->Items(i).Confirmada())
                FNotasFiscais->Items(i).Imprimir();
    return resultado;
}

bool TZURoNFe::Enviar(std::int64_t ALote, bool Imprimir, bool Sincrono, bool Zipado)
{
    return Enviar(std::to_string(ALote), Imprimir, Sincrono, Zipado);
}

void TZURoNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const platform::TStringList* sMensagem, const platform::TStringList* sCC,
                           const platform::TStringList* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const platform::TStringList* sReplyTo,
                           const platform::TStringList* sBCC)
{
    // Whatever the status was before, the call ends at stIdle, on success and on failure alike.
    SetStatus(TStatusZURoNFe::stNFeEmail);
    try {
        TZURoDFe::EnviarEmail(sPara, sAssunto, sMensagem, sCC, Anexos, StreamNFe, NomeArq, sReplyTo, sBCC);
    } catch (...) {
        SetStatus(TStatusZURoNFe::stIdle);
        // Rethrows the original exception with its type intact, after the status is back to idle.
        throw;
    }
    SetStatus(TStatusZURoNFe::stIdle);
}

void TZURoNFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const platform::TStringList& sMensagem, const platform::TStringList& sCC,
                           const platform::TStringList& Anexos, const std::string& StreamNFe,
                           const std::string& NomeArq, const platform::TStringList& sReplyTo)
{
    // The stream lives only until this method returns, so the sending must have finished reading
    // it by then.
    std::istringstream fluxo(StreamNFe);
    // Empty text is passed as a null stream, not as an empty one. The pointer arguments select the
    // overload above, which also handles the status.
    EnviarEmail(sPara, sAssunto, &sMensagem, &sCC, &Anexos, StreamNFe.empty() ? nullptr : &fluxo, NomeArq,
                &sReplyTo, nullptr);
}

} // namespace nfe
