// The checkout's entry: one running instance per user and $PDV_ROOT, the
// application title, the main window with its creation and first-show
// sequences, the windows kept for the whole run, and the message loop.

#include <cstdio>
#include <memory>

#include <QApplication>

#include "AppGuard.h"
#include "Conexoes.h"
#include "ContextoPrincipal.h"
#include "FPrincipal.h"
#include "ServicosFiscais.h"

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pdv"));
    QApplication::setApplicationDisplayName(QStringLiteral("LOJACAIXA"));

    TInstanciaUnica instancia;
    if (!instancia.Iniciar()) {
        std::fprintf(stderr, "LOJACAIXA: o caixa já está em execução.\n");
        return 0;
    }

    std::unique_ptr<TConexoes> conexoes;
    if (!AppGuard::Executar([&conexoes] { conexoes = std::make_unique<TConexoes>(); }))
        return 1;
    auto contexto = std::make_unique<TContextoPrincipal>(*conexoes);
    TFrmPrincipal janela(std::move(conexoes), std::move(contexto));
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
