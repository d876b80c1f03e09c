; The Windows installer of Orvello, built on Debian with makensis by packaging/windows/make-packages.sh.
; Defines given on makensis' command line:
;   VERSION      the product version (CMake's PROJECT_VERSION), VERSION4 the same as a.b.c.d
;   HOMEPAGE     the product's home page
;   SCR          the program, orvello.scr
;   DATA         the folder holding data.sdd, preview.png and dialog.png
;   LICENSE      the licence text shown before installing
;   OUTFILE      the installer to write
;   ICON         (optional) the program's icon, used for the installer and the uninstaller
;
; What it does:
; - orvello.scr goes into the system folder (C:\Windows\System32, where Windows' Screen Saver
;   Settings lists the savers); data.sdd and the pictures into the program folder
;   (Program Files\Orvello by default), with uninstall.exe.
; - HKCU\Software\Brandmoor\Orvello "Path" (REG_SZ) names the program folder: the program makes it
;   its data folder.
; - HKLM\...\Uninstall\Orvello lists it in Apps / Add or Remove Programs.
; - The section "Make Orvello the current screen saver" (on in the interactive installer; with /S
;   only when /CURRENT=1 is given) sets HKCU\Control Panel\Desktop SCRNSAVE.EXE to the program
;   and ScreenSaveActive to 1, and remembers what they were under the product's key so that the
;   uninstaller can put them back.
; The uninstaller removes all of that again.

Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include x64.nsh

!define PRODUCT "Orvello"
!define PUBLISHER "Brandmoor"
!define SETTINGS_KEY "Software\Brandmoor\Orvello"
!define MAKER_KEY "Software\Brandmoor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Orvello"
!define DESKTOP_KEY "Control Panel\Desktop"
; Under the product's key: the screen saver chosen before ours, and whether there was one.
!define PREVIOUS_SAVER "InstallPreviousSaver"
!define PREVIOUS_SAVER_SET "InstallPreviousSaverSet"
!define PREVIOUS_ACTIVE "InstallPreviousActive"
!define PREVIOUS_ACTIVE_SET "InstallPreviousActiveSet"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION4}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "MIT License"

!ifdef ICON
  !define MUI_ICON "${ICON}"
  !define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

Section "Orvello (required)" SecProgram
  SectionIn RO
  SetRegView 64

  ; The system folder itself, not the 32-bit one a redirected process would see.
  ${DisableX64FSRedirection}
  SetOutPath "$SYSDIR"
  File "/oname=orvello.scr" "${SCR}"
  ${EnableX64FSRedirection}

  SetOutPath "$INSTDIR"
  File "/oname=data.sdd" "${DATA}\data.sdd"
  File "/oname=preview.png" "${DATA}\preview.png"
  File "/oname=dialog.png" "${DATA}\dialog.png"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The program's data folder. Only Path: the other settings keep whatever the user chose.
  WriteRegStr HKCU "${SETTINGS_KEY}" "Path" "$INSTDIR"

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} screen saver"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$SYSDIR\orvello.scr"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1

  ; The size Apps & features shows, in KB: the program folder and the program.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  ${DisableX64FSRedirection}
  ${GetSize} "$SYSDIR" "/M=orvello.scr /S=0K /G=0" $1 $2 $3
  ${EnableX64FSRedirection}
  IntOp $0 $0 + $1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Make Orvello the current screen saver" SecCurrent
  SetRegView 64
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ; Installed again over itself: what was chosen before the first installation stays remembered.
  ${If} $0 != "$SYSDIR\orvello.scr"
    ClearErrors
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${If} ${Errors}
      WriteRegDWORD HKCU "${SETTINGS_KEY}" "${PREVIOUS_SAVER_SET}" 0
      DeleteRegValue HKCU "${SETTINGS_KEY}" "${PREVIOUS_SAVER}"
    ${Else}
      WriteRegDWORD HKCU "${SETTINGS_KEY}" "${PREVIOUS_SAVER_SET}" 1
      WriteRegStr HKCU "${SETTINGS_KEY}" "${PREVIOUS_SAVER}" $0
    ${EndIf}
    ClearErrors
    ReadRegStr $1 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    ${If} ${Errors}
      WriteRegDWORD HKCU "${SETTINGS_KEY}" "${PREVIOUS_ACTIVE_SET}" 0
      DeleteRegValue HKCU "${SETTINGS_KEY}" "${PREVIOUS_ACTIVE}"
    ${Else}
      WriteRegDWORD HKCU "${SETTINGS_KEY}" "${PREVIOUS_ACTIVE_SET}" 1
      WriteRegStr HKCU "${SETTINGS_KEY}" "${PREVIOUS_ACTIVE}" $1
    ${EndIf}
  ${EndIf}
  WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$SYSDIR\orvello.scr"
  WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" "1"
  ; Tell the running desktop that the screen saver settings changed.
  System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 2)' ; SPI_SETSCREENSAVEACTIVE, SPIF_SENDCHANGE
SectionEnd

Function .onInit
  SetRegView 64
  ; /CURRENT=1 chooses the "current screen saver" section, /CURRENT=0 leaves it out. Without the
  ; switch it is on when the installer asks, and off in a silent installation, which must not
  ; change the user's choice unasked.
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/CURRENT=" $1
  ${If} ${Errors}
    ${If} ${Silent}
      !insertmacro UnselectSection ${SecCurrent}
    ${EndIf}
  ${ElseIf} $1 == "1"
    !insertmacro SelectSection ${SecCurrent}
  ${Else}
    !insertmacro UnselectSection ${SecCurrent}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetRegView 64

  ; Put back the screen saver chosen before ours, but only while ours is still the chosen one:
  ; a saver the user picked since stays. Compared before the program is deleted (the short form
  ; of its name needs the file).
  ${DisableX64FSRedirection}
  StrCpy $2 "0"
  ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
  ${If} $0 == "$SYSDIR\orvello.scr"
    StrCpy $2 "1"
  ${ElseIf} $0 != ""
    GetFullPathName /SHORT $3 "$SYSDIR\orvello.scr"
    GetFullPathName /SHORT $4 $0
    ${If} $3 != ""
    ${AndIf} $3 == $4
      StrCpy $2 "1"
    ${EndIf}
  ${EndIf}
  ${If} $2 == "1"
    ClearErrors
    ReadRegDWORD $1 HKCU "${SETTINGS_KEY}" "${PREVIOUS_SAVER_SET}"
    ${If} ${Errors}
      ; Never remembered (chosen by hand after installing): nothing to go back to.
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${ElseIf} $1 == "1"
      ReadRegStr $1 HKCU "${SETTINGS_KEY}" "${PREVIOUS_SAVER}"
      WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $1
    ${Else}
      DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${EndIf}
    ClearErrors
    ReadRegDWORD $1 HKCU "${SETTINGS_KEY}" "${PREVIOUS_ACTIVE_SET}"
    ${IfNot} ${Errors}
      ${If} $1 == "1"
        ReadRegStr $1 HKCU "${SETTINGS_KEY}" "${PREVIOUS_ACTIVE}"
        WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $1
      ${Else}
        DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
      ${EndIf}
    ${EndIf}
    System::Call 'user32::SystemParametersInfoW(i 17, i 1, p 0, i 2)'
  ${EndIf}

  Delete "$SYSDIR\orvello.scr"
  ${EnableX64FSRedirection}

  Delete "$INSTDIR\data.sdd"
  Delete "$INSTDIR\preview.png"
  Delete "$INSTDIR\dialog.png"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"

  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegValue HKCU "${SETTINGS_KEY}" "Path"
  DeleteRegValue HKCU "${SETTINGS_KEY}" "${PREVIOUS_SAVER}"
  DeleteRegValue HKCU "${SETTINGS_KEY}" "${PREVIOUS_SAVER_SET}"
  DeleteRegValue HKCU "${SETTINGS_KEY}" "${PREVIOUS_ACTIVE}"
  DeleteRegValue HKCU "${SETTINGS_KEY}" "${PREVIOUS_ACTIVE_SET}"
  ; The settings the user chose in the program stay; the keys go once nothing is left in them.
  DeleteRegKey /ifempty HKCU "${SETTINGS_KEY}"
  DeleteRegKey /ifempty HKCU "${MAKER_KEY}"
SectionEnd
