#include "calarmscheduler.h"

#include "calarmclaims.h"
#include "cprocesslauncher.h"
#include "shell/cplenvoapp.h"
#include "store/cclock.h"
#include "store/cdatecalc.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"
#include "store/strftime.h"

#include <QScopedValueRollback>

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
    if (!m_db->OpenFirst(m_rs, u"SELECT [DateAlarme] FROM tAlarme WHERE tAlarme.ID = %1"_s.arg(id)))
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
    runInTransaction(*m_db, [&] {
        savedId = 0;
        if (id == 0) {
            if (!m_db->AddNewRow(m_rs, u"tAlarme"_s))
                return false;
        } else if (!m_db->OpenFirst(m_rs, u"SELECT * FROM tAlarme WHERE tAlarme.ID = %1"_s.arg(id))
                   || !m_db->Edit(m_rs.get())) {
            return false;
        }
        m_rs->SetField(1, strftimeText(u"%Y-%m-%d %H:%M:%S"_s, when));
        m_rs->SetFieldInt(2, period);
        m_rs->SetFieldInt(3, parameter);
        if (!m_db->Update(m_rs.get()))
            return false;
        savedId = id != 0 ? id : int(m_db->MaxValue(u"tAlarme"_s, u"ID"_s, QString()));
        return savedId > 0;
    });
    return savedId > 0 ? savedId : 0;
}

int CAlarmScheduler::DeleteAlarm(int id)
{
    return m_db->DeleteWhere(u"tAlarme"_s, u"tAlarme.[ID] = %1"_s.arg(id));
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
    forgetOldStarts(now);
    int started = 0;
    if (!startDueAlarms(u"SELECT tAlarme.ID, tAlarme.DateAlarme FROM tAlarme INNER JOIN tTache ON "
                        "tAlarme.ID = tTache.Alarme WHERE (tTache.Status = 1)"_s,
                        now, started))
        return;
    if (!startDueAlarms(u"SELECT tAlarme.ID, tAlarme.DateAlarme FROM tAlarme INNER JOIN tEvent ON "
                        "tAlarme.ID = tEvent.Alarme"_s,
                        now, started))
        return;
    unlinkFinishedTasks();
}

bool CAlarmScheduler::startDueAlarms(const QString &sql, const QDateTime &now, int &started)
{
    if (!m_db->OpenRecordset(m_rs, sql))
        return false;
    const int editedAlarmId = theApp().editedAlarmId;
    while (started < mostStartsPerCheck && m_db->Next(m_rs.get())) {
        if (m_rs->GetFieldInt(0) == editedAlarmId)
            continue;
        const QString alarmIdText = m_rs->GetField(0);
        const QString alarmTimeText = m_rs->GetField(1);
        QDateTime alarmTime;
        if (!readAlarmTime(alarmTimeText, alarmTime) || !IsDue(alarmTime, now))
            continue;
        // An alarm program that has not yet unlinked its alarm (many started
        // at once, a busy file) must not be joined by a second window for it.
        const auto recent = m_recentStarts.constFind(startKey(alarmIdText));
        if (recent != m_recentStarts.cend() && recent->alarmTime == alarmTimeText)
            continue;
        if (!m_claims->claim(m_rs->GetFieldInt(0), alarmTimeText, now))
            continue;
        if (startAlarmProgram(alarmIdText, started++))
            m_recentStarts.insert(startKey(alarmIdText), {alarmTimeText, now});
        else
            m_claims->release(m_rs->GetFieldInt(0));
    }
    return true;
}

bool CAlarmScheduler::startAlarmProgram(const QString &alarmIdText, int position)
{
    const CPlenvoApp &app = theApp();
    const QPoint topLeft(cascadeStep * position, cascadeStep * position);
    const int error = m_launcher->start(app.alarmProgramPath(), {app.dataFilePath, alarmIdText}, topLeft);
    if (error != 0 && app.prompt)
        app.prompt->showMessage(u"CreateProcess error: %1"_s.arg(error));
    return error == 0;
}

QString CAlarmScheduler::startKey(const QString &alarmIdText) const
{
    return theApp().dataFilePath + u'\n' + alarmIdText;
}

void CAlarmScheduler::forgetOldStarts(const QDateTime &now)
{
    // An alarm still linked this long after its program was started was not
    // taken (the program failed or was closed by other means): it is due again.
    m_recentStarts.removeIf([&](const auto &entry) {
        return entry.value().startedAt.secsTo(now) >= restartDelaySeconds || entry.value().startedAt > now;
    });
}

void CAlarmScheduler::unlinkFinishedTasks()
{
    const QString sql = u"SELECT tTache.ID, tTache.Alarme FROM tTache WHERE (tTache.Status <> 1) AND "
                        "(tTache.Alarme <> 0)"_s;
    // Nearly every check finds nothing to do: take no write lock for that.
    if (m_db->Exists(sql) != 1)
        return;
    runInTransaction(*m_db, [&] {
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
    });
}
