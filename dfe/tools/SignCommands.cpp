// dfe-check commands of XML signatures and schemas:
//   dfe-check sign FILE.xml --pfx PFX   the document signed with the default
//                                       configuration (CryptoAPI and MSXML
//                                       layers); the password comes from PFX_SENHA
//   dfe-check verify FILE.xml           "OK" (exit 0) when every signature of
//                                       the document verifies, else the message (exit 1)
//   dfe-check validate FILE.xml SCHEMA.xsd   "OK" (exit 0) or libxml2's message (exit 1)
// The element signed is infNFe under NFe, or infEvento under evento, or
// infInut under inutNFe, whichever the document holds.

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <ostream>

#include "CheckCommands.h"
#include "ZURoDFeSSL.h"
#include "ZURoDFeXmlAssinador.h"
#include "ZURoDFeXsLibXml2.h"

namespace
{

// Signs, verifies and validates XML documents for the command runner. Each command checks its
// arguments, loads the document through this shared reader, then builds its own TDFeSSL and
// selects the library before asking for work, so nothing carries over between commands. The reader
// opens in binary so the bytes arrive untranslated; on failure it has already printed the message
// and the caller just returns 1.
bool Ler(const std::string& arquivo, std::string& texto, std::ostream& out)
{
    std::ifstream in(cli::FileArg("ARQUIVO", arquivo), std::ios::binary);
    if (!in) {
        out << "Arquivo: " << arquivo << " não encontrado\n";
        return false;
    }
    texto.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int Sign(const std::vector<std::string>& args, std::ostream& out)
{
    const cli::Options opcoes(args, {{"--pfx"}});
    cli::ArgCount(opcoes.Positional(), 1, 1);
    if (!opcoes.Has("--pfx"))
        throw cli::BadArgument("falta --pfx ARQUIVO.pfx");
    const std::string pfx = cli::FileArg("--pfx", opcoes.Value("--pfx"));
    std::string xml;
    if (!Ler(opcoes.Positional()[0], xml, out))
        return 1;
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml);
    ssl.SetArquivoPFX(pfx);
    // getenv gives null for an unset variable, and a std::string cannot be built from null.
    const char* senha = std::getenv("PFX_SENHA");
    ssl.SetSenha(senha ? senha : "");
    // Chosen by plain text search, not by parsing: a text with <infInut and no <infEvento gives
    // inutNFe and infInut, and one with neither keeps NFe and infNFe. The event test comes first,
    // so it wins if both appear.
    std::string doc = "NFe", inf = "infNFe";
    if (xml.find("<infEvento") != std::string::npos) {
        doc = "evento";
        inf = "infEvento";
    } else if (xml.find("<infInut") != std::string::npos) {
        doc = "inutNFe";
        inf = "infInut";
    }
    out << ssl.Assinar(xml, doc, inf) << '\n';
    return 0;
}

int Verify(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 1, 1);
    std::string xml;
    if (!Ler(args[0], xml, out))
        return 1;
    TDFeSSL ssl;
    ssl.SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    TDFeSSLXmlSignLibXml2 verificador(ssl);
    dfexml::TErroXml erro;
    dfexml::DocXml doc(dfexml::LerXml(xml, &erro));
    if (!doc.doc) {
        out << "Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> " << erro.Codigo << " - " << erro.Mensagem
            << '\n';
        return 1;
    }
    int assinaturas = 0;
    // Walks the tree in document order without recursion: first child, else next sibling, else the
    // next sibling of the nearest ancestor that has one. In NFe holding infNFe and Signature, the
    // walk finishes infNFe, checks Signature without entering it, then climbs past the root to
    // null and ends.
    for (xmlNodePtr n = xmlDocGetRootElement(doc.doc); n;) {
        xmlNodePtr proximo = nullptr;
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST "Signature") && n->ns &&
            xmlStrEqual(n->ns->href, BAD_CAST dfexml::kDSigNS)) {
            ++assinaturas;
            std::string msg;
            bool ok = false;
            // An exception becomes the message and leaves ok false, so it ends the command like
            // any failed signature.
            try {
                ok = verificador.VerificarNo(doc.doc, n, {}, msg);
            } catch (const std::exception& e) {
                msg = e.what();
            }
            // Runs after success and failure alike, so each signature starts without the
            // certificate of the one before.
            ssl.DescarregarCertificado();
            if (!ok) {
                out << (msg.empty() ? "Assinatura inválida" : msg) << '\n';
                return 1;
            }
        } else if (n->children) {
            proximo = n->children;
        }
        if (!proximo) {
            while (n && !n->next)
                n = n->parent;
            proximo = n ? n->next : nullptr;
        }
        n = proximo;
    }
    // Without this count a document holding no signature would pass the loop and print OK.
    if (assinaturas == 0) {
        out << "Erro: Falha ao localizar o nó de Assinatura\n";
        return 1;
    }
    out << "OK\n";
    return 0;
}

int Validate(const std::vector<std::string>& args, std::ostream& out)
{
    cli::ArgCount(args, 2, 2);
    // Only the check matters here; Validar receives the path itself, not the schema's text.
    cli::FileArg("SCHEMA.xsd", args[1]);
    std::string xml;
    if (!Ler(args[0], xml, out))
        return 1;
    TDFeSSL ssl;
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    std::string msg;
    if (ssl.Validar(xml, args[1], msg)) {
        out << "OK\n";
        return 0;
    }
    out << msg << '\n';
    return 1;
}

const dfecheck::CheckCommandRegistrar kSign("sign", "ARQUIVO.xml --pfx ARQUIVO.pfx (senha em PFX_SENHA)", Sign);
const dfecheck::CheckCommandRegistrar kVerify("verify", "ARQUIVO.xml", Verify);
const dfecheck::CheckCommandRegistrar kValidate("validate", "ARQUIVO.xml SCHEMA.xsd", Validate);

} // namespace
