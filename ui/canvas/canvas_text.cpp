// Text of the canvas: fonts, point text placed by the top of its layout box, and box text with
// alignment, word wrapping or an ellipsis, over QTextLayout.
#include <QFontMetricsF>
#include <QHash>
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

// The family the empty name stands for, and the installed family drawn for it.
constexpr std::u16string_view kDefaultFamily = u"Consolas";
const QString kDefaultFamilyInstalled = QStringLiteral("Inconsolata");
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
    // Unrounded advances, so that fractional sizes measure and draw as asked.
    option.setUseDesignMetrics(true);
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
    device_->painterHasFont = false;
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
// The font database rounds every size to whole pixels, which would make 12.5 pixels draw as 13:
// the font is made at the next whole size and `fontScale` brings it to the fraction.
static const QFont* TargetFont(Canvas::Device& device, const Canvas::State& state)
{
    if (device.font) {
        return &*device.font;
    }
    constexpr float kLargestSize = 4096;
    if (device.paintDevice == nullptr || !GetGraphicsFactories().DWrite() || !(state.fontSize > 0) ||
        !(state.fontSize <= kLargestSize)) {
        return nullptr;
    }
    QFont font;
    font.setFamilies({Canvas::SameFontFamily(state.fontFamily, kDefaultFamily) ? kDefaultFamilyInstalled
                                                                              : ToQString(state.fontFamily),
                      kCjkFallback});
    const int wholeSize = static_cast<int>(std::ceil(state.fontSize));
    font.setPixelSize(wholeSize);
    font.setItalic(state.italic != 0);
    font.setWeight(state.bold != 0 ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    device.font = font;
    device.fontScale = state.fontSize / wholeSize;
    device.fontAscent = QFontMetricsF(font, device.paintDevice).ascent();
    return &*device.font;
}

namespace {

void UseTextPen(Canvas::Device& device, const Canvas::State& state)
{
    if (device.painterPen != Canvas::Device::PainterPen::kText) {
        device.painter.setPen(ToQColor(state.textColor));
        device.painterPen = Canvas::Device::PainterPen::kText;
    }
}

// Calls `draw` with the painter's origin at (x, y) and scaled to the font's fractional size.
template <typename Draw>
void AtFontScale(Canvas::Device& device, qreal x, qreal y, Draw&& draw)
{
    if (device.fontScale == 1) {
        draw(QPointF(x, y));
        return;
    }
    const QTransform transform = device.painter.worldTransform();
    device.painter.translate(x, y);
    device.painter.scale(device.fontScale, device.fontScale);
    draw(QPointF(0, 0));
    device.painter.setWorldTransform(transform);
}

// Draws `layout` with its origin at (x, y) at the font's scale, in the text colour.
void DrawLayout(Canvas::Device& device, const Canvas::State& state, const QTextLayout& layout, qreal x, qreal y)
{
    UseTextPen(device, state);
    AtFontScale(device, x, y, [&](QPointF origin) { layout.draw(&device.painter, origin); });
}

bool HasLineBreak(std::u16string_view text)
{
    return text.find_first_of(u"\r\n\u2028") != std::u16string_view::npos;
}

}  // namespace

void Canvas::DrawText(float x, float y, std::u16string_view text)
{
    const QFont* font = TargetFont(*device_, state_);
    if (font == nullptr || text.empty() || !EnsurePainting()) {
        return;
    }
    Device& device = *device_;
    if (!HasLineBreak(text)) {
        // One line: the painter's own text path, placed by the baseline one ascent below the top.
        if (!device.painterHasFont) {
            device.painter.setFont(*font);
            device.painterHasFont = true;
        }
        UseTextPen(device, state_);
        const QString string = ToQString(text);
        AtFontScale(device, x, y, [&](QPointF origin) {
            device.painter.drawText(QPointF(origin.x(), origin.y() + device.fontAscent), string);
        });
        return;
    }
    QTextLayout layout(WithLineSeparators(text), *font, device.paintDevice);
    LayOut(layout, kUnboundedWidth, false);
    DrawLayout(device, state_, layout, x, y);
}

namespace {

// The measured texts of a thread, by font, resolution and text. Shaping a text costs far more
// than finding it here, and the label pass and the side panel measure the same texts frame after
// frame (a pan spent about 1 ms of each frame shaping them again).
class MeasuredTexts {
public:
    const LaidOutText& Measure(const QFont& font, QPaintDevice* paintDevice, std::u16string_view text)
    {
        const Key key{font, paintDevice->logicalDpiX(), paintDevice->logicalDpiY(), ToQString(text)};
        if (const auto found = sizes_.constFind(key); found != sizes_.constEnd()) {
            return *found;
        }
        if (sizes_.size() >= kMostTexts) {
            sizes_.clear();
        }
        QTextLayout layout(WithLineSeparators(text), font, paintDevice);
        return *sizes_.insert(key, LayOut(layout, kUnboundedWidth, false));
    }

private:
    // Far more than a view's labels and a panel's rows; a thread's share stays under a megabyte.
    static constexpr qsizetype kMostTexts = 4096;

    struct Key {
        QFont font;
        int dpiX = 0;
        int dpiY = 0;
        QString text;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.font, key.dpiX, key.dpiY, key.text);
    }

    QHash<Key, LaidOutText> sizes_;
};

}  // namespace

RectF Canvas::MeasureText(float x, float y, std::u16string_view text)
{
    const QFont* font = TargetFont(*device_, state_);
    if (font == nullptr) {
        return {};
    }
    thread_local MeasuredTexts measured;
    const LaidOutText& laid = measured.Measure(*font, device_->paintDevice, text);
    const qreal scale = device_->fontScale;
    return RectF{x, y, x + static_cast<float>(laid.width * scale), y + static_cast<float>(laid.height * scale)};
}

namespace {

struct BoxLayout {
    LaidOutText laid;
    qreal top = 0;  // offset of the first line below the box's top
};

// Lays the text out in a box of `width` × `height` given in the font's unscaled pixels.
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
    const qreal scale = device.fontScale;
    const BoxLayout box = LayOutInBox(layout, *font, device.paintDevice, state_, text, width / scale, height / scale);
    DrawLayout(device, state_, layout, x, y + box.top * scale);
}

RectF Canvas::MeasureTextInRect(float x, float y, float width, float height, std::u16string_view text)
{
    const QFont* font = TargetFont(*device_, state_);
    if (font == nullptr || !(width > 0)) {
        return {};
    }
    QTextLayout layout(QString(), *font, device_->paintDevice);
    const qreal scale = device_->fontScale;
    const BoxLayout box = LayOutInBox(layout, *font, device_->paintDevice, state_, text, width / scale, height / scale);
    const float top = y + static_cast<float>(box.top * scale);
    return RectF{x, top, x + width, top + static_cast<float>(box.laid.height * scale)};
}

}  // namespace Tavrik
