#include "displayctl_texts.h"

#include "port_lock.h"
#include "serial_messages.h"
#include "text_messages.h"

#include <clocale>
#include <cmath>
#include <cstring>

QString trText(const char *english)
{
    return QString::fromUtf8(i18n::tr(english));
}

std::string windowText(const std::string &portuguese)
{
    struct Pair {
        const char *window;
        const char *english;
    };
    // The libraries' messages are the window's, Portuguese always.
    static const Pair pairs[] = {
        {messages::kPortBusy, texts::kPortBusy},
        {messages::kPortLost, texts::kPortLost},
        {messages::kModbusNoAnswer, texts::kModbusNoAnswer},
        {messages::kModbusRefused, texts::kModbusRefused},
        {messages::kModbusBadAnswer, texts::kModbusBadAnswer},
        {messages::kModbusPortError, texts::kModbusPortError},
        {messages::kModbusChannelClosed, texts::kModbusChannelClosed},
    };
    for (const Pair &pair : pairs) {
        const std::size_t length = std::strlen(pair.window);
        if (portuguese.compare(0, length, pair.window) == 0)
            return i18n::tr(pair.english) + portuguese.substr(length);
    }
    return portuguese;
}

std::string imageRefusalText(ImageRefusal why)
{
    // No default: a refusal without words fails the build.
    switch (why) {
    case ImageRefusal::None:
        return {};
    case ImageRefusal::Unreadable:
        return i18n::tr(texts::kFileUnreadable);
    case ImageRefusal::NotPng:
        return i18n::tr(texts::kNotPng);
    case ImageRefusal::CorruptPng:
        return i18n::tr(texts::kCorruptPng);
    case ImageRefusal::WrongSize:
        return i18n::tr(texts::kWrongSize);
    case ImageRefusal::UnsupportedFormat:
        return i18n::tr(texts::kUnsupportedFormat);
    }
    return {};
}

std::string decimal(double value, int decimals)
{
    long scale = 1;
    for (int i = 0; i < decimals; ++i)
        scale *= 10;
    const long scaled = std::lround(std::fabs(value) * double(scale));
    std::string text = (value < 0 && scaled != 0 ? "-" : "") + std::to_string(scaled / scale);
    if (decimals > 0) {
        const std::string fraction = std::to_string(scaled % scale);
        const char *point = std::localeconv()->decimal_point;
        text += (point != nullptr && *point != '\0' ? point : ".") +
                std::string(std::size_t(decimals) - fraction.size(), '0') + fraction;
    }
    return text;
}
