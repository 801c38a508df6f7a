/*
 * Sets up, changes or removes the calendar account of one data file. The constructor shows what is
 * stored; findCalendars() asks the server in the background and fillCalendars() offers the result
 * in two lists. accept() turns the two choices into collections, creating calendars where asked,
 * then writes account and collections in one transaction and the password to the secret store. The
 * certificate accepted by the user is held in m_pinned and goes along with each request through
 * typedAccount().
 */
#include "csyncaccountdialog.h"

#include "cbackgroundcall.h"
#include "csyncsettings.h"

#include "store/cgendatabase.h"
#include "store/ctransaction.h"
#include "store/cprompt.h"
#include "sync/cdavclient.h"
#include "sync/csecretstore.h"

#include <QColor>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// These names serve twice: as the names of calendars made here, and to preselect a calendar
// already so named on the server.
const QString tasksName = u"Plenvo tasks"_s;
const QString eventsName = u"Plenvo events"_s;
// Item data of the "New calendar" entries. It is an int while real calendars carry their URL as a
// string, so chosenCollection() can tell them apart by type.
constexpr int newCalendar = -1;

// Keeps the first seven characters, so "#1E90FFCC" becomes "#1E90FF". QColor reads eight digits
// with the alpha value first and would give another colour. Empty or unreadable text gives a
// transparent swatch, which keeps the names aligned.
QIcon colourIcon(const QString &color)
{
    QPixmap swatch(14, 14);
    // Servers write #RRGGBB or #RRGGBBAA.
    QColor colour(color.left(7));
    swatch.fill(colour.isValid() ? colour : QColor(Qt::transparent));
    return QIcon(swatch);
}

} // namespace

// The database, secret store and prompt are kept as references and must outlive the dialog.
CSyncAccountDialog::CSyncAccountDialog(CGenDatabase &db, CSecretStore &secrets, CPrompt &prompt, QWidget *parent)
    : QDialog(parent)
    , m_db(db)
    , m_secrets(secrets)
    , m_prompt(prompt)
{
    setWindowTitle(u"Sync accounts"_s);
    setObjectName(u"syncAccountDialog"_s);

    m_server = new QLineEdit(this);
    m_server->setObjectName(u"server"_s);
    m_server->setPlaceholderText(u"https://calendar.example.org/"_s);
    m_user = new QLineEdit(this);
    m_user->setObjectName(u"user"_s);
    m_password = new QLineEdit(this);
    m_password->setObjectName(u"password"_s);
    m_password->setEchoMode(QLineEdit::Password);
    m_find = new QPushButton(u"&Find calendars"_s, this);
    m_find->setObjectName(u"findCalendars"_s);
    m_tasks = new QComboBox(this);
    m_tasks->setObjectName(u"tasksCalendar"_s);
    m_events = new QComboBox(this);
    m_events->setObjectName(u"eventsCalendar"_s);
    m_interval = new QSpinBox(this);
    m_interval->setObjectName(u"interval"_s);
    m_interval->setRange(0, 1440);
    m_interval->setSuffix(u" min"_s);
    m_interval->setSpecialValueText(u"only on opening and with Sync now"_s);
    m_interval->setValue(CSyncSettings::intervalMinutes());
    m_state = new QLabel(this);
    m_state->setObjectName(u"state"_s);
    m_state->setWordWrap(true);
    m_state->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *form = new QFormLayout;
    // The label is made by hand so that the letter marked with & moves the focus to the field.
    auto addRow = [&](const QString &text, QWidget *field) {
        auto *label = new QLabel(text, this);
        label->setBuddy(field);
        form->addRow(label, field);
    };
    addRow(u"&Server address:"_s, m_server);
    addRow(u"&User name:"_s, m_user);
    addRow(u"&Password:"_s, m_password);
    form->addRow(QString(), m_find);
    addRow(u"Calendar for &tasks:"_s, m_tasks);
    addRow(u"Calendar for &events:"_s, m_events);
    addRow(u"Sync e&very:"_s, m_interval);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // A button of this role triggers neither accepted() nor rejected(), so its click is connected
    // separately below.
    m_remove = buttons->addButton(u"&Remove account"_s, QDialogButtonBox::DestructiveRole);
    m_remove->setObjectName(u"removeAccount"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSyncAccountDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSyncAccountDialog::reject);
    connect(m_remove, &QPushButton::clicked, this, &CSyncAccountDialog::removeAccount);
    connect(m_find, &QPushButton::clicked, this, &CSyncAccountDialog::findCalendars);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_state);
    layout->addWidget(buttons);
    setMinimumWidth(520);

    CSyncState state(m_db);
    // Without a stored account m_stored stays empty, which accept() relies on to see that the
    // typed server is a new one.
    if (state.readAccount(&m_stored)) {
        m_server->setText(m_stored.server);
        m_user->setText(m_stored.userName);
        // Carries over the certificate accepted earlier, so that the user is not asked about it
        // again.
        m_pinned = m_stored.certificate;
        QString password;
        // A password that cannot be read is no error here: the field stays empty and accept() asks
        // for it to be filled in.
        if (m_secrets.read(CSecretStore::accountKey(m_stored.server, m_stored.userName), &password, nullptr)
            == CSecretStore::Result::Found)
            m_password->setText(password);
        std::vector<CSyncCollectionRow> collections;
        // Fills the lists from the data file without asking the server, so an unchanged account
        // can be confirmed with OK while offline.
        state.readCollections(&collections);
        for (const CSyncCollectionRow &row : collections) {
            QComboBox *combo = row.component == u"VTODO"_s ? m_tasks : m_events;
            combo->addItem(colourIcon(row.color), row.displayName, row.url);
        }
        m_state->setText(u"This data file syncs with %1."_s.arg(m_stored.server));
    } else {
        m_remove->setEnabled(false);
        m_state->setText(u"Give the server's address, your user name and password, then find the calendars."_s);
    }
}

CSyncAccountDialog::~CSyncAccountDialog() = default;

QString CSyncAccountDialog::password() const
{
    return m_password->text();
}

// Built afresh from the fields on each call, so it reflects later edits and a newly accepted
// certificate. The user name is trimmed but the password is not, since spaces may belong to it.
CDavAccount CSyncAccountDialog::typedAccount() const
{
    return {CDavClient::addressFromUserInput(m_server->text()), m_user->text().trimmed(), m_password->text(), m_pinned};
}

// An empty text leaves the status line alone, so that the caller can put the result there after
// switching busy off.
void CSyncAccountDialog::setBusy(bool busy, const QString &text)
{
    for (QWidget *widget : std::initializer_list<QWidget *>{m_server, m_user, m_password, m_find, m_tasks, m_events})
        widget->setEnabled(!busy);
    if (!text.isEmpty())
        m_state->setText(text);
}

bool CSyncAccountDialog::findCalendars()
{
    // Runs once, unless the user accepts an unknown certificate. The next round then picks it up
    // through typedAccount() and asks the server again.
    for (;;) {
        const CDavAccount account = typedAccount();
        // Checked before any request is made; the reason goes to the status line.
        if (const QString problem = CDavClient::addressProblem(account.server); !problem.isEmpty()) {
            m_state->setText(problem);
            return false;
        }
        setBusy(true, u"Looking for the calendars on %1..."_s.arg(account.server.host()));
        bool found = false;
        QString error;
        CDavReply last;
        // The lambda fills local variables and members by reference and they are read right after,
        // so this depends on the call returning only once the lambda has ended. Client and session
        // live inside it, which is why error and reply are copied out.
        runInBackground([&] {
            CDavClient client(account);
            CCalDavSession session(client);
            found = session.discover(&m_found, &m_home);
            error = session.error();
            last = session.lastReply();
        });
        setBusy(false);
        if (found) {
            m_searched = true;
            fillCalendars();
            m_state->setText(m_found.empty() ? u"The server has no calendars yet: Plenvo creates its own."_s
                                             : CCalDavSession::foundText(int(m_found.size()), account.server.host()));
            return true;
        }
        m_state->setText(error);
        // Only a refused certificate is worth another round. Every other error ends the search
        // with its message on show.
        if (last.untrustedCertificate.isEmpty())
            return false;
        // A server with a certificate of its own making: trusted only when
        // the user recognises it, and then only that certificate.
        if (!m_prompt.askYesNo(u"The certificate of %1 is not vouched for by a known authority (%2).\n\n"
                               "SHA-256 fingerprint:\n%3\n\nTrust this certificate for this server?"_s
                                   .arg(account.server.host(), error, last.untrustedFingerprint)))
            return false;
        // Kept in memory only for now. It reaches the data file when accept() writes the account,
        // so Cancel forgets it.
        m_pinned = last.untrustedCertificate;
    }
}

// Rebuilds both lists from m_found and tries to keep each selection. A calendar that accepts both
// tasks and events appears in both lists.
void CSyncAccountDialog::fillCalendars()
{
    auto fill = [&](QComboBox *combo, const QString &component, const QString &newName) {
        // Must be read before clear(), which drops the selection. The URL is remembered rather
        // than the name, since two calendars may share a name.
        const QString current = combo->currentData().toString();
        combo->clear();
        for (const CCalendarCollection &collection : m_found) {
            if (collection.accepts(component))
                combo->addItem(colourIcon(collection.color), collection.displayName, collection.url.toString());
        }
        // Added last, so that count() - 1 is its index in the fallback below.
        combo->addItem(u"New calendar \"%1\""_s.arg(newName), newCalendar);
        const int keep = combo->findData(current);
        if (keep >= 0) {
            combo->setCurrentIndex(keep);
            return;
        }
        // A calendar of Plenvo's own name is the natural choice.
        const int named = combo->findText(newName);
        // With two calendars and the new entry, count() is 3 and the fallback is index 2.
        // Preferring an existing calendar of that name avoids making a second one at each setup.
        combo->setCurrentIndex(named >= 0 ? named : combo->count() - 1);
    };
    fill(m_tasks, u"VTODO"_s, tasksName);
    fill(m_events, u"VEVENT"_s, eventsName);
}

// Handles three cases: a calendar to be created, one found by the search, and one known only from
// the data file.
bool CSyncAccountDialog::chosenCollection(QComboBox *combo, const QString &component, CCalendarCollection *collection)
{
    const QVariant chosen = combo->currentData();
    // The type is tested first, so that a URL is not converted to a number. This entry is added
    // only after a successful search, so m_home is set by the time it can be chosen.
    if (chosen.typeId() == QMetaType::Int && chosen.toInt() == newCalendar) {
        const QString name = component == u"VTODO"_s ? tasksName : eventsName;
        const CDavAccount account = typedAccount();
        bool made = false;
        QString error;
        setBusy(true, u"Creating the calendar \"%1\"..."_s.arg(name));
        runInBackground([&] {
            CDavClient client(account);
            CCalDavSession session(client);
            made = session.makeCalendar(m_home, name, component, collection);
            error = session.error();
        });
        setBusy(false);
        if (!made)
            m_state->setText(error);
        return made;
    }
    // A match from the search supplies the full details. When no search was made, the collection
    // is put together from the URL and name in the list.
    for (const CCalendarCollection &found : m_found) {
        if (found.url.toString() == chosen.toString()) {
            *collection = found;
            return true;
        }
    }
    *collection = CCalendarCollection{QUrl(chosen.toString()), combo->currentText(), {}, {component}};
    return !chosen.toString().isEmpty();
}

void CSyncAccountDialog::accept()
{
    const CDavAccount account = typedAccount();
    // Compares the address after clean-up, not the raw text. If it and the user name match the
    // stored account and both lists have entries, no search is needed; otherwise one must succeed
    // before OK goes on.
    const bool sameServer = account.server.toString() == m_stored.server && account.userName == m_stored.userName;
    if (account.userName.isEmpty() || account.password.isEmpty()) {
        m_state->setText(u"Give the user name and the password."_s);
        return;
    }
    // The calendars are those of the server as typed: found again after a change.
    if ((!m_searched && (!sameServer || m_tasks->count() == 0 || m_events->count() == 0)) && !findCalendars())
        return;
    CCalendarCollection tasks;
    CCalendarCollection events;
    // Stops at the first failure, so no events calendar is created when the one for tasks could
    // not be.
    if (!chosenCollection(m_tasks, u"VTODO"_s, &tasks) || !chosenCollection(m_events, u"VEVENT"_s, &events))
        return;
    if (tasks.url == events.url) {
        m_state->setText(u"Choose two different calendars for the tasks and the events."_s);
        return;
    }

    CSyncState state(m_db);
    // Account and both calendars belong together. The first write that fails ends the chain and
    // makes the whole transaction report failure, and the dialog stays open.
    const bool stored = runInTransaction(m_db, [&] {
        return state.writeAccount({account.server.toString(), account.userName, m_pinned})
            && state.setCollection({0, u"VTODO"_s, tasks.url.toString(), tasks.displayName, tasks.color, {}, {}})
            && state.setCollection({0, u"VEVENT"_s, events.url.toString(), events.displayName, events.color, {}, {}});
    });
    if (!stored) {
        m_state->setText(u"Cannot store the account in the data file: "_s + m_db.error()->message());
        return;
    }
    CSyncSettings::setIntervalMinutes(m_interval->value());

    QString why;
    // Built from the same server and user name as the row just written, because the sync later
    // derives its key from that row.
    const QString key = CSecretStore::accountKey(account.server.toString(), account.userName);
    // A failed write does not undo the account. The password goes to the session's secrets
    // instead, where the sync looks first.
    if (!m_secrets.write(key, account.password, &why)) {
        m_prompt.showMessage(u"The password cannot be kept: %1. Plenvo keeps it until it ends and asks for it "
                             "again at its next start."_s.arg(why));
        CSyncSettings::sessionSecrets().write(key, account.password, nullptr);
    }
    m_changed = true;
    QDialog::accept();
}

void CSyncAccountDialog::removeAccount()
{
    // Names the stored account, not what the fields hold now, since that is the one removed.
    if (!m_prompt.askYesNo(u"Stop syncing this data file with %1? The items stay in the file and on the server."_s.arg(
            m_stored.server)))
        return;
    CSyncState state(m_db);
    if (!runInTransaction(m_db, [&] { return state.clearAccount(); })) {
        m_state->setText(u"Cannot remove the account from the data file: "_s + m_db.error()->message());
        return;
    }
    // Done after the data file has let go of the account: if that step fails, the account still
    // has its password.
    m_secrets.remove(CSecretStore::accountKey(m_stored.server, m_stored.userName));
    m_changed = true;
    QDialog::accept();
}
