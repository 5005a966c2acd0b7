#pragma once
// Scale protocols read by text labels ("PESO", "kg B", "ST"), by the
// agreement of several frames, or from a scale that transmits continuously.

#include "ZURoBAL.h"

// Four CR-ended frames of gross, tare and net; the last three must agree.
class TZURoBALLucasTec : public TZURoBALClass
{
  public:
    explicit TZURoBALLucasTec(TZURoBAL* AOwner);
    void LeSerial(int MillisecTimeOut = 500) override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// Wait loop with ENQ requests; "PESO" and ":" frames.
class TZURoBALUrano : public TZURoBALClass
{
  public:
    explicit TZURoBALUrano(TZURoBAL* AOwner);
    double LePeso(int MillisecTimeOut = 3000) override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// As Urano, asked with EOT.
class TZURoBALUranoUDC : public TZURoBALUrano
{
  public:
    explicit TZURoBALUranoUDC(TZURoBAL* AOwner);
    void SolicitarPeso() override;
};

// Request, 600 ms, one read.
class TZURoBALUranoPOP : public TZURoBALClass
{
  public:
    explicit TZURoBALUranoPOP(TZURoBAL* AOwner);
    double LePeso(int MillisecTimeOut = 3000) override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// Transmits by itself: SOH, weight, stability letter, STX. Read without requests.
class TZURoBALLider : public TZURoBALClass
{
  public:
    explicit TZURoBALLider(TZURoBAL* AOwner);
    double LePeso(int MillisecTimeOut = 3000) override;
    void LeSerial(int MillisecTimeOut = 500) override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// Transmits continuously; packets "ST", "OL", "US" with the weight at PosIni
// (7) for PosFim (9) characters. Reads until a positive weight or the deadline.
class TZURoBALLibratek : public TZURoBALClass
{
  public:
    explicit TZURoBALLibratek(TZURoBAL* AOwner);
    double LePeso(int MillisecTimeOut = 3000) override;
    void LeSerial(int MillisecTimeOut = 500) override;
};

class TZURoBALLibratekWT3000IR : public TZURoBALClass
{
  public:
    explicit TZURoBALLibratekWT3000IR(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

class TZURoBALWeightechWT1000 : public TZURoBALClass
{
  public:
    explicit TZURoBALWeightechWT1000(TZURoBAL* AOwner);
    double LePeso(int MillisecTimeOut = 3000) override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

class TZURoBALWeightechWT3000_ABS : public TZURoBALClass
{
  public:
    explicit TZURoBALWeightechWT3000_ABS(TZURoBAL* AOwner);
    double LePeso(int MillisecTimeOut = 3000) override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

class TZURobalWeightechWT27R_ETH : public TZURoBALClass
{
  public:
    explicit TZURobalWeightechWT27R_ETH(TZURoBAL* AOwner);
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// Asked with "{RW}"; reads the bytes waiting (200 ms) and a bracketed value.
class TZURoBALWeighTRUTest : public TZURoBALClass
{
  public:
    explicit TZURoBALWeighTRUTest(TZURoBAL* AOwner);
    double LePeso(int MillisecTimeOut = 3000) override;
    void SolicitarPeso() override;
    void LeSerial(int MillisecTimeOut = 500) override;
    double InterpretarRepostaPeso(const Bytes& aResposta) override;
};

// The base request followed by "D05"; the generic positional parser.
class TZURoBALMarte : public TZURoBALClass
{
  public:
    explicit TZURoBALMarte(TZURoBAL* AOwner);
    void SolicitarPeso() override;
};
