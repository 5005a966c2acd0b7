#pragma once
// TZURoSATExtratoFortesFr: the report form of the CF-e extrato, made for one print by
// TZURoSATExtratoFortes: two band reports and the handlers that fill them from the documents and
// the receipt's options as they print.
//
// rlVenda, the sale, bands in print order:
//   rlbsCabecalho (one record): rlbDadosCliche (pLogoCliche: logo panel paLogo/imgLogo beside or
//     above the issuer panel pCliche with lNomeFantasia, lRazaoSocial, lEndereco; then
//     lEmitCNPJ_IE_IM), rlbNumExtrato (lNumeroExtrato), rlbTeste (homologation only),
//     rlbConsumidor (lCPF_CNPJ, lRazaoSocialNome between rules), rlbLegenda (lCabItem, a rule);
//   rlsbDetItem (one record per item): rlbDetItem (lSequencia, mLinhaItem, lTotalItem),
//     rlbDescItem, rlbAcresItem, rlbRatDescSubTot, rlbRatAcresSubTot, rlbDeducISSQN,
//     rlbGapDescAcres; summaries rlbGapTotItens, rlbTotalBruto, rlbSubDescAcresItem, rlbDescontos,
//     rlbAcrescimos, rlbTotal;
//   rlsbPagamentos (one record per payment): header rlbGapPagamentos, rlbPagamento, summary
//     rlbTroco;
//   rlsbObsFisco (one record per fisco line): rlbObsFisco (mObsFisco);
//   summaries rlDadosEntrega (mEndEnt), rlObsContrib (mObsContrib, pLei12741, pAsterisco) and
//     rlbRodape: pSATSerieHora (lNumSAT, lDataHora), lChaveAcesso, bcChaveAcesso1,
//     bcChaveAcesso2, pQRCode (imgQRCode and, beside it, pTextoLateral: pConsumidorLateral,
//     lNumSATLateral, lDataHoraLateral, mMsgAppQRCodeLateral), a rule, mMsgAppQRCode,
//     mSwHouseSite, pEspacoFinal.
// rlCancelamento, the cancellation: header rlbCabecalhoCan (the same issuer panels, suffixed
//   "Canc", lNumeroExtratoCanc, "CANCELAMENTO"), header rlbTesteCan, rlbDadosCupomCancelado (the
//   consumer, lTotalCan), summary rlbCanRodape: the sale's SAT number and date, key, barcodes and
//   QR code (suffix "Canc"), then the cancellation's (suffix "Canc2"), mMsgAppQRCodeCanc,
//   mSwHouseSiteCanc and the final gap.
// The controls carry those names, so the prepared report (TRelatorioPreparado) can be read band by
// band and control by control.
//
// The form takes the logo when it is made: with LogoVisible, the file Logo names is read into the
// component's PictureLogo (a file that holds no picture counts as no logo); without such a file,
// the picture already in PictureLogo is the logo.
//
// Texts that must fit are measured with the measurer of the preparation under way.
// Not thread-safe.

#include <string>
#include <vector>

#include "Money.h"
#include "RelatorioBandas.h"
#include "ZURoSATExtratoFortes.h"

class TZURoSATExtratoFortesFr
{
  public:
    explicit TZURoSATExtratoFortesFr(TZURoSATExtratoFortes& AExtrato);
    TZURoSATExtratoFortesFr(const TZURoSATExtratoFortesFr&) = delete;
    TZURoSATExtratoFortesFr& operator=(const TZURoSATExtratoFortesFr&) = delete;

    // The documents and the layout of the next print (ACFeCanc only for the cancellation).
    void Definir(const TCFe& ACFe, const cfecanc::TCFeCanc* ACFeCanc, TZURoSATExtratoLayOut ALayOut);

    relatorio::TRelatorio rlVenda;
    relatorio::TRelatorio rlCancelamento;

  private:
    void MontarVenda();
    void MontarCancelamento();
    // The logo into both reports' images, beside or above the issuer.
    void AplicarLogo();

    // --- Handlers ---
    void rlVendaBeforePrint(relatorio::TRelatorio& ARelatorio, bool& PrintIt);
    void rlbTesteBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbConsumidorBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbLegendaBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlsbDetItemDataRecord(int RecNo, bool& Eof);
    void rlbDetItemBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    // An item's discount or surcharge line: the value into its label; printed when the extrato
    // is not the summary, shows these lines and the value is above zero.
    bool AjusteDoItem(Money valor, const char* rotulo, const char* mascara);
    void rlbDescItemBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbAcresItemBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbRatDescSubTotBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbRatAcresSubTotBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbDeducISSQNBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbGapDescAcresBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbGapTotItensBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbTotalBrutoBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbSubDescAcresItemBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbDescontosBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbAcrescimosBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbTotalBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlsbPagamentosDataRecord(int RecNo, bool& Eof);
    void rlbPagamentoBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbTrocoBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlsbObsFiscoDataRecord(int RecNo, bool& Eof);
    void rlbObsFiscoBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlDadosEntregaBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlObsContribBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbRodapeBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlCancelamentoBeforePrint(relatorio::TRelatorio& ARelatorio, bool& PrintIt);
    void rlbDadosCupomCanceladoBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);
    void rlbCanRodapeBeforePrint(relatorio::TBanda& Sender, bool& PrintIt);

    // What the header shows, in the report, with the controls' suffix.
    void PreencherCabecalho(relatorio::TRelatorio& ARelatorio, const std::string& ASufixo, int AnCFe);
    // The consumer's document (and name) line; false when it is not printed.
    bool PreencherConsumidor(relatorio::TRelatorio& ARelatorio, const std::string& ASufixo);
    // The SAT panels, key, barcodes and QR code of one document.
    void PreencherRodapeDocumento(relatorio::TRelatorio& ARelatorio, const std::string& ASufixo,
                                  const std::string& AID, int AnserieSAT, TDateTime AdhEmi,
                                  const std::string& AConteudoQRCode, bool AConsumidorLateral);
    // The panel widths a footer's handler sets: the titles at half their panels' widths.
    void AjustarLarguras(relatorio::TRelatorio& ARelatorio, const std::string& ASufixo);
    // The consumer text beside the QR code; empty when there is none to print.
    std::string TextoConsumidorLateral() const;
    // The number of characters c that fill the control's width in its font.
    static int CaracteresNaLargura(const relatorio::TControleTexto& AControle, char c,
                                   relatorio::IMedidorTexto& AMedidor);
    // The control of that name in the report, as a T (it exists: the form made it).
    template <class T> T& Controle(relatorio::TRelatorio& ARelatorio, const std::string& ANome);
    template <class T> T& Venda(const std::string& ANome) { return Controle<T>(rlVenda, ANome); }
    template <class T> T& Canc(const std::string& ANome) { return Controle<T>(rlCancelamento, ANome); }

    TZURoSATExtratoFortes& FExtrato;
    const TCFe* FpCFe = nullptr;
    const cfecanc::TCFeCanc* FpCFeCanc = nullptr;
    // The item, payment and fisco line of the record printing (0-based).
    int FNumItem = 0;
    int FNumPagto = 0;
    int FNumObs = 0;
    // The fisco lines: the Simples Nacional note, then the document's observations.
    std::vector<std::string> FObsFisco;
    bool FResumido = false;
    bool FLogo = false;
    // The logo's picture, decoded once.
    relatorio::TFigura FFiguraLogo;
};
