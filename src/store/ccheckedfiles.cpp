#include "ccheckedfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// Files changed more recently than this are not remembered.
constexpr qint64 settledSeconds = 3;
// The list keeps the files opened last.
constexpr int mostFiles = 16;

/// The state of the file at path as one line of the list, with its path
/// first; empty when the file cannot be looked at, has a journal beside it
/// or changed too recently.
QString stateOf(const QString &path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    struct stat info {
    };
    if (::stat(QFile::encodeName(absolute).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return QString();
    if (QFileInfo::exists(absolute + u"-journal"_s) || QFileInfo::exists(absolute + u"-wal"_s))
        return QString();
    const qint64 modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (QDateTime::currentSecsSinceEpoch() - info.st_mtim.tv_sec < settledSeconds)
        return QString();
    // Bytes 24 to 27 of the header: the engine counts every commit there.
    QFile file(absolute);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24))
        return QString();
    const QByteArray counter = file.read(4);
    if (counter.size() != 4)
        return QString();
    return QStringList{absolute,
                       QString::number(qulonglong(info.st_dev)),
                       QString::number(qulonglong(info.st_ino)),
                       QString::number(qint64(info.st_size)),
                       QString::number(modified),
                       QString::fromLatin1(counter.toHex())}
        .join(u'\t');
}

QStringList readList()
{
    QFile file(CCheckedFiles::listPath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

bool CCheckedFiles::isKnownSound(const QString &path)
{
    const QString state = stateOf(path);
    return !state.isEmpty() && readList().contains(state);
}

void CCheckedFiles::rememberSound(const QString &path)
{
    const QString state = stateOf(path);
    if (state.isEmpty())
        return;
    const QString prefix = state.section(u'\t', 0, 0) + u'\t';
    QStringList lines{state};
    for (const QString &line : readList()) {
        if (!line.startsWith(prefix) && lines.size() < mostFiles)
            lines.append(line);
    }
    QDir().mkpath(QFileInfo(listPath()).absolutePath());
    QSaveFile file(listPath());
    if (file.open(QIODevice::WriteOnly)) {
        file.write(lines.join(u'\n').toUtf8() + '\n');
        static_cast<void>(file.commit());
    }
}

QString CCheckedFiles::listPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + u"/plenvo/checked-files"_s;
}
