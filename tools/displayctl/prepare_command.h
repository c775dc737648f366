#pragma once

#include <QStringList>

// displayctl prepare IN OUT.png [--fit cover|contain|stretch]
//                    [--background RRGGBB] [--no-dither]
// args are what follows the word prepare. Returns the exit status.
int runPrepare(const QStringList &args);

// The lines of displayctl's help that describe prepare.
extern const char *const kPrepareHelp;
