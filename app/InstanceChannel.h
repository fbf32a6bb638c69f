#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

// One window per user session: the first start listens on a local socket in
// the session's runtime folder; a later start hands its file (or nothing, to
// bring the window to the front) over to it and ends.
class InstanceChannel : public QObject
{
    Q_OBJECT

public:
    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket's path: in the runtime folder of the user's session.
    static QString serverName();
    // Hands `path` (made absolute; empty for none) to a running window. False
    // when none listens: this start is the first.
    static bool handOver(const QString& path, int timeoutMs = 2000);
    // Listens for later starts; a socket left by a start that ended without
    // closing it is taken over.
    bool listen();

signals:
    // A later start's file; empty when it gave none.
    void fileHandedOver(const QString& path);

private:
    void onNewConnection();

    QLocalServer* mServer;
};
