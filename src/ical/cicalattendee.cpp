/*
 * Converts between ATTENDEE properties and users of this program by way of libical. read() gives
 * one entry per ATTENDEE, in order and without dropping any, so that a position in its list is
 * also the index nth() takes. make() and isOwn() are a pair: isOwn() recognises a property by its
 * parameters alone, so a parameter added to make() has to be let through there too. takeOver()
 * expects a property made by make() as its second argument and leaves that one unchanged.
 */
#include "cicalattendee.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace CIcalAttendees {

namespace {

constexpr const char *nicknameParameter = "X-PLENVO-NICK";

// The comparison ignores case, and a parameter without a name does not match.
bool isNicknameParameter(icalparameter *parameter)
{
    const char *name = icalparameter_get_xname(parameter);
    return name && qstricmp(name, nicknameParameter) == 0;
}

icalparameter *nicknameOf(icalproperty *attendee)
{
    for (icalparameter *parameter = icalproperty_get_first_parameter(attendee, ICAL_X_PARAMETER); parameter;
         parameter = icalproperty_get_next_parameter(attendee, ICAL_X_PARAMETER))
        if (isNicknameParameter(parameter))
            return parameter;
    return nullptr;
}

QString textOf(const char *value)
{
    return QString::fromUtf8(value ? value : "");
}

} // namespace

QList<CIcalAttendee> read(icalcomponent *component)
{
    QList<CIcalAttendee> attendees;
    for (icalproperty *property = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY)) {
        CIcalAttendee attendee;
        const QByteArray value = QByteArray(icalproperty_get_attendee(property)).trimmed();
        // 7 is the length of "mailto:", so a value with nothing after it leaves the address empty.
        // The rest is percent-decoded: a%2Bb becomes a+b.
        if (value.size() > 7 && qstrnicmp(value.constData(), "mailto:", 7) == 0)
            attendee.address = QUrl::fromPercentEncoding(value.mid(7)).trimmed();
        if (icalparameter *nickname = nicknameOf(property))
            attendee.nickname = textOf(icalparameter_get_xvalue(nickname));
        if (icalparameter *name = icalproperty_get_first_parameter(property, ICAL_CN_PARAMETER))
            attendee.name = textOf(icalparameter_get_cn(name));
        attendees.append(attendee);
    }
    return attendees;
}

icalproperty *make(const QByteArray &name, const QByteArray &nickname, const QByteArray &mail)
{
    // Percent-encoding keeps the value a URI whatever the nickname holds: "Jo B" gives
    // urn:x-plenvo:user:Jo%20B.
    const QByteArray address = mail.isEmpty()
        ? QByteArray("urn:x-plenvo:user:" + QUrl::toPercentEncoding(QString::fromUtf8(nickname)))
        : QByteArray("mailto:" + mail);
    icalproperty *attendee = icalproperty_new_attendee(address.constData());
    if (!name.isEmpty())
        icalproperty_add_parameter(attendee, icalparameter_new_cn(name.constData()));
    icalparameter *nick = icalparameter_new_x(nickname.constData());
    icalparameter_set_xname(nick, nicknameParameter);
    icalproperty_add_parameter(attendee, nick);
    return attendee;
}

bool isOwn(icalproperty *attendee)
{
    bool named = false;
    for (icalparameter *parameter = icalproperty_get_first_parameter(attendee, ICAL_ANY_PARAMETER); parameter;
         parameter = icalproperty_get_next_parameter(attendee, ICAL_ANY_PARAMETER)) {
        const icalparameter_kind kind = icalparameter_isa(parameter);
        // An X- parameter of another name goes on to the second test, is no CN either, and so
        // makes the property foreign.
        if (kind == ICAL_X_PARAMETER && isNicknameParameter(parameter))
            named = true;
        else if (kind != ICAL_CN_PARAMETER)
            return false;
    }
    return named;
}

icalproperty *nth(icalcomponent *component, int index)
{
    icalproperty *property = icalcomponent_get_first_property(component, ICAL_ATTENDEE_PROPERTY);
    for (int i = 0; property && i < index; ++i)
        property = icalcomponent_get_next_property(component, ICAL_ATTENDEE_PROPERTY);
    // A negative index skips the loop with the first property in hand, so it has to be turned into
    // null here.
    return index >= 0 ? property : nullptr;
}

void takeOver(icalproperty *attendee, icalproperty *ours)
{
    icalproperty_set_attendee(attendee, icalproperty_get_attendee(ours));
    icalproperty_remove_parameter_by_kind(attendee, ICAL_CN_PARAMETER);
    // The search starts anew after each removal, so it does not go on from a parameter that is
    // gone, and repeated nicknames all go.
    while (icalparameter *nickname = nicknameOf(attendee))
        icalproperty_remove_parameter_by_ref(attendee, nickname);
    // A parameter belongs to one property, so ours keeps its own and attendee gets clones.
    if (icalparameter *name = icalproperty_get_first_parameter(ours, ICAL_CN_PARAMETER))
        icalproperty_add_parameter(attendee, icalparameter_new_clone(name));
    if (icalparameter *nickname = nicknameOf(ours))
        icalproperty_add_parameter(attendee, icalparameter_new_clone(nickname));
}

} // namespace CIcalAttendees
