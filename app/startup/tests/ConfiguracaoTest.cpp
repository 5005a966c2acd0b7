/*
 * Checks the card payment record and the list of card payments of a sale: clearing one record,
 * finding the card brand for a payment form, and emptying the list. The records come from a small
 * helper that fills just the two fields the lookup depends on. No database or window is involved.
 */
#include <gtest/gtest.h>

#include "Configuracao.h"

namespace
{

TCartaoPagamento Cartao(int bandeira, TfisFormaPagamento forma)
{
    TCartaoPagamento cartao;
    cartao.IDBandeiraCartao = bandeira;
    cartao.FormaPagamento = forma;
    return cartao;
}

TEST(TCartaoPagamento, LimparCamposVoltaAoEstadoVazio)
{
    // Each field checked below first gets a non-empty value, so a field that LimparCampos skipped
    // would fail the test.
    TCartaoPagamento cartao = Cartao(3, TfisFormaPagamento::fpCartaoCredito);
    cartao.IDVenda = 10;
    cartao.Data = QDateTime::currentDateTime();
    cartao.Hora = QTime::currentTime();
    cartao.BandeiraCartao = TfisBandeiraCartao::bcVisa;
    cartao.ValorTransacao = Money(25);
    cartao.DebitoCredito = QStringLiteral("CREDITO");
    cartao.LimparCampos();
    EXPECT_EQ(cartao.IDVenda, 0);
    EXPECT_EQ(cartao.IDBandeiraCartao, 0);
    EXPECT_FALSE(cartao.Data.isValid());
    EXPECT_FALSE(cartao.Hora.isValid());
    EXPECT_EQ(cartao.BandeiraCartao, TfisBandeiraCartao::bcOutros);
    EXPECT_EQ(cartao.FormaPagamento, TfisFormaPagamento::fpOutro);
    EXPECT_TRUE(cartao.ValorTransacao.IsZero());
    EXPECT_TRUE(cartao.DebitoCredito.isEmpty());
}

TEST(CartoesVenda, BandeiraDaFormaTomaAPrimeiraEntrada)
{
    const TCartoesVenda cartoes = {Cartao(1, TfisFormaPagamento::fpCartaoDebito),
                                   Cartao(2, TfisFormaPagamento::fpCartaoCredito),
                                   Cartao(3, TfisFormaPagamento::fpCartaoCredito)};
    // Two entries are credit cards, with brands 2 and 3; the earlier one wins, so list order
    // matters.
    EXPECT_EQ(BandeiraDaForma(cartoes, TfisFormaPagamento::fpCartaoCredito), 2);
    EXPECT_EQ(BandeiraDaForma(cartoes, TfisFormaPagamento::fpCartaoDebito), 1);
    // A form without an entry gives 0, as does an empty list.
    EXPECT_EQ(BandeiraDaForma(cartoes, TfisFormaPagamento::fpDinheiro), 0);
    EXPECT_EQ(BandeiraDaForma({}, TfisFormaPagamento::fpCartaoCredito), 0);
}

TEST(CartoesVenda, LimparCartoesEsvaziaALista)
{
    TCartoesVenda cartoes = {Cartao(1, TfisFormaPagamento::fpCartaoDebito)};
    LimparCartoes(cartoes);
    EXPECT_TRUE(cartoes.empty());
}

} // namespace
