#pragma once
// A receipt on the bench: an ESC/POS printer writing to a file of a temporary folder, the NF-e
// component and the ESC/POS receipt linked to both. Texto() is the printer's buffer as the last
// receipt filled it (captured as each line goes in, before the print empties it), one printed
// line per line. Decodificar and Eventos read printed bytes back with the printer emulator's
// decoder.

#include <string>
#include <vector>

#include <sys/wait.h>

#include "DeviceTestHelpers.h"
#include "EscPosDecoder.h"
#include "PdfTeste.h"
#include "ZURoNFe.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoPosPrinter.h"
#include "ZURoText.h"

namespace recibotest
{

// The transcript of the printed bytes, read in the dialect given (none: plain ESC/POS).
inline std::string Decodificar(const Bytes& bytes, const std::string& dialeto = {})
{
    TEscPosDecoder d;
    d.Dialeto = dialeto;
    d.Alimentar(bytes);
    d.Finalizar();
    return d.Transcricao();
}

// The events alone (the "[...]" lines the commands gave), in order.
inline std::vector<std::string> Eventos(const Bytes& bytes)
{
    TEscPosDecoder d;
    d.Alimentar(bytes);
    d.Finalizar();
    return d.Eventos();
}

// A command's output, standard error included, and its exit status in `rc`
// (-1 when it did not exit).
inline std::string Executar(const std::string& comando, int& rc)
{
    int status = -1;
    const std::string saida = pdftest::Executar(comando + " 2>&1", &status);
    rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return saida;
}

class Bancada
{
  public:
    explicit Bancada(int colunas = 48)
    {
        impressora.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
        impressora.SetPorta("FILE:" + pasta.File("recibo.prn"));
        impressora.SetColunasFonteNormal(colunas);
        impressora.Pausa = [](int) {};
        auto original = impressora.Buffer().OnChange;
        impressora.Buffer().OnChange = [this, original] {
            FBuffer = impressora.Buffer().Linhas();
            if (original)
                original();
        };
        danfe.SetPosPrinter(&impressora);
        danfe.SetZURoNFe(&componente);
    }

    std::string Texto() const
    {
        std::string r;
        for (const std::string& l : FBuffer)
            r += l + "\n";
        return FastReplace(r, "\r\n", "\n");
    }
    const std::vector<std::string>& Buffer() const { return FBuffer; }
    void LimparCaptura() { FBuffer.clear(); }
    // The bytes the printer wrote to its file.
    std::string Bytes() const { return devtest::ReadFile(pasta.File("recibo.prn")); }

    devtest::TempDir pasta;
    TZURoPosPrinter impressora;
    nfe::TZURoNFe componente;
    nfe::TZURoNFeDANFeESCPOS danfe;

  private:
    std::vector<std::string> FBuffer;
};

} // namespace recibotest
