#!/usr/bin/env bash
# Makes Chinese text show under Wine: the Chinese UI faces the tool asks for (微软雅黑 among
# them) are replaced by WenQuanYi Micro Hei, and the Latin UI faces get it as a fallback for
# characters they lack. Needs fonts-wqy-microhei. Run with WINEPREFIX set, after the wineserver
# has started. With VDESKTOP=WxH, Wine's windows open on a virtual desktop of that size.
set -euo pipefail
WINE=/usr/lib/wine/wine64
CJK="WenQuanYi Micro Hei"
CJK_FILE="wqy-microhei.ttc"
# reg.exe takes the Chinese value names from a UTF-8 command line.
export LANG=C.UTF-8

for face in "微软雅黑" "Microsoft YaHei" "Microsoft YaHei UI" "宋体" "SimSun" "新宋体" "NSimSun" \
            "黑体" "SimHei"; do
  "$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$face" /t REG_SZ /d "$CJK" /f \
    >/dev/null
done
for face in "Tahoma" "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif" "Segoe UI" "Arial" \
            "Liberation Sans"; do
  "$WINE" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink' \
    /v "$face" /t REG_MULTI_SZ /d "$CJK_FILE,$CJK" /f >/dev/null
done
if [ -n "${VDESKTOP:-}" ]; then
  "$WINE" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null
  "$WINE" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d "$VDESKTOP" /f >/dev/null
fi
