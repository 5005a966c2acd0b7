#pragma once
// The functions panel's routines that need no window: the day of the
// financial summary from what the user answered, and the summary itself.

#include <optional>

#include <QDate>
#include <QString>

class TCaixaPDV;

inline constexpr const char* TituloResumoFinanceiro = ">> RESUMO FINANCEIRO <<";

// The day asked for the summary. A cancelled question gives nothing (no
// summary is printed); an empty answer is the zero date 30/12/1899; an answer
// that is not a date "dd/mm/yyyy" (day and month may have one digit) is
// today.
std::optional<QDate> DataResumoFinanceiro(bool confirmado, const QString& resposta, const QDate& hoje);

// The daily financial summary of that day (RelatorioGerencial "RESUMO" of the
// fiscal services), printed under the company header titled
// ">> RESUMO FINANCEIRO <<".
void ResumoFinanceiro(TCaixaPDV& caixa, const QDate& dia);
