#pragma once
// The SAT component's settings: TZURoSATConfig holds the values put into every
// new CF-e and the text settings of the device dialogue; TZURoSATConfigArquivos
// says which XML files are kept and in which folder tree (CalcPath), and names
// them (CalcCFeNomeArq, CalcCFeCancNomeArq).
//
// Both belong to one owner, reached through IZURoSATConfigDono: the SAT
// component implements it, tests implement it directly.
//
// Folders: a configured Windows folder ("C:\LOJAMESTRE\SAT\Venda") is mapped
// onto this machine by the path layer; each level is joined with "/". An empty
// folder reads as the program's folder + "Vendas", "Cancelamentos" or
// "Enviado", and that default stays once read.
//
// Example: with SepararPorAno and SepararPorMes, CalcPath("/srv/sat", "", 5
// March 2024) is "/srv/sat/2024/03/".
//
// Not thread-safe.

#include <cstdint>
#include <string>

#include "ZURoDFeSSLTipos.h"
#include "ZURoDates.h"
#include "fisConversaoDocumento.h"
#include "fisConversaoImposto.h"

class TCFe;
namespace cfecanc
{
class TCFeCanc;
}

class TZURoSATConfig;

class IZURoSATConfigDono
{
  public:
    virtual ~IZURoSATConfigDono() = default;
    // The model name that names a folder level ("CFe").
    virtual std::string GetNomeModeloCFe() const = 0;
    // The emitter CNPJ that stands in for an empty CNPJ of a folder.
    virtual std::string CNPJEmitenteConfigurado() const = 0;
    // Lets the host change a computed folder (path so far, CNPJ, date).
    virtual void CalcPathDoHost(std::string& APath, const std::string& ACNPJ, TDateTime AData) = 0;
    // The current sale and cancellation documents, whose file names are made.
    virtual TCFe& CFeAtual() = 0;
    virtual cfecanc::TCFeCanc& CFeCancAtual() = 0;
    // Takes the XML-signature back end of the owner's security facade.
    virtual void DefinirXmlSignLib(TSSLXmlSignLib valor) = 0;
};

class TZURoSATConfig
{
  public:
    explicit TZURoSATConfig(IZURoSATConfigDono& dono);

    double infCFe_versaoDadosEnt = 0.07;
    std::string ide_CNPJ;
    int ide_numeroCaixa = 0;
    TfisTipoAmbiente ide_tpAmb = TfisTipoAmbiente::taHomologacao;
    std::string emit_CNPJ;
    std::string emit_IE;
    std::string emit_IM;
    TfisRegTrib emit_cRegTrib = TfisRegTrib::RTSimplesNacional;
    TfisRegTribISSQN emit_cRegTribISSQN = TfisRegTribISSQN::RTISSMicroempresaMunicipal;
    TfisindRatISSQN emit_indRatISSQN = TfisindRatISSQN::irSim;
    std::string ArqSchema;

    void Clear();

    // True exactly when PaginaDeCodigo is 65001. Setting true selects 65001;
    // setting false returns to 0 only from 65001.
    bool EhUTF8() const { return FPaginaDeCodigo == 65001; }
    void SetEhUTF8(bool valor);
    // The Windows code page of the device's replies: 0 is the ANSI page
    // (Windows-1252), 65001 UTF-8, any other goes through iconv.
    std::uint16_t PaginaDeCodigo() const { return FPaginaDeCodigo; }
    void SetPaginaDeCodigo(std::uint16_t valor) { FPaginaDeCodigo = valor; }

    TSSLXmlSignLib XmlSignLib() const { return FXmlSignLib; }
    // Also sets the back end of the owner's security facade.
    void SetXmlSignLib(TSSLXmlSignLib valor);

  private:
    IZURoSATConfigDono& FDono;
    std::uint16_t FPaginaDeCodigo = 0;
    TSSLXmlSignLib FXmlSignLib = TSSLXmlSignLib::xsNone;
};

// The reply bytes read in the configured code page, as UTF-8 text; with 65001
// (UTF-8), bytes that are no valid UTF-8 are read in the system's page
// (Windows-1252). Raises EZURoException for a page this machine cannot convert.
std::string DecodificarRespostaSAT(const std::string& bytes, std::uint16_t paginaDeCodigo);

class TZURoSATConfigArquivos
{
  public:
    explicit TZURoSATConfigArquivos(IZURoSATConfigDono& dono);

    bool SalvarCFe = false;
    bool SalvarCFeCanc = false;
    bool SalvarEnvio = false;
    bool SepararPorCNPJ = false;
    bool SepararPorModelo = false;
    bool SepararPorAno = false;
    std::string PrefixoArqCFe = "AD";
    std::string PrefixoArqCFeCanc = "ADC";

    void Clear();

    // Setting the day also sets the month; clearing the month also clears the day.
    bool SepararPorMes() const { return FSepararPorMes; }
    void SetSepararPorMes(bool valor);
    bool SepararPorDia() const { return FSepararPorDia; }
    void SetSepararPorDia(bool valor);

    // Setters store the value trimmed and without trailing "\" or "/"; an
    // empty folder reads as its default, which is then kept.
    std::string PastaCFeVenda();
    void SetPastaCFeVenda(const std::string& valor);
    std::string PastaCFeCancelamento();
    void SetPastaCFeCancelamento(const std::string& valor);
    std::string PastaEnvio();
    void SetPastaEnvio(const std::string& valor);

    // The folder for a file, ending in "/": the base (APath, else
    // PastaCFeVenda), then the CNPJ digits, the model name, the year, the
    // month and the day as each separation asks. A zero date is now.
    std::string CalcPath(const std::string& APath, const std::string& CNPJ, TDateTime Data);

    // The full name of a file of the owner's current sale (CalcPath of Pasta
    // with its emitter CNPJ and emission date) or cancellation; the folder is
    // created when missing. An empty NomeArquivo is the prefix + the key.
    std::string CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                               const std::string& Sufixo = "", const std::string& Extensao = ".xml");
    std::string CalcCFeCancNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                   const std::string& Sufixo = "", const std::string& Extensao = ".xml");

  private:
    std::string PastaOuPadrao(std::string& pasta, const char* padrao);

    IZURoSATConfigDono& FDono;
    bool FSepararPorMes = false;
    bool FSepararPorDia = false;
    std::string FPastaCFeVenda;
    std::string FPastaCFeCancelamento;
    std::string FPastaEnvio;
};
