#pragma once

#include <QStringList>

// Each command takes its arguments with "displayctl COMMAND" first and
// returns the exit status.
int convertCommand(const QStringList &arguments);
int sendImageCommand(const QStringList &arguments);
int sendTextCommand(const QStringList &arguments);
int listPortsCommand(const QStringList &arguments);
int prepareCommand(const QStringList &arguments);
