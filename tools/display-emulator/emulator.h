#pragma once

#include "modbus_responder.h"
#include "stream_parser.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

class SerialLine;

struct EmulatorOptions {
    int timeoutMs = 2000;
    bool silentText = false; // leave text requests unanswered, as a deaf device would
    QString snapshotPath;    // empty: no snapshot
};

// Reads the line from the start, feeds the parser, answers requests, logs
// every event to stderr and renders the screen after every change.
class Emulator : public QObject {
    Q_OBJECT
public:
    Emulator(SerialLine *line, const EmulatorOptions &options, QObject *parent = nullptr);

    const QImage &screen() const { return m_screen; }

signals:
    void screenChanged(const QImage &screen);
    void lineLost();

private:
    void readLine();
    void tick();
    void handle(const std::vector<EmulatorEvent> &events);
    void answer(const EmulatorEvent &event);
    void render();

    SerialLine *m_line;
    EmulatorOptions m_options;
    StreamParser m_parser;
    ModbusResponder m_responder;
    QSocketNotifier m_notifier;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    QImage m_screen;
};
