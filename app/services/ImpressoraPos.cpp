/*
 * Carries the checkout's printer calls to the device classes, converting between QString and
 * std::string on the way. The receipt printer gets its dialect at construction, while the text
 * printer takes its model from the caller. Buffered preview lines join the printer's own buffer
 * just before the print call.
 */
#include "ImpressoraPos.h"

#include <string>
#include <vector>

void TZURoDeviceAdaptador::SetPorta(const QString& porta)
{
    FDevice.SetPorta(porta.toStdString());
}

void TZURoDeviceAdaptador::SetBaud(int baud)
{
    FDevice.SetBaud(baud);
}

void TZURoDeviceAdaptador::SetTimeOut(int segundos)
{
    FDevice.SetTimeOut(segundos);
}

void TZURoDeviceAdaptador::SetArqLOG(const QString& arquivo)
{
    FDevice.SetArqLOG(arquivo.toStdString());
}

void TZURoDeviceAdaptador::AcharPortasSeriais(QStringList& portas, int ultimaPorta)
{
    // Ports are appended to portas, so entries already there stay.
    std::vector<std::string> lista;
    FDevice.AcharPortasSeriais(lista, ultimaPorta);
    for (const std::string& p : lista)
        portas << QString::fromStdString(p);
}

// The checkout's receipts and reports are written for the ESC/POS dialect.
TZURoPosPrinterAdaptador::TZURoPosPrinterAdaptador() : FDevice(FImpressora.Device())
{
    FImpressora.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
}

void TZURoPosPrinterAdaptador::SetArqLOG(const QString& arquivo)
{
    FImpressora.SetArqLOG(arquivo.toStdString());
    FImpressora.Device().SetArqLOG(arquivo.toStdString());
}

void TZURoPosPrinterTextoAdaptador::SetNomeDocumento(const QString& nome)
{
    FImpressora.Device().SetNomeDocumento(nome.toStdString());
}

void TZURoPosPrinterTextoAdaptador::Imprimir(const QString& aString, bool pulaLinha, bool decodificarTags,
                                             bool codificarPagina, int copias)
{
    // The copy lets FBuffer be cleared first: if a later step throws, it is already empty and
    // these lines are not handed over again. With two lines buffered, both are added before
    // aString is passed on.
    const QStringList linhas = FBuffer;
    FBuffer.clear();
    for (const QString& linha : linhas)
        FImpressora.Buffer().Add(linha.toStdString());
    FImpressora.Imprimir(aString.toStdString(), pulaLinha, decodificarTags, codificarPagina, copias);
}

std::unique_ptr<IZURoPosPrinter> CriarZURoPosPrinter()
{
    return std::make_unique<TZURoPosPrinterAdaptador>();
}

std::unique_ptr<IZURoPosPrinterTexto> CriarZURoPosPrinterTexto()
{
    return std::make_unique<TZURoPosPrinterTextoAdaptador>();
}
