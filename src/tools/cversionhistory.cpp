/*
 * Turns the text of a version history file into the news for the running version. One pass over
 * the records keeps a skipping flag, which each VER record sets and the records after it obey.
 */
#include "cversionhistory.h"

#include "webaddresses.h"

using namespace Qt::StringLiterals;

namespace {

QString withoutTrailingLineEnds(QString record)
{
    qsizetype end = record.size();
    while (end > 0 && (record.at(end - 1) == u'\r' || record.at(end - 1) == u'\n'))
        --end;
    record.truncate(end);
    return record;
}

void takeAddress(QString &target, const QString &value)
{
    // A bad address leaves the earlier valid one in place.
    if (WebAddresses::isWebUrl(value))
        target = value;
}

} // namespace

CVersionHistory CVersionHistory::parse(const QString &text, const QString &runningVersion)
{
    CVersionHistory history;
    bool skipping = false;
    for (const QString &rawRecord : text.split(u"/*/"_s)) {
        const QString record = withoutTrailingLineEnds(rawRecord);
        if (record.size() <= 4)
            continue;
        const QString tag = record.left(3);
        const QString value = record.mid(4);
        if (tag == u"VER"_s) {
            const QString version = value.left(8);
            // Text order matches version order only with two digits per part: "02.10.00" is above
            // "02.09.05", but "2.10" would be below "2.9". An equal version is skipped too.
            skipping = version <= runningVersion;
            if (!skipping && version > history.newestVersion)
                history.newestVersion = version;
            continue;
        }
        if (skipping)
            continue;
        if (tag == u"REM"_s)
            history.notes.append(value);
        else if (tag == u"URL"_s)
            takeAddress(history.historyUrl, value);
        else if (tag == u"SIT"_s)
            takeAddress(history.siteUrl, value);
        else if (tag == u"FIL"_s)
            takeAddress(history.downloadUrl, value);
    }
    return history;
}
