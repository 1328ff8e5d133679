// The reference of the bridge benchmark: the cheapest round trip a page can make to the host
// over a web channel. One slot answers with its argument as the call's return value, the
// other emits the argument back as a signal.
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

 signals:
  void echoed(const QString& Text);
};

}  // namespace Lumetra::Bench
