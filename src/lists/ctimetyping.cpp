/*
 * Attaches a CTimeTypingFilter to a time field, which is handed to the filter's constructor; a
 * null field is left as it is.
 */
#include "ctimetyping.h"

#include "store/ctypedtime.h"

#include <QKeyEvent>
#include <QTimeEdit>

void takeTypedTimes(QTimeEdit *edit)
{
    if (edit)
        new CTimeTypingFilter<QTimeEdit, QKeyEvent>(edit);
}
