#pragma once
// The fiscal routines of the main window that the checkout core calls:
// setting up the certificate, the receipt printer, the SAT and the MF-e
// integrator, issuing an NFC-e or a CF-e, the non-fiscal receipt, printing
// under the company header and the daily report; and the text-print preview
// the shared routine ImprimirTexto opens.
//
// The fiscal subsystem implements IServicosFiscais. Until it is built,
// TServicosFiscaisNaoImplementado stands in: every routine does nothing and
// answers false or empty (no CF-e is issued), except CriarPastasFiscais,
// which is real and works now (the folders are needed by the logs and the
// devices). The program's entry (main.cpp) chooses the implementations.

#include <functional>
#include <memory>

#include <QDate>
#include <QString>
#include <QStringList>

class IZURoNFe;
struct TConsumidorNFCe;
struct TClienteRecord;

// Shows a message of a fiscal routine: its text, title and whether it has the
// error look (red title band).
using TMostrarMensagem = std::function<void(const QString& texto, const QString& titulo, bool erro)>;

class IServicosFiscais
{
  public:
    virtual ~IServicosFiscais() = default;

    // Creates the document folders and gives the NF-e component its folders.
    virtual void CriarPastasFiscais() = 0;
    // Hands the certificate, CSC, environment and web-service settings to the NF-e component.
    virtual void SetCertificado() = 0;
    // Sets up the receipt printer and the NFC-e receipt layout.
    virtual void NFCePreparaImpressora() = 0;
    // Links the MF-e integrator on a fiscal terminal in the state "CE".
    virtual void ConfigurarIntegrador() = 0;
    // Colours the "CTRL + X" / "CTRL + N" labels after the stored emission form.
    virtual void verificastatusfiscal() = 0;
    // Configures and initialises the SAT component in SAT mode.
    virtual void ConfigurarSAT(int terminal) = 0;
    virtual bool VerificarCertificado() = 0;
    // Issues the NFC-e of the sale with that CODIGO for that consumer; true
    // when the sale may conclude (a document authorised, denied or recorded
    // in contingency), false when it stays open after a message.
    virtual bool EmitirNFCe(int codigoVenda, const TConsumidorNFCe& consumidor) = 0;
    // Fills the SAT component's CF-e from the sale with that CODIGO and its consumer.
    virtual void GerarCFe(int codigoVenda, const TClienteRecord& consumidor) = 0;
    // Sends, records and prints the sale's CF-e; true once the sale holds its
    // CF-e (the sale may conclude), false after a message (it stays open).
    virtual bool EnviarSAT(int codigoVenda, const TMostrarMensagem& mostrar) = 0;
    virtual void CupomNaoFiscal(int aNumeroNota) = 0;
    virtual void ImprimirComCabecalho(const QString& titulo, const QString& texto) = 0;
    // The text of the daily report of that kind ("RESUMO": the financial summary).
    virtual QStringList RelatorioGerencial(const QString& tipo, const QDate& data) = 0;
    // Called by the program's entry once the main window shows. Creates
    // nothing: the number-voiding window is made each time the
    // issued-documents window opens it (so its year is the current one).
    virtual void CriarFrmInutilizar() = 0;
};

// The text-print preview: receipt-printer dialect and port, lines added, shown modally.
class IFrmPDVPrint
{
  public:
    virtual ~IFrmPDVPrint() = default;
    virtual void SetModelo(int modelo) = 0;
    virtual void SetPorta(const QString& porta) = 0;
    virtual void Adicionar(const QString& texto) = 0;
    virtual void ShowModal() = 0;
};

// The folder lists created at start, as Windows paths: NF-e, NFC-e, SAT and the
// MF-e integrator, in that order.
QStringList PastasFiscais();

// Creates every folder of PastasFiscais() that is missing (mapped onto this
// machine), then sets the NF-e component's schema, voiding, document, event and
// save folders to the first five NFC-e folders. Raises EZURoException naming
// the folder that cannot be created.
void CriarPastasFiscais(IZURoNFe& nfe);

// The terminal's NFC-e schema folder (C:\LOJAMESTRE\Schemas, mapped onto this machine).
QString PastaSchemasNFCe();
// The official NF-e schema package the build installs beside the program
// (schemas/nfe-4.00 in the program's folder).
QString PastaSchemasPrograma();
// The schema a folder must hold for an NFC-e to be validated and sent.
inline constexpr const char* kSchemaNFe = "nfe_v4.00.xsd";

// Whether the folder holds kSchemaNFe (letter case ignored, as the NF-e
// component reads it).
bool TemSchemaNFe(const QString& pasta);

// A folder without kSchemaNFe is filled from `copia`: every ".xsd" file of
// the copy that the folder lacks (none replaced), kSchemaNFe last, so a copy
// cut short is completed at the next call. A folder holding kSchemaNFe is
// left alone. Returns what still stops an NFC-e (the folder lacks kSchemaNFe
// and why), empty when nothing does.
// Example: an empty folder and the program's copy -> 174 files, "".
QString CompletarSchemasNFe(const QString& pasta, const QString& copia);

class TServicosFiscaisNaoImplementado : public IServicosFiscais
{
  public:
    explicit TServicosFiscaisNaoImplementado(IZURoNFe& nfe) : FNFe(nfe) {}

    void CriarPastasFiscais() override { ::CriarPastasFiscais(FNFe); }
    void SetCertificado() override {}
    void NFCePreparaImpressora() override {}
    void ConfigurarIntegrador() override {}
    void verificastatusfiscal() override {}
    void ConfigurarSAT(int) override {}
    bool VerificarCertificado() override { return true; }
    bool EmitirNFCe(int, const TConsumidorNFCe&) override { return false; }
    void GerarCFe(int, const TClienteRecord&) override {}
    bool EnviarSAT(int, const TMostrarMensagem&) override { return false; }
    void CupomNaoFiscal(int) override {}
    void ImprimirComCabecalho(const QString&, const QString&) override {}
    QStringList RelatorioGerencial(const QString&, const QDate&) override { return {}; }
    void CriarFrmInutilizar() override {}

  private:
    IZURoNFe& FNFe;
};

class TFrmPDVPrintNaoImplementado : public IFrmPDVPrint
{
  public:
    void SetModelo(int modelo) override { FModelo = modelo; }
    void SetPorta(const QString& porta) override { FPorta = porta; }
    void Adicionar(const QString& texto) override { FTexto.append(texto); }
    void ShowModal() override {}

    int FModelo = 1;
    QString FPorta = QStringLiteral("RAW:EPSON TM-T20 Receipt");
    QStringList FTexto;
};
