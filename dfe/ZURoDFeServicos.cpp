// The web-service table: where it comes from (the table built into the
// program, with a configured file read over it) and the lookups of a service's address,
// version and WSDL/SOAP-action texts.

#include <filesystem>

#include "IniFile.h"
#include "TextCompare.h"
#include "ZURoDFe.h"
#include "ZURoDFeException.h"
#include "ZURoDFeRecursos.h"
#include "ZURoFiles.h"
#include "ZURoNumbers.h"
#include "ZURoText.h"

namespace fs = std::filesystem;

namespace
{
std::string Aspas(const std::string& texto)
{
    return "\"" + texto + "\"";
}
} // namespace

// --- Where the table comes from ------------------------------------------------

void TWebServicesConf::ReadParamsFromFile(const std::string& AFileName)
{
    Bytes bytes;
    if (!ReadBytesFromFile<EZURoDFeException>(AFileName, bytes))
        throw EZURoDFeException("Arquivo de Parâmetro não encontrado: " + AFileName);
    // Replaces the whole list, so LerParams has to bring the built-in table back in afterwards.
    FParams.SetText(AnsiToNative(bytes));
}

void TWebServicesConf::ReadParamsFromResource(const std::string& AResourceName)
{
    std::string_view dados;
    if (!FindDFeResource(AResourceName, dados))
        throw EZURoDFeException(
            "Recurso " + Aspas(AResourceName) +
            " não encontrado no programa: não há tabela de serviços embutida com esse nome");
    FParams.SetText(AnsiToNative(dados));
}

void TWebServicesConf::LerParams()
{
    const std::string arquivo = TrimText(FConfiguracoes.Arquivos().IniServicos());
    std::error_code ec;
    // The error_code overload reports a bad path as false instead of throwing, so a missing file
    // or a folder falls back to the built-in table.
    if (arquivo.empty() || !fs::is_regular_file(arquivo, ec)) {
        ReadParamsFromResource(FResourceName);
        return;
    }
    ReadParamsFromFile(arquivo);
    // The file is read over the built-in table: its keys are added or take the place of the
    // table's, every other key of the table stays.
    std::string_view dados;
    // Without a built-in table the configured file stands alone, already loaded in FParams.
    if (!FindDFeResource(FResourceName, dados))
        return;
    platform::TMemIniFile doArquivo;
    // FParams is only a carrier here: the file's lines must be copied out before the next SetText
    // overwrites them with the built-in table.
    doArquivo.SetStrings(FParams.Items());
    platform::TMemIniFile tabela;
    FParams.SetText(AnsiToNative(dados));
    tabela.SetStrings(FParams.Items());
    try {
        // Merging goes key by key: a file holding one key of a section changes that key alone, and
        // the section's other addresses survive.
        for (const std::string& secao : doArquivo.ReadSections())
            for (const std::string& chave : doArquivo.ReadSection(secao))
                tabela.WriteString(secao, chave, doArquivo.ReadString(secao, chave, ""));
    } catch (const platform::EIniFileException& e) {
        throw EZURoDFeException("Arquivo de serviços " + Aspas(arquivo) + " ilegível: " + e.what());
    }
    FParams = platform::TStringList(tabela.GetStrings());
}

void TZURoDFe::LoadServicesIni(bool onlyOnce)
{
    if (onlyOnce && FPIniParamsCarregado)
        return;
    TWebServicesConf& ws = FPConfiguracoes->WebServices();
    // The table is read only while Params is empty. A forced reload with Params already filled
    // just parses the same lines into FPIniParams again, without going back to the file.
    if (ws.Params().Empty())
        ws.LerParams();
    FPIniParams->SetStrings(ws.Params().Items());
    FPIniParamsCarregado = true;
}

// --- Lookups ---------------------------------------------------------------------

void TZURoDFe::LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                       double& Versao, std::string& URL)
{
    URL.clear();
    LoadServicesIni();
    // A missing section leaves Versao as it came, whereas a section without a versioned key for
    // the service sets it to 0.
    if (!FPIniParams->SectionExists(NomeSessao))
        return;

    // The underscore is part of the prefix, so a service name does not match the keys of a longer
    // name that begins with it.
    const std::string prefixo = UpperAscii(NomeServico + "_");
    // The usual spelling is tried first: version 4 looks for the key ending in "_4.00".
    std::string chave = prefixo + FloatToTextWithSeparator(Versao, '.', "0.00");
    double achada = 0;
    if (!FPIniParams->ReadString(NomeSessao, chave, "").empty()) {
        achada = Versao;
    } else {
        // A key written another way ("_2.0") or a lower version.
        chave.clear();
        for (const std::string& nome : FPIniParams->ReadSection(NomeSessao)) {
            const std::string k = UpperAscii(nome);
            if (k.compare(0, prefixo.size(), prefixo) != 0)
                continue;
            const double v = TextToFloatOrDefault(k.substr(prefixo.size()), 0);
            // Picks the highest version not above the one asked for. Asked for 4.00 with keys
            // "_2.0", "_3.10" and "_5.00", it skips 5.00 and ends with 3.10. Text that is no
            // number becomes 0 and is passed over.
            if (v > 0 && v > achada && v <= Versao) {
                achada = v;
                chave = nome;
            }
        }
    }

    Versao = achada;
    // With no version found, the key that is the bare service name is read, so a table can give an
    // address without a version.
    URL = FPIniParams->ReadString(NomeSessao, achada > 0 ? chave : NomeServico, "");
}

void TZURoDFe::LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                           std::string& Servico)
{
    // WSDL and SOAP-action texts are stored by service and version like the addresses, so the same
    // lookup serves them.
    LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TZURoDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TfisTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                  double& Versao, std::string& URL, std::string& Servico,
                                  std::string& SoapAction)
{
    if (ModeloDFe.empty())
        throw EZURoDFeException("ModeloDFe não pode ser vazio");
    if (UF.empty())
        throw EZURoDFeException("UF não pode ser vazia");
    LoadServicesIni();

    const std::string& recurso = FPConfiguracoes->WebServices().ResourceName();
    // For model "NFe", state "SP" and the production environment the section is "NFe_SP_P"; any
    // other environment ends in "H".
    std::string sessao =
        ModeloDFe + "_" + UF + "_" + (TipoAmbiente == TfisTipoAmbiente::taProducao ? "P" : "H");
    double versaoAtual = Versao;

    auto consultar = [&]() {
        // Each section starts again from the version asked for, because a failed lookup in the
        // previous one may have left 0. The three lookups then share versaoAtual, so the texts are
        // sought at the version found for the address, not at the one requested.
        versaoAtual = Versao;
        LerServicoChaveDeParams(sessao, NomeServico, versaoAtual, URL);
        LerDeParams(FPIniParams->ReadString(sessao, "WSDL", ""), NomeServico, versaoAtual, Servico);
        LerDeParams(FPIniParams->ReadString(sessao, "SoapAction", ""), NomeServico, versaoAtual, SoapAction);
    };

    consultar();
    std::string visitadas;
    // A section without the address may name another in its "Usar" key. The loop follows these
    // names until one gives an address, and otherwise ends in an exception.
    while (URL.empty()) {
        if (!sessao.empty()) {
            if (visitadas.find(sessao) != std::string::npos)
                throw EZURoDFeException("Redirecionamento circular detectado: Sessão " + Aspas(sessao) +
                                        " no arquivo " + Aspas(recurso));
            // Recorded before the redirect is followed, so sections that point at each other end
            // in an error instead of looping forever.
            visitadas += ";" + sessao;
        }
        if (!FPIniParams->SectionExists(sessao))
            throw EZURoDFeException("Sessão " + Aspas(sessao) + ", não encontrada no arquivo " +
                                    Aspas(recurso));
        const std::string usar = FPIniParams->ReadString(sessao, "Usar", "");
        if (usar.empty())
            throw EZURoDFeException("URL para o serviço " + Aspas(NomeServico) +
                                    " não encontrada na sessão " + Aspas(sessao) + " no arquivo " +
                                    Aspas(recurso));
        // The lambda holds sessao by reference, so the next call reads the new section, including
        // its own WSDL and SoapAction keys.
        sessao = usar;
        consultar();
    }

    const std::string schema = SchemaNameForService(NomeServico);
    if (!schema.empty()) {
        // The schema search starts from the version asked for, not from the table's. A result
        // above zero takes precedence over the table's version.
        double versaoSchema = Versao;
        std::string arquivo;
        FindSchemaFile(schema, versaoSchema, arquivo);
        if (versaoSchema > 0)
            versaoAtual = versaoSchema;
    }

    // An address without a version leaves versaoAtual at 0; the caller's version is then kept.
    if (versaoAtual > 0)
        Versao = versaoAtual;
}

void TZURoDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TfisTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                  double& Versao, std::string& URL)
{
    // The two texts are still looked up, then dropped.
    std::string servico, soapAction;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double TZURoDFe::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TfisTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase)
{
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    // VersaoBase is a by-value copy that the lookup overwrites, so the result is the resolved
    // version and the caller's variable stays unchanged.
    return VersaoBase;
}

std::string TZURoDFe::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TfisTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase)
{
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    // Not empty on return: the lookup raises an exception when no section gives an address.
    return url;
}
