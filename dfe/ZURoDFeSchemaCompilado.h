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

} // namespace dfexml
