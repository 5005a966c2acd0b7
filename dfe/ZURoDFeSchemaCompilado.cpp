/*
 * Keeps compiled XSD schemas in a process-wide table and checks documents against them while they
 * are being parsed. SchemaCompilado looks a path up by the file's size and modification time and
 * compiles only on a miss. ValidarEmFluxo plugs a libxml2 validator into the parser's SAX events,
 * with two small handlers beneath it that record a DOCTYPE and repeated Id values in a TFluxo.
 * Coletar serves both halves by keeping the first error reported.
 */
#include "ZURoDFeSchemaCompilado.h"

#include <atomic>
#include <climits>
#include <map>
#include <mutex>
#include <strings.h>
#include <unordered_set>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <sys/stat.h>

#include "fisEntrada.h"

namespace dfexml
{

namespace
{

struct TEntrada {
    // A size of -1 means stat failed; SchemaCompilado then skips the table both when looking up
    // and when storing.
    long long tamanho = -1;
    long long segundos = 0;
    long long nanos = 0;
    std::shared_ptr<xmlSchema> schema;

    bool Igual(const TEntrada& outra) const
    {
        // The nanoseconds tell apart two writes of equal size within one second, where the file
        // system records them.
        return tamanho == outra.tamanho && segundos == outra.segundos && nanos == outra.nanos;
    }
};

// Guards GSchemas only. GCompilados is atomic because Compilar raises it without holding this
// lock.
std::mutex GTrava;
std::map<std::string, TEntrada> GSchemas;
std::atomic<int> GCompilados{0};

// The first error of the schema's compilation.
void Coletar(void* dados, xmlErrorPtr erro)
{
    auto* e = static_cast<TErroXml*>(dados);
    // Later errors are usually consequences of the first, so a target that is already filled stays
    // as it is.
    if (e->Vazio() && erro) {
        e->Codigo = erro->code;
        e->Linha = erro->line;
        // libxml2 reports the column of a parser error in int2.
        e->Coluna = erro->int2;
        e->Mensagem = erro->message ? erro->message : "";
        while (!e->Mensagem.empty() && (e->Mensagem.back() == '\n' || e->Mensagem.back() == '\r'))
            e->Mensagem.pop_back();
    }
}

// Size and modification time of the file; size -1 when it cannot be read.
TEntrada Estado(const std::string& arquivo)
{
    TEntrada e;
    struct stat st {
    };
    if (::stat(arquivo.c_str(), &st) == 0) {
        e.tamanho = static_cast<long long>(st.st_size);
        e.segundos = static_cast<long long>(st.st_mtim.tv_sec);
        e.nanos = static_cast<long long>(st.st_mtim.tv_nsec);
    }
    return e;
}

std::shared_ptr<xmlSchema> Compilar(const std::string& arquivo, TFalhaSchema& falha, TErroXml& erro)
{
    xmlSchemaParserCtxtPtr pctx = xmlSchemaNewParserCtxt(arquivo.c_str());
    if (!pctx) {
        falha = TFalhaSchema::Contexto;
        // The error callback is not installed yet at this point, so the error comes from
        // UltimoErro instead of Coletar.
        erro = UltimoErro();
        return nullptr;
    }
    xmlSchemaSetParserStructuredErrors(pctx, Coletar, &erro);
    xmlSchemaPtr schema = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    // Counts failed compilations too, but not a failure to get the parser context.
    ++GCompilados;
    if (!schema) {
        falha = TFalhaSchema::Invalido;
        return nullptr;
    }
    // With xmlSchemaFree as deleter, replacing a table entry does not pull the schema from under a
    // validation whose caller still holds the pointer.
    return std::shared_ptr<xmlSchema>(schema, xmlSchemaFree);
}

// What the parse hands to the code below the validator.
struct TFluxo {
    xmlParserCtxtPtr ctxt = nullptr;
    bool doctype = false;
    std::unordered_set<std::string> ids;
    bool idRepetido = false;
};

// "<!DOCTYPE": the parse stops there, before the internal subset's declarations are read.
void FluxoDoctype(void* dados, const xmlChar*, const xmlChar*, const xmlChar*)
{
    auto* f = static_cast<TFluxo*>(dados);
    f->doctype = true;
    // Stopping needs the parser context, which is why TFluxo carries it beside the results.
    xmlStopParser(f->ctxt);
}

// Keeps the values of the attributes named Id (blanks at both ends aside, as xs:ID compares them).
void FluxoElemento(void* dados, const xmlChar*, const xmlChar*, const xmlChar*, int, const xmlChar**,
                   int nAtributos, int, const xmlChar** atributos)
{
    auto* f = static_cast<TFluxo*>(dados);
    for (int i = 0; i < nAtributos; ++i) {
        // SAX2 passes five pointers per attribute: local name, prefix, namespace URI, start of
        // value and end of value. The value has no terminating zero, so its length is a[4] - a[3].
        const xmlChar* const* a = atributos + 5 * i;
        if (strcasecmp(reinterpret_cast<const char*>(a[0]), "id") != 0)
            continue;
        std::string_view valor(reinterpret_cast<const char*>(a[3]), static_cast<size_t>(a[4] - a[3]));
        while (!valor.empty() && (valor.front() == ' ' || valor.front() == '\t' || valor.front() == '\n' ||
                                  valor.front() == '\r'))
            valor.remove_prefix(1);
        while (!valor.empty() &&
               (valor.back() == ' ' || valor.back() == '\t' || valor.back() == '\n' || valor.back() == '\r'))
            valor.remove_suffix(1);
        // The insertion fails when the value is already there: " A1" and "A1" count as a
        // repetition because the blanks were cut first.
        if (!f->ids.emplace(valor).second)
            f->idRepetido = true;
    }
}

} // namespace

std::shared_ptr<xmlSchema> SchemaCompilado(const std::string& arquivo, TFalhaSchema& falha, TErroXml& erro)
{
    InitLibXml2();
    falha = TFalhaSchema::Nenhuma;
    erro = {};
    // The file's state is taken before compiling. If the file changes meanwhile, the entry carries
    // the old state and the next call compiles again.
    TEntrada atual = Estado(arquivo);
    if (atual.tamanho >= 0) {
        std::lock_guard<std::mutex> trava(GTrava);
        const auto it = GSchemas.find(arquivo);
        if (it != GSchemas.end() && it->second.Igual(atual))
            return it->second.schema;
    }
    // Compiled outside the lock: other schemas stay at hand meanwhile. Two threads that miss the
    // same file at once both compile it; the last one's is kept.
    atual.schema = Compilar(arquivo, falha, erro);
    if (!atual.schema || atual.tamanho < 0)
        return atual.schema;
    std::lock_guard<std::mutex> trava(GTrava);
    GSchemas[arquivo] = atual;
    return atual.schema;
}

int SchemasCompilados()
{
    return GCompilados.load();
}

TValidacaoXml ValidarEmFluxo(std::string_view texto, xmlSchemaPtr schema, TErroXml& erro)
{
    InitLibXml2();
    erro = {};
    // The parser takes the length as an int, so a larger size would not survive the cast below.
    if (texto.size() > static_cast<size_t>(INT_MAX)) {
        erro = TErroXml{XML_ERR_NO_MEMORY, 0, 0, "Documento XML grande demais"};
        return TValidacaoXml::Ilegivel;
    }
    xmlSchemaValidCtxtPtr vctx = xmlSchemaNewValidCtxt(schema);
    if (!vctx)
        return TValidacaoXml::Indecisa;
    xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(texto.data(), static_cast<int>(texto.size()));
    if (!ctxt) {
        xmlSchemaFreeValidCtxt(vctx);
        return TValidacaoXml::Indecisa;
    }
    xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    // Below the validator nothing is built: only the DOCTYPE refusal and the Id values.
    TFluxo fluxo;
    fluxo.ctxt = ctxt;
    xmlSAXHandler nada{};
    // xmlSchemaSAXPlug refuses a handler block without this mark, and the parser calls
    // startElementNs only when it is set.
    nada.initialized = XML_SAX2_MAGIC;
    nada.internalSubset = FluxoDoctype;
    nada.startElementNs = FluxoElemento;
    xmlSAXHandlerPtr saxDoContexto = ctxt->sax;
    // The handlers go in before the plug, which takes over these two pointers and forwards events
    // to what it finds there.
    ctxt->sax = &nada;
    ctxt->userData = &fluxo;

    // Kept apart from erro because a text that turns out malformed may have raised validation
    // errors first.
    TErroXml erroValidacao;
    xmlSchemaSetValidStructuredErrors(vctx, Coletar, &erroValidacao);
    xmlSchemaSAXPlugPtr plug = xmlSchemaSAXPlug(vctx, &ctxt->sax, &ctxt->userData);
    TValidacaoXml r = TValidacaoXml::Indecisa;
    if (plug) {
        xmlParseDocument(ctxt);
        const bool valido = xmlSchemaIsValid(vctx) == 1;
        xmlSchemaSAXUnplug(plug);
        // Reading failures are judged before the schema's verdict, since a text read only in part
        // says nothing about validity.
        if (fluxo.doctype) {
            erro = TErroXml{XML_ERR_USER_STOP, 0, 0, kMensagemDoctype};
            r = TValidacaoXml::Ilegivel;
        } else if (!ctxt->wellFormed) {
            Coletar(&erro, xmlCtxtGetLastError(ctxt));
            r = TValidacaoXml::Ilegivel;
        } else if (fluxo.idRepetido || !ctxt->nsWellFormed) {
            // A prefix without a namespace: the built document names the element with its prefix.
            r = TValidacaoXml::Indecisa;
        } else if (valido) {
            r = TValidacaoXml::Valido;
        } else {
            erro = erroValidacao;
            r = TValidacaoXml::Invalido;
        }
    }
    // The parser context frees the handler block it points to, and nada lives on the stack, so the
    // original block must be back before the context is freed.
    ctxt->sax = saxDoContexto;
    ctxt->userData = ctxt;
    xmlFreeParserCtxt(ctxt);
    xmlSchemaFreeValidCtxt(vctx);
    return r;
}

} // namespace dfexml
