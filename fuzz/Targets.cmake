# The fuzz targets and what each links: included by fuzz/CMakeLists.txt (libFuzzer, clang)
# and by the replay tests (any compiler).
set(ORVANE_FUZZ_DIR ${CMAKE_SOURCE_DIR}/fuzz)
set(ORVANE_FUZZ_TARGETS regfile registry-model settings-loader event-message)
set(ORVANE_FUZZ_regfile_SOURCES ${ORVANE_FUZZ_DIR}/RegFileFuzzer.cpp)
set(ORVANE_FUZZ_regfile_LIBS orvane-regfile)
set(ORVANE_FUZZ_registry-model_SOURCES ${ORVANE_FUZZ_DIR}/RegistryModelFuzzer.cpp ${ORVANE_FUZZ_DIR}/FuzzStore.cpp)
set(ORVANE_FUZZ_registry-model_LIBS orvane-platform)
set(ORVANE_FUZZ_settings-loader_SOURCES ${ORVANE_FUZZ_DIR}/SettingsLoaderFuzzer.cpp ${ORVANE_FUZZ_DIR}/FuzzStore.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/Settings.cpp)
set(ORVANE_FUZZ_settings-loader_LIBS orvane-core)
set(ORVANE_FUZZ_event-message_SOURCES ${ORVANE_FUZZ_DIR}/EventMessageFuzzer.cpp
    ${CMAKE_SOURCE_DIR}/tests/support/JournalFields.cpp)
set(ORVANE_FUZZ_event-message_LIBS orvane-eventsvc-static)

# orvane_add_fuzz_target(NAME EXECUTABLE [EXTRA_SOURCES...])
function(orvane_add_fuzz_target name executable)
  add_executable(${executable} ${ORVANE_FUZZ_${name}_SOURCES} ${ARGN})
  target_include_directories(${executable} PRIVATE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/include
                                                   ${CMAKE_SOURCE_DIR}/tests ${ORVANE_FUZZ_DIR})
  target_link_libraries(${executable} PRIVATE ${ORVANE_FUZZ_${name}_LIBS})
endfunction()
