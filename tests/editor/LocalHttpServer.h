#pragma once
// A small HTTP server on 127.0.0.1 for tests: serves fixed answers by path,
// or holds a request open without ever answering. It runs in the test's own
// event loop, so it answers while the code under test pumps events.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

namespace tavolin::test {

class LocalHttpServer : public QTcpServer {
 public:
  struct Answer {
    QByteArray type;
    QByteArray body;
    bool hold = false;  // never answer
  };
  LocalHttpServer() {
    listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    connect(this, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* s = nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, s, [this, s] { onRead(s); });
        connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
      }
    });
  }
  QString url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path);
  }
  void serve(const QString& path, const QByteArray& type, const QByteArray& body) {
    answers_.insert(path, {type, body, false});
  }
  void hold(const QString& path) { answers_.insert(path, {{}, {}, true}); }
  QStringList requested;

 private:
  void onRead(QTcpSocket* s) {
    QByteArray& buffer = buffers_[s];
    buffer += s->readAll();
    if (!buffer.contains("\r\n\r\n")) return;
    const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
    buffer.clear();
    const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
    requested << path;
    const auto it = answers_.constFind(path);
    if (it == answers_.cend()) {
      s->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
      s->disconnectFromHost();
      return;
    }
    if (it->hold) return;
    s->write("HTTP/1.1 200 OK\r\nContent-Type: " + it->type + "\r\nContent-Length: " +
             QByteArray::number(it->body.size()) + "\r\nConnection: close\r\n\r\n" + it->body);
    s->disconnectFromHost();
  }
  QHash<QString, Answer> answers_;
  QHash<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace tavolin::test
