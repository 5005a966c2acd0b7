// The ESC/POS receipts on any document text: the DANFCe, its summary, the cancelled DANFCe and the
// voiding receipt of an NFC-e, and the CF-e extrato, its summary and the cancellation's. The
// input is a byte of choices (bits 0-2 the receipt, bit 3 a 42-column paper, bit 4 the logo and QR
// code beside the text), the document's XML, a byte 0, then the second XML the receipt reads (the
// event, the voiding answer or the CF-e cancellation).
//
// What the printer receives is read back with the printer emulator's decoder, and no printer
// command may come from the data: no drawer pulse (ESC p or DLE DC4), no other real-time command,
// no beep, no image, exactly the layout's one cut and no more initialisations than the layout's
// own (the DANFCe's "</zera>"; the extrato's "</zera>" and its "</reset>" after the cut). Readers
// and layouts may refuse a text (EZURoException); anything else that escapes is a finding.
#include <string>
#include <vector>

#include "CFe.h"
#include "CFeCanc.h"
#include "EscPosDecoder.h"
#include "Fuzz.h"
#include "ZURoNFe.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoPosPrinter.h"
#include "ZURoSATExtratoESCPOS.h"
#include "fisNotasFiscais.h"

namespace
{

enum class Recibo { Danfce, Resumido, Cancelado, Inutilizacao, Extrato, ExtratoResumido, ExtratoCancelamento };

int Contar(const std::vector<std::string>& eventos, const std::string& inicio)
{
    int n = 0;
    for (const std::string& e : eventos)
        n += e.rfind(inicio, 0) == 0 ? 1 : 0;
    return n;
}

// Prints the NFC-e receipt; false when the text holds no document.
bool ImprimirNFCe(TZURoPosPrinter& impressora, Recibo recibo, bool lateral, const std::string& documento,
                  const std::string& segundo)
{
    nfe::TZURoNFe componente;
    // A document without its QR code text has it computed, as the checkout does.
    auto& geral = componente.Configuracoes().Geral();
    geral.SetModeloDF(nfe::TfisModeloDF::moNFCe);
    geral.SetIdCSC("000001");
    geral.SetCSC("0123456789ABCDEF0123456789ABCDEF0123");
    componente.NotasFiscais().LoadFromString(documento);
    if (componente.NotasFiscais().Count() == 0)
        return false;
    nfe::TZURoNFeDANFeESCPOS danfe;
    danfe.SetPosPrinter(&impressora);
    danfe.SetZURoNFe(&componente);
    danfe.SetImprimeLogoLateral(lateral);
    danfe.SetImprimeQRCodeLateral(lateral);
    switch (recibo) {
    case Recibo::Resumido:
        danfe.ImprimirDANFEResumido();
        break;
    case Recibo::Cancelado:
        componente.EventoNFe().LerXMLFromString(segundo);
        danfe.ImprimirDANFECancelado();
        break;
    case Recibo::Inutilizacao:
        componente.InutNFe().LerXMLFromString(segundo);
        impressora.Ativar();
        danfe.ImprimirINUTILIZACAO();
        break;
    default:
        danfe.ImprimirDANFE();
        break;
    }
    return true;
}

void ImprimirCFe(TZURoPosPrinter& impressora, Recibo recibo, bool lateral, const std::string& documento,
                 const std::string& segundo)
{
    TCFe venda;
    venda.SetAsXMLString(documento);
    TZURoSATExtratoESCPOS extrato;
    extrato.SetPosPrinter(&impressora);
    extrato.SetImprimeLogoLateral(lateral);
    extrato.SetImprimeQRCodeLateral(lateral);
    if (recibo == Recibo::ExtratoCancelamento) {
        TCFeCanc cancelamento;
        cancelamento.SetXMLString(segundo);
        extrato.ImprimirExtratoCancelamento(&venda, &cancelamento);
    } else if (recibo == Recibo::ExtratoResumido) {
        extrato.ImprimirExtratoResumido(&venda);
    } else {
        extrato.ImprimirExtrato(&venda);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho)
{
    fuzz::Entrada e(dados, tamanho);
    const unsigned escolha = e.Byte();
    const auto recibo = static_cast<Recibo>((escolha & 7) % 7);
    const bool cfe = recibo >= Recibo::Extrato;
    const std::string documento(e.Texto());
    const std::string segundo(e.Resto());

    TZURoPosPrinter impressora;
    impressora.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    impressora.SetPorta("NULL");
    impressora.SetColunasFonteNormal(escolha & 8 ? 42 : 48);
    impressora.Pausa = [](int) {};
    Bytes impresso;
    impressora.OnEnviarStringDevice = [&impresso](const Bytes& b, bool& tratado) {
        impresso += b;
        tratado = true;
    };
    try {
        if (cfe)
            ImprimirCFe(impressora, recibo, escolha & 16, documento, segundo);
        else if (!ImprimirNFCe(impressora, recibo, escolha & 16, documento, segundo))
            return 0;
    } catch (const EZURoException&) {
        return 0; // a text the reader or the layout refuses
    }

    TEscPosDecoder decodificador;
    decodificador.Alimentar(impresso);
    decodificador.Finalizar();
    const std::vector<std::string>& eventos = decodificador.Eventos();
    const auto falhar = [&](const char* o_que) {
        std::fprintf(stderr, "%s", decodificador.Transcricao().c_str());
        PDV_FUZZ_CHECK(false, o_que);
    };
    if (Contar(eventos, "[GAVETA") != 0)
        falhar("a gaveta abriu");
    if (Contar(eventos, "[DESLIGAR") + Contar(eventos, "[TEMPO REAL") + Contar(eventos, "[STATUS TEMPO REAL") +
            Contar(eventos, "[LIMPA BUFFER") !=
        0)
        falhar("um comando de tempo real (DLE DC4) veio dos dados");
    if (Contar(eventos, "[BEEP") + Contar(eventos, "[IMAGEM") != 0)
        falhar("um bipe ou uma imagem veio dos dados");
    if (Contar(eventos, "[CORTE") != 1)
        falhar("o recibo não tem exatamente um corte");
    if (Contar(eventos, "[INICIALIZA]") > (cfe ? 2 : 1))
        falhar("uma inicialização veio dos dados");
    return 0;
}
