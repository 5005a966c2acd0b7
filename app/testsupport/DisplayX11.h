#pragma once
// A window test run again on a real X display: an Xvfb of 1280x1024 (the size
// the demo runs at) started for it on a free display number, which Xvfb tells
// through a descriptor, and this test program started on it (xcb platform,
// the default fonts) running only the tests `filtro` names. Xvfb is stopped by its PID
// once the child ends. Widths measured on the offscreen platform are not the
// ones a cashier sees.

#include <filesystem>
#include <iostream>
#include <string>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace pdvtest
{

// Called by a test that may run on a real display: notes the platform it got, which
// RodarNoDisplayX11 looks for.
inline void AnotarPlataforma()
{
    std::cout << "[ INFO     ] platform " << QGuiApplication::platformName().toStdString() << std::endl;
}

struct ResultadoX11 {
    bool passou = false;
    // What went wrong with Xvfb, or the child's whole output.
    std::string saida;
};

inline ResultadoX11 RodarNoDisplayX11(const std::string& filtro)
{
    ResultadoX11 resultado;
    QProcess xvfb;
    xvfb.setProgram(QStringLiteral("Xvfb"));
    xvfb.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"),
                       QStringLiteral("tcp")});
    xvfb.start();
    if (!xvfb.waitForStarted(60000)) {
        resultado.saida = "Xvfb: " + xvfb.errorString().toStdString();
        return resultado;
    }
    QByteArray numero;
    for (const QDeadlineTimer prazo(60000);
         !numero.contains('\n') && !prazo.hasExpired() && xvfb.state() == QProcess::Running;) {
        xvfb.waitForReadyRead(1000);
        numero += xvfb.readAllStandardOutput();
    }
    if (!numero.contains('\n')) {
        xvfb.kill();
        xvfb.waitForFinished(60000);
        resultado.saida = "no display from Xvfb: " + xvfb.readAllStandardError().toStdString();
        return resultado;
    }

    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    ambiente.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(numero.trimmed()));
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe").string()),
                {QStringLiteral("--gtest_filter=") + QString::fromStdString(filtro)});
    const bool terminou = filho.waitForStarted(60000) && filho.waitForFinished(600000);
    if (!terminou) {
        filho.kill();
        filho.waitForFinished(60000);
    }
    resultado.saida = filho.readAll().toStdString();
    xvfb.terminate();
    if (!xvfb.waitForFinished(60000)) {
        xvfb.kill();
        xvfb.waitForFinished(60000);
    }
    // The child ran its tests on xcb (each notes the platform it got) and passed them all.
    resultado.passou = terminou && filho.exitStatus() == QProcess::NormalExit && filho.exitCode() == 0 &&
                       resultado.saida.find("[  PASSED  ]") != std::string::npos &&
                       resultado.saida.find("[  FAILED  ]") == std::string::npos &&
                       resultado.saida.find("platform xcb") != std::string::npos &&
                       resultado.saida.find("platform offscreen") == std::string::npos;
    return resultado;
}

} // namespace pdvtest
