# Installation and the Debian package. The program looks up its resources, and writes its
# portable files, beside its executable; so the executables live with their resources in one
# program folder under lib/, and bin/ holds links to them (the links resolve to that folder).
include(GNUInstallDirs)
# Installing needs only the two programs, not the tests and benchmarks of "all".
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
set(HLT_PROGRAM_DIR lib/helintong)

install(TARGETS helintong helintong-cli RUNTIME DESTINATION ${HLT_PROGRAM_DIR})
get_property(HLT_PLUGINS GLOBAL PROPERTY HLT_PROGRAM_PLUGINS)
install(TARGETS ${HLT_PLUGINS} LIBRARY DESTINATION ${HLT_PROGRAM_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/ DESTINATION ${HLT_PROGRAM_DIR}/resources
  PATTERN CMakeLists.txt EXCLUDE)
install(CODE "
  set(bin_dir \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin_dir}\")
  foreach(program helintong helintong-cli)
    file(REMOVE \"\${bin_dir}/\${program}\")
    file(CREATE_LINK \"../${HLT_PROGRAM_DIR}/\${program}\" \"\${bin_dir}/\${program}\" SYMBOLIC)
  endforeach()")
install(FILES ${CMAKE_SOURCE_DIR}/packaging/helintong.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/resources/default_logo.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME helintong.png)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME helintong)
set(CPACK_PACKAGE_VENDOR "禾邻通")
set(CPACK_PACKAGE_CONTACT "禾邻通开发组 <dev@helintong.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "禾邻通 — 村委会与社区办公室的档案台账系统")
set(CPACK_PACKAGE_DESCRIPTION
  "Records of a village committee or residential community office: residents and households, registers, import and export, LAN synchronisation and an offline assistant, kept in one local SQLite file.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Chinese text on screen and in PDF output; shlibdeps adds the libraries.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-noto-cjk, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, libreoffice-writer-nogui")
include(CPack)
