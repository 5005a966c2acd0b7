// Cheque printing of the receipt printer: page mode on the slip station, one
// positioned field after another, with an optional MICR reading first.

#include <algorithm>
#include <chrono>
#include <thread>

#include "ZURoCMC7.h"
#include "ZURoExtenso.h"
#include "ZURoPosPrinter.h"

namespace
{

using S = TZURoPosTipoStatus;
using Relogio = std::chrono::steady_clock;

// Indexed by month minus one, so March (3) is entry 2. The names go through ComandoCampoCheque,
// which converts them to the printer's code page.
const char* const kMeses[] = {"Janeiro", "Fevereiro", "Março",    "Abril",   "Maio",     "Junho",
                              "Julho",   "Agosto",    "Setembro", "Outubro", "Novembro", "Dezembro"};

// Pads to two places for the day field: 5 gives "05", 12 stays "12". Meant for values of zero or
// more.
std::string DoisDigitos(int n)
{
    return (n < 10 ? "0" : "") + std::to_string(n);
}

} // namespace

// Fills the printer's shared ConfigModoPagina first, because ComandoConfiguraModoPagina takes no
// arguments. The values stay there after the cheque, so settings a caller made earlier are
// replaced. The returned bytes enter page mode before configuring it.
Bytes TZURoPosPrinter::ComandoPaginaCheque()
{
    FConfigModoPagina.EspacoEntreLinhas = 0;
    FConfigModoPagina.Direcao = TZURoPosDirecao::dirBaixoParaTopo;
    FConfigModoPagina.Esquerda = 0;
    FConfigModoPagina.Topo = 0;
    FConfigModoPagina.Largura = 540;
    FConfigModoPagina.Altura = 858;
    return FPosPrinterClass->Cmd().LigaModoPagina + FPosPrinterClass->ComandoConfiguraModoPagina();
}

// Builds one field: position, text, line feed. Coordinates are measured back from the far edge of
// the cheque and scaled, with the fraction dropped. With dimensao (10, 10) and ponto (4, 4) the
// distance is 6, giving X = 33 (33.9) and Y = 37 (37.2). A point on or past the edge counts as
// distance 1, so the position never reaches zero or below.
Bytes TZURoPosPrinter::ComandoCampoCheque(TZURoPonto2D ponto, TZURoPonto2D dimensao, const std::string& texto)
{
    TZURoPonto2D pos;
    pos.X = static_cast<int>(std::max(dimensao.X - ponto.X, 1) * 5.65);
    pos.Y = static_cast<int>(std::max(dimensao.Y - ponto.Y, 1) * 6.2);
    // The code page conversion comes before tag decoding, so that it touches only the text and not
    // the command bytes the tags turn into.
    const Bytes dados = FTagProcessor.DecodificarTagsFormatacao(CodificarPaginaDeCodigo(texto));
    return FPosPrinterClass->ComandoPosicionaModoPagina(pos) + dados + FPosPrinterClass->Cmd().PuloDeLinha;
}

// Polls the printer until a cheque is in place and returns true only then. It returns false at
// once, with no event and no eject, when the port cannot be read, TemCheque is not 1 or the
// printer does not report that it awaits a slip. A cancelled wait reports agcCancelado and ejects.
// SegundosEspera of 0 or less sets no limit.
bool TZURoPosPrinter::AguardarCheque(TZURoPosOperacaoCheque operacao, int SegundosEspera)
{
    if (!PodeLerDaPorta() || TemCheque() != 1)
        return false;
    TZURoPosPrinterStatus status;
    FPosPrinterClass->LerStatus(status);
    if (!status.Contem(S::stAguardandoSlip))
        return false;
    const auto evento = [&](TZURoPosOperacaoCheque op) {
        if (OnAguardarCheque)
            OnAguardarCheque(status, op, FCancelarEsperaCheque);
    };
    const auto inicio = Relogio::now();
    // EjetarCheque leaves this flag set even outside a wait; without the reset the loop would end
    // before its first pass.
    FCancelarEsperaCheque = false;
    while (!FCancelarEsperaCheque && !status.Contem(S::stTOF)) {
        // Status is read about twice a second, while the inner loop calls the handler about every
        // 50 ms so that a cancel is noticed quickly.
        const auto prazo = Relogio::now() + std::chrono::milliseconds(500);
        evento(operacao);
        while (!FCancelarEsperaCheque && Relogio::now() < prazo) {
            evento(TZURoPosOperacaoCheque::agcSleep);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (FCancelarEsperaCheque)
            break;
        // Each poll starts from an empty status, so no flag from the previous one can carry over.
        status = TZURoPosPrinterStatus();
        FPosPrinterClass->LerStatus(status);
        // A printer that stops answering, or a cheque that never comes within
        // the time given, ends the wait as cancelled.
        if (status.Contem(S::stErroLeitura)) {
            GravarLog("   Leitura de status falhou aguardando cheque");
            // A limit is checked only after a poll: with SegundosEspera 1 the wait ends after the
            // second round, at about one second. A cheque seen in that same poll still counts as
            // arrived.
            FCancelarEsperaCheque = true;
        } else if (SegundosEspera > 0 && !status.Contem(S::stTOF) &&
                   Relogio::now() - inicio >= std::chrono::seconds(SegundosEspera)) {
            GravarLog("   Tempo de espera do cheque esgotado");
            FCancelarEsperaCheque = true;
        }
    }
    // Taken before the final events, so what the handler does to the flag during agcConcluido no
    // longer changes the result.
    const bool pronto = !FCancelarEsperaCheque;
    if (!pronto) {
        evento(TZURoPosOperacaoCheque::agcCancelado);
        EjetarCheque();
    } else {
        evento(TZURoPosOperacaoCheque::agcConcluido);
    }
    FCancelarEsperaCheque = false;
    return pronto;
}

void TZURoPosPrinter::ImprimirCheque(int CodBanco, Money AValor, TDateTime ADataEmissao,
                                     const std::string& AFavorecido, const std::string& ACidade,
                                     const std::string& AComplemento, bool LerCMC7, int SegundosEspera)
{
    GravarLog("ImprimirCheque( " + std::to_string(CodBanco) + ", " + AValor.FormatBR() + ", " +
              FormatDateDMY(ADataEmissao) + ", " + AFavorecido + ", " + ACidade + ", " + AComplemento + ", " +
              (LerCMC7 ? "LerCMC7" : "NaoLerCMC7") + ", " + std::to_string(SegundosEspera) + " )");
    // Only 0 refuses; any other answer goes on, whereas AguardarCheque insists on 1.
    if (TemCheque() == 0)
        throw EPosPrinterException("Sem Impressora de Cheques");
    // A request for MICR reading is dropped without an error when the port or printer cannot do
    // it, and CodBanco is then used.
    const bool lerMICR = LerCMC7 && PodeLerDaPorta() && TemMICR() == 1;
    // Lines still waiting in the buffer are discarded, not printed.
    FBuffer.Clear();
    ImprimirCmd(FPosPrinterClass->ComandoCarregaCheque(lerMICR, SegundosEspera));

    int banco = CodBanco;
    if (lerMICR) {
        // When the wait fails the method returns normally and nothing is printed on the cheque.
        if (!AguardarCheque(TZURoPosOperacaoCheque::agcImpressao, SegundosEspera))
            return;
        // The bank read replaces CodBanco: "341" gives 341, "001" gives 1. If the bank part is
        // empty or not numeric, std::stoi throws and CodBanco stays in force.
        try {
            TZURoCMC7 cmc7;
            cmc7.SetCMC7(LeituraCheque());
            const int lido = std::stoi(cmc7.Banco());
            if (lido != banco) {
                GravarLog("   Usando CodBanco " + std::to_string(lido) + ", lido do CMC7");
                banco = lido;
            }
        } catch (...) {
        }
    }

    TZURoPosCheque* layout = FPosCheques.FindPosCheque(banco, true);
    if (!layout)
        throw EPosPrinterException("Erro ao ler coordenadas do Banco: " + std::to_string(banco));
    // The lookup may return another bank's layout, which is used and logged; only a null result is
    // an error.
    if (layout->FCodBanco != banco)
        GravarLog("   Banco " + std::to_string(banco) +
                  " nao encontrado, usando Banco: " + std::to_string(layout->FCodBanco));

    TZURoExtenso extenso;
    extenso.SetIdioma(TZURoExtensoIdioma::idiPortuguesBr);
    const TDateTimeParts data = DecodeDateTime(ADataEmissao);
    const TZURoPonto2D d = FPosCheques.Dimensao();
    const TZURoPosComandos& c = FPosPrinterClass->Cmd();
    Bytes cmd = ComandoPaginaCheque();
    cmd += ComandoCampoCheque(layout->FValor, d, "#" + AValor.FormatBR(2) + "#");
    cmd += ComandoCampoCheque(layout->FExtenso, d, "#" + extenso.ValorToTexto(AValor.ToDouble()) + "#");
    cmd += ComandoCampoCheque(layout->FFavorecido, d, AFavorecido);
    cmd += ComandoCampoCheque(layout->FCidade, d, ACidade);
    cmd += ComandoCampoCheque(layout->FDia, d, DoisDigitos(data.day));
    cmd += ComandoCampoCheque(layout->FMes, d, kMeses[std::clamp(data.month, 1, 12) - 1]);
    cmd += ComandoCampoCheque(layout->FAno, d, std::to_string(data.year));
    cmd += ComandoCampoCheque(layout->FComplemento, d, AComplemento);
    // The fields are gathered in one command string; the page is printed before page mode is left,
    // and the page feed comes last.
    cmd += c.ImprimePagina + c.DesligaModoPagina + c.PuloDePagina;
    ImprimirCmd(cmd);
}

// X and Y follow the same scale as the bank layouts. If AguardaCheque is set but the port cannot
// be read, the wait is skipped and the text is sent straight away.
void TZURoPosPrinter::ImprimirTextoCheque(int X, int Y, const std::string& AString, bool AguardaCheque,
                                          int SegundosEspera)
{
    GravarLog("ImprimirTextoCheque( " + std::to_string(X) + ", " + std::to_string(Y) + ", " + AString + " )");
    if (TemCheque() == 0)
        throw EPosPrinterException("Sem Impressora de Cheques");
    FBuffer.Clear();
    ImprimirCmd(FPosPrinterClass->ComandoCarregaCheque(false, SegundosEspera));
    if (AguardaCheque && PodeLerDaPorta() &&
        !AguardarCheque(TZURoPosOperacaoCheque::agcImpressao, SegundosEspera))
        return;
    const TZURoPosComandos& c = FPosPrinterClass->Cmd();
    ImprimirCmd(ComandoPaginaCheque() + ComandoCampoCheque({X, Y}, FPosCheques.Dimensao(), AString) +
                c.ImprimePagina + c.DesligaModoPagina + c.PuloDePagina);
}

void TZURoPosPrinter::EjetarCheque()
{
    GravarLog("EjetarCheque");
    ImprimirCmd(FPosPrinterClass->ComandoEjetarCheque());
    // Ends a wait in progress when called from the OnAguardarCheque handler.
    FCancelarEsperaCheque = true;
}

// Starts the reading but does not return the line, which the caller fetches with LeituraCheque.
// The outcome of the optional wait is not reported either.
void TZURoPosPrinter::LerCMC7(bool AguardaCheque, int SegundosEspera)
{
    GravarLog("LerCMC7");
    if (!PodeLerDaPorta())
        throw EPosPrinterException("Leitura de Informações não disponível na porta: " +
                                   NomeDeviceType(FDevice->DeviceType()));
    if (TemMICR() == 0)
        throw EPosPrinterException("Sem leitor MICR");
    ImprimirCmd(FPosPrinterClass->ComandoLerCMC7(0));
    if (AguardaCheque)
        AguardarCheque(TZURoPosOperacaoCheque::agcLerCMC7, SegundosEspera);
}

Bytes TZURoPosPrinter::LeituraCheque()
{
    GravarLog("GetLeituraCheque");
    return FPosPrinterClass->LeituraCheque();
}
