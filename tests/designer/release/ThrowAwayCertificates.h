// Certificates for the release tests' HTTPS server, made afresh by the openssl program in a
// temporary folder of the test: a certificate authority the client is told to trust, a server
// certificate it signed for 127.0.0.1 and localhost, one it signed for another host name only,
// and a server certificate for 127.0.0.1 signed by a second authority that nobody trusts. All
// keys are EC P-256, made in a fraction of a second. Without the openssl program every use
// fails the test, saying so.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace Lumetra::Designer::Tests {

class TThrowAwayCertificates {
 public:
  enum class TLeaf { Trusted, OtherHost, UntrustedAuthority };

  TThrowAwayCertificates() {
    if (!FDir.isValid()) {
      ADD_FAILURE() << "no temporary folder for the certificates";
      return;
    }
    Write("authority.cnf",
          "[req]\ndistinguished_name = dn\n[dn]\n"
          "[authority]\nbasicConstraints = critical,CA:TRUE\n"
          "keyUsage = critical,keyCertSign,cRLSign\nsubjectKeyIdentifier = hash\n");
    FReady = MakeAuthority("trusted") && MakeAuthority("untrusted") &&
             MakeLeaf("trusted-leaf", "trusted", "DNS:localhost,IP:127.0.0.1", 2) &&
             MakeLeaf("other-host-leaf", "trusted", "DNS:other.test", 3) &&
             MakeLeaf("untrusted-leaf", "untrusted", "DNS:localhost,IP:127.0.0.1", 4);
  }

  bool IsReady() const { return FReady; }

  // The authority the client is told to trust.
  QSslCertificate Authority() const { return Certificate("trusted.pem"); }

  // What the server presents.
  QSslConfiguration ServerTls(TLeaf Leaf) const {
    const QString name = Leaf == TLeaf::Trusted     ? QStringLiteral("trusted-leaf")
                         : Leaf == TLeaf::OtherHost ? QStringLiteral("other-host-leaf")
                                                    : QStringLiteral("untrusted-leaf");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(Certificate(name + QLatin1String(".pem")));
    QFile key(FDir.filePath(name + QLatin1String(".key")));
    if (key.open(QIODevice::ReadOnly))
      tls.setPrivateKey(QSslKey(key.readAll(), QSsl::Ec, QSsl::Pem));
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    return tls;
  }

 private:
  bool MakeAuthority(const QString& Name) {
    return Run({"req", "-x509", "-config", "authority.cnf", "-extensions", "authority", "-newkey",
                "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                Name + ".key", "-out", Name + ".pem", "-days", "2", "-subj",
                "/CN=Release test authority " + Name});
  }

  bool MakeLeaf(const QString& Name, const QString& Authority, const QString& Names, int Serial) {
    Write(Name + ".cnf",
          "basicConstraints = critical,CA:FALSE\nkeyUsage = critical,digitalSignature\n"
          "extendedKeyUsage = serverAuth\nsubjectAltName = " +
              Names.toUtf8() + "\n");
    return Run({"req", "-new", "-config", "authority.cnf", "-newkey", "ec", "-pkeyopt",
                "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", Name + ".key", "-out",
                Name + ".csr", "-subj", "/CN=" + Name}) &&
           Run({"x509", "-req", "-in", Name + ".csr", "-CA", Authority + ".pem", "-CAkey",
                Authority + ".key", "-set_serial", QString::number(Serial), "-days", "2", "-out",
                Name + ".pem", "-extfile", Name + ".cnf"});
  }

  void Write(const QString& Name, const QByteArray& Text) {
    QFile file(FDir.filePath(Name));
    if (!file.open(QIODevice::WriteOnly) || file.write(Text) != Text.size())
      ADD_FAILURE() << "cannot write " << Name.toStdString();
  }

  bool Run(const QStringList& Arguments) {
    const QString program = QStringLiteral(LUMETRA_OPENSSL);
    if (program.isEmpty() || program.endsWith(QLatin1String("-NOTFOUND"))) {
      ADD_FAILURE() << "the openssl program is missing (Debian: openssl, see "
                       "scripts/setup-debian.sh)";
      return false;
    }
    QProcess openssl;
    openssl.setWorkingDirectory(FDir.path());
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(program, Arguments);
    if (!openssl.waitForFinished(120000) || openssl.exitStatus() != QProcess::NormalExit ||
        openssl.exitCode() != 0) {
      ADD_FAILURE() << "openssl " << Arguments.join(' ').toStdString()
                    << " failed: " << openssl.readAll().toStdString();
      return false;
    }
    return true;
  }

  QSslCertificate Certificate(const QString& Name) const {
    const QList<QSslCertificate> certificates =
        QSslCertificate::fromPath(FDir.filePath(Name), QSsl::Pem);
    return certificates.value(0);
  }

  QTemporaryDir FDir;
  bool FReady = false;
};

}  // namespace Lumetra::Designer::Tests
