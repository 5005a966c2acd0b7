// The checkout's entry: one running instance per user and $PDV_ROOT, the
// application title, the main window with its creation and first-show
// sequences, the windows kept for the whole run, and the message loop.

#include <atomic>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pthread.h>
#include <thread>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QPushButton>

#include "AberturaDosBancos.h"
#include "AppFuncoes.h"
#include "CommandLine.h"
#include "AppGuard.h"
#include "Balanca.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "FConsultaVendas.h"
#include "FPDVPrint.h"
#include "FPrincipal.h"
#include "FPergunta.h"
#include "FSelecionarCertificado.h"
#include "FStatusNFe.h"
#include "ImpressaoRelatorios.h"
#include "ImpressoraPos.h"
#include "InstanciaUnica.h"
#include "JanelasFuncoesPrincipal.h"
#include "Memory.h"
#include "SegundoInicio.h"
#include "ServicosDispositivos.h"
#include "ServicosFiscais.h"
#include "ServicosFiscaisPrincipal.h"
#include "ServicosNFe.h"
#include "ZURoNFeCheckout.h"
#include "ZURoSATExtratoFortes.h"
#include "ServicosPedidos.h"
#include "ServicosSAT.h"
#include "ZURoIntegradorCheckout.h"
#include "ZURoMail.h"
#include "ZURoNFeDANFCeFortes.h"
#include "ZURoNFeDANFeESCPOS.h"
#include "ZURoSATCheckout.h"
#include "ZURoSATExtratoESCPOS.h"
#include "ServicosVenda.h"
#include "TraducoesQt.h"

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

// Set once a signal asked the checkout to end.
std::atomic<bool> FimPedido{false};

// Ends the checkout after a signal, whatever is on screen. exit() only stops
// the event loops running now: a modal dialog (the start-up error, a
// question) returns from exec() and the code after it may open another one
// or reach main's own loop. So, until main returns, every open dialog is
// rejected and every loop told to exit, again every 20 ms; main's
// destructors then close the database connections.
void Encerrar()
{
    auto* insistir = new QTimer(qApp);
    QObject::connect(insistir, &QTimer::timeout, qApp, [] {
        for (QWidget* janela : QApplication::topLevelWidgets())
            if (auto* dialogo = qobject_cast<QDialog*>(janela); dialogo && dialogo->isVisible())
                dialogo->reject();
        QCoreApplication::exit(0);
    });
    insistir->start(20);
    EncerrarAplicacao();
}

void TratarSinais()
{
    std::thread([] {
        const sigset_t sinais = SinaisDeFim();
        int sinal = 0;
        while (sigwait(&sinais, &sinal) == 0) {
            if (FimPedido.exchange(true))
                continue;
            QMetaObject::invokeMethod(qApp, [] { Encerrar(); }, Qt::QueuedConnection);
        }
    }).detach();
}

// The one place that chooses between the subsystems built and the stand-ins
// of those still to come. The components and the receipts go first: the
// fiscal routines keep references to them and give them their design-time
// settings when made.
void MontarServicos(TContextoPrincipal& contexto)
{
    contexto.ZURoNFe1 = CriarZURoNFe();
    contexto.ZURoSAT1 = std::make_unique<TZURoSATCheckout>();
    contexto.FZURoIntegradorCeara = std::make_unique<TZURoIntegradorCheckout>();
    contexto.ZURoPosPrinter1 = CriarZURoPosPrinter();
    contexto.ZURoBAL1 = CriarZURoBAL();
    contexto.ZURoNFeDANFeESCPOS1 = std::make_unique<nfe::TZURoNFeDANFeESCPOS>();
    contexto.ZURoNFeDANFCeFortes1 = std::make_unique<nfe::TZURoNFeDANFCeFortes>();
    contexto.ZURoSATExtratoESCPOS1 = std::make_unique<TZURoSATExtratoESCPOS>();
    contexto.ZURoSATExtratoFortes1 = std::make_unique<TZURoSATExtratoFortes>();
    contexto.ZURoMail1 = std::make_unique<TZURoMail>();
    TTelaFiscal tela;
    tela.MostrarMensagem = [](const QString& mensagem, const QString& titulo, bool erro) {
        ::MostrarMensagem(mensagem, titulo, erro);
    };
    tela.MostrarStatusNFe = &MostrarStatusNFe;
    tela.Perguntar = [](const QString& pergunta, const QString& titulo) {
        return ::Confirmar(pergunta, false, titulo);
    };
    contexto.ServicosFiscais = std::make_unique<TServicosFiscais>(
        contexto, [] { return std::make_unique<TFrmPDVPrint>(); }, TServicosFiscais::TRelogio{}, std::move(tela));
}

void MontarJanelas(TFrmPrincipal& janela)
{
    // F2 (past sales) here; F12 and Insert (orders into sales) go on to the order services, whose
    // pre-sale's new sale starts as F3 does.
    TContextoPrincipal& contexto = janela.Contexto();
    janela.ServicosVenda = std::make_unique<TServicosVendaConsulta>(
        std::make_unique<TServicosPedidos>(contexto, [&janela] { janela.btnBotao1->click(); }),
        [&contexto] { return contexto.ConexaoPrincipal(); }, contexto.Configuracao,
        [&contexto] { return contexto.Agora(); });
    janela.JanelasFuncoes =
        std::make_unique<TJanelasFuncoesPrincipal>(contexto, [&janela] { janela.AtualizarCaption(); });
}

const char* const kUso =
    "uso: pdv [OPÇÕES DO QT]\n"
    "Abre o caixa: lê $PDV_ROOT/LOJAMESTRE/Binarios/LOJAMESTRE.ini (PDV_ROOT: padrão\n"
    "~/.local/share/pdv; um caminho \"C:\\...\" da configuração é uma pasta sob ele), conecta os\n"
    "bancos do Firebird que ele indica (o motor embutido quando não indica servidor) e mostra a\n"
    "tela de venda. Um segundo início com o mesmo usuário e PDV_ROOT traz o caixa aberto para a\n"
    "frente e termina. scripts/demo prepara os bancos de demonstração e o inicia.\n"
    "  OPÇÕES DO QT    as do Qt para a tela (-platform offscreen, -display :1, -style ...)\n"
    "  --help, -h      mostra este texto\n"
    "Variáveis do ambiente:\n"
    "  PDV_ROOT          a pasta de dados (bancos, configuração, documentos fiscais, logs)\n"
    "  PDV_LOJAMESTRE    o programa da retaguarda que F1 inicia\n"
    "  PDV_LOJAFISCO     o programa do XML para a contabilidade (F10, Funções)\n"
    "  PDV_NFE_SERVICOS  um arquivo de endereços da SEFAZ lido sobre a tabela embutida\n"
    "  PDV_NFE_CA        as autoridades certificadoras aceitas no TLS da SEFAZ (PEM)\n"
    "  PDV_PORTAS        portas do Windows em outros caminhos (\"COM1=/dev/ttyUSB0;LPT1=/dev/usb/lp0\")\n"
    "Saída: 0 ao sair do caixa (ou ao trazer para a frente o que já estava aberto), 2 para um\n"
    "argumento desconhecido.\n";

} // namespace

int main(int argc, char* argv[])
{
    // The usage before anything is opened; Qt's own options are taken by QApplication below.
    if (cli::WantsHelp(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc))) {
        std::fputs(kUso, stdout);
        return 0;
    }
    // The checkout's own first attachment, made in a process of its own (AberturaDosBancos.h).
    if (argc >= 2 && std::string_view(argv[1]) == "--sonda-banco") {
        QCoreApplication sonda(argc, argv);
        return SondarAnexacao(std::vector<std::string>(argv + 2, argv + argc));
    }
    platform::KeepFreedMemory();
    const sigset_t sinais = SinaisDeFim();
    pthread_sigmask(SIG_BLOCK, &sinais, nullptr);

    QApplication app(argc, argv);
    // QApplication took the options that are its own; any other word is a mistake.
    if (const QStringList resto = QCoreApplication::arguments().mid(1); !resto.isEmpty()) {
        std::fprintf(stderr, "pdv: argumento desconhecido: %s\n%s", qUtf8Printable(resto.first()), kUso);
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral("pdv"));
    QApplication::setApplicationDisplayName(QStringLiteral("LOJACAIXA"));
    InstalarTraducoesQt(app);

    TratarSinais();
    // SelecionarCertificado of the fiscal components opens the selection window.
    InstalarSeletorCertificado();
    // The report-form receipts print and preview through Qt Print Support.
    InstalarImpressaoRelatorios();

    TInstanciaUnica instancia;
    if (!IniciarComoInstanciaUnica(instancia))
        return 0;

    std::unique_ptr<TConexoes> conexoes;
    if (!AppGuard::Executar([&conexoes] { conexoes = std::make_unique<TConexoes>(); }))
        return 1;
    conexoes->DefinirPrimeiraAnexacao([](const std::vector<std::string>& arquivos) {
        EsperarPrimeiraAnexacao(arquivos, {.programaSonda = QCoreApplication::applicationFilePath()});
    });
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
    if (FimPedido)
        return 0;
    janela.show();
    AppGuard::Executar([&janela] { janela.Contexto().ServicosFiscais->CriarFrmInutilizar(); });
    if (FimPedido)
        return 0;
    return app.exec();
}
