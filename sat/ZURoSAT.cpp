/*
 * Runs the commands of a SAT or MF-e fiscal device through a driver that can be exchanged, and
 * keeps the documents, replies and links of the component. A command draws a session number and
 * marks the device busy, takes its bytes from an event handler or else the driver, then decodes
 * them and compares the session. Sales and cancellations take a stricter path: a lost or
 * unreadable reply is settled by consulting its session, and an unsettled one blocks the next
 * command of its kind. A model must be chosen and Inicializar called before commands run. Resposta
 * and FRespostaComando hold the latest reply, so a nested consultation replaces them.
 */
#include "ZURoSAT.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <ostream>
#include <random>
#include <sstream>

#include "Base64.h"
#include "CodePage.h"
#include "PathMap.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"
#include "ZURoSATMFe.h"
#include "ZURoXml.h"
#include "fisChaveAcesso.h"
#include "fisEntrada.h"
#include "fisLeitor.h"

namespace
{

// The return code with which a sale reply carries its document: Base64 XML in field 6 and the
// access key in field 8, counted from 0. The cancellation code below works the same way.
constexpr int kCodigoVenda = 6000;
constexpr int kCodigoCancelamento = 7000;
// How many recent session numbers GerarnumeroSessao refuses to use again; the 101st pushes out the
// oldest.
constexpr std::size_t kSessoesLembradas = 100;

std::string Num(long long valor)
{
    return std::to_string(valor);
}

std::string DoisDigitos(int valor)
{
    return valor < 10 ? "0" + Num(valor) : Num(valor);
}

// "dd/mm/yy hh:nn:ss:zzz"
std::string CarimboLog(TDateTime momento)
{
    const TDateTimeParts p = DecodeDateTime(momento);
    std::string ms = Num(p.millisecond);
    // Pads to three digits, 7 becoming "007". The min keeps the unsigned subtraction from wrapping
    // if the text were ever longer than three.
    ms.insert(0, 3 - std::min<std::size_t>(3, ms.size()), '0');
    return DoisDigitos(p.day) + "/" + DoisDigitos(p.month) + "/" + DoisDigitos(p.year % 100) + " " +
           DoisDigitos(p.hour) + ":" + DoisDigitos(p.minute) + ":" + DoisDigitos(p.second) + ":" + ms;
}

// Formats with a fixed number of decimals and a point whatever the locale, as to_chars ignores it:
// 0.08 with two places gives "0.08". A value too long for the buffer gives "0".
std::string Decimal(double valor, int casas)
{
    char buf[64];
    auto [fim, ec] = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed, casas);
    return ec == std::errc() ? std::string(buf, fim) : std::string("0");
}

// Left-pads with zeros to six places, 42 becoming "000042", the width of the largest drawn session
// number. Longer text passes unchanged.
std::string SeisDigitos(int valor)
{
    std::string s = Num(valor);
    if (s.size() < 6)
        s.insert(0, 6 - s.size(), '0');
    return s;
}

// Secrets never reach a log line: only whether there was one.
std::string Mascara(const std::string& segredo)
{
    return segredo.empty() ? std::string() : std::string("****");
}

// The network settings with the Wi-Fi key and the PPPoE and proxy passwords masked.
std::string MascararRede(std::string xml)
{
    // The tags are handled one after another over the same text, and each occurrence is replaced,
    // so "<senha>abc</senha>" becomes "<senha>****</senha>" while an empty element stays empty.
    for (const std::string tag : {"codigo", "senha", "proxy_senha"}) {
        const std::string abre = "<" + tag + ">";
        const std::string fecha = "</" + tag + ">";
        std::size_t pos = 0;
        while ((pos = xml.find(abre, pos)) != std::string::npos) {
            const std::size_t inicio = pos + abre.size();
            const std::size_t fim = xml.find(fecha, inicio);
            if (fim == std::string::npos)
                break;
            const std::string mascara = Mascara(xml.substr(inicio, fim - inicio));
            xml.replace(inicio, fim - inicio, mascara);
            // The replacement changes the length of the text, so the search resumes from the end
            // of the mask and not from the old closing position.
            pos = inicio + mascara.size();
        }
    }
    return xml;
}

// Puts a UTF-8 declaration in front of XML that has none; XML with a declaration of its own keeps
// it, whatever encoding that names.
std::string ComDeclaracao(const std::string& xml)
{
    if (GetXmlDeclaration(xml).empty())
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + xml;
    return xml;
}

// Restores a flag when the scope ends, however it ends.
class TRestaurarFlag
{
  public:
    // The value found on entry is what comes back, not simply false, so nested uses on one flag
    // unwind correctly. ConsultarSessao relies on this when its caller has set the flag already.
    TRestaurarFlag(bool& flag, bool valor) : FFlag(flag), FAntes(flag) { FFlag = valor; }
    ~TRestaurarFlag() { FFlag = FAntes; }
    // A copy would write the old value back a second time, at the end of its own life.
    TRestaurarFlag(const TRestaurarFlag&) = delete;
    TRestaurarFlag& operator=(const TRestaurarFlag&) = delete;

  private:
    // Held by reference: the flag must outlive this object.
    bool& FFlag;
    bool FAntes;
};

// Rethrows the captured exception to reach its text, which also covers types not derived from
// std::exception. The pointer must not be null, since rethrowing a null one is undefined.
std::string MensagemDe(std::exception_ptr erro)
{
    try {
        std::rethrow_exception(erro);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Erro desconhecido no driver do SAT";
    }
}

std::string TextoDasLinhas(const platform::TStringList* linhas)
{
    return linhas ? linhas->Text() : std::string();
}

} // namespace

// --- Construction and links ----------------------------------------------------------------

TZURoSAT::TZURoSAT() : FSAT(std::make_unique<TZURoSATClass>(static_cast<IZURoSATDono&>(*this)))
{
    // FSAT starts as the plain base driver, so it can be called through before a model is chosen.
    Relogio = [] { return Now(); };
    // The time is mixed into the seed because random_device may be deterministic on some
    // platforms. The generator sits behind a shared pointer so that copies of FAleatorio go on
    // drawing from one sequence instead of repeating it.
    auto gerador = std::make_shared<std::mt19937>(static_cast<std::mt19937::result_type>(
        std::chrono::steady_clock::now().time_since_epoch().count() ^ std::random_device{}()));
    FAleatorio = [gerador](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(*gerador); };
}

// Unlinks through the setters so that the linked objects drop their notifications to this one.
// With the MF-e model, SetIntegrador(nullptr) also replaces the driver here, while the integrator
// it uses is still linked.
TZURoSAT::~TZURoSAT()
{
    SetExtrato(nullptr);
    SetMAIL(nullptr);
    SetIntegrador(nullptr);
}

void TZURoSAT::Notification(TDFeComponenteVinculado* AComponent)
{
    // Only the object that is going away loses its link.
    if (AComponent == FExtrato)
        FExtrato = nullptr;
    if (AComponent == FMAIL)
        FMAIL = nullptr;
    if (AComponent == FIntegrador) {
        // The MF-e driver must not touch the integrator being destroyed.
        if (auto* mfe = dynamic_cast<TZURoSATMFe_integrador_XML*>(FSAT.get()))
            mfe->IntegradorLiberado();
        // Must be cleared before the driver is exchanged: TrocarDriverDoIntegrador looks at this
        // pointer to choose the new driver and would otherwise cast an object that is being
        // destroyed.
        FIntegrador = nullptr;
        TrocarDriverDoIntegrador();
    }
}

// Matches the driver to the linked integrator, and does nothing under other models. FModelo stays
// on MF-e even when the integrator goes, so linking a new one later brings the MF-e driver back
// without another SetModelo.
void TZURoSAT::TrocarDriverDoIntegrador()
{
    if (FModelo != TZURoSATModelo::mfe_Integrador_XML)
        return;
    // The cast gives null both for no link and for an integrator of another type; in either case
    // the base driver takes over.
    if (auto* integrador = dynamic_cast<TZURoIntegrador*>(FIntegrador)) {
        // The old driver puts the events back before the new one takes them.
        FSAT.reset();
        FSAT = std::make_unique<TZURoSATMFe_integrador_XML>(static_cast<IZURoSATDono&>(*this), *this, integrador);
    } else {
        FSAT = std::make_unique<TZURoSATClass>(static_cast<IZURoSATDono&>(*this));
    }
}

// Keeps a two-way link: the extract points back here through FZURoSAT, and a free notification
// clears FExtrato if the extract is destroyed first. An extract belongs to one component at a
// time.
void TZURoSAT::SetExtrato(TZURoSATExtratoClass* valor)
{
    if (valor == FExtrato)
        return;
    if (FExtrato) {
        FExtrato->FZURoSAT = nullptr;
        FExtrato->RemoveFreeNotification(this);
    }
    FExtrato = valor;
    if (valor) {
        // The previous owner lets go first. Its SetExtrato(nullptr) sets valor->FZURoSAT to null,
        // so running it after the assignment below would wipe out the new link.
        if (valor->FZURoSAT && valor->FZURoSAT != this)
            valor->FZURoSAT->SetExtrato(nullptr);
        valor->FZURoSAT = this;
        valor->FreeNotification(this);
    }
}

// A one-way link, with a free notification and no back pointer. Setting the same object again
// returns early, so it is not registered twice.
void TZURoSAT::SetMAIL(IDFeMail* valor)
{
    if (valor == FMAIL)
        return;
    if (FMAIL)
        FMAIL->RemoveFreeNotification(this);
    FMAIL = valor;
    if (valor)
        valor->FreeNotification(this);
}

void TZURoSAT::SetIntegrador(IDFeIntegrador* valor)
{
    if (valor == FIntegrador)
        return;
    if (FIntegrador)
        FIntegrador->RemoveFreeNotification(this);
    FIntegrador = valor;
    if (valor)
        valor->FreeNotification(this);
    // Comes after the new link is in place, because the driver is chosen from FIntegrador.
    TrocarDriverDoIntegrador();
}

// --- Settings ------------------------------------------------------------------------------

void TZURoSAT::SetModelo(TZURoSATModelo valor)
{
    // The checks come before any change, so a refused model leaves both the driver and FModelo as
    // they were.
    if (valor == FModelo)
        return;
    if (FInicializado)
        throw EZURoSATErro("Não é possível mudar o Modelo com o SAT Inicializado");
    // The MF-e driver works through a TZURoIntegrador, so SetIntegrador has to be called before
    // this model is chosen.
    if (valor == TZURoSATModelo::mfe_Integrador_XML && !dynamic_cast<TZURoIntegrador*>(FIntegrador))
        throw EZURoSATErro("Componente ZURoIntegrador não atribuido a ZURoSAT");
    std::unique_ptr<TZURoSATClass> novo;
    // A factory, when set, has the first say; a null result from it falls through to the built-in
    // drivers below.
    if (FabricaDriver)
        novo = FabricaDriver(valor, static_cast<IZURoSATDono&>(*this));
    if (!novo)
        switch (valor) {
        case TZURoSATModelo::satDinamico_cdecl:
            novo = std::make_unique<TZURoSATDinamico_cdecl>(static_cast<IZURoSATDono&>(*this));
            break;
        case TZURoSATModelo::satDinamico_stdcall:
            novo = std::make_unique<TZURoSATDinamico_stdcall>(static_cast<IZURoSATDono&>(*this));
            break;
        case TZURoSATModelo::mfe_Integrador_XML:
            // The old driver goes first, so the integrator's events it holds
            // are back before the MF-e driver takes them.
            FSAT.reset();
            novo = std::make_unique<TZURoSATMFe_integrador_XML>(static_cast<IZURoSATDono&>(*this), *this,
                                                                 dynamic_cast<TZURoIntegrador*>(FIntegrador));
            break;
        default:
            novo = std::make_unique<TZURoSATClass>(static_cast<IZURoSATDono&>(*this));
            break;
        }
    // Except for the built-in MF-e driver, the previous driver is destroyed here, after its
    // successor has been built.
    FSAT = std::move(novo);
    FModelo = valor;
}

// Accepts a folder in place of a file: "C:\SAT\" becomes "C:\SAT\SAT.DLL", and a name of blanks
// becomes "SAT.DLL". A name that ends in neither slash is kept apart from trimming.
void TZURoSAT::SetNomeDLL(const std::string& valor)
{
    if (valor == FNomeDLL)
        return;
    std::string nome = TrimText(valor);
    if (nome.empty() || nome.back() == '\\' || nome.back() == '/')
        nome += "SAT.DLL";
    FNomeDLL = nome;
}

void TZURoSAT::SetInicializado(bool valor)
{
    if (valor)
        Inicializar();
    else
        DesInicializar();
}

// The code is fetched from the handler at each call and not stored here; without a handler it is
// empty.
std::string TZURoSAT::codigoDeAtivacao()
{
    std::string chave;
    if (OnGetcodigoDeAtivacao)
        OnGetcodigoDeAtivacao(chave);
    return chave;
}

std::string TZURoSAT::signAC()
{
    std::string chave;
    if (OnGetsignAC)
        OnGetsignAC(chave);
    return chave;
}

// The handler receives APath by reference and may rewrite it; without a handler the path stays as
// the host computed it.
void TZURoSAT::CalcPathDoHost(std::string& APath, const std::string& ACNPJ, TDateTime AData)
{
    if (OnCalcPath)
        OnCalcPath(APath, ACNPJ, AData);
}

void TZURoSAT::DefinirXmlSignLib(TSSLXmlSignLib valor)
{
    SSL.SetSSLXmlSignLib(valor);
}

// Relogio can be replaced or emptied by the owner; an empty one falls back to the system clock
// rather than throwing bad_function_call.
TDateTime TZURoSAT::Agora() const
{
    return Relogio ? Relogio() : Now();
}

// --- Life cycle ----------------------------------------------------------------------------

void TZURoSAT::Inicializar()
{
    if (FInicializado)
        return;
    if (FModelo == TZURoSATModelo::satNenhum)
        throw EZURoSATErro("Modelo de SAT não definido");
    // The driver goes first: if it throws, the component still counts as not initialized.
    FSAT->Inicializar();
    DoLog("ZURoSAT.Inicializado");
    // Set before the version query below, which runs a command itself and would be refused by
    // IniciaComando otherwise.
    FInicializado = true;
    FAguardandoResposta = false;
    // CFe2CFeCanc puts this prefix before the sale's key when it builds the key to cancel.
    FPrefixoCFe = "CFe";
    // With no layout version configured, the device is asked for its own. The 0 means no minimum
    // is demanded, so whatever positive version it reports is taken.
    if (Config.infCFe_versaoDadosEnt <= 0)
        Config.infCFe_versaoDadosEnt = VerificarVersaoSAT(0);
}

void TZURoSAT::DesInicializar()
{
    if (!FInicializado)
        return;
    FSAT->DesInicializar();
    DoLog("ZURoSAT.DesInicializado");
    FInicializado = false;
    // Drops what was read from the device. CFe, CFeCanc and FPendente are left alone, so a sale
    // with an unknown outcome is still settled after the next Inicializar.
    Status.Clear();
    Resposta.Clear();
    Rede.Clear();
}

// --- Protocol ------------------------------------------------------------------------------

void TZURoSAT::DoLog(const std::string& AString)
{
    // The handler sees the line first and may set tratado to keep it out of the file. Without a
    // handler the flag stays false and ArqLOG alone decides.
    bool tratado = false;
    if (OnGravarLog)
        OnGravarLog(AString, tratado);
    if (!tratado && !ArqLOG.empty())
        AppendLogLine(ArqLOG, NativeToAnsi(CarimboLog(Agora()) + " - " + AString));
}

// Draws a number from 1 to 999999 that is neither recent nor pending. Replies are matched to
// commands by this number, so a repeated one could make an old reply pass for the current one.
int TZURoSAT::GerarnumeroSessao()
{
    // Pending sessions are checked separately because they may have left the recent list long ago.
    // An empty pending slot holds 0, so a handler that returns 0 is refused while either slot is
    // empty.
    const auto usada = [this](int n) {
        return n == FPendente[tfVenda].sessao || n == FPendente[tfCancelamento].sessao ||
               std::find(FUltimasSessoes.begin(), FUltimasSessoes.end(), n) != FUltimasSessoes.end();
    };
    int n = 0;
    for (int tentativa = 0; tentativa < 10000; ++tentativa) {
        n = FAleatorio(1, 999999);
        if (!usada(n))
            break;
    }
    // The handler may replace the drawn number, and its choice goes through the same check below.
    if (OnGetNumeroSessao) {
        int escolhida = n;
        OnGetNumeroSessao(escolhida);
        n = escolhida;
    }
    // Catches both a handler's repeated number and the case where 10000 draws found nothing free.
    if (usada(n))
        throw EZURoSATErro("Número de sessão " + Num(n) + " já utilizado");
    FnumeroSessao = n;
    FUltimasSessoes.push_back(n);
    if (FUltimasSessoes.size() > kSessoesLembradas)
        FUltimasSessoes.pop_front();
    return n;
}

// The event fires on a real change of state only; setting the same value again is silent.
void TZURoSAT::DefinirAguardando(bool valor)
{
    if (FAguardandoResposta == valor)
        return;
    FAguardandoResposta = valor;
    if (OnAguardandoRespostaChange)
        OnAguardandoRespostaChange(*this);
}

// Opens a command. Each successful call must be followed by FinalizaComando or
// FinalizaComandoSemSessao, also on errors, or the next command is refused as busy.
void TZURoSAT::IniciaComando()
{
    if (!FInicializado)
        throw EZURoSATErro("ZURoSAT não foi inicializado corretamente");
    if (FAguardandoResposta)
        throw EZURoSATErro("SAT ocupado!\r\nAguardando resposta da sessão " + Num(FnumeroSessao));
    // Forgets the session of an earlier consultation. A caller that consults one must set this
    // after IniciaComando, not before.
    fsSessaoAVerificar = 0;
    GerarnumeroSessao();
    FRespostaComando.clear();
    // The cached sale document belongs to the previous reply and must not be matched against the
    // next one.
    FCFeLido = {};
    std::string linha = "NumeroSessao: " + Num(FnumeroSessao);
    if (!fsComandoLog.empty())
        linha += " - Comando: " + fsComandoLog;
    DoLog(linha);
    // Comes last, so a failure to obtain a session number leaves the component free.
    DefinirAguardando(true);
}

// Closes a command: decodes the reply, loads it into Resposta and compares its session with the
// one sent. On a mismatch it may consult the lost session, which runs a whole new command inside
// this call and replaces FRespostaComando.
std::string TZURoSAT::FinalizaComando(const std::string& AResult)
{
    // Released before anything below can throw, and before the nested consultation, which
    // IniciaComando would refuse while the device counts as busy.
    DefinirAguardando(false);
    fsComandoLog.clear();
    // The length is checked on the raw bytes, ahead of decoding and splitting.
    ChecarTamanho(AResult, kLimiteRespostaSAT, "Resposta do SAT");
    FRespostaComando = DecodificarRespostaSAT(AResult, Config.PaginaDeCodigo());
    std::string linha = "NumeroSessao: " + Num(FnumeroSessao);
    if (!FRespostaComando.empty())
        linha += " - Resposta:" + FRespostaComando;
    DoLog(linha);
    Resposta.SetRetornoStr(FRespostaComando);

    if (Resposta.numeroSessao != FnumeroSessao) {
        // A consultation goes out under a new number but may come back under the consulted one,
        // and that counts as a match. If 500 was lost and is consulted as 501, both 501 and 500
        // are accepted here.
        if (Resposta.numeroSessao != fsSessaoAVerificar) {
            // During a consultation the target stays the session first lost, not the number of the
            // consultation that failed.
            const int recuperar = fsSessaoAVerificar != 0 ? fsSessaoAVerificar : FnumeroSessao;
            const std::string m = "ERRO: Sessao retornada pelo SAT [" + Num(Resposta.numeroSessao) +
                                  "], diferente da enviada [" + Num(FnumeroSessao) + "].";
            DoLog("   " + m);
            // FSessaoPorConta is set by the sale and cancellation path, which does its own
            // recovery; there the mismatch is just logged and the caller judges Resposta.
            if (ValidarNumeroSessaoResposta && !FSessaoPorConta) {
                ++fsErrosSessaoCount;
                // The counter grows over nested consultations, which bounds the recursion: with a
                // limit of 3, the fourth mismatch in a row raises the error.
                if (fsErrosSessaoCount > NumeroTentativasValidarSessao)
                    throw EZURoSATErro(m);
                DoLog("   Consultando Sessao [" + Num(recuperar) +
                      "], tentativa: " + Num(fsErrosSessaoCount));
                ConsultarNumeroSessao(recuperar);
                // The recovered reply is the command's reply.
                return FRespostaComando;
            }
        } else if (fsSessaoAVerificar > 0) {
            DoLog("   Sessao [" + Num(fsSessaoAVerificar) + "] recuperada com sucesso");
        }
    } else if (Resposta.codigoDeRetorno == 11003 && fsSessaoAVerificar > 0 && fsErrosSessaoCount > 0 &&
               !FSessaoPorConta) {
        // The device answered under the consultation's own number with 11003, which
        // ConsultarSessao takes to mean that the session does not exist. In an automatic recovery
        // there is nothing left to ask, so the lost command fails.
        throw EZURoSATErro("ERRO: SAT nao respondeu a sessao [" + Num(fsSessaoAVerificar) + "]");
    }
    // A reply that got this far ends the run of mismatches.
    fsErrosSessaoCount = 0;
    if (OnMensagemSEFAZ && (Resposta.codigoSEFAZ > 0 || !Resposta.mensagemSEFAZ.empty()))
        OnMensagemSEFAZ(Resposta.codigoSEFAZ, Resposta.mensagemSEFAZ);
    return FRespostaComando;
}

// Ends a command without looking at a session: the text is stored as received, and Resposta keeps
// what the previous command put there.
void TZURoSAT::FinalizaComandoSemSessao(const std::string& AResult)
{
    DefinirAguardando(false);
    fsComandoLog.clear();
    FRespostaComando = AResult;
    std::string linha = "NumeroSessao: " + Num(FnumeroSessao);
    if (!FRespostaComando.empty())
        linha += " - Resposta:" + FRespostaComando;
    DoLog(linha);
}

// The common course of a plain command. The event handler is offered the command first, and the
// driver is called only if the handler left the bytes empty. The description goes to the log and
// not to the device, so callers mask secrets in it.
std::string TZURoSAT::Comando(const std::string& descricao, const TEventoRetorno& evento,
                              const std::function<std::string()>& driver)
{
    fsComandoLog = descricao;
    IniciaComando();
    std::string bytes;
    try {
        if (evento)
            evento(bytes);
        if (bytes.empty())
            bytes = driver();
    } catch (...) {
        // The command ends either way; an error of the ending takes the place of this one.
        FinalizaComando(std::string());
        throw;
    }
    FinalizaComando(bytes);
    // Returns the member and not the raw bytes, as the text was decoded and may have been replaced
    // by a recovered reply.
    return FRespostaComando;
}

// --- Plain commands --------------------------------------------------------------------------

std::string TZURoSAT::AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs)
{
    // Punctuation is dropped once, so the log and the device get the same digits.
    const std::string cnpj = KeepDigits(CNPJvalue);
    return Comando("AssociarAssinatura( " + cnpj + ", " + assinaturaCNPJs + " )", {},
                   [&] { return FSAT->AssociarAssinatura(cnpj, assinaturaCNPJs); });
}

std::string TZURoSAT::AtivarSAT(int subComando, const std::string& CNPJ, int cUF)
{
    const std::string cnpj = KeepDigits(CNPJ);
    return Comando("AtivarSAT( " + Num(subComando) + ", " + cnpj + ", " + Num(cUF) + " )", {},
                   [&] { return FSAT->AtivarSAT(subComando, cnpj, cUF); });
}

std::string TZURoSAT::AtualizarSoftwareSAT()
{
    return Comando("AtualizarSoftwareSAT", {}, [&] { return FSAT->AtualizarSoftwareSAT(); });
}

std::string TZURoSAT::BloquearSAT()
{
    return Comando("BloquearSAT", {}, [&] { return FSAT->BloquearSAT(); });
}

std::string TZURoSAT::DesbloquearSAT()
{
    return Comando("DesbloquearSAT", {}, [&] { return FSAT->DesbloquearSAT(); });
}

std::string TZURoSAT::ComunicarCertificadoICPBRASIL(const std::string& certificado)
{
    return Comando("ComunicarCertificadoICPBRASIL( " + certificado + " )", {},
                   [&] { return FSAT->ComunicarCertificadoICPBRASIL(certificado); });
}

std::string TZURoSAT::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao)
{
    // A given XML is also loaded into Rede, so the object agrees with what is sent. An empty
    // argument works the other way round and sends the settings Rede holds now.
    std::string dados = dadosConfiguracao;
    if (!dados.empty())
        Rede.SetXMLString(dados);
    else
        dados = Rede.GetXMLString();
    // The masked copy is for the log; the driver receives the full settings.
    return Comando("ConfigurarInterfaceDeRede( " + MascararRede(dados) + " )", {},
                   [&] { return FSAT->ConfigurarInterfaceDeRede(dados); });
}

std::string TZURoSAT::ConsultarSAT()
{
    return Comando("ConsultarSAT", OnConsultarSAT, [&] { return FSAT->ConsultarSAT(); });
}

std::string TZURoSAT::ConsultarStatusOperacional()
{
    Comando("ConsultarStatusOperacional", OnConsultaStatusOperacional,
            [&] { return FSAT->ConsultarStatusOperacional(); });
    // Status and Rede change only on this code; after another reply they keep their earlier
    // values, so check Resposta before relying on them.
    if (Resposta.codigoDeRetorno == 10000)
        LerStatusOperacional(Resposta, Status, Rede);
    return FRespostaComando;
}

std::string TZURoSAT::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                             const std::string& novoCodigo)
{
    return Comando(
        "TrocarCodigoDeAtivacao(" + Mascara(codigoDeAtivacaoOuEmergencia) + ", " + Num(opcao) + ", " +
            Mascara(novoCodigo) + " )",
        {}, [&] { return FSAT->TrocarCodigoDeAtivacao(codigoDeAtivacaoOuEmergencia, opcao, novoCodigo); });
}

// Repeats the course of Comando because fsSessaoAVerificar has to be set between IniciaComando,
// which zeroes it, and FinalizaComando, which reads it.
std::string TZURoSAT::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    fsComandoLog = "ConsultarNumeroSessao( " + Num(cNumeroDeSessao) + " )";
    IniciaComando();
    fsSessaoAVerificar = cNumeroDeSessao;
    std::string bytes;
    try {
        if (OnConsultarNumeroSessao)
            OnConsultarNumeroSessao(Num(cNumeroDeSessao), bytes);
        if (bytes.empty())
            bytes = FSAT->ConsultarNumeroSessao(cNumeroDeSessao);
    } catch (...) {
        FinalizaComando(std::string());
        throw;
    }
    FinalizaComando(bytes);
    // Only the consulted session's own reply carries its document.
    if (Resposta.numeroSessao == cNumeroDeSessao) {
        // Both are called without a test of the kind: each returns at once unless the reply has
        // its own code, so at most one loads a document. It raises an error if that document does
        // not hold up.
        DecodificaRetorno6000();
        DecodificaRetorno7000();
    }
    return FRespostaComando;
}

std::string TZURoSAT::ConsultarUltimaSessaoFiscal()
{
    // The reply is treated as a possible sale or cancellation, so a successful call may replace
    // CFe or CFeCanc.
    Comando("ConsultarUltimaSessaoFiscal", OnConsultarUltimaSessaoFiscal,
            [&] { return FSAT->ConsultarUltimaSessaoFiscal(); });
    DecodificaRetorno6000();
    DecodificaRetorno7000();
    // A session whose fate was unknown, answered here with what it issued, is settled: the next
    // command of its kind has nothing left to ask about it.
    for (const TTipoFiscal tipo : {tfVenda, tfCancelamento}) {
        const int esperado = tipo == tfVenda ? kCodigoVenda : kCodigoCancelamento;
        if (FPendente[tipo].sessao != 0 && Resposta.numeroSessao == FPendente[tipo].sessao &&
            Resposta.codigoDeRetorno == esperado)
            FPendente[tipo] = {};
    }
    return FRespostaComando;
}

// --- Logs ------------------------------------------------------------------------------------

void TZURoSAT::ExtrairLogs(std::ostream& Stream)
{
    // The log is Base64 in field 5 of a 15000 reply. With another code or too few fields nothing
    // is written, and the caller can tell why from Resposta.
    Comando("ExtrairLogs", OnExtrairLogs, [&] { return FSAT->ExtrairLogs(); });
    if (Resposta.RetornoLst.size() > 5 && Resposta.codigoDeRetorno == 15000) {
        const Bytes log = DecodeBase64Bytes(Resposta.RetornoLst[5]);
        Stream.write(log.data(), static_cast<std::streamsize>(log.size()));
    }
}

void TZURoSAT::ExtrairLogs(platform::TStringList& Linhas)
{
    std::ostringstream stream;
    ExtrairLogs(stream);
    const std::string bytes = stream.str();
    // The device's bytes may be in either encoding: valid UTF-8 is kept as it is, anything else is
    // converted from ANSI.
    Linhas.SetText(platform::IsValidUtf8(bytes) ? bytes : AnsiToNative(bytes));
}

void TZURoSAT::ExtrairLogs(const std::string& NomeArquivo)
{
    // Checked before the device is asked, so a blank name costs no command.
    if (TrimText(NomeArquivo).empty())
        throw EZURoSATErro("Nome para Arquivo de Log não especificado");
    platform::TStringList linhas;
    ExtrairLogs(linhas);
    linhas.SaveToFile(platform::MapWindowsPath(NomeArquivo));
}

// --- Documents in replies ----------------------------------------------------------------------

std::string TZURoSAT::FalhaDocumento(TTipoFiscal tipo) const
{
    // Returns the reason the document in Resposta cannot be accepted, or an empty text when it
    // can. It changes neither CFe nor CFeCanc, but a sale it manages to parse may be kept in
    // FCFeLido for DecodificaRetorno6000.
    const std::string sessao = Num(Resposta.numeroSessao);
    // The document is at index 6, so at least seven fields are needed.
    if (Resposta.RetornoLst.size() < 7)
        return "Resposta incompleta do SAT na sessão " + sessao;
    // The key inside the XML must be valid and equal to the one the reply states by itself.
    // KeepDigits removes a prefix such as "CFe" from field 8, as the document's ID carries none.
    const auto conferirChave = [&](const std::string& chave) {
        if (!IsValidAccessKey(chave) || chave != KeepDigits(Resposta.Campo(8)))
            return "Chave de acesso inválida na resposta do SAT na sessão " + sessao;
        return std::string();
    };
    // The same field was parsed already, so only the key is compared. The text of the field
    // identifies the cached document.
    if (tipo == tfVenda && FCFeLido.doc && FCFeLido.campo == Resposta.RetornoLst[6])
        return conferirChave(FCFeLido.doc->infCFe.ID);
    Bytes xml;
    try {
        xml = DecodeBase64Bytes(Resposta.RetornoLst[6]);
    } catch (const std::exception&) {
        return "Documento ilegível (Base64) na resposta do SAT na sessão " + sessao;
    }
    std::string chave;
    try {
        if (tipo == tfVenda) {
            auto doc = std::make_unique<TCFe>();
            doc->SetAsXMLString(ComDeclaracao(xml));
            chave = doc->infCFe.ID;
            // Read into a document of its own, a complete CF-e is what reading it into CFe gives
            // (the reader empties the document first), CFe's writing options aside.
            if (xml.find("<nserieSAT>") != std::string::npos)
                FCFeLido = {Resposta.RetornoLst[6], std::move(doc)};
        } else {
            // A cancellation is parsed just for the check; DecodificaRetorno7000 reads it again
            // into CFeCanc.
            TCFeCanc doc;
            doc.SetXMLString(xml);
            chave = doc.infCFe.ID;
        }
    } catch (const std::exception& e) {
        return "Documento ilegível na resposta do SAT na sessão " + sessao + ": " + e.what();
    }
    return conferirChave(chave);
}

void TZURoSAT::DecodificaRetorno6000()
{
    if (Resposta.codigoDeRetorno != kCodigoVenda)
        return;
    // The check runs before CFe is touched, so a refused reply leaves the document in memory as it
    // was.
    const std::string falha = FalhaDocumento(tfVenda);
    if (!falha.empty())
        throw EZURoSATErro(falha);
    if (FCFeLido.doc && FCFeLido.campo == Resposta.RetornoLst[6]) {
        // Read already by the check above: moved in, with CFe's own writing options.
        TCFe& lido = *FCFeLido.doc;
        // The assignment below replaces the whole object, so the owner's formatting choices are
        // copied onto the incoming document first.
        lido.RetirarAcentos = CFe.RetirarAcentos;
        lido.RetirarEspacos = CFe.RetirarEspacos;
        lido.IdentarXML = CFe.IdentarXML;
        lido.TamanhoIdentacao = CFe.TamanhoIdentacao;
        lido.AjustarTagNro = CFe.AjustarTagNro;
        CFe = std::move(lido);
        // The cached document has been moved from and must not be matched again.
        FCFeLido = {};
    } else {
        // Reached when the check accepted the document but did not cache it, for lack of an
        // <nserieSAT> element; CFe then reads the XML itself.
        CFe.SetAsXMLString(ComDeclaracao(DecodeBase64Bytes(Resposta.RetornoLst[6])));
    }
    if (ConfigArquivos.SalvarCFe) {
        const std::string arquivo = CalcCFeNomeArq(ConfigArquivos.PastaCFeVenda());
        CFe.SaveToFile(arquivo);
        DoLog("  Gravando XML Venda recebido: " + arquivo);
    }
}

void TZURoSAT::DecodificaRetorno7000()
{
    if (Resposta.codigoDeRetorno != kCodigoCancelamento)
        return;
    // As with a sale, a reply that fails the check raises before CFeCanc changes.
    const std::string falha = FalhaDocumento(tfCancelamento);
    if (!falha.empty())
        throw EZURoSATErro(falha);
    CFeCanc.SetXMLString(DecodeBase64Bytes(Resposta.RetornoLst[6]));
    if (ConfigArquivos.SalvarCFeCanc) {
        const std::string arquivo = CalcCFeCancNomeArq(ConfigArquivos.PastaCFeCancelamento());
        CFeCanc.SaveToFile(arquivo);
        DoLog("  Gravando XML Cancelamento recebido: " + arquivo);
    }
}

// --- Sale and cancellation ------------------------------------------------------------------------

std::string TZURoSAT::EnviarDadosVenda()
{
    return EnviarDadosVenda(CFe.GerarXML(true));
}

std::string TZURoSAT::EnviarDadosVenda(const std::string& dadosVenda)
{
    // The trimmed text is converted to UTF-8 for the device, while the log description keeps it
    // unconverted.
    const std::string dados = TrimText(dadosVenda);
    fsComandoLog = "EnviarDadosVenda( " + dados + " )";
    if (dados.empty())
        throw EZURoSATErro("Parâmetro: \"dadosVenda\" não informado");
    return ComandoFiscal(tfVenda, ConvertXmlToUTF8(dados), "EnviarDadosVenda( " + dados + " )");
}

std::string TZURoSAT::CancelarUltimaVenda()
{
    // The cancellation is built from the sale now in CFe, so that document must still be the one
    // to cancel.
    CFe2CFeCanc();
    const std::string xml = CFeCanc.GerarXML(true);
    return CancelarUltimaVenda(CFeCanc.infCFe.chCanc, xml);
}

std::string TZURoSAT::CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento)
{
    const std::string descricao = "CancelarUltimaVenda( " + chave + ", " + dadosCancelamento + " )";
    fsComandoLog = descricao;
    const std::string k = TrimText(chave);
    const std::string dados = TrimText(dadosCancelamento);
    if (k.empty())
        throw EZURoSATErro("Parâmetro: \"chave\" não informado");
    if (dados.empty())
        throw EZURoSATErro("Parâmetro: \"dadosCancelamento\" não informado");
    // ComandoFiscal has no parameter for the key, so it travels to the driver call through this
    // member.
    FChaveCancelamento = k;
    return ComandoFiscal(tfCancelamento, ConvertXmlToUTF8(dados), descricao);
}

// Names the file by time and session, ending for session 42 in "-000042" plus the suffix. It must
// therefore run after IniciaComando has drawn the number.
void TZURoSAT::GravarEnvioVenda(const std::string& xml, const std::string& sufixo, const std::string& rotulo)
{
    const std::string nome =
        ConfigArquivos.PrefixoArqCFe + CompactTimestampText(Agora()) + "-" + SeisDigitos(FnumeroSessao);
    const std::string arquivo = CalcCFeNomeArq(ConfigArquivos.PastaEnvio(), nome, sufixo, ".xml");
    WriteBytesToFile(arquivo, xml, false, false, true);
    DoLog("  Gravando XML " + rotulo + " enviado: " + arquivo);
}

// Finds out what became of a session. Respondida leaves that session's reply in Resposta,
// NaoExiste means the device does not know it, and SemResposta means the question stays open. The
// device is asked for the session by number first, then for its last fiscal session.
TZURoSAT::TConsulta TZURoSAT::ConsultarSessao(int sessao, TTipoFiscal tipo)
{
    // Keeps FinalizaComando from starting a recovery of its own on a mismatch.
    TRestaurarFlag porConta(FSessaoPorConta, true);
    const int esperado = tipo == tfVenda ? kCodigoVenda : kCodigoCancelamento;
    // A reply of that session: complete unless it is the document and it does not read.
    const auto daSessao = [&] {
        // A reply with another code, such as a rejection, also settles the session. With the
        // document's code, the document must pass the check as well.
        return Resposta.numeroSessao == sessao &&
               (Resposta.codigoDeRetorno != esperado || FalhaDocumento(tipo).empty());
    };
    try {
        fsComandoLog = "ConsultarNumeroSessao( " + Num(sessao) + " )";
        IniciaComando();
        fsSessaoAVerificar = sessao;
        std::string bytes;
        try {
            if (OnConsultarNumeroSessao)
                OnConsultarNumeroSessao(Num(sessao), bytes);
            if (bytes.empty())
                bytes = FSAT->ConsultarNumeroSessao(sessao);
        } catch (...) {
            // An error of the handler or driver is treated as an empty reply, so the command is
            // still closed and the second question can be tried.
            bytes.clear();
        }
        FinalizaComando(bytes);
        if (daSessao())
            return TConsulta::Respondida;
        // Here the device replied under the consultation's own number, so 11003 is about the
        // session asked for and not a stray reply.
        if (Resposta.numeroSessao == FnumeroSessao && Resposta.codigoDeRetorno == 11003)
            return TConsulta::NaoExiste;
    } catch (const std::exception&) {
        return TConsulta::SemResposta;
    }
    // The second chance: the lost document may be the last fiscal session. Failures here are
    // swallowed, since the result is then SemResposta anyway.
    try {
        fsComandoLog = "ConsultarUltimaSessaoFiscal";
        IniciaComando();
        std::string bytes;
        try {
            if (OnConsultarUltimaSessaoFiscal)
                OnConsultarUltimaSessaoFiscal(bytes);
            if (bytes.empty())
                bytes = FSAT->ConsultarUltimaSessaoFiscal();
        } catch (...) {
            bytes.clear();
        }
        FinalizaComando(bytes);
        if (daSessao())
            return TConsulta::Respondida;
    } catch (const std::exception&) {
    }
    return TConsulta::SemResposta;
}

// Settles a sale or cancellation whose reply was lost. A found reply is returned as if it had come
// normally; otherwise an error is raised, and FPendente records whether the outcome is still open.
std::string TZURoSAT::Recuperar(TTipoFiscal tipo, int sessao, const std::string& dados,
                                const std::string& falha)
{
    DoLog("   " + falha + " - Consultando Sessao [" + Num(sessao) + "]");
    const TConsulta consulta = ConsultarSessao(sessao, tipo);
    if (consulta == TConsulta::Respondida) {
        DoLog("   Sessao [" + Num(sessao) + "] recuperada com sucesso");
        if (tipo == tfVenda)
            DecodificaRetorno6000();
        else
            DecodificaRetorno7000();
        return FRespostaComando;
    }
    // The device has no such session, so nothing is left pending and the first failure is
    // reported. The caller may send the same data again.
    if (consulta == TConsulta::NaoExiste)
        throw EZURoSATErro(falha);
    // The data is stored with the number so that the next call can tell a repetition of this
    // document from a different one.
    FPendente[tipo] = {sessao, dados};
    throw EZURoSATErro("Sem resposta do SAT para a sessão " + Num(sessao) + ": situação desconhecida");
}

// Sends a sale or a cancellation while guarding against issuing it twice: first settle a pending
// session, then send, then judge the reply, and consult the session if the reply does not hold up.
// A rejection by the device is not a failure here and is returned to the caller.
std::string TZURoSAT::ComandoFiscal(TTipoFiscal tipo, const std::string& dados, const std::string& descricao)
{
    const int esperado = tipo == tfVenda ? kCodigoVenda : kCodigoCancelamento;
    // IniciaComando makes the same two checks, but ConsultarSessao would catch its error and
    // report an unknown outcome, and a cancellation file could be written first.
    if (!FInicializado)
        throw EZURoSATErro("ZURoSAT não foi inicializado corretamente");
    if (FAguardandoResposta)
        throw EZURoSATErro("SAT ocupado!\r\nAguardando resposta da sessão " + Num(FnumeroSessao));

    // A session of this kind whose fate is unknown is settled before anything is sent.
    if (FPendente[tipo].sessao != 0) {
        // Copied because the slot is cleared below while its number and data are still needed.
        const TSessaoPendente pendente = FPendente[tipo];
        const TConsulta consulta = ConsultarSessao(pendente.sessao, tipo);
        // The slot stays filled, so further commands of this kind are held back until the device
        // answers.
        if (consulta == TConsulta::SemResposta)
            throw EZURoSATErro("Sem resposta do SAT para a sessão " + Num(pendente.sessao) +
                               ": situação desconhecida");
        FPendente[tipo] = {};
        if (consulta == TConsulta::Respondida && Resposta.codigoDeRetorno == esperado) {
            // Say sale A was lost in session 500 but was issued. Sending A again returns the
            // document of 500; sending B raises this error with A's key and sends nothing. The
            // slot is empty by then, so a second attempt with B goes through.
            if (pendente.dados != dados)
                throw EZURoSATErro("A sessão " + Num(pendente.sessao) +
                                   " já foi emitida pelo SAT com a chave " + KeepDigits(Resposta.Campo(8)));
            DoLog("   Sessao [" + Num(pendente.sessao) + "] recuperada com sucesso");
            if (tipo == tfVenda)
                DecodificaRetorno6000();
            else
                DecodificaRetorno7000();
            return FRespostaComando;
        }
    }

    // A cancellation is saved before a session is drawn, as its file name takes no session number;
    // a sale is saved after IniciaComando for the opposite reason.
    if (tipo == tfCancelamento && ConfigArquivos.SalvarEnvio) {
        const std::string arquivo = CalcCFeCancNomeArq(ConfigArquivos.PastaEnvio(), "", "-env", ".xml");
        WriteBytesToFile(arquivo, dados, false, false, true);
        DoLog("  Gravando XML Cancelamento enviado: " + arquivo);
    }
    fsComandoLog = descricao;
    IniciaComando();
    // Kept aside because a consultation draws a number of its own and overwrites FnumeroSessao.
    const int sessao = FnumeroSessao;
    std::string bytes;
    std::string falha;
    {
        // Holds during the sending and the reading of the reply, so FinalizaComando leaves a wrong
        // session for the code below to judge.
        TRestaurarFlag porConta(FSessaoPorConta, true);
        const auto inicio = std::chrono::steady_clock::now();
        if (tipo == tfVenda && ConfigArquivos.SalvarEnvio) {
            // Nothing was sent yet: a file that cannot be written ends the command.
            try {
                GravarEnvioVenda(dados, "-env", "Venda");
            } catch (...) {
                FinalizaComando(std::string());
                throw;
            }
        }
        try {
            if (tipo == tfVenda) {
                DoLog("  Inicio do Envio");
                if (OnEnviarDadosVenda)
                    OnEnviarDadosVenda(dados, bytes);
                if (bytes.empty())
                    bytes = FSAT->EnviarDadosVenda(dados);
            } else {
                if (OnCancelarUltimaVenda)
                    OnCancelarUltimaVenda(dados, bytes);
                if (bytes.empty())
                    bytes = FSAT->CancelarUltimaVenda(FChaveCancelamento, dados);
            }
        } catch (...) {
            // The error is not rethrown: the device may have issued the document before the call
            // failed. Its message is kept for Recuperar, and partial bytes are dropped.
            bytes.clear();
            falha = MensagemDe(std::current_exception());
        }
        if (tipo == tfVenda) {
            const double segundos =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
            DoLog("  Tempo de Processamento: " + Decimal(segundos, 3) + " segundos");
        }
        // The device may have issued the document: a reply that cannot be
        // taken in is a lost reply, settled by consulting the session.
        try {
            FinalizaComando(bytes);
        } catch (const std::exception& e) {
            // The first failure is the one reported; an error in closing the command does not hide
            // it.
            if (falha.empty())
                falha = e.what();
        }
    }
    // The tests go from the outside in: a reply at all, the right session, then a readable
    // document with a matching key. A code other than the expected one skips the last test, as
    // such a reply has no document to check.
    if (falha.empty()) {
        if (FRespostaComando.empty())
            falha = "Sem resposta do SAT para a sessão " + Num(sessao);
        else if (Resposta.numeroSessao != sessao)
            falha = "ERRO: Sessao retornada pelo SAT [" + Num(Resposta.numeroSessao) +
                    "], diferente da enviada [" + Num(sessao) + "].";
        else if (Resposta.codigoDeRetorno == esperado)
            falha = FalhaDocumento(tipo);
    }
    if (!falha.empty())
        return Recuperar(tipo, sessao, dados, falha);
    if (tipo == tfVenda)
        DecodificaRetorno6000();
    else
        DecodificaRetorno7000();
    return FRespostaComando;
}

// Unlike a sale, the test leaves no pending session and has no event handler in front of the
// driver; an error closes the command and goes to the caller.
std::string TZURoSAT::TesteFimAFim(const std::string& dadosVenda)
{
    fsComandoLog = "TesteFimAFim(" + dadosVenda + " )";
    IniciaComando();
    std::string bytes;
    try {
        if (ConfigArquivos.SalvarEnvio)
            GravarEnvioVenda(dadosVenda, "-teste-env", "TesteFimAFim");
        bytes = FSAT->TesteFimAFim(dadosVenda);
    } catch (...) {
        FinalizaComando(std::string());
        throw;
    }
    FinalizaComando(bytes);
    if (Resposta.codigoDeRetorno == 9000) {
        // The test's CF-e is field 5; a reply without a document that reads is refused.
        TCFe teste;
        try {
            // Parsed into a separate document first, so that CFe keeps its content if the reply is
            // refused.
            const Bytes xml = DecodeBase64Bytes(Resposta.Campo(5));
            if (!xml.empty())
                teste.SetAsXMLString(xml);
        } catch (const std::exception&) {
            // Emptying the key sends an unreadable document into the same refusal as an absent
            // one.
            teste.infCFe.ID.clear();
        }
        if (!IsValidAccessKey(teste.infCFe.ID))
            throw EZURoSATErro("Resposta incompleta do SAT na sessão " + Num(Resposta.numeroSessao));
        CFe.SetAsXMLString(teste.XMLOriginal());
        if (ConfigArquivos.SalvarCFe) {
            const std::string arquivo = CalcCFeNomeArq(ConfigArquivos.PastaCFeVenda(), "", "-teste");
            CFe.SaveToFile(arquivo);
            DoLog("  Gravando XML TesteFimAFim recebido: " + arquivo);
        }
    }
    return FRespostaComando;
}

// --- Documents ---------------------------------------------------------------------------------------

void TZURoSAT::InicializaCFe(TCFe* ACFe)
{
    // A null argument means the component's own CFe. The document is emptied first, so items
    // entered earlier are lost.
    TCFe& c = ACFe ? *ACFe : CFe;
    c.Clear();
    c.ide.CNPJ = Config.ide_CNPJ;
    c.ide.tpAmb = Config.ide_tpAmb;
    c.ide.numeroCaixa = Config.ide_numeroCaixa;
    c.ide.signAC = signAC();
    c.ide.modelo = 59;
    c.Emit.CNPJ = Config.emit_CNPJ;
    c.Emit.IE = Config.emit_IE;
    c.Emit.IM = Config.emit_IM;
    c.Emit.cRegTrib = Config.emit_cRegTrib;
    c.Emit.cRegTribISSQN = Config.emit_cRegTribISSQN;
    c.Emit.indRatISSQN = Config.emit_indRatISSQN;
    // Rounds to four decimals to remove floating-point residue: 0.08000001 times 10000 rounds to
    // 800, which gives 0.08.
    c.infCFe.versaoDadosEnt = std::round(Config.infCFe_versaoDadosEnt * 10000.0) / 10000.0;
}

void TZURoSAT::CFe2CFeCanc()
{
    CFeCanc.Clear();
    CFeCanc.infCFe.versao = CFe.infCFe.versao;
    // The prefix is set by Inicializar; the sale's ID holds the key without it.
    CFeCanc.infCFe.chCanc = FPrefixoCFe + CFe.infCFe.ID;
    CFeCanc.infCFe.SetdEmi(CFe.ide.dEmi());
    CFeCanc.infCFe.SethEmi(CFe.ide.hEmi());
    CFeCanc.ide.CNPJ = CFe.ide.CNPJ;
    CFeCanc.ide.signAC = CFe.ide.signAC;
    CFeCanc.ide.numeroCaixa = CFe.ide.numeroCaixa;
    CFeCanc.Dest.CNPJCPF = CFe.Dest.CNPJCPF;
}

bool TZURoSAT::ValidarDadosVenda(const std::string& dadosVenda, std::string& msgErro)
{
    msgErro.clear();
    fsComandoLog = "ValidarDadosVenda( " + dadosVenda + " )";
    // An absent schema or document raises an error, whereas the verdict on the document comes back
    // as the result with its text in msgErro. The device takes no part, so this works without
    // Inicializar.
    if (Config.ArqSchema.empty())
        throw EZURoSATErro("Config.ArqSchema não informado");
    if (TrimText(dadosVenda).empty())
        throw EZURoSATErro("Parâmetro: \"dadosVenda\" não informado");
    // The library choice is applied from Config again at each validation, so a later change there
    // takes effect.
    SSL.SetSSLXmlSignLib(Config.XmlSignLib());
    return SSL.Validar(dadosVenda, platform::MapWindowsPath(Config.ArqSchema), msgErro);
}

double TZURoSAT::VerificarVersaoSAT(double VersaoLayout)
{
    ConsultarStatusOperacional();
    if (Resposta.codigoDeRetorno != 10000)
        throw EZURoSATErro("VerificarVersaoSAT: Erro ao ConsultarStatusOperacional");
    // Text that is not a number gives -1 and falls into the same refusal as a version of zero.
    const double versao = TextToFloatOrDefault(Status.VER_LAYOUT, -1);
    if (versao <= 0)
        throw EZURoSATErro("VerificarVersaoSAT: Falha ao ler versão do SAT");
    // A minimum of 0 skips this test. With a minimum of 0.08 and a device at 0.07, the error names
    // "[0.08]".
    if (VersaoLayout > 0 && versao < VersaoLayout)
        throw EZURoSATErro("VerificarVersaoSAT: SAT não suporta a versão [" + Decimal(VersaoLayout, 2) + "]");
    return versao;
}

std::string TZURoSAT::CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                     const std::string& Sufixo, const std::string& Extensao)
{
    return ConfigArquivos.CalcCFeNomeArq(Pasta, NomeArquivo, Sufixo, Extensao);
}

std::string TZURoSAT::CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                         const std::string& Sufixo, const std::string& Extensao)
{
    return ConfigArquivos.CalcCFeCancNomeArq(Pasta, NomeArquivo, Sufixo, Extensao);
}

bool TZURoSAT::LerLoteCFe(const std::string& AFileName, bool AGravarXml)
{
    // Both lists are emptied before the file is opened, so after a failure they do not show an
    // earlier batch.
    LoteCFe.Clear();
    LoteCFeCanc.Clear();
    Bytes texto;
    if (!ReadBytesFromFile<EZURoSATErro>(AFileName, texto))
        throw EZURoSATErro("Arquivo não encontrado: " + AFileName);

    bool cancelamento = false;
    std::size_t inicio = texto.find("<LoteCFe>");
    std::size_t fim = texto.find("</LoteCFe>");
    std::string abre = "<LoteCFe>";
    // The batch counts as cancellations only if neither sale tag occurs. The result is false when
    // the opening tag is absent.
    if (inicio == std::string::npos && fim == std::string::npos) {
        cancelamento = true;
        abre = "<LoteCFeCanc>";
        inicio = texto.find(abre);
        fim = texto.find("</LoteCFeCanc>");
    }
    if (inicio == std::string::npos)
        return false;
    inicio += abre.size();
    // Without a closing batch tag the rest of the file is taken, so a truncated batch still yields
    // its complete documents.
    std::string lote =
        TrimText(texto.substr(inicio, fim == std::string::npos ? std::string::npos : fim - inicio));
    // Each document ends at its closing tag, white space allowed before its '>'.
    const std::string_view fecha = cancelamento ? "CFeCanc" : "CFe";
    // Each round cuts one document off the front, up to and including its closing tag. The loop
    // ends when no closing tag is left, and any remaining text is ignored. A batch with no
    // documents still returns true.
    for (std::size_t depois = 0; BuscarFechamento(lote, fecha, 0, depois) != std::string::npos;) {
        const std::string peca = lote.substr(0, depois);
        lote = TrimText(lote.substr(depois));
        if (!cancelamento) {
            TCFe& item = LoteCFe.New();
            item.SetAsXMLString(peca);
            if (AGravarXml) {
                // CalcCFeNomeArq is not given the document, so its issuer, emission time and key
                // are put into CFe beforehand. Afterwards CFe holds just these fields of the last
                // document, not the sale that was there.
                CFe.Clear();
                CFe.Emit.CNPJ = item.Emit.CNPJ;
                CFe.ide.SetDataHoraEmissao(item.ide.DataHoraEmissao());
                CFe.infCFe.ID = item.infCFe.ID;
                // Writes the piece as cut from the batch, not a version generated again from the
                // parsed item.
                WriteBytesToFile(CalcCFeNomeArq(ConfigArquivos.PastaCFeVenda()), peca, false, false, true);
            }
        } else {
            TCFeCanc& item = LoteCFeCanc.New();
            item.SetXMLString(peca);
            if (AGravarXml) {
                // As for sales, the component's CFeCanc is overwritten for the file name, here
                // also with the cancelled key.
                CFeCanc.Clear();
                CFeCanc.Emit.CNPJ = item.Emit.CNPJ;
                CFeCanc.ide.SetDataHoraEmissao(item.ide.DataHoraEmissao());
                CFeCanc.infCFe.ID = item.infCFe.ID;
                CFeCanc.infCFe.chCanc = item.infCFe.chCanc;
                WriteBytesToFile(CalcCFeCancNomeArq(ConfigArquivos.PastaCFeCancelamento()), peca, false,
                                 false, true);
            }
        }
    }
    return true;
}

// --- Printing and e-mail ---------------------------------------------------------------------------------

void TZURoSAT::ImprimirExtrato()
{
    if (!FExtrato)
        throw EZURoSATErro("Nenhum componente \"ZURoSATExtrato\" associado");
    // The extract gets no document as an argument, so an empty key is refused here, before the
    // printing object is called.
    if (CFe.infCFe.ID.empty())
        throw EZURoSATErro("Nenhum CFe carregado na memória");
    FExtrato->ImprimirExtrato();
}

void TZURoSAT::ImprimirExtratoResumido()
{
    if (!FExtrato)
        throw EZURoSATErro("Nenhum componente \"ZURoSATExtrato\" associado");
    if (CFe.infCFe.ID.empty())
        throw EZURoSATErro("Nenhum CFe carregado na memória");
    FExtrato->ImprimirExtratoResumido();
}

void TZURoSAT::ImprimirExtratoCancelamento()
{
    if (!FExtrato)
        throw EZURoSATErro("Nenhum componente \"ZURoSATExtrato\" associado");
    // Either document will do here, unlike the two extracts above, which demand a sale.
    if (CFeCanc.infCFe.ID.empty() && CFe.infCFe.ID.empty())
        throw EZURoSATErro("Nenhum CFeCanc ou CFe carregado na memória");
    FExtrato->ImprimirExtratoCancelamento();
}

void TZURoSAT::EnviarEmail(const std::string& sPara, const std::string& sAssunto, const std::string& NomeArq,
                           const platform::TStringList* sMensagem, const platform::TStringList* sCC,
                           const platform::TStringList* Anexos, std::istream* StreamCFe)
{
    if (!FMAIL)
        throw EZURoSATErro("Componente ZURoMail não associado");
    // Removes the recipients and attachments of an earlier message, which would otherwise go out
    // again with this one.
    FMAIL->Clear();
    FMAIL->AddAddress(sPara);
    FMAIL->SetSubject(sAssunto);
    if (sMensagem) {
        FMAIL->SetBody(*sMensagem);
        platform::TStringList alternativo;
        // The plain-text alternative is the same message with its markup removed, for readers that
        // do not show HTML.
        alternativo.SetText(StripMarkupTags(TextoDasLinhas(sMensagem)));
        FMAIL->SetAltBody(alternativo);
    }
    // The stream is attached under NomeArq; without a stream that name is not used.
    if (StreamCFe)
        FMAIL->AddAttachment(*StreamCFe, NomeArq);
    if (Anexos)
        for (int i = 0; i < Anexos->Count(); ++i)
            FMAIL->AddAttachment((*Anexos)[i]);
    if (sCC)
        for (int i = 0; i < sCC->Count(); ++i)
            FMAIL->AddCC((*sCC)[i]);
    FMAIL->Send();
}

void TZURoSAT::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const platform::TStringList* sMensagem, const platform::TStringList* sCC,
                           const platform::TStringList* Anexos)
{
    if (!FMAIL)
        throw EZURoSATErro("Componente ZURoMail não associado");
    // A null list of attachments becomes an empty one, so the other overload can be given an
    // address in either case.
    platform::TStringList anexos;
    if (Anexos)
        anexos.Assign(*Anexos);
    // The sale's XML is the attachment, so it is generated first when CFe holds none yet.
    if (CFe.XMLOriginal().empty())
        CFe.GerarXML(false);
    // A local stream is enough, since the message is sent before the call below returns.
    std::istringstream stream(CFe.XMLOriginal());
    EnviarEmail(sPara, sAssunto, "AD" + CFe.infCFe.ID + ".xml", sMensagem, sCC, &anexos, &stream);
}
