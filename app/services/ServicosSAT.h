#pragma once
// What the checkout core touches of the SAT component and of the MF-e
// integrator: the SAT's initialised flag, log file, signature and
// activation-code callbacks and integrator link; the integrator's folders, log
// file, time-out and the fiscal response. The CF-e itself is built and sent by
// the fiscal routines (ServicosFiscais.h).
//
// The ...NaoImplementado classes stand in until the SAT subsystem is built;
// they keep what they are given. The program's entry (main.cpp) chooses the
// implementation.

#include <functional>
#include <memory>
#include <string>

#include <QString>

// The integrator's fiscal response, created empty and cleared with Clear.
// Identificador is stamped by RespostaFiscal.
struct TRespostaFiscal {
    QString ChaveAcessoValidador;
    QString CNPJ;
    int IDFila = 0;
    QString ChaveAcesso;
    QString Nsu;
    QString NumerodeAprovacao;
    QString Bandeira;
    QString Adquirente;
    QString NumeroDocumento;
    int Identificador = 0;

    void Clear() { *this = TRespostaFiscal{}; }
};

class IZURoIntegrador
{
  public:
    virtual ~IZURoIntegrador() = default;
    virtual void SetArqLOG(const QString& arquivo) = 0;
    virtual void SetPastaInput(const QString& pasta) = 0;
    virtual void SetPastaOutput(const QString& pasta) = 0;
    virtual void SetTimeout(int segundos) = 0;
    // Sends the response to the integrator; the checkout does not read the answer.
    virtual void RespostaFiscal(TRespostaFiscal& resposta) = 0;
};

class IZURoSAT
{
  public:
    // Each handler fills the text (as 8-bit bytes) it is given by reference.
    using TEventoTexto = std::function<void(std::string& valor)>;

    virtual ~IZURoSAT() = default;
    virtual bool Inicializado() const = 0;
    // False shuts a running device down.
    virtual void SetInicializado(bool valor) = 0;
    virtual void SetArqLOG(const QString& arquivo) = 0;
    virtual void SetOnGetsignAC(TEventoTexto evento) = 0;
    virtual void SetOnGetcodigoDeAtivacao(TEventoTexto evento) = 0;
    virtual void SetIntegrador(IZURoIntegrador* integrador) = 0;
    virtual void Inicializar() = 0;
    virtual void DesInicializar() = 0;
};

class TZURoIntegradorNaoImplementado : public IZURoIntegrador
{
  public:
    void SetArqLOG(const QString& arquivo) override { ArqLOG = arquivo; }
    void SetPastaInput(const QString& pasta) override { PastaInput = pasta; }
    void SetPastaOutput(const QString& pasta) override { PastaOutput = pasta; }
    void SetTimeout(int segundos) override { Timeout = segundos; }
    void RespostaFiscal(TRespostaFiscal& resposta) override { UltimaResposta = resposta; }

    QString ArqLOG, PastaInput, PastaOutput;
    int Timeout = 0;
    TRespostaFiscal UltimaResposta;
};

class TZURoSATNaoImplementado : public IZURoSAT
{
  public:
    bool Inicializado() const override { return FInicializado; }
    void SetInicializado(bool valor) override { FInicializado = valor; }
    void SetArqLOG(const QString& arquivo) override { ArqLOG = arquivo; }
    void SetOnGetsignAC(TEventoTexto evento) override { OnGetsignAC = std::move(evento); }
    void SetOnGetcodigoDeAtivacao(TEventoTexto evento) override { OnGetcodigoDeAtivacao = std::move(evento); }
    void SetIntegrador(IZURoIntegrador* integrador) override { Integrador = integrador; }
    void Inicializar() override { FInicializado = true; }
    void DesInicializar() override { FInicializado = false; }

    bool FInicializado = false;
    QString ArqLOG;
    TEventoTexto OnGetsignAC;
    TEventoTexto OnGetcodigoDeAtivacao;
    IZURoIntegrador* Integrador = nullptr;
};

