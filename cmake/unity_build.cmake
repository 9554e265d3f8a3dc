# Unity builds: the screens, data and test files are compiled in batches of a few files each, so
# that the gtkmm, GLib and record headers they share are parsed and their inline code generated
# once per batch instead of once per file (eight screens files: 54.6 CPU-s one by one, 21.2 s as
# one batch). Files of one batch share one translation unit, so names in unnamed namespaces must
# be unique across a folder's neighbours; a build with -DTAVIK_UNITY_BUILD=OFF compiles every file
# alone and checks that each includes what it uses.
option(TAVIK_UNITY_BUILD "Compile the larger layers and the test programs in batches" ON)
set(TAVIK_UNITY_LAYERS tavik_learning tavik_data tavik_screens)
set(TAVIK_UNITY_BATCH_SIZE 8 CACHE STRING "Files per unity batch")

# Files that still compile alone: their file-local helpers share names with a neighbour's (test
# fixtures such as `kNow` or `darkScheme()`, or a namespace alias `json` that hides the
# program's own). Paths are relative to the source folder; a path ending in "/" keeps a whole
# folder's files apart.
set(TAVIK_UNITY_ALONE
  app/screens/homepage/drivingschool_tab/education_calendar.cc
  tests/screens/homepage/drivingschool_tab/booking_controller_test.cc
  tests/utils/network/command_test.cc
  tests/models/models/app/model_reading_test.cc
  tests/packages/ui/widgets/container_transform_test.cc
  tests/packages/ui/widgets/entrances_test.cc
  tests/packages/ui/widgets/kit_controls_test.cc
  tests/packages/ui/widgets/kit_input_controls_test.cc
  tests/platform/calendar_view/calendar_view_test.cc
  tests/provider/api/api_provider_saved_question_test.cc
  tests/provider/api/api_provider_student_test.cc
  tests/provider/api/signature_image_cache_test.cc
  tests/widgets/home/topic_previews_test.cc
  tests/screens/homepage/drivingschool_tab/booking_slot_rules_test.cc
  tests/screens/homepage/drivingschool_tab/student_appointments_test.cc
  tests/screens/homepage/drivingschool_tab/student_education_rules_test.cc
  tests/screens/homepage/settings_tab/settings_pages_test.cc
  tests/screens/homepage/student_education_pages_screen_test.cc
  tests/screens/homepage/student_payments_screen_test.cc
  tests/screens/teacher/employee_lesson_pages_window_test.cc
  tests/screens/teacher/student_view_rules_test.cc
  tests/utils/learning_algorithm/question_calculator_test.cc
  tests/widgets/calendar/tavik_calendar_rules_test.cc
  tests/widgets/intro/product_intros_test.cc
  tests/widgets/questions/question_search_test.cc
  tests/tools/platform_server/
  # Compiled alone so that their neighbours' batches stay as they were: with them in, the batch
  # of education_calendar.cc takes booking_slot_list.cc, whose kBuildAhead and kCardHeight it
  # shares.
  app/frame/confetti.cc
  app/screens/homepage/question_catalog_dialog.cc
  app/widgets/tavik/icon_frames.cc
  app/widgets/tavik/own_pictures.cc
  app/widgets/tavik/practice_area_shop.cc
  # Share a file-local name with the neighbour their batch would give them (kStyle; the seeds'
  # vienna() and isoOf()).
  app/screens/question/official_exam_layout.cc
  app/screens/question/question_screen.cc
  tools/platform_server/employee_seed.cc
)

function(tavik_unity_build target)
  if(NOT TAVIK_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TAVIK_UNITY_BATCH_SIZE})
  # A batch includes its files, so GCC takes the types they define (coroutine frames among them)
  # for a header's and warns for each that holds a type of an unnamed namespace.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
  get_target_property(sources ${target} SOURCES)
  foreach(source ${sources})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${source})
    set(alone FALSE)
    foreach(entry ${TAVIK_UNITY_ALONE})
      if(rel STREQUAL entry OR (entry MATCHES "/$" AND rel MATCHES "^${entry}"))
        set(alone TRUE)
      endif()
    endforeach()
    if(alone)
      set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
