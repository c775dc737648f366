/*
 * Draws the upload's bar by rewriting a single terminal line. Each update() starts with a carriage
 * return and prints the whole line again, and finish() moves off it. summary() needs no object, so
 * it also works when no bar was shown.
 */
#include "terminal_progress.h"

#include "displayctl_texts.h"

#include <cmath>

namespace {
constexpr int kBarWidth = 30;
} // namespace

TerminalProgress::TerminalProgress(std::FILE *out, bool enabled, std::size_t total)
    : m_out(out), m_enabled(enabled), m_total(total), m_start(Clock::now())
{
}

std::string TerminalProgress::summary(std::size_t bytes, double seconds)
{
    const double rate = seconds > 0 ? double(bytes) / seconds / 1000.0 : 0.0;
    return i18n::format(i18n::tr(texts::kUploadSummary), bytes, decimal(seconds, 1).c_str(),
                        decimal(rate, 1).c_str());
}

void TerminalProgress::update(std::size_t left, Clock::time_point now)
{
    if (!m_enabled || m_total == 0)
        return;
    const double seconds = std::chrono::duration<double>(now - m_start).count();
    const std::size_t percent = left * 100 / m_total;
    // left must not exceed m_total, or the padding count below goes negative. Half the bytes give
    // 50 % and 15 of the 30 marks; both divisions round down.
    const int filled = static_cast<int>(left * kBarWidth / m_total);
    std::string text = "\r" +
                       std::string(percent < 10    ? 2
                                   : percent < 100 ? 1
                                                   : 0,
                                   ' ') +
                       std::to_string(percent) + " % [" + std::string(filled, '#') +
                       std::string(kBarWidth - filled, ' ') + "]";
    // Without elapsed time or bytes there is no rate to divide by. 10000 of 40000 bytes after 2 s
    // give 5.0 kB/s and 6.0 s to go.
    if (seconds > 0 && left > 0) {
        const double rate = double(left) / seconds;
        text += " " + i18n::format(i18n::tr(texts::kUploadRate), decimal(rate / 1000.0, 1).c_str(),
                                   decimal(double(m_total - left) / rate, 1).c_str());
    }
    // Clears what a longer line before it left behind.
    text += "\033[K";
    std::fputs(text.c_str(), m_out);
    std::fflush(m_out);
    m_shown = true;
}

void TerminalProgress::finish()
{
    // A bar that never drew leaves no blank line, and a second call prints nothing.
    if (m_shown)
        std::fputs("\n", m_out);
    m_shown = false;
}
