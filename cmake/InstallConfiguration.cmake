# Run by "cmake --install": writes the example configuration beside the example's
# files, VE_ERROR naming the installed catalogues by their full path. The report
# folder and the log are left for the user to fill in.
# A relative prefix is taken from the current folder, as "cmake --install" does
# for the files it installs, and named in full.
if(IS_ABSOLUTE "${VE_DATA_DIR}")
  set(data "${VE_DATA_DIR}")
else()
  get_filename_component(data "${CMAKE_INSTALL_PREFIX}/${VE_DATA_DIR}" ABSOLUTE)
endif()
set(conf "$ENV{DESTDIR}${data}/example/velmoran.conf")
message(STATUS "Installing: ${conf}")
file(WRITE "${conf}" "# System configuration of the converter: copy it, fill in the report folder and
# the log, and name the copy in VELMORAN_CONF.
VE_ERROR {${data}/cat}
VE_LANG {en}
VE_REPORT {/path/to/reports}
MEDATLAS_OCEANSITE_TIMESERIES_CONVERTER {
LOG {/path/to/converter.log}
}
")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${conf}")
