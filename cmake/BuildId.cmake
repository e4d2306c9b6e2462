# Writes the build identification source: "Last build : <date time> on <host>".
string(TIMESTAMP stamp "%d/%m/%Y %H:%M:%S")
cmake_host_system_information(RESULT host QUERY HOSTNAME)
set(text "// Generated at build time.\n#include \"VeAppBuildId.h\"\nconst char* VeApp_k_buildId = \"Last build : ${stamp} on ${host}\";\n")
file(WRITE ${OUT}.tmp "${text}")
file(RENAME ${OUT}.tmp ${OUT})
