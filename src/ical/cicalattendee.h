#pragma once

#include "cicalcomponent.h"

#include <QByteArray>
#include <QList>
#include <QString>

/// One ATTENDEE of a component as the mapping reads it: the mail address
/// of a mailto: value (empty for any other), and the nickname its
/// X-PLENVO-NICK parameter names (empty without one).
struct CIcalAttendee {
    QString address;
    QString nickname;
    QString name; // its CN

    bool operator==(const CIcalAttendee &) const = default;
};

/// The ATTENDEE a user goes out as, and how those of other programs are read.
/// This program sends no invitations: it writes no ORGANIZER and no
/// scheduling parameters, so that no server takes an item for one.
namespace CIcalAttendees {

/// The ATTENDEEs of component, in order.
QList<CIcalAttendee> read(icalcomponent *component);

/// ATTENDEE;CN=<name>;X-PLENVO-NICK=<nickname>:mailto:<mail>, in UTF-8.
/// A user without a mail address still needs a CAL-ADDRESS, a URI: it is
/// urn:x-plenvo:user:<nickname, percent-encoded>, which names no mailbox
/// and so reaches nobody.
icalproperty *make(const QByteArray &name, const QByteArray &nickname, const QByteArray &mail);

/// Whether attendee is written as make() writes one and holds nothing
/// else: this program's own, which it writes again from the item's row.
/// Any other parameter (PARTSTAT, ROLE, RSVP, ...) is another program's.
bool isOwn(icalproperty *attendee);

/// The index-th ATTENDEE of component, null when it has fewer.
icalproperty *nth(icalcomponent *component, int index);

/// attendee stands for the user ours names: value, CN and X-PLENVO-NICK
/// taken from ours, every other parameter kept.
void takeOver(icalproperty *attendee, icalproperty *ours);

} // namespace CIcalAttendees
