// Qt's own texts in Chinese: the file choosers, the standard buttons of the message boxes and the
// context menus of the text fields come from Qt, which writes them in English unless its
// translations are loaded. The window is Chinese whatever the user's locale, so they are.
#pragma once

class QCoreApplication;
class QTranslator;

namespace Tavrik {

// Loads Qt's simplified Chinese translations (Debian's qt6-translations-l10n, in Qt's
// translations folder) into `application` and returns them (owned by the application); null,
// and English texts, when they are not there.
QTranslator* InstallQtChineseTranslations(QCoreApplication& application);

}  // namespace Tavrik
