#pragma once

#include "indexed_image.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture as the bytes of an 8-bit paletted PNG without transparency;
// empty if the encoder failed.
QByteArray indexedPng(const IndexedImage &picture);

// Writes indexedPng's bytes with the one file writer (saveFileWhole): the
// file appears whole or not at all. On failure error says why.
bool writeIndexedPng(const IndexedImage &picture, const QString &path, QString *error);

// The picture as a QImage of format Indexed8.
QImage toQImage(const IndexedImage &picture);
