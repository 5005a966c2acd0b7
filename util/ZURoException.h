#pragma once
// The general exception class of the system's components. Its message is the
// Portuguese text shown to the cashier, held as UTF-8.

#include <stdexcept>
#include <string>

class EZURoException : public std::runtime_error {
public:
    explicit EZURoException(const std::string& message) : std::runtime_error(message) {}
};
