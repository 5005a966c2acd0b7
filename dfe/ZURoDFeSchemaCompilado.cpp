#include "ZURoDFeSchemaCompilado.h"

#include <atomic>
#include <map>
#include <mutex>

#include <sys/stat.h>

namespace dfexml
{

namespace
{

struct TEntrada {
    long long tamanho = -1;
    long long segundos = 0;
    long long nanos = 0;
    std::shared_ptr<xmlSchema> schema;

    bool Igual(const TEntrada& outra) const
    {
        return tamanho == outra.tamanho && segundos == outra.segundos && nanos == outra.nanos;
    }
};

std::mutex GTrava;
std::map<std::string, TEntrada> GSchemas;
std::atomic<int> GCompilados{0};

// The first error of the schema's compilation.
void Coletar(void* dados, xmlErrorPtr erro)
{
    auto* e = static_cast<TErroXml*>(dados);
    if (e->Vazio() && erro) {
        e->Codigo = erro->code;
        e->Linha = erro->line;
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
        erro = UltimoErro();
        return nullptr;
    }
    xmlSchemaSetParserStructuredErrors(pctx, Coletar, &erro);
    xmlSchemaPtr schema = xmlSchemaParse(pctx);
    xmlSchemaFreeParserCtxt(pctx);
    ++GCompilados;
    if (!schema) {
        falha = TFalhaSchema::Invalido;
        return nullptr;
    }
    return std::shared_ptr<xmlSchema>(schema, xmlSchemaFree);
}

} // namespace

std::shared_ptr<xmlSchema> SchemaCompilado(const std::string& arquivo, TFalhaSchema& falha, TErroXml& erro)
{
    InitLibXml2();
    falha = TFalhaSchema::Nenhuma;
    erro = {};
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

} // namespace dfexml
