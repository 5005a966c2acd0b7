#pragma once
// Print-spooler channel over CUPS: "RAW:name", "*" (the default printer) or a
// queue's name. Each send is one raw job (CUPS_FORMAT_RAW) named after the
// device's NomeDocumento; every CUPS call is checked, so a refused or failed
// job raises with the printer's name and CUPS's message.
//
// Queue names hold no blanks, so a name matches a queue by its name or by its
// description (printer-info), letter case ignored, a blank equal to "_"; a
// description "\\server\share" also matches by its share part. The scheduler
// is the one CUPS_SERVER names (the machine's own otherwise); its calls wait at
// most the device's time-out.

#include <string>
#include <vector>

#include "ZURoDeviceClass.h"

struct TZURoImpressoraSpooler {
    std::string Nome;      // queue name
    std::string Descricao; // printer-info
    bool Padrao = false;
};

class TZURoDeviceRaw : public TZURoDeviceClass
{
  public:
    explicit TZURoDeviceRaw(TZURoDevice* owner);

    void Conectar(const std::string& porta, int timeOutMilissegundos) override;
    void EnviaString(const Bytes& dados) override;
    int TimeOutMilissegundos() override { return fsTimeOut; }
    void SetTimeOutMilissegundos(int valor) override { fsTimeOut = valor; }

    // Appends "RAW:" + each queue's name, in the scheduler's order.
    void AcharPortasRAW(std::vector<std::string>& lista);
    // Position of the printer matching the name (rules above), or -1.
    int GetLabelPrinterIndex(const std::string& nome);

    // The scheduler's queues; empty when it cannot be reached in the time-out.
    static std::vector<TZURoImpressoraSpooler> ListarImpressoras(int timeOutMilissegundos);
    // Position in the list of the printer the name designates, or -1.
    static int ProcurarImpressora(const std::vector<TZURoImpressoraSpooler>& impressoras,
                                  const std::string& nome);

  protected:
    std::string NomeClasse() const override { return "TZURoDeviceRaw"; }

  private:
    // Chooses the printer of the port text; raises when there is none.
    TZURoImpressoraSpooler GetPrinterIndex();

    int fsTimeOut = 3000;
};
