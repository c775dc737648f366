#pragma once

#include "prepared_view.h"

#include <QString>

#include <optional>

// The operator's choices for one picture as one line of text, which the main
// program keeps while it runs and hands back the next time the same picture
// is prepared: "fit=cover frame=X,Y,W,H background=#RRGGBB dither=1". The main
// program only stores the line; this is the one place that reads it.
QString choicesText(const PrepareSettings &settings);

// nullopt when text is not such a line (a fit, a background and the
// dithering are needed; a frame must have a positive size); words it does not
// know are passed over, so an older program reads a newer line.
std::optional<PrepareSettings> parseChoices(const QString &text);
