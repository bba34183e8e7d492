; The installer for Windows: per user, no administrator rights asked, into
; %LOCALAPPDATA%\Programs\Cloakwing, with a Start-menu entry, an entry in Settings' list of
; installed programs and Cloakwing offered for .enc files without taking them over.
; scripts/package.sh gives the defines: VERSION (x.y.z), PROGRAM_FOLDER (what is installed),
; FILE_LIST (the Delete and RMDir lines that remove exactly those files), ICON and OUTFILE.
Unicode true
; A 64-bit installer: the 32-bit one would not start where only 64-bit programs run.
Target amd64-unicode
SetCompressor /SOLID lzma

!include "MUI2.nsh"
!include "FileFunc.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Cloakwing"
!define PROGID "Cloakwing.EncryptedFile"
!define CLASSES "Software\Classes"

Name "Cloakwing"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Cloakwing"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel user
ManifestDPIAware true
ManifestSupportedOS all
ManifestLongPathAware true
Icon "${ICON}"
UninstallIcon "${ICON}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "Cloakwing"
VIAddVersionKey /LANG=1033 "CompanyName" "Cloakwing"
VIAddVersionKey /LANG=1033 "FileDescription" "Cloakwing installer"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Cloakwing developers"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\cloakwing.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Explorer reads file types once; it is told when ours come or go.
!macro tell_explorer_of_types
  System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File /r "${PROGRAM_FOLDER}\*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\Cloakwing.lnk" "$INSTDIR\cloakwing.exe" "" "$INSTDIR\cloakwing.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Cloakwing"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Cloakwing"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\cloakwing.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; Offered in "Open with" with its icon; the default program for .enc, if the user has one,
  ; stays theirs.
  WriteRegStr HKCU "${CLASSES}\${PROGID}" "" "Cloakwing encrypted file"
  WriteRegStr HKCU "${CLASSES}\${PROGID}\DefaultIcon" "" "$INSTDIR\cloakwing.exe,0"
  WriteRegStr HKCU "${CLASSES}\.enc\OpenWithProgids" "${PROGID}" ""
  !insertmacro tell_explorer_of_types
SectionEnd

; Removes what was installed, file by file, and the registry entries; the folders the window
; made in the user's Documents hold the user's files and stay.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Cloakwing.lnk"
  !include "${FILE_LIST}"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegValue HKCU "${CLASSES}\.enc\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.enc\OpenWithProgids"
  DeleteRegKey /ifempty HKCU "${CLASSES}\.enc"
  DeleteRegKey HKCU "${CLASSES}\${PROGID}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  !insertmacro tell_explorer_of_types
SectionEnd
