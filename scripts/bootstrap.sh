#!/bin/sh
# Installs every Debian package the build, the tests, the benchmarks and the
# demo need. Idempotent: packages already present are left alone.
set -eu
PKGS="
build-essential cmake ccache pkg-config git
libgtest-dev libgmock-dev googletest libbenchmark-dev
qt6-base-dev libgl-dev xvfb xauth x11-utils libqscintilla2-qt6-dev fonts-liberation2 fonts-wqy-zenhei
unixodbc unixodbc-dev tdsodbc freetds-bin freetds-dev
libsqlite3-dev sqlite3
postgresql mariadb-server mariadb-client
libpcre2-dev nettle-dev
libpcre2-dev nettle-dev libssh-dev
openssh-server openssh-client
cron util-linux passwd
python3 python3-tds
libgsf-1-dev python3-xlrd libreoffice-calc-nogui
python3 python3-tds python3-html5lib libxml2-utils chromium
time
libzip-dev libexpat1-dev zlib1g-dev libzstd-dev zstd gzip
python3-openpyxl python3-xlrd libreoffice-calc-nogui
libxlsxwriter-dev python3-xlsxwriter
"
missing=""
for p in $PKGS; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done
if [ -n "$missing" ]; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  # shellcheck disable=SC2086
  $SUDO apt-get install -y -q --no-install-recommends $missing
fi
# The FreeTDS ODBC driver must be registered under the name the program uses.
if ! odbcinst -q -d -n FreeTDS >/dev/null 2>&1; then
  drv=$(find /usr/lib -name libtdsodbc.so 2>/dev/null | head -n 1)
  if [ -n "$drv" ]; then
    tmp=$(mktemp)
    printf '[FreeTDS]\nDescription=FreeTDS ODBC driver\nDriver=%s\n' "$drv" >"$tmp"
    SUDO=""; if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    $SUDO odbcinst -i -d -f "$tmp" >/dev/null
    rm -f "$tmp"
  fi
fi

# The strictest TDS client, for the sample server's fidelity check. Optional:
# that test skips cleanly when the module is missing, so a machine without
# the npm registry still builds and tests.
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -f "$root/tests/sampleserver/tedious/package-lock.json" ] && [ ! -d "$root/tests/sampleserver/tedious/node_modules/tedious" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    SUDO=""; if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends nodejs npm >/dev/null 2>&1 || true
  fi
  if command -v npm >/dev/null 2>&1; then
    npm ci --prefix "$root/tests/sampleserver/tedious" --no-audit --no-fund >/dev/null 2>&1 ||
      echo "bootstrap: tedious could not be installed; its check will be skipped" >&2
  fi
fi
