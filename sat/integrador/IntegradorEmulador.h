#pragma once
// The MF-e integrator stand-in: a program of ours that does what the shop's
// integrator does with its two folders, for the tests, the demo and manual
// runs.
//
// It lists the input folder (name order, "*.xml" only), takes a request by
// deleting it, runs it, and writes the answer as "<request>-resposta.tmp",
// renamed to ".xml". The answer is
//   <Integrador><Identificador><Valor>N</Valor></Identificador>
//     <IntegradorResposta><Codigo>AP</Codigo><Valor>..</Valor></IntegradorResposta>
//     <Resposta>..</Resposta></Integrador>
// with the request's Identificador. Components answered:
//   "ConsultaNumeroSessao" / "numeroSessao": the stored answer of that session;
//   "VFP-e": canned replies to the four payment messages;
//   handlers added with Registrar (the MF-e); anything else: Codigo "EE".
// Method names with an "H" in front (homologation) run as the plain ones.
//
// State lives in a folder of its own: respostas/<session>.xml (every answer
// given) and controle.txt, the scripted faults. Each line of controle.txt is
// "<fault> [arg]"; the next request takes the first line and removes it,
// except "nao-pegar", which stays until the line is removed:
//   atraso <ms>          wait before taking the request
//   nao-pegar            never take a request
//   sem-resposta         take the request and never answer
//   outra-sessao         first write an answer of another session
//   ee                   answer with Codigo "EE"
//   erro <text>          answer with an Erro element and an empty retorno
//   escrita-lenta <ms>   write the answer in place, in two halves <ms> apart
//   ilegivel <ms>        keep the answer unreadable for <ms> (a folder stands
//                        under its name meanwhile)
//
// Not thread-safe: one loop drives it.

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct TRequisicaoIntegrador {
    bool Valida = false;
    int Identificador = 0;
    std::string Componente;
    std::string Metodo;
    // The call's parameters in order, and the constructor's.
    std::vector<std::pair<std::string, std::string>> Parametros;
    std::vector<std::pair<std::string, std::string>> Construtor;

    // The value of a parameter (or constructor parameter), empty when absent.
    std::string Parametro(const std::string& nome) const;
};

// Reads a request file's text.
TRequisicaoIntegrador LerRequisicaoIntegrador(const std::string& xml);

// Text with &, <, > and " escaped.
std::string EscaparXmlIntegrador(const std::string& texto);

// A whole answer file: header with the session, code and text, and the body
// placed inside <Resposta>.
std::string MontarRespostaIntegrador(int identificador, const std::string& codigo, const std::string& valor,
                                     const std::string& corpo);

class TIntegradorEmulador
{
  public:
    // Answers a request of one component: the whole answer file's text.
    using TComponente = std::function<std::string(const TRequisicaoIntegrador&)>;

    explicit TIntegradorEmulador(std::string pastaEstado);

    void Registrar(const std::string& componente, TComponente componenteEmulado);
    // The answer to one request's text (stored for ConsultaNumeroSessao).
    std::string Responder(const std::string& requisicao);

    const std::string& PastaEstado() const { return FPastaEstado; }

  private:
    std::string ResponderVFPe(const TRequisicaoIntegrador& r);
    std::string ResponderConsulta(const TRequisicaoIntegrador& r);

    std::string FPastaEstado;
    std::map<std::string, TComponente> FComponentes;
    int FContador = 0;
};

// The folder loop around an emulator.
class TIntegradorPastas
{
  public:
    using TDormir = std::function<void(int milissegundos)>;

    TIntegradorPastas(std::string pastaInput, std::string pastaOutput, TIntegradorEmulador& emulador);

    // One look at the input folder: every request there is taken and answered.
    // Returns the number of requests taken.
    int Passo();

    TDormir Dormir;

  private:
    // The first line of controle.txt, removed unless it is "nao-pegar".
    std::pair<std::string, std::string> ProximaFalha();
    void Escrever(const std::string& nome, const std::string& texto);

    std::string FPastaInput;
    std::string FPastaOutput;
    TIntegradorEmulador& FEmulador;
};
