/*
 * Checks how a cheque's magnetic band is split into fields, refused when malformed, and built from
 * fields or from its three blocks. One valid band serves as the reference: the failure cases alter
 * single characters of it, and the building tests must reproduce it exactly. Refused input has to
 * raise EZURoException with an exact message and leave the object empty. A run of generated fields
 * then confirms that built bands pass the class's own check digit validation.
 */
#include <gtest/gtest.h>

#include <string>

#include "ZURoCMC7.h"
#include "ZURoException.h"

namespace
{

// Bank 341, agency 1234, clearing 018, cheque 000015, type 5, account field
// 0012345678; check digits worked out by hand.
const std::string Banda = "<34112342<0180000155>200123456782:";

// Returns the refusal message, or an empty string when the band is accepted, so valid and invalid
// bands fit in one table. On refusal it also requires the fields to be blank.
std::string MensagemDe(const std::string& banda)
{
    TZURoCMC7 cmc7;
    try {
        cmc7.SetCMC7(banda);
    } catch (const EZURoException& e) {
        EXPECT_EQ(cmc7.CMC7(), "");
        EXPECT_EQ(cmc7.Banco(), "");
        return e.what();
    }
    return "";
}

// Positions count from 1, as in the error messages, so posicao1 must lie in 1 to the text's
// length. The text is taken by value, which leaves Banda unchanged.
std::string Trocar(std::string texto, std::size_t posicao1, char c)
{
    texto[posicao1 - 1] = c;
    return texto;
}

TEST(CMC7, SplitsAValidBand)
{
    TZURoCMC7 cmc7;
    // Blanks around the band are trimmed before its length is checked; the stored band has none.
    cmc7.SetCMC7("  " + Banda + " ");
    EXPECT_EQ(cmc7.CMC7(), Banda);
    EXPECT_EQ(cmc7.CMC7Bloco1(), "34112342");
    EXPECT_EQ(cmc7.CMC7Bloco2(), "0180000155");
    EXPECT_EQ(cmc7.CMC7Bloco3(), "200123456782");
    EXPECT_EQ(cmc7.Banco(), "341");
    EXPECT_EQ(cmc7.Agencia(), "1234");
    EXPECT_EQ(cmc7.DvCCT(), '2');
    EXPECT_EQ(cmc7.Comp(), "018");
    EXPECT_EQ(cmc7.Numero(), "000015");
    EXPECT_EQ(cmc7.Tipificacao(), '5');
    EXPECT_EQ(cmc7.DvBcoAg(), '2');
    EXPECT_EQ(cmc7.Conta(), "345678");
    EXPECT_EQ(cmc7.DvCMC7(), '2');
    EXPECT_EQ(cmc7.C1(), 3);
    EXPECT_EQ(cmc7.C2(), 1);
    EXPECT_EQ(cmc7.C3(), 9);
}

TEST(CMC7, BlankBandClears)
{
    TZURoCMC7 cmc7;
    cmc7.SetCMC7(Banda);
    // A blank band is no error: it resets the object, with a space for single-character fields and
    // 0 for numeric ones.
    cmc7.SetCMC7("   ");
    EXPECT_EQ(cmc7.CMC7(), "");
    EXPECT_EQ(cmc7.Conta(), "");
    EXPECT_EQ(cmc7.DvCCT(), ' ');
    EXPECT_EQ(cmc7.C1(), 0);
}

TEST(CMC7, RefusesMalformedBands)
{
    struct Case {
        const char* name;
        std::string banda;
        const char* msg;
    };
    // Positions 9, 22 and 33 hold the three check digits, so changing one digit there keeps the
    // format valid and fails only the arithmetic. The accented letter takes two bytes in UTF-8,
    // making that band 35 bytes long, yet the expected message names position 5 and not the
    // length.
    const Case cases[] = {
        {"Short", Banda.substr(0, 33), "Banda CMC7 deve ter 34 caracteres"},
        {"Long", Banda + "1", "Banda CMC7 deve ter 34 caracteres"},
        {"LetterAt5", Trocar(Banda, 5, 'A'), "Caracter da posição 5 da Banda deve ser numérico"},
        {"AccentAt5", Banda.substr(0, 4) + "Ç" + Banda.substr(5),
         "Caracter da posição 5 da Banda deve ser numérico"},
        {"HashAt1", Trocar(Banda, 1, '#'), "Caracter da posição 1 da Banda deve ser < ou ="},
        {"EndsWithX", Trocar(Banda, 34, 'X'), "Caracter da posição 34 da Banda deve ser : ou /"},
        {"WrongDvCCT", Trocar(Banda, 9, '3'), "CMC7 Inválido"},
        {"WrongDvBcoAg", Trocar(Banda, 22, '3'), "CMC7 Inválido"},
        {"WrongDvCMC7", Trocar(Banda, 33, '3'), "CMC7 Inválido"},
        {"Valid", Banda, ""},
        {"SecondTemplate", "=34112342=0180000155^200123456782/", ""},
        {"MixedDelimiters", "<34112342=0180000155>200123456782/", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MensagemDe(c.banda), c.msg) << c.name;
}

TEST(CMC7, AccountTailDependsOnTheBank)
{
    struct Case {
        const char* banco;
        const char* conta;
    };
    // The band stores ten account digits, but Conta returns only the tail the bank uses. From
    // 0012345678, bank 341 keeps the last six, 345678, while 104 keeps all ten.
    const Case cases[] = {
        {"341", "345678"},   {"104", "0012345678"}, {"237", "2345678"},
        {"001", "12345678"}, {"389", "012345678"},
    };
    for (const auto& c : cases) {
        TZURoCMC7 cmc7;
        cmc7.MontaCMC7(c.banco, "1234", "0012345678", "15", "18", "5");
        EXPECT_EQ(cmc7.Banco(), c.banco);
        EXPECT_EQ(cmc7.Conta(), c.conta) << c.banco;
    }
}

TEST(CMC7, BuildsFromFieldsAndBlocks)
{
    TZURoCMC7 cmc7;
    // Short fields are padded with zeros on the left: 15 becomes 000015, 18 becomes 018 and the
    // account grows to ten digits. Blanks around the bank are dropped.
    cmc7.MontaCMC7(" 341 ", "1234", "12345678", "15", "18", "5");
    EXPECT_EQ(cmc7.CMC7(), Banda);

    TZURoCMC7 blocos;
    blocos.MontaCMC7("34112342", "180000155", "200123456782");
    EXPECT_EQ(blocos.CMC7(), Banda);
    // The last digit of block 1 is wrong here. The failed call must also discard the band built
    // just before, so no old cheque data remains.
    EXPECT_THROW(blocos.MontaCMC7("34112343", "180000155", "200123456782"), EZURoException);
    EXPECT_EQ(blocos.CMC7(), "");
}

TEST(CMC7, BuiltBandsAlwaysPass)
{
    unsigned semente = 12345;
    // A fixed seed makes each run use the same fields. The unsigned product wraps without
    // undefined behaviour, and the shift picks higher bits because the low bits of such a
    // generator repeat quickly.
    const auto digitos = [&](int n) {
        std::string texto;
        for (int i = 0; i < n; ++i) {
            semente = semente * 1103515245u + 12345u;
            texto += static_cast<char>('0' + (semente >> 16) % 10);
        }
        return texto;
    };
    for (int i = 0; i < 200; ++i) {
        const std::string banco = digitos(3), agencia = digitos(4), conta = digitos(10), numero = digitos(6),
                          camara = digitos(3), tipo = std::to_string(5 + i % 5);
        TZURoCMC7 cmc7;
        ASSERT_NO_THROW(cmc7.MontaCMC7(banco, agencia, conta, numero, camara, tipo))
            << banco << agencia << conta;
        EXPECT_EQ(cmc7.Banco(), banco);
        EXPECT_EQ(cmc7.Numero(), numero);
        // Conta may be shortened according to the bank, so the full account is read from block 3,
        // skipping the check digit at its start.
        EXPECT_EQ(cmc7.CMC7Bloco3().substr(1, 10), conta);
    }
}

TEST(CMC7, RefusesBadFields)
{
    TZURoCMC7 cmc7;
    // Returns an empty string when nothing is thrown, so a field wrongly accepted shows up as a
    // message mismatch.
    const auto mensagem = [&](auto&& build) -> std::string {
        try {
            build();
        } catch (const EZURoException& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(mensagem([&] { cmc7.MontaCMC7("341", "1234", "1", "1", "18", "4"); }),
              "Campo Tipificação deve estar na faixa 5..9");
    EXPECT_EQ(mensagem([&] { cmc7.MontaCMC7("341", "1234", "1", "1", "18", "X"); }),
              "Campo Tipificação deve estar na faixa 5..9");
    // A field longer than its width would be cut into another number.
    EXPECT_EQ(mensagem([&] { cmc7.MontaCMC7("3410", "1234", "1", "1", "18", "5"); }),
              "Campo Banco deve ter no máximo 3 dígitos");
    EXPECT_EQ(mensagem([&] { cmc7.MontaCMC7("341", "1234", "12345678901", "1", "18", "5"); }),
              "Campo Conta deve ter no máximo 10 dígitos");
    EXPECT_EQ(mensagem([&] { cmc7.MontaCMC7("341123420", "180000155", "200123456782"); }),
              "Campo Bloco 1 deve ter no máximo 8 dígitos");
}

} // namespace
