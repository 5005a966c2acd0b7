// The value of an item as its fiscal document carries it: the exact product of
// quantity and unit price to cents, NBR 5891 (an exact half to the even cent),
// or, for fuel on a CF-e, truncated from the three-decimal price the CF-e
// writes; the discount and the surcharge to cents. The price is shown at the
// decimals it is sold at: two, three for a fuel price such as 5,799.

#include <gtest/gtest.h>

#include "ValorItem.h"

namespace
{

Money M(const char* texto)
{
    return Money::Parse(texto);
}

TEST(ValorItem, ProdutoDoItemNoDocumento)
{
    const struct {
        const char* nome;
        const char* quantidade;
        const char* preco;
        const char* desconto;
        int cfop;
        bool cfe;
        const char* produto;
        const char* liquido;
        const char* mostrado = nullptr; // the price written and shown (TextoPreco); nullptr: "preco"
    } casos[] = {
        {"pesado, meio centavo sobe ao par", "1,250", "39,90", "0", 5102, false, "49,88", "49,88"},
        {"pesado, meio centavo fica no par", "0,750", "39,90", "0", 5102, false, "29,92", "29,92"},
        {"pesado no CF-e arredonda igual", "1,250", "39,90", "0", 5102, true, "49,88", "49,88"},
        {"desconto sobre o valor arredondado", "1,250", "39,90", "4,99", 5102, false, "49,88", "44,89"},
        {"acima do meio sobe", "0,3333", "3,0003", "0", 5102, false, "1,00", "1,00"},
        {"meio exato na oitava casa", "0,0001", "50", "0", 5102, false, "0,00", "0,00", "50,00"},
        {"meio exato ímpar", "0,0003", "50", "0", 5102, false, "0,02", "0,02", "50,00"},
        {"combustível na NFC-e arredonda", "10,355", "5,799", "0", 5656, false, "60,05", "60,05"},
        {"combustível no CF-e trunca", "10,355", "5,799", "0", 5656, true, "60,04", "60,04", "5,799"},
        {"combustível interestadual no CF-e", "10,355", "5,799", "0", 6656, true, "60,04", "60,04"},
        {"combustível de duas casas mostra duas", "2", "5,790", "0", 5656, true, "11,58", "11,58", "5,79"},
        {"CF-e usa o preço com duas casas", "3", "2,3456", "0", 5102, true, "7,05", "7,05", "2,35"},
        {"NFC-e usa o preço guardado", "3", "2,3456", "0", 5102, false, "7,04", "7,04", "2,3456"},
        {"desconto guardado com mais casas", "1", "10", "1,005", 5102, false, "10,00", "9,00", "10,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TValorItemDocumento v =
            ValorItemDocumento(M(c.quantidade), M(c.preco), M(c.desconto), c.cfop, c.cfe);
        EXPECT_EQ(v.Produto, M(c.produto));
        EXPECT_EQ(v.Liquido(), M(c.liquido));
        EXPECT_EQ(TextoPreco(v.Preco), c.mostrado ? c.mostrado : c.preco);
    }
    // The database's floating point gives the same figure.
    EXPECT_EQ(ValorItemDocumento(1.25, 39.9, 0.0, 5102, false).Produto, M("49,88"));
}

TEST(ValorItem, TruncamentoEAcrescimo)
{
    EXPECT_EQ(ValorProdutoItem(M("1,250"), M("39,90"), TRegraValorItem::Truncamento), M("49,87"));
    EXPECT_EQ(ValorProdutoItem(M("-1,250"), M("39,90"), TRegraValorItem::Arredondamento), M("-49,88"));
    EXPECT_EQ(AcrescimoDocumento(M("1,005")), M("1,00"));
    EXPECT_EQ(AcrescimoDocumento(M("1,015")), M("1,02"));
    EXPECT_EQ(AcrescimoDocumento(M("-2")), Money());
}

} // namespace
