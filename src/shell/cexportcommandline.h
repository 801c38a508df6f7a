#pragma once

/// The command line of the export for scripts:
///     plenvo --export-pdf <todo|log|events|day|week5|week7> <out.pdf> [<data file>]
/// writes that report of the data file (by default the one the program
/// opens at its start) into out.pdf without showing a window.
///
/// Runs the export and returns the exit code: 0 when the PDF was written, 1
/// on failure, 2 when the report had nothing to print or the arguments are
/// wrong; messages go to standard error.
int runExportCommandLine(int argc, char *argv[]);
