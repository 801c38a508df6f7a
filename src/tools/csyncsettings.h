#pragma once

class CSecretStore;

/// The sync's settings of the program (section "Sync" of the settings
/// file) and the passwords it keeps for the session.
namespace CSyncSettings {

/// Minutes between two syncs while a data file is open; 0: only on
/// opening and with Sync now.
int intervalMinutes();
void setIntervalMinutes(int minutes);
constexpr int defaultInterval = 15;
/// Seconds a request may go without progress before the sync gives up
/// (value "Timeout", default 30).
int timeoutSeconds();

/// Passwords the user gave where no secret store could keep them, until
/// the program ends.
CSecretStore &sessionSecrets();

} // namespace CSyncSettings
