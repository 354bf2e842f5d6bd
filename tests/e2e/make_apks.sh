#!/usr/bin/env bash
# Builds small real, signed packages for the end-to-end tests with Debian's aapt against
# framework-res.apk of android-framework-res, and a v1 (JAR) signature by jarsigner.
# usage: make_apks.sh OUTDIR
#   demo.apk        label Demo, icon res/drawable-hdpi/icon.png
#   chinese.apk     label 演示程序, icon res/drawable-mdpi/icon.png
#   apostrophe.apk  label Bob's App
#   adaptive.apk    adaptive XML icon (res/mipmap-anydpi-v26/ic_launcher.xml)
#   demo-v4.apk     label Demo, icon res/drawable-hdpi-v4/icon.png as aapt files it
#   korean-en.apk   default label Hello, values-ko label 안녕하세요
#   korean-zh.apk   default label 你好世界, values-ko label 안녕하세요
# Needs: aapt android-framework-res python3 keytool jarsigner (openjdk-17-jdk-headless).
set -euo pipefail
out=${1:?usage: make_apks.sh OUTDIR}
fw=/usr/share/android-framework-res/framework-res.apk
for t in aapt python3 keytool jarsigner; do
  command -v $t >/dev/null || { echo "make_apks.sh: $t missing" >&2; exit 1; }
done
[ -f "$fw" ] || { echo "make_apks.sh: $fw missing (android-framework-res)" >&2; exit 1; }
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/helper.py" <<'PY'
import re, struct, sys, zipfile, zlib

def png(path, size, rgb, background=True):
    """A disc on a coloured square (or on nothing), RGBA."""
    r, g, b = (int(rgb[i:i + 2], 16) for i in (0, 2, 4))
    c, rad = (size - 1) / 2, size / 3
    rows = []
    for y in range(size):
        row = bytearray(b'\0')
        for x in range(size):
            inside = (x - c) ** 2 + (y - c) ** 2 <= rad * rad
            if inside:
                row += b'\xff\xff\xff\xff'
            else:
                row += bytes((r, g, b, 255 if background else 0))
        rows.append(bytes(row))
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 6, 0, 0, 0))
                + chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b''))

V4 = re.compile(r'^(res/[^/]+)-v4/')

def strip_v4(src, dst):
    """aapt files res/drawable-hdpi/ as res/drawable-hdpi-v4/; rename the entries back and patch
    their paths in resources.arsc in place: a shorter UTF-8 string keeps its offset, only its
    two length bytes change and the bytes after its terminator are unused."""
    renamed = 0
    def patch(m):
        nonlocal renamed
        old = m.group(2)
        new = V4.sub(r'\1/', old.decode())
        if m.group(1)[0] != len(old) or new == old.decode():
            return m.group(0)
        renamed += 1
        n = len(new)
        return bytes((n, n)) + new.encode() + b'\0' * (len(old) - n + 1)
    with zipfile.ZipFile(src) as zi, zipfile.ZipFile(dst, 'w') as zo:
        moved = sum(1 for i in zi.infolist() if V4.match(i.filename))
        for info in zi.infolist():
            data = zi.read(info)
            if info.filename == 'resources.arsc':
                data = re.sub(rb'([\x00-\x7f])\1(res/[\x20-\x7e]+?)\0', patch, data)
            ni = zipfile.ZipInfo(V4.sub(r'\1/', info.filename), info.date_time)
            ni.compress_type = info.compress_type
            zo.writestr(ni, data)
    if renamed != moved:
        sys.exit('strip_v4: %d entries renamed but %d paths patched in %s' % (moved, renamed, src))

if sys.argv[1] == 'png':
    png(sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5:] != ['clear'])
else:
    strip_v4(sys.argv[2], sys.argv[3])
PY
helper() { python3 "$work/helper.py" "$@"; }

keytool -genkeypair -keystore "$work/key.p12" -storetype pkcs12 -storepass android \
  -keypass android -alias test -keyalg RSA -keysize 2048 -validity 3650 -dname CN=Test \
  >/dev/null 2>&1

# mk NAME PACKAGE LABEL ICON [ko=LABEL] [keep-v4]
#   LABEL is written into strings.xml as it stands (escape apostrophes);
#   ICON is drawable-hdpi, drawable-mdpi (PNG icon.png) or adaptive.
mk() {
  local name=$1 pkg=$2 label=$3 icon=$4; shift 4
  local d=$work/$name ko='' keep=0 ref
  for o in "$@"; do
    case $o in ko=*) ko=${o#ko=} ;; keep-v4) keep=1 ;; esac
  done
  mkdir -p "$d/res/values"
  if [ "$icon" = adaptive ]; then
    mkdir -p "$d/res/mipmap-anydpi-v26" "$d/res/mipmap-mdpi" "$d/res/drawable"
    helper png "$d/res/mipmap-mdpi/ic_launcher.png" 48 a030a0
    helper png "$d/res/drawable/ic_fg.png" 108 ffffff clear
    cat > "$d/res/values/colors.xml" <<X
<?xml version="1.0" encoding="utf-8"?>
<resources><color name="ic_bg">#a030a0</color></resources>
X
    cat > "$d/res/mipmap-anydpi-v26/ic_launcher.xml" <<X
<?xml version="1.0" encoding="utf-8"?>
<adaptive-icon xmlns:android="http://schemas.android.com/apk/res/android">
  <background android:drawable="@color/ic_bg"/>
  <foreground android:drawable="@drawable/ic_fg"/>
</adaptive-icon>
X
    ref=@mipmap/ic_launcher
  else
    mkdir -p "$d/res/$icon"
    helper png "$d/res/$icon/icon.png" 72 "$(printf '%s' "$pkg" | md5sum | cut -c1-6)"
    ref=@drawable/icon
  fi
  printf '<?xml version="1.0" encoding="utf-8"?>\n<resources><string name="app_name">%s</string></resources>\n' \
    "$label" > "$d/res/values/strings.xml"
  if [ -n "$ko" ]; then
    mkdir -p "$d/res/values-ko"
    printf '<?xml version="1.0" encoding="utf-8"?>\n<resources><string name="app_name">%s</string></resources>\n' \
      "$ko" > "$d/res/values-ko/strings.xml"
  fi
  cat > "$d/AndroidManifest.xml" <<X
<?xml version="1.0" encoding="utf-8"?>
<manifest xmlns:android="http://schemas.android.com/apk/res/android"
    package="$pkg" android:versionCode="1" android:versionName="1.0">
  <uses-sdk android:minSdkVersion="21" android:targetSdkVersion="29"/>
  <application android:label="@string/app_name" android:icon="$ref" android:hasCode="false">
    <activity android:name=".Main" android:label="@string/app_name">
      <intent-filter>
        <action android:name="android.intent.action.MAIN"/>
        <category android:name="android.intent.category.LAUNCHER"/>
      </intent-filter>
    </activity>
  </application>
</manifest>
X
  aapt package -f -M "$d/AndroidManifest.xml" -S "$d/res" -I "$fw" -F "$d/aapt.apk" >/dev/null
  if [ $keep = 1 ]; then
    cp "$d/aapt.apk" "$d/unsigned.apk"
  else
    helper strip "$d/aapt.apk" "$d/unsigned.apk"
  fi
  jarsigner -keystore "$work/key.p12" -storepass android -sigalg SHA256withRSA \
    -digestalg SHA-256 -signedjar "$out/$name.apk" "$d/unsigned.apk" test >/dev/null
}

# Each package is built on its own: the JVM start of jarsigner dominates, so they run side by side.
mk demo       com.example.demo       'Demo'        drawable-hdpi &
mk chinese    com.example.chinese    '演示程序'     drawable-mdpi &
mk apostrophe com.example.apostrophe "Bob\\'s App" drawable-hdpi &
mk adaptive   com.example.adaptive   'Adaptive'    adaptive &
mk demo-v4    com.example.demov4     'Demo'        drawable-hdpi keep-v4 &
mk korean-en  com.example.koreanen   'Hello'       drawable-hdpi ko=안녕하세요 &
mk korean-zh  com.example.koreanzh   '你好世界'     drawable-mdpi ko=안녕하세요 &
fail=0
for job in $(jobs -p); do wait "$job" || fail=1; done
[ $fail = 0 ] || { echo "make_apks.sh: building a package failed" >&2; exit 1; }
