#pragma once
// What the text printouts need of the receipt-printer component: its dialect
// and port, the spooler document name and a few print settings, activation,
// the line buffer and the print call. The receipt-printer component of the
// devices subsystem implements IZURoPosPrinterTexto (CriarZURoPosPrinterTexto,
// ImpressoraPos.h); TZURoPosPrinterTextoNaoImplementado keeps the settings and
// sends nothing, for tests.
//
// ImprimirTextoPos is the receipt-printer path of the text preview, kept
// apart from the window so that it is tested without a screen.

#include <memory>

#include <QString>
#include <QStringList>

#include "ServicosDispositivos.h"

class IZURoPosPrinterTexto
{
  public:
    virtual ~IZURoPosPrinterTexto() = default;
    virtual void SetModelo(TZURoPosPrinterModelo modelo) = 0;
    virtual void SetPorta(const QString& porta) = 0;
    // The spooler's document name for printers reached through the spooler.
    virtual void SetNomeDocumento(const QString& nome) = 0;
    virtual void SetLinhasEntreCupons(int linhas) = 0;
    virtual void SetVerificarImpressora(bool verificar) = 0;
    virtual void Ativar() = 0;
    virtual void Desativar() = 0;
    // The lines waiting to be printed.
    virtual QStringList& Buffer() = 0;
    // Prints the text after the buffer's lines (the buffer is emptied).
    virtual void Imprimir(const QString& aString, bool pulaLinha, bool decodificarTags, bool codificarPagina,
                          int copias) = 0;
};

class TZURoPosPrinterTextoNaoImplementado : public IZURoPosPrinterTexto
{
  public:
    void SetModelo(TZURoPosPrinterModelo modelo) override { FModelo = modelo; }
    void SetPorta(const QString& porta) override { FPorta = porta; }
    void SetNomeDocumento(const QString& nome) override { FNomeDocumento = nome; }
    void SetLinhasEntreCupons(int linhas) override { FLinhasEntreCupons = linhas; }
    void SetVerificarImpressora(bool verificar) override { FVerificarImpressora = verificar; }
    void Ativar() override {}
    void Desativar() override {}
    QStringList& Buffer() override { return FBuffer; }
    void Imprimir(const QString&, bool, bool, bool, int) override { FBuffer.clear(); }

    TZURoPosPrinterModelo FModelo = TZURoPosPrinterModelo::ppTexto;
    QString FPorta;
    QString FNomeDocumento;
    int FLinhasEntreCupons = 0;
    bool FVerificarImpressora = false;
    QStringList FBuffer;
};

// A data field (a product's description, a name) made safe to put in a text
// that goes to the receipt printer: each "<" becomes "«", so the field can
// never be read as a printer tag ("</abre_gaveta>" prints as text), and each
// control byte a blank, so it never reaches the printer as a command
// (EscaparTags).
QString SemTagsImpressora(const QString& dado);

// The text as the receipt printer prints it, for a preview on screen: every
// tag the printer knows is taken out ("<c>", "</corte_total>"), a block tag
// keeps its content ("<ce>TOTAL</ce>" shows "TOTAL"); any other text, an
// unknown "<...>" included, stays as it is.
QString TextoComoImpresso(const QString& texto);

// Prints a preview's text on the receipt printer: sets the port and the
// dialect, activates the printer, replaces its buffer by "</zera><c>" + texto
// + "</c>" and "</corte_total></zera>" (reset, condensed font, the text,
// normal font, full cut, reset), prints it (no line feed added, tags decoded,
// code page converted, one copy) and deactivates the printer, also when
// printing fails (the error is passed on).
void ImprimirTextoPos(IZURoPosPrinterTexto& impressora, const QString& aPorta, TZURoPosPrinterModelo aModelo,
                      const QString& texto);
