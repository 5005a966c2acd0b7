#pragma once
// The band reports as one HTML file, written from the prepared report (the band model laid out on
// pages, RelatorioBandas.h), so it needs no printer and no PDF reader to be looked at.
//
// Each page is a box of the paper's size and each printed band a box placed where the PDF puts it;
// inside a band, in order from the top (then from the left):
//   - every line of text, in its font (the installed font first, the design name after it), size
//     in pixels, bold, italic and colour, HTML-escaped;
//   - every picture (logo, QR code) inline as a PNG ("data:image/png;base64,...") drawn over its
//     area without smoothing;
//   - the rectangles of one control: a single one (a rule) as a filled box; several (a barcode's
//     quiet zones and bars) drawn together into one inline PNG, one pixel per narrowest rectangle
//     across, so the bars keep their exact proportions.
// So the file holds the same texts in the same order as the PDF, and the same pictures.
//
// Needs a QGuiApplication (PNG encoding and the measurer of the preparation). Not thread-safe.

#include <string>

#include "RelatorioBandas.h"

namespace relatorio
{

// The page of HTML (UTF-8) of a prepared report, titled titulo.
std::string HTML(const TRelatorioPreparado& preparado, const std::string& titulo);

// Prepares the report (TMedidorQt) and returns its HTML, titled with the job's title. Raises
// EZURoException when the report does not prepare.
std::string ExportarHTML(TRelatorio& relatorio);
// The same into a file, made in memory first so a failure leaves no half-written file. Raises
// EZURoException when the report does not prepare or the file cannot be written.
void ExportarHTML(TRelatorio& relatorio, const std::string& arquivo);

} // namespace relatorio
