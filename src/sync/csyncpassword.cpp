/*
 * Picks the program's secret store, keychain or session memory, at the first call and keeps that
 * one object until the program ends.
 */
#include "csyncpassword.h"

#include "csecretstore.h"

#include <memory>

using namespace Qt::StringLiterals;

bool secretStoreIsSessionOnly()
{
    return qEnvironmentVariable("PLENVO_SECRET_STORE") == u"none"_s;
}

CSecretStore &programSecretStore()
{
    static std::unique_ptr<CSecretStore> store = secretStoreIsSessionOnly()
        ? std::unique_ptr<CSecretStore>(new CSessionSecretStore)
        : std::unique_ptr<CSecretStore>(new CKeychainSecretStore);
    return *store;
}
