#pragma once
// "Cancelar Venda" of the issued-documents window: the sale with that CODIGO
// cancelled by the flow its TIPONF chooses (an NFC-e by a cancellation event
// at the authority, a CF-e on the SAT as its last sale, a non-fiscal sale in
// the database only), then its items back in stock and "Venda cancelada com
// sucesso." shown.
//
// User-interface thread only.

#include <functional>

#include <QString>

#include "DialogosEmitidas.h"

class QWidget;
class TContextoPrincipal;

class TCancelamentoVenda
{
  public:
    // After an NFC-e is cancelled: the issued-documents window's information
    // window in "STATUSNF" on the sale's file.
    using TMostrarInformacao = std::function<void()>;

    // The context must outlive the object; `pai` owns the cancellation window.
    TCancelamentoVenda(TContextoPrincipal& contexto, QWidget* pai, TDialogosEmitidas dialogos,
                       TMostrarInformacao mostrarInformacao = {});
    ~TCancelamentoVenda();

    // The whole of "Cancelar Venda" for that sale; true when it was cancelled.
    bool Cancelar(int codigoVenda);

    // The three flows; each true when the sale was cancelled (the stock is
    // returned by Cancelar).
    bool CancelarNFCe(int codigoVenda);
    bool CancelarSAT(int codigoVenda);
    bool CancelarVendaPDV(int codigoVenda);

  private:
    TContextoPrincipal& FContexto;
    QWidget* FPai;
    TDialogosEmitidas FDialogos;
    TMostrarInformacao FMostrarInformacao;
};
