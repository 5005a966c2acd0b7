// The checkout's entry: one running instance per user and $PDV_ROOT, the
// application title, the main window with its creation and first-show
// sequences, the windows kept for the whole run, and the message loop.

#include <csignal>
#include <cstdio>
#include <memory>

#include <pthread.h>
#include <thread>

#include <QApplication>

#include "AppFuncoes.h"
#include "AppGuard.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "FConfigurar.h"
#include "FPDVPrint.h"
#include "FPrincipal.h"
#include "FSelecionarCertificado.h"
#include "ImpressoraPos.h"
#include "InstanciaUnica.h"
#include "JanelasFuncoes.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscais.h"
#include "ServicosFiscaisPrincipal.h"
#include "ServicosNFe.h"
#include "ServicosSAT.h"
#include "ServicosVenda.h"

namespace
{

// SIGTERM, SIGINT and SIGHUP end the checkout as leaving does. They are
// blocked in every thread from the start (threads inherit the mask) and taken
// by one thread that waits for them, so the Firebird client library's own
// handlers, which start a shutdown of the engine that races with the
// program's own detach, never run.
sigset_t SinaisDeFim()
{
    sigset_t sinais;
    sigemptyset(&sinais);
    for (int sinal : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&sinais, sinal);
    return sinais;
}

void TratarSinais()
{
    std::thread([] {
        const sigset_t sinais = SinaisDeFim();
        int sinal = 0;
        while (sigwait(&sinais, &sinal) == 0)
            QMetaObject::invokeMethod(
                qApp, [] { EncerrarAplicacao(); }, Qt::QueuedConnection);
    }).detach();
}

// The one place that chooses between the subsystems built and the stand-ins
// of those still to come. The components go first: the fiscal routines keep
// references to them.
void MontarServicos(TContextoPrincipal& contexto)
{
    contexto.ZURoNFe1 = std::make_unique<TZURoNFeNaoImplementado>();
    contexto.ZURoSAT1 = std::make_unique<TZURoSATNaoImplementado>();
    contexto.FZURoIntegradorCeara = std::make_unique<TZURoIntegradorNaoImplementado>();
    contexto.ZURoPosPrinter1 = CriarZURoPosPrinter();
    contexto.ZURoBAL1 = std::make_unique<TZURoBALNaoImplementado>();
    contexto.ServicosFiscais =
        std::make_unique<TServicosFiscais>(contexto, [] { return std::make_unique<TFrmPDVPrint>(); });
}

void MontarJanelas(TFrmPrincipal& janela)
{
    janela.ServicosVenda = std::make_unique<TServicosVendaNaoImplementado>();
    janela.JanelasFuncoes = std::make_unique<TJanelasFuncoesConfigurar>(
        janela.Contexto(), [&janela] { janela.AtualizarCaption(); });
}

} // namespace

int main(int argc, char* argv[])
{
    const sigset_t sinais = SinaisDeFim();
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pdv"));
    QApplication::setApplicationDisplayName(QStringLiteral("LOJACAIXA"));

    TratarSinais();
    // SelecionarCertificado of the fiscal components opens the selection window.
    InstalarSeletorCertificado();

    TInstanciaUnica instancia;
    if (!instancia.Iniciar()) {
        std::fprintf(stderr, "LOJACAIXA: o caixa já está em execução.\n");
        return 0;
    }

    std::unique_ptr<TConexoes> conexoes;
    if (!AppGuard::Executar([&conexoes] { conexoes = std::make_unique<TConexoes>(); }))
        return 1;
    auto contexto = std::make_unique<TContextoPrincipal>(*conexoes);
    MontarServicos(*contexto);
    TFrmPrincipal janela(std::move(conexoes), std::move(contexto));
    MontarJanelas(janela);
    QObject::connect(&instancia, &TInstanciaUnica::Ativar, &janela, [&janela] {
        janela.setWindowState((janela.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        janela.show();
        janela.raise();
        janela.activateWindow();
    });
    janela.show();
    AppGuard::Executar([&janela] { janela.Contexto().ServicosFiscais->CriarFrmInutilizar(); });
    return app.exec();
}
