# Leak detection is on; tests/lsan.supp lists the third-party libraries whose
# leaks at exit are suppressed, with the reason.
# A quarantine of 64 MB instead of 256 still holds freed blocks long enough to
# catch a use after free, and spares a test a fifth of its page faults and
# about a sixth of its CPU.
set(VELMORA_SANITIZER_ENV "ASAN_OPTIONS=detect_leaks=1:quarantine_size_mb=64"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0")

# Linking is a large part of the test build: every test program carries the
# libraries it tests, with the sanitizers' metadata (over a million relative
# relocations in a large one). lld, where installed, links them in a third of
# the time of GNU ld; with GNU ld the relocations are at least packed (DT_RELR),
# which makes the programs a third smaller and quicker to start.
if(VELMORA_SANITIZE)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-fuse-ld=lld" VELMORA_HAVE_LLD)
  if(VELMORA_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  else()
    check_linker_flag(CXX "LINKER:-z,pack-relative-relocs" VELMORA_HAVE_RELR)
    if(VELMORA_HAVE_RELR)
      add_link_options("LINKER:-z,pack-relative-relocs")
    endif()
  endif()
endif()

# The tests must hold on a machine that runs four times as many jobs as it has
# cores: QtTest's watchdog gives one test function 15 minutes (its own default
# is 5), ./test gives a test program 25 (ctest --timeout).
set(VELMORA_TEST_FUNCTION_TIMEOUT_MS 900000)

# The test programs that take longest (each case on a fresh wired program);
# ctest starts them first, so that none of them is left running alone at the end.
set(VELMORA_LONG_TESTS tst_custinv tst_labtemplates tst_hdedi tst_microreport tst_labprint tst_payments
    tst_labtests tst_microbilling tst_dmxappl tst_reports
    tst_customerlookup tst_lab1 tst_customer tst_labnumbering)

# Most of a test program's compile time went to reading Qt's headers. The test
# programs of one folder share them precompiled (tests/support/TestPch.h): one
# set per folder, since Qt's test header reads QT_TESTCASE_BUILDDIR, which names
# the folder. A program whose Qt modules differ (Network) cannot use the set and
# reads the headers itself.
option(VELMORA_TEST_PCH "Test programs share Qt's headers precompiled, per folder" ON)

function(velmora_test_pch target)
  string(MD5 folder "${CMAKE_CURRENT_SOURCE_DIR}")
  string(SUBSTRING "${folder}" 0 8 folder)
  set(pch velmora_testpch_${folder})
  if(NOT TARGET ${pch})
    add_library(${pch} OBJECT ${CMAKE_SOURCE_DIR}/tests/support/TestPch.cpp)
    target_link_libraries(${pch} PRIVATE Qt6::Test velmora_testsupport)
    target_precompile_headers(${pch} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/TestPch.h)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${pch})
  # moc's collection file is often empty: loading the headers would cost it more than it saves.
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
    TARGET_DIRECTORY ${target} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()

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
  if(VELMORA_TEST_PCH AND NOT "Qt6::Network" IN_LIST T_LIBS)
    velmora_test_pch(${T_NAME})
  endif()
  set(env "QT_QPA_PLATFORM=offscreen" "VELMORA_SCHEMA_DIR=${VELMORA_SCHEMA_DIR}"
      "QTEST_FUNCTION_TIMEOUT=${VELMORA_TEST_FUNCTION_TIMEOUT_MS}" ${VELMORA_SANITIZER_ENV})
  set(cost 1)
  if(T_NAME IN_LIST VELMORA_LONG_TESTS)
    set(cost 100)
  endif()
  if(T_DB)
    add_test(NAME ${T_NAME}-sqlite COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}-sqlite PROPERTIES ENVIRONMENT "${env};VELMORA_TEST_ENGINE=sqlite" COST ${cost})
    add_test(NAME ${T_NAME}-postgresql COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}-postgresql PROPERTIES
      ENVIRONMENT "${env};VELMORA_TEST_ENGINE=postgresql"
      SKIP_RETURN_CODE 77 COST ${cost})
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${env}" COST ${cost})
  endif()
endfunction()
