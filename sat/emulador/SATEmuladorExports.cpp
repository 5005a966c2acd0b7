// The SAT device library: the sixteen functions of the SAT interface over the
// emulator, and nothing else exported. Each reply stays valid until the next
// call of the same function; the caller never frees it. Calls are serialised.

#include <mutex>
#include <string>

#include "SATEmulador.h"

// C linkage keeps the plain function names that callers look up, and default visibility exports
// them even when the library is built with hidden symbols.
#define SAT_EXPORTA extern "C" __attribute__((visibility("default")))

namespace
{

// One lock for all entry points, not one per function, because they all work on the same default
// folder. It also guards the static reply buffers, within this process only.
std::mutex GChamada;

// A null pointer becomes an empty view, since building a string_view from null is undefined. The
// view borrows the caller's bytes and does not own them.
std::string_view arg(const char* s)
{
    return s ? std::string_view(s) : std::string_view();
}

// Every entry point passes through here: it takes the lock, builds a new emulator on the default
// folder, runs the given call and parks the reply in that function's buffer. No emulator object
// outlives its call.
template <class F> const char* chamar(std::string& buffer, F funcao)
{
    // Held until the return pointer is computed. Threads that share one function must still copy
    // the reply before another of them calls it, as that call overwrites the buffer.
    std::lock_guard<std::mutex> trava(GChamada);
    try {
        TSATEmulador sat(TSATEmulador::PastaPadrao());
        TRespostaEmulador r = funcao(sat);
        // Moved out because r dies at the end of this block, and a pointer into it would dangle.
        buffer = std::move(r.bytes);
        // A reply marked nula gives the caller a null pointer, which differs from the empty string
        // returned after an exception.
        return r.nula ? nullptr : buffer.c_str();
    } catch (...) {
        // The device never brings its caller down: a failure of its own
        // (its folder unwritable, say) is an empty reply.
        buffer.clear();
        return buffer.c_str();
    }
}

} // namespace

// The pattern of all the entry points: a static buffer of its own, so a reply survives calls to
// the other functions, and a lambda that may capture by reference because chamar runs it before
// returning.
SAT_EXPORTA const char* AssociarAssinatura(int numeroSessao, const char* codigoDeAtivacao,
                                           const char* CNPJvalue, const char* assinaturaCNPJs)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.AssociarAssinatura(numeroSessao, arg(codigoDeAtivacao), arg(CNPJvalue),
                                    arg(assinaturaCNPJs));
    });
}

// Integers are handed on as received; only the text pointers need arg.
SAT_EXPORTA const char* AtivarSAT(int numeroSessao, int subComando, const char* codigoDeAtivacao,
                                  const char* CNPJ, int cUF)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.AtivarSAT(numeroSessao, subComando, arg(codigoDeAtivacao), arg(CNPJ), cUF);
    });
}

SAT_EXPORTA const char* AtualizarSoftwareSAT(int numeroSessao, const char* codigoDeAtivacao)
{
    static std::string b;
    return chamar(
        b, [&](TSATEmulador& s) { return s.AtualizarSoftwareSAT(numeroSessao, arg(codigoDeAtivacao)); });
}

SAT_EXPORTA const char* BloquearSAT(int numeroSessao, const char* codigoDeAtivacao)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) { return s.BloquearSAT(numeroSessao, arg(codigoDeAtivacao)); });
}

SAT_EXPORTA const char* CancelarUltimaVenda(int numeroSessao, const char* codigoDeAtivacao, const char* chave,
                                            const char* dadosCancelamento)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.CancelarUltimaVenda(numeroSessao, arg(codigoDeAtivacao), arg(chave), arg(dadosCancelamento));
    });
}

SAT_EXPORTA const char* ComunicarCertificadoICPBRASIL(int numeroSessao, const char* codigoDeAtivacao,
                                                      const char* certificado)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.ComunicarCertificadoICPBRASIL(numeroSessao, arg(codigoDeAtivacao), arg(certificado));
    });
}

SAT_EXPORTA const char* ConfigurarInterfaceDeRede(int numeroSessao, const char* codigoDeAtivacao,
                                                  const char* dadosConfiguracao)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.ConfigurarInterfaceDeRede(numeroSessao, arg(codigoDeAtivacao), arg(dadosConfiguracao));
    });
}

// Takes two session numbers, this call's own first and the one asked about last. Both are int, so
// swapping them would still compile.
SAT_EXPORTA const char* ConsultarNumeroSessao(int numeroSessao, const char* codigoDeAtivacao,
                                              int cNumeroDeSessao)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.ConsultarNumeroSessao(numeroSessao, arg(codigoDeAtivacao), cNumeroDeSessao);
    });
}

// The only entry point that takes no activation code.
SAT_EXPORTA const char* ConsultarSAT(int numeroSessao)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) { return s.ConsultarSAT(numeroSessao); });
}

SAT_EXPORTA const char* ConsultarStatusOperacional(int numeroSessao, const char* codigoDeAtivacao)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.ConsultarStatusOperacional(numeroSessao, arg(codigoDeAtivacao));
    });
}

SAT_EXPORTA const char* DesbloquearSAT(int numeroSessao, const char* codigoDeAtivacao)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) { return s.DesbloquearSAT(numeroSessao, arg(codigoDeAtivacao)); });
}

SAT_EXPORTA const char* EnviarDadosVenda(int numeroSessao, const char* codigoDeAtivacao,
                                         const char* dadosVenda)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.EnviarDadosVenda(numeroSessao, arg(codigoDeAtivacao), arg(dadosVenda));
    });
}

SAT_EXPORTA const char* ExtrairLogs(int numeroSessao, const char* codigoDeAtivacao)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) { return s.ExtrairLogs(numeroSessao, arg(codigoDeAtivacao)); });
}

#ifndef SAT_EMULADOR_SEM_TesteFimAFim
// Defining the macro at build time leaves the symbol out of the library, so a program that looks
// it up by name finds nothing.
SAT_EXPORTA const char* TesteFimAFim(int numeroSessao, const char* codigoDeAtivacao, const char* dadosVenda)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.TesteFimAFim(numeroSessao, arg(codigoDeAtivacao), arg(dadosVenda));
    });
}
#endif

// The first text holds either the activation code or the emergency code, and opcao tells which.
// The new code and its confirmation are both handed on; they are not compared here.
SAT_EXPORTA const char* TrocarCodigoDeAtivacao(int numeroSessao, const char* codigoDeAtivacaoOuEmergencia,
                                               int opcao, const char* novoCodigo, const char* confNovoCodigo)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.TrocarCodigoDeAtivacao(numeroSessao, arg(codigoDeAtivacaoOuEmergencia), opcao,
                                        arg(novoCodigo), arg(confNovoCodigo));
    });
}

#ifndef SAT_EMULADOR_SEM_ConsultarUltimaSessaoFiscal
// Has a switch of its own, independent of the one for TesteFimAFim, so either function can be left
// out alone.
SAT_EXPORTA const char* ConsultarUltimaSessaoFiscal(int numeroSessao, const char* codigoDeAtivacao)
{
    static std::string b;
    return chamar(b, [&](TSATEmulador& s) {
        return s.ConsultarUltimaSessaoFiscal(numeroSessao, arg(codigoDeAtivacao));
    });
}
#endif
