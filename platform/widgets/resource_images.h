// The embedded images as Qt objects for the window: the window icon and the PNG images, by the
// resource ids the window's code uses (ICON 128, PNG 168 ...).
#pragma once

#include <QIcon>
#include <QImage>

namespace Tavrik {

// The id of the program's window icon.
inline constexpr int kProgramIconId = 128;

// The icon resource `id`; a null icon when the program holds none.
QIcon ResourceIcon(int id);
// The PNG resource `id`, decoded; a null image when it is missing or does not decode.
QImage ResourceImage(int id);

}  // namespace Tavrik
