/*
 * Sends report jobs to a printer or to an on-screen preview through Qt, and plugs both routes into
 * the report code as its hook. A print job first has its queue and page settings applied, then
 * passes the dialog or a check for a usable printer, and only then draws itself on the device. A
 * preview lets the dialog ask the job to draw. Failures to find a printer are raised as exceptions
 * before anything is drawn, while a cancelled dialog ends the job silently.
 */
#include "ImpressaoRelatorios.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "ZURoDeviceRaw.h"
#include "ZURoException.h"

using relatorio::TTrabalhoImpressao;

namespace
{

// How long the scheduler has to list its queues.
constexpr int kTempoListarImpressorasMs = 3000;

QString Qs(const std::string& s)
{
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The printer set up for the job: queue, title, copies, duplex and paper.
void Configurar(QPrinter& impressora, const TTrabalhoImpressao& trabalho)
{
    const relatorio::TConfigImpressao& c = trabalho.Config;
    // An empty queue name keeps the printer Qt selected by default.
    if (!c.Impressora.empty()) {
        const auto filas = TZURoDeviceRaw::ListarImpressoras(kTempoListarImpressorasMs);
        const int indice = TZURoDeviceRaw::ProcurarImpressora(filas, c.Impressora);
        if (indice < 0)
            throw EZURoException("Impressora não encontrada [" + c.Impressora + "]");
        const QString fila = Qs(filas[static_cast<size_t>(indice)].Nome);
        impressora.setPrinterName(fila);
        // The setter returns no result, so reading the name back is the only sign that Qt took the
        // queue; without this the job could go to another one.
        if (impressora.printerName() != fila)
            throw EZURoException("Impressora não encontrada [" + c.Impressora + "]");
    }
    impressora.setDocName(Qs(c.Titulo));
    // At least one copy is asked for: a configured 0 or -2 becomes 1, and 3 stays 3.
    impressora.setCopyCount(std::max(1, c.Copias));
    impressora.setDuplex(c.Duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    impressora.setFullPage(true);
    // ExactMatch keeps the job's millimetres as given instead of snapping them to a standard size
    // close by.
    impressora.setPageLayout(QPageLayout(QPageSize(QSizeF(trabalho.PapelLargura, trabalho.PapelAltura),
                                                   QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
}

bool EscolherImpressoraPadrao(QPrinter& impressora)
{
    QPrintDialog dialogo(&impressora, QApplication::activeWindow());
    return dialogo.exec() == QDialog::Accepted;
}

// A busy cursor for the scope, when asked.
class TCursorOcupado
{
  public:
    explicit TCursorOcupado(bool mostrar) : FMostrar(mostrar && qApp)
    {
        if (FMostrar)
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~TCursorOcupado()
    {
        if (FMostrar)
            QApplication::restoreOverrideCursor();
    }
    TCursorOcupado(const TCursorOcupado&) = delete;
    TCursorOcupado& operator=(const TCursorOcupado&) = delete;

  private:
    // Decided once at construction, so each cursor set is restored exactly once.
    bool FMostrar;
};

} // namespace

void ImprimirRelatorioQt(const TTrabalhoImpressao& trabalho, const TEscolherImpressora& escolher)
{
    QPrinter impressora(QPrinter::HighResolution);
    Configurar(impressora, trabalho);
    if (trabalho.Config.MostrarDialogo) {
        // An empty `escolher` means the standard print dialog.
        if (!(escolher ? escolher(impressora) : EscolherImpressoraPadrao(impressora)))
            return;
    } else if (impressora.outputFormat() == QPrinter::PdfFormat && impressora.outputFileName().isEmpty()) {
        // Qt falls back to PDF when the system has no printer at all.
        throw EZURoException("Nenhuma impressora padrão foi encontrada");
    }
    // Set after the dialog has closed, so the user never chooses a printer under a busy cursor; it
    // is restored even if drawing throws.
    TCursorOcupado cursor(trabalho.Config.MostrarProgresso);
    trabalho.Desenhar(impressora);
}

void VisualizarRelatorioQt(const TTrabalhoImpressao& trabalho)
{
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setDocName(Qs(trabalho.Config.Titulo));
    impressora.setFullPage(true);
    QPrintPreviewDialog dialogo(&impressora, QApplication::activeWindow());
    dialogo.setWindowTitle(QStringLiteral("Visualizar - ") + Qs(trabalho.Config.Titulo));
    dialogo.setWindowModality(Qt::ApplicationModal);
    // The preview may request painting more than once, so the job must be able to draw repeatedly.
    // Capturing it by reference works because exec() blocks until the dialog closes.
    QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested,
                     [&trabalho](QPrinter* p) { trabalho.Desenhar(*p); });
    dialogo.exec();
}

void InstalarImpressaoRelatorios(TEscolherImpressora escolher)
{
    relatorio::TGanchoImpressao gancho;
    // The hook holds its own copy of `escolher`, which therefore outlives this call.
    gancho.Imprimir = [escolher](const TTrabalhoImpressao& t) { ImprimirRelatorioQt(t, escolher); };
    gancho.Visualizar = VisualizarRelatorioQt;
    relatorio::DefinirGanchoImpressao(std::move(gancho));
}
