/*
 * Checks how fiscal texts are laid out and handed to the print preview, without a screen or
 * printer. The MontarComCabecalho tests compare the returned lines directly. The fixture tests
 * give TServicosFiscais a factory for a recording preview, print through the service, then assert
 * on the struct that the recorder filled.
 */
#include "ServicosFiscaisPrincipal.h"

#include "Configuracao.h"
#include "ContextoPrincipal.h"
#include "FixtureFiscal.h"
#include "ServicosDispositivos.h"
#include "TestDatabases.h"

namespace
{

// The preview: keeps the dialect, port and lines instead of showing them.
struct PreviewGuardado {
    int modelo = -1;
    QString porta;
    QStringList linhas;
    int mostrado = 0;
};

// Ownership passes to the service through the factory's unique_ptr, so the results live in a
// struct outside the recorder, which must outlive it.
class PreviewGravador : public IFrmPDVPrint
{
  public:
    explicit PreviewGravador(PreviewGuardado& destino) : FDestino(destino) {}
    void SetModelo(int modelo) override { FDestino.modelo = modelo; }
    void SetPorta(const QString& porta) override { FDestino.porta = porta; }
    void Adicionar(const QString& texto) override
    {
        // Dropping \r first makes CRLF and LF texts split alike. Empty pieces are kept, so blank
        // lines count in the indexes asserted below.
        FDestino.linhas << QString(texto).remove(QLatin1Char('\r')).split('\n');
    }
    void ShowModal() override { ++FDestino.mostrado; }

  private:
    PreviewGuardado& FDestino;
};

TRConfiguracao Empresa(int colunas)
{
    TRConfiguracao c;
    c.ColunasCondensado = colunas;
    c.RazaoSocial = QStringLiteral("MERCADINHO EXEMPLO LTDA");
    c.CNPJ = QStringLiteral("11.222.333/0001-81");
    c.IE = QStringLiteral("111.111.111.111");
    c.Endereco = QStringLiteral("RUA A");
    c.Bairro = QStringLiteral("CENTRO");
    c.Cidade = QStringLiteral("SÃO PAULO");
    c.UF = QStringLiteral("SP");
    return c;
}

TEST(MontarComCabecalho, CabecalhoCentralizadoNasColunasCondensadas)
{
    const QStringList linhas =
        MontarComCabecalho(Empresa(64), QStringLiteral("ABERTURA"), QStringLiteral("Valor: 100,00\nFim"));
    // An odd leftover space goes to the right: the 23-character name in 64 columns gets 20 before
    // and 21 after. The body stays one element, its newline included.
    const QStringList esperado{
        "",
        "                    MERCADINHO EXEMPLO LTDA                     ",
        "         CNPJ: 11.222.333/0001-81 - IE: 111.111.111.111         ",
        "                RUA A - CENTRO - SÃO PAULO - SP                 ",
        "",
        "                            ABERTURA                            ",
        "",
        "<c>",
        "Valor: 100,00\nFim",
        " ",
        " ",
    };
    EXPECT_EQ(linhas, esperado);
}

TEST(MontarComCabecalho, TituloLongoCortadoNaLargura)
{
    // 73 characters against 64 columns: the cut drops the last six T's and FIM.
    const QString titulo = QString(70, QLatin1Char('T')) + QStringLiteral("FIM");
    EXPECT_EQ(MontarComCabecalho(Empresa(64), titulo, QString())[5], QString(64, QLatin1Char('T')));
}

class ServicosFiscaisPrincipalTest : public FixtureFiscal
{
  protected:
    void SetUp() override
    {
        FixtureFiscal::SetUp();
        servicos = std::make_unique<TServicosFiscais>(
            *ctx, [this] { return std::make_unique<PreviewGravador>(preview); });
    }
    // Declared before servicos, so it is destroyed after the service whose factory refers to it.
    PreviewGuardado preview;
    std::unique_ptr<TServicosFiscais> servicos;
};

TEST_F(ServicosFiscaisPrincipalTest, CupomNaoFiscalVaiAoPreviewComAImpressoraDoTerminal)
{
    // Set after SetUp built the service, so the port must be picked up when printing.
    ctx->Configuracao.PortaImpressora = QStringLiteral("/dev/usb/lp0");
    const int venda = NovaVenda({{"TOTAL_NF", 10.0}, {"VALORDINHEIRO", 10.0}});
    NovoItem(venda, 1, 1, 1, 10.0);
    servicos->CupomNaoFiscal(venda);
    EXPECT_EQ(preview.mostrado, 1);
    EXPECT_EQ(preview.modelo, int(TZURoPosPrinterModelo::ppEscPosEpson));
    EXPECT_EQ(preview.porta, QStringLiteral("/dev/usb/lp0"));
    // Matches a whole recorded line, so the column spacing counts too.
    EXPECT_TRUE(preview.linhas.contains(
        QStringLiteral("0001 1             ARROZ TIPO 1 5KG UN     1     10,00     10,00")));
}

TEST_F(ServicosFiscaisPrincipalTest, ImprimirComCabecalhoMostraCabecalhoETexto)
{
    servicos->ImprimirComCabecalho(QStringLiteral(">> RESUMO FINANCEIRO <<"),
                                   servicos->RelatorioGerencial(QStringLiteral("RESUMO"), QDate(2024, 5, 10))
                                       .join(QStringLiteral("\r\n")));
    // Stops here on a short print, before the fixed indexes and last() read past the list.
    ASSERT_GT(preview.linhas.size(), 10);
    EXPECT_EQ(preview.linhas[1].trimmed(), QStringLiteral("MERCADINHO EXEMPLO LTDA"));
    EXPECT_EQ(preview.linhas[5].trimmed(), QStringLiteral(">> RESUMO FINANCEIRO <<"));
    EXPECT_EQ(preview.linhas[7], QStringLiteral("<c>"));
    EXPECT_EQ(preview.linhas[8], QStringLiteral("RESUMO FINANCEIRO"));
    EXPECT_EQ(preview.linhas.last(), QStringLiteral(" "));
}

} // namespace
