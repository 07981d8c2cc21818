/*
 * Keeps three forms of one setting in step: the radio buttons, the group index in choice, and
 * g_onlineMapChoice, which the base-map code shares. Showing the window copies the global into the
 * buttons. A click runs the other way: the index is read, the matching map is built or cleared,
 * and the global is then written to the configuration.
 */
#include "app/dialogs/dlg_online_map.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/layers/online_base_map.h"
#include "platform/widgets/data_exchange.h"
#include "store/config_db.h"

namespace Tavrik {

namespace {

struct RadioDef {
    int id;
    const char16_t* text;
    bool shown;
};

// In the group's order; the first four keep their indices but are never shown.
constexpr RadioDef kRadios[] = {
    {1110, u"高德地图", false},       {1111, u"天地图", false},   {1091, u"OpenStreetMap", false},
    {1092, u"MapBox", false},         {CDlgOnlineMap::kRoadMapRadio, u"地图", true},
    {CDlgOnlineMap::kOffRadio, u"关闭", true}, {CDlgOnlineMap::kSatelliteRadio, u"卫星影像", true},
};

}  // namespace

CDlgOnlineMap::CDlgOnlineMap(QWidget* parent) : DialogBase(parent)
{
    setWindowTitle(QStringLiteral("在线地图"));
    auto* column = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    column->addLayout(row);
    for (const RadioDef& radio : kRadios) {
        auto* button = new QRadioButton(QString::fromUtf16(radio.text), this);
        button->setVisible(radio.shown);
        if (radio.shown) row->addWidget(button);
        // Hidden buttons are registered too, because Choice counts positions in this group: "地图"
        // is the fifth entry of kRadios, index 4, which is kRoadMap. Dropping an unseen entry
        // would shift the indices after it.
        AddControl(radio.id, button, radio.id == kFirstRadio);
        MapCommand(radio.id, [this] { OnMapChoice(); });
    }
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    column->addWidget(close, 0, Qt::AlignRight);
    AddControl(IDCANCEL, close);
}

void CDlgOnlineMap::DoDataExchange(DataExchange& exchange) { exchange.RadioGroup(kFirstRadio, choice); }

void CDlgOnlineMap::OnShowWindow(bool show)
{
    if (!show) return;
    // Any value other than off or road selects the satellite button.
    choice = g_onlineMapChoice == kOnlineMapOff ? kOff : g_onlineMapChoice == kOnlineMapRoad ? kRoadMap : kSatellite;
    UpdateData(false);
    if (QWidget* owner = parentWidget()) {
        // An owner 1000 wide and a dialog 300 wide give x = 350, mapped to the screen because a
        // top-level window moves in screen coordinates.
        const QPoint centre = owner->mapToGlobal(QPoint((owner->width() - width()) / 2, (owner->height() - height()) / 2));
        move(centre);
    }
}

void CDlgOnlineMap::OnMapChoice()
{
    UpdateData(true);
    switch (choice) {
    case kRoadMap: BuildGoogleRoadMap(); break;
    case kOff: ClearWebMap(); break;
    case kSatellite: BuildGoogleSatelliteMap(); break;
    default: break;
    }
    g_configDb.SetConfigInt("OnlineMap", g_onlineMapChoice);
}

}  // namespace Tavrik
