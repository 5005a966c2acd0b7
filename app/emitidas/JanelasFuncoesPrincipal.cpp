/*
 * Hands the stored context to an issued-documents window built on the stack: exec() holds the
 * caller until it closes, then it is destroyed.
 */
#include "JanelasFuncoesPrincipal.h"

#include "FManutencaoNFe.h"

TJanelasFuncoesPrincipal::TJanelasFuncoesPrincipal(TContextoPrincipal& contexto,
                                                   std::function<void()> atualizarCaption)
    : TJanelasFuncoesConfigurar(contexto, std::move(atualizarCaption)), FContexto(contexto)
{
}

void TJanelasFuncoesPrincipal::ManutencaoNFe(QWidget* pai)
{
    TFrmManutencaoNFe janela(FContexto, pai);
    janela.exec();
}
