#pragma once

#include "save_file.h"

#include <QByteArray>
#include <QString>

// The name "Salvar" offers: NAME-342x134.png beside the source, or in
// picturesFolder when the source's folder can't be written. NAME is the
// source's name in ASCII letters, since the main window takes only ASCII
// paths.
QString suggestedSavePath(const QString &source, const QString &picturesFolder);

// Writes png at target with the one file writer, whole or not at all. Empty
// on success, otherwise what went wrong in the operator's words; nothing is
// written then. The source itself, a folder, a device or a FIFO are refused
// before anything is written.
QString savePreparedPng(const QString &target, const QString &source, const QByteArray &png,
                        const FileCalls &calls = systemFileCalls());
