#pragma once

#include <QString>

class CSecretStore;

/// The secret store the program uses: the desktop's, unless the
/// environment variable PLENVO_SECRET_STORE is "none" (then none is used,
/// as on a machine where no secret store runs).
CSecretStore &programSecretStore();
/// Whether programSecretStore() is only the memory of this session.
bool secretStoreIsSessionOnly();
