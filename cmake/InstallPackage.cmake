# Run by CPack alone, not by "cmake --install": the package's configuration file
# /etc/velmoran/velmoran.conf and the rotation of its log,
# /etc/logrotate.d/velmoran (conffiles, see package/conffiles), and the folders
# it names for the run reports and the log, /var/lib/velmoran/reports and
# /var/log/velmoran, put into the package's staging folder (DESTDIR). Their
# group and mode are set by the package's postinst.
set(root "$ENV{DESTDIR}")
if(NOT root)
  message(FATAL_ERROR "the package's files are installed into a staging folder (DESTDIR) only")
endif()
file(COPY "${CPACK_VE_CONFIGURATION}" DESTINATION "${root}/etc/velmoran"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(COPY "${CPACK_VE_LOGROTATE}" DESTINATION "${root}/etc/logrotate.d"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(RENAME "${root}/etc/logrotate.d/logrotate" "${root}/etc/logrotate.d/velmoran")
file(MAKE_DIRECTORY "${root}/var/lib/velmoran/reports" "${root}/var/log/velmoran")
