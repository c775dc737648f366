// The upload's host overhead: 46852 one-byte writes with the 106 pauses and the
// progress painted, over a pty (no baud limit), from the real window's clock.
#include "controls.h"
#include "main_window.h"
#include "painting_clock.h"
#include "protocol.h"
#include "pty_pair.h"
#include "qt_raw_channel.h"
#include "upload.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

// The argument picks the variant: 0 uploads with plain sleeps, 1 also paints the progress. The
// window is built and shown in both, so its presence does not set them apart.
void BM_UploadOverPty(benchmark::State &state)
{
    const bool painted = state.range(0) != 0;
    PtyPair line;
    PtyCollector device(line.deviceEnd());
    QtRawChannel channel;
    PortFailure failure;
    if (!channel.open(line.programEnd(), &failure)) {
        state.SkipWithError(failure.words.empty() ? "the pty did not open" : failure.words.c_str());
        return;
    }
    MainWindow window({});
    window.show();
    PaintingClock paintingClock;
    SleepClock sleepClock;
    // The cast gives both arms of the conditional one type, Clock &; two different clock classes
    // would not combine otherwise.
    Clock &clock = painted ? static_cast<Clock &>(paintingClock) : sleepClock;
    std::vector<std::uint8_t> image(protocol::kTransferImageBytes);
    // Since 31 is odd, the pattern runs through all 256 byte values before it repeats; index 9
    // gives 279, stored as 23.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 31);

    std::size_t expected = 0;
    for (auto _ : state) {
        const bool ok = sendBytes(image, &channel, clock, [&](int blocks, const std::string &p) {
            if (painted) {
                window.setProgress(Control::UploadBar, blocks);
                window.setText(Control::Percent, p);
            }
        });
        // Draining inside the timed loop counts the bytes still queued when sendBytes returns.
        if (!ok || !channel.drain()) {
            state.SkipWithError("upload failed");
            return;
        }
        // The collector keeps receiving across iterations, so the total grows too: five uploads of
        // 46852 bytes make 234260.
        expected += image.size();
    }
    // Waited for after the loop, so the check adds nothing to the measured time.
    if (device.waitFor(expected).size() != expected)
        state.SkipWithError("the device end did not receive every byte");
    // What the same stream takes on a 115200 baud line, ten bit times a byte.
    state.counters["wire_s"] = double(protocol::kTransferImageBytes) * 10 / protocol::kBaudRate;
}
BENCHMARK(BM_UploadOverPty)
    ->ArgName("painted")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5)
    ->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    // Has to precede QApplication, which picks its platform plugin when constructed. A platform
    // set by the caller is kept.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
