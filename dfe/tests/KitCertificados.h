#pragma once
// Test support: the certificate kit made by gerar-kit-certificados.sh (two
// test CAs and the e-CNPJ, e-CPF, expired, other-CA, long-lived and server
// certificates, each as PEM and as PKCS#12 in the default and -legacy forms).
// It is made once in the build folder and shared by every test process; it is
// made again when the script changes. Password of every PFX: kSenha.

#include <string>

namespace kitcertificados
{

inline constexpr const char* kSenha = "1234";

// The kit's folder, ending in '/'; made on first use.
const std::string& Pasta();
// The path of a file of the kit ("ecnpj-legacy.pfx").
std::string Arquivo(const std::string& nome);
// The bytes of a file of the kit.
std::string Ler(const std::string& nome);
// Runs a shell command and returns what it printed; fails the test on a
// non-zero exit.
std::string Executar(const std::string& comando);

} // namespace kitcertificados
