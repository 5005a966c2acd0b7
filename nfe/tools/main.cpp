// nfe-check: prints one of the library's test documents as NF-e XML, so a person (or a script with
// xmllint) can look at the writer's output without code, reads documents back and, with the web
// services, talks to the authority. Each command registers itself (NfeCheckCommands.h); "nfe-check
// --help" lists them all:
//
//   nfe-check sample KIND [--template]
//   nfe-check roundtrip FILE...
//   nfe-check reler FILE
//   nfe-check sign KIND --pfx FILE --senha TEXT
//   nfe-check evento INI-FILE | --ler XML-FILE   (see nfe/evento/tools/EventoCommand.cpp)
//   nfe-check rules FILE --agora "dd/mm/yyyy hh:nn:ss"   (see RegrasCommand.cpp)
//   nfe-check xml2ini FILE | ini2xml FILE | txt FILE   (see IniTxtCommand.cpp)
//   nfe-check --config FILE status | cadastro ... | csc ... | dist ...   (nfe/ws/tools/)
//   nfe-check [--config FILE] consultar ... | cancelar ... | inutilizar ...   (nfe/ws/tools/)
//   nfe-check qrcode ... | urlconsulta ...   (nfe/ws/tools/QRCodeCommand.cpp)
// A wrong argument (a folder for a file, an unknown option) prints the usage, exit code 2.
//
// sample: KIND is one of the test documents (see the usage text). --template adds the empty
// signature template, which the schema accepts, so the output validates without a certificate. The
// XML goes to standard output; the writer's alerts, when there are any, to standard error.
// roundtrip: reads each file into a new document, writes it again and prints one line per file,
// "identical" or "differs at offset N" (N counted in the file's bytes; the XML declaration and
// the blanks after the document are left out of the comparison); with several files each line
// starts with the file name. Exit code 1 when any file differs or cannot be read.
// reler: prints the document (NFe or nfeProc) written again from what was read, with its signature
// and QR code.
// sign: prints the test document signed by the document list with the certificate of the PKCS#12
// file (an NFC-e gets a fixed test QR code and the consultation address).

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "NfeCheckCommands.h"
#include "fisNFeR.h"
#include "fisNFeW.h"
#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"
#include "nfeTestDocs.h"

namespace
{

const std::vector<std::pair<std::string, std::function<void(nfe::TNFe&)>>>& amostras()
{
    static const std::vector<std::pair<std::string, std::function<void(nfe::TNFe&)>>> lista = {
        {"nfce-simples", nfe::testdocs::NFCeSimplesNacional}, {"nfce-normal", nfe::testdocs::NFCeRegimeNormal},
        {"nfe", nfe::testdocs::NFeModelo55},                   {"nfce-50", nfe::testdocs::NFCe50Itens},
        {"nfe-completa", nfe::testdocs::NFeCompleta},
    };
    return lista;
}

// The maker of the test document named; BadArgument for an unknown name.
const std::function<void(nfe::TNFe&)>& amostra(const std::string& nome)
{
    for (const auto& [n, montar] : amostras())
        if (n == nome)
            return montar;
    throw cli::BadArgument("documento desconhecido: " + nome);
}

bool lerArquivo(const std::string& caminho, std::string& texto)
{
    std::ifstream in(caminho, std::ios::binary);
    if (!in)
        return false;
    texto.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (texto.starts_with("\xEF\xBB\xBF"))
        texto.erase(0, 3);
    return true;
}

// Where the document starts: after the XML declaration, when there is one.
size_t inicioDoDocumento(const std::string& texto)
{
    if (!texto.starts_with("<?xml"))
        return 0;
    const size_t fim = texto.find("?>");
    return fim == std::string::npos ? 0 : fim + 2;
}

// Reads the text into a new document and writes it again, keeping the signature when the text
// has one.
std::string reescrever(const std::string& texto)
{
    nfe::TNFe doc;
    doc.SetXMLString(texto);
    nfe::TNFeW w(doc);
    w.Opcoes.GerarTagAssinatura = texto.find("<Signature") != std::string::npos ? TfisTagAssinatura::taSempre
                                                                                 : TfisTagAssinatura::taNunca;
    w.GerarXml();
    return w.Gerador.ArquivoFormatoXML;
}

int roundtrip(const std::vector<std::string>& args)
{
    const std::vector<std::string> arquivos = nfecheck::ArgsAfterName(args);
    cli::ArgCount(arquivos, 1, arquivos.size());
    for (const std::string& arquivo : arquivos)
        cli::FileArg("FILE", arquivo);
    int resultado = 0;
    for (const std::string& arquivo : arquivos) {
        const std::string prefixo = arquivos.size() > 1 ? arquivo + ": " : "";
        std::string texto;
        if (!lerArquivo(arquivo, texto)) {
            std::cerr << prefixo << "não foi possível ler o arquivo\n";
            resultado = 1;
            continue;
        }
        std::string escrito;
        try {
            escrito = reescrever(texto);
        } catch (const std::exception& e) {
            std::cerr << prefixo << e.what() << '\n';
            resultado = 1;
            continue;
        }
        const size_t inicio = inicioDoDocumento(texto);
        size_t fim = texto.size();
        while (fim > inicio && static_cast<unsigned char>(texto[fim - 1]) <= ' ')
            --fim;
        const std::string_view original(texto.data() + inicio, fim - inicio);
        size_t i = 0;
        while (i < original.size() && i < escrito.size() && original[i] == escrito[i])
            ++i;
        if (i == original.size() && i == escrito.size()) {
            std::cout << prefixo << "identical\n";
        } else {
            std::cout << prefixo << "differs at offset " << inicio + i << '\n';
            resultado = 1;
        }
    }
    return resultado;
}

int assinar(const std::vector<std::string>& args)
{
    const cli::Options opcoes(nfecheck::ArgsAfterName(args), {{"--pfx"}, {"--senha"}});
    cli::ArgCount(opcoes.Positional(), 1, 1);
    for (const char* obrigatoria : {"--pfx", "--senha"})
        if (!opcoes.Has(obrigatoria))
            throw cli::BadArgument(std::string("falta ") + obrigatoria);
    const auto& montar = amostra(opcoes.Positional()[0]);
    const std::string pfx = cli::FileArg("--pfx", opcoes.Value("--pfx"));
    try {
        nfe::testdocs::THostTeste host;
        host.Ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
        host.Ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
        host.Ssl.SetArquivoPFX(pfx);
        host.Ssl.SetSenha(opcoes.Value("--senha"));
        nfe::TNotasFiscais notas(&host);
        nfe::NotaFiscal& nota = notas.Add();
        montar(nota.NFe);
        nota.Assinar();
        std::cout << nota.XMLAssinado() << '\n';
        if (!nota.Alertas().empty())
            std::cerr << nota.Alertas();
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
}

int reler(const std::vector<std::string>& args)
{
    cli::ArgCount(nfecheck::ArgsAfterName(args), 1, 1);
    const std::string arquivo = cli::FileArg("FILE", args[1]);
    std::string texto;
    if (!lerArquivo(arquivo, texto)) {
        std::cerr << "não foi possível ler o arquivo: " << arquivo << '\n';
        return 1;
    }
    try {
        // Written whole before anything is printed, so a failure prints nothing on standard output.
        const std::string escrito = reescrever(texto);
        std::cout << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << escrito << '\n';
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}

int sample(const std::vector<std::string>& args)
{
    const cli::Options opcoes(nfecheck::ArgsAfterName(args), {{"--template", false}});
    cli::ArgCount(opcoes.Positional(), 1, 1);
    nfe::TNFe doc;
    amostra(opcoes.Positional()[0])(doc);
    nfe::TNFeW w(doc);
    if (opcoes.Has("--template"))
        w.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;
    const bool ok = w.GerarXml();
    std::cout << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << w.Gerador.ArquivoFormatoXML << '\n';
    for (const std::string& alerta : w.Gerador.ListaDeAlertas)
        std::cerr << alerta << '\n';
    return ok ? 0 : 1;
}

const nfecheck::NfeCheckRegistrar kSample("sample", "KIND [--template]", sample);
const nfecheck::NfeCheckRegistrar kRoundtrip("roundtrip", "FILE...", roundtrip);
const nfecheck::NfeCheckRegistrar kReler("reler", "FILE", reler);
const nfecheck::NfeCheckRegistrar kSign("sign", "KIND --pfx FILE --senha TEXT", assinar);

// Every command, each "--config FILE" form as the command takes it, and the test documents.
std::string uso()
{
    cli::CommandMap comandos;
    for (const auto& [nome, comando] : nfecheck::Commands())
        comandos[nome] = cli::CommandEntry{comando.usage,
                                           {},
                                           comando.config == nfecheck::Config::required   ? "--config FILE"
                                           : comando.config == nfecheck::Config::optional ? "[--config FILE]"
                                                                                          : ""};
    std::string texto = cli::CommandsUsage("nfe-check", comandos) + "  KIND:";
    for (const auto& [nome, _] : amostras())
        texto += ' ' + nome;
    return texto + '\n';
}

} // namespace

namespace nfecheck
{
std::map<std::string, CommandEntry>& Commands()
{
    static std::map<std::string, CommandEntry> comandos;
    return comandos;
}

std::vector<std::string> ArgsAfterName(const std::vector<std::string>& args)
{
    const size_t nome = args.size() >= 2 && args[0] == "--config" ? 2 : 0;
    return std::vector<std::string>(
        args.begin() + static_cast<std::ptrdiff_t>(std::min(nome + 1, args.size())), args.end());
}
} // namespace nfecheck

int main(int argc, char** argv)
{
    return cli::RunTool("nfe-check", uso(), argc, argv, [](const std::vector<std::string>& args) {
        // The command is the first word after an optional "--config FILE".
        const bool comConfig = !args.empty() && args[0] == "--config";
        const size_t i = comConfig ? 2 : 0;
        if (comConfig && args.size() < 2)
            throw cli::BadArgument("--config: falta o valor");
        if (args.size() <= i)
            throw cli::BadArgument();
        const auto it = nfecheck::Commands().find(args[i]);
        if (it == nfecheck::Commands().end())
            throw cli::BadArgument("comando desconhecido: " + args[i]);
        const nfecheck::Config config = it->second.config;
        if (comConfig && config == nfecheck::Config::none)
            throw cli::BadArgument("--config: " + args[i] + " não lê configuração");
        if (!comConfig && config == nfecheck::Config::required)
            throw cli::BadArgument(args[i] + ": falta --config FILE");
        if (comConfig)
            cli::FileArg("--config", args[1]);
        return it->second.run(args);
    });
}
