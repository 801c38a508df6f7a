#!/usr/bin/env bash
# Installs what is missing, builds, then starts Plenvo or runs every test.
#   ./setup.sh start     build and start Plenvo
#   ./setup.sh test      build and run every test through CTest
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL limit the parallel jobs
# (all processors by default); PLENVO_WERROR=ON makes every compiler warning
# an error (as CI builds).
set -euo pipefail
cd "$(dirname "$0")"

action=${1:-start}
case "$action" in
    start|test) ;;
    *) echo "usage: $0 start|test" >&2; exit 2 ;;
esac

packages=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-svg-dev libsqlite3-dev
          libgtest-dev libgmock-dev libbenchmark-dev fonts-liberation2 libical-dev qtkeychain-qt6-dev)
# Desktop notifications and alarm sounds.
packages+=(qt6-multimedia-dev)
# iCalendar import and export.
packages+=(libical-dev pkg-config)
# bench_icalimport reads the import's peak memory through /usr/bin/time and
# sets its time against calcurse.
packages+=(time calcurse)
if [ "$action" = test ]; then
    packages+=(poppler-utils)
    # Every test runs in a fixed time zone and locale, which must be
    # installed; CI runs the suite again in Asia/Kolkata and de_DE.UTF-8.
    packages+=(tzdata locales)
    # The calendar sync is tested against real Radicale and Xandikos servers.
    packages+=(radicale python3-bcrypt apache2-utils openssl xandikos)
    # The desktop files are checked with the desktop's own tools.
    packages+=(desktop-file-utils appstream shared-mime-info libglib2.0-bin)
    # The notification tests start a session bus of their own.
    packages+=(dbus)
    # CI checks the layout of the sources.
    packages+=(clang-format)
fi

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    if [ "$(id -u)" -eq 0 ]; then
        apt-get update
        DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
    else
        echo "Some packages are missing. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        echo "then run $0 $action again." >&2
        exit 1
    fi
fi

# The German locale of the second run of CI, generated once.
if [ "$action" = test ] && ! locale -a 2>/dev/null | grep -qix 'de_DE.utf-\?8'; then
    if [ "$(id -u)" -eq 0 ]; then
        sed -i 's/^# *\(de_DE.UTF-8 UTF-8\)/\1/' /etc/locale.gen
        grep -qx 'de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
        locale-gen
    else
        echo "The locale de_DE.UTF-8 is missing: enable it in /etc/locale.gen and run locale-gen as root." >&2
    fi
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLENVO_WERROR="${PLENVO_WERROR:-OFF}"
cmake --build build

if [ "$action" = start ]; then
    exec build/bin/plenvo
fi
cd build
# Each test has a timeout of its own; a test that fails is not run again.
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}"
