#pragma once
// The SAT emulator: a SAT device of our own, behind the device library the
// tests and the demo load, and behind the MF-e integrator's stand-in.
//
// Each command takes the session number and its arguments as the library
// functions receive them and answers the "|"-separated reply in Windows-1252
// (the session echoed in field 0, the code in field 1 with five digits).
//
// The device keeps its whole state in a folder, so it survives the library
// being unloaded: the activation and association, the CF-e counter, the last
// sale, the last 100 session replies, its key and self-signed certificate
// (chave.pem, certificado.pem), its log (log.txt), the scripted faults
// (controle.txt) and the ledger of what it issued (emitidos.txt). The folder
// is named by SAT_EMULADOR_PASTA, else it is "SATEmulador" under the PDV root.
// Its state is estado.txt ("name=value" lines); a folder whose estado.txt
// holds only "nserieSAT=<nine digits>" before its first command is a device
// of that serial number (default 900004019), as each SAT of a shop has its
// own, which its CF-e keys carry.
//
// The ledger has one line per sale or cancellation issued,
// "<session>|<nCFe>|<44-digit key>|<value>", written with the state before
// the reply leaves the device: a checkout that dies while the device answers
// leaves the line behind, which is how the fault harness counts what was
// really issued. A session answered again from its stored reply adds no line.
//
// Scripted faults: each line of controle.txt is "<function or *> <fault> [arg]";
// the next call of that function takes the first matching line and removes it:
//   perder nulo|vazio|cortado|base64  run the command, store its reply, then
//                                     answer NULL, "", the reply cut before its
//                                     document (field 6), or the reply with its
//                                     Base64 broken
//   outra-sessao [n]                  run, then answer with session n (default
//                                     the session + 1)
//   codigo <code>                     answer that code, nothing run
//   atraso <ms>                       wait, then run
//   atraso-depois <ms>                run, store the reply (the document is
//                                     issued), then wait before answering
//   utf8                              answer in UTF-8
//   status27 | statuscurto            the status without LISTA_FINAL, or cut
//
// Not thread-safe: one caller at a time (the library serialises its calls).

#include <string>
#include <string_view>
#include <vector>

struct TRespostaEmulador {
    bool nula = false; // the library answers a null pointer
    std::string bytes; // the reply
};

class TSATEmulador
{
  public:
    explicit TSATEmulador(std::string pasta);
    // SAT_EMULADOR_PASTA, else "SATEmulador" under the PDV root.
    static std::string PastaPadrao();
    const std::string& Pasta() const { return FPasta; }
    // The ledger lines of the device in that folder, oldest first (with a
    // last line that only its state holds yet).
    static std::vector<std::string> Emitidos(const std::string& pasta);

    TRespostaEmulador AssociarAssinatura(int sessao, std::string_view codigo, std::string_view CNPJvalue,
                                         std::string_view assinaturaCNPJs);
    TRespostaEmulador AtivarSAT(int sessao, int subComando, std::string_view codigo, std::string_view CNPJ,
                                int cUF);
    TRespostaEmulador AtualizarSoftwareSAT(int sessao, std::string_view codigo);
    TRespostaEmulador BloquearSAT(int sessao, std::string_view codigo);
    TRespostaEmulador CancelarUltimaVenda(int sessao, std::string_view codigo, std::string_view chave,
                                          std::string_view dadosCancelamento);
    TRespostaEmulador ComunicarCertificadoICPBRASIL(int sessao, std::string_view codigo,
                                                    std::string_view certificado);
    TRespostaEmulador ConfigurarInterfaceDeRede(int sessao, std::string_view codigo,
                                                std::string_view dadosConfiguracao);
    TRespostaEmulador ConsultarNumeroSessao(int sessao, std::string_view codigo, int cNumeroDeSessao);
    TRespostaEmulador ConsultarSAT(int sessao);
    TRespostaEmulador ConsultarStatusOperacional(int sessao, std::string_view codigo);
    TRespostaEmulador DesbloquearSAT(int sessao, std::string_view codigo);
    TRespostaEmulador EnviarDadosVenda(int sessao, std::string_view codigo, std::string_view dadosVenda);
    TRespostaEmulador ExtrairLogs(int sessao, std::string_view codigo);
    TRespostaEmulador TesteFimAFim(int sessao, std::string_view codigo, std::string_view dadosVenda);
    TRespostaEmulador TrocarCodigoDeAtivacao(int sessao, std::string_view codigoOuEmergencia, int opcao,
                                             std::string_view novoCodigo, std::string_view confNovoCodigo);
    TRespostaEmulador ConsultarUltimaSessaoFiscal(int sessao, std::string_view codigo);

  private:
    std::string FPasta;
};
