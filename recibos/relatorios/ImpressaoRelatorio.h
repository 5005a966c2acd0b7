#pragma once
// The printing hook of the band reports. Printing on a system printer and the print preview need
// Qt Print Support, a widgets module, which only the program with a user interface links; so the
// engine hands them to this hook, and that program sets it once at start-up (app/:
// InstalarImpressaoRelatorios). Without a hook, printing or previewing a report raises
// "Impressão de relatórios não disponível neste programa"; tests set hooks of their own.
//
// A job carries the report's printing settings, the size of its first page and a function that
// paints every page on whatever paged device the hook prints or previews on (it sets each page's
// size itself). The function may be called more than once (a preview repaints).
//
// Process-wide: set and used on the GUI thread only.

#include <functional>

#include "RelatorioBandas.h"

class QPagedPaintDevice;

namespace relatorio
{

struct TTrabalhoImpressao {
    TConfigImpressao Config;
    // The first page, millimetres.
    double PapelLargura = 0;
    double PapelAltura = 0;
    int Paginas = 0;
    std::function<void(QPagedPaintDevice& dispositivo)> Desenhar;
};

struct TGanchoImpressao {
    // Prints the job (after the print dialog when Config.MostrarDialogo; a cancelled dialog
    // prints nothing).
    std::function<void(const TTrabalhoImpressao& trabalho)> Imprimir;
    // Shows the job in a modal preview and returns when it is closed.
    std::function<void(const TTrabalhoImpressao& trabalho)> Visualizar;
};

// Replaces the hook (an empty one removes it) and returns the one it replaces.
TGanchoImpressao DefinirGanchoImpressao(TGanchoImpressao gancho);
const TGanchoImpressao& GanchoImpressao();

// Sets a hook for the life of the object and puts the previous one back (tests).
class TGanchoImpressaoTemporario
{
  public:
    explicit TGanchoImpressaoTemporario(TGanchoImpressao gancho)
        : FAnterior(DefinirGanchoImpressao(std::move(gancho)))
    {
    }
    ~TGanchoImpressaoTemporario() { DefinirGanchoImpressao(std::move(FAnterior)); }
    TGanchoImpressaoTemporario(const TGanchoImpressaoTemporario&) = delete;
    TGanchoImpressaoTemporario& operator=(const TGanchoImpressaoTemporario&) = delete;

  private:
    TGanchoImpressao FAnterior;
};

} // namespace relatorio
