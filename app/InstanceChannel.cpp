#include "app/InstanceChannel.h"

#include "common/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace {

// A path in UTF-8, ended by a newline; an empty line names no file.
QByteArray message(const QString& path)
{
    return (path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath()).toUtf8() + '\n';
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent)
    : QObject(parent)
    , mServer(new QLocalServer(this))
{
    connect(mServer, &QLocalServer::newConnection, this, &InstanceChannel::onNewConnection);
}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::serverName()
{
    // The runtime folder belongs to one user's session (XDG_RUNTIME_DIR);
    // Qt makes one of the user's own when the session has none.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(QStringLiteral("quavrint-sync.socket"));
}

bool InstanceChannel::handOver(const QString& path, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(message(path));
    if (!socket.waitForBytesWritten(timeoutMs)) {
        QVN_LOG << "InstanceChannel: the running window did not take the file:" << socket.errorString();
        return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool InstanceChannel::listen()
{
    mServer->setSocketOptions(QLocalServer::UserAccessOption);
    if (mServer->listen(serverName()))
        return true;
    // Nobody answered on it (handOver came first): a socket left behind.
    QLocalServer::removeServer(serverName());
    if (mServer->listen(serverName()))
        return true;
    QVN_LOG << "InstanceChannel: cannot listen on" << serverName() << mServer->errorString();
    return false;
}

void InstanceChannel::onNewConnection()
{
    while (QLocalSocket* socket = mServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            while (socket->canReadLine()) {
                const QString path = QString::fromUtf8(socket->readLine()).chopped(1);
                QVN_LOG << "InstanceChannel: handed over by a later start:" << (path.isEmpty() ? "no file" : path);
                emit fileHandedOver(path);
            }
        });
    }
}
