# Packages the program the way it runs: the executable with data/ beside it, in a ZIP archive
# and, when NSIS is at hand, in an installer. `cpack` in the build folder makes them from what
# was built; `cmake --build --preset mingw-i686 --target package` builds first (see README).

# The package's root is the folder that the program runs in.
install(TARGETS krv1784 RUNTIME DESTINATION .)
install(DIRECTORY "${PROJECT_SOURCE_DIR}/data" DESTINATION . PATTERN ".gitkeep" EXCLUDE)

# Packing only packs: without this, cpack would first build the whole tree, tests included.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(KRV_PACKAGE_PLATFORM "win64")
  set(KRV_PACKAGE_PROGRAM_FILES "$PROGRAMFILES64")
else()
  set(KRV_PACKAGE_PLATFORM "win32")
  set(KRV_PACKAGE_PROGRAM_FILES "$PROGRAMFILES")
endif()

set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_PACKAGE_VENDOR "${KRV_VENDOR}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
# The packages' file name without extension, and the ZIP archive's top folder. (CPack changes
# its own variable for the source package, so the tests read this one.)
set(KRV_PACKAGE_FILE_NAME "${PROJECT_NAME}-${PROJECT_VERSION}-${KRV_PACKAGE_PLATFORM}")
set(CPACK_PACKAGE_FILE_NAME "${KRV_PACKAGE_FILE_NAME}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "${PROJECT_NAME}")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "${PROJECT_NAME}")
if(CMAKE_STRIP)
  set(CPACK_STRIP_FILES ON)
endif()

set(CPACK_GENERATOR "ZIP")
find_program(KRV_MAKENSIS makensis PATHS "[HKEY_LOCAL_MACHINE\\SOFTWARE\\NSIS]"
                                         "[HKEY_LOCAL_MACHINE\\SOFTWARE\\WOW6432Node\\NSIS]")
if(KRV_MAKENSIS)
  list(APPEND CPACK_GENERATOR "NSIS")
endif()

set(CPACK_NSIS_EXECUTABLE "${KRV_MAKENSIS}")
set(CPACK_NSIS_PACKAGE_NAME "${PROJECT_NAME}")
set(CPACK_NSIS_DISPLAY_NAME "${PROJECT_NAME} ${PROJECT_VERSION}")
set(CPACK_NSIS_INSTALL_ROOT "${KRV_PACKAGE_PROGRAM_FILES}")
set(CPACK_NSIS_MUI_ICON "${PROJECT_SOURCE_DIR}/src/app/resources/icons/MainWindow.ico")
set(CPACK_NSIS_MUI_UNIICON "${PROJECT_SOURCE_DIR}/src/app/resources/icons/MainWindow.ico")
set(CPACK_NSIS_INSTALLED_ICON_NAME "${KRV_PROGRAM_FILE_NAME}")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
# The project has no licence text of its own to show, and the default page would show CPack's
# placeholder.
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
# NOTE: a shortcut's working directory is the output path at the moment it is created. The
# program finds data/ in its working directory, so the output path is set to the install
# folder right before, whatever the file copying left it at.
set(KRV_SHORTCUT "$SMPROGRAMS\\$STARTMENU_FOLDER\\${PROJECT_NAME}.lnk")
set(CPACK_NSIS_CREATE_ICONS_EXTRA
    "  SetOutPath \"$INSTDIR\"\n  CreateShortCut \"${KRV_SHORTCUT}\" \"$INSTDIR\\${KRV_PROGRAM_FILE_NAME}\"")
# The size that Windows shows beside the program in its list of installed programs (in KiB, a
# DWORD): what the install folder holds once everything, the uninstaller included, is there.
set(KRV_UNINSTALL_KEY "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\${CPACK_PACKAGE_INSTALL_REGISTRY_KEY}")
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS
    "  \${GetSize} \"$INSTDIR\" \"/S=0K\" $0 $1 $2\n  WriteRegDWORD SHCTX \"${KRV_UNINSTALL_KEY}\" \"EstimatedSize\" $0")
set(CPACK_NSIS_DELETE_ICONS_EXTRA "  Delete \"$SMPROGRAMS\\$MUI_TEMP\\${PROJECT_NAME}.lnk\"")

# The uninstaller removes what the installation made besides its files, and nothing that was
# there before: the folders that the install folder needed and that did not exist (CPack's
# uninstaller removes the install folder alone, when it is empty, even one that was there before),
# and the publisher's key that holds the product's key under Software (CPack's removes the
# product's key alone). The installer notes in the uninstall entry what it made: the outermost
# new folder ("CreatedFolder", empty when the install folder was there already) and whether the
# publisher's key is new ("CreatedPublisherKey"); the uninstaller reads both before it removes
# the entry, and acts on them once everything else has gone.
# NOTE: CPack puts CPACK_NSIS_DEFINES into the script ahead of its sections and functions, and
# sets it itself only for an installer of components, which this is not. So the section here
# runs first of all, before the install folder is made, and un.onUninstSuccess, which CPack's
# script does not have, runs after its uninstall section, in silent mode too.
set(KRV_PUBLISHER_KEY "Software\\${CPACK_PACKAGE_VENDOR}")
string(CONFIGURE [=[
  !include "FileFunc.nsh"
  Var KRV_CREATED_FOLDER
  Var KRV_CREATED_PUBLISHER_KEY
  Section "-Note what the installation makes"
    StrCpy $KRV_CREATED_FOLDER ""
    StrCpy $0 "$INSTDIR"
    krv_next_folder:
      IfFileExists "$0\*.*" krv_folders_noted
      StrCpy $KRV_CREATED_FOLDER "$0"
      ${GetParent} "$0" $0
      StrCmp $0 "" krv_folders_noted krv_next_folder
    krv_folders_noted:
    StrCpy $KRV_CREATED_PUBLISHER_KEY 0
    ClearErrors
    EnumRegKey $0 SHCTX "@KRV_PUBLISHER_KEY@" 0
    IfErrors 0 +2
      StrCpy $KRV_CREATED_PUBLISHER_KEY 1
    ClearErrors
  SectionEnd
  Function un.onUninstSuccess
    ; Nothing noted (an installer from before that noted nothing): the folders stay as they are.
    StrCmp $KRV_CREATED_FOLDER "?" krv_folders_done
    StrCmp $KRV_CREATED_FOLDER "" 0 krv_parent_folders
      ; The install folder was there before: it stays, empty, as it was.
      CreateDirectory "$INSTDIR"
      Goto krv_folders_done
    krv_parent_folders:
    StrLen $1 $KRV_CREATED_FOLDER
    StrCpy $0 "$INSTDIR"
    krv_next_folder:
      StrCmp $0 $KRV_CREATED_FOLDER krv_folders_done
      ${GetParent} "$0" $0
      StrCmp $0 "" krv_folders_done
      ; Only the new folder and those inside it, and only while they are empty.
      StrCpy $2 $0 $1
      StrCmp $2 $KRV_CREATED_FOLDER 0 krv_folders_done
      ClearErrors
      RMDir $0
      IfErrors krv_folders_done krv_next_folder
    krv_folders_done:
    StrCmp $KRV_CREATED_PUBLISHER_KEY 1 0 +2
      DeleteRegKey /ifempty SHCTX "@KRV_PUBLISHER_KEY@"
  FunctionEnd
]=] CPACK_NSIS_DEFINES @ONLY)
string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  WriteRegStr SHCTX \"${KRV_UNINSTALL_KEY}\" \"CreatedFolder\" \"$KRV_CREATED_FOLDER\"
  WriteRegStr SHCTX \"${KRV_UNINSTALL_KEY}\" \"CreatedPublisherKey\" \"$KRV_CREATED_PUBLISHER_KEY\"")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  ClearErrors
  ReadRegStr $KRV_CREATED_FOLDER SHCTX \"${KRV_UNINSTALL_KEY}\" \"CreatedFolder\"
  IfErrors 0 +2
    StrCpy $KRV_CREATED_FOLDER \"?\"
  ReadRegStr $KRV_CREATED_PUBLISHER_KEY SHCTX \"${KRV_UNINSTALL_KEY}\" \"CreatedPublisherKey\"")

# Source packages (`cpack --config CPackSourceConfig.cmake`) leave the build trees out.
set(CPACK_SOURCE_GENERATOR "ZIP")
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build/" "/__pycache__/")

include(CPack)
