/*
 * Turns SAT commands into calls on a vendor library opened at run time. Inicializar leads to
 * LoadDLLFunctions, which fills the entry points through BindLibraryFunction; a command then
 * checks its entry point with Funcao, fetches code and session number from the owner, and returns
 * a copy of the reply. The base class refuses the commands, so a driver overrides just what it
 * supports. Library handle and entry points form one shared state: pointers are valid only while
 * the handle is open, so both are dropped together. Initialise before the first command; errors
 * surface as EZURoSATErro.
 */
#include "ZURoSATClass.h"

#include <filesystem>
#include <fstream>

#include "PathMap.h"
#include "ZURoSATErro.h"
#include "ZURoText.h"

namespace
{

// Tells a path from a bare library name. Both separators count because the configured name may be
// a Windows path: "C:\SAT\SAT.DLL" and "/opt/sat/libsat.so" have a folder, "libsat.so" has none.
bool temPasta(const std::string& nome)
{
    return nome.find_first_of("/\\") != std::string::npos;
}

// Shared by BindLibraryFunction and Funcao, so a function absent from the library and a command
// run before binding give the host the same text.
std::string mensagemCarregar(const std::string& funcao, const std::string& biblioteca)
{
    return "Erro ao carregar a função: " + funcao + " na Biblioteca: " + biblioteca;
}

// A library the loader refused: its name, what it is when it is a Windows DLL (a shop's
// configuration brought from Windows names the maker's SAT.DLL), and the loader's reason.
std::string mensagemBiblioteca(const std::string& biblioteca, const std::string& motivo)
{
    std::string cabecalho;
    // Only a name with a folder can be opened here as a file; where the loader would search for a
    // bare name is not known at this point, so no check is made for it.
    if (temPasta(biblioteca)) {
        std::ifstream arquivo(platform::MapWindowsPath(biblioteca), std::ios::binary);
        char assinatura[2] = {};
        // "MZ" are the first two bytes of a Windows executable or DLL. The read fails on a file
        // that cannot be opened or is shorter than two bytes, and the message then goes out
        // without the hint.
        if (arquivo.read(assinatura, 2) && assinatura[0] == 'M' && assinatura[1] == 'Z')
            cabecalho = ": é uma DLL do Windows, não uma biblioteca do Linux";
    }
    // Both additions are optional: with no "MZ" found and an empty motivo the text ends right
    // after the library name.
    return "Erro ao carregar a Biblioteca: " + biblioteca + cabecalho +
           (motivo.empty() ? std::string() : " (o carregador diz: " + motivo + ")");
}

// The library's reply, copied at once; the library keeps its buffer.
std::string copiar(const char* resposta)
{
    // A null reply becomes an empty string, since building a std::string from null is undefined.
    // The copy stops at the first zero byte.
    return resposta ? std::string(resposta) : std::string();
}

} // namespace

// --- TZURoSATClass -----------------------------------------------------------------

TZURoSATClass::TZURoSATClass(IZURoSATDono& owner) : FOwner(owner) {}

TZURoSATClass::~TZURoSATClass()
{
    // Named with its class because virtual dispatch no longer reaches a derived override here: the
    // derived part is already destroyed. A driver with entry points of its own has to clear them
    // in its own destructor.
    TZURoSATClass::UnloadLibrary();
}

std::string TZURoSATClass::GetModeloStr() const
{
    return FModeloStr;
}

// The virtual call picks the driver's own loading; on the plain base class it ends in the
// not-implemented error. Calling it again on an initialised driver leaves the bound entry points
// as they are.
void TZURoSATClass::Inicializar()
{
    LoadDLLFunctions();
}

void TZURoSATClass::DesInicializar()
{
    UnloadLibrary();
}

// Takes the model name through the virtual GetModeloStr, so a descendant that overrides it is
// named correctly. It never returns, which is why the string-returning commands below need no
// return statement.
void TZURoSATClass::NaoImplementado(const std::string& operacao) const
{
    throw EZURoSATErro("Procedure: " + operacao + " \r\n não implementada para o SAT: " + GetModeloStr() +
                       "\r\n\r\nAjude no desenvolvimento do ZURoSAT. ");
}

void TZURoSATClass::LoadDLLFunctions()
{
    NaoImplementado("LoadDLLFunctions");
}

// Releases the handle only. The base knows of no entry points, so an override that keeps some must
// empty them as well, as TZURoSATDinamico does.
void TZURoSATClass::UnloadLibrary()
{
    FBiblioteca.Close();
}

void TZURoSATClass::BindLibraryFunction(const std::string& functionName, void*& entryPoint)
{
    // A bound pointer is kept without asking for the library name again. A changed NomeDLL()
    // therefore takes effect only after UnloadLibrary has emptied the entry points.
    if (entryPoint)
        return;
    const std::string nome = FOwner.NomeDLL();
    // A name with a folder must exist there; a bare name is left to the
    // platform's library search.
    if (temPasta(nome) && !std::filesystem::exists(platform::MapWindowsPath(nome)))
        throw EZURoSATErro("Arquivo não encontrado: " + nome);
    // The driver takes a load of the library of its own, kept until it is
    // unloaded: another driver on the same library, or whoever else loaded
    // it, giving its load back never unmaps the functions bound here.
    if (!FBiblioteca.Open(nome)) {
        entryPoint = nullptr;
        throw EZURoSATErro(mensagemBiblioteca(nome, FBiblioteca.LoadError()));
    }
    // Looks the name up in the library just opened. On failure the handle stays open here, because
    // the caller decides: LoadDLLFunctions unloads for a required function and carries on for the
    // optional one.
    void* funcao = FBiblioteca.Function(functionName);
    if (!funcao) {
        entryPoint = nullptr;
        throw EZURoSATErro(mensagemCarregar(functionName, nome));
    }
    // Stored last, once the lookup has succeeded, so a non-null entry point always means a
    // function that was found.
    entryPoint = funcao;
}

// This and the fifteen commands after it are the defaults for drivers that do not override them.
// The name passed on is the one the host reads in the error, so it must match the method.
std::string TZURoSATClass::AssociarAssinatura(const std::string&, const std::string&)
{
    NaoImplementado("AssociarAssinatura");
}
std::string TZURoSATClass::AtivarSAT(int, const std::string&, int)
{
    NaoImplementado("AtivarSAT");
}
std::string TZURoSATClass::AtualizarSoftwareSAT()
{
    NaoImplementado("AtualizarSoftwareSAT");
}
std::string TZURoSATClass::BloquearSAT()
{
    NaoImplementado("BloquearSAT");
}
std::string TZURoSATClass::CancelarUltimaVenda(const std::string&, const std::string&)
{
    NaoImplementado("CancelarUltimaVenda");
}
std::string TZURoSATClass::ComunicarCertificadoICPBRASIL(const std::string&)
{
    NaoImplementado("ComunicarCertificadoICPBRASIL");
}
std::string TZURoSATClass::ConfigurarInterfaceDeRede(const std::string&)
{
    NaoImplementado("ConfigurarInterfaceDeRede");
}
std::string TZURoSATClass::ConsultarNumeroSessao(int)
{
    NaoImplementado("ConsultarNumeroSessao");
}
std::string TZURoSATClass::ConsultarSAT()
{
    NaoImplementado("ConsultarSAT");
}
std::string TZURoSATClass::ConsultarStatusOperacional()
{
    NaoImplementado("ConsultarStatusOperacional");
}
std::string TZURoSATClass::DesbloquearSAT()
{
    NaoImplementado("DesbloquearSAT");
}
std::string TZURoSATClass::EnviarDadosVenda(const std::string&)
{
    NaoImplementado("EnviarDadosVenda");
}
std::string TZURoSATClass::ExtrairLogs()
{
    NaoImplementado("ExtrairLogs");
}
std::string TZURoSATClass::TesteFimAFim(const std::string&)
{
    NaoImplementado("TesteFimAFim");
}
std::string TZURoSATClass::TrocarCodigoDeAtivacao(const std::string&, int, const std::string&)
{
    NaoImplementado("TrocarCodigoDeAtivacao");
}
std::string TZURoSATClass::ConsultarUltimaSessaoFiscal()
{
    NaoImplementado("ConsultarUltimaSessaoFiscal");
}

// --- TZURoSATDinamico ----------------------------------------------------------------

template <class C>
TZURoSATDinamico<C>::TZURoSATDinamico(IZURoSATDono& owner, const std::string& modeloStr)
    : TZURoSATClass(owner)
{
    // Assigned in the body because FModeloStr belongs to the base class, whose constructor takes
    // no model name; it replaces the base's default text.
    FModeloStr = modeloStr;
}

template <class C> TZURoSATDinamico<C>::~TZURoSATDinamico()
{
    // Runs this class's own version while the entry points still exist. The base destructor then
    // closes the library once more, by then with no load held.
    UnloadLibrary();
}

template <class C> void TZURoSATDinamico<C>::EsvaziarPontosDeEntrada()
{
    // The list holds the addresses of all sixteen fields, so the loop clears the members
    // themselves. A new entry point must be added here too: one left out would still point into
    // the unloaded library and pass the check in Funcao.
    for (void** p :
         {&xSAT_AssociarAssinatura, &xSAT_AtivarSAT, &xSAT_AtualizarSoftwareSAT, &xSAT_BloquearSAT,
          &xSAT_CancelarUltimaVenda, &xSAT_ComunicarCertificadoICPBRASIL, &xSAT_ConfigurarInterfaceDeRede,
          &xSAT_ConsultarNumeroSessao, &xSAT_ConsultarSAT, &xSAT_ConsultarStatusOperacional,
          &xSAT_DesbloquearSAT, &xSAT_EnviarDadosVenda, &xSAT_ExtrairLogs, &xSAT_TesteFimAFim,
          &xSAT_TrocarCodigoDeAtivacao, &xSAT_ConsultarUltimaSessaoFiscal})
        *p = nullptr;
}

template <class C> void TZURoSATDinamico<C>::LoadDLLFunctions()
{
    try {
        // These fifteen functions are required, and the first one missing stops the sequence. The
        // strings are the exported names looked up in the library, so they must match it exactly.
        BindLibraryFunction("AssociarAssinatura", xSAT_AssociarAssinatura);
        BindLibraryFunction("AtivarSAT", xSAT_AtivarSAT);
        BindLibraryFunction("AtualizarSoftwareSAT", xSAT_AtualizarSoftwareSAT);
        BindLibraryFunction("BloquearSAT", xSAT_BloquearSAT);
        BindLibraryFunction("CancelarUltimaVenda", xSAT_CancelarUltimaVenda);
        BindLibraryFunction("ComunicarCertificadoICPBRASIL", xSAT_ComunicarCertificadoICPBRASIL);
        BindLibraryFunction("ConfigurarInterfaceDeRede", xSAT_ConfigurarInterfaceDeRede);
        BindLibraryFunction("ConsultarNumeroSessao", xSAT_ConsultarNumeroSessao);
        BindLibraryFunction("ConsultarSAT", xSAT_ConsultarSAT);
        BindLibraryFunction("ConsultarStatusOperacional", xSAT_ConsultarStatusOperacional);
        BindLibraryFunction("DesbloquearSAT", xSAT_DesbloquearSAT);
        BindLibraryFunction("EnviarDadosVenda", xSAT_EnviarDadosVenda);
        BindLibraryFunction("ExtrairLogs", xSAT_ExtrairLogs);
        BindLibraryFunction("TesteFimAFim", xSAT_TesteFimAFim);
        BindLibraryFunction("TrocarCodigoDeAtivacao", xSAT_TrocarCodigoDeAtivacao);
    } catch (...) {
        // Nothing stays half bound: every entry point is emptied and the
        // library released before the error goes up.
        UnloadLibrary();
        // Rethrows the original error, so the caller reads which library or function failed. As
        // all entry points are empty again, a later Inicializar starts from the beginning.
        throw;
    }
    // Kept out of the block above so that a missing function here does not unload the fifteen
    // already bound. Its entry point stays null, and only ConsultarUltimaSessaoFiscal then fails
    // when called.
    try {
        BindLibraryFunction("ConsultarUltimaSessaoFiscal", xSAT_ConsultarUltimaSessaoFiscal);
    } catch (const EZURoSATErro&) {
        // Optional: older libraries do not have it.
    }
}

template <class C> void TZURoSATDinamico<C>::UnloadLibrary()
{
    // Closing and emptying go together. If the old pointers stayed, Funcao would hand them out
    // after the unload, and BindLibraryFunction would skip them on the next load.
    TZURoSATClass::UnloadLibrary();
    EsvaziarPontosDeEntrada();
}

template <class C>
template <class TFuncao>
TFuncao TZURoSATDinamico<C>::Funcao(void* entryPoint, const char* nome) const
{
    if (!entryPoint)
        throw EZURoSATErro(mensagemCarregar(nome, FOwner.NomeDLL()));
    // The cast checks nothing: TFuncao must match the real signature and calling convention of the
    // library function, or the call corrupts its arguments or the stack.
    return reinterpret_cast<TFuncao>(entryPoint);
}

template <class C>
std::string TZURoSATDinamico<C>::AssociarAssinatura(const std::string& CNPJvalue,
                                                    const std::string& assinaturaCNPJs)
{
    // The order is the pattern for the commands below. Funcao comes first, so an unbound driver
    // raises before the host is asked for its code. The code is then held in a local, because the
    // pointer from c_str() must stay valid until the library returns.
    auto f = Funcao<typename C::TAssociarAssinatura>(xSAT_AssociarAssinatura, "AssociarAssinatura");
    const std::string codigo = FOwner.codigoDeAtivacao();
    return copiar(f(FOwner.numeroSessao(), codigo.c_str(), CNPJvalue.c_str(), assinaturaCNPJs.c_str()));
}

template <class C>
std::string TZURoSATDinamico<C>::AtivarSAT(int subComando, const std::string& CNPJ, int cUF)
{
    auto f = Funcao<typename C::TAtivarSAT>(xSAT_AtivarSAT, "AtivarSAT");
    const std::string codigo = FOwner.codigoDeAtivacao();
    // The subcommand goes ahead of the activation code here, while in the other commands that send
    // the code it comes straight after the session number.
    return copiar(f(FOwner.numeroSessao(), subComando, codigo.c_str(), CNPJ.c_str(), cUF));
}

template <class C> std::string TZURoSATDinamico<C>::AtualizarSoftwareSAT()
{
    auto f = Funcao<typename C::TComCodigo>(xSAT_AtualizarSoftwareSAT, "AtualizarSoftwareSAT");
    const std::string codigo = FOwner.codigoDeAtivacao();
    return copiar(f(FOwner.numeroSessao(), codigo.c_str()));
}

template <class C> std::string TZURoSATDinamico<C>::BloquearSAT()
{
    // TComCodigo is shared by six commands, so the compiler cannot notice a wrong entry point; the
    // field and the name on this line must be kept in step by hand.
    auto f = Funcao<typename C::TComCodigo>(xSAT_BloquearSAT, "BloquearSAT");
    const std::string codigo = FOwner.codigoDeAtivacao();
    return copiar(f(FOwner.numeroSessao(), codigo.c_str()));
}

template <class C>
std::string TZURoSATDinamico<C>::CancelarUltimaVenda(const std::string& chave,
                                                     const std::string& dadosCancelamento)
{
    auto f = Funcao<typename C::TCancelarUltimaVenda>(xSAT_CancelarUltimaVenda, "CancelarUltimaVenda");
    const std::string codigo = FOwner.codigoDeAtivacao();
    // Key and cancellation data are both plain char pointers, so swapping them would still
    // compile; the order has to follow the library's.
    return copiar(f(FOwner.numeroSessao(), codigo.c_str(), chave.c_str(), dadosCancelamento.c_str()));
}

template <class C>
std::string TZURoSATDinamico<C>::ComunicarCertificadoICPBRASIL(const std::string& certificado)
{
    auto f = Funcao<typename C::TComCodigoEDados>(xSAT_ComunicarCertificadoICPBRASIL,
                                                  "ComunicarCertificadoICPBRASIL");
    const std::string codigo = FOwner.codigoDeAtivacao();
    return copiar(f(FOwner.numeroSessao(), codigo.c_str(), certificado.c_str()));
}

template <class C>
std::string TZURoSATDinamico<C>::ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao)
{
    auto f =
        Funcao<typename C::TComCodigoEDados>(xSAT_ConfigurarInterfaceDeRede, "ConfigurarInterfaceDeRede");
    const std::string codigo = FOwner.codigoDeAtivacao();
    return copiar(f(FOwner.numeroSessao(), codigo.c_str(), dadosConfiguracao.c_str()));
}

template <class C> std::string TZURoSATDinamico<C>::ConsultarNumeroSessao(int cNumeroDeSessao)
{
    auto f = Funcao<typename C::TConsultarNumeroSessao>(xSAT_ConsultarNumeroSessao, "ConsultarNumeroSessao");
    const std::string codigo = FOwner.codigoDeAtivacao();
    // Two session numbers travel: this command's own first, the one being asked about last. With
    // numeroSessao() 200 and cNumeroDeSessao 150 the call is f(200, codigo, 150).
    return copiar(f(FOwner.numeroSessao(), codigo.c_str(), cNumeroDeSessao));
}

template <class C> std::string TZURoSATDinamico<C>::ConsultarSAT()
{
    // The only command without the activation code: it is neither asked nor sent.
    auto f = Funcao<typename C::TConsultarSAT>(xSAT_ConsultarSAT, "ConsultarSAT");
    return copiar(f(FOwner.numeroSessao()));
}

template <class C> std::string TZURoSATDinamico<C>::ConsultarStatusOperacional()
{
    auto f = Funcao<typename C::TComCodigo>(xSAT_ConsultarStatusOperacional, "ConsultarStatusOperacional");
    const std::string codigo = FOwner.codigoDeAtivacao();
    return copiar(f(FOwner.numeroSessao(), codigo.c_str()));
}

template <class C> std::string TZURoSATDinamico<C>::DesbloquearSAT()
{
    auto f = Funcao<typename C::TComCodigo>(xSAT_DesbloquearSAT, "DesbloquearSAT");
    const std::string codigo = FOwner.codigoDeAtivacao();
    return copiar(f(FOwner.numeroSessao(), codigo.c_str()));
}

template <class C> std::string TZURoSATDinamico<C>::EnviarDadosVenda(const std::string& dadosVenda)
{
    auto f = Funcao<typename C::TComCodigoEDados>(xSAT_EnviarDadosVenda, "EnviarDadosVenda");
    const std::string codigo = FOwner.codigoDeAtivacao();
    // The sale text is passed as a zero-terminated string without its length, so a zero byte
    // inside it would end it early for the library.
    return copiar(f(FOwner.numeroSessao(), codigo.c_str(), dadosVenda.c_str()));
}

template <class C> std::string TZURoSATDinamico<C>::ExtrairLogs()
{
    auto f = Funcao<typename C::TComCodigo>(xSAT_ExtrairLogs, "ExtrairLogs");
    const std::string codigo = FOwner.codigoDeAtivacao();
    return copiar(f(FOwner.numeroSessao(), codigo.c_str()));
}

template <class C> std::string TZURoSATDinamico<C>::TesteFimAFim(const std::string& dadosVenda)
{
    // Same signature as EnviarDadosVenda; only the entry point separates the test from the real
    // sale.
    auto f = Funcao<typename C::TComCodigoEDados>(xSAT_TesteFimAFim, "TesteFimAFim");
    const std::string codigo = FOwner.codigoDeAtivacao();
    return copiar(f(FOwner.numeroSessao(), codigo.c_str(), dadosVenda.c_str()));
}

template <class C>
std::string TZURoSATDinamico<C>::TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia,
                                                        int opcao, const std::string& novoCodigo)
{
    auto f =
        Funcao<typename C::TTrocarCodigoDeAtivacao>(xSAT_TrocarCodigoDeAtivacao, "TrocarCodigoDeAtivacao");
    // A code given by the caller wins and the host is not asked; an empty one falls back to the
    // owner's. So ("", 1, "novo") sends the owner's code, then 1, "novo", "novo".
    const std::string codigo =
        codigoDeAtivacaoOuEmergencia.empty() ? FOwner.codigoDeAtivacao() : codigoDeAtivacaoOuEmergencia;
    // The new code goes twice: as itself and as its confirmation.
    return copiar(f(FOwner.numeroSessao(), codigo.c_str(), opcao, novoCodigo.c_str(), novoCodigo.c_str()));
}

template <class C> std::string TZURoSATDinamico<C>::ConsultarUltimaSessaoFiscal()
{
    // The one command that can raise the loading message on an initialised driver, since its
    // binding is optional.
    auto f = Funcao<typename C::TComCodigo>(xSAT_ConsultarUltimaSessaoFiscal, "ConsultarUltimaSessaoFiscal");
    const std::string codigo = FOwner.codigoDeAtivacao();
    return copiar(f(FOwner.numeroSessao(), codigo.c_str()));
}

// The template bodies live in this source file, so other units can link only to the versions
// instantiated here. A further calling convention needs its own line.
template class TZURoSATDinamico<TSATConvencaoStdcall>;
template class TZURoSATDinamico<TSATConvencaoCdecl>;
