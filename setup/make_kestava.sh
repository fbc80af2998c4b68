#!/usr/bin/env bash
# Makes the setup program: the Kestava executable with the installation tree appended as one
# tar.xz payload and a trailer that names the payload's size and SHA-256.
#
#   make_kestava.sh KESTAVA_PROGRAM PELVANE1 RODIMEL SCHEMA_SQL FINISHED_WAV WORK_DIR OUTPUT
#
# The payload is two xz streams of two tar archives, one after the other (a valid tar.xz):
# the engine runtime, which changes only with the system's packages and is kept in WORK_DIR
# between builds, and the programs and data, made fresh every time.
set -euo pipefail

kestava=$1 pelvane=$2 rodimel=$3 schema=$4 sound=$5 work=$6 output=$7
qt_libexec=$(qmake -query QT_INSTALL_LIBEXECS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt5/libexec)
qt_plugins=$(qmake -query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt5/plugins)
qt_data=$(qmake -query QT_INSTALL_DATA 2>/dev/null || echo /usr/share/qt5)
qt_translations=$(qmake -query QT_INSTALL_TRANSLATIONS 2>/dev/null || echo /usr/share/qt5/translations)
xz_options=(-T0 -1)

# Libraries every Debian 12 desktop has and that must come from the machine itself:
# - the C and C++ runtime, bound to the system's loader;
# - the OpenGL/EGL/DRM stack, bound to the machine's graphics driver;
# - the X11 core client libraries and the ALSA, D-Bus and GLib/GIO libraries, which talk to
#   the desktop's own servers and load the system's own modules and configuration;
# - fontconfig and FreeType, which read the system's font configuration;
# - the compression, crypto and util-linux libraries that systemd, dpkg and apt need.
base_system='^(linux-vdso|ld-linux-x86-64|libc|libm|libdl|libpthread|librt|libresolv|libutil|libmvec|libanl'
base_system+='|libstdc\+\+|libgcc_s'
base_system+='|libGL|libGLX|libGLdispatch|libEGL|libOpenGL|libgbm|libdrm|libglapi'
base_system+='|libX11|libX11-xcb|libxcb|libXau|libXdmcp|libXext|libXrender|libasound|libdbus-1'
base_system+='|libglib-2\.0|libgobject-2\.0|libgio-2\.0|libgmodule-2\.0|libffi|libpcre2-8'
base_system+='|libfontconfig|libfreetype|libexpat|libz'
base_system+='|liblzma|libzstd|liblz4|libbz2|libgcrypt|libgpg-error|libcap|libselinux|libblkid|libmount'
base_system+='|libuuid|libsystemd|libudev)\.so'

runtime_files() {
    echo "$qt_libexec/QtWebEngineProcess"
    for group in platforms/libqxcb.so platforms/libqoffscreen.so 'xcbglintegrations/*.so' \
                 'imageformats/*.so' 'platforminputcontexts/*.so' 'printsupport/*.so'; do
        ls $qt_plugins/$group 2>/dev/null || true
    done
}

# Every library the programs and the runtime load that is not part of the base system.
bundled_libraries() {
    { ldd "$pelvane" "$rodimel" $(runtime_files) | awk '$2 == "=>" && $3 ~ /^\// {print $1 " " $3}'
      # NSS loads its crypto modules by name from its own folder.
      ldd "$pelvane" | grep -q 'libnss3\.so' &&
          for m in libfreebl3 libfreeblpriv3 libnssckbi libnssdbm3 libsoftokn3; do
              [ -e "/usr/lib/x86_64-linux-gnu/$m.so" ] && echo "$m.so /usr/lib/x86_64-linux-gnu/$m.so"
          done
    } | sort -u | grep -Ev "^($base_system)" || true
}

build_runtime() {
    local stage=$work/runtime
    rm -rf "$stage" && mkdir -p "$stage"/{lib,libexec,plugins,resources,translations}
    while read -r soname path; do
        cp -L "$path" "$stage/lib/$soname"
    done < <(bundled_libraries)
    cp -L "$qt_libexec/QtWebEngineProcess" "$stage/libexec/"
    patchelf --force-rpath --set-rpath '$ORIGIN/../lib' "$stage/libexec/QtWebEngineProcess"
    while read -r plugin; do
        local group
        group=$(basename "$(dirname "$plugin")")
        mkdir -p "$stage/plugins/$group"
        cp -L "$plugin" "$stage/plugins/$group/"
    done < <(runtime_files | grep -v QtWebEngineProcess)
    cp -L "$qt_data"/resources/* "$stage/resources/"
    cp -rL "$qt_translations/qtwebengine_locales" "$stage/translations/"
    cp -L "$qt_translations"/qt_zh_CN.qm "$qt_translations"/qtbase_zh_CN.qm "$stage/translations/"
    # Qt finds its plug-ins, data and helper process beside the program, not under /usr.
    printf '[Paths]\nPrefix = .\nLibraries = lib\nLibraryExecutables = libexec\nPlugins = plugins\nData = .\nTranslations = translations\n' \
        > "$stage/qt.conf"
    printf '[Paths]\nPrefix = ..\nLibraries = lib\nLibraryExecutables = libexec\nPlugins = plugins\nData = .\nTranslations = translations\n' \
        > "$stage/libexec/qt.conf"
    tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -cf - . |
        xz "${xz_options[@]}" > "$work/runtime.tar.xz.new"
    mv "$work/runtime.tar.xz.new" "$work/runtime.tar.xz"
    rm -rf "$stage"
}

build_programs() {
    local stage=$work/programs
    rm -rf "$stage" && mkdir -p "$stage"/{dat,res,tools}
    for program in "$pelvane" "$rodimel"; do
        strip --strip-all -o "$stage/$(basename "$program")" "$program"
        patchelf --force-rpath --set-rpath '$ORIGIN/lib' "$stage/$(basename "$program")"
    done
    # Always a fresh data file from the template, never one a browser has used.
    sqlite3 -bail "$stage/dat/data.dat" < "$schema"
    cp "$sound" "$stage/res/finished.wav"
    tar -C "$stage" --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -cf - . |
        xz "${xz_options[@]}" > "$work/programs.tar.xz"
    rm -rf "$stage"
}

mkdir -p "$work"
# The runtime is made again only when the set of files it is made from changes.
manifest=$( { bundled_libraries; runtime_files; ls -l --time-style=+%s "$qt_data/resources" \
              "$qt_translations/qtwebengine_locales"; cat "$0"; } | sha256sum | cut -d' ' -f1)
if [ ! -f "$work/runtime.tar.xz" ] || [ "$(cat "$work/runtime.manifest" 2>/dev/null)" != "$manifest" ]; then
    build_runtime
    echo "$manifest" > "$work/runtime.manifest"
fi
build_programs

cat "$work/runtime.tar.xz" "$work/programs.tar.xz" > "$work/payload.tar.xz"
size=$(stat -c %s "$work/payload.tar.xz")
digest=$(sha256sum "$work/payload.tar.xz" | cut -d' ' -f1)
{ cat "$kestava" "$work/payload.tar.xz"
  printf '%-127s\n' "KESTAVA-PAYLOAD $size $digest"
} > "$output.new"
chmod 755 "$output.new"
mv "$output.new" "$output"
rm -f "$work/payload.tar.xz" "$work/programs.tar.xz"
