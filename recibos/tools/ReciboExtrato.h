#pragma once
// The CF-e extrato commands of recibo (extrato, extrato-resumido,
// extrato-cancelamento), on the receipt printer or as the report form's PDF or
// HTML file.

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "ZURoPosPrinterTypes.h"

// The extrato commands' part of recibo's help text.
void UsoReciboExtrato(std::ostream& out);
// The application the report forms need (fonts), offscreen unless QT_QPA_PLATFORM says
// otherwise: no display needed.
std::unique_ptr<QGuiApplication> AplicacaoSemTela();
// Raises, naming the file and why, when it is one no output may replace: one of the shop's
// files or a Firebird database (ArquivosProtegidos.h).
void RecusarArquivoProtegido(const std::string& arquivo);
// Writes the bytes to the file, raising when it is refused above or cannot be written.
void GravarBytes(const std::string& arquivo, const std::string& bytes);
// recibo's words read: the first word without a dash into `recibo`, "--modelo"
// into `modelo`, and each option of `opcoes` (name -> where its value goes)
// followed by its value. Raises cli::BadArgument for an unknown model or any
// other word.
void LerArgumentosRecibo(const std::vector<std::string>& args, std::string& recibo, TZURoPosPrinterModelo& modelo,
                         const std::map<std::string, std::string*>& opcoes);
// Runs recibo's arguments (after the program name) when they name an extrato
// command and do not ask for help; returns the exit status (0 printed, 1 a
// failure with its message on stderr, 2 bad arguments), or -1 when they are
// not an extrato command's.
int ReciboExtrato(const std::vector<std::string>& args);
