#!/usr/bin/env python3
"""Writes app/texts.h: every text the tool shows, as GBK byte literals.

The source files are UTF-8; the tool works in GBK. Edit the table below and run this script."""
import os

TEXTS = [
    ("kCaptionInfo", "信息："),
    ("kWindowTitle", "QV-APK工具"),
    ("kInstallButtonCaption", "安装到手机"),
    ("kMenuRoot", "菜单"),
    ("kMenuDecompile", "反编译"),
    ("kMenuWebSearch", "查看有关此软件信息"),
    ("kMenuReboot", "重启设备"),
    ("kMenuRebootNormal", "普通重启"),
    ("kMenuRebootRecovery", "重启到Recovery界面"),
    ("kMenuRebootBootloader", "重启到bootloader界面"),
    ("kFontFace", "微软雅黑"),
    ("kZipMissing", "缺少zip.exe,请跟我联系："),
    ("kSupplierContact", "QV APK工具发布方 support@example.com"),
    ("kFileMissing", "文件不存在!"),
    ("kExtractError", "解压APK出错，错误代码为 "),
    ("kAdbMissing", "获取设备列表失败，找不到 \\adb\\adb.exe"),
    ("kDevicesConnected", "已连接的设备:\r\n"),
    ("kNoDevice", "未连接设备，请检查是否已连接并开启USB调试。\r\n"),
    ("kDecompileConfirm", "点击确定开始反编译，过程可能花费几秒到几分钟的时间。"),
    ("kDecompileDoneCaption", "反编译完毕"),
    ("kDecompileResultHead", "以下是反编译结果:\r\n\r\n"),
    ("kDecompileResultTail", "\r\n\r\n若成功，反编译的文件在 根目录的\\FBY\\内。"),
    ("kFileTypeDescription", "安卓程序包"),
    ("kPathUnusable", "路径中含有本工具无法使用的字符!"),
    ("kToolDirUnusable", "本工具所在文件夹的路径中含有本工具无法使用的字符，请把本工具移到其他文件夹后再运行："),
    ("kToolDirNotWritable", "本工具需要在它所在的文件夹中写入文件，但无法写入这个文件夹："),
]


def literal(text):
    out = []
    for b in text.encode("gbk"):
        if 32 <= b < 127 and chr(b) not in '"\\?':
            out.append(chr(b))
        else:
            out.append("\\x%02x" % b)
    s = "".join(out)
    # A hex escape swallows following hex digits: split the literal there.
    fixed, i = [], 0
    while i < len(s):
        fixed.append(s[i])
        if s[i] == "\\" and s[i + 1] == "x":
            fixed.append(s[i + 1:i + 4])
            i += 4
            if i < len(s) and s[i] in "0123456789abcdefABCDEF":
                fixed.append('" "')
            continue
        i += 1
    return '"' + "".join(fixed) + '"'


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "app", "texts.h")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("// Every text the tool shows, in GBK. Written by scripts/gbk_texts.py; edit the table there.\n")
        f.write("#pragma once\n\n")
        # One text a line, however long, so the table reads like the one above.
        f.write("// clang-format off\n")
        for name, text in TEXTS:
            shown = text.replace("\r", "\\r").replace("\n", "\\n")
            f.write("// %s\n" % shown)
            f.write("inline constexpr char %s[] = %s;\n" % (name, literal(text)))
        f.write("// clang-format on\n")


if __name__ == "__main__":
    main()
