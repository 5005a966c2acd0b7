#pragma once
// The functions panel TFrmOutrasFuncoes ("Funções"): the terminal's
// operations outside a sale, each on a function key and a clickable panel
// that do the same:
//   F1 "Abertura do Caixa"        F6  "Fechamento do Caixa"
//   F2 "Reforço de Caixa"         F7  "Notas Emitidas"
//   F3 "Retirada (sangria)"       F8  "Configuração do Sistema" (seller password)
//   F4 "Resumo Financeiro"        F9  "Configurar Balança"
//   F5 "Abrir Gaveta"             F10 "Enviar XML Contabilidade" (seller password)
// The till checks of F1, F2, F3 and F6 refuse with their messages; after each
// of those four the movement query is read again and the sale screen's
// Identificadores runs. Esc closes the panel.
//
// AbrirFuncoes is what the sale screen's F10 (and its "Funções" button) runs.

#include <QDateTime>
#include <QString>

#include "FTemplateForm.h"

class IJanelasFuncoes;
class QPushButton;
class TCaixaPDV;
class TContextoPrincipal;
struct TAcoesPrincipal;

class TFrmOutrasFuncoes : public TFrmTemplateForm
{
    Q_OBJECT
  public:
    // The cash logic and the windows must outlive the panel.
    TFrmOutrasFuncoes(TCaixaPDV& caixa, IJanelasFuncoes& janelas, QWidget* parent = nullptr);

    // The panels, F1 to F10 (index 0 is F1).
    QPushButton* FPaineis[10];

    QString FStatus; // STATUS of the newest cash movement
    QDateTime FData; // INICIO of the newest cash movement

    // Runs the function of key F1 ... F10 (1 to 10) inside the guard.
    void ExecutarFuncao(int numero);

    void AberturaCaixa();
    void ReforcoCaixa();
    void RetiradaCaixa();
    void ResumoFinanceiro();
    void AbrirGaveta();
    void FechamentoCaixa();
    void NotasEmitidas();
    void ConfiguracaoSistema();
    void ConfigurarBalanca();
    void EnviarXMLContabilidade();

  protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void AtualizarMovimento(bool reabrir);
    // Whether the seller whose password is asked holds VACESSO_PARAMETROS.
    bool AcessoParametros();

    TCaixaPDV& FCaixa;
    IJanelasFuncoes& FJanelas;
};

// F10 of the sale screen. During a sale shows "Venda já foi iniciada. Conclua
// ou cancele a venda atual antes abrir tela de funcionalidades." (titled
// "Venda Pendente", error look) and stops; otherwise shows the panel modally
// and closes the database connections afterwards. Returns whether the panel
// was shown.
bool AbrirFuncoes(TContextoPrincipal& contexto, const TAcoesPrincipal& acoes, IJanelasFuncoes& janelas,
                  QWidget* pai = nullptr);
