#pragma once
// The functions panel's windows as the program has them: the issued
// documents (F7), the configuration (F8) and the scale set-up (F9), each
// created for one use, shown modally and freed. The program's entry installs
// it on the main window; tests install the very same class.

#include <functional>

#include "FConfigurar.h"
#include "FConfigurarBalanca.h"

class TContextoPrincipal;

class TJanelasFuncoesPrincipal : public TJanelasFuncoesConfigurar
{
  public:
    // The context and the caption routine belong to the sale screen.
    TJanelasFuncoesPrincipal(TContextoPrincipal& contexto, std::function<void()> atualizarCaption);
    void ManutencaoNFe(QWidget* pai) override;
    void ConfigurarBalanca(QWidget* pai) override { FBalanca.ConfigurarBalanca(pai); }

  private:
    TContextoPrincipal& FContexto;
    TJanelasFuncoesPDV FBalanca;
};
