#pragma once

#include <QByteArray>
#include <QString>

// What "Preparar…" first shows for the picture at path with its start
// settings, the device's 342 x 134 screen as a PNG: the picture is read in
// the decoding child, as the window reads it. Empty when the file can't be
// read as a picture.
QByteArray quickPreviewPng(const QString &path);
