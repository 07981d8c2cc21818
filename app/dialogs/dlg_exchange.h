// Dialog 116 "数据导入": asks which kind of data the chart module's import command brings in.
#pragma once

#include <cstdint>

#include "platform/widgets/dialog_base.h"

// Values of CDlgExchange::choice.
inline constexpr std::int32_t kExchangeNone = -1;
inline constexpr std::int32_t kExchangeShapefile = 0;
inline constexpr std::int32_t kExchangeAutoCad = 1;
inline constexpr std::int32_t kExchangeS57 = 2;

class CDlgExchange : public Tavrik::DialogBase {
public:
    enum ControlId : int { kEnc = 3, kCancel = 1065, kShapefile = 1099, kAutoCad = 1100 };

    // The shapefile button is the default one (Enter); Esc and "取消" cancel.
    explicit CDlgExchange(QWidget* parent = nullptr);

    // What the user chose; stays kExchangeNone when the dialog is cancelled or closed.
    std::int32_t choice = kExchangeNone;

private:
    void Choose(std::int32_t kind);
};
