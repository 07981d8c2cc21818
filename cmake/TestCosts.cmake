# How long each test program runs, in seconds (a CI run of the sanitizer build on two cores).
# ctest starts the most costly first, so that the longest ones do not start last and finish alone;
# a fresh clone has no timings of its own from earlier runs, so they are given here.
set(TAVRIK_TEST_COSTS
  app_tests=400 e2e_working_day=250 e2e_removed_data=230 s57_tests=175 net_tests=150 e2e_update=150
  e2e_two_editors=140 cloud_tests=110 e2e_killed=125 e2e_chart_tools=90 e2e_damaged_catalogue=80
  portrayal_tests=80 e2e_auxiliary_charts=70 auxdata_tests=65 e2e_damaged_update=40
  overlays_tests=30 editing_tests=15 app_tests_high_density=15 window_e2e_tests=13 ui_tests=13
  store_tests=12 core_tests=9 presentation_tests=8 installed_program_test=8 platform_tests=6
  update_script_tests=4)

# tavrik_test_cost(TEST): gives TEST its cost from the table above, if it has one.
function(tavrik_test_cost test)
  foreach(entry IN LISTS TAVRIK_TEST_COSTS)
    if(entry MATCHES "^${test}=([0-9]+)$")
      set_tests_properties(${test} PROPERTIES COST ${CMAKE_MATCH_1})
    endif()
  endforeach()
endfunction()
