# Installs the build into a fresh prefix, checks the desktop entry, and runs the installed
# program without --data (headless) until it shows the main menu (state 4).
file(REMOVE_RECURSE ${PREFIX} ${HOME_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
foreach(f bin/gravenmoor bin/contentkit bin/loctool share/gravenmoor/loc.xml share/gravenmoor/game.ini
          share/applications/gravenmoor.desktop share/icons/hicolor/scalable/apps/gravenmoor.svg)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "the install lacks ${f}")
  endif()
endforeach()

# The installed programs carry no debug info.
find_program(READELF readelf REQUIRED)
foreach(p gravenmoor contentkit loctool)
  execute_process(COMMAND ${READELF} -S -W ${PREFIX}/bin/${p} OUTPUT_VARIABLE sections RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR sections MATCHES "\\.debug_")
    message(FATAL_ERROR "the installed ${p} keeps its debug info (or readelf failed: ${rc})")
  endif()
endforeach()

find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(FATAL_ERROR "desktop-file-validate is not installed (scripts/setup --tests installs it)")
endif()
execute_process(COMMAND ${VALIDATE} ${PREFIX}/share/applications/gravenmoor.desktop
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "the desktop entry does not validate:\n${out}")
endif()

# Started from another folder, so that only the install layout can lead it to its data.
file(MAKE_DIRECTORY ${HOME_DIR})
set(ENV{GV_BACKEND} headless)
foreach(v GV_USER_DATA_DIR GV_DOCUMENTS_DIR GV_CONFIG_DIR)
  set(ENV{${v}} ${HOME_DIR})
endforeach()
unset(ENV{GV_PROGRAM_DIR})
execute_process(COMMAND ${PREFIX}/bin/gravenmoor --until-state 4 --frames 60 --time-limit 200
                        --screenshot ${HOME_DIR}/menu.png
                WORKING_DIRECTORY ${HOME_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT EXISTS ${HOME_DIR}/menu.png)
  message(FATAL_ERROR "the installed program failed (${rc}):\n${out}\n${err}")
endif()
string(REGEX MATCH "after [0-9]+ frames in state 4" reached "${out}")
if(NOT reached)
  message(FATAL_ERROR "the installed program did not reach the main menu:\n${out}")
endif()
message(STATUS "installed program reached state 4: ${out}")
