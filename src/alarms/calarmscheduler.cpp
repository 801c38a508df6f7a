#include "calarmscheduler.h"

#include "appstate/cappstate.h"
#include "calarmclaims.h"
#include "cprocesslauncher.h"
#include "store/alarmlistmarker.h"
#include "core/cclock.h"
#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"
#include "store/ctransaction.h"
#include "core/strftime.h"

#include <QScopedValueRollback>

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// Texts shorter than this hold no date and time.
constexpr int shortestAlarmText = 8;
// The windows of the alarm programs started by one check cascade by this step.
constexpr int cascadeStep = 20;

bool readAlarmTime(const QString &text, QDateTime &out)
{
    return text.size() >= shortestAlarmText && CDateCalc().ParseDateText(text, out);
}

} // namespace

CAlarmScheduler::CAlarmScheduler(CGenDatabase *db)
    : m_db(db)
    , m_claims(std::make_unique<CAlarmClaims>(*db, CAlarmClaims::defaultClaimant()))
    , m_processLauncher(std::make_unique<CProcessLauncher>())
    , m_launcher(m_processLauncher.get())
{
}

CAlarmScheduler::~CAlarmScheduler() = default;

void CAlarmScheduler::setLauncher(CAlarmLauncher *launcher)
{
    m_launcher = launcher ? launcher : m_processLauncher.get();
}

int CAlarmScheduler::GetAlarmTime(int id, QDateTime &out)
{
    if (!m_db->OpenFirst(m_rs, u"SELECT [DateAlarme] FROM tAlarme WHERE tAlarme.ID = ?"_s, {id}))
        return 0;
    QDateTime moment;
    if (!readAlarmTime(m_rs->GetField(0), moment))
        return 0;
    out = moment;
    return 1;
}

int CAlarmScheduler::SaveAlarm(int id, const QDateTime &when, int period, int parameter)
{
    int savedId = 0;
    // One transaction, so that the largest identifier read back is the new row's.
    const bool stored = runInTransaction(*m_db, [&] {
        savedId = 0;
        if (id == 0) {
            if (!m_db->AddNewRow(m_rs, u"tAlarme"_s))
                return false;
        } else if (!m_db->OpenFirst(m_rs, u"SELECT * FROM tAlarme WHERE tAlarme.ID = ?"_s, {id})
                   || !m_db->Edit(m_rs.get())) {
            return false;
        }
        m_rs->SetField(1, strftimeText(u"%Y-%m-%d %H:%M:%S"_s, when));
        m_rs->SetFieldInt(2, period);
        m_rs->SetFieldInt(3, parameter);
        if (!m_db->Update(m_rs.get()))
            return false;
        savedId = id != 0 ? id : int(m_db->MaxValue(u"tAlarme"_s, u"ID"_s));
        return savedId > 0;
    });
    // A row whose transaction did not commit does not exist.
    return stored && savedId > 0 ? savedId : 0;
}

int CAlarmScheduler::DeleteAlarm(int id)
{
    return m_db->DeleteWhere(u"tAlarme"_s, u"ID"_s, id);
}

int CAlarmScheduler::IsDue(const QDateTime &alarmTime, const QDateTime &now)
{
    return alarmTime <= now ? 1 : 0;
}

void CAlarmScheduler::CheckAlarms()
{
    // A message box of a failed start runs an event loop; a check must not
    // start inside another one, which would replace the recordset it walks.
    if (m_checking || !m_db->IsOpen())
        return;
    const QScopedValueRollback checking(m_checking, true);

    const QDateTime now = CClock::now();
    // The checks stop while the computer sleeps: what fell due since the
    // last one was missed.
    const QDateTime previousCheck = std::exchange(m_lastCheck, now);
    if (!mustRead(now))
        return;
    // Taken before reading: a write that lands meanwhile is read next time.
    m_readStamp = m_db->writeStamp();
    m_readEditedId = appState().editedAlarmId;
    m_readPath = appState().dataFilePath + u'\n' + m_db->path();
    m_readAt = now;
    m_nextMoment = QDateTime();
    m_readValid = false;

    // Both statements walk only the items that have an alarm, through the
    // indexes on the alarm column.
    QList<DueAlarm> due;
    if (!collectDueAlarms(u"SELECT tAlarme.ID, tAlarme.DateAlarme FROM tTache INNER JOIN tAlarme ON "
                          "tAlarme.ID = tTache.Alarme WHERE tTache.Status = 1 AND tTache.Alarme > 0"_s,
                          now, due))
        return;
    if (!collectDueAlarms(u"SELECT tAlarme.ID, tAlarme.DateAlarme FROM tEvent INNER JOIN tAlarme ON "
                          "tAlarme.ID = tEvent.Alarme WHERE tEvent.Alarme > 0"_s,
                          now, due))
        return;
    m_readValid = true;
    keepClaimed(due, now);
    startWindows(due, now, previousCheck);
    unlinkFinishedTasks();
}

bool CAlarmScheduler::mustRead(const QDateTime &now)
{
    // A start that its program did not take in time is due again.
    const bool startExpired = forgetOldStarts(now);
    if (!m_readValid || startExpired || now < m_readAt)
        return true;
    if (m_nextMoment.isValid() && m_nextMoment <= now)
        return true;
    if (appState().editedAlarmId != m_readEditedId || appState().dataFilePath + u'\n' + m_db->path() != m_readPath)
        return true;
    return m_db->writeStamp() != m_readStamp;
}

bool CAlarmScheduler::collectDueAlarms(const QString &sql, const QDateTime &now, QList<DueAlarm> &due)
{
    if (!m_db->OpenRecordset(m_rs, sql))
        return false;
    const int editedAlarmId = appState().editedAlarmId;
    while (m_db->Next(m_rs.get())) {
        if (m_rs->GetFieldInt(0) == editedAlarmId)
            continue;
        const QString alarmIdText = m_rs->GetField(0);
        const QString alarmTimeText = m_rs->GetField(1);
        QDateTime alarmTime;
        if (!readAlarmTime(alarmTimeText, alarmTime))
            continue;
        if (!IsDue(alarmTime, now)) {
            if (!m_nextMoment.isValid() || alarmTime < m_nextMoment)
                m_nextMoment = alarmTime;
            continue;
        }
        // An alarm program that has not yet unlinked its alarm (many started
        // at once, a busy file) must not be joined by a second window for it.
        const auto recent = m_recentStarts.constFind(startKey(alarmIdText));
        if (recent != m_recentStarts.cend() && recent->alarmTime == alarmTimeText)
            continue;
        due.append({alarmIdText, alarmTimeText, alarmTime});
    }
    m_rs.reset();
    return true;
}

void CAlarmScheduler::keepClaimed(QList<DueAlarm> &due, const QDateTime &now)
{
    QList<CAlarmClaims::Moment> moments;
    moments.reserve(due.size());
    for (const DueAlarm &alarm : due)
        moments.append({CGenRecordSet::toInt(alarm.idText), alarm.timeText});
    const QList<bool> claimed = m_claims->claimAll(moments, now);
    QList<DueAlarm> kept;
    for (qsizetype i = 0; i < due.size(); ++i) {
        if (claimed.at(i))
            kept.append(due.at(i));
    }
    const bool allClaimed = kept.size() == due.size();
    due = std::move(kept);
    if (allClaimed)
        return;
    // Another program's claim passes on once it is stale.
    const QDateTime claimEnds = now.addSecs(CAlarmClaims::staleSeconds);
    if (!m_nextMoment.isValid() || claimEnds < m_nextMoment)
        m_nextMoment = claimEnds;
}

void CAlarmScheduler::startWindows(const QList<DueAlarm> &due, const QDateTime &now, const QDateTime &previousCheck)
{
    if (due.isEmpty())
        return;
    // A start that failed gives up its claim and is tried again at the next check.
    QList<int> notStarted;
    const auto remember = [&](bool started, const DueAlarm &alarm) {
        if (started)
            m_recentStarts.insert(startKey(alarm.idText), {alarm.timeText, now});
        else
            notStarted.append(CGenRecordSet::toInt(alarm.idText));
    };
    // The windows still open count however long ago they were opened.
    const QList<CAlarmWindow> open = m_launcher->openWindows();
    const QStringList listArguments{appState().dataFilePath, alarmListMarker()};
    const bool listOpen = std::any_of(open.cbegin(), open.cend(),
                                      [&](const CAlarmWindow &window) { return window.arguments == listArguments; });
    // Alarms that fell due while the computer slept ring together when it
    // wakes, in one window that counts them, not in a window each.
    const QDateTime missedBefore = now.addSecs(-missedAlarmSeconds);
    const bool woke = previousCheck.isValid() && previousCheck < missedBefore;
    const auto missed = std::count_if(due.cbegin(), due.cend(), [&](const DueAlarm &alarm) {
        return woke && alarm.moment > previousCheck && alarm.moment < missedBefore;
    });
    if (listOpen || missed > 1 || open.size() + due.size() > mostSingleWindows) {
        // The window of many alarms reads the due alarms itself; a second
        // start while it is open hands the new ones to it.
        const bool started = startAlarmProgram(alarmListMarker(), 0);
        for (const DueAlarm &alarm : due)
            remember(started, alarm);
    } else {
        int position = 0;
        for (const DueAlarm &alarm : due)
            remember(startAlarmProgram(alarm.idText, position++), alarm);
    }
    if (notStarted.isEmpty())
        return;
    m_claims->release(notStarted);
    m_nextMoment = now;
}

bool CAlarmScheduler::startAlarmProgram(const QString &alarmIdText, int position)
{
    const CAppState &app = appState();
    // The alarm program centres its window on the point it is given.
    const QPoint first = m_cascadeCentre ? m_cascadeCentre() : QPoint();
    const QPoint centre(std::max(first.x(), 0) + cascadeStep * position,
                        std::max(first.y(), 0) + cascadeStep * position);
    const int error = m_launcher->start(app.alarmProgramPath(), {app.dataFilePath, alarmIdText}, centre);
    if (error != 0 && app.prompt)
        app.prompt->showMessage(u"CreateProcess error: %1"_s.arg(error));
    return error == 0;
}

QString CAlarmScheduler::startKey(const QString &alarmIdText) const
{
    return appState().dataFilePath + u'\n' + alarmIdText;
}

bool CAlarmScheduler::forgetOldStarts(const QDateTime &now)
{
    // An alarm still linked this long after its program was started was not
    // taken (the program failed or was closed by other means): it is due again.
    return m_recentStarts.removeIf([&](const auto &entry) {
        return entry.value().startedAt.secsTo(now) >= restartDelaySeconds || entry.value().startedAt > now;
    }) > 0;
}

void CAlarmScheduler::unlinkFinishedTasks()
{
    const QString sql = u"SELECT tTache.ID, tTache.Alarme FROM tTache WHERE tTache.Alarme > 0 AND "
                        "tTache.Status <> 1"_s;
    // Nearly every check finds nothing to do: take no write lock for that.
    if (m_db->Exists(sql) != 1)
        return;
    // A failure is in the database's error report; the next check tries again.
    static_cast<void>(runInTransaction(*m_db, [&] {
        if (!m_db->OpenRecordset(m_rs, sql))
            return false;
        while (m_db->Next(m_rs.get())) {
            if (!m_db->Edit(m_rs.get()))
                return false;
            m_rs->SetField(1, u"0"_s);
            if (!m_db->Update(m_rs.get()))
                return false;
        }
        return true;
    }));
}
