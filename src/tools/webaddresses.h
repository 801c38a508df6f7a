#pragma once

#include <QString>
#include <QUrl>

/// The maker's web addresses: the version history file and the web site.
/// Their defaults are build settings (see the README); the user's settings
/// "URL"/"DOWNLOAD" and "URL"/"SITE" override them.
namespace WebAddresses {

QString defaultHistoryUrl();
QString defaultSiteUrl();

/// "URL"/"DOWNLOAD", or the default history address.
QString historyUrl();
void setHistoryUrl(const QString &url);

/// "URL"/"SITE", or the default site address.
QString siteUrl();
void setSiteUrl(const QString &url);

/// True for an absolute http or https URL with a host: the only addresses the
/// program downloads from or hands to the web browser.
bool isWebUrl(const QUrl &url);
bool isWebUrl(const QString &text);

} // namespace WebAddresses
