#pragma once
// The client of the MF-e integrator, an outside program that runs method calls
// (on the MF-e, on the card-payment validator, on the tax authority's
// services) found as XML files in its input folder and writes its answers as
// XML files into its output folder.
//
// TZURoIntegrador builds the XML of one call (component, method, named
// parameters) under a fresh session number; TComandoIntegrador hands it over
// through the folders and waits for the answer carrying that session:
//   - the request is written as "<name>-<session>.tmp" and renamed to ".xml";
//   - the output folder is searched every 100 ms; an answer counts only once
//     its closing </Integrador> is there, and is deleted when taken; answers
//     of other sessions stay where they are;
//   - a request still lying in the input folder every 5 s is taken back (moved
//     out of "*.xml" first, so one the integrator took is never written
//     twice) and written again as "<name>-<session>-HHNNSS";
//   - after max(Timeout, 25) s without an answer the request is removed and
//     "Sem Resposta do Integrador" is raised with ErroTimeout set.
// The call blocks its caller for the whole wait. The clock and the sleeper
// can be replaced, so a wait can run in virtual time.
//
// Example:
//   TZURoIntegrador i;  i.SetPastaInput("/srv/in");  i.SetPastaOutput("/srv/out");
//   i.NomeComponente = "MF-e";  i.SetNomeMetodo("ConsultarMFe", false);
//   std::string r = i.Enviar(true);   // "123456|08000|SAT em operação||"; i.Respostas()[1] == "08000"
//
// Log lines never carry the validator key nor an activation code.
// Not thread-safe: one call at a time, on the owner's thread.

#include <functional>
#include <memory>
#include <string>

#include "StringList.h"
#include "ZURoDFeVinculos.h"
#include "ZURoDates.h"
#include "ZURoException.h"
#include "ZURoIntegradorResposta.h"

class TEnviarPagamento;
class TStatusPagamento;
class TVerificarStatusValidador;
class TRespostaFiscal;
class TRespostaPagamento;
class TRespostaStatusPagamento;
class TRespostaVerificarStatusValidador;
class TRetornoRespostaFiscal;

class EIntegradorException : public EZURoException
{
  public:
    explicit EIntegradorException(const std::string& message) : EZURoException(message) {}
};

class EComandoIntegradorException : public EZURoException
{
  public:
    explicit EComandoIntegradorException(const std::string& message) : EZURoException(message) {}
};

// The folder exchange of one call at a time.
class TComandoIntegrador
{
  public:
    using TRelogio = std::function<TDateTime()>;
    using TDormir = std::function<void(int milissegundos)>;
    using TLog = std::function<void(const std::string&)>;

    // log receives every line of the exchange (the owner's DoLog).
    explicit TComandoIntegrador(TLog log = {});

    // Folders are kept trimmed and ending in "\"; a Windows path is mapped
    // onto this machine when used.
    const std::string& PastaInput() const { return FPastaInput; }
    void SetPastaInput(const std::string& valor);
    const std::string& PastaOutput() const { return FPastaOutput; }
    void SetPastaOutput(const std::string& valor);
    // When set, every request and answer is copied to <PastaBackup>\yyyymmdd\.
    std::string PastaBackup;
    int Timeout = 30;

    const std::string& Erro() const { return FErro; }
    bool ErroTimeout() const { return FErroTimeout; }
    // The whole answer file as taken.
    const std::string& Resposta() const { return FResposta; }
    const TIntegradorResposta& IntegradorResposta() const { return FIntegradorResposta; }

    void Clear();
    // Runs one exchange and returns the answer's text (see the header comment
    // of the file for the folder protocol). timeout in seconds; 0 takes Timeout.
    std::string EnviaComando(int numeroSessao, const std::string& nome, const std::string& comando,
                             int timeout = 0);

    // The clock and the sleeper of the wait (the system's by default).
    TRelogio Relogio;
    TDormir Dormir;

  private:
    std::string EscreverRequisicao(const std::string& base, const std::string& comando);
    // Moves the request out of the integrator's reach and deletes it; false
    // when the integrator had taken it already.
    bool RetomarRequisicao(const std::string& arquivo, const std::string& mensagem);
    bool BuscarResposta(int numeroSessao);
    bool LerArquivo(const std::string& arquivo, std::string& texto);
    void Backup(const std::string& nomeArquivo, const std::string& texto);
    void Log(const std::string& texto) const;
    [[noreturn]] void Erro(const std::string& mensagem) const;
    TDateTime Agora() const;

    TLog FLog;
    std::string FPastaInput;
    std::string FPastaOutput;
    std::string FErro;
    bool FErroTimeout = false;
    std::string FResposta;
    TIntegradorResposta FIntegradorResposta;
};

class TZURoIntegrador : public IDFeIntegrador
{
  public:
    using TEventoLog = std::function<void(const std::string& linha, bool& tratado)>;
    using TEventoSessao = std::function<void(int& numeroSessao)>;
    using TFonteAleatoria = std::function<int(int lo, int hi)>;

    TZURoIntegrador();
    ~TZURoIntegrador() override;

    const std::string& PastaInput() const { return FComandoIntegrador.PastaInput(); }
    void SetPastaInput(const std::string& valor) { FComandoIntegrador.SetPastaInput(valor); }
    const std::string& PastaOutput() const { return FComandoIntegrador.PastaOutput(); }
    void SetPastaOutput(const std::string& valor) { FComandoIntegrador.SetPastaOutput(valor); }
    const std::string& PastaBackup() const { return FComandoIntegrador.PastaBackup; }
    void SetPastaBackup(const std::string& valor) { FComandoIntegrador.PastaBackup = valor; }
    int Timeout() const { return FComandoIntegrador.Timeout; }
    void SetTimeout(int valor) { FComandoIntegrador.Timeout = valor; }

    // Log file; no file logging when empty. A Windows path is mapped.
    std::string ArqLOG;
    // Sees every log line first; setting tratado keeps it out of ArqLOG.
    TEventoLog OnGravarLog;
    // May replace a drawn session number; 0 or less keeps the drawn one.
    TEventoSessao OnGetNumeroSessao;

    std::string NomeComponente;
    std::string NomeMetodo;
    // The call's parameters as name=value, in order.
    platform::TStringList Parametros;

    // The last answer split at "|".
    const platform::TStringList& Respostas() const { return FRespostas; }
    int NumeroSessao() const { return FNumeroSessao; }
    const std::string& UltimaResposta() const { return FComandoIntegrador.Resposta(); }
    const std::string& ErroResposta() const { return FComandoIntegrador.Erro(); }
    bool ErroTimeout() const { return FComandoIntegrador.ErroTimeout(); }
    TComandoIntegrador& ComandoIntegrador() { return FComandoIntegrador; }

    void Clear();
    // NomeMetodo := name, with "H" in front in homologation.
    void SetNomeMetodo(const std::string& nome, bool homologacao);
    // A new session number from 1 to 999999, kept in NumeroSessao.
    int GerarNumeroSessao();
    // Runs the current call; with AdicionarNumeroSessao "numeroSessao" goes
    // first among the parameters. Returns the answer's text.
    std::string Enviar(bool AdicionarNumeroSessao);
    // Asks the integrator for the stored answer of a session.
    std::string ConsultarNumeroSessaoIntegrador(int numero);
    void DoLog(const std::string& texto);

    // The card-payment validator's messages; each returns a new reply.
    std::unique_ptr<TRespostaPagamento> EnviarPagamento(TEnviarPagamento& pagamento);
    std::unique_ptr<TRespostaStatusPagamento> EnviarStatusPagamento(TStatusPagamento& status);
    std::unique_ptr<TRespostaVerificarStatusValidador> VerificarStatusValidador(TVerificarStatusValidador& status);
    std::unique_ptr<TRetornoRespostaFiscal> RespostaFiscal(TRespostaFiscal& resposta);

    // The clock of log stamps and file names, and of the exchange's wait.
    void SetRelogio(TComandoIntegrador::TRelogio relogio);
    void SetFonteAleatoria(TFonteAleatoria fonte) { FAleatorio = std::move(fonte); }

  private:
    [[noreturn]] void Levantar(const std::string& mensagem);
    // One VFP-e exchange: the raw answer of the request's XML.
    std::string EnviarVFPe(const std::string& metodo, const std::string& xml);
    TDateTime Agora() const;

    TComandoIntegrador FComandoIntegrador;
    platform::TStringList FRespostas;
    int FNumeroSessao = 0;
    TFonteAleatoria FAleatorio;
};

// The text with the values of the validator key and of every activation-code
// parameter replaced by "****" (an empty value stays empty).
std::string MascararSegredosIntegrador(std::string texto);
