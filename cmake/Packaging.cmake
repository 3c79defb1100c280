# Installation and the Debian package. Both programs go under bin/, their
# manual pages under share/man/man1/ and the user documentation with the
# licence (as copyright) under share/doc/kestor/ of the prefix. Included from
# the top-level CMakeLists.txt once every target is defined.
include(GNUInstallDirs)

set(kestor_programs kestor kestor-oc)
install(TARGETS ${kestor_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The pages carry the package version in their footer. They are installed
# gzip-compressed, as Debian ships manual pages; -n keeps the name and time
# stamp out of the archive, so the same page always gives the same bytes.
find_program(KESTOR_GZIP gzip)
foreach(program IN LISTS kestor_programs)
  set(page ${PROJECT_BINARY_DIR}/man/${program}.1)
  configure_file(${PROJECT_SOURCE_DIR}/man/${program}.1.in ${page} @ONLY)
  if(KESTOR_GZIP)
    execute_process(COMMAND ${KESTOR_GZIP} -9 -n -c ${page}
                    OUTPUT_FILE ${page}.gz
                    RESULT_VARIABLE gzip_status)
    if(NOT gzip_status EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${page}: ${gzip_status}")
    endif()
    install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()

# The documents of doc/ are installed beside the README, so its links into
# doc/ lose that part in the installed copy.
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REPLACE "](doc/" "](" readme "${readme}")
file(WRITE ${PROJECT_BINARY_DIR}/README.md "${readme}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
install(FILES
  ${PROJECT_BINARY_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/doc/console.md
  ${PROJECT_SOURCE_DIR}/doc/csv.md
  ${PROJECT_SOURCE_DIR}/doc/detail-report.md
  ${PROJECT_SOURCE_DIR}/doc/json.md
  ${PROJECT_SOURCE_DIR}/doc/plan-report.md
  ${PROJECT_SOURCE_DIR}/doc/kestor-oc-example.svg
  ${PROJECT_SOURCE_DIR}/doc/web-page.png
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The licence, where Debian keeps a package's copyright and licence terms.
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        RENAME copyright)
install(FILES
  ${PROJECT_SOURCE_DIR}/doc/examples/answers
  ${PROJECT_SOURCE_DIR}/doc/examples/console.txt
  ${PROJECT_SOURCE_DIR}/doc/examples/kestor.dtl
  ${PROJECT_SOURCE_DIR}/doc/examples/kestor.out
  DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# `cpack -G DEB` in the build directory makes kestor_<version>_<arch>.deb.
# The default address is a placeholder (.invalid never resolves): whoever
# publishes a package sets their own.
set(KESTOR_PACKAGE_MAINTAINER "KESTOR maintainers <maintainers@example.invalid>"
    CACHE STRING "Maintainer field of the Debian package")
set(CPACK_PACKAGE_NAME kestor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KESTOR")
set(CPACK_PACKAGE_CONTACT ${KESTOR_PACKAGE_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "item-by-item sequential sampling plans for a finite lot")
set(CPACK_PACKAGE_DESCRIPTION [=[
kestor designs item-by-item sequential sampling plans for the acceptance
inspection of a finite lot, with exact hypergeometric probability ratios.
It asks for the lot size, the two nonconformance numbers and the two
probabilities, and writes the plan table and every ratio to text reports.
kestor-oc evaluates the same plan for every number of nonconforming items:
OC, ASN, AOQ and ATI, as CSV and as an SVG chart.]=])
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The library dependencies (libc6, libstdc++6, ...) as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
