// dfe-check command of the SOAP transports:
//   dfe-check send URL FILE
// sends FILE (a SOAP envelope; an empty file makes a GET) to URL through the
// security facade and prints "HTTP <status>" and, on the next lines, the reply;
// a failure prints the facade's error text (exit 1). The environment chooses
// the rest: PFX_ARQUIVO and PFX_SENHA the client certificate (none when
// unset), DFE_CA the CA file that verifies the server (the system's when
// unset), SOAP_ACTION the action, DFE_HTTP the transport (winhttp, wininet,
// indy, openssl; default winhttp), DFE_TIMEOUT the time-out in milliseconds.

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <sstream>

#include "CheckCommands.h"
#include "ZURoDFeSSL.h"

namespace
{

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

int Send(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 2, 2);
    std::ifstream file(cli::FileArg("ARQUIVO", args[1]), std::ios::binary);
    if (!file) {
        out << "Arquivo: " << args[1] << " não encontrado\n";
        return 1;
    }
    std::ostringstream content;
    content << file.rdbuf();

    const std::string http = environment("DFE_HTTP");
    if (!http.empty())
        cli::ChoiceArg("DFE_HTTP", http, {"winhttp", "wininet", "indy", "openssl"});
    TSSLHttpLib lib = TSSLHttpLib::httpWinHttp;
    if (http == "wininet")
        lib = TSSLHttpLib::httpWinINet;
    else if (http == "indy")
        lib = TSSLHttpLib::httpIndy;
    else if (http == "openssl")
        lib = TSSLHttpLib::httpOpenSSL;
    const std::string timeout = environment("DFE_TIMEOUT");
    const int timeoutMs = timeout.empty() ? 0 : cli::IntArg("DFE_TIMEOUT", timeout, 0, 2147483647);
    try {
        TDFeSSL ssl;
        ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        ssl.SetSSLHttpLib(lib);
        ssl.SetCABundle(environment("DFE_CA"));
        if (!timeout.empty())
            ssl.SetTimeOut(timeoutMs);
        const std::string pfx = environment("PFX_ARQUIVO");
        if (pfx.empty()) {
            ssl.SetUseCertificateHTTP(false);
        } else {
            ssl.SetArquivoPFX(pfx);
            ssl.SetSenha(environment("PFX_SENHA"));
        }
        const std::string reply = ssl.Enviar(content.str(), args[0], environment("SOAP_ACTION"), {}, {}, false);
        out << "HTTP " << ssl.HTTPResultCode() << "\n" << reply;
        if (!reply.empty() && reply.back() != '\n')
            out << "\n";
        return 0;
    } catch (const std::exception& e) {
        out << e.what() << "\n";
        return 1;
    }
}

const dfecheck::CheckCommandRegistrar kSend("send", "URL ARQUIVO", Send);

} // namespace
