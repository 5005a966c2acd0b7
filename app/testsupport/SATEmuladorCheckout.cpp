/*
 * Points the SAT and receipt-printer components a checkout context already holds at emulators, so
 * tests exercise the same objects as the program. TSATEmuladorCheckout reaches both through the
 * context, configures them and lends the SAT an extrato that it owns itself; Ativar then activates
 * and associates the SAT, checking the reply code of each step. TEmuladorImpressora runs the
 * printer emulator as a process, and tests learn what was printed by polling the transcript file
 * in its folder. TBancadaSAT prepares the folders and the environment variable these need and
 * starts the printer emulator.
 */
#include "SATEmuladorCheckout.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "ContextoPrincipal.h"
#include "EscPosEmulador.h"
#include "ImpressoraPos.h"
#include "SATEmulador.h"
#include "ZURoIntegrador.h"
#include "ZURoSAT.h"
#include "ZURoSATCheckout.h"
#include "ZURoSATExtratoESCPOS.h"
#include "ZURoText.h"

namespace pdvtest
{

std::string BibliotecaSATEmulador()
{
    return SAT_EMULADOR;
}

namespace
{

// The cast gives null both for another implementation and for an empty pointer, so either one ends
// in the exception and never in a null reference.
TZURoSAT& SATDoContexto(TContextoPrincipal& contexto)
{
    auto* sat = dynamic_cast<TZURoSATCheckout*>(contexto.ZURoSAT1.get());
    if (!sat)
        throw std::runtime_error("the context's SAT is not the real component");
    return sat->Componente();
}

TZURoPosPrinter& ImpressoraDoContexto(TContextoPrincipal& contexto)
{
    auto* impressora = dynamic_cast<TZURoPosPrinterAdaptador*>(contexto.ZURoPosPrinter1.get());
    if (!impressora)
        throw std::runtime_error("the context's receipt printer is not the real one");
    return impressora->Impressora();
}

} // namespace

// The printer is set up first because the extrato is given its address. The context must outlive
// this object: it is kept by reference and used again by the destructor.
TSATEmuladorCheckout::TSATEmuladorCheckout(TContextoPrincipal& contexto, const std::string& portaImpressora,
                                           TZURoIntegrador* integrador)
    : FContexto(contexto), FExtrato(std::make_unique<TZURoSATExtratoESCPOS>())
{
    const TRConfiguracao& c = contexto.Configuracao;
    TZURoPosPrinter& impressora = ImpressoraDoContexto(contexto);
    impressora.SetModelo(TZURoPosPrinterModelo::ppEscPosEpson);
    impressora.SetPorta(portaImpressora);
    impressora.SetColunasFonteNormal(c.ColunasNormal);
    impressora.SetEspacoEntreLinhas(20);
    impressora.SetLinhasBuffer(0);
    impressora.SetLinhasEntreCupons(7);
    impressora.Device().SetTimeOut(10);
    impressora.SetControlePorta(true);
    impressora.SetCortaPapel(true);
    impressora.SetTraduzirTags(true);
    impressora.SetIgnorarTags(false);
    impressora.SetVerificarImpressora(true);
    // The emulator cuts paper and opens drawers at once.
    impressora.Pausa = [](int) {};

    TZURoSAT& sat = SATDoContexto(contexto);
    // The component is taken down before its model and library change, and Inicializar at the end
    // brings it up only once every setting is in place.
    sat.DesInicializar();
    if (integrador) {
        sat.SetIntegrador(integrador);
        sat.SetModelo(TZURoSATModelo::mfe_Integrador_XML);
    } else {
        sat.SetModelo(TZURoSATModelo::satDinamico_cdecl);
        sat.SetNomeDLL(SAT_EMULADOR);
    }
    sat.Config.ide_numeroCaixa = c.TerminalPDV;
    sat.Config.ide_CNPJ = KeepDigits(c.RespTec_CNPJ.toStdString());
    sat.Config.emit_CNPJ = KeepDigits(c.CNPJ.toStdString());
    sat.Config.emit_IE = KeepDigits(c.IE.toStdString());
    sat.Config.emit_IM = KeepDigits(c.IM.toStdString());
    sat.Config.ide_tpAmb = TfisTipoAmbiente::taHomologacao;
    // Only 3 selects the normal regime; 1, 2 or an unset 0 all give simples nacional.
    sat.Config.emit_cRegTrib =
        c.RegimeTributario == 3 ? TfisRegTrib::RTRegimeNormal : TfisRegTrib::RTSimplesNacional;
    sat.Config.SetPaginaDeCodigo(65001);
    sat.Config.infCFe_versaoDadosEnt = 0.07;
    sat.ConfigArquivos.SalvarCFe = true;
    sat.ConfigArquivos.SalvarCFeCanc = true;
    sat.ConfigArquivos.SalvarEnvio = true;
    sat.ConfigArquivos.SepararPorAno = true;
    sat.ConfigArquivos.SetSepararPorMes(true);
    sat.ConfigArquivos.SetPastaCFeVenda("C:\\LOJAMESTRE\\SAT\\Venda");
    sat.ConfigArquivos.SetPastaCFeCancelamento("C:\\LOJAMESTRE\\SAT\\Cancelamento");
    sat.ConfigArquivos.SetPastaEnvio("C:\\LOJAMESTRE\\SAT\\Envio");
    FExtrato->SetPosPrinter(&impressora);
    FExtrato->SetImprimeQRCode(true);
    // The SAT receives a bare pointer while FExtrato keeps the ownership, so the destructor has to
    // take it back.
    sat.SetExtrato(FExtrato.get());
    sat.Inicializar();
}

// The SAT lives on in the context after FExtrato is gone, so its pointer is cleared here. The cast
// is tested in place instead of calling SATDoContexto, which throws: an exception leaving a
// destructor would end the program.
TSATEmuladorCheckout::~TSATEmuladorCheckout()
{
    if (auto* sat = dynamic_cast<TZURoSATCheckout*>(FContexto.ZURoSAT1.get()))
        sat->Componente().SetExtrato(nullptr);
}

TZURoSAT& TSATEmuladorCheckout::SAT()
{
    return SATDoContexto(FContexto);
}

void TSATEmuladorCheckout::Ativar()
{
    const TRConfiguracao& c = FContexto.Configuracao;
    TZURoSAT& sat = SAT();
    sat.AtivarSAT(1, c.CNPJ.toStdString(), c.UFID);
    // Accepting 4003 lets a second call on an already active emulator go on to the association.
    if (sat.Resposta.codigoDeRetorno != 4000 && sat.Resposta.codigoDeRetorno != 4003)
        throw std::runtime_error("AtivarSAT: " + sat.RespostaComando());
    // Stays empty when the context installed no handler, and is passed on like that.
    std::string assinatura;
    if (sat.OnGetsignAC)
        sat.OnGetsignAC(assinatura);
    // The order matters: the software house's CNPJ first, then the emitter's, joined without a
    // separator. Two CNPJs of 14 digits make 28.
    sat.AssociarAssinatura(KeepDigits(c.RespTec_CNPJ.toStdString()) + KeepDigits(c.CNPJ.toStdString()),
                           assinatura);
    if (sat.Resposta.codigoDeRetorno != 13000)
        throw std::runtime_error("AssociarAssinatura: " + sat.RespostaComando());
}

std::vector<std::string> EmitidosSAT(const std::string& pasta)
{
    return TSATEmulador::Emitidos(pasta);
}

// The emulator process of the device tests, stopped by its PID when it goes.
struct TEmuladorImpressora::TProcesso {
    Emulador emulador;
};

// Members are initialised in the order the header declares them, so the process exists before its
// port is asked for.
TEmuladorImpressora::TEmuladorImpressora(const std::string& pasta, const std::string& estado)
    : FProcesso(new TProcesso{Emulador({"--estado", estado}, pasta)}), FPasta(pasta),
      FPorta(FProcesso->emulador.Porta())
{
}

// Defaulted here, where TProcesso is complete; in the header the unique_ptr could not delete it.
TEmuladorImpressora::~TEmuladorImpressora() = default;

// Reads the whole file again at each call. A file not yet created gives an empty list, and a last
// line still without its newline is returned too.
std::vector<std::string> TEmuladorImpressora::Transcricao() const
{
    std::vector<std::string> linhas;
    std::ifstream arquivo(FPasta + "/transcricao.txt");
    for (std::string linha; std::getline(arquivo, linha);)
        linhas.push_back(linha);
    return linhas;
}

std::vector<std::string>
TEmuladorImpressora::Aguardar(const std::function<bool(const std::vector<std::string>&)>& pronta) const
{
    // Up to 30 s, generous for a loaded machine.
    std::vector<std::string> linhas;
    // The deadline is tested after the reading, so at least one reading is always made. Running
    // out of time raises nothing: the caller gets the last reading and must check it.
    const auto prazo = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (true) {
        linhas = Transcricao();
        if (pronta(linhas) || std::chrono::steady_clock::now() >= prazo)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return linhas;
}

std::vector<std::string> TEmuladorImpressora::AguardarCortes(int cortes) const
{
    return Aguardar([cortes](const std::vector<std::string>& linhas) {
        return std::count(linhas.begin(), linhas.end(), "[CORTE TOTAL]") >= cortes;
    });
}

// Compares the whole line, and only the last one at the moment of a reading, so `ultima` should be
// a line after which the printer stays quiet.
std::vector<std::string> TEmuladorImpressora::AguardarUltima(const std::string& ultima) const
{
    return Aguardar([&ultima](const std::vector<std::string>& linhas) {
        return !linhas.empty() && linhas.back() == ultima;
    });
}

// The variable belongs to the whole process, so two of these objects at once would share the last
// folder set. The printer's folder is made before its emulator starts, which writes there.
TBancadaSAT::TBancadaSAT(const std::string& raiz) : FPasta(raiz + "/SATEmulador")
{
    std::filesystem::create_directories(FPasta);
    ::setenv("SAT_EMULADOR_PASTA", FPasta.c_str(), 1);
    std::filesystem::create_directories(raiz + "/impressora");
    std::filesystem::create_directories(raiz + "/LOJAMESTRE/Log");
    FImpressora = std::make_unique<TEmuladorImpressora>(raiz + "/impressora");
}

TBancadaSAT::~TBancadaSAT()
{
    // The printer emulator is stopped first; the variable is then removed, not put back to an
    // earlier value.
    FImpressora.reset();
    ::unsetenv("SAT_EMULADOR_PASTA");
}

} // namespace pdvtest
