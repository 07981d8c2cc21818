// The per-thread graphics context and the process-wide font substitutions it installs.
#include "ui/canvas/graphics_context.h"

#include <QFont>
#include <QGuiApplication>
#include <QStringList>

#include <mutex>

namespace Tavrik {

namespace {

// The default family of the program's texts and the family that supplies the Chinese characters
// it lacks. Substitutions belong to the process, so they are installed once.
void InstallSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitutions(QStringLiteral("Consolas"),
                                   {QStringLiteral("Inconsolata"), QStringLiteral("WenQuanYi Micro Hei")});
        QFont::insertSubstitution(QStringLiteral("Inconsolata"), QStringLiteral("WenQuanYi Micro Hei"));
    });
}

}  // namespace

bool GraphicsFactories::DWrite()
{
    if (!textReady_ && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
        InstallSubstitutions();
        textReady_ = true;
    }
    return textReady_;
}

GraphicsFactories& GetGraphicsFactories()
{
    thread_local GraphicsFactories factories;
    return factories;
}

}  // namespace Tavrik
