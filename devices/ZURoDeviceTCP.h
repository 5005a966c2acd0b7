/*
 * Declares the TCP form of TZURoDeviceClass, which works through a single TcpClient held by value
 * and closed when the object is destroyed.
 */
#pragma once
// TCP channel: "TCP:address[:port]", port 9100 when none is given. The
// connection lives from Conectar to Desconectar; connecting, sending and
// reading each wait at most the device's time-out.

#include <string>

#include "TcpClient.h"
#include "ZURoDeviceClass.h"

class TZURoDeviceTCP : public TZURoDeviceClass
{
  public:
    explicit TZURoDeviceTCP(TZURoDevice* owner);
    ~TZURoDeviceTCP() override;

    int MaxSendBandwidth() override { return fsSocket.MaxSendBandwidth(); }
    // SetTimeOutMilissegundos gives the connection and the transfers the same value, so reading
    // one of them answers for both.
    int TimeOutMilissegundos() override { return fsSocket.ConnectionTimeout(); }
    void SetMaxSendBandwidth(int valor) override { fsSocket.SetMaxSendBandwidth(valor); }
    void SetTimeOutMilissegundos(int valor) override;
    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void Desconectar(bool IgnorarErros = true) override;
    int BytesParaLer() override;
    void EnviaString(const Bytes& dados) override;
    void EnviaByte(std::uint8_t valor) override;
    Bytes LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador) override;
    std::uint8_t LeByte(int timeOutMilissegundos) override;
    void Limpar() override;

    // The reference is valid only while this object exists, and a raise flag changed through it
    // alters how the methods here report failures.
    platform::TcpClient& Socket() { return fsSocket; }
    const std::string& IP() const { return fsIP; }
    const std::string& PortaTCP() const { return fsPorta; }

  protected:
    std::string NomeClasse() const override { return "TZURoDeviceTCP"; }

  private:
    platform::TcpClient fsSocket;
    // Address and port stay empty until Conectar parses a port text, and Desconectar leaves them
    // in place.
    std::string fsIP;
    std::string fsPorta;
};
