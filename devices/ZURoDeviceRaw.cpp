/*
 * Prints through CUPS by sending each buffer as one unfiltered job. The printer is looked up from
 * the port text at connection, where only the check matters, and again at every send, so a change
 * of queues or of the default printer takes effect without reconnecting. Each listing or send
 * opens its own short-lived scheduler connection, bounded by fsTimeOut. Lookups and job steps
 * report failure through DoException, and the code after such a call counts on it not returning.
 */
#include "ZURoDeviceRaw.h"

#include <cctype>

#include <cups/cups.h>

#include "ZURoDevice.h"

namespace
{

// Letter case ignored and a blank equal to "_", as queue names hold no blanks.
std::string Normalizado(const std::string& nome)
{
    // Trimming comes first so that outer blanks do not become underscores: " Caixa 1 " gives
    // "CAIXA_1".
    std::string r = TrimText(nome);
    for (char& c : r)
        c = c == ' ' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
}

// A scheduler connection whose every wait ends after the time-out.
class ConexaoCups
{
  public:
    explicit ConexaoCups(int timeOutMilissegundos)
    {
        // Zero or a negative time-out becomes one second. httpConnect2 takes milliseconds while
        // httpSetTimeout takes seconds, so 3000 is passed on as 3.0; the callback's 0 means give
        // up rather than wait again.
        const int ms = timeOutMilissegundos > 0 ? timeOutMilissegundos : 1000;
        FHttp = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ms, nullptr);
        if (FHttp)
            httpSetTimeout(
                FHttp, ms / 1000.0, [](http_t*, void*) { return 0; }, nullptr);
    }
    ~ConexaoCups()
    {
        if (FDests)
            cupsFreeDests(FNumDests, FDests);
        if (FHttp)
            httpClose(FHttp);
    }
    // A copy would free the same list and close the same connection twice.
    ConexaoCups(const ConexaoCups&) = delete;
    ConexaoCups& operator=(const ConexaoCups&) = delete;

    http_t* Http() const { return FHttp; }

    std::vector<TZURoImpressoraSpooler> Impressoras()
    {
        std::vector<TZURoImpressoraSpooler> lista;
        if (!FHttp)
            return lista;
        if (!FDests)
            FNumDests = cupsGetDests2(FHttp, &FDests);
        for (int i = 0; i < FNumDests; ++i) {
            // An instance is a saved set of options for a queue that is listed anyway, so just the
            // plain queue is kept.
            if (FDests[i].instance)
                continue;
            TZURoImpressoraSpooler p;
            p.Nome = FDests[i].name;
            const char* info = cupsGetOption("printer-info", FDests[i].num_options, FDests[i].options);
            p.Descricao = info ? info : "";
            p.Padrao = FDests[i].is_default != 0;
            lista.push_back(p);
        }
        return lista;
    }

    cups_dest_t* Destino(const std::string& nome)
    {
        // Called only to fill FDests. The returned pointer lies inside that list, so it dies with
        // this object.
        Impressoras();
        return cupsGetDest(nome.c_str(), nullptr, FNumDests, FDests);
    }

  private:
    http_t* FHttp = nullptr;
    cups_dest_t* FDests = nullptr;
    int FNumDests = 0;
};

} // namespace

TZURoDeviceRaw::TZURoDeviceRaw(TZURoDevice* owner) : TZURoDeviceClass(owner) {}

std::vector<TZURoImpressoraSpooler> TZURoDeviceRaw::ListarImpressoras(int timeOutMilissegundos)
{
    ConexaoCups cups(timeOutMilissegundos);
    return cups.Impressoras();
}

int TZURoDeviceRaw::ProcurarImpressora(const std::vector<TZURoImpressoraSpooler>& impressoras,
                                       const std::string& nome)
{
    const std::string procurado = Normalizado(nome);
    // Without this, an empty name would match the first queue that has no description.
    if (procurado.empty())
        return -1;
    for (size_t i = 0; i < impressoras.size(); ++i)
        if (Normalizado(impressoras[i].Nome) == procurado ||
            Normalizado(impressoras[i].Descricao) == procurado)
            return static_cast<int>(i);
    // A network printer "\\server\share" also answers to its share's name.
    for (size_t i = 0; i < impressoras.size(); ++i) {
        const std::string& d = impressoras[i].Descricao;
        if (d.rfind("\\\\", 0) != 0)
            continue;
        // The search starts after the two leading backslashes: \\srv\Caixa 1 yields "Caixa 1",
        // compared as "CAIXA_1". This pass runs second, so a full name or description anywhere in
        // the list wins over a share name.
        const size_t barra = d.find('\\', 2);
        if (barra != std::string::npos && Normalizado(d.substr(barra + 1)) == procurado)
            return static_cast<int>(i);
    }
    return -1;
}

int TZURoDeviceRaw::GetLabelPrinterIndex(const std::string& nome)
{
    return ProcurarImpressora(ListarImpressoras(fsTimeOut), nome);
}

void TZURoDeviceRaw::AcharPortasRAW(std::vector<std::string>& lista)
{
    for (const TZURoImpressoraSpooler& p : ListarImpressoras(fsTimeOut))
        lista.push_back("RAW:" + p.Nome);
}

TZURoImpressoraSpooler TZURoDeviceRaw::GetPrinterIndex()
{
    GravaLog("GetPrinterIndex");
    std::string nome = fpPorta;
    if (nome.size() >= 4 && Normalizado(nome.substr(0, 4)) == "RAW:")
        nome = nome.substr(4);
    const std::vector<TZURoImpressoraSpooler> impressoras = ListarImpressoras(fsTimeOut);
    int indice = -1;
    if (TrimText(nome) == "*") {
        // The default queue is preferred; if none is marked, the first one listed serves.
        for (size_t i = 0; i < impressoras.size() && indice < 0; ++i)
            if (impressoras[i].Padrao)
                indice = static_cast<int>(i);
        if (indice < 0 && !impressoras.empty())
            indice = 0;
        if (indice < 0)
            DoException("Erro Nenhuma impressora Padrão foi detectada");
    } else {
        indice = ProcurarImpressora(impressoras, nome);
        if (indice < 0)
            DoException("Impressora não encontrada [" + nome + "]");
    }
    GravaLog("  " + std::to_string(indice));
    return impressoras[static_cast<size_t>(indice)];
}

void TZURoDeviceRaw::Conectar(const std::string& porta, int timeOutMilissegundos)
{
    TZURoDeviceClass::Conectar(porta, timeOutMilissegundos);
    fsTimeOut = timeOutMilissegundos;
    // Called for its exception alone, and after fsTimeOut is set because the listing uses it.
    GetPrinterIndex();
}

void TZURoDeviceRaw::EnviaString(const Bytes& dados)
{
    GravaLog("  TZURoDeviceRaw.EnviaStringWindows");
    const TZURoImpressoraSpooler impressora = GetPrinterIndex();
    ConexaoCups cups(fsTimeOut);
    cups_dest_t* destino = cups.Http() ? cups.Destino(impressora.Nome) : nullptr;
    if (!destino)
        DoException("Impressora não encontrada [" + impressora.Nome + "]");
    cups_dinfo_t* info = cupsCopyDestInfo(cups.Http(), destino);
    if (!info)
        DoException("Impressora não encontrada [" + impressora.Nome + "]: " + cupsLastErrorString());
    // The info block is freed before DoException raises, since the free at the end of the method
    // would then be skipped.
    const auto falha = [&](const char* etapa) {
        const std::string mensagem = "Erro ao imprimir na impressora " + impressora.Nome + " (" + etapa +
                                     "): " + cupsLastErrorString();
        cupsFreeDestInfo(info);
        DoException(mensagem);
    };
    int trabalho = 0;
    const std::string titulo = fpOwner->NomeDocumento();
    if (cupsCreateDestJob(cups.Http(), destino, info, &trabalho, titulo.c_str(), 0, nullptr) !=
            IPP_STATUS_OK ||
        trabalho <= 0)
        falha("criar trabalho");
    // The final 1 marks this as the job's last document, and HTTP_STATUS_CONTINUE means the
    // scheduler is ready for the data. The job already exists here, so a failure cancels it rather
    // than leave it queued.
    if (cupsStartDestDocument(cups.Http(), destino, info, trabalho, titulo.c_str(), CUPS_FORMAT_RAW, 0,
                              nullptr, 1) != HTTP_STATUS_CONTINUE) {
        cupsCancelDestJob(cups.Http(), destino, trabalho);
        falha("iniciar documento");
    }
    if (!dados.empty() &&
        cupsWriteRequestData(cups.Http(), dados.data(), dados.size()) != HTTP_STATUS_CONTINUE) {
        // The open request is ended first, because the cancel goes over the same connection.
        cupsFinishDestDocument(cups.Http(), destino, info);
        cupsCancelDestJob(cups.Http(), destino, trabalho);
        falha("enviar dados");
    }
    if (cupsFinishDestDocument(cups.Http(), destino, info) != IPP_STATUS_OK)
        falha("concluir documento");
    cupsFreeDestInfo(info);
}
