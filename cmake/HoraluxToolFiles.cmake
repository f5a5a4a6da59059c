# What a Linux tool installs beside itself: a man page and a bash completion,
# both made from its --help when it is built (so they follow its options), and
# the rules that install them with GNUInstallDirs. The package version is the
# top entry of packaging/debian/changelog; scripts/deb.sh packs an install of
# the native build as a Debian package. Native builds only.
if(HORALUX_WIN32 OR HORALUX_FUZZ)
  return()
endif()
include(GNUInstallDirs)

set(HORALUX_TOOLS_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/horalux-tools)
set(HORALUX_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(HORALUX_COMPLETION_DIR ${CMAKE_BINARY_DIR}/completions)
set(HORALUX_CHANGELOG ${CMAKE_SOURCE_DIR}/packaging/debian/changelog)

find_program(HORALUX_HELP2MAN help2man REQUIRED)
find_program(HORALUX_PARSECHANGELOG dpkg-parsechangelog REQUIRED)

function(horalux_changelog_field field out_var)
  execute_process(COMMAND ${HORALUX_PARSECHANGELOG} -l ${HORALUX_CHANGELOG} -S ${field}
                  OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(${out_var} ${value} PARENT_SCOPE)
endfunction()
horalux_changelog_field(Version HORALUX_TOOLS_VERSION)
# The man pages carry the release's date, not the build's.
horalux_changelog_field(Timestamp HORALUX_TOOLS_DATE)
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${HORALUX_CHANGELOG})

# horalux_harden(TARGET...): built as Debian builds what it installs
# (dpkg-buildflags' hardening): fortified libc calls, and for programs and
# modules a read-only GOT. For everything an install puts in the package.
function(horalux_harden)
  foreach(target IN LISTS ARGN)
    target_compile_definitions(${target} PRIVATE _FORTIFY_SOURCE=2)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} PRIVATE -Wl,-z,relro,-z,now)
    endif()
  endforeach()
endfunction()

# horalux_tool_files(TARGET): TARGET is a tool whose target name is its
# command name; docs/man/TARGET.h2m adds the man page's NAME and SEE ALSO.
# The tool joins the global list HORALUX_TOOLS (tests/package tests each).
function(horalux_tool_files tool)
  set(include ${CMAKE_SOURCE_DIR}/docs/man/${tool}.h2m)
  set(page ${HORALUX_MAN_DIR}/${tool}.1)
  set(completion ${HORALUX_COMPLETION_DIR}/${tool})
  set(generator ${CMAKE_SOURCE_DIR}/scripts/completion-from-help.sh)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HORALUX_MAN_DIR}
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${HORALUX_TOOLS_DATE}
            ${HORALUX_HELP2MAN} --no-info --version-string=${HORALUX_TOOLS_VERSION}
            --include=${include} --output=${page} $<TARGET_FILE:${tool}>
    DEPENDS ${tool} ${include} ${HORALUX_CHANGELOG}
    COMMENT "Man page ${tool}(1)"
    VERBATIM)
  add_custom_command(OUTPUT ${completion}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${HORALUX_COMPLETION_DIR}
    COMMAND bash ${generator} $<TARGET_FILE:${tool}> ${tool} ${completion}
    DEPENDS ${tool} ${generator}
    COMMENT "Bash completion of ${tool}"
    VERBATIM)
  add_custom_target(${tool}_files ALL DEPENDS ${page} ${completion})
  set_property(GLOBAL APPEND PROPERTY HORALUX_TOOLS ${tool})

  install(TARGETS ${tool} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${completion} DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
  install(FILES ${CMAKE_SOURCE_DIR}/docs/${tool}.md DESTINATION ${HORALUX_TOOLS_DOCDIR})
endfunction()
