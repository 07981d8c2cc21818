# How long each test program runs, in seconds (a full CI run of the sanitizer build on eight cores).
# ctest starts the most costly first; on two cores the end-to-end journeys, which run one at a time
# and take minutes together, would otherwise start after everything else and finish alone. A fresh
# clone has no timings of its own from earlier runs, so they are given here. The journeys hold one
# lock, so each counts the time of those that must follow it (90, 60, 166, 80, 64, 52, 190, 90 and
# 45 s of their own): the next one starts as soon as the lock is free.
set(TAVRIK_TEST_COSTS
  e2e_damaged_catalogue=837 e2e_auxiliary_charts=747 e2e_working_day=687 e2e_killed=521 e2e_two_editors=441
  e2e_update=377 e2e_removed_data=325 app_tests=185 e2e_chart_tools=135 s57_tests=89 cloud_tests=71
  e2e_damaged_update=45
  app_tests_high_density=8
  net_tests=69 portrayal_tests=54 overlays_tests=43 auxdata_tests=34 store_tests=17
  window_e2e_tests=14 editing_tests=12 core_tests=7 installed_program_test=6 platform_tests=4
  presentation_tests=4 ui_tests=4 update_script_tests=4)

# tavrik_test_cost(TEST): gives TEST its cost from the table above, if it has one.
function(tavrik_test_cost test)
  foreach(entry IN LISTS TAVRIK_TEST_COSTS)
    if(entry MATCHES "^${test}=([0-9]+)$")
      set_tests_properties(${test} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
endfunction()
