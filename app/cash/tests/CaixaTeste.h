#pragma once
// Helpers of the cash-session tests: fiscal services that record what is
// printed and which summary was asked, and one terminal of the shop (its
// context with a pinned clock, and its cash logic) on a test database.

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "Configuracao.h"
#include "ContextoPrincipal.h"
#include "MovimentacaoCaixa.h"
#include "ServicosFiscais.h"
#include "ServicosNFe.h"

namespace caixateste
{

inline const QDateTime kAgora(QDate(2024, 5, 6), QTime(14, 30, 15));

class ServicosFiscaisGravados : public TServicosFiscaisNaoImplementado
{
  public:
    using TServicosFiscaisNaoImplementado::TServicosFiscaisNaoImplementado;
    struct Impressao {
        QString titulo;
        QString texto;
    };
    void ImprimirComCabecalho(const QString& titulo, const QString& texto) override
    {
        impressos.push_back({titulo, texto});
    }
    QStringList RelatorioGerencial(const QString& tipo, const QDate& data) override
    {
        relatorios.push_back({tipo, data});
        if (relatorio)
            return relatorio(tipo, data);
        return {QStringLiteral("RESUMO FINANCEIRO"), QStringLiteral("linha 2")};
    }
    // When set, makes the summary's lines.
    std::function<QStringList(const QString&, const QDate&)> relatorio;
    std::vector<Impressao> impressos;
    std::vector<std::pair<QString, QDate>> relatorios;
};

// One terminal: receipt roll of 64 condensed columns, not the "PDV" format; its clock reads
// `agora` (kAgora unless a test moves it).
struct Terminal {
    Terminal(TConexoes& conexoes, int numero) : contexto(conexoes, [this] { return agora; })
    {
        auto servicos = std::make_unique<ServicosFiscaisGravados>(*contexto.ZURoNFe1);
        fiscais = servicos.get();
        contexto.ServicosFiscais = std::move(servicos);
        contexto.Configuracao.TerminalPDV = numero;
        contexto.Configuracao.ColunasCondensado = 64;
        acoes.EncerrarVenda = [this](bool paraPedido) { encerrou.push_back(paraPedido); };
        acoes.Identificadores = [this] { ++identificadores; };
        acoes.AbrirGaveta = [this] { ++gavetas; };
        caixa = std::make_unique<TCaixaPDV>(contexto, acoes);
    }
    TOperadorCaixa Operador(int id) { return caixa->BuscarOperador(id); }
    // Opens the session by the operator (demo operator 1 "CAIXA01", password "1").
    void Abrir(const char* valor, int id = 1, const char* senha = "1")
    {
        caixa->ConfirmarAbreFecha("ABRIR", "ABERTURA DE CAIXA",
                                  {QString::number(id), Operador(id).USERNAME, senha, valor}, Operador(id));
    }
    // Closes it by the terminal's operator.
    void Fechar(const char* senha = "1")
    {
        const TRConfiguracao& c = contexto.Configuracao;
        caixa->ConfirmarAbreFecha("FECHAR", "FECHAMENTO DE CAIXA",
                                  {QString::number(c.Operador), c.OperadorNome, senha, ""},
                                  Operador(c.Operador));
    }
    // What the cash-in and cash-out windows carry for the terminal's operator.
    TDigitadoCaixa DoOperador(const char* senha, const char* valor)
    {
        const TRConfiguracao& c = contexto.Configuracao;
        return {QString::number(c.Operador), c.OperadorNome, senha, valor};
    }

    QDateTime agora = kAgora;
    TContextoPrincipal contexto;
    ServicosFiscaisGravados* fiscais = nullptr;
    TAcoesPrincipal acoes;
    std::unique_ptr<TCaixaPDV> caixa;
    std::vector<bool> encerrou;
    int identificadores = 0;
    int gavetas = 0;
};

} // namespace caixateste
