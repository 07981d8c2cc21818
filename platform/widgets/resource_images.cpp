// Embedded images decoded by Qt from the bytes the build compiled in.
#include "platform/widgets/resource_images.h"

#include <QPixmap>

#include <string>

#include "platform/resources.h"

namespace Tavrik {
namespace {

QImage Decode(int id, const char* type)
{
    const std::span<const std::uint8_t> bytes = FindResource(std::to_string(id), type);
    QImage image;
    if (!bytes.empty()) image.loadFromData(bytes.data(), static_cast<int>(bytes.size()), "PNG");
    return image;
}

}  // namespace

QIcon ResourceIcon(int id)
{
    const QImage image = Decode(id, "ICON");
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

QImage ResourceImage(int id) { return Decode(id, "PNG"); }

}  // namespace Tavrik
