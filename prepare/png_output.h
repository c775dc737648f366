#pragma once

#include "indexed_image.h"

#include <QImage>
#include <QString>

// Writes picture as an 8-bit paletted PNG without transparency, atomically:
// the file appears whole or not at all. On failure error says why.
bool writeIndexedPng(const IndexedImage &picture, const QString &path, QString *error);

// The picture as a QImage of format Indexed8.
QImage toQImage(const IndexedImage &picture);
