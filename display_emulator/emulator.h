#pragma once

#include "emulator_options.h"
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
    QString snapshotPath; // empty: no snapshot
    EmulatorFaults faults;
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
    void dataArrived();

private:
    void readLine();
    std::size_t readLimit();
    void tick();
    void handle(const std::vector<EmulatorEvent> &events);
    void answer(const EmulatorEvent &event);
    void answerFaultily(const EmulatorEvent &event);
    void render();

    SerialLine *m_line;
    EmulatorOptions m_options;
    StreamParser m_parser;
    ModbusResponder m_responder;
    QSocketNotifier m_notifier;
    QTimer m_ticker;
    QElapsedTimer m_clock;
    QImage m_screen;
    long long m_bytesRead = 0;
    double m_paceBudget = 0; // bytes the line has carried and we have not yet read
    qint64 m_paceAtMs = 0;   // when m_paceBudget was last topped up
    bool m_stopped = false;  // reading has stopped for good
};
