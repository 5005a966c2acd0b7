#pragma once
// Raised when a text does not convert to a number, a byte string or a date.

#include "ZURoException.h"

class EConvertError : public EZURoException
{
  public:
    using EZURoException::EZURoException;
};
