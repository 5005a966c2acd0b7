// The MF-e integrator's answers: the header every answer carries (TIntegradorResposta) and the four
// payment replies, on any text chosen by the first byte. Reading the same text twice reads the same.
#include "ConvertError.h"
#include "Fuzz.h"
#include "ZURoIntegradorResposta.h"
#include "fisVFPe.h"

namespace
{
// Reads one text with two readers, the header alone and a whole payment answer, and checks that
// both find the same identifier and that a second pass repeats the first. This template flattens
// an answer into one comparable string and hands the identifier back separately.
template <class T> std::string Ler(const std::string& xml, int& id)
{
    T r;
    r.SetXML(xml);
    id = r.IntegradorResposta.Identificador;
    return r.Retorno + "|" + r.IntegradorResposta.Codigo + "|" + r.IntegradorResposta.Valor;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    fuzz::Entrada e(dados, tamanho);
    const unsigned qual = e.Byte() % 4;
    const std::string xml(e.Resto());
    TIntegradorResposta cabecalho;
    // Stands outside the try, so an exception raised here is not turned into "erro" but escapes as
    // a finding.
    cabecalho.LerResposta(xml);
    for (int vez = 0; vez < 2; ++vez) {
        // Static to outlive one pass; pass 0 overwrites it before pass 1 compares, so no text from
        // an earlier input is used.
        static std::string primeira;
        int id = 0;
        std::string lido;
        try {
            switch (qual) {
            case 0:
                lido = Ler<TRespostaPagamento>(xml, id);
                break;
            case 1:
                lido = Ler<TRespostaStatusPagamento>(xml, id);
                break;
            case 2:
                lido = Ler<TRespostaVerificarStatusValidador>(xml, id);
                break;
            // Built apart from the template because its result is IdRespostaFiscal instead of
            // Retorno.
            default: {
                TRetornoRespostaFiscal r;
                r.SetXML(xml);
                id = r.IntegradorResposta.Identificador;
                lido = r.IdRespostaFiscal + "|" + r.IntegradorResposta.Codigo;
            }
            }
        } catch (const EZURoException&) {
            // A refusal becomes a result too, so both passes must refuse alike; id may still be 0
            // then, hence the identifier check is skipped.
            lido = "erro";
        }
        if (lido != "erro")
            PDV_FUZZ_CHECK(id == cabecalho.Identificador,
                           "o cabeçalho lido só difere do lido com a resposta");
        if (vez == 0)
            primeira = lido;
        else
            PDV_FUZZ_CHECK(lido == primeira, "duas leituras do mesmo texto diferem");
    }
    return 0;
}
