/*
 * Carries the checkout's fiscal calls to the code that does the work and shows text printouts in
 * the preview. The receipt and the header printout build their lines first and pass them through
 * Mostrar, while the daily report hands its lines back to the caller. An NFC-e issue prepares the
 * component and then runs a short-lived TEmissorNFCe; the CF-e routines check the SAT set-up and
 * use the TEmissaoCFe kept as long as this object. They share the context's configuration and the
 * clock picked by Agora.
 */
#include "ServicosFiscaisPrincipal.h"

#include "AppFuncoes.h"
#include "Configuracao.h"
#include "ContextoPrincipal.h"
#include "CupomNaoFiscal.h"
#include "EmissorNFCe.h"
#include "EmissaoCFe.h"
#include "ImpressoraTexto.h"
#include "RelatorioGerencial.h"
#include "ServicosNFe.h"
#include "TextoRelatorio.h"
#include "ZURoNFe.h"
#include "nfeConfiguracoes.h"

// The title is centred like the header, but texto goes in as one entry, so its line breaks and
// widths are the caller's affair.
QStringList MontarComCabecalho(const TRConfiguracao& configuracao, const QString& titulo,
                               const QString& texto)
{
    const int W = configuracao.ColunasCondensado;
    auto C = [W](const QString& s) { return textorelatorio::Centralizar(s, W); };
    // The company's fields are data: made printer-safe (the "<c>" line is the
    // one tag of this printout).
    return {QString(),
            C(SemTagsImpressora(configuracao.RazaoSocial)),
            C(SemTagsImpressora(QStringLiteral("CNPJ: ") + configuracao.CNPJ + QStringLiteral(" - IE: ") +
                                configuracao.IE)),
            C(SemTagsImpressora(configuracao.Endereco + QStringLiteral(" - ") + configuracao.Bairro +
                                QStringLiteral(" - ") + configuracao.Cidade + QStringLiteral(" - ") +
                                configuracao.UF)),
            QString(),
            C(titulo),
            QString(),
            QStringLiteral("<c>"),
            texto,
            QStringLiteral(" "),
            QStringLiteral(" ")};
}

TServicosFiscais::TServicosFiscais(TContextoPrincipal& contexto, TCriarPreview criarPreview, TRelogio relogio,
                                   TTelaFiscal tela)
    : FContexto(contexto), FCriarPreview(std::move(criarPreview)), FRelogio(std::move(relogio)),
      FTela(std::move(tela)),
      FPendentes(std::make_unique<TServicosFiscaisNaoImplementado>(*contexto.ZURoNFe1)),
      FEmissaoCFe(std::make_unique<TEmissaoCFe>(contexto)), FEu(std::make_shared<TServicosFiscais*>(this))
{
    // FEu already points here when the body runs, which LigarEventos needs because the handlers it
    // wires hold that pointer.
    AplicarProjeto();
    LigarEventos();
}

TServicosFiscais::~TServicosFiscais()
{
    *FEu = nullptr;
}

QDateTime TServicosFiscais::Agora() const
{
    return FRelogio ? FRelogio() : FContexto.Agora();
}

void TServicosFiscais::Mostrar(const QStringList& linhas)
{
    ImprimirTexto(FContexto.Configuracao, linhas, FCriarPreview);
}

void TServicosFiscais::CriarPastasFiscais()
{
    FPendentes->CriarPastasFiscais();
}
bool TServicosFiscais::EmitirNFCe(int codigoVenda, const TConsumidorNFCe& consumidor)
{
    if (!FContexto.FTipoVendaFiscal || FContexto.FNaturezaFiscal != QLatin1String("NFCE"))
        return false;
    // Must come before the emitter is made: a set-up problem is raised here, while the sale has no
    // number yet.
    PrepararNFCe();
    nfe::TZURoNFe* componente = NFe();
    if (!componente)
        return FPendentes->EmitirNFCe(codigoVenda, consumidor);
    // Set after PrepararNFCe, whose set-up puts its own wait on the component and would replace
    // this one. Zero keeps the set-up's.
    if (FEsperaNFCe > 0)
        componente->Configuracoes().WebServices().SetTimeOut(FEsperaNFCe);
    TEmissorNFCe emissor(
        FContexto, *componente,
        [this](const QString& texto, const QString& titulo, bool erro) { Mensagem(texto, titulo, erro); },
        [this] { return Agora(); });
    emissor.DefinirPergunta(FTela.Perguntar);
    return emissor.EmitirNFCe(codigoVenda, consumidor);
}
void TServicosFiscais::GerarCFe(int codigoVenda, const TClienteRecord& consumidor)
{
    // Throws when the SAT set-up has a recorded problem, so the CF-e is not begun.
    ExigirSAT();
    FEmissaoCFe->GerarCFe(codigoVenda, consumidor);
}
bool TServicosFiscais::EnviarSAT(int codigoVenda, const TMostrarMensagem& mostrar)
{
    ExigirSAT();
    return FEmissaoCFe->EnviarSAT(codigoVenda, mostrar);
}
void TServicosFiscais::CriarFrmInutilizar()
{
    // The voiding window (TFrmInutilizar) is made on demand by the
    // issued-documents window, never kept for the run: nothing to create.
    FPendentes->CriarFrmInutilizar();
}

void TServicosFiscais::CupomNaoFiscal(int aNumeroNota)
{
    const TCupomNaoFiscal cupom(FContexto.ConexaoPrincipal(), FContexto.Configuracao,
                                [this] { return Agora(); });
    Mostrar(cupom.Linhas(aNumeroNota));
}

void TServicosFiscais::ImprimirComCabecalho(const QString& titulo, const QString& texto)
{
    Mostrar(MontarComCabecalho(FContexto.Configuracao, titulo, texto));
}

QStringList TServicosFiscais::RelatorioGerencial(const QString& tipo, const QDate& data)
{
    const TRelatorioGerencial relatorio(FContexto.ConexaoPrincipal(), FContexto.Configuracao,
                                        [this] { return Agora(); });
    return relatorio.Linhas(tipo, data);
}
