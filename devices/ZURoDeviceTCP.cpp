/*
 * Carries device data over one TCP socket, fsSocket, which lives as long as the object and is
 * reopened by each Conectar. Conectar splits the port text into fsIP and fsPorta, sets the
 * time-outs and connects; after that, strings go out in blocks and reads go straight to the
 * socket. The socket's raise flag is on except around closes, so failures arrive as exceptions,
 * and those of connecting and sending are handed to DoException.
 */
#include "ZURoDeviceTCP.h"

#include <algorithm>

#include "ZURoDevice.h"

TZURoDeviceTCP::TZURoDeviceTCP(TZURoDevice* owner) : TZURoDeviceClass(owner)
{
    fsSocket.SetRaiseExcept(true);
}

TZURoDeviceTCP::~TZURoDeviceTCP()
{
    // An exception leaving a destructor ends the program, so raising is switched off before the
    // close.
    fsSocket.SetRaiseExcept(false);
    fsSocket.CloseSocket();
}

void TZURoDeviceTCP::SetTimeOutMilissegundos(int valor)
{
    fsSocket.SetConnectionTimeout(valor);
    fsSocket.SetTimeout(valor);
}

void TZURoDeviceTCP::Conectar(const std::string& porta, int timeOutMilissegundos)
{
    TZURoDeviceClass::Conectar(porta, timeOutMilissegundos);
    // "TCP:host:9200" gives fsIP "host" and fsPorta "9200"; "TCP:host" gets port 9100. The min
    // keeps substr from throwing on a text shorter than four characters.
    const std::string resto = porta.substr(std::min<size_t>(4, porta.size()), 255);
    const size_t doisPontos = resto.find(':');
    fsIP = resto.substr(0, doisPontos);
    fsPorta = doisPontos == std::string::npos ? std::string() : resto.substr(doisPontos + 1, 5);
    if (fsPorta.empty())
        fsPorta = "9100";
    // Drops a connection left by an earlier Conectar; an error in closing it must not stop the new
    // one.
    fsSocket.SetRaiseExcept(false);
    fsSocket.CloseSocket();
    fsSocket.SetRaiseExcept(true);
    GravaLog("  IP: " + fsIP + " Porta: " + fsPorta);
    SetTimeOutMilissegundos(timeOutMilissegundos);
    try {
        fsSocket.Connect(fsIP, fsPorta);
        fsSocket.Purge();
    } catch (...) {
        DoException(std::current_exception());
    }
}

void TZURoDeviceTCP::Desconectar(bool IgnorarErros)
{
    TZURoDeviceClass::Desconectar(IgnorarErros);
    // The flag is already true whenever the close can throw, so leaving before the last line does
    // not upset it.
    fsSocket.SetRaiseExcept(!IgnorarErros);
    fsSocket.CloseSocket();
    fsSocket.SetRaiseExcept(true);
}

int TZURoDeviceTCP::BytesParaLer()
{
    return fsSocket.WaitingData();
}

void TZURoDeviceTCP::EnviaString(const Bytes& dados)
{
    GravaLog("  TZURoDeviceTCP.EnviaString");
    const size_t bloco = static_cast<size_t>(TamanhoBloco(dados.size()));
    for (size_t posicao = 0; posicao < dados.size(); posicao += bloco) {
        // The last block takes the rest: 2500 bytes in blocks of 1000 go out as 1000, 1000 and
        // 500.
        const size_t tamanho = std::min(bloco, dados.size() - posicao);
        GravaLog("  BytesToSend:" + std::to_string(tamanho));
        try {
            fsSocket.SendString(dados.substr(posicao, tamanho), fsSocket.Timeout());
        } catch (...) {
            DoException(std::current_exception());
        }
        PausaEntreBlocos();
    }
}

void TZURoDeviceTCP::EnviaByte(std::uint8_t valor)
{
    try {
        fsSocket.SendByte(valor, fsSocket.Timeout());
    } catch (...) {
        DoException(std::current_exception());
    }
}

Bytes TZURoDeviceTCP::LeString(int timeOutMilissegundos, int numBytes, const Bytes& terminador)
{
    // A byte count wins over a terminator; with neither, one packet is read.
    if (numBytes > 0)
        return fsSocket.RecvBufferStr(numBytes, timeOutMilissegundos);
    if (!terminador.empty())
        return fsSocket.RecvTerminated(timeOutMilissegundos, terminador);
    return fsSocket.RecvPacket(timeOutMilissegundos);
}

std::uint8_t TZURoDeviceTCP::LeByte(int timeOutMilissegundos)
{
    return fsSocket.RecvByte(timeOutMilissegundos);
}

void TZURoDeviceTCP::Limpar()
{
    fsSocket.Purge();
}
