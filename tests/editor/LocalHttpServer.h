#pragma once
// A small HTTP server on 127.0.0.1 for tests: serves fixed answers by path,
// holds a request open without ever answering, sends the start of an answer
// and then nothing more, or trickles an answer in a few bytes at a time. It
// runs in the test's own event loop, so it answers while the code under test
// pumps events.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <memory>

namespace tavolin::test {

class LocalHttpServer : public QTcpServer {
 public:
  struct Answer {
    QByteArray type;
    QByteArray body;
    bool hold = false;      // never answer
    bool partial = false;   // send the headers and body, then keep the connection open
    qint64 length = -1;     // announced length (trickle, partial); -1: the body's
    int chunk = 0;          // trickle: bytes per tick after the body
    int intervalMs = 0;     // trickle: time between ticks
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
    Answer a;
    a.type = type;
    a.body = body;
    answers_.insert(path, a);
  }
  void hold(const QString& path) {
    Answer a;
    a.hold = true;
    answers_.insert(path, a);
  }
  // Sends body at once, announces length bytes, and never sends the rest.
  void partial(const QString& path, const QByteArray& type, const QByteArray& body, qint64 length) {
    Answer a;
    a.type = type;
    a.body = body;
    a.partial = true;
    a.length = length;
    answers_.insert(path, a);
  }
  // Sends body at once, then chunk filler bytes every intervalMs until
  // length bytes have gone: never stalls, and takes as long as it takes.
  void trickle(const QString& path, const QByteArray& type, const QByteArray& body, qint64 length,
               int chunk, int intervalMs) {
    Answer a;
    a.type = type;
    a.body = body;
    a.length = length;
    a.chunk = chunk;
    a.intervalMs = intervalMs;
    answers_.insert(path, a);
  }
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
    const Answer a = *it;
    if (a.hold) return;
    const qint64 length = a.length >= 0 ? a.length : a.body.size();
    s->write("HTTP/1.1 200 OK\r\nContent-Type: " + a.type + "\r\nContent-Length: " +
             QByteArray::number(length) + "\r\nConnection: close\r\n\r\n" + a.body);
    if (a.partial) return;
    if (a.chunk > 0) {
      // The timer belongs to the socket: it ends with the connection.
      auto* timer = new QTimer(s);
      auto sent = std::make_shared<qint64>(a.body.size());
      connect(timer, &QTimer::timeout, s, [s, timer, sent, length, a] {
        const qint64 n = std::min<qint64>(a.chunk, length - *sent);
        s->write(QByteArray(n, 'x'));
        *sent += n;
        if (*sent >= length) {
          timer->stop();
          s->disconnectFromHost();
        }
      });
      timer->start(a.intervalMs);
      return;
    }
    s->disconnectFromHost();
  }
  QHash<QString, Answer> answers_;
  QHash<QTcpSocket*, QByteArray> buffers_;
};

}  // namespace tavolin::test
