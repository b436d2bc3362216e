# Leak detection is on; tests/lsan.supp lists the third-party libraries whose
# leaks at exit are suppressed, with the reason.
set(VELMORA_SANITIZER_ENV "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")

# velmora_test(NAME <name> SOURCES <files...> LIBS <libs...> [DB])
# Declares a QtTest executable and registers it with ctest. With DB the test is
# registered once per database engine: <name>-sqlite and <name>-postgresql; the
# engine reaches the test through VELMORA_TEST_ENGINE. The PostgreSQL variant
# needs VELMORA_TEST_PG (a postgresql:// URI), which ./test provides.
function(velmora_test)
  cmake_parse_arguments(T "DB" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test velmora_testsupport ${T_LIBS})
  if(VELMORA_SANITIZE)
    # The JPEG library that Qt's image plugin loads at run time keeps its
    # thread-local data where the leak checker's scan of dynamically loaded
    # thread-local blocks cannot read it, and the checker crashes at exit.
    # Loaded with the test from the start, its block is part of the static
    # thread-local area, which the checker reads.
    target_link_options(${T_NAME} PRIVATE "LINKER:--push-state,--no-as-needed" -l:libjpeg.so.62 "LINKER:--pop-state")
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "VELMORA_SCHEMA_DIR=${VELMORA_SCHEMA_DIR}" ${VELMORA_SANITIZER_ENV})
  if(T_DB)
    add_test(NAME ${T_NAME}-sqlite COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}-sqlite PROPERTIES ENVIRONMENT "${env};VELMORA_TEST_ENGINE=sqlite")
    add_test(NAME ${T_NAME}-postgresql COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}-postgresql PROPERTIES
      ENVIRONMENT "${env};VELMORA_TEST_ENGINE=postgresql"
      SKIP_RETURN_CODE 77)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}")
  endif()
endfunction()
