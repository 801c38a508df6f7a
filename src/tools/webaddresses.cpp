#include "webaddresses.h"

#include "core/csettings.h"

using namespace Qt::StringLiterals;

#ifndef PLENVO_DEFAULT_HISTORY_URL
#error "PLENVO_DEFAULT_HISTORY_URL is set by the build"
#endif
#ifndef PLENVO_DEFAULT_SITE_URL
#error "PLENVO_DEFAULT_SITE_URL is set by the build"
#endif

namespace {

const QString urlSection = u"URL"_s;

} // namespace

namespace WebAddresses {

QString defaultHistoryUrl()
{
    // QStringLiteral needs a string literal, so the build must define the macro with its quotes.
    return QStringLiteral(PLENVO_DEFAULT_HISTORY_URL);
}

QString defaultSiteUrl()
{
    return QStringLiteral(PLENVO_DEFAULT_SITE_URL);
}

QString historyUrl()
{
    return CSettings::readString(urlSection, u"DOWNLOAD"_s, defaultHistoryUrl());
}

void setHistoryUrl(const QString &url)
{
    CSettings::writeString(urlSection, u"DOWNLOAD"_s, url);
}

QString siteUrl()
{
    return CSettings::readString(urlSection, u"SITE"_s, defaultSiteUrl());
}

void setSiteUrl(const QString &url)
{
    CSettings::writeString(urlSection, u"SITE"_s, url);
}

bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    // The host is checked apart from the scheme, since "https:page" has a scheme but no host.
    return url.isValid() && (scheme == u"http"_s || scheme == u"https"_s) && !url.host().isEmpty();
}

bool isWebUrl(const QString &text)
{
    // Strict mode refuses text with a raw space, for example, which QUrl's default mode would
    // repair. Text without a scheme fails as well.
    return isWebUrl(QUrl(text, QUrl::StrictMode));
}

} // namespace WebAddresses
