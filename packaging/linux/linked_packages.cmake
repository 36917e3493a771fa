# Finds the Debian packages of the shared libraries that the programs link, with dpkg-shlibdeps,
# and writes them as a Depends list.
#   cmake -DOUTPUT=linked-packages.txt -DPROGRAMS="a;b" -P linked_packages.cmake
# (CPack's own run of dpkg-shlibdeps reads the programs' names through `file`, which writes a name
# such as 環境設定 in octal escapes, so it cannot find that program.)
get_filename_component(work "${OUTPUT}.work" ABSOLUTE)
file(REMOVE_RECURSE "${work}")
file(WRITE "${work}/debian/control" "Source: harvalo\n\nPackage: harvalo\nArchitecture: any\n")
execute_process(
  COMMAND dpkg-shlibdeps -O --ignore-missing-info ${PROGRAMS}
  WORKING_DIRECTORY "${work}"
  RESULT_VARIABLE status
  OUTPUT_VARIABLE found
  ERROR_VARIABLE complaints)
file(REMOVE_RECURSE "${work}")
if(NOT status EQUAL 0 OR NOT found MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps found no packages for ${PROGRAMS}:\n${complaints}")
endif()
file(WRITE "${OUTPUT}" "${CMAKE_MATCH_1}")
