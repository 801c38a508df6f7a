#pragma once

/// The time zone and locale every test runs in: those named by
/// PLENVO_TEST_TZ and PLENVO_TEST_LOCALE, Europe/Paris and C.UTF-8 when
/// they are unset. They are set in the environment (TZ, LC_ALL, LANG), so
/// that the programs a test starts run in them too; call this before the
/// application object, which reads the locale.
void useSuiteZoneAndLocale();

/// Adds the test ZoneAndLocale.<program> to the program at programPath: it
/// fails unless the C library and Qt both run in the suite's zone and
/// locale (a zone that is not installed or a locale that is not generated
/// falls back quietly to UTC or C otherwise).
void registerSuiteEnvironmentTest(const char *programPath);
