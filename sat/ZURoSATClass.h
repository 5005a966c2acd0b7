#pragma once
// SAT drivers: the base class of every driver, answering each SAT command with
// "not implemented", and the two drivers over the SAT device library, which
// bind its sixteen functions by name and call them with the session number
// first.
//
// Texts handed to and returned by a driver are byte strings: the arguments go
// to the library as they are (the sale XML as UTF-8 bytes, codes and CNPJ as
// single-byte text), and a reply comes back as the library's bytes, copied at
// once; the component reads them in its configured code page.
//
// A driver is used from its component's thread only.

#include <string>

#include "ZURoFiles.h"

// What a driver asks of the SAT component that owns it. The component
// implements it; tests implement it directly.
class IZURoSATDono
{
  public:
    virtual ~IZURoSATDono() = default;
    // The library's file name (a Windows path is mapped onto this machine).
    virtual std::string NomeDLL() const = 0;
    // The activation code, asked from the host on every read; empty when the
    // host gives none.
    virtual std::string codigoDeAtivacao() = 0;
    // The session number of the command being run.
    virtual int numeroSessao() const = 0;
};

class TZURoSATClass
{
  public:
    explicit TZURoSATClass(IZURoSATDono& owner);
    virtual ~TZURoSATClass();
    TZURoSATClass(const TZURoSATClass&) = delete;
    TZURoSATClass& operator=(const TZURoSATClass&) = delete;

    std::string ModeloStr() const { return GetModeloStr(); }
    virtual std::string GetModeloStr() const;

    virtual void Inicializar();
    virtual void DesInicializar();

    virtual std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs);
    virtual std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF);
    virtual std::string AtualizarSoftwareSAT();
    virtual std::string BloquearSAT();
    virtual std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento);
    virtual std::string ComunicarCertificadoICPBRASIL(const std::string& certificado);
    virtual std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao);
    virtual std::string ConsultarNumeroSessao(int cNumeroDeSessao);
    virtual std::string ConsultarSAT();
    virtual std::string ConsultarStatusOperacional();
    virtual std::string DesbloquearSAT();
    virtual std::string EnviarDadosVenda(const std::string& dadosVenda);
    virtual std::string ExtrairLogs();
    virtual std::string TesteFimAFim(const std::string& dadosVenda);
    virtual std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                               const std::string& novoCodigo);
    virtual std::string ConsultarUltimaSessaoFiscal();

  protected:
    virtual void LoadDLLFunctions();
    // Gives back the driver's own load of the library, if it holds one.
    virtual void UnloadLibrary();
    // Binds one function of the owner's library to the entry point, unless it
    // is bound already, loading the library for this driver on the first
    // call. Raises EZURoSATErro "Arquivo não encontrado: " for a named folder
    // without the file, and the loading message when the library or the
    // function cannot be had (the entry point then stays empty; a missing
    // function leaves the driver's load of the library in place).
    virtual void BindLibraryFunction(const std::string& functionName, void*& entryPoint);

    // Raises the not-implemented error for the operation.
    [[noreturn]] void NaoImplementado(const std::string& operacao) const;

    IZURoSATDono& FOwner;
    std::string FModeloStr = "Não Definido";

  private:
    TZURoLibrary FBiblioteca; // the driver's own load of the library
};

// The calling conventions of the library. x86-64 Linux has one C convention, so
// both expand to nothing there; the 32-bit x86 build keeps them apart.
#if defined(__i386__)
#define PDV_SAT_STDCALL __attribute__((stdcall))
#define PDV_SAT_CDECL __attribute__((cdecl))
#else
#define PDV_SAT_STDCALL
#define PDV_SAT_CDECL
#endif

// The function-pointer types of the sixteen library functions under one
// calling convention.
#define PDV_SAT_TIPOS_FUNCOES(CONV)                                                                          \
    using TAssociarAssinatura = const char*(CONV*)(int, const char*, const char*, const char*);              \
    using TAtivarSAT = const char*(CONV*)(int, int, const char*, const char*, int);                          \
    using TComCodigo = const char*(CONV*)(int, const char*);                                                 \
    using TCancelarUltimaVenda = const char*(CONV*)(int, const char*, const char*, const char*);             \
    using TComCodigoEDados = const char*(CONV*)(int, const char*, const char*);                              \
    using TConsultarNumeroSessao = const char*(CONV*)(int, const char*, int);                                \
    using TConsultarSAT = const char*(CONV*)(int);                                                           \
    using TTrocarCodigoDeAtivacao = const char*(CONV*)(int, const char*, int, const char*, const char*);

struct TSATConvencaoStdcall {
    PDV_SAT_TIPOS_FUNCOES(PDV_SAT_STDCALL)
};
struct TSATConvencaoCdecl {
    PDV_SAT_TIPOS_FUNCOES(PDV_SAT_CDECL)
};

// A driver over the SAT device library, for one calling convention.
template <class TConvencao> class TZURoSATDinamico : public TZURoSATClass
{
  public:
    TZURoSATDinamico(IZURoSATDono& owner, const std::string& modeloStr);
    ~TZURoSATDinamico() override;

    std::string AssociarAssinatura(const std::string& CNPJvalue, const std::string& assinaturaCNPJs) override;
    std::string AtivarSAT(int subComando, const std::string& CNPJ, int cUF) override;
    std::string AtualizarSoftwareSAT() override;
    std::string BloquearSAT() override;
    std::string CancelarUltimaVenda(const std::string& chave, const std::string& dadosCancelamento) override;
    std::string ComunicarCertificadoICPBRASIL(const std::string& certificado) override;
    std::string ConfigurarInterfaceDeRede(const std::string& dadosConfiguracao) override;
    std::string ConsultarNumeroSessao(int cNumeroDeSessao) override;
    std::string ConsultarSAT() override;
    std::string ConsultarStatusOperacional() override;
    std::string DesbloquearSAT() override;
    std::string EnviarDadosVenda(const std::string& dadosVenda) override;
    std::string ExtrairLogs() override;
    std::string TesteFimAFim(const std::string& dadosVenda) override;
    std::string TrocarCodigoDeAtivacao(const std::string& codigoDeAtivacaoOuEmergencia, int opcao,
                                       const std::string& novoCodigo) override;
    std::string ConsultarUltimaSessaoFiscal() override;

  protected:
    void LoadDLLFunctions() override;
    void UnloadLibrary() override;

  private:
    // The entry points, in binding order; empty until bound.
    void* xSAT_AssociarAssinatura = nullptr;
    void* xSAT_AtivarSAT = nullptr;
    void* xSAT_AtualizarSoftwareSAT = nullptr;
    void* xSAT_BloquearSAT = nullptr;
    void* xSAT_CancelarUltimaVenda = nullptr;
    void* xSAT_ComunicarCertificadoICPBRASIL = nullptr;
    void* xSAT_ConfigurarInterfaceDeRede = nullptr;
    void* xSAT_ConsultarNumeroSessao = nullptr;
    void* xSAT_ConsultarSAT = nullptr;
    void* xSAT_ConsultarStatusOperacional = nullptr;
    void* xSAT_DesbloquearSAT = nullptr;
    void* xSAT_EnviarDadosVenda = nullptr;
    void* xSAT_ExtrairLogs = nullptr;
    void* xSAT_TesteFimAFim = nullptr;
    void* xSAT_TrocarCodigoDeAtivacao = nullptr;
    void* xSAT_ConsultarUltimaSessaoFiscal = nullptr;

    void EsvaziarPontosDeEntrada();
    // The entry point as a callable of its type; raises the loading message
    // when it is not bound (a command on a driver that was not initialised).
    template <class TFuncao> TFuncao Funcao(void* entryPoint, const char* nome) const;
};

class TZURoSATDinamico_stdcall : public TZURoSATDinamico<TSATConvencaoStdcall>
{
  public:
    explicit TZURoSATDinamico_stdcall(IZURoSATDono& owner)
        : TZURoSATDinamico<TSATConvencaoStdcall>(owner, "Emulador_SAT_Dinamico")
    {
    }
};

class TZURoSATDinamico_cdecl : public TZURoSATDinamico<TSATConvencaoCdecl>
{
  public:
    explicit TZURoSATDinamico_cdecl(IZURoSATDono& owner)
        : TZURoSATDinamico<TSATConvencaoCdecl>(owner, "Emulador_SAT_Dinamico_cdecl")
    {
    }
};
