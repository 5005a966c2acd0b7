// nfe-check: prints one of the library's test documents as NF-e XML, so a person (or a script with
// xmllint) can look at the writer's output without code, and reads documents back.
//
//   nfe-check sample KIND [--template]
//   nfe-check --config FILE status      (when built with the web services)
//   nfe-check --config FILE cadastro UF CNPJ|IE|CPF | csc ... | dist [--ult-nsu N]   (same)
//   nfe-check roundtrip FILE...
//   nfe-check reler FILE
//   nfe-check evento INI-FILE | --ler XML-FILE   (see nfe/evento/tools/EventoCommand.cpp)
//   nfe-check sign KIND --pfx FILE --senha TEXT
//   nfe-check rules FILE --agora "dd/mm/yyyy hh:nn:ss"   (see RegrasCommand.cpp)
//   nfe-check xml2ini FILE | ini2xml FILE | txt FILE   (see nfe/tools/IniTxtCommand.cpp)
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

#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "fisNFeR.h"
#include "fisNFeW.h"
#include "fisNotasFiscais.h"
#include "nfeHostTeste.h"
#include "nfeTestDocs.h"

#ifdef NFE_CHECK_STATUS
int ComandoStatus(const std::string& arquivoConfig);
// consultar, cancelar, inutilizar (nfe/ws/tools/EventosCommand.cpp); -1 for any other command.
int ComandoEventosWS(const std::vector<std::string>& args);
#endif
#ifdef NFE_CHECK_STATUS
// nfe-check qrcode ... | urlconsulta ... (nfe/ws/tools/QRCodeCommand.cpp).
int ComandoQRCode(const std::vector<std::string>& args);
#endif
#ifdef NFE_CHECK_CONSULTAS
// --config FILE cadastro|csc|dist ... (nfe/ws/tools/ConsultasCommand.cpp).
int ComandoConsultas(const std::vector<std::string>& args);
#endif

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

void uso(std::ostream& out)
{
    out << "uso: nfe-check sample KIND [--template]\n"
           "     nfe-check roundtrip FILE...\n"
           "     nfe-check reler FILE\n"
           "     nfe-check evento INI-FILE\n"
           "     nfe-check evento --ler XML-FILE\n"
           "     nfe-check sign KIND --pfx FILE --senha TEXT\n"
           "     nfe-check xml2ini FILE\n"
           "     nfe-check ini2xml FILE\n"
           "     nfe-check txt FILE\n  KIND:";
    for (const auto& [nome, _] : amostras())
        out << ' ' << nome;
    out << '\n';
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

int roundtrip(const std::vector<std::string>& arquivos)
{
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
    std::string pfx, senha;
    for (size_t i = 2; i + 1 < args.size(); i += 2) {
        if (args[i] == "--pfx")
            pfx = args[i + 1];
        else if (args[i] == "--senha")
            senha = args[i + 1];
    }
    for (const auto& [nome, montar] : amostras()) {
        if (nome != args[1])
            continue;
        try {
            nfe::testdocs::THostTeste host;
            host.Ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
            host.Ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
            host.Ssl.SetArquivoPFX(pfx);
            host.Ssl.SetSenha(senha);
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
    std::cerr << "documento desconhecido: " << args[1] << '\n';
    uso(std::cerr);
    return 2;
}

int reler(const std::string& arquivo)
{
    std::string texto;
    if (!lerArquivo(arquivo, texto)) {
        std::cerr << "não foi possível ler o arquivo: " << arquivo << '\n';
        return 1;
    }
    try {
        // Written first: a text that is no NF-e prints nothing on standard output.
        const std::string escrito = reescrever(texto);
        std::cout << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << escrito << '\n';
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 1;
    }
    return 0;
}

} // namespace

// nfe-check evento ... (nfe/evento/tools/EventoCommand.cpp).
int ComandoEvento(const std::vector<std::string>& args);
// nfe-check rules ... (nfe/tools/RegrasCommand.cpp).
int ComandoRegras(const std::vector<std::string>& args);
// nfe-check xml2ini / ini2xml / txt FILE (nfe/tools/IniTxtCommand.cpp).
int ComandoIniTxt(const std::vector<std::string>& args);

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
#ifdef NFE_CHECK_STATUS
    if (args.size() == 3 && args[0] == "--config" && args[2] == "status")
        return ComandoStatus(args[1]);
    if (const int rc = ComandoEventosWS(args); rc >= 0)
        return rc;
#endif
#ifdef NFE_CHECK_STATUS
    if (!args.empty() && (args[0] == "qrcode" || args[0] == "urlconsulta"))
        return ComandoQRCode(args);
#endif
#ifdef NFE_CHECK_CONSULTAS
    if (args.size() >= 3 && args[0] == "--config" &&
        (args[2] == "cadastro" || args[2] == "csc" || args[2] == "dist"))
        return ComandoConsultas(args);
#endif
    if (!args.empty() && args[0] == "evento")
        return ComandoEvento(args);
    if (!args.empty() && args[0] == "rules")
        return ComandoRegras(args);
    if (!args.empty() && (args[0] == "xml2ini" || args[0] == "ini2xml" || args[0] == "txt"))
        return ComandoIniTxt(args);
    if (args.size() >= 2 && args[0] == "roundtrip")
        return roundtrip(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.size() == 2 && args[0] == "reler")
        return reler(args[1]);
    if (args.size() == 6 && args[0] == "sign")
        return assinar(args);
    if (args.size() < 2 || args.size() > 3 || args[0] != "sample" ||
        (args.size() == 3 && args[2] != "--template")) {
        uso(std::cerr);
        return 2;
    }
    for (const auto& [nome, montar] : amostras()) {
        if (nome != args[1])
            continue;
        nfe::TNFe doc;
        montar(doc);
        nfe::TNFeW w(doc);
        if (args.size() == 3)
            w.Opcoes.GerarTagAssinatura = TfisTagAssinatura::taSempre;
        const bool ok = w.GerarXml();
        std::cout << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" << w.Gerador.ArquivoFormatoXML << '\n';
        for (const std::string& alerta : w.Gerador.ListaDeAlertas)
            std::cerr << alerta << '\n';
        return ok ? 0 : 1;
    }
    std::cerr << "documento desconhecido: " << args[1] << '\n';
    uso(std::cerr);
    return 2;
}
