#include "image/save_file.h"

#include <QSaveFile>
#include <QString>

bool saveFileWhole(const std::string &path, const std::vector<std::uint8_t> &bytes)
{
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const auto size = static_cast<qint64>(bytes.size());
    if (file.write(reinterpret_cast<const char *>(bytes.data()), size) != size) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
