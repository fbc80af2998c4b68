#!/usr/bin/env bash
# Makes the setup program build/Kestava, one file:
#   the launcher (needs only the C library, liblzma and libacl);
#   a 64-byte header "KESTAVA-SETUP <size>" and the setup part: the setup window with the Qt
#   libraries it needs (tar.xz), unpacked and run by the launcher;
#   the installation payload (tar.xz) and a 128-byte trailer
#   "KESTAVA-PAYLOAD <size> <sha256> <unpacked size>", checked and extracted by the setup window.
# Both the setup window and the browser carry a Chinese font with its licence (fonts/), used
# where the desktop has none.
#
#   make_kestava.sh LAUNCHER SETUP_WINDOW PELVANE1 RODIMEL SCHEMA_SQL FINISHED_WAV WORK_DIR OUTPUT MODULE...
#
# The browser loads its modules (and with them the Chromium engine's and the sound system's
# libraries) on first use and starts the compatibility engine's program (a MODULE too) in
# bubblewrap's sandbox, which comes along as "bwrap"; the runtime carries what any of them needs.
#
# Each tar.xz is two xz streams of two tar archives, one after the other: the libraries and
# runtime files, which change only with the system's packages and are kept in WORK_DIR between
# builds, then the programs and data, made fresh every time.
set -euo pipefail

launcher=$1 window=$2 pelvane=$3 rodimel=$4 schema=$5 sound=$6 work=$7 output=$8
modules=("${@:9}")
qt_libexec=$(qmake -query QT_INSTALL_LIBEXECS)
qt_plugins=$(qmake -query QT_INSTALL_PLUGINS)
qt_data=$(qmake -query QT_INSTALL_DATA)
qt_translations=$(qmake -query QT_INSTALL_TRANSLATIONS)
multiarch_libs=/usr/lib/$(gcc -print-multiarch)
xz_options=(-T0 -1)
cjk_font=/usr/share/fonts/truetype/wqy/wqy-microhei.ttc
cjk_font_licence=/usr/share/doc/fonts-wqy-microhei/copyright

# Libraries every Debian 12 desktop has and that must come from the machine itself:
# - the C and C++ runtime, bound to the system's loader;
# - the OpenGL/EGL/DRM stack, bound to the machine's graphics driver;
# - the X11 core client libraries and the ALSA, D-Bus and GLib/GIO libraries, which talk to
#   the desktop's own servers and load the system's own modules and configuration;
# - fontconfig and FreeType, which read the system's font configuration;
# - the compression, crypto, ACL and util-linux libraries that systemd, dpkg and apt need.
base_system='^(linux-vdso|ld-linux-x86-64|libc|libm|libdl|libpthread|librt|libresolv|libutil|libmvec|libanl'
base_system+='|libstdc\+\+|libgcc_s'
base_system+='|libGL|libGLX|libGLdispatch|libEGL|libOpenGL|libgbm|libdrm|libglapi'
base_system+='|libX11|libX11-xcb|libxcb|libXau|libXdmcp|libXext|libXrender|libasound|libdbus-1'
base_system+='|libglib-2\.0|libgobject-2\.0|libgio-2\.0|libgmodule-2\.0|libffi|libpcre2-8'
base_system+='|libfontconfig|libfreetype|libexpat|libz'
base_system+='|liblzma|libzstd|liblz4|libbz2|libgcrypt|libgpg-error|libcap|libacl|libattr|libselinux'
base_system+='|libblkid|libmount|libuuid|libsystemd|libudev)\.so'

# Qt plug-ins of a window on an X desktop, and those the browser adds.
window_plugins() {
    ls "$qt_plugins"/platforms/libqxcb.so "$qt_plugins"/xcbglintegrations/*.so
}
browser_plugins() {
    window_plugins
    ls "$qt_plugins"/platforms/libqoffscreen.so "$qt_plugins"/imageformats/*.so \
       "$qt_plugins"/platforminputcontexts/*.so "$qt_plugins"/printsupport/*.so 2>/dev/null || true
}

# "soname path" of every library the given files load that is not part of the base system.
bundled_libraries() {
    { ldd "$@" | awk '$2 == "=>" && $3 ~ /^\// {print $1 " " $3}'
      # NSS loads its crypto modules by name from its own folder.
      if ldd "$@" | grep -q 'libnss3\.so'; then
          for m in libfreebl3 libfreeblpriv3 libnssckbi libnssdbm3 libsoftokn3; do
              [ -e "$multiarch_libs/$m.so" ] && echo "$m.so $multiarch_libs/$m.so"
          done
      fi
    } | sort -u | grep -Ev "^($base_system)" || true
}

pack() { # folder archive
    tar -C "$1" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -cf - . | xz "${xz_options[@]}" > "$2.new"
    mv "$2.new" "$2"
    rm -rf "$1"
}

# Copies the libraries and plug-ins into $1, with a qt.conf that points Qt at them.
stage_runtime() { # folder plugin-lister binaries...
    local stage=$1 lister=$2
    shift 2
    rm -rf "$stage" && mkdir -p "$stage"/{lib,plugins,translations}
    while read -r soname path; do
        cp -L "$path" "$stage/lib/$soname"
    done < <(bundled_libraries "$@" $($lister))
    while read -r plugin; do
        local group
        group=$(basename "$(dirname "$plugin")")
        mkdir -p "$stage/plugins/$group"
        cp -L "$plugin" "$stage/plugins/$group/"
    done < <($lister)
    cp -L "$qt_translations"/qt_zh_CN.qm "$qt_translations"/qtbase_zh_CN.qm "$stage/translations/"
    mkdir -p "$stage/fonts"
    cp -L "$cjk_font" "$stage/fonts/"
    cp -L "$cjk_font_licence" "$stage/fonts/wqy-microhei.copyright"
    cp -L /usr/share/common-licenses/Apache-2.0 "$stage/fonts/Apache-2.0"
    printf '[Paths]\nPrefix = .\nLibraries = lib\nLibraryExecutables = libexec\nPlugins = plugins\nData = .\nTranslations = translations\n' \
        > "$stage/qt.conf"
}

build_browser_runtime() {
    local stage=$work/runtime
    stage_runtime "$stage" browser_plugins "$pelvane" "${modules[@]}" "$rodimel" "$qt_libexec/QtWebEngineProcess"
    mkdir -p "$stage"/{libexec,resources}
    cp -L "$qt_libexec/QtWebEngineProcess" "$stage/libexec/"
    patchelf --force-rpath --set-rpath '$ORIGIN/../lib' "$stage/libexec/QtWebEngineProcess"
    sed 's/^Prefix = \./Prefix = ../' "$stage/qt.conf" > "$stage/libexec/qt.conf"
    cp -L "$qt_data"/resources/* "$stage/resources/"
    cp -rL "$qt_translations/qtwebengine_locales" "$stage/translations/"
    pack "$stage" "$work/runtime.tar.xz"
}

build_window_runtime() {
    stage_runtime "$work/window-runtime" window_plugins "$window"
    pack "$work/window-runtime" "$work/window-runtime.tar.xz"
}

# Copies a program, without its debugging data, to run on the libraries beside it.
stage_program() { # program folder
    strip --strip-all -o "$2/$(basename "$1")" "$1"
    patchelf --force-rpath --set-rpath '$ORIGIN/lib' "$2/$(basename "$1")"
}

build_programs() {
    local stage=$work/programs
    rm -rf "$stage" && mkdir -p "$stage"/{dat,res,tools}
    stage_program "$pelvane" "$stage"
    for module in "${modules[@]}"; do
        stage_program "$module" "$stage"
    done
    stage_program "$rodimel" "$stage"
    stage_program "$(command -v bwrap)" "$stage"
    # Always a fresh data file from the template, never one a browser has used.
    sqlite3 -bail "$stage/dat/data.dat" < "$schema"
    cp "$sound" "$stage/res/finished.wav"
    pack "$stage" "$work/programs.tar.xz"
}

build_window() {
    rm -rf "$work/window" && mkdir -p "$work/window"
    stage_program "$window" "$work/window"
    pack "$work/window" "$work/window.tar.xz"
}

# Makes $2 again only when the files it is made from (named by $3...) change.
cached() { # builder archive inputs...
    local builder=$1 archive=$2
    shift 2
    local manifest
    manifest=$( { bundled_libraries "$@"; printf '%s\n' "$@"; cat "$0"
                  ls -l --time-style=+%s "$qt_data/resources" "$qt_translations/qtwebengine_locales"
                } | sha256sum | cut -d' ' -f1)
    if [ ! -f "$archive" ] || [ "$(cat "$archive.manifest" 2>/dev/null)" != "$manifest" ]; then
        "$builder"
        echo "$manifest" > "$archive.manifest"
    fi
}

mkdir -p "$work"
cached build_browser_runtime "$work/runtime.tar.xz" "$pelvane" "${modules[@]}" "$rodimel" \
    "$qt_libexec/QtWebEngineProcess" $(browser_plugins)
cached build_window_runtime "$work/window-runtime.tar.xz" "$window" $(window_plugins)
build_programs
build_window

cat "$work/window-runtime.tar.xz" "$work/window.tar.xz" > "$work/setup.tar.xz"
cat "$work/runtime.tar.xz" "$work/programs.tar.xz" > "$work/payload.tar.xz"
size=$(stat -c %s "$work/payload.tar.xz")
digest=$(sha256sum "$work/payload.tar.xz" | cut -d' ' -f1)
# The tar streams' size: what the unpacked tree needs on disk, give or take the blocks' slack.
unpacked=$(xz --robot --list "$work/payload.tar.xz" | awk '$1 == "totals" {print $5}')
strip --strip-all -o "$work/launcher" "$launcher"
{ cat "$work/launcher"
  printf '%-63s\n' "KESTAVA-SETUP $(stat -c %s "$work/setup.tar.xz")"
  cat "$work/setup.tar.xz" "$work/payload.tar.xz"
  printf '%-127s\n' "KESTAVA-PAYLOAD $size $digest $unpacked"
} > "$output.new"
chmod 755 "$output.new"
mv "$output.new" "$output"
rm -f "$work"/{setup,payload,programs,window}.tar.xz "$work/launcher"
