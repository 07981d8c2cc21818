// The report of updates that stop short; see s57_update_report.h.
#include "s57/s57_update_report.h"

#include "s57/decimal_prefix.h"
#include "s57/s57_reader.h"

namespace Tavrik {

bool UpdatesStopShort(const S57Reader& reader) noexcept {
  return !reader.updatesNotApplied.empty() || !reader.recordUpdatesFailed.empty();
}

std::string UpdatesStopShortReport(const S57Reader& reader) {
  if (!UpdatesStopShort(reader)) return {};
  // How far the cell got: UPDN is the base's, raised by every update merged.
  const std::string& updn = reader.dsid.UPDN;
  std::string report;
  if (reader.updatesNotApplied.empty()) {
    report = "已应用到第" + updn + "号更新，但有" + std::to_string(reader.recordUpdatesFailed.size()) +
             "条记录更新未能执行：";
  } else if (DecimalPrefixValue(updn) == 0) {
    report = "所有更新均未应用：";
  } else {
    report = "只应用到第" + updn + "号更新，以下更新未应用：";
  }
  std::size_t listed = 0;
  std::size_t left = 0;
  const auto line = [&](const std::string& text) {
    if (listed == kReportedUpdateLines) {
      ++left;
      return;
    }
    report += "\n" + text;
    ++listed;
  };
  for (const S57UpdateNotApplied& update : reader.updatesNotApplied) line(update.file + "：" + update.reason);
  if (!reader.updatesNotApplied.empty() && !reader.recordUpdatesFailed.empty()) {
    report += "\n已应用的更新中有" + std::to_string(reader.recordUpdatesFailed.size()) + "条记录更新未能执行：";
  }
  for (const std::string& failed : reader.recordUpdatesFailed) line(failed);
  if (left > 0) report += "\n……另有" + std::to_string(left) + "项未列出";
  return report;
}

}  // namespace Tavrik
