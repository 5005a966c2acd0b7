#include "InstanciaUnica.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

#include "PathMap.h"

TInstanciaUnica::TInstanciaUnica(QObject* parent) : QObject(parent)
{
    connect(&FServidor, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = FServidor.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // The answer tells the later start that this instance is alive and comes forward.
            socket->write("ok");
            socket->flush();
            emit Ativar();
        }
    });
}

TInstanciaUnica::~TInstanciaUnica() = default;

QString TInstanciaUnica::NomeInstancia()
{
    // The folder resolved: one $PDV_ROOT however it is spelled ("..", a symbolic link).
    std::error_code erro;
    std::filesystem::path pasta = std::filesystem::weakly_canonical(platform::PdvRoot(), erro);
    if (erro)
        pasta = platform::PdvRoot();
    const QByteArray raiz = QByteArray::fromStdString(pasta.string());
    const QString usuario = qEnvironmentVariable("USER", QString::number(getuid()));
    const QByteArray hash = QCryptographicHash::hash(raiz, QCryptographicHash::Sha1).toHex().left(12);
    return QStringLiteral("pdv-%1-%2").arg(usuario, QString::fromLatin1(hash));
}

bool TInstanciaUnica::Iniciar()
{
    const QString nome = NomeInstancia();
    // The lock decides which process is the first; the socket only carries
    // the request to come to the front. A lock left by a dead process is
    // taken over.
    FTrava = std::make_unique<QLockFile>(QDir::temp().filePath(nome + QStringLiteral(".lock")));
    FTrava->setStaleLockTime(0);
    if (FTrava->tryLock(0)) {
        QLocalServer::removeServer(nome);
        FServidor.setSocketOptions(QLocalServer::UserAccessOption);
        if (!FServidor.listen(nome))
            qWarning("LOJACAIXA: %s", qPrintable(FServidor.errorString()));
        return true;
    }
    QString maquina;
    QString aplicacao;
    if (!FTrava->getLockInfo(&FProcesso, &maquina, &aplicacao))
        FProcesso = 0;
    FTrava.reset();
    // The first instance may still be starting: look for it for a while, then wait for its answer.
    QDeadlineTimer prazo(FPrazo);
    while (!prazo.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(nome);
        if (socket.waitForConnected(100)) {
            socket.write("ativar");
            socket.waitForBytesWritten(1000);
            // The answer may already have been read while the request was written.
            QByteArray resposta = socket.readAll();
            while (!resposta.contains("ok") && socket.state() == QLocalSocket::ConnectedState &&
                   !prazo.hasExpired())
                if (socket.waitForReadyRead(static_cast<int>(std::max<qint64>(prazo.remainingTime(), 1))))
                    resposta += socket.readAll();
            FRespondeu = resposta.contains("ok");
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}
