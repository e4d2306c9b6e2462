# Run by "cmake --install": the files as Debian wants them. The manual page and
# the changelog compressed with "gzip -9n" (no name, no time stamp), the
# changelog in Debian's format made from CHANGELOG.md; in a stripped install (the
# package's), the program without the sections that strip keeps and that it does
# not need, as Debian's own packages have it.
# A relative prefix is taken from the current folder, as "cmake --install" does.
get_filename_component(prefix "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(prefix "$ENV{DESTDIR}${prefix}")

# Installs the output of COMMAND ... compressed as DESTINATION.
function(ve_install_gzipped destination)
  get_filename_component(folder "${destination}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  message(STATUS "Installing: ${destination}")
  execute_process(${ARGN} COMMAND gzip -9n OUTPUT_FILE "${destination}" RESULTS_VARIABLE statuses)
  if(NOT statuses MATCHES "^0(;0)*$")
    message(FATAL_ERROR "${destination}: ${statuses}")
  endif()
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES};${destination}" PARENT_SCOPE)
endfunction()

ve_install_gzipped("${prefix}/${VE_MAN_DIR}/man1/MedatlasOceanSiteTimeSeriesConverter.1.gz"
                   COMMAND cat "${VE_SOURCE_DIR}/man/MedatlasOceanSiteTimeSeriesConverter.1")
ve_install_gzipped("${prefix}/${VE_DOC_DIR}/changelog.gz"
                   COMMAND awk -v "package=${VE_PACKAGE_NAME}" -v "maintainer=${VE_MAINTAINER}"
                           -f "${VE_SOURCE_DIR}/cmake/changelog.awk" "${VE_SOURCE_DIR}/CHANGELOG.md")

if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND "${VE_OBJCOPY}" --remove-section=.comment --remove-section=.note "${prefix}/${VE_PROGRAM}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy ${prefix}/${VE_PROGRAM}: ${status}")
  endif()
endif()
