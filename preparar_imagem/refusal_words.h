#pragma once

#include "refusal.h"

#include <QString>

// The preparation window's words for why a picture is not read, in
// Portuguese always: "FILE: why", or the why alone when no file is named.
QString refusalWords(const Refusal &refused);

// The words for a reason, its values as %1, %2, ...
QString refusalTemplate(RefusalReason reason);

// The template with %1 to %9 replaced by values, in one pass, so that a
// value that holds "%1" itself stays as it is.
QString fillValues(const QString &words, const QStringList &values);
