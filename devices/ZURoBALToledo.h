#pragma once
// The Toledo scale protocols. TZURoBALToledo recognises five reply layouts by
// their framing (A, B, C, Eth, P03), takes the decimals a reply announces and
// is the only protocol that sends a price per kilogram; it derives the
// self-checkout commands of TZURoBALSelfCheckout.

#include "ZURoBAL.h"

class TZURoBALSelfCheckout : public TZURoBALClass
{
  public:
    using TZURoBALClass::TZURoBALClass;
    // Each sends one byte and logs; nothing is read back.
    void AtivarTara();
    void DesativarTara();
    void ZerarDispositivo();
    void LigarDisplay();
    void DesligarDisplay();

  private:
    void EnviarComando(char comando, std::string_view texto);
};

class TZURoBALToledo : public TZURoBALSelfCheckout
{
  public:
    explicit TZURoBALToledo(TZURoBAL* AOwner);
    void LeSerial(int MillisecTimeOut = 500) override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
    // Sends STX + the price in cents as 6 digits + ETX; true only when the
    // scale answers a single ACK. Raises for a price outside 0 .. 9999.99.
    bool EnviarPrecoKg(const Money& aValor, int aMillisecTimeOut = 3000) override;

    const std::string& Protocolo() const { return fpProtocolo; }
    int Decimais() const { return fpDecimais; }

  protected:
    Bytes fpProtocolo;
    int fpDecimais = 1000;
};

class TZURoBALToledo2090 : public TZURoBALClass
{
  public:
    explicit TZURoBALToledo2090(TZURoBAL* AOwner);
    // ENQ without discarding pending input.
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

class TZURoBALToledo2090N : public TZURoBALClass
{
  public:
    explicit TZURoBALToledo2090N(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// Reads five CR-ended frames; the last three must agree.
class TZURoBALToledo2180 : public TZURoBALClass
{
  public:
    explicit TZURoBALToledo2180(TZURoBAL* AOwner);
    void LeSerial(int MillisecTimeOut = 500) override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// Reads as TZURoBALToledo2180, keeping the previous reply until a frame comes.
class TZURoBALToledoTi420 : public TZURoBALClass
{
  public:
    explicit TZURoBALToledoTi420(TZURoBAL* AOwner);
    void LeSerial(int MillisecTimeOut = 500) override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

class TZURoBALToledo9091_8530_8540 : public TZURoBALClass
{
  public:
    explicit TZURoBALToledo9091_8530_8540(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

class TZURoBALToledoBCS21 : public TZURoBALClass
{
  public:
    explicit TZURoBALToledoBCS21(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;

  protected:
    int fpDecimais = 1000;
};
