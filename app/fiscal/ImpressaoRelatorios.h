#pragma once
// The printing hook of the report forms (the band-report engine's ImpressaoRelatorio.h) for the
// checkout: a report printed on a system printer through Qt Print Support (CUPS underneath), or
// shown in a modal print preview.
//
// Printing:
//   - the printer is the queue the report's Impressora names, found as the receipt printer's
//     spooler channel finds one (TZURoDeviceRaw::ProcurarImpressora: the queue's name or its
//     description, letter case aside, a blank equal to "_"); a name no queue answers to raises
//     "Impressora não encontrada [<name>]"; an empty name is the system's default printer;
//   - the job's title is the spooler's document name; the report's copies; duplex off unless the
//     report asks for it; the report's paper, with no printer margins (the report keeps its own);
//   - with MostrarDialogo the print dialog shows first, and a cancelled dialog prints nothing;
//   - with MostrarProgresso a busy cursor shows while the pages are drawn.
// The preview is a modal QPrintPreviewDialog of the report's pages; it returns when closed.
//
// Errors are EZURoException with a Portuguese message; the caller's guard shows them.
// GUI thread only.

#include <functional>

#include "ImpressaoRelatorio.h"

class QPrinter;

// The print dialog: true when the user chose to print. Default: QPrintDialog.
using TEscolherImpressora = std::function<bool(QPrinter& impressora)>;

// Sets the checkout's printing hook (at start-up).
void InstalarImpressaoRelatorios(TEscolherImpressora escolher = {});

// The hook's two actions.
void ImprimirRelatorioQt(const relatorio::TTrabalhoImpressao& trabalho,
                         const TEscolherImpressora& escolher = {});
void VisualizarRelatorioQt(const relatorio::TTrabalhoImpressao& trabalho);
