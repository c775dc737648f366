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

// Faults a device or its line may have, switched on from the command line so
// that tests can show what the program does about each.
struct EmulatorFaults {
    bool silentText = false;         // leave text requests unanswered, as a deaf device would
    int replyLateMs = 0;             // answer text requests this much later
    bool badCrc = false;             // answer text requests with a broken CRC
    int exceptionCode = 0;           // answer text requests with this Modbus exception
    bool baudPace = false;           // take bytes no faster than the line's baud rate carries them
    long long stopReadingAfter = -1; // take no more bytes after this many
    long long dropAfter = -1;        // hang up the line after this many bytes

    bool answersText() const { return replyLateMs > 0 || badCrc || exceptionCode != 0; }
};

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
