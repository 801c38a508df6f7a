#pragma once

/// Whether the desktop shows tray icons. The environment variable
/// PLENVO_SYSTEM_TRAY ("0" or "1") answers in place of the desktop, for
/// platforms that cannot tell, such as the one of the tests.
bool systemTrayAvailable();
