#pragma once

class QTimeEdit;

/// Makes the digits typed into edit give the time they spell ("1919" is
/// 19:19, "930" 09:30; see CTypedTime), wherever the cursor or the selection
/// of the field is. The arrow keys, the mouse wheel and the other keys work
/// as in any time field.
void takeTypedTimes(QTimeEdit *edit);
