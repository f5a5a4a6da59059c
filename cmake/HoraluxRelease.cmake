# The release folder, HORALUX-<version> beside the build folders (build/dist):
# what a script author takes. The DLL and the clock app without their debug
# information, the clock's pictures and chime, the guides and a read-me; no test
# programs and no Linux tools. It is remade with every win32 build, so the
# tests run the DLL that ships; ./horalux dist zips it.
set(HORALUX_VERSION 2.0.0.2)
get_filename_component(HORALUX_RELEASE_DIR "${CMAKE_BINARY_DIR}/../dist/HORALUX-${HORALUX_VERSION}" ABSOLUTE)

function(horalux_release_folder)
  if(NOT HORALUX_WIN32)
    return()
  endif()
  set(dir ${HORALUX_RELEASE_DIR})
  set(pictures clock_face.bmp clock_face.jpg clock_face.pi clock_digits.bmp chime.wav)
  list(TRANSFORM pictures PREPEND ${CMAKE_BINARY_DIR}/bin/)
  # The guides lose what holds only in the source tree (scripts/release-docs.sh).
  set(guides scripting.md clock.md settings.md bmp.md jpeg.md pi.md
      popup_menus_and_window_shape.md window_behaviour_and_dialogs.md)
  list(TRANSFORM guides PREPEND ${CMAKE_SOURCE_DIR}/docs/)
  set(screenshot ${CMAKE_SOURCE_DIR}/docs/clock-screenshot.png)
  set(readme ${CMAKE_SOURCE_DIR}/docs/release/README.txt)
  set(stamp ${CMAKE_BINARY_DIR}/release_folder.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/docs
    # --strip-all leaves the export, import and resource tables as they are.
    COMMAND ${CMAKE_STRIP} --strip-all -o ${dir}/HORALUX.hpi $<TARGET_FILE:HORALUX>
    COMMAND ${CMAKE_STRIP} --strip-all -o ${dir}/clockapp.exe $<TARGET_FILE:clockapp>
    COMMAND ${CMAKE_COMMAND} -E copy ${pictures} ${readme} ${dir}/
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/release-docs.sh ${dir}/docs ${guides}
    COMMAND ${CMAKE_COMMAND} -E copy ${screenshot} ${dir}/docs/
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS HORALUX clockapp ${pictures} ${guides} ${screenshot} ${readme}
            ${CMAKE_SOURCE_DIR}/scripts/release-docs.sh
    COMMENT "Release folder ${dir}"
    VERBATIM)
  add_custom_target(release_folder ALL DEPENDS ${stamp})
  add_dependencies(release_folder HORALUX clockapp clock_assets chime)
  # The stripped DLL's tables and resources against the built one's
  # (tests/wine/release_test.cpp loads it under Wine).
  get_filename_component(build_root "${CMAKE_BINARY_DIR}/.." ABSOLUTE)
  add_test(NAME release.check COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/dist.sh --check)
  set_tests_properties(release.check PROPERTIES ENVIRONMENT "HORALUX_BUILD=${build_root}")
endfunction()
