#pragma once
// The main window's fiscal routines as the checkout core calls them
// (IServicosFiscais): the non-fiscal receipt, printouts under the company
// header and the daily report are built here and shown in the text preview;
// the CF-e SAT is issued by TEmissaoCFe (EmissaoCFe.h); the NFC-e and fiscal
// set-up routines still answer through the stand-ins of ServicosFiscais.h
// until their subsystems exist.
//
// Also MontarComCabecalho: the lines ImprimirComCabecalho shows.
//
// The preview comes from the factory given: the program's entry hands the
// preview window's, tests one that records the lines instead of showing a
// window.
//
// User-interface thread only.

#include <functional>
#include <memory>

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "ServicosFiscais.h"

struct TRConfiguracao;
class TContextoPrincipal;
class TEmissaoCFe;

// The company header, the title and the text, as ImprimirComCabecalho prints
// them: an empty line, the company name, "CNPJ: ... - IE: ...", the address
// (each centred in ColunasCondensado), an empty line, the centred title, an
// empty line, the condensed-print tag "<c>", the text and two lines of one
// blank.
QStringList MontarComCabecalho(const TRConfiguracao& configuracao, const QString& titulo,
                               const QString& texto);

class TServicosFiscais : public IServicosFiscais
{
  public:
    using TCriarPreview = std::function<std::unique_ptr<IFrmPDVPrint>()>;
    using TRelogio = std::function<QDateTime()>;

    // The context must outlive the object. Without a clock, the context's.
    explicit TServicosFiscais(TContextoPrincipal& contexto, TCriarPreview criarPreview = {},
                              TRelogio relogio = {});
    ~TServicosFiscais() override;

    void CriarPastasFiscais() override;
    void SetCertificado() override;
    void NFCePreparaImpressora() override;
    void ConfigurarIntegrador() override;
    void verificastatusfiscal() override;
    void ConfigurarSAT(int terminal) override;
    bool VerificarCertificado() override;
    bool EmitirNFCe() override;
    void GerarCFe(int codigoVenda, const TClienteRecord& consumidor) override;
    bool EnviarSAT(int codigoVenda, const TMostrarMensagem& mostrar) override;

    // Builds the receipt of the sale with that CODIGO and shows it in the
    // preview; returns when the preview closes.
    void CupomNaoFiscal(int aNumeroNota) override;
    void ImprimirComCabecalho(const QString& titulo, const QString& texto) override;
    QStringList RelatorioGerencial(const QString& tipo, const QDate& data) override;
    void CriarFrmInutilizar() override;

  private:
    QDateTime Agora() const;
    void Mostrar(const QStringList& linhas);

    TContextoPrincipal& FContexto;
    TCriarPreview FCriarPreview;
    TRelogio FRelogio;
    std::unique_ptr<IServicosFiscais> FPendentes;
    std::unique_ptr<TEmissaoCFe> FEmissaoCFe;
};
