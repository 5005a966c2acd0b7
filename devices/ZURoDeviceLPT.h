#pragma once
// Parallel-port and file channel. "LPTn" is the printer device of this machine
// (platform/DevicePort.h), "FILE:path", "*.TXT" and texts with a backslash are
// files. Nothing stays open between sends: each send opens, writes and closes.
// A file port (dtFile) collects every send since it was opened; a parallel
// port (dtParallel) is rewritten by each send. A write to a device that stops
// taking bytes gives up after the device's time-out. Only a plain file is
// started afresh (a device node or a FIFO is written as it is), and the
// shop's files and any Firebird database (ArquivosProtegidos.h) and the
// device's log are refused, before anything is deleted or written.

#include <string>

#include "ZURoDeviceClass.h"

class TZURoDeviceLPT : public TZURoDeviceClass
{
  public:
    explicit TZURoDeviceLPT(TZURoDevice* owner);

    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    void EnviaString(const Bytes& dados) override;
    int TimeOutMilissegundos() override { return fsTimeOut; }
    void SetTimeOutMilissegundos(int valor) override { fsTimeOut = valor; }

    // The local file or device a port text writes to.
    static std::string NomeArquivo(const std::string& porta);

  protected:
    std::string NomeClasse() const override { return "TZURoDeviceLPT"; }

  private:
    void EnviarStringNormal(const Bytes& dados, bool registrar);
    // Raises, naming the file and why, when it is a protected file or the device's log.
    void RecusarArquivoProtegido(const std::string& nome);

    int fsTimeOut = 3000;
};
