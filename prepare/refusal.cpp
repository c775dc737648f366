#include "refusal.h"

namespace {

// No reason takes more values than a crop outside the picture; a decoder's
// complaint is the longest value, and far shorter than this.
constexpr qsizetype kMaxValues = 6;
constexpr qsizetype kMaxValueChars = 512;
// A refused picture inside an SVG is the only refusal with a cause.
constexpr int kMaxCauses = 1;

bool readRefusal(QDataStream &in, Refusal *refused, int causes)
{
    qint32 reason = 0;
    bool hasCause = false;
    in >> reason >> refused->values >> hasCause;
    if (in.status() != QDataStream::Ok || reason <= qint32(RefusalReason::None) ||
        reason >= kRefusalReasons || refused->values.size() > kMaxValues)
        return false;
    for (const QString &value : refused->values)
        if (value.size() > kMaxValueChars)
            return false;
    refused->reason = RefusalReason(reason);
    if (!hasCause)
        return true;
    if (causes >= kMaxCauses)
        return false;
    auto cause = std::make_shared<Refusal>();
    if (!readRefusal(in, cause.get(), causes + 1))
        return false;
    refused->cause = std::move(cause);
    return true;
}

} // namespace

Refusal about(const QString &file, Refusal refused)
{
    refused.file = file;
    return refused;
}

RefusalReason pathRefusal(const QFileInfo &info)
{
    if (!info.exists())
        return RefusalReason::FileNotFound;
    if (info.isDir())
        return RefusalReason::IsAFolder;
    if (!info.isReadable())
        return RefusalReason::NoReadPermission;
    return RefusalReason::None;
}

void writeRefusal(QDataStream &out, const Refusal &refused)
{
    QStringList values;
    for (const QString &value : refused.values)
        values << value.left(kMaxValueChars);
    out << qint32(refused.reason) << values << bool(refused.cause);
    if (refused.cause)
        writeRefusal(out, *refused.cause);
}

bool readRefusal(QDataStream &in, Refusal *refused)
{
    return readRefusal(in, refused, 0);
}
