# What "cmake --install" puts under its prefix, and the Debian package of the
# same files ("cpack -G DEB" in the build folder, prefix /usr).
include(GNUInstallDirs)

# The Debian name: lower case, no underscore.
set(VE_PACKAGE_NAME velmoran-medatlas-oceansites)
set(VE_DATA_DIR ${CMAKE_INSTALL_DATADIR}/${VE_PACKAGE_NAME})

# Installing and packaging take the build as it stands: the build identification
# is always out of date, and a build run by them would relink the program while
# tests run it.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS MedatlasOceanSiteTimeSeriesConverter RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${VE_CATALOGUES} DESTINATION ${VE_DATA_DIR}/cat)
install(FILES example/oceansites_parameters.par example/medatlas_timeseries.txt
        DESTINATION ${VE_DATA_DIR}/example)
set(VE_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${VE_PACKAGE_NAME})
install(FILES README.md package/copyright DESTINATION ${VE_DOC_DIR})
install(FILES docs/files-opened-by-name.md docs/medatlas-input.md DESTINATION ${VE_DOC_DIR}/docs)
set(VE_MAINTAINER "VELMORAN converter maintainers <velmoran@example.org>")
# The manual page and the changelog, compressed; the stripped program.
install(CODE "set(VE_SOURCE_DIR \"${CMAKE_SOURCE_DIR}\")
set(VE_MAN_DIR \"${CMAKE_INSTALL_MANDIR}\")
set(VE_DOC_DIR \"${VE_DOC_DIR}\")
set(VE_PROGRAM \"${CMAKE_INSTALL_BINDIR}/MedatlasOceanSiteTimeSeriesConverter\")
set(VE_OBJCOPY \"${CMAKE_OBJCOPY}\")
set(VE_PACKAGE_NAME \"${VE_PACKAGE_NAME}\")
set(VE_MAINTAINER \"${VE_MAINTAINER}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/InstallDebian.cmake\")")
# The example configuration names the catalogues by the prefix of the install
# itself (known only then: "--prefix", the package's /usr).
install(CODE "set(VE_DATA_DIR \"${VE_DATA_DIR}\")
include(\"${CMAKE_CURRENT_LIST_DIR}/InstallConfiguration.cmake\")")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VE_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_NAME ${VE_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VE_MAINTAINER}")
# The summary is the Description's first line; the long description follows it.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MEDATLAS time-series to OceanSITES netCDF converter")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "A batch converter of the VELMORAN processing chain of an oceanographic data
centre. One run reads one MEDATLAS time-series file (fixed-column ASCII from
moored sensors), checks its format and writes one OceanSITES time-series file
in classic netCDF, with an XML run report, error records appended to a log file
and an exit status. The package holds the program, its message catalogues, a
configuration file ready for use, /etc/velmoran/velmoran.conf, with the folders
of its run reports and log, an example configuration, parameter file and
MEDATLAS file, the manual page and the README.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The install scripts see /usr as their prefix and the staging folder as DESTDIR,
# so that the example configuration names /usr.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# The package alone also holds a working configuration, a conffile naming the
# installed catalogues, the folders of its reports and log, and the log's
# rotation, a conffile too. Its maintainer scripts give the folders to the
# system group velmoran (groupadd, of passwd), keep an administrator's own
# configuration file, and remove the log and the reports on purge. logrotate
# rotates the log where it is installed.
set(VE_PACKAGE_CATALOGUES ${CPACK_PACKAGING_INSTALL_PREFIX}/${VE_DATA_DIR}/cat)
configure_file(package/velmoran.conf.in ${CMAKE_BINARY_DIR}/package/velmoran.conf @ONLY)
set(CPACK_VE_CONFIGURATION ${CMAKE_BINARY_DIR}/package/velmoran.conf)
set(CPACK_VE_LOGROTATE ${CMAKE_SOURCE_DIR}/package/logrotate)
set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/InstallPackage.cmake)
set(CPACK_DEBIAN_PACKAGE_DEPENDS passwd)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS logrotate)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/package/conffiles ${CMAKE_SOURCE_DIR}/package/preinst
    ${CMAKE_SOURCE_DIR}/package/postinst ${CMAKE_SOURCE_DIR}/package/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
