; The per-user installer of Lorvane for 64-bit Windows, built with makensis on the build
; machine (host/windows/CMakeLists.txt passes the defines below). No administrator rights: the
; program goes to the user's own programs folder, and every registry value it writes is the
; current user's.
;
; Switches: /S installs or uninstalls silently; /StartAtLogin=no installs without the start
; at login; /RemoveUserData lets a silent uninstall remove the user data folder as well.

!ifndef PRODUCT | VERSION | PUBLISHER | STAGE_DIR | ICON | OUT_FILE | RUN_ARGUMENTS | DATA_FOLDER
  !error "makensis needs -DPRODUCT, -DVERSION, -DPUBLISHER, -DSTAGE_DIR, -DICON, -DOUT_FILE, -DRUN_ARGUMENTS and -DDATA_FOLDER"
!endif

Target amd64-unicode
Unicode true
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh

Name "${PRODUCT}"
OutFile "${OUT_FILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
BrandingText "${PRODUCT} ${VERSION}"

; The keys the program and Windows read. The Run value and its approval are the ones the
; program's own start-at-login switch writes (shell/core/registry_autostart.cpp).
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
; Switched on, as Windows marks an entry the user has left on.
!define APPROVED_ON "020000000000000000000000"
; The WebView2 runtime's client key, as its documentation gives it: per machine (32-bit view
; on 64-bit Windows) and per user.
!define WEBVIEW2_CLIENT "Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
!define WEBVIEW2_DOWNLOAD "https://developer.microsoft.com/microsoft-edge/webview2/"
; The main window's class: closing it ends the program as the tray's Quit does.
!define MAIN_WINDOW_CLASS "LorvaneMainWindow"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\lorvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Start ${PRODUCT} now (Ctrl+` brings it up)"

!insertmacro MUI_PAGE_LICENSE "${STAGE_DIR}\LICENSE.txt"
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; Asks every running Lorvane of this user to close, and waits for it (at most 10 s): Windows
; keeps a running program's files.
!macro StopLorvane un
Function ${un}StopLorvane
  StrCpy $1 0
  ${Do}
    FindWindow $0 "${MAIN_WINDOW_CLASS}"
    ${If} $0 == 0
      ${Break}
    ${EndIf}
    ${If} $1 == 0
      DetailPrint "Closing the running ${PRODUCT}"
    ${EndIf}
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
    Sleep 200
    IntOp $1 $1 + 1
  ${LoopUntil} $1 >= 50
  ; The window goes just before the process ends; give it a moment to let go of its files.
  Sleep 300
FunctionEnd
!macroend
!insertmacro StopLorvane ""
!insertmacro StopLorvane "un."

; $0 := 1 when the WebView2 runtime is installed for the machine or for this user, else 0.
Function FindWebView2
  StrCpy $0 0
  SetRegView 32
  ReadRegStr $1 HKLM "SOFTWARE\${WEBVIEW2_CLIENT}" "pv"
  SetRegView 64
  Call IsRuntimeVersion
  ${If} $0 == 0
    ReadRegStr $1 HKCU "Software\${WEBVIEW2_CLIENT}" "pv"
    Call IsRuntimeVersion
  ${EndIf}
FunctionEnd

; A version in $1 names an installed runtime unless it is empty or 0.0.0.0.
Function IsRuntimeVersion
  ${If} $1 != ""
  ${AndIf} $1 != "0.0.0.0"
    StrCpy $0 1
  ${EndIf}
FunctionEnd

Section "${PRODUCT}" ProgramSection
  SectionIn RO
  Call StopLorvane
  SetOutPath "$INSTDIR"
  File "${STAGE_DIR}\lorvane.exe"
  File "${STAGE_DIR}\WebView2Loader.dll"
  File "${STAGE_DIR}\WebView2Loader.LICENSE.txt"
  File "${STAGE_DIR}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\lorvane.exe" "" "$INSTDIR\lorvane.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\lorvane.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Start ${PRODUCT} when I sign in" StartAtLoginSection
  WriteRegStr HKCU "${RUN_KEY}" "${PRODUCT}" '"$INSTDIR\lorvane.exe" ${RUN_ARGUMENTS}'
  WriteRegBin HKCU "${APPROVED_KEY}" "${PRODUCT}" ${APPROVED_ON}
SectionEnd

; Section indices exist only below the sections, so this comes after them.
Function .onInit
  SetRegView 64
  Call FindWebView2
  ${If} $0 == 0
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs the Microsoft Edge WebView2 Runtime, which is not installed on this computer.$\r$\n$\r$\nInstall the Evergreen WebView2 Runtime from Microsoft:$\r$\n${WEBVIEW2_DOWNLOAD}$\r$\nthen run this setup again.$\r$\n$\r$\nNothing has been installed." /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/StartAtLogin=" $R1
  ${IfNot} ${Errors}
  ${AndIf} $R1 == "no"
    SectionSetFlags ${StartAtLoginSection} 0
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  Call un.StopLorvane
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegValue HKCU "${RUN_KEY}" "${PRODUCT}"
  DeleteRegValue HKCU "${APPROVED_KEY}" "${PRODUCT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"

  Delete "$INSTDIR\lorvane.exe"
  Delete "$INSTDIR\WebView2Loader.dll"
  Delete "$INSTDIR\WebView2Loader.LICENSE.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The Programs folder may have been made for us; it goes only when empty.
  RMDir "$LOCALAPPDATA\Programs"

  ; The user's data (the web view's profile) is theirs: asked for, kept when silent unless
  ; /RemoveUserData says otherwise.
  ${If} ${FileExists} "$LOCALAPPDATA\${DATA_FOLDER}\*.*"
    ${GetParameters} $R0
    ClearErrors
    ${GetOptions} $R0 "/RemoveUserData" $R1
    ${If} ${Errors}
      MessageBox MB_YESNO|MB_ICONQUESTION "Also remove ${PRODUCT}'s settings and data ($LOCALAPPDATA\${DATA_FOLDER})?" /SD IDNO IDNO keep
    ${EndIf}
    RMDir /r "$LOCALAPPDATA\${DATA_FOLDER}"
    keep:
  ${EndIf}
SectionEnd
