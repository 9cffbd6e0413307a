// A server's certificate as the FTP session reads it for the certificate
// dialog (any DER bytes a hostile server could present): read without a
// crash, and what is shown is bounded and well formed.
#include <cstdint>
#include <cstdlib>

#include <QByteArray>
#include <QString>

#include "FuzzEnv.h"
#include "platform/FtpSession.h"

namespace fuzz = tavolin::fuzz;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::StartProgram(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const QByteArray der(reinterpret_cast<const char*>(data), qsizetype(size));
  const tavolin::FtpCertificate c = tavolin::FtpCertificateFromDer(der);
  if (c.isNull()) {
    if (!c.subject.isEmpty() || !c.issuer.isEmpty()) std::abort();
    return 0;
  }
  // 32 bytes as "AB:" pairs, upper-case hex.
  if (c.sha256.size() != 95) std::abort();
  for (int i = 0; i < c.sha256.size(); ++i) {
    const QChar ch = c.sha256.at(i);
    const bool colon = i % 3 == 2;
    if (colon != (ch == QLatin1Char(':'))) std::abort();
    if (!colon && !((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('F'))))
      std::abort();
  }
  // Names are cut to what a dialog can show.
  if (c.subject.size() > 2000 || c.issuer.size() > 2000) std::abort();
  // The same bytes read the same.
  const tavolin::FtpCertificate again = tavolin::FtpCertificateFromDer(der);
  if (again.sha256 != c.sha256 || again.subject != c.subject || again.notAfter != c.notAfter) std::abort();
  return 0;
}
