#pragma once
// A publishing profile that logs in to a throw-away test FTP server.

#include <QString>

#include "common/FtpTestServer.h"
#include "publish/cwPublishProfiles.h"

namespace tavolin::test {

// The profile logs in to the server as its user and publishes into folder
// (below the login folder); host as a user types it, "ftp://" or not.
inline void loginTo(TFTPProfile& profile, const FtpTestServer& server, const QString& folder,
                    const QString& host = QStringLiteral("127.0.0.1")) {
  profile.Host = host;
  profile.Port = server.port();
  profile.UserName = server.user();
  profile.Password = server.password();
  profile.RemoteFolder = folder;
}

inline TFTPProfile profileFor(const FtpTestServer& server, const QString& folder,
                              const QString& host = QStringLiteral("127.0.0.1")) {
  TFTPProfile profile;
  loginTo(profile, server, folder, host);
  return profile;
}

}  // namespace tavolin::test
