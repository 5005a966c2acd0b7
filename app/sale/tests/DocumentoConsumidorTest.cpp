/*
 * Runs typed consumer documents through ValidarDocumentoConsumidor and checks the verdict, the
 * number, the message and the window title together. Each table row becomes one test. Input
 * without a document is valid and yields an empty number, while a refused number is still returned
 * beside its message.
 */
#include "DocumentoConsumidor.h"

#include <gtest/gtest.h>

namespace
{

struct CasoDocumento {
    const char* nome;
    const char* texto;
    bool valido;
    const char* documento;
    const char* mensagem;
    const char* titulo;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const CasoDocumento& c, std::ostream* os)
{
    *os << c.nome;
}
class Documento : public ::testing::TestWithParam<CasoDocumento>
{
};
TEST_P(Documento, CpfCnpjOuNenhum)
{
    const CasoDocumento& c = GetParam();
    const TDocumentoConsumidor d = ValidarDocumentoConsumidor(c.texto);
    EXPECT_EQ(d.Valido, c.valido);
    // toStdString gives UTF-8, so accented messages compare by content with the literals.
    EXPECT_EQ(d.Documento.toStdString(), c.documento);
    EXPECT_EQ(d.Mensagem.toStdString(), c.mensagem);
    EXPECT_EQ(d.Titulo.toStdString(), c.titulo);
}
// Length picks the rule: 11 digits are checked as CPF, 14 as CNPJ, and 10 fit neither. Zeros alone
// count as no document, so eleven of them give an empty number instead of a CPF error.
INSTANTIATE_TEST_SUITE_P(
    DocumentoConsumidor, Documento,
    ::testing::Values(CasoDocumento{"Vazio", "", true, "", "", ""},
                      CasoDocumento{"Zeros", " 000 ", true, "", "", ""},
                      CasoDocumento{"OnzeZerosNaoEstouram", "00000000000", true, "", "", ""},
                      CasoDocumento{"CpfValido", "52998224725", true, "52998224725", "", ""},
                      CasoDocumento{"CpfInvalido", "52998224724", false, "52998224724", "CPF inválido.",
                                    "Informar CPF."},
                      CasoDocumento{"CnpjValido", "11222333000181", true, "11222333000181", "", ""},
                      CasoDocumento{"CnpjInvalido", "11222333000182", false, "11222333000182",
                                    "CNPJ inválido.", "Informar CNPJ."},
                      CasoDocumento{"DezDigitos", "1234567890", false, "1234567890",
                                    "Documento informado não é CPF ou CNPJ.", "Informar Documento."}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
