# Precompiled headers: the standard library, GoogleTest, Qt Widgets and the JSON and HTTP headers
# are parsed once per target instead of once per source. Parsing them was about half of the
# compiler's time on a window, stand-in or test source, and the sanitizer builds are most of CI's
# time on a small machine.
option(TAVRIK_PRECOMPILED_HEADERS "Parse the common headers once per target" ON)

set(TAVRIK_PCH_STANDARD
  <algorithm> <chrono> <cmath> <cstdint> <cstring> <filesystem> <fstream> <functional> <map> <memory>
  <mutex> <optional> <set> <string> <string_view> <thread> <unordered_map> <utility> <vector>)
set(TAVRIK_PCH_WIDGETS
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QGridLayout> <QHBoxLayout> <QLabel> <QLineEdit>
  <QPushButton> <QTimer> <QVBoxLayout>)

# tavrik_precompile(TARGET [HEADER ...]): TARGET's sources start from the standard headers above
# and the HEADERs given, parsed once. A second call adds to the first.
function(tavrik_precompile target)
  if(NOT TAVRIK_PRECOMPILED_HEADERS)
    return()
  endif()
  get_target_property(precompiled ${target} PRECOMPILE_HEADERS)
  if(precompiled)
    target_precompile_headers(${target} PRIVATE ${ARGN})
  else()
    target_precompile_headers(${target} PRIVATE ${TAVRIK_PCH_STANDARD} ${ARGN})
  endif()
endfunction()
