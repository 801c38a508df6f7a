#pragma once

#include <QString>
#include <QStringList>

/// What the version history file announces to a program of a given version.
///
/// The file is cut into records at every "/*/". Line ends at the end of a
/// record are dropped. A record longer than four characters is a three-letter
/// tag, one separator character and a value:
///   VER  a version "nn.nn.nn" that starts its entries
///   REM  one line of release notes
///   URL  the address of the version history from now on
///   SIT  the maker's web site
///   FIL  the download address of the newest version
/// The entries of a version that is not newer than the running one are
/// skipped up to the next VER; records before the first VER count. Versions
/// compare as text. Addresses that are not http or https URLs are ignored.
class CVersionHistory
{
public:
    static CVersionHistory parse(const QString &text, const QString &runningVersion);

    /// The newest version above the running one, empty when there is none.
    QString newestVersion;
    /// The release notes of the newer versions, in file order.
    QStringList notes;
    /// The last valid address of each kind, empty when the file gives none.
    QString historyUrl;
    QString siteUrl;
    QString downloadUrl;
};
