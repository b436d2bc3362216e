# Proves that the build refuses widgets in a rules library: one that includes
# <QWidget> does not compile, for want of the header; one that links Qt
# Widgets, privately or through other libraries, fails the configure with the
# path; one without widgets configures.
# Run: cmake -DVELMORA_SOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DCXX=... -DQT6_DIR=... -P check.cmake
set(project_dir ${CMAKE_CURRENT_LIST_DIR})

# One build folder for every case: the compiler and Qt are found once, the
# later cases only configure again.
file(REMOVE_RECURSE ${WORK_DIR})

function(configure case result_var output_var)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -G ${GENERATOR} -S ${project_dir} -B ${WORK_DIR}
            -DCASE=${case} -DVELMORA_SOURCE_DIR=${VELMORA_SOURCE_DIR}
            -DCMAKE_CXX_COMPILER=${CXX} -DQt6_DIR=${QT6_DIR}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  # Messages come wrapped: one line of single spaces.
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${out}${err}")
  set(${output_var} "${text}" PARENT_SCOPE)
endfunction()

function(build target result_var output_var)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR} --target ${target}
                  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result_var} ${result} PARENT_SCOPE)
  set(${output_var} "${out}${err}" PARENT_SCOPE)
endfunction()

set(failures "")

configure(compile result out)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "A rules library without widgets does not configure:\n${out}")
endif()
build(rules_widget result out)
if(result EQUAL 0)
  list(APPEND failures "a rules library including <QWidget> builds")
elseif(NOT out MATCHES "QWidget: No such file|'QWidget' file not found")  # GCC's words, clang's
  list(APPEND failures "a rules library including <QWidget> fails for another reason:\n${out}")
endif()

foreach(case private through)
  configure(${case} result out)
  if(case STREQUAL "private")
    set(path "rules -> Qt6::Widgets")
  else()
    set(path "rules -> between -> drawing -> Qt6::Widgets")
  endif()
  if(result EQUAL 0)
    list(APPEND failures "${case}: a rules library linking Qt Widgets configures")
  elseif(NOT out MATCHES "The rules library rules links Qt Widgets: ${path}\\.")
    list(APPEND failures "${case}: the configure fails without naming the path ${path}:\n${out}")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK_DIR})
if(failures)
  list(JOIN failures "\n" text)
  message(FATAL_ERROR "${text}")
endif()
message(STATUS "Rules libraries refuse Qt Widgets")
