#pragma once
// The exception of the SAT layer: every refusal of the SAT component and of its
// drivers, with its Portuguese message (UTF-8).

#include "ZURoException.h"

class EZURoSATErro : public EZURoException
{
  public:
    explicit EZURoSATErro(const std::string& message) : EZURoException(message) {}
};
