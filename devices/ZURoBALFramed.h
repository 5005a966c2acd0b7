#pragma once
// Scale protocols whose reply is a single frame: the weight field is cut out
// by control characters (STX, ETX, CR, TAB) or by fixed positions, converted,
// and read as a status letter when it does not convert.

#include "ZURoBAL.h"

// Wait loop with ENQ requests.
class TZURoBALFilizola : public TZURoBALClass
{
  public:
    explicit TZURoBALFilizola(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
    double LePeso(int MillisecTimeOut = 3000) override;
};

// Wait loop with ENQ requests.
class TZURoBALRinnert : public TZURoBALClass
{
  public:
    explicit TZURoBALRinnert(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
    double LePeso(int MillisecTimeOut = 3000) override;
};

// Wait loop with ENQ requests; a reply must end in ETX.
class TZURoBALMuller : public TZURoBALClass
{
  public:
    explicit TZURoBALMuller(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
    double LePeso(int MillisecTimeOut = 3000) override;
};

// Wait loop with ENQ requests; an integer field is whole kilograms.
class TZURoBALMarelCG62XL : public TZURoBALClass
{
  public:
    explicit TZURoBALMarelCG62XL(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
    double LePeso(int MillisecTimeOut = 3000) override;
};

// One shot; the request is "P".
class TZURoBALMagna : public TZURoBALClass
{
  public:
    explicit TZURoBALMagna(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
    void SolicitarPeso() override;
};

// One shot; the request is "W"; long replies announce the decimals.
class TZURoBALMagellan : public TZURoBALClass
{
  public:
    explicit TZURoBALMagellan(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
    void SolicitarPeso() override;
    int Decimais() const { return fpDecimais; }

  protected:
    int fpDecimais = 1000;
};

// One shot; the scale transmits by itself, nothing is sent.
class TZURoBALPrecision : public TZURoBALClass
{
  public:
    explicit TZURoBALPrecision(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
    void SolicitarPeso() override;
};

// One shot; the scale transmits by itself, nothing is sent.
class TZURoBALLenkeLK2500 : public TZURoBALClass
{
  public:
    explicit TZURoBALLenkeLK2500(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
    void SolicitarPeso() override;
};

// One shot with ENQ; integers in hundredths.
class TZURoBALDigitron : public TZURoBALClass
{
  public:
    explicit TZURoBALDigitron(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// One shot with ENQ; integers in hundredths.
class TZURoBALDigitron_UL : public TZURoBALClass
{
  public:
    explicit TZURoBALDigitron_UL(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// One shot with ENQ; digits may come with the high bit set.
class TZURoBALSaturno : public TZURoBALClass
{
  public:
    explicit TZURoBALSaturno(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// One shot with ENQ; the digits come last first.
class TZURoBALAFTS : public TZURoBALClass
{
  public:
    explicit TZURoBALAFTS(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// One shot with ENQ.
class TZURoBALMicheletti : public TZURoBALClass
{
  public:
    explicit TZURoBALMicheletti(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// One shot with ENQ; integers in hundredths.
class TZURoBALAlfa : public TZURoBALClass
{
  public:
    explicit TZURoBALAlfa(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// One shot with ENQ.
class TZURoBALCapital : public TZURoBALClass
{
  public:
    explicit TZURoBALCapital(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};
