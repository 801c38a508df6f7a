/*
 * Makes the empty calendar components start from, writes components as text and reads single
 * values out of them, through libical. icalText() also undoes a wrapping: lines held as hex in
 * X-PLENVO-KEPT-LINE properties come out as the lines themselves, so its text can hold lines that
 * libical did not write.
 */
#include "cicalcomponent.h"

#include <QList>

#include <cstdlib>

CIcalComponentPtr newIcalCalendar()
{
    CIcalComponentPtr calendar(icalcomponent_new(ICAL_VCALENDAR_COMPONENT));
    icalcomponent_add_property(calendar.get(), icalproperty_new_version("2.0"));
    icalcomponent_add_property(calendar.get(), icalproperty_new_prodid("-//Plenvo//Plenvo//EN"));
    return calendar;
}

namespace {

constexpr QByteArrayView keptLine = "X-PLENVO-KEPT-LINE:";

/// text with each X-PLENVO-KEPT-LINE property (folded by libical) written
/// as the line it holds.
QByteArray withKeptLines(const QByteArray &text)
{
    QByteArray result;
    result.reserve(text.size());
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // libical ends its lines with CRLF and the split was at LF, so the CR goes here and CRLF
        // is added again below. The split also leaves an empty piece after the last line end,
        // which is dropped.
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.startsWith(keptLine)) {
            if (!line.isEmpty())
                result += line + "\r\n";
            continue;
        }
        QByteArray hex = line.mid(keptLine.size());
        // A folded line goes on in lines that start with a space. "4142" followed by " 43" is
        // joined to 414243, which decodes to ABC.
        while (i + 1 < lines.size() && lines[i + 1].startsWith(' '))
            hex += lines[++i].mid(1).trimmed();
        result += QByteArray::fromHex(hex.trimmed()) + "\r\n";
    }
    return result;
}

} // namespace

QByteArray icalText(const icalcomponent *component)
{
    char *text = icalcomponent_as_ical_string_r(const_cast<icalcomponent *>(component));
    if (!text)
        return QByteArray();
    QByteArray result(text);
    // The _r form hands its buffer to the caller, who must free it; result is a copy by then.
    icalmemory_free_buffer(text);
    if (result.contains(keptLine))
        return withKeptLines(result);
    return result;
}

QString icalPropertyText(icalcomponent *component, icalproperty_kind kind)
{
    icalproperty *property = icalcomponent_get_first_property(component, kind);
    if (!property)
        return QString();
    icalvalue *value = icalproperty_get_value(property);
    // The string form of a text value has iCalendar's escapes, "a\, b" for "a, b", so a text value
    // is read directly and just the other kinds go by their string form.
    if (!value || icalvalue_isa(value) != ICAL_TEXT_VALUE)
        return QString::fromUtf8(icalproperty_get_value_as_string(property));
    return QString::fromUtf8(icalvalue_get_text(value));
}

icalproperty *icalXProperty(icalcomponent *component, const char *name)
{
    for (icalproperty *property = icalcomponent_get_first_property(component, ICAL_X_PROPERTY); property;
         property = icalcomponent_get_next_property(component, ICAL_X_PROPERTY)) {
        const char *xName = icalproperty_get_x_name(property);
        if (xName && qstricmp(xName, name) == 0)
            return property;
    }
    return nullptr;
}

QString icalXText(icalcomponent *component, const char *name)
{
    icalproperty *property = icalXProperty(component, name);
    if (!property)
        return QString();
    const char *value = icalproperty_get_x(property);
    return QString::fromUtf8(value ? value : "");
}
