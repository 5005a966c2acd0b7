#pragma once
// The channel base of the device port: the operations TZURoDevice calls on
// its current channel, each with a harmless default. Used as it is, it is the
// null channel: every send is discarded, every read gives nothing.
//
// Time-outs of the operations are in milliseconds. Channels log through their
// owner's log and raise through DoException, which logs "Class: message" first.

#include <cstdint>
#include <exception>
#include <string>

#include "ZURoText.h"

class TZURoDevice;

class TZURoDeviceClass
{
  public:
    // Raises "Dono de TZURoDeviceClass deve ser TZURoDevice" without an owner.
    explicit TZURoDeviceClass(TZURoDevice* owner);
    virtual ~TZURoDeviceClass();
    TZURoDeviceClass(const TZURoDeviceClass&) = delete;
    TZURoDeviceClass& operator=(const TZURoDeviceClass&) = delete;

    virtual int MaxSendBandwidth() { return 0; }
    virtual int TimeOutMilissegundos() { return 100; }
    virtual void SetMaxSendBandwidth(int) {}
    virtual void SetTimeOutMilissegundos(int) {}
    virtual bool PedirPermissoes() { return true; }
    virtual void Conectar(const std::string& porta, int timeOutMilissegundos);
    virtual void Desconectar(bool IgnorarErros = true);
    virtual bool EmLinha(int timeOutMilissegundos);
    virtual int BytesParaLer() { return 0; }
    virtual void EnviaString(const Bytes& dados);
    virtual void EnviaByte(std::uint8_t valor);
    virtual Bytes LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador);
    virtual std::uint8_t LeByte(int timeOutMilissegundos);
    virtual void Limpar();

    void GravaLog(const std::string& texto, bool traduz = false);
    // Logs the error as "Class: message" and raises it (the exception given,
    // or an EZURoException with the message).
    [[noreturn]] void DoException(std::exception_ptr erro);
    [[noreturn]] void DoException(const std::string& mensagem);

    const std::string& Porta() const { return fpPorta; }
    TZURoDevice* Owner() const { return fpOwner; }

  protected:
    virtual std::string NomeClasse() const { return "TZURoDeviceClass"; }
    // Chunk size for a send: the owner's SendBytesCount, or the whole text.
    int TamanhoBloco(size_t tamanho) const;
    // Logs and sleeps the owner's SendBytesInterval when set.
    void PausaEntreBlocos();

    TZURoDevice* fpOwner;
    std::string fpPorta;
};

// "EZURoException", "ESerialError", "ESocketError", "EInOutError" ...: the class
// name a log or a message shows for a caught error.
std::string NomeClasseErro(const std::exception& erro);
