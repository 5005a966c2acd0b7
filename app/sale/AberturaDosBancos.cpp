/*
 * Opens the database files first in a child process and runs a local event loop until that process
 * ends, a stuck lock table is seen or the loop is stopped from elsewhere. The timer and the
 * finished signal share the locals below by reference, and the code after the loop acts on what
 * they left there.
 */
#include "AberturaDosBancos.h"

#include <QEventLoop>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include "Abort.h"
#include "AppGetConnect.h"
#include "FStatus.h"
#include "TabelaDeBloqueios.h"

void EsperarPrimeiraAnexacao(const std::vector<std::string>& arquivos, const TOpcoesAbertura& opcoes)
{
    QStringList argumentos{QStringLiteral("--sonda-banco")};
    for (const std::string& arquivo : arquivos)
        argumentos << QString::fromStdString(arquivo);
    MostrarStatus(QStringLiteral("LOJACAIXA"), QString::fromUtf8(kAbrindoBanco), true);
    // A destructor closes the status window, so the early return and the exceptions below close it
    // too.
    struct FecharStatus {
        ~FecharStatus() { MostrarStatus(QString(), QString(), false); }
    } fecharStatus;

    QProcess sonda;
    sonda.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sonda.setStandardOutputFile(QProcess::nullDevice());
    sonda.start(opcoes.programaSonda, argumentos);
    if (!sonda.waitForStarted(-1))
        return; // the checkout attaches itself, as it did without a probe

    TVigiaBloqueios vigia(arquivos);
    std::optional<TTabelaPresa> presa;
    bool terminou = false;
    bool avisado = false;
    const auto inicio = opcoes.agora();
    QEventLoop espera;
    QTimer olhar;
    olhar.setInterval(static_cast<int>(opcoes.intervalo.count()));
    QObject::connect(&olhar, &QTimer::timeout, &espera, [&] {
        // A probe that ended before the finished signal was connected is noticed here, at the next
        // tick.
        if (sonda.state() == QProcess::NotRunning) {
            terminou = true;
        } else if ((presa = vigia.Observar())) {
            terminou = true;
        } else if (!avisado && opcoes.agora() - inicio >= opcoes.aviso) {
            // Set once so later ticks leave the status line alone; with the defaults, 15 s at 250
            // ms, that is about the 60th tick.
            avisado = true;
            MostrarStatus(QStringLiteral("LOJACAIXA"), QString::fromUtf8(kAbrindoBancoDemora), true);
        }
        if (terminou)
            espera.quit();
    });
    QObject::connect(&sonda, &QProcess::finished, &espera, [&] {
        terminou = true;
        espera.quit();
    });
    olhar.start();
    espera.exec();
    olhar.stop();
    if (sonda.state() != QProcess::NotRunning) {
        // Waiting on the stuck table (or the checkout was asked to end): only SIGKILL ends it.
        sonda.kill();
        sonda.waitForFinished(-1);
    }
    if (presa) {
        LembrarTabelaPresa(*presa);
        throw EBancoDados(MensagemTabelaPresa(*presa));
    }
    if (!terminou)
        throw EAbort();
}
