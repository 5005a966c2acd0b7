#pragma once
// TZURoNFeDANFCeFortesFr: the report form of the DANFCe, made for one print by
// TZURoNFeDANFCeFortes: two band reports and the handlers that fill them from the document and the
// receipt's options as they print.
//
// rlVenda, the sale, bands in print order:
//   rlbsCabecalho (one record): rlbDadosCliche (logo panel pLogo/imgLogo and issuer panel pCliche:
//     lNomeFantasia, lRazaoSocial, lEndereco), rlbMsgDANFe, rlbMsgContingencia, rlbLegenda;
//   rlsbDetItem (one record per item): rlbDetItem (mLinhaItem, mLinhaTotalItem, lTotalItem),
//     rlbDescItem, rlbFreteItem, rlbOutroItem; summary rlbGap;
//   rlsbPagamentos (one record per payment): headers rlbTotal, rlbTotalDesconto, rlbTotalFrete,
//     rlbTotalAcrescimo, rlbTotalAPagar, rlbPagamentoTitulo; detail rlbPagamento; footer rlbTroco;
//   summaries rlbChaveDeAcesso, rlbConsumidor, rlbMensagemFiscal, rlbQRCode, rlbQRLateral (the QR
//     code beside the consumer and identification texts, instead of rlbConsumidor and rlbQRCode),
//     rlbRodape (observations, approximate taxes, lSistema, the final blank space).
// rlCancelamento, the cancelled document: the header (issuer, "DOCUMENTO CANCELADO"),
//   rlbMensagemContribuinteCanc, rlbConsumidorCanc, rlbMensagemFiscalCanc, rlbRodapeCanc (QR code,
//   protocol).
// The controls carry those names, so the prepared report (TRelatorioPreparado) can be read band by
// band and control by control.
//
// Texts that must fit are measured with the measurer of the preparation under way.
// Not thread-safe.

#include <string>

#include "RelatorioBandas.h"
#include "ZURoNFeDANFCeFortes.h"

namespace nfe
{

class TZURoNFeDANFCeFortesFr
{
  public:
    explicit TZURoNFeDANFCeFortesFr(TZURoNFeDANFCeFortes& ADANFCe);
    TZURoNFeDANFCeFortesFr(const TZURoNFeDANFCeFortesFr&) = delete;
    TZURoNFeDANFCeFortesFr& operator=(const TZURoNFeDANFCeFortesFr&) = delete;

    // The document, the summary flag (no legend, item bands or gap) and the output of the next
    // print.
    void Definir(const TNFe& ANFe, bool AResumido,
                 TZURoNFeDANFCeFiltro AFiltro = TZURoNFeDANFCeFiltro::fiNenhum);
    // Both reports' controls and fonts multiplied by the factor.
    void Escalar(double fator);

    relatorio::TRelatorio rlVenda;
    relatorio::TRelatorio rlCancelamento;

  private:
    void MontarVenda();
    void MontarCancelamento();

    // --- Handlers ---
    void rlVendaBeforePrint(relatorio::TRelatorio& ARelatorio, bool& PrintIt);
    void rlbMsgContingenciaBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbLegendaBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlsbDetItemDataRecord(int RecNo, bool& Eof);
    void rlbDetItemBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbDescItemBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbFreteItemBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbOutroItemBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbGapBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlsbPagamentosDataRecord(int RecNo, bool& Eof);
    void rlbTotalBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbTotalDescontoBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbTotalFreteBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbTotalAcrescimoBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbTotalAPagarBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbPagamentoBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbTrocoBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbChaveDeAcessoBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbQRLateralBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbRodapeBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlCancelamentoBeforePrint(relatorio::TRelatorio& ARelatorio, bool& PrintIt);
    void rlbMensagemContribuinteCancBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbConsumidorCancBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbMensagemFiscalCancBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);

    // The issuer's address on one line.
    std::string EnderecoEmitente() const;
    // The consumer's street, number, complement, district and city joined by single spaces.
    std::string EnderecoConsumidor() const;
    // The fitted item description in the line's "[DesProd]" placeholder.
    std::string EncaixarDescricao(const std::string& ALinha, const relatorio::TMemo& AMemo) const;
    // The control of that name in the report, as a T (it exists: the form made it).
    template <class T> T& Controle(relatorio::TRelatorio& ARelatorio, const std::string& ANome);
    template <class T> T& Venda(const std::string& ANome) { return Controle<T>(rlVenda, ANome); }
    template <class T> T& Canc(const std::string& ANome) { return Controle<T>(rlCancelamento, ANome); }

    TZURoNFeDANFCeFortes& FDANFCe;
    const TNFe* FpNFe = nullptr;
    // The item and payment of the record printing (0-based).
    int FNumItem = 0;
    int FNumPagto = 0;
    bool FResumido = false;
    TZURoNFeDANFCeFiltro FFiltro = TZURoNFeDANFCeFiltro::fiNenhum;
};

} // namespace nfe
