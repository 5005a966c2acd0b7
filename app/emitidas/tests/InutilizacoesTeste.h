#pragma once
// For the tests of a range voided in one month and asked again in another: the fiscal
// component's clock (the days that name its document folders), set by a test and given back to
// the system when the test ends (the checkout's own clock is not touched), and the voiding files
// of a name, whatever their day.

#include <filesystem>
#include <string>
#include <vector>

#include "ZURoDates.h"
#include "ZURoNFe.h"

namespace emitidasteste
{

class TRelogioComponente
{
  public:
    TRelogioComponente() = default;
    ~TRelogioComponente() { SetDateTimeClock(nullptr); }
    TRelogioComponente(const TRelogioComponente&) = delete;
    TRelogioComponente& operator=(const TRelogioComponente&) = delete;

    void Acertar(TDateTime agora)
    {
        SetDateTimeClock([agora] { return agora; });
    }

    // Day `dia`, 10:00, of the month `meses` after the system's current one.
    static TDateTime MesesDepois(int meses, int dia)
    {
        const TDateTimeParts hoje = DecodeDateTime(UnixTimeToLocalDateTime(std::time(nullptr)));
        const int m = hoje.month - 1 + meses;
        return EncodeDateTime(hoje.year + m / 12, m % 12 + 1, dia, 10);
    }
};

// The files named `nome` in the component's voiding folders, of every day.
inline std::vector<std::string> InutilizacoesComONome(nfe::TZURoNFe& componente, const std::string& nome)
{
    nfe::TArquivosConfNFe& arquivos = componente.Configuracoes().Arquivos();
    const std::string raiz = arquivos.PathInu().empty() ? arquivos.PathSalvar() : arquivos.PathInu();
    std::vector<std::string> achados;
    for (const auto& e : std::filesystem::recursive_directory_iterator(raiz))
        if (e.is_regular_file() && e.path().filename() == nome)
            achados.push_back(e.path().string());
    return achados;
}

} // namespace emitidasteste
