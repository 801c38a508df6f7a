/*
 * Fills a modal task editor from a task row, keeps the due and alarm controls consistent while the
 * user works, and copies the values back once OK passes its checks. The constructor builds the
 * controls, loads the row and connects the handlers last, so loading does not set them off. Due
 * date, due time and offset changes flow through dueMoment and applyAlarmOffset into
 * setAlarmMoment, while a direct edit of the alarm sets the offset choice to a free moment.
 * Closing passes through done, which puts the shared application state back. The alarm row is
 * written separately by writeAlarm, which reads the controls of the already closed dialog.
 */
#include "ctaskdialog.h"

#include "appstate/cappstate.h"
#include "lists/cpriorityupdown.h"
#include "lists/cprojecttree.h"
#include "lists/ctimetyping.h"
#include "lists/cusercombo.h"
#include "core/cclock.h"
#include "store/cprompt.h"
#include "core/csettings.h"
#include "store/ctaskrow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString alarmIconPath = u":/icons/alarm.svg"_s;
constexpr int iconSize = 16;
const QTime defaultAlarmTime(8, 0);
// Preset in the time field when the task has no readable due time; it counts towards the due
// moment only once the time box is ticked.
const QTime defaultDueTime(17, 0);
const QString alarmNeedsDueDate = u"The alarm needs a due date: tick \"Due date\" first."_s;
// The item data of the offset choice that leaves the alarm where it is put.
constexpr int chosenMoment = -1;

/// The choices of when the alarm rings, in minutes before the due moment.
const struct {
    QString text;
    // Becomes the combo's item data, so the handlers look up choices by minutes and not by
    // position. Each value must stay unique, and real offsets must not be negative, or they could
    // clash with chosenMoment.
    int minutes;
} alarmOffsets[] = {
    {u"At the due time"_s, 0},
    {u"5 minutes before"_s, 5},
    {u"15 minutes before"_s, 15},
    {u"30 minutes before"_s, 30},
    {u"1 hour before"_s, 60},
    {u"1 day before"_s, 24 * 60},
    {u"At a time I choose"_s, chosenMoment},
};

/// The locale's short date with the year in full, so that a typed date
/// never lands in the wrong century.
QString shortDateFormat()
{
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // The test comes first because "yy" also matches inside "yyyy", which would be doubled. So
    // "dd/MM/yy" becomes "dd/MM/yyyy", and a format that already has four digits stays as it is.
    if (!format.contains(u"yyyy"_s))
        format.replace(u"yy"_s, u"yyyy"_s);
    return format;
}

/// The locale's short time without seconds: alarms fall on the minute.
QString shortTimeFormat()
{
    QString format = QLocale().timeFormat(QLocale::ShortFormat);
    // Takes the seconds together with the one separator before them: "HH:mm:ss" becomes "HH:mm"
    // and "h:mm:ss AP" becomes "h:mm AP". The excluded letters keep the match from eating part of
    // an hour, minute or AM/PM field.
    format.remove(QRegularExpression(u"[^hHmaAp]ss?"_s));
    return format;
}

QDateEdit *makeDatePicker(const QString &name, QWidget *parent)
{
    auto *picker = new QDateEdit(parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(shortDateFormat());
    picker->setCalendarPopup(true);
    return picker;
}

QLabel *makeLabel(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The buddy makes the label's & letter move the focus to the control, which has no caption of
    // its own.
    label->setBuddy(buddy);
    return label;
}

} // namespace

CTaskDialog::CTaskDialog(CTaskRow *row, CGenDatabase *db, QWidget *parent)
    : QDialog(parent)
    , m_row(row)
    , m_scheduler(db)
    , m_tree(new CProjectTree(this))
    , m_priority(new CPriorityUpDown(this))
    , m_text(new QLineEdit(this))
    , m_dueFlag(new QCheckBox(this))
    , m_dueDate(makeDatePicker(u"dueDate"_s, this))
    , m_dueTimeFlag(new QCheckBox(u"T&ime"_s, this))
    , m_dueTime(new QTimeEdit(this))
    , m_user(new CUserCombo(this))
    , m_description(new QPlainTextEdit(this))
    , m_alarmFlag(new QCheckBox(this))
    , m_alarmIcon(new QLabel(this))
    , m_alarmHint(new QLabel(this))
    , m_alarmDate(makeDatePicker(u"alarmDate"_s, this))
    , m_alarmTime(new QTimeEdit(this))
    , m_alarmOffset(new QComboBox(this))
    , m_ok(new QPushButton(u"&OK"_s, this))
    , m_cancel(new QPushButton(u"&Cancel"_s, this))
    , m_checkTask(new QPushButton(u"Check &Task"_s, this))
{
    // The tree and the user combo need their database before loadTask fills them.
    m_tree->setDatabase(db);
    m_user->setDatabase(db);
    buildControls();
    loadTask();
    // Must stay after loadTask: the date, time and combo signals also fire for changes made by
    // code, and would move a stored alarm or switch its offset while the controls are still being
    // filled.
    connectHandlers();
    m_text->setFocus(Qt::OtherFocusReason);
}

CTaskDialog::~CTaskDialog()
{
    // Covers a dialog destroyed without passing through done. After done the state is not put back
    // a second time, since the application may have moved on to another project by then.
    if (!m_closed)
        restoreAppState();
}

void CTaskDialog::buildControls()
{
    setWindowTitle(u"Todo..."_s);
    setObjectName(u"taskDialog"_s);

    m_tree->setObjectName(u"projectTree"_s);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setMinimumWidth(fontMetrics().averageCharWidth() * 28);
    m_priority->setObjectName(u"priorityUpDown"_s);
    m_priority->setAccessibleName(u"Priority"_s);
    m_text->setObjectName(u"taskText"_s);
    m_text->setMinimumWidth(fontMetrics().averageCharWidth() * 36);
    m_dueFlag->setObjectName(u"dueDateCheck"_s);
    m_dueFlag->setAccessibleName(u"Due date"_s);
    m_dueTimeFlag->setObjectName(u"dueTimeCheck"_s);
    m_dueTimeFlag->setToolTip(u"Due at a time of day"_s);
    m_dueTime->setObjectName(u"dueTime"_s);
    m_dueTime->setAccessibleName(u"Due time"_s);
    m_dueTime->setDisplayFormat(shortTimeFormat());
    takeTypedTimes(m_dueTime);
    m_user->setObjectName(u"userCombo"_s);
    m_user->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_user->setMinimumContentsLength(10);
    m_description->setObjectName(u"description"_s);
    m_description->setAccessibleName(u"Description"_s);
    // Without this, Tab would type a tab character and the tab order set below would stop at this
    // field.
    m_description->setTabChangesFocus(true);
    m_description->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_description->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_alarmFlag->setObjectName(u"alarmCheck"_s);
    m_alarmFlag->setAccessibleName(u"Alarm"_s);
    m_alarmIcon->setObjectName(u"alarmIcon"_s);
    m_alarmIcon->setFixedSize(iconSize, iconSize);
    m_alarmHint->setObjectName(u"alarmHint"_s);
    m_alarmHint->setWordWrap(true);
    m_alarmHint->setForegroundRole(QPalette::PlaceholderText);
    m_alarmTime->setObjectName(u"alarmTime"_s);
    m_alarmTime->setDisplayFormat(shortTimeFormat());
    takeTypedTimes(m_alarmTime);
    m_alarmOffset->setObjectName(u"alarmOffset"_s);
    for (const auto &offset : alarmOffsets)
        m_alarmOffset->addItem(offset.text, offset.minutes);
    m_ok->setObjectName(u"okButton"_s);
    m_ok->setDefault(true);
    m_cancel->setObjectName(u"cancelButton"_s);
    m_checkTask->setObjectName(u"checkTaskButton"_s);

    auto *projectColumn = new QVBoxLayout;
    projectColumn->addWidget(makeLabel(u"&Project"_s, m_tree, this));
    projectColumn->addWidget(m_tree, 1);

    auto *todo = new QGroupBox(u"Todo"_s, this);
    auto *due = new QHBoxLayout;
    due->addWidget(m_dueFlag);
    due->addWidget(m_dueDate, 1);
    due->addWidget(m_dueTimeFlag);
    due->addWidget(m_dueTime);
    auto *todoGrid = new QGridLayout(todo);
    todoGrid->addWidget(makeLabel(u"P&riority"_s, m_priority, todo), 0, 0);
    todoGrid->addWidget(m_priority, 0, 1, Qt::AlignLeft);
    todoGrid->addWidget(makeLabel(u"To &do"_s, m_text, todo), 0, 2);
    todoGrid->addWidget(m_text, 0, 3);
    todoGrid->addWidget(makeLabel(u"D&ue date"_s, m_dueFlag, todo), 1, 0);
    todoGrid->addLayout(due, 1, 1);
    todoGrid->addWidget(makeLabel(u"U&ser"_s, m_user, todo), 1, 2);
    todoGrid->addWidget(m_user, 1, 3, Qt::AlignLeft);
    todoGrid->addWidget(m_description, 2, 0, 1, 4);
    todoGrid->setColumnStretch(3, 1);
    todoGrid->setRowStretch(2, 1);

    auto *alarm = new QGroupBox(u"&Alarm"_s, this);
    alarm->setObjectName(u"alarmBox"_s);
    auto *alarmColumn = new QVBoxLayout(alarm);
    auto *alarmRow = new QHBoxLayout;
    alarmRow->addWidget(m_alarmFlag);
    alarmRow->addWidget(m_alarmIcon);
    alarmRow->addWidget(m_alarmDate);
    alarmRow->addWidget(m_alarmTime);
    alarmRow->addStretch(1);
    alarmColumn->addLayout(alarmRow);
    auto *offsetRow = new QHBoxLayout;
    offsetRow->addWidget(makeLabel(u"&When"_s, m_alarmOffset, alarm));
    offsetRow->addWidget(m_alarmOffset);
    offsetRow->addStretch(1);
    alarmColumn->addLayout(offsetRow);
    alarmColumn->addWidget(m_alarmHint);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_checkTask);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(alarm);
    bottom->addLayout(buttons, 1);

    auto *editColumn = new QVBoxLayout;
    editColumn->addWidget(todo, 1);
    editColumn->addLayout(bottom);

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(projectColumn);
    layout->addLayout(editColumn, 1);

    QWidget *const tabOrder[] = {m_tree,        m_priority, m_text,        m_dueFlag,   m_dueDate,   m_dueTimeFlag,
                                 m_dueTime,     m_user,     m_description, m_alarmFlag, m_alarmDate, m_alarmTime,
                                 m_alarmOffset, m_ok,       m_cancel,      m_checkTask};
    // setTabOrder links two widgets at a time, so the chain is built from neighbouring pairs in
    // order.
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void CTaskDialog::loadTask()
{
    // Offered just for a task already stored (id not 0) with status 1; OnCheckTask sets the status
    // to 2.
    m_checkTask->setVisible(m_row->id != 0 && m_row->status == 1);

    // Taken before the tree is loaded and a project selected, because the tree changes these
    // values and restoreAppState needs the earlier ones.
    m_savedProject = appState().currentProject;
    m_savedTopProject = appState().currentParentProject;

    m_tree->Init(u"tProjet"_s, u"Nom"_s, u"UpProjet"_s, u"Nom"_s);
    m_tree->LoadWithFilter(QString());
    m_user->load(u"SELECT tCollaborateur.[Initiales] FROM tCollaborateur"_s);

    // A text stored longer than one may type is shown whole, never cut.
    m_text->setMaxLength(qMax(taskTextLength, int(m_row->taskText.size())));
    m_text->setText(m_row->taskText);
    // The same rule as for the task text: a stored description of 300 characters raises the limit
    // from 250 to 300, so it can be edited but not made longer than it was.
    m_descriptionLimit = qMax(descriptionLength, int(m_row->description.size()));
    m_description->setPlainText(m_row->description);
    m_priority->setPriority(m_row->priority);

    // The text, not dueDate, tells whether there is a due date: dueDate can hold a value even when
    // the text is empty.
    const bool due = !m_row->dueDateText.isEmpty();
    m_dueFlag->setChecked(due);
    m_dueDate->setDate((due ? m_row->dueDate : CClock::now()).date());
    m_dueDate->setEnabled(due);
    // An empty or malformed text gives an invalid QTime, which leaves the time box unticked and
    // shows the preset time.
    const QTime dueTime = QTime::fromString(m_row->dueTime, u"HH:mm"_s);
    m_dueTimeFlag->setChecked(due && dueTime.isValid());
    m_dueTime->setTime(dueTime.isValid() ? dueTime : defaultDueTime);
    onDueDateFlag();

    QDateTime alarmMoment;
    // An alarm id alone is not enough. When the alarm cannot be read, the task is treated as
    // having none, and writeAlarm later clears the stale id.
    m_hadAlarm = m_row->alarmId != 0 && m_scheduler.GetAlarmTime(m_row->alarmId, alarmMoment) == 1;
    m_alarmFlag->setChecked(m_hadAlarm);
    if (m_hadAlarm) {
        m_alarmDate->setDate(alarmMoment.date());
        m_alarmTime->setTime(alarmMoment.time());
        // Cut to the minute in the same way as chosenAlarm. An alarm stored at 08:00:30 would
        // otherwise never equal the 08:00 read back, and an untouched alarm would look changed.
        m_shownAlarm = QDateTime(alarmMoment.date(), QTime(alarmMoment.time().hour(), alarmMoment.time().minute()));
        // Needs the due controls filled above, since dueMoment reads them. The combo is not
        // connected yet, so selecting an entry does not move the alarm.
        selectOffsetOf(alarmMoment);
        appState().editedAlarmId = m_row->alarmId;
    } else {
        applyDefaultAlarmTime();
    }

    m_tree->SelectProject(m_row->projectId);

    // A task without a user starts with the combo index that the last accepted dialog wrote in
    // accept.
    if (m_row->nickname.isEmpty())
        m_user->selectIndexOrFirst(CSettings::readInt(u"LAST"_s, u"WHO"_s, 0));
    else
        m_user->selectNickname(m_row->nickname);

    // Runs last because it depends on both check boxes. A stored alarm on a task without a due
    // date is unticked here, which alarmChanged reports as a change, so OK leads to its deletion.
    applyAlarmFlagRule();
}

void CTaskDialog::connectHandlers()
{
    // clicked is sent for user clicks and not for setChecked, so the handlers can set check boxes
    // without calling each other.
    connect(m_dueFlag, &QCheckBox::clicked, this, &CTaskDialog::onDueDateFlag);
    connect(m_dueTimeFlag, &QCheckBox::clicked, this, &CTaskDialog::onDueTimeFlag);
    connect(m_dueDate, &QDateEdit::dateChanged, this, &CTaskDialog::onDueDateChanged);
    connect(m_dueTime, &QTimeEdit::timeChanged, this, &CTaskDialog::applyAlarmOffset);
    connect(m_alarmDate, &QDateEdit::dateChanged, this, &CTaskDialog::onAlarmEdited);
    connect(m_alarmTime, &QTimeEdit::timeChanged, this, &CTaskDialog::onAlarmEdited);
    // Also fires when code changes the index. Switching to chosenMoment is harmless, as
    // applyAlarmOffset then leaves the alarm alone.
    connect(m_alarmOffset, &QComboBox::currentIndexChanged, this, &CTaskDialog::applyAlarmOffset);
    connect(m_alarmFlag, &QCheckBox::clicked, this, &CTaskDialog::applyAlarmFlagRule);
    connect(m_description->document(), &QTextDocument::contentsChange, this, &CTaskDialog::limitDescription);
    connect(m_ok, &QPushButton::clicked, this, &CTaskDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CTaskDialog::reject);
    connect(m_checkTask, &QPushButton::clicked, this, &CTaskDialog::OnCheckTask);
}

int CTaskDialog::priority() const
{
    return m_priority->priority();
}

void CTaskDialog::onDueDateFlag()
{
    m_dueDate->setEnabled(m_dueFlag->isChecked());
    m_dueTimeFlag->setEnabled(m_dueFlag->isChecked());
    m_dueTime->setEnabled(m_dueFlag->isChecked() && m_dueTimeFlag->isChecked());
    updateAlarmHint();
}

// While no alarm is ticked or stored, the preset follows the time box. Otherwise the chosen offset
// is kept and recomputed: with "1 hour before" and a due time of 17:00, clearing the box moves the
// alarm from 16:00 to 23:00 on the day before.
void CTaskDialog::onDueTimeFlag()
{
    onDueDateFlag();
    if (!m_alarmFlag->isChecked() && !m_hadAlarm)
        applyDefaultAlarmTime();
    else
        applyAlarmOffset();
}

// The gap in days is not kept at a chosen time: an alarm on the 9th at 07:30 for a task due on the
// 10th moves to the 12th at 07:30 when the due date becomes the 12th.
void CTaskDialog::onDueDateChanged()
{
    // An alarm at a chosen time keeps its time of day on the new due day.
    if (m_alarmOffset->currentData().toInt() == chosenMoment)
        setAlarmMoment(QDateTime(m_dueDate->date(), m_alarmTime->time()));
    else
        applyAlarmOffset();
}

void CTaskDialog::applyDefaultAlarmTime()
{
    // A task due at a time is reminded of at that time, one due on a day
    // at eight in the morning of that day.
    if (m_dueTimeFlag->isChecked()) {
        m_alarmOffset->setCurrentIndex(m_alarmOffset->findData(0));
        // Called directly because the combo sends no signal when the index is unchanged, and is
        // not yet connected during loadTask.
        applyAlarmOffset();
    } else {
        m_alarmOffset->setCurrentIndex(m_alarmOffset->findData(chosenMoment));
        setAlarmMoment(QDateTime(m_dueDate->date(), defaultAlarmTime));
    }
}

QDateTime CTaskDialog::dueMoment() const
{
    // Like --alarm-before: from the due time, or from the start of the due
    // day without one.
    const QTime time = m_dueTime->time();
    return QDateTime(m_dueDate->date(), m_dueTimeFlag->isChecked() ? QTime(time.hour(), time.minute()) : QTime(0, 0));
}

void CTaskDialog::applyAlarmOffset()
{
    const int minutes = m_alarmOffset->currentData().toInt();
    // The subtraction may cross midnight: 15 minutes before a due day without a time gives 23:45
    // on the previous day.
    if (minutes != chosenMoment)
        setAlarmMoment(dueMoment().addSecs(-60 * qint64(minutes)));
}

void CTaskDialog::setAlarmMoment(const QDateTime &moment)
{
    // setDate and setTime call onAlarmEdited before they return. Without the flag, the first
    // automatic move would switch the combo to a chosen time and the alarm would stop following
    // the due moment. The rollback resets the flag on leaving the scope.
    const QScopedValueRollback guard(m_settingAlarm, true);
    m_alarmDate->setDate(moment.date());
    m_alarmTime->setTime(moment.time());
}

void CTaskDialog::onAlarmEdited()
{
    if (!m_settingAlarm)
        m_alarmOffset->setCurrentIndex(m_alarmOffset->findData(chosenMoment));
}

void CTaskDialog::selectOffsetOf(const QDateTime &alarm)
{
    // A stored alarm is shown by its offset when it has one of the offered
    // ones, otherwise as a time of one's choosing.
    const QDateTime due = dueMoment();
    int index = m_alarmOffset->findData(chosenMoment);
    // Only whole minutes can match an offset. For a task due at 17:00, an alarm at 16:45 is 900
    // seconds ahead, so it shows as "15 minutes before"; one at 16:50 gives 10 minutes, which is
    // not offered, and shows as a chosen time.
    if (m_dueFlag->isChecked() && alarm.secsTo(due) % 60 == 0) {
        const qint64 minutes = alarm.secsTo(due) / 60;
        const int found = m_alarmOffset->findData(int(minutes));
        // An alarm one minute after the due moment gives -1, the same number as chosenMoment, so
        // the sign is tested as well and it does not pass for an offset.
        if (found >= 0 && minutes >= 0)
            index = found;
    }
    m_alarmOffset->setCurrentIndex(index);
}

void CTaskDialog::applyAlarmFlagRule()
{
    // A tick on the alarm box without a due date is taken back at once, before the icon and the
    // fields below read the box.
    if (!m_dueFlag->isChecked())
        m_alarmFlag->setChecked(false);
    updateAlarmIcon();
    const bool alarm = m_alarmFlag->isChecked();
    m_alarmDate->setEnabled(alarm);
    m_alarmTime->setEnabled(alarm);
    m_alarmOffset->setEnabled(alarm);
    updateAlarmHint();
}

void CTaskDialog::updateAlarmHint()
{
    // Greyed out without a due date: the tooltips and the line below say why.
    const QString why = m_dueFlag->isChecked() ? QString() : alarmNeedsDueDate;
    // The casts give the braced list a single element type, which the loop cannot deduce from
    // different widget classes.
    for (QWidget *widget :
         {static_cast<QWidget *>(m_alarmFlag), static_cast<QWidget *>(m_alarmIcon), static_cast<QWidget *>(m_alarmDate),
          static_cast<QWidget *>(m_alarmTime), static_cast<QWidget *>(m_alarmOffset)})
        widget->setToolTip(why);
    m_alarmHint->setText(why);
    m_alarmHint->setVisible(!why.isEmpty());
}

void CTaskDialog::updateAlarmIcon()
{
    // The disabled mode greys the icon while the alarm is off; the pixel ratio keeps it sharp on
    // high-density screens.
    const QIcon::Mode mode = m_alarmFlag->isChecked() ? QIcon::Normal : QIcon::Disabled;
    m_alarmIcon->setPixmap(QIcon(alarmIconPath).pixmap(QSize(iconSize, iconSize), devicePixelRatioF(), mode));
}

void CTaskDialog::limitDescription(int position, int, int added)
{
    // Like an edit box with a length limit: what does not fit of an
    // insertion is dropped, the rest of the text stays.
    const int excess = m_description->toPlainText().size() - m_descriptionLimit;
    // The removal below changes the document and so calls this method again, this time with
    // nothing added, which ends it here.
    if (excess <= 0 || added <= 0)
        return;
    QTextCursor cursor(m_description->document());
    // Cuts the end of the insertion, not the end of the text. With a limit of 250, pasting 10
    // characters at position 100 into 245 gives an excess of 5, so positions 105 to 110 are
    // removed. qMin keeps the cut within what was inserted.
    cursor.setPosition(position + added - qMin(excess, added));
    cursor.setPosition(position + added, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void CTaskDialog::OnCheckTask()
{
    // A refused OK leaves the task as it was.
    if (!m_user->checkHasUsers())
        return;
    // Set before accept, because the dialog is already closed when accept returns successfully.
    // The old status is kept for a refusal.
    const int status = std::exchange(m_row->status, 2);
    accept();
    // When accept turns back early it never reaches done, so the result is not Accepted and the
    // status is put back.
    if (result() != QDialog::Accepted)
        m_row->status = status;
}

void CTaskDialog::accept()
{
    // Both checks come before the first write to the row, so a refusal leaves the dialog open and
    // the row untouched.
    if (!m_user->checkHasUsers() || !confirmPastAlarm())
        return;
    m_row->projectId = m_tree->currentProject();
    m_row->topProjectId = m_tree->currentTopProject();
    m_row->projectName = m_tree->ProjectName(m_row->projectId);
    m_row->taskText = m_text->text();
    m_row->priority = priority();

    if (m_dueFlag->isChecked()) {
        const QDate due = m_dueDate->date();
        m_row->dueDate = QDateTime(due, QTime(0, 0));
        // Must be non-empty for a dated task, as loadTask takes an empty text for no due date. The
        // nbDays option decides between a day count from today and the ISO date.
        m_row->dueDateText =
            appState().options.nbDays ? CTaskRow::dayCountText(due, CClock::today()) : due.toString(u"yyyy-MM-dd"_s);
        m_row->dueTime = m_dueTimeFlag->isChecked() ? m_dueTime->time().toString(u"HH:mm"_s) : QString();
    } else {
        m_row->dueDateText.clear();
        m_row->dueTime.clear();
    }

    m_row->description = m_description->toPlainText();
    // Without a selected entry the row keeps the nickname it had; "?" stands in only when that is
    // empty too.
    if (m_user->currentIndex() >= 0)
        m_row->nickname = m_user->itemText(m_user->currentIndex());
    if (m_row->nickname.isEmpty())
        m_row->nickname = u"?"_s;

    CSettings::writeInt(u"LAST"_s, u"WHO"_s, m_user->currentIndex());
    QDialog::accept();
}

QDateTime CTaskDialog::chosenAlarm() const
{
    // The time field can still hold seconds its format does not show, so they are dropped here for
    // comparing and saving.
    const QTime time = m_alarmTime->time();
    return QDateTime(m_alarmDate->date(), QTime(time.hour(), time.minute()));
}

bool CTaskDialog::alarmChanged() const
{
    const bool on = m_alarmFlag->isChecked();
    // Turning the alarm on or off counts as a change, and so does a new moment while it stays on.
    // With the alarm off before and now, moved date and time fields do not count.
    return on != m_hadAlarm || (on && chosenAlarm() != m_shownAlarm);
}

bool CTaskDialog::confirmPastAlarm()
{
    // An alarm kept as it was shown may have rung already; only a new time is asked about.
    if (!m_alarmFlag->isChecked() || !alarmChanged() || chosenAlarm() > CClock::now())
        return true;
    const QString moment = QLocale().toString(chosenAlarm(), QLocale::ShortFormat);
    if (appState().prompt->askYesNo(
            u"The alarm time %1 is already past, so the alarm would ring at once. Keep this alarm time?"_s.arg(moment)))
        return true;
    m_alarmTime->setFocus(Qt::OtherFocusReason);
    return false;
}

std::unique_ptr<CTaskDialog> CTaskDialog::run(CTaskRow *row, CGenDatabase *db, QWidget *parent)
{
    auto dialog = std::make_unique<CTaskDialog>(row, db, parent);
    // An accepted dialog is handed back hidden but alive, because writeAlarm still reads its
    // controls; row must therefore live until that call.
    if (dialog->exec() != QDialog::Accepted)
        dialog.reset();
    return dialog;
}

// Call it once, after OK and before the row is saved, since it sets the row's alarmId. m_hadAlarm
// and m_shownAlarm are not updated, so a second call would treat a changed alarm as changed again
// and save another one.
void CTaskDialog::writeAlarm()
{
    const QDateTime moment = chosenAlarm();
    const bool on = m_alarmFlag->isChecked();
    // An alarm left as it was shown is not touched: the alarm program may
    // have rung it, taken it off the task or deleted it since.
    if (!alarmChanged()) {
        // A link to an alarm that was gone when the dialog opened is dropped.
        if (!m_hadAlarm)
            m_row->alarmId = 0;
        return;
    }
    // A changed alarm is a new one; the old one goes, if it is still there.
    if (m_hadAlarm)
        m_scheduler.DeleteAlarm(m_row->alarmId);
    m_row->alarmId = on ? m_scheduler.SaveAlarm(0, moment, 0, 0) : 0;
}

void CTaskDialog::done(int result)
{
    // OK, Cancel and closing the window all arrive here. The state is put back before
    // QDialog::done ends the event loop, so the code after exec already sees the earlier project.
    restoreAppState();
    QDialog::done(result);
}

void CTaskDialog::restoreAppState()
{
    appState().editedAlarmId = 0;
    appState().currentProject = m_savedProject;
    appState().currentParentProject = m_savedTopProject;
    m_closed = true;
}
