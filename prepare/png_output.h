#pragma once

#include "indexed_image.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// The picture as the bytes of an 8-bit paletted PNG without transparency;
// empty if the encoder failed.
QByteArray indexedPng(const IndexedImage &picture);

// Whether indexedPng's bytes were written, and why not.
struct PngWritten {
    bool encoded = true;
    int systemError = 0; // the errno value of what failed in the writing
    bool ok() const { return encoded && systemError == 0; }
};

// Writes indexedPng's bytes with the one file writer (saveFileWhole): the
// file appears whole or not at all.
PngWritten writeIndexedPng(const IndexedImage &picture, const QString &path);

// The picture as a QImage of format Indexed8.
QImage toQImage(const IndexedImage &picture);
