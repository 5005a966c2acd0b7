#include "InstanciaUnica.h"

#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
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
            emit Ativar();
        }
    });
}

TInstanciaUnica::~TInstanciaUnica() = default;

QString TInstanciaUnica::NomeInstancia()
{
    const QByteArray raiz = QByteArray::fromStdString(platform::PdvRoot());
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
    FTrava.reset();
    // The first instance may still be starting: try for a few seconds.
    for (int tentativa = 0; tentativa < 50; ++tentativa) {
        QLocalSocket socket;
        socket.connectToServer(nome);
        if (socket.waitForConnected(100)) {
            socket.write("ativar");
            socket.waitForBytesWritten(1000);
            socket.disconnectFromServer();
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}
