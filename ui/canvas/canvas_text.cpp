// Text of the canvas: fonts, point text placed by the top of its layout box, and box text with
// alignment, word wrapping or an ellipsis, over QTextLayout.
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <cmath>

#include "ui/canvas/canvas.h"
#include "ui/canvas/graphics_context.h"
#include "ui/canvas/qt_objects.h"

namespace Tavrik {

namespace {

// The family the empty name stands for; the font set-up maps it to Inconsolata.
constexpr std::u16string_view kDefaultFamily = u"Consolas";
// Supplies the Chinese characters that the Latin families lack.
const QString kCjkFallback = QStringLiteral("WenQuanYi Micro Hei");

// Wider than any text the program lays out on one line.
constexpr qreal kUnboundedWidth = 1e6;

struct LaidOutText {
    qreal width = 0;   // the widest line, trailing spaces excluded
    qreal height = 0;  // all lines
};

// Lays `layout` out in lines starting at y 0: wrapped to `width` when `wrap`, else broken only at
// line breaks, each line `width` wide for the alignment.
LaidOutText LayOut(QTextLayout& layout, qreal width, bool wrap)
{
    QTextOption option = layout.textOption();
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    LaidOutText result;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, result.height));
        result.height += line.height();
        result.width = std::max(result.width, line.naturalTextWidth());
    }
    layout.endLayout();
    return result;
}

QString WithLineSeparators(std::u16string_view text)
{
    QString string = ToQString(text);
    string.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
    string.replace(QLatin1Char('\n'), QChar::LineSeparator);
    string.replace(QLatin1Char('\r'), QChar::LineSeparator);
    return string;
}

}  // namespace

bool Canvas::SameFontFamily(std::u16string_view a, std::u16string_view b) noexcept
{
    return (a.empty() ? kDefaultFamily : a) == (b.empty() ? kDefaultFamily : b);
}

void Canvas::DropTextFormats() noexcept
{
    device_->font.reset();
}

void Canvas::SetFont(std::u16string_view family, float size, bool italic, bool bold)
{
    if (SameFontFamily(family, state_.fontFamily) && size == state_.fontSize && italic == (state_.italic != 0) &&
        bold == (state_.bold != 0)) {
        return;
    }
    state_.fontFamily = family;
    state_.fontSize = size;
    state_.italic = italic ? 1 : 0;
    state_.bold = bold ? 1 : 0;
    DropTextFormats();
}

void Canvas::SetTextColor(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    const Rgba color{r, g, b, a};
    if (color != state_.textColor) {
        state_.textColor = color;
        if (device_->painterPen == Device::PainterPen::kText) {
            device_->painterPen = Device::PainterPen::kUnknown;
        }
    }
}

void Canvas::SetTextAlign(std::int32_t code)
{
    state_.hAlign = code;
}

void Canvas::SetTextVAlign(std::int32_t code)
{
    state_.vAlign = code;
}

void Canvas::SetTextEllipsis(bool ellipsis)
{
    state_.ellipsis = ellipsis ? 1 : 0;
}

// The font of the state for the target, made on first need; null when text cannot be laid out.
static const QFont* TargetFont(Canvas::Device& device, const Canvas::State& state)
{
    if (device.font) {
        return &*device.font;
    }
    if (device.paintDevice == nullptr || !GetGraphicsFactories().DWrite() || !(state.fontSize > 0) ||
        !std::isfinite(state.fontSize)) {
        return nullptr;
    }
    const std::u16string_view family = state.fontFamily.empty() ? kDefaultFamily : state.fontFamily;
    QFont font;
    font.setFamilies({ToQString(family), kCjkFallback});
    // Sizes are fractional pixels; the font takes fractional points at the device's resolution.
    const int dpi = device.paintDevice->logicalDpiY() > 0 ? device.paintDevice->logicalDpiY() : 96;
    font.setPointSizeF(state.fontSize * 72.0 / dpi);
    font.setItalic(state.italic != 0);
    font.setWeight(state.bold != 0 ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    device.font = font;
    return &*device.font;
}

void Canvas::DrawText(float x, float y, std::u16string_view text)
{
    const QFont* font = TargetFont(*device_, state_);
    if (font == nullptr || text.empty() || !EnsurePainting()) {
        return;
    }
    QTextLayout layout(WithLineSeparators(text), *font, device_->paintDevice);
    LayOut(layout, kUnboundedWidth, false);
    Device& device = *device_;
    if (device.painterPen != Device::PainterPen::kText) {
        device.painter.setPen(ToQColor(state_.textColor));
        device.painterPen = Device::PainterPen::kText;
    }
    layout.draw(&device.painter, QPointF(x, y));
}

RectF Canvas::MeasureText(float x, float y, std::u16string_view text)
{
    const QFont* font = TargetFont(*device_, state_);
    if (font == nullptr) {
        return {};
    }
    QTextLayout layout(WithLineSeparators(text), *font, device_->paintDevice);
    const LaidOutText laid = LayOut(layout, kUnboundedWidth, false);
    return RectF{x, y, x + static_cast<float>(laid.width), y + static_cast<float>(laid.height)};
}

namespace {

struct BoxLayout {
    LaidOutText laid;
    qreal top = 0;  // offset of the first line below the box's top
};

BoxLayout LayOutInBox(QTextLayout& layout, const QFont& font, QPaintDevice* paintDevice, const Canvas::State& state,
                      std::u16string_view text, qreal width, qreal height)
{
    QString string = WithLineSeparators(text);
    if (state.ellipsis != 0) {
        const QFontMetricsF metrics(font, paintDevice);
        string = metrics.elidedText(string, Qt::ElideRight, width);
    }
    layout.setText(string);
    layout.setFont(font);
    QTextOption option;
    option.setAlignment(state.hAlign == 1 ? Qt::AlignHCenter : state.hAlign == 2 ? Qt::AlignRight : Qt::AlignLeft);
    layout.setTextOption(option);
    BoxLayout box;
    box.laid = LayOut(layout, width, state.ellipsis == 0);
    if (state.vAlign == 2) {
        box.top = (height - box.laid.height) / 2;
    } else if (state.vAlign == 1) {
        box.top = height - box.laid.height;
    }
    return box;
}

}  // namespace

void Canvas::DrawTextInRect(float x, float y, float width, float height, std::u16string_view text)
{
    const QFont* font = TargetFont(*device_, state_);
    if (font == nullptr || text.empty() || !(width > 0) || !EnsurePainting()) {
        return;
    }
    Device& device = *device_;
    QTextLayout layout(QString(), *font, device.paintDevice);
    const BoxLayout box = LayOutInBox(layout, *font, device.paintDevice, state_, text, width, height);
    if (device.painterPen != Device::PainterPen::kText) {
        device.painter.setPen(ToQColor(state_.textColor));
        device.painterPen = Device::PainterPen::kText;
    }
    layout.draw(&device.painter, QPointF(x, y + box.top));
}

RectF Canvas::MeasureTextInRect(float x, float y, float width, float height, std::u16string_view text)
{
    const QFont* font = TargetFont(*device_, state_);
    if (font == nullptr || !(width > 0)) {
        return {};
    }
    QTextLayout layout(QString(), *font, device_->paintDevice);
    const BoxLayout box = LayOutInBox(layout, *font, device_->paintDevice, state_, text, width, height);
    const float top = y + static_cast<float>(box.top);
    return RectF{x, top, x + width, top + static_cast<float>(box.laid.height)};
}

}  // namespace Tavrik
