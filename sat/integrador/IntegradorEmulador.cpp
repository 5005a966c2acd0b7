/*
 * Plays the integrator's side of a folder exchange. Passo lists the input folder, takes a scripted
 * fault from ProximaFalha for each request, deletes the request file and hands its text to
 * Responder. Responder parses it, chooses a handler by component name and keeps a copy of the
 * answer in the state folder, where a later ConsultaNumeroSessao finds it. Faults change only what
 * reaches the output folder, so the stored copy stays the handler's own answer. The order read,
 * delete, run, write matters, because the deletion is what claims a request.
 */
#include "IntegradorEmulador.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "FileIO.h"

namespace fs = std::filesystem;

namespace
{

// Callers test ok, not the text: an empty file that was read and a file that could not be read
// differ only there.
std::string LerTexto(const std::string& arquivo, bool& ok)
{
    std::string texto;
    int erro = 0;
    ok = platform::ReadWholeFile(arquivo, texto, erro) == platform::TFileReadResult::Read;
    return texto;
}

// Binary mode keeps the bytes as given, with no line-end translation; an existing file is
// replaced.
void GravarTexto(const std::string& arquivo, const std::string& texto)
{
    std::ofstream f(arquivo, std::ios::binary | std::ios::trunc);
    f.write(texto.data(), static_cast<std::streamsize>(texto.size()));
}

// Takes the text of the whole subtree with entities and CDATA already resolved, so XML carried
// inside a Valor comes out ready to parse. A null node gives an empty string.
std::string Conteudo(xmlNode* no)
{
    xmlChar* c = xmlNodeGetContent(no);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

std::string Atributo(xmlNode* no, const char* nome)
{
    xmlChar* c = xmlGetProp(no, reinterpret_cast<const xmlChar*>(nome));
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// Accepts null and skips the whitespace text nodes that indented XML puts between elements.
bool Nome(xmlNode* no, const char* nome)
{
    return no && no->type == XML_ELEMENT_NODE && xmlStrcmp(no->name, reinterpret_cast<const xmlChar*>(nome)) == 0;
}

// Looks at direct children only and returns the first match. Null in gives null out, so lookups
// can be chained without a test at each level.
xmlNode* Filho(xmlNode* pai, const char* nome)
{
    for (xmlNode* n = pai ? pai->children : nullptr; n; n = n->next)
        if (Nome(n, nome))
            return n;
    return nullptr;
}

// Keeps document order and duplicates. A Parametro lacking Nome or Valor is still added, with an
// empty string in that place.
void LerParametros(xmlNode* parametros, std::vector<std::pair<std::string, std::string>>& lista)
{
    for (xmlNode* p = parametros ? parametros->children : nullptr; p; p = p->next)
        if (Nome(p, "Parametro"))
            lista.emplace_back(Conteudo(Filho(p, "Nome")), Conteudo(Filho(p, "Valor")));
}

// Drops the H only when the rest is a known method: "HEnviarPagamento" becomes "EnviarPagamento",
// while "HOutro" stays whole and ends as an unknown method.
std::string SemH(const std::string& metodo, std::initializer_list<const char*> conhecidos)
{
    if (metodo.size() > 1 && metodo[0] == 'H')
        for (const char* c : conhecidos)
            if (metodo.substr(1) == c)
                return metodo.substr(1);
    return metodo;
}

// Escapes the value but not the tag, which must already be a valid element name.
std::string Campo(const char* tag, const std::string& valor)
{
    return std::string("<") + tag + ">" + EscaparXmlIntegrador(valor) + "</" + tag + ">";
}

} // namespace

// The call's own parameters win over the constructor's, and the first of two equal names wins. A
// caller cannot tell an absent parameter from an empty one.
std::string TRequisicaoIntegrador::Parametro(const std::string& nome) const
{
    for (const auto& [n, v] : Parametros)
        if (n == nome)
            return v;
    for (const auto& [n, v] : Construtor)
        if (n == nome)
            return v;
    return {};
}

TRequisicaoIntegrador LerRequisicaoIntegrador(const std::string& xml)
{
    TRequisicaoIntegrador r;
    xmlDoc* doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "requisicao.xml", nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // No request carries a DOCTYPE: one is not read, its entities never used.
    if (doc && (doc->intSubset || doc->extSubset)) {
        xmlFreeDoc(doc);
        return r;
    }
    if (!doc)
        return r;
    xmlNode* raiz = xmlDocGetRootElement(doc);
    if (Nome(raiz, "Integrador")) {
        xmlNode* componente = Filho(raiz, "Componente");
        xmlNode* metodo = Filho(componente, "Metodo");
        const std::string id = Conteudo(Filho(Filho(raiz, "Identificador"), "Valor"));
        // stoi throws on empty, non-numeric or out-of-range text; all of these become 0, which
        // Responder does not store. Trailing text is ignored, so "12a" reads as 12.
        try {
            r.Identificador = std::stoi(id);
        } catch (const std::exception&) {
            r.Identificador = 0;
        }
        r.Componente = Atributo(componente, "Nome");
        r.Metodo = Atributo(metodo, "Nome");
        LerParametros(Filho(metodo, "Parametros"), r.Parametros);
        LerParametros(Filho(Filho(metodo, "Construtor"), "Parametros"), r.Construtor);
        // The number is read before this test, so a request lacking its Metodo is refused under
        // its own Identificador.
        r.Valida = componente && metodo;
    }
    xmlFreeDoc(doc);
    return r;
}

// Makes one pass over the source, so the ampersands it adds are not escaped again. Text that is
// already escaped does change: "&lt;" becomes "&amp;lt;". UTF-8 bytes above ASCII pass through.
std::string EscaparXmlIntegrador(const std::string& texto)
{
    std::string s;
    s.reserve(texto.size());
    for (char c : texto) {
        switch (c) {
        case '&': s += "&amp;"; break;
        case '<': s += "&lt;"; break;
        case '>': s += "&gt;"; break;
        case '"': s += "&quot;"; break;
        default: s += c;
        }
    }
    return s;
}

// The body goes in as it is, so callers must escape the values inside it; code and text are
// escaped here.
std::string MontarRespostaIntegrador(int identificador, const std::string& codigo, const std::string& valor,
                                     const std::string& corpo)
{
    return "<Integrador><Identificador><Valor>" + std::to_string(identificador) +
           "</Valor></Identificador><IntegradorResposta>" + Campo("Codigo", codigo) + Campo("Valor", valor) +
           "</IntegradorResposta><Resposta>" + corpo + "</Resposta></Integrador>";
}

// ---------------------------------------------------------------------------

TIntegradorEmulador::TIntegradorEmulador(std::string pastaEstado) : FPastaEstado(std::move(pastaEstado))
{
    // Creates the parent state folder too. GravarTexto does not create folders, so this must come
    // before the first answer.
    fs::create_directories(FPastaEstado + "/respostas");
}

// Registering a name again replaces its handler. Responder tests "ConsultaNumeroSessao" and
// "VFP-e" first, so a handler under either name is not reached.
void TIntegradorEmulador::Registrar(const std::string& componente, TComponente componenteEmulado)
{
    FComponentes[componente] = std::move(componenteEmulado);
}

std::string TIntegradorEmulador::Responder(const std::string& requisicao)
{
    const TRequisicaoIntegrador r = LerRequisicaoIntegrador(requisicao);
    std::string resposta;
    if (!r.Valida)
        resposta = MontarRespostaIntegrador(r.Identificador, "EE", "Requisição inválida", "");
    else if (r.Componente == "ConsultaNumeroSessao")
        resposta = ResponderConsulta(r);
    else if (r.Componente == "VFP-e")
        resposta = ResponderVFPe(r);
    else if (auto it = FComponentes.find(r.Componente); it != FComponentes.end())
        resposta = it->second(r);
    else
        resposta = MontarRespostaIntegrador(r.Identificador, "EE", "Componente desconhecido: " + r.Componente, "");
    // Refusals and consultations are stored as well, and a repeated number overwrites the earlier
    // answer. Number 0 means none was read, so there is no session to store under.
    if (r.Identificador > 0)
        GravarTexto(FPastaEstado + "/respostas/" + std::to_string(r.Identificador) + ".xml", resposta);
    return resposta;
}

std::string TIntegradorEmulador::ResponderConsulta(const TRequisicaoIntegrador& r)
{
    const std::string sessao = r.Parametro("numeroSessao");
    bool ok = false;
    const std::string guardada = sessao.empty() ? std::string()
                                                : LerTexto(FPastaEstado + "/respostas/" + sessao + ".xml", ok);
    // An unknown or empty session is still a processed call: the code is "AP" and the failure
    // shows in Erro beside an empty retorno.
    if (!ok)
        return MontarRespostaIntegrador(r.Identificador, "AP", "Consulta realizada",
                                        "<retorno></retorno><Erro>Sessão " + EscaparXmlIntegrador(sessao) +
                                            " não encontrada</Erro>");
    // The stored answer's body, under this consultation's session.
    const std::size_t ini = guardada.find("<Resposta>");
    // Searching from the end finds the outer closing tag even if the body holds the same one. The
    // 10 below is the length of "<Resposta>": with body "<retorno>x</retorno>" and ini 0, fim is
    // 30 and 20 characters are copied. They are already escaped and must not be escaped again.
    const std::size_t fim = guardada.rfind("</Resposta>");
    const std::string corpo = ini == std::string::npos || fim == std::string::npos
                                  ? std::string()
                                  : guardada.substr(ini + 10, fim - ini - 10);
    return MontarRespostaIntegrador(r.Identificador, "AP", "Consulta realizada", corpo);
}

std::string TIntegradorEmulador::ResponderVFPe(const TRequisicaoIntegrador& r)
{
    const std::string metodo =
        SemH(r.Metodo, {"EnviarPagamento", "EnviarStatusPagamento", "VerificarStatusValidador", "RespostaFiscal"});
    // One counter serves all methods and starts again with each object. A payment as first call
    // gets 1001, and a RespostaFiscal right after it gets "RF502". Unknown methods use up a number
    // too.
    const int n = ++FContador;
    std::string corpo;
    if (metodo == "EnviarPagamento")
        corpo = Campo("IDPagamento", std::to_string(1000 + n)) + Campo("Mensagem", "Pagamento registrado") +
                Campo("StatusPagamento", "Aprovado") + Campo("retorno", "Pagamento " + std::to_string(1000 + n));
    else if (metodo == "EnviarStatusPagamento")
        corpo = Campo("retorno", "Status do pagamento registrado");
    else if (metodo == "VerificarStatusValidador")
        corpo = Campo("CodigoAutorizacao", "A1B2C3") + Campo("Bin", "411111") + Campo("DonoCartao", "CLIENTE TESTE") +
                Campo("DataExpiracao", "12/30") + Campo("InstituicaoFinanceira", "BANCO TESTE") +
                Campo("Parcelas", "1") + Campo("UltimosQuatroDigitos", "4321") + Campo("CodigoPagamento", "1") +
                Campo("ValorPagamento", "12.50") + Campo("idFila", r.Parametro("idFila")) + Campo("Tipo", "1") +
                Campo("retorno", "Validador em operação");
    else if (metodo == "RespostaFiscal")
        corpo = Campo("retorno", "RF" + std::to_string(500 + n));
    else
        return MontarRespostaIntegrador(r.Identificador, "EE", "Método desconhecido: " + r.Metodo, "");
    return MontarRespostaIntegrador(r.Identificador, "AP", "Requisição processada", corpo);
}

// ---------------------------------------------------------------------------

TIntegradorPastas::TIntegradorPastas(std::string pastaInput, std::string pastaOutput, TIntegradorEmulador& emulador)
    : FPastaInput(std::move(pastaInput)), FPastaOutput(std::move(pastaOutput)), FEmulador(emulador)
{
    // Every wait in Passo goes through this public member, so a caller can put its own function in
    // place of the real sleep.
    Dormir = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
    fs::create_directories(FPastaInput);
    fs::create_directories(FPastaOutput);
}

std::pair<std::string, std::string> TIntegradorPastas::ProximaFalha()
{
    const std::string arquivo = FEmulador.PastaEstado() + "/controle.txt";
    bool ok = false;
    const std::string texto = LerTexto(arquivo, ok);
    if (!ok || texto.empty())
        return {};
    std::istringstream linhas(texto);
    std::string primeira, resto, linha;
    while (std::getline(linhas, linha)) {
        // Lets controle.txt have Windows line ends; otherwise the fault name would keep a trailing
        // "\r" and match nothing.
        if (!linha.empty() && linha.back() == '\r')
            linha.pop_back();
        if (primeira.empty() && !linha.empty())
            primeira = linha;
        else if (!linha.empty())
            resto += linha + "\n";
    }
    // Splits at the first space only, so "erro sem papel" gives "erro" and "sem papel". A line
    // without a space has an empty argument.
    const std::size_t esp = primeira.find(' ');
    std::pair<std::string, std::string> falha{primeira.substr(0, esp),
                                               esp == std::string::npos ? std::string() : primeira.substr(esp + 1)};
    // Writing back the remaining lines is what consumes the fault. "nao-pegar" leaves the file
    // untouched, so it holds for later passes too.
    if (falha.first != "nao-pegar")
        GravarTexto(arquivo, resto);
    return falha;
}

// The rename comes after the text is written, so a reader looking for ".xml" does not meet a
// half-written answer. Both names are in one folder, which keeps the rename within one file
// system.
void TIntegradorPastas::Escrever(const std::string& nome, const std::string& texto)
{
    const std::string base = FPastaOutput + "/" + nome;
    GravarTexto(base + ".tmp", texto);
    fs::rename(base + ".tmp", base + ".xml");
}

int TIntegradorPastas::Passo()
{
    std::vector<fs::path> requisicoes;
    std::error_code ec;
    // Paths are gathered first because the loop below deletes files from this same folder. A
    // folder that cannot be listed yields no requests instead of an exception.
    for (fs::directory_iterator it(FPastaInput, ec), fim; !ec && it != fim; it.increment(ec))
        if (it->path().extension() == ".xml" && it->is_regular_file(ec))
            requisicoes.push_back(it->path());
    std::sort(requisicoes.begin(), requisicoes.end());

    int tomadas = 0;
    for (const fs::path& arquivo : requisicoes) {
        const auto [falha, argumento] = ProximaFalha();
        // Leaves this request and those after it in the folder for a later call.
        if (falha == "nao-pegar")
            return tomadas;
        if (falha == "atraso")
            Dormir(std::atoi(argumento.c_str()));
        // Taking a request is deleting it: whoever deletes it first owns it.
        bool ok = false;
        const std::string requisicao = LerTexto(arquivo.string(), ok);
        // The text must be read before the file goes. A failed read leaves the request in place; a
        // failed removal means it is not ours to answer.
        if (!ok || !fs::remove(arquivo, ec) || ec)
            continue;
        ++tomadas;
        // Runs even for "sem-resposta", "ee" and "erro", so the request takes effect and its real
        // answer can still be fetched with ConsultaNumeroSessao.
        std::string resposta = FEmulador.Responder(requisicao);
        if (falha == "sem-resposta")
            continue;
        const TRequisicaoIntegrador r = LerRequisicaoIntegrador(requisicao);
        const std::string nome = arquivo.stem().string() + "-resposta";
        if (falha == "ee")
            resposta = MontarRespostaIntegrador(r.Identificador, "EE", "Erro no processamento", "");
        else if (falha == "erro")
            resposta = MontarRespostaIntegrador(r.Identificador, "AP", "Erro no processamento",
                                                "<retorno></retorno><Erro>" + EscaparXmlIntegrador(argumento) +
                                                    "</Erro>");
        // The other number stays within 1 to 999999 and differs from any request number in that
        // range: 5 gives 6, and 999999 wraps to 1. The right answer is still written afterwards.
        if (falha == "outra-sessao")
            Escrever(arquivo.stem().string() + "-outra-sessao",
                     MontarRespostaIntegrador(r.Identificador % 999999 + 1, "AP", "Outra sessão",
                                              "<retorno>outra sessao</retorno>"));
        if (falha == "escrita-lenta") {
            const std::string destino = FPastaOutput + "/" + nome + ".xml";
            // An odd size puts the extra byte in the second half: 7 bytes are written as 3 and
            // then 4.
            const std::size_t metade = resposta.size() / 2;
            {
                // The inner block closes the stream, so the first half is in the file before the
                // wait begins.
                std::ofstream f(destino, std::ios::binary | std::ios::trunc);
                f.write(resposta.data(), static_cast<std::streamsize>(metade));
            }
            Dormir(std::atoi(argumento.c_str()));
            std::ofstream f(destino, std::ios::binary | std::ios::app);
            f.write(resposta.data() + metade, static_cast<std::streamsize>(resposta.size() - metade));
        } else if (falha == "ilegivel") {
            // The complete answer waits under ".tmp" while a folder holds its final name. The
            // folder must be removed before the rename, since a file cannot take the place of a
            // directory.
            const std::string destino = FPastaOutput + "/" + nome + ".xml";
            GravarTexto(FPastaOutput + "/" + nome + ".tmp", resposta);
            fs::create_directory(destino, ec);
            Dormir(std::atoi(argumento.c_str()));
            fs::remove(destino, ec);
            fs::rename(FPastaOutput + "/" + nome + ".tmp", destino);
        } else {
            Escrever(nome, resposta);
        }
    }
    return tomadas;
}
