/*
 * Keeps the SAT component's settings and works out the folder and name of the files it saves.
 * TZURoSATConfig holds defaults, reply code page and signing library, while TZURoSATConfigArquivos
 * builds paths. For a file name, CalcPath adds the chosen subfolders to a base folder and lets the
 * host adjust the result; the name is then appended and the folder created. Both classes rely on
 * the owner behind FDono for the current documents, the configured issuer and the host's hooks.
 */
#include "ZURoSATConfig.h"

#include <filesystem>
#include <system_error>

#include "CFe.h"
#include "CFeCanc.h"
#include "CodePage.h"
#include "PathMap.h"
#include "ZURoException.h"
#include "ZURoFiles.h"
#include "ZURoText.h"

namespace
{

// The path with "/" at its end, unless it is empty or already has one.
std::string ComBarraFinal(std::string caminho)
{
    // An empty path stays empty; adding the slash would turn it into the root folder.
    if (!caminho.empty() && caminho.back() != '/')
        caminho += '/';
    return caminho;
}

std::string DoisDigitos(int valor)
{
    std::string texto = std::to_string(valor);
    // Pads month and day so that folders sort by date: 3 becomes "03", 12 stays "12".
    return texto.size() < 2 ? "0" + texto : texto;
}

// Creates the parent folder of a file path and hands the path back unchanged, so callers can
// return it directly. The error_code overload keeps a failure from throwing here.
std::string CriarPasta(const std::string& arquivo)
{
    const std::filesystem::path pasta = std::filesystem::path(arquivo).parent_path();
    std::error_code erro;
    // A folder that cannot be made shows when the file is written.
    if (!pasta.empty())
        std::filesystem::create_directories(pasta, erro);
    return arquivo;
}

} // namespace

// --- TZURoSATConfig ---------------------------------------------------------------

TZURoSATConfig::TZURoSATConfig(IZURoSATConfigDono& dono) : FDono(dono)
{
    Clear();
}

// Sets the signing library field directly, so unlike SetXmlSignLib it does not notify the owner.
void TZURoSATConfig::Clear()
{
    infCFe_versaoDadosEnt = 0.07;
    ide_CNPJ.clear();
    ide_numeroCaixa = 0;
    ide_tpAmb = TfisTipoAmbiente::taHomologacao;
    emit_CNPJ.clear();
    emit_IE.clear();
    emit_IM.clear();
    emit_cRegTrib = TfisRegTrib::RTSimplesNacional;
    emit_cRegTribISSQN = TfisRegTribISSQN::RTISSMicroempresaMunicipal;
    emit_indRatISSQN = TfisindRatISSQN::irSim;
    FPaginaDeCodigo = 0;
    ArqSchema.clear();
    FXmlSignLib = TSSLXmlSignLib::xsNone;
}

void TZURoSATConfig::SetEhUTF8(bool valor)
{
    // 65001 is the UTF-8 code page and 0 stands for the system's. Turning UTF-8 off resets only
    // 65001; a page chosen explicitly, such as 1252, is kept.
    if (valor)
        FPaginaDeCodigo = 65001;
    else if (FPaginaDeCodigo == 65001)
        FPaginaDeCodigo = 0;
}

void TZURoSATConfig::SetXmlSignLib(TSSLXmlSignLib valor)
{
    FXmlSignLib = valor;
    FDono.DefinirXmlSignLib(valor);
}

std::string DecodificarRespostaSAT(const std::string& bytes, std::uint16_t paginaDeCodigo)
{
    // Devices answer in the page of the system they were made for, whatever the
    // terminal is set to read: a reply that is no UTF-8 (a Windows-1252 "ç" is
    // one byte no UTF-8 text holds) is read in the system's page rather than
    // shown as replacement marks.
    if (paginaDeCodigo == 65001 && !platform::IsValidUtf8(bytes))
        return CodePageToWide(bytes, 0);
    return CodePageToWide(bytes, paginaDeCodigo);
}

// --- TZURoSATConfigArquivos -------------------------------------------------------

TZURoSATConfigArquivos::TZURoSATConfigArquivos(IZURoSATConfigDono& dono) : FDono(dono)
{
    Clear();
}

void TZURoSATConfigArquivos::Clear()
{
    SalvarCFe = false;
    SalvarCFeCanc = false;
    SalvarEnvio = false;
    SepararPorCNPJ = false;
    SepararPorModelo = false;
    SepararPorAno = false;
    FSepararPorMes = false;
    FSepararPorDia = false;
    // Empty folders are not an error: the getters fill in the default on first read.
    FPastaCFeVenda.clear();
    FPastaCFeCancelamento.clear();
    FPastaEnvio.clear();
    PrefixoArqCFe = "AD";
    PrefixoArqCFeCanc = "ADC";
}

// Together with SetSepararPorDia this keeps one rule: day folders imply month folders. Switching
// months off drops days, and switching days on brings months; CalcPath relies on it by nesting the
// day inside the month.
void TZURoSATConfigArquivos::SetSepararPorMes(bool valor)
{
    FSepararPorMes = valor;
    if (!valor)
        FSepararPorDia = false;
}

void TZURoSATConfigArquivos::SetSepararPorDia(bool valor)
{
    FSepararPorDia = valor;
    if (valor)
        FSepararPorMes = true;
}

// The folder comes by reference, so the default is stored in the field as well as returned.
// Reading a folder therefore changes the object, and later reads give the same path.
std::string TZURoSATConfigArquivos::PastaOuPadrao(std::string& pasta, const char* padrao)
{
    if (pasta.empty())
        pasta = ApplicationFolder() + padrao;
    return pasta;
}

std::string TZURoSATConfigArquivos::PastaCFeVenda()
{
    return PastaOuPadrao(FPastaCFeVenda, "Vendas");
}

void TZURoSATConfigArquivos::SetPastaCFeVenda(const std::string& valor)
{
    FPastaCFeVenda = WithoutTrailingDelimiter(valor);
}

std::string TZURoSATConfigArquivos::PastaCFeCancelamento()
{
    return PastaOuPadrao(FPastaCFeCancelamento, "Cancelamentos");
}

void TZURoSATConfigArquivos::SetPastaCFeCancelamento(const std::string& valor)
{
    FPastaCFeCancelamento = WithoutTrailingDelimiter(valor);
}

std::string TZURoSATConfigArquivos::PastaEnvio()
{
    return PastaOuPadrao(FPastaEnvio, "Enviado");
}

void TZURoSATConfigArquivos::SetPastaEnvio(const std::string& valor)
{
    FPastaEnvio = WithoutTrailingDelimiter(valor);
}

std::string TZURoSATConfigArquivos::CalcPath(const std::string& APath, const std::string& CNPJ,
                                             TDateTime Data)
{
    // A blank APath selects the sales folder. Mapping happens before subfolders are added, so the
    // parts below can be joined with "/".
    std::string caminho = platform::MapWindowsPath(TrimText(APath).empty() ? PastaCFeVenda() : APath);
    std::string cnpjEvento = CNPJ;
    if (SepararPorCNPJ) {
        // The folder uses digits only, from the document or else from the configured issuer; with
        // neither, no CNPJ folder is added. The host later receives these digits, but the CNPJ as
        // given when this option is off.
        std::string digitos = KeepDigits(CNPJ);
        if (digitos.empty())
            digitos = KeepDigits(FDono.CNPJEmitenteConfigurado());
        if (!digitos.empty())
            caminho = ComBarraFinal(caminho) + digitos;
        cnpjEvento = digitos;
    }
    if (SepararPorModelo)
        caminho = ComBarraFinal(caminho) + FDono.GetNomeModeloCFe();
    if (SepararPorAno || FSepararPorMes || FSepararPorDia) {
        // Zero means no date, as in a document not yet dated, and today is used. This happens only
        // when a date folder is wanted; otherwise the host receives the zero.
        if (Data == 0)
            Data = Now();
        const TDateTimeParts partes = DecodeDateTime(Data);
        const std::string ano = std::to_string(partes.year);
        if (SepararPorAno)
            caminho = ComBarraFinal(caminho) + ano;
        if (FSepararPorMes) {
            // The year joins the month when it has no folder of its own. For year 2024, month 3,
            // day 5 with day folders on, the path gets "2024/03/05" with SepararPorAno and
            // "202403/05" without it.
            caminho = ComBarraFinal(caminho) + (SepararPorAno ? "" : ano) + DoisDigitos(partes.month);
            if (FSepararPorDia)
                caminho = ComBarraFinal(caminho) + DoisDigitos(partes.day);
        }
    }
    // The host is called after all subfolders are in place and before the final trim and slash, so
    // a non-empty path ends in "/" whatever the hook leaves in it.
    FDono.CalcPathDoHost(caminho, cnpjEvento, Data);
    return ComBarraFinal(TrimText(caminho));
}

std::string TZURoSATConfigArquivos::CalcCFeNomeArq(const std::string& Pasta, const std::string& NomeArquivo,
                                                   const std::string& Sufixo, const std::string& Extensao)
{
    TCFe& cfe = FDono.CFeAtual();
    const std::string pasta = CalcPath(Pasta, cfe.Emit.CNPJ, cfe.ide.dEmi());
    // A name given by the caller is used as it is, without the prefix. Otherwise prefix "AD" and
    // ID "123" give "AD123"; the extension must bring its own dot.
    const std::string nome = NomeArquivo.empty() ? PrefixoArqCFe + cfe.infCFe.ID : NomeArquivo;
    return CriarPasta(pasta + nome + Sufixo + Extensao);
}

std::string TZURoSATConfigArquivos::CalcCFeCancNomeArq(const std::string& Pasta,
                                                       const std::string& NomeArquivo,
                                                       const std::string& Sufixo, const std::string& Extensao)
{
    TCFeCanc& canc = FDono.CFeCancAtual();
    const std::string pasta = CalcPath(Pasta, canc.Emit.CNPJ, canc.ide.dEmi());
    std::string nome = NomeArquivo;
    // Without an ID of its own, the cancellation is named after the digits of the key in chCanc:
    // "CFe3512" gives "ADC3512" with the default prefix.
    if (nome.empty())
        nome = PrefixoArqCFeCanc + (canc.infCFe.ID.empty() ? KeepDigits(canc.infCFe.chCanc) : canc.infCFe.ID);
    return CriarPasta(pasta + nome + Sufixo + Extensao);
}
