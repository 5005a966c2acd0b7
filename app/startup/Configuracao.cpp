/*
 * Resets one card payment, empties the sale's payment list, and finds the card brand used with a
 * given payment form.
 */
#include "Configuracao.h"

void TCartaoPagamento::LimparCampos()
{
    *this = TCartaoPagamento{};
}

void LimparCartoes(TCartoesVenda& cartoes)
{
    cartoes.clear();
}

int BandeiraDaForma(const TCartoesVenda& cartoes, TfisFormaPagamento forma)
{
    // With two cards of the same form, the earlier one in the list decides the brand.
    for (const TCartaoPagamento& cartao : cartoes) {
        if (cartao.FormaPagamento == forma)
            return cartao.IDBandeiraCartao;
    }
    return 0;
}
