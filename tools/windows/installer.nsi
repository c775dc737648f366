; The Windows installer, made by tools/windows/build.sh with
;   makensis -DVERSION=... -DFILES=files.nsh -DOUTFILE=setup.exe
; FILES, written by build.sh from the folder the zip holds too,
; defines INSTALL_FILES and UNINSTALL_FILES, so that the uninstaller removes
; exactly what was installed and nothing the user put beside it.
; Silent: setup.exe /S [/AllUsers | /CurrentUser] [/PATH] [/D=folder]; the
; uninstaller likewise with /S.

Unicode true
; 64-bit programs, and a 64-bit stub: the x86 one needs WoW64.
Target amd64-unicode
SetCompressor /SOLID lzma

!define APP "interface_with_modbus"
!define APP_NAME "Zivizivo do Vavuza"
!define PREPARE_NAME "Preparar imagem para o display"
!define PUBLISHER "Vavuza"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; Where "Abrir com" finds preparar-imagem for pictures.
!define PREPARE_PROGID "${APP}.preparar-imagem"

; OPEN_WITH_TYPES Write|Delete: preparar-imagem offered, or no longer, for
; each picture type it reads.
!macro OPEN_WITH TYPE ACTION
    !if "${ACTION}" == Write
        WriteRegStr SHCTX "Software\Classes\${TYPE}\OpenWithProgids" "${PREPARE_PROGID}" ""
        WriteRegStr SHCTX "Software\Classes\Applications\preparar-imagem.exe\SupportedTypes" \
            "${TYPE}" ""
    !else
        DeleteRegValue SHCTX "Software\Classes\${TYPE}\OpenWithProgids" "${PREPARE_PROGID}"
    !endif
!macroend
!macro OPEN_WITH_TYPES ACTION
    !insertmacro OPEN_WITH .png ${ACTION}
    !insertmacro OPEN_WITH .jpg ${ACTION}
    !insertmacro OPEN_WITH .jpeg ${ACTION}
    !insertmacro OPEN_WITH .bmp ${ACTION}
    !insertmacro OPEN_WITH .gif ${ACTION}
    !insertmacro OPEN_WITH .webp ${ACTION}
    !insertmacro OPEN_WITH .tif ${ACTION}
    !insertmacro OPEN_WITH .tiff ${ACTION}
    !insertmacro OPEN_WITH .svg ${ACTION}
!macroend

Name "${APP_NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
ManifestDPIAware true

; Per user (no administrator needed) or for all users, chosen on a page or
; with /CurrentUser or /AllUsers; per user unless asked.
!define MULTIUSER_EXECUTIONLEVEL Highest
!define MULTIUSER_MUI
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_DEFAULT_CURRENTUSER
!define MULTIUSER_USE_PROGRAMFILES64
!define MULTIUSER_INSTALLMODE_INSTDIR "${APP}"
!include MultiUser.nsh
!include MUI2.nsh
!include LogicLib.nsh
!include WinMessages.nsh
!include WordFunc.nsh
!include FileFunc.nsh
!include Sections.nsh

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1046 "ProductName" "${APP_NAME}"
VIAddVersionKey /LANG=1046 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1046 "FileDescription" "Instalador de ${APP_NAME}"
VIAddVersionKey /LANG=1046 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1046 "LegalCopyright" "${PUBLISHER}"

!insertmacro MUI_PAGE_WELCOME
!insertmacro MULTIUSER_PAGE_INSTALLMODE
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "PortugueseBR"

!include "${FILES}"

Function un.onInit
    !insertmacro MULTIUSER_UNINIT
FunctionEnd

Var pathRoot
Var pathKey
Var path

; The PATH of this install's kind: the user's or the machine's.
!macro PATH_KEY ROOT KEY
    ${If} $MultiUser.InstallMode == "AllUsers"
        StrCpy ${ROOT} HKLM
        StrCpy ${KEY} "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
    ${Else}
        StrCpy ${ROOT} HKCU
        StrCpy ${KEY} "Environment"
    ${EndIf}
!macroend

Section "!${APP_NAME}" SecProgram
    SectionIn RO
    SetOutPath "$INSTDIR"
    !insertmacro INSTALL_FILES
    WriteUninstaller "$INSTDIR\desinstalar.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${APP_NAME}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\interface_with_modbus.exe"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" \
        '"$INSTDIR\desinstalar.exe" /$MultiUser.InstallMode'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" \
        '"$INSTDIR\desinstalar.exe" /$MultiUser.InstallMode /S'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Atalhos no menu Iniciar" SecShortcuts
    CreateDirectory "$SMPROGRAMS\${APP_NAME}"
    CreateShortcut "$SMPROGRAMS\${APP_NAME}\${APP_NAME}.lnk" "$INSTDIR\interface_with_modbus.exe"
    CreateShortcut "$SMPROGRAMS\${APP_NAME}\${PREPARE_NAME}.lnk" "$INSTDIR\preparar-imagem.exe"
SectionEnd

Section "Abrir imagens com ${PREPARE_NAME}" SecOpenWith
    WriteRegStr SHCTX "Software\Classes\${PREPARE_PROGID}" "" "${PREPARE_NAME}"
    WriteRegStr SHCTX "Software\Classes\${PREPARE_PROGID}" "FriendlyTypeName" "${PREPARE_NAME}"
    WriteRegStr SHCTX "Software\Classes\${PREPARE_PROGID}\shell\open\command" "" \
        '"$INSTDIR\preparar-imagem.exe" -- "%1"'
    WriteRegStr SHCTX "Software\Classes\Applications\preparar-imagem.exe" "FriendlyAppName" \
        "${PREPARE_NAME}"
    WriteRegStr SHCTX "Software\Classes\Applications\preparar-imagem.exe\shell\open\command" "" \
        '"$INSTDIR\preparar-imagem.exe" -- "%1"'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "OpenWith" "1"
    !insertmacro OPEN_WITH_TYPES Write
SectionEnd

Section /o "displayctl no PATH" SecPath
    !insertmacro PATH_KEY $pathRoot $pathKey
    ${If} $pathRoot == HKLM
        ReadRegStr $path HKLM $pathKey "Path"
    ${Else}
        ReadRegStr $path HKCU $pathKey "Path"
    ${EndIf}
    ; A PATH as long as NSIS's strings would come back cut: leave it alone.
    StrLen $0 $path
    ${If} $0 >= ${NSIS_MAX_STRLEN}
        DetailPrint "PATH longo demais; $INSTDIR não foi acrescentado"
        Return
    ${EndIf}
    ClearErrors
    ${WordFind} ";$path;" ";$INSTDIR;" "E+1" $1
    ${If} ${Errors}
        ${If} $path == ""
            StrCpy $path "$INSTDIR"
        ${Else}
            StrCpy $path "$path;$INSTDIR"
        ${EndIf}
        ${If} $pathRoot == HKLM
            WriteRegExpandStr HKLM $pathKey "Path" $path
        ${Else}
            WriteRegExpandStr HKCU $pathKey "Path" $path
        ${EndIf}
        WriteRegStr SHCTX "${UNINSTALL_KEY}" "OnPath" "$INSTDIR"
        SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=500
    ${EndIf}
SectionEnd

Function .onInit
    !insertmacro MULTIUSER_INIT
    ; /PATH asks for displayctl on the PATH without the components page.
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/PATH" $1
    ${IfNot} ${Errors}
        SectionGetFlags ${SecPath} $1
        IntOp $1 $1 | ${SF_SELECTED}
        SectionSetFlags ${SecPath} $1
    ${EndIf}
FunctionEnd

LangString DESC_PROGRAM ${LANG_PORTUGUESEBR} \
    "O programa, displayctl e preparar-imagem, com o que precisam para funcionar."
LangString DESC_SHORTCUTS ${LANG_PORTUGUESEBR} \
    "${APP_NAME} e ${PREPARE_NAME} no menu Iniciar."
LangString DESC_OPENWITH ${LANG_PORTUGUESEBR} \
    "${PREPARE_NAME} na lista Abrir com de PNG, JPEG, BMP, GIF, WebP, TIFF e SVG."
LangString DESC_PATH ${LANG_PORTUGUESEBR} \
    "Acrescenta a pasta do programa ao PATH, para usar displayctl no Prompt de Comando."
!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} $(DESC_PROGRAM)
    !insertmacro MUI_DESCRIPTION_TEXT ${SecShortcuts} $(DESC_SHORTCUTS)
    !insertmacro MUI_DESCRIPTION_TEXT ${SecOpenWith} $(DESC_OPENWITH)
    !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} $(DESC_PATH)
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
    ; The PATH entry, if this install made it.
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "OnPath"
    ${If} $1 != ""
        !insertmacro PATH_KEY $pathRoot $pathKey
        ${If} $pathRoot == HKLM
            ReadRegStr $path HKLM $pathKey "Path"
        ${Else}
            ReadRegStr $path HKCU $pathKey "Path"
        ${EndIf}
        StrLen $0 $path
        ${If} $0 < ${NSIS_MAX_STRLEN}
            ${un.WordReplace} ";$path;" ";$1;" ";" "+" $path
            ; Without the separators added around it.
            StrCpy $path $path "" 1
            StrCpy $path $path -1
            ${If} $pathRoot == HKLM
                WriteRegExpandStr HKLM $pathKey "Path" $path
            ${Else}
                WriteRegExpandStr HKCU $pathKey "Path" $path
            ${EndIf}
            SendMessage ${HWND_BROADCAST} ${WM_WININICHANGE} 0 "STR:Environment" /TIMEOUT=500
        ${EndIf}
    ${EndIf}

    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "OpenWith"
    ${If} $1 != ""
        !insertmacro OPEN_WITH_TYPES Delete
        DeleteRegKey SHCTX "Software\Classes\${PREPARE_PROGID}"
        DeleteRegKey SHCTX "Software\Classes\Applications\preparar-imagem.exe"
    ${EndIf}

    Delete "$SMPROGRAMS\${APP_NAME}\${APP_NAME}.lnk"
    Delete "$SMPROGRAMS\${APP_NAME}\${PREPARE_NAME}.lnk"
    RMDir "$SMPROGRAMS\${APP_NAME}"

    !insertmacro UNINSTALL_FILES
    Delete "$INSTDIR\desinstalar.exe"
    ; Only if empty: a folder the user chose keeps what was there before.
    RMDir "$INSTDIR"
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
