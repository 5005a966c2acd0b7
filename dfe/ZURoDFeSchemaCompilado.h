#pragma once
// XSD schemas compiled once per process and shared by every validation.
//
// Compiling an NF-e schema (xmlSchemaParse of the file and the files it
// includes) costs several times what validating a document against it does.
// A compiled schema is kept under its file's name, size and modification
// time: a schema file changed since it was compiled is compiled again; the
// files it includes are not watched. A schema that fails to compile is not
// kept, so its error comes back on every call.
//
// Thread-safe: the table is guarded; a compiled schema is only read while
// documents are validated against it (each validation has a context of its
// own) and is freed when the last holder lets it go.

#include <memory>
#include <string>
#include <string_view>

#include <libxml/xmlschemas.h>

#include "ZURoDFeXmlAssinador.h"

namespace dfexml
{

// Why no compiled schema came back.
enum class TFalhaSchema {
    Nenhuma,
    Contexto, // no parser context for the file
    Invalido  // the file did not compile
};

// The compiled schema of the file, compiled now when it was not yet or when
// the file changed. Null on failure, with why in falha and the first libxml2
// error in erro.
std::shared_ptr<xmlSchema> SchemaCompilado(const std::string& arquivo, TFalhaSchema& falha, TErroXml& erro);

// How many times this process compiled a schema (for tests).
int SchemasCompilados();

// What checking a text against a compiled schema as it is read gave.
enum class TValidacaoXml {
    Valido,
    Invalido, // the first validation error in erro
    Ilegivel, // the text did not parse: the reading's error in erro, as LerXml gives it
    Indecisa  // only the document built can answer (see ValidarEmFluxo)
};

// Reads the UTF-8 text as LerXml does (no network; a DOCTYPE stops it with kMensagemDoctype) and
// validates it against the schema as it goes, without building the document: the parse feeds the
// validator through SAX. Indecisa when a value of an attribute named Id (in any letter case)
// appears twice, since xs:ID values are only checked for uniqueness against a built document, when
// a prefix has no namespace (the built document keeps the prefix in the element's name), or when
// no parser or validation context could be had (an empty text has none).
TValidacaoXml ValidarEmFluxo(std::string_view texto, xmlSchemaPtr schema, TErroXml& erro);

} // namespace dfexml
