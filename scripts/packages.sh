# shellcheck shell=bash disable=SC2034
# Debian 12 packages for building, running and testing Velmora.
# Sourced by ./run and ./test; defines the lists and velmora_install_packages.

# Build the program and run it.
VELMORA_RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6svg6 libgl-dev
  qpdf libqpdf-dev libcurl4-openssl-dev libxlsxwriter-dev zlib1g-dev libcups2-dev cups
  openssl libssl-dev adwaita-icon-theme fonts-dejavu-core
  libpq-dev libsqlite3-dev libicu-dev
)

# Extra for the tests, the benchmarks and the test peers.
VELMORA_TEST_PACKAGES=(
  "${VELMORA_RUN_PACKAGES[@]}"
  libbenchmark-dev postgresql python3-aiosmtpd
  poppler-utils xvfb xauth sqlite3 unzip lld
)

# Prints the packages of the arguments that are not installed, one a line.
velmora_missing_packages() {
  local p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [[ $status == installed ]] || printf '%s\n' "$p"
  done
}

# Installs the packages of the arguments that are missing; does nothing (and
# runs no apt-get) when all are there.
velmora_install_packages() {
  local missing
  mapfile -t missing < <(velmora_missing_packages "$@")
  (( ${#missing[@]} )) || return 0

  local sudo=()
  if (( EUID != 0 )); then
    if command -v sudo >/dev/null; then
      sudo=(sudo)
    else
      echo "Missing Debian packages: ${missing[*]}" >&2
      echo "Install them as root: apt-get install ${missing[*]}" >&2
      return 1
    fi
  fi

  echo "Installing Debian packages: ${missing[*]}"
  local apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -o DPkg::Lock::Timeout=600)
  "${apt[@]}" update
  "${apt[@]}" install -y --no-install-recommends "${missing[@]}" </dev/null
}
