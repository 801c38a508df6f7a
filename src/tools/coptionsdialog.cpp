/*
 * Edits the program's options through widgets that are loaded once and written back only on OK.
 * The constructor builds the groups, then fillUserFilter() loads the users from the database and
 * showOptions() copies appState().options into the boxes. accept() first reads the day counts into
 * local variables, and only when they pass does it copy the widgets into appState(), write the
 * options and store the desktop box and the backup count. Those last two are kept outside COptions
 * and have store calls of their own.
 */
#include "coptionsdialog.h"

#include "cdesktopoptionsbox.h"

#include "appstate/cappstate.h"
#include "store/cbackupstore.h"
#include "store/cgendatabase.h"
#include "store/cgenrecordset.h"
#include "store/cprompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Text of row 0 in the user filter. The row is recognised by its index and not by this text, so a
// user with the same nickname does no harm.
const QString allUsers = u"All"_s;

// The check box is created with the dialog as parent, but adding it to the layout of a group box
// moves it into that group, which then owns it.
QCheckBox *addCheck(QWidget *parent, QLayout *layout, const QString &objectName, const QString &text)
{
    auto *check = new QCheckBox(text, parent);
    check->setObjectName(objectName);
    layout->addWidget(check);
    return check;
}

} // namespace

// The database may be null: the dialog still opens, with the user filter disabled. The rows of the
// start group must be added in the order shown, because addDaysOption() places each one below the
// last.
COptionsDialog::COptionsDialog(CGenDatabase *db, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_userFilter(new QComboBox(this))
{
    setWindowTitle(u"Options"_s);

    auto *filterGroup = new QGroupBox(u"Filter..."_s, this);
    auto *filterLayout = new QVBoxLayout(filterGroup);
    auto *userRow = new QFormLayout;
    userRow->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_userFilter->setObjectName(u"userFilter"_s);
    m_userFilter->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_userFilter->setMinimumContentsLength(10);
    userRow->addRow(u"&User filter"_s, m_userFilter);
    filterLayout->addLayout(userRow);
    m_nbDays = addCheck(this, filterLayout, u"nbDays"_s, u"Showing &resting days"_s);
    m_line = addCheck(this, filterLayout, u"line"_s, u"&Lines between tasks"_s);

    auto *todoGroup = new QGroupBox(u"To do..."_s, this);
    auto *todoLayout = new QVBoxLayout(todoGroup);
    m_allSub = addCheck(this, todoLayout, u"allSub"_s, u"Show the content of &subprojects"_s);
    m_status = addCheck(this, todoLayout, u"status"_s, u"Don't show &done tasks"_s);
    m_printLow = addCheck(this, todoLayout, u"printLow"_s, u"&Print task with lowest priority"_s);

    auto *startGroup = new QGroupBox(u"After each program start..."_s, this);
    auto *startLayout = new QGridLayout(startGroup);
    // Column 3 holds no widget of its own. It takes the spare width, so that box, number and unit
    // stay together on the left.
    startLayout->setColumnStretch(3, 1);
    m_autoPurge = new QCheckBox(u"&Automatically copy done tasks to log"_s, this);
    m_autoPurge->setObjectName(u"autoPurge"_s);
    // Fills row 0 before addDaysOption() is first called. An empty grid already reports one row,
    // so the three options land in rows 1, 2 and 3.
    startLayout->addWidget(m_autoPurge, 0, 0, 1, 4);
    m_autoDelete = addDaysOption(startLayout, u"autoDelete"_s, u"Remove from lo&g file all tasks older than"_s);
    m_autoDeleteAgenda =
        addDaysOption(startLayout, u"autoDeleteAgenda"_s, u"Remove from agenda all &event older than"_s);
    m_autoDownload = addDaysOption(startLayout, u"autoDownload"_s, u"Check for newer &version every"_s);

    // Backups are a setting of the program, kept for every data file alike.
    auto *backupGroup = new QGroupBox(u"Backups..."_s, this);
    auto *backupLayout = new QFormLayout(backupGroup);
    backupLayout->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_backupsKept = new QSpinBox(this);
    m_backupsKept->setObjectName(u"backupsKept"_s);
    m_backupsKept->setRange(0, 999);
    // Shown in place of the number at the minimum of the range, here 0.
    m_backupsKept->setSpecialValueText(u"None"_s);
    m_backupsKept->setValue(CBackupStore::keepSetting());
    m_backupsKept->setToolTip(u"Backups of the data file kept: one a day when it is opened, and one before "
                              "each copy to the log, removal from the log, import and upgrade. 0 takes none."_s);
    backupLayout->addRow(u"Nu&mber of backups kept for each data file"_s, m_backupsKept);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(u"&OK"_s);
    buttons->button(QDialogButtonBox::Cancel)->setText(u"&Cancel"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &COptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &COptionsDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(filterGroup);
    layout->addWidget(todoGroup);
    layout->addWidget(startGroup);
    m_desktop = new CDesktopOptionsBox(this);
    layout->addWidget(m_desktop);
    layout->addWidget(backupGroup);
    layout->addStretch();
    layout->addWidget(buttons);

    // Both calls write into widgets, so they come after everything has been created.
    fillUserFilter();
    showOptions();
}

COptionsDialog::~COptionsDialog() = default;

// Adds one grid row of box, number and unit, and returns the box and field as a pair so that
// showOptions() and accept() can treat the options alike. The field's object name is that of the
// box with "Days" appended, such as autoDeleteDays.
COptionsDialog::DaysOption COptionsDialog::addDaysOption(QGridLayout *grid, const QString &objectName,
                                                         const QString &text)
{
    DaysOption option;
    option.check = new QCheckBox(text, this);
    option.check->setObjectName(objectName);
    option.days = new QLineEdit(this);
    option.days->setObjectName(objectName + u"Days"_s);
    // Limits typing to an optional minus and up to six digits. An empty field, a lone "-" and
    // numbers out of range still get through, so readDays() makes the final check.
    option.days->setValidator(new QRegularExpressionValidator(QRegularExpression(u"-?[0-9]{0,6}"_s), option.days));
    option.days->setAlignment(Qt::AlignRight);
    // Seven digits wide, the longest text the validator lets in (a minus and six digits), with 12
    // pixels to spare.
    option.days->setFixedWidth(option.days->fontMetrics().horizontalAdvance(u"0000000"_s) + 12);
    auto *unit = new QLabel(u"days"_s, this);
    unit->setBuddy(option.days);

    // Must be read before the widgets are added, since adding them raises the count.
    const int row = grid->rowCount();
    grid->addWidget(option.check, row, 0);
    grid->addWidget(option.days, row, 1);
    grid->addWidget(unit, row, 2);
    // toggled() is sent only when the state changes, so this does not set the field's first state;
    // showOptions() does that.
    connect(option.check, &QCheckBox::toggled, option.days, &QWidget::setEnabled);
    return option;
}

// Lists "All" and then the users by nickname, and selects the stored one. m_usersRead records
// whether the list can be relied on when OK is pressed.
void COptionsDialog::fillUserFilter()
{
    m_userFilter->addItem(allUsers);
    if (!m_db
        || !m_db->OpenRecordset(m_rs,
                                u"SELECT tCollaborateur.[Initiales], tCollaborateur.[ID] FROM tCollaborateur "
                                u"ORDER BY tCollaborateur.[Initiales]"_s)) {
        // Without the user list the filter cannot be shown, so it is kept as it is.
        m_userFilter->setEnabled(false);
        // m_usersRead stays false here, so selectedUser() returns the stored filter instead of
        // reading row 0 as "All".
        return;
    }
    // Each entry carries its user's ID, so that no nickname is looked up by
    // the text shown.
    while (m_db->Next(m_rs.get()))
        m_userFilter->addItem(m_rs->GetField(0), m_rs->GetFieldInt(1));
    m_usersRead = true;
    // Entry 0 is "All" even when a user has that nickname.
    const int user = appState().userFilter;
    // A stored 0 means all users and is not looked up. With the IDs 4 and 7 in rows 1 and 2, a
    // stored 7 gives index 2. An ID that no row carries gives -1 and falls back to row 0, which OK
    // then stores as 0.
    const int index = user == 0 ? -1 : m_userFilter->findData(user);
    m_userFilter->setCurrentIndex(index > 0 ? index : 0);
    // The combo box now holds all that is needed, so the record set is released here rather than
    // with the dialog.
    m_rs.reset();
}

void COptionsDialog::showOptions()
{
    const COptions &options = appState().options;
    m_nbDays->setChecked(options.nbDays);
    m_line->setChecked(options.line);
    m_allSub->setChecked(options.allSub);
    m_status->setChecked(options.status);
    m_printLow->setChecked(options.printLow);
    m_autoPurge->setChecked(options.autoPurge);
    // The table holds references to the members, so the loop below changes the real widgets with
    // one piece of code for all three options.
    const struct {
        DaysOption &option;
        int ticked;
        int days;
    } daysOptions[] = {
        {m_autoDelete, options.autoDelete, options.autoDeleteDays},
        {m_autoDeleteAgenda, options.autoDeleteAgenda, options.autoDeleteAgendaDays},
        {m_autoDownload, options.autoDownload, options.autoDownloadDays},
    };
    for (const auto &entry : daysOptions) {
        entry.option.check->setChecked(entry.ticked);
        entry.option.days->setText(QString::number(entry.days));
        // Set explicitly because an unticked box that is unticked again sends no toggled(), which
        // would leave its field enabled.
        entry.option.days->setEnabled(entry.ticked);
    }
}

// Writes to *value only on success, so the caller's variable keeps its content after a refusal.
// Both limits are allowed values. Empty text or a lone "-" fails in toInt(); on any failure the
// text is selected, ready to be typed over.
bool COptionsDialog::readDays(QLineEdit *field, int *value)
{
    bool isNumber = false;
    const int number = field->text().toInt(&isNumber);
    if (isNumber && number >= minimumDays && number <= maximumDays) {
        *value = number;
        return true;
    }
    appState().prompt->showMessage(u"Please enter an integer between %1 and %2."_s.arg(minimumDays).arg(maximumDays));
    field->setFocus();
    field->selectAll();
    return false;
}

int COptionsDialog::selectedUser()
{
    if (!m_usersRead)
        return appState().userFilter;
    // Covers row 0, "All", and also -1, a combo box with nothing selected.
    if (m_userFilter->currentIndex() <= 0)
        return 0;
    return m_userFilter->currentData().toInt();
}

void COptionsDialog::accept()
{
    COptions &options = appState().options;
    // Starts with the stored number because the field is not read when its box is unticked; the
    // old number is then written back unchanged.
    int autoDeleteDays = options.autoDeleteDays;
    int autoDeleteAgendaDays = 0;
    int autoDownloadDays = 0;
    // The number for the log counts only when its box is ticked, while the other two are checked
    // either way. Evaluation stops at the first bad field, so one message appears at a time and
    // the dialog stays open.
    if ((m_autoDelete.check->isChecked() && !readDays(m_autoDelete.days, &autoDeleteDays))
        || !readDays(m_autoDeleteAgenda.days, &autoDeleteAgendaDays)
        || !readDays(m_autoDownload.days, &autoDownloadDays))
        return;

    // Nothing is assigned before this point, so a refused number leaves the options as they were.
    appState().userFilter = selectedUser();
    options.status = m_status->isChecked();
    options.allSub = m_allSub->isChecked();
    options.autoDelete = m_autoDelete.check->isChecked();
    options.autoPurge = m_autoPurge->isChecked();
    options.line = m_line->isChecked();
    options.autoDeleteDays = autoDeleteDays;
    options.nbDays = m_nbDays->isChecked();
    options.printLow = m_printLow->isChecked();
    options.autoDeleteAgenda = m_autoDeleteAgenda.check->isChecked();
    options.autoDownload = m_autoDownload.check->isChecked();
    options.autoDeleteAgendaDays = autoDeleteAgendaDays;
    options.autoDownloadDays = autoDownloadDays;
    // Comes after the last assignment, so that the complete set is written.
    appState().writeOptions();
    m_desktop->store();
    CBackupStore::setKeepSetting(m_backupsKept->value());
    QDialog::accept();
}
