# The to-do tab's exam sign-up button opens a client school's own site (scheme and host).
set(TAVIK_EXAM_SIGN_UP_WEB_ADDRESS "https://www.drosmelta.invalid" CACHE STRING
    "Web address of the client school whose exam sign-up the to-do tab offers")
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/student_todo_tab.cc APPEND PROPERTY
  COMPILE_DEFINITIONS TAVIK_EXAM_SIGN_UP_WEB_ADDRESS="${TAVIK_EXAM_SIGN_UP_WEB_ADDRESS}")
