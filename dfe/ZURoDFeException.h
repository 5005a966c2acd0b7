#pragma once
// Exceptions of the fiscal document framework. Every failure of the framework
// is an EZURoDFeException carrying its Portuguese message (UTF-8).

#include <string>

#include "ZURoException.h"
#include "ZURoText.h"

class EZURoDFeException : public EZURoException
{
  public:
    // The message passes through LiteralAsNative, as every message literal does.
    explicit EZURoDFeException(const std::string& Msg) : EZURoException(LiteralAsNative(Msg)) {}
    // The message taken as it is; the integer only tells the two constructors apart.
    EZURoDFeException(const std::string& Msg, int) : EZURoException(Msg) {}
};

// A certificate whose private key may not be exported.
class EZURoDFeExceptionNoPrivateKey : public EZURoDFeException
{
  public:
    using EZURoDFeException::EZURoDFeException;
};
