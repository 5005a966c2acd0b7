// dfe-check command of the e-mail sender:
//   dfe-check mail SERVIDOR PORTA DE PARA ARQUIVO [plain|starttls|tls]
// sends one message from DE to PARA with ARQUIVO attached and prints
// "e-mail enviado", or the sender's error text (exit 1). The login comes from
// the environment variables SMTP_USUARIO and SMTP_SENHA (none when unset), the
// certificate authorities for TLS from SMTP_CA (the system's when unset).

#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "CheckCommands.h"
#include "ZURoMail.h"

namespace
{

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

int Mail(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 5, 6);
    const std::string mode =
        args.size() == 6 ? cli::ChoiceArg("modo", args[5], {"plain", "starttls", "tls"}) : "plain";
    cli::IntArg("PORTA", args[1], 1, 65535);
    cli::FileArg("ARQUIVO", args[4]);
    TZURoMail mail;
    mail.SetHost(args[0]);
    mail.SetPort(args[1]);
    mail.SetUsername(environment("SMTP_USUARIO"));
    mail.SetPassword(environment("SMTP_SENHA"));
    mail.SetCABundle(environment("SMTP_CA"));
    mail.SetSetTLS(mode == "starttls");
    mail.SetSetSSL(mode == "tls");
    mail.SetFrom(args[2]);
    mail.AddAddress(args[3]);
    const std::string fileName = std::filesystem::path(args[4]).filename().string();
    mail.SetSubject("dfe-check: " + fileName);
    mail.AltBody().Add("Arquivo anexo: " + fileName);
    mail.AddAttachment(args[4], "", TMailAttachmentDisposition::adAttachment);
    mail.SendNow();
    out << "e-mail enviado\n";
    return 0;
}

const dfecheck::CheckCommandRegistrar kMail("mail", "SERVIDOR PORTA DE PARA ARQUIVO [plain|starttls|tls]",
                                            Mail);

} // namespace
