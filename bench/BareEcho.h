// The reference of the bridge benchmark: the cheapest round trip a page can make to the host
// over a web channel. One slot answers with its argument as the call's return value, another
// emits the argument back as a signal, and a third emits it back from the event loop (as the
// bridge answers).
#pragma once

#include <QObject>
#include <QString>

namespace Lumetra::Bench {

class TBareEcho : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  Q_INVOKABLE QString echo(const QString& Text) const { return Text; }
  Q_INVOKABLE void echoBack(const QString& Text) { emit echoed(Text); }
  Q_INVOKABLE void echoBackLater(const QString& Text) {
    QMetaObject::invokeMethod(
        this, [this, Text] { emit echoed(Text); }, Qt::QueuedConnection);
  }

 signals:
  void echoed(const QString& Text);
};

}  // namespace Lumetra::Bench
