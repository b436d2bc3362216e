# shellcheck shell=bash
# Throwaway test peers for ./test: a PostgreSQL cluster and a CUPS daemon.
# Everything lives under one temporary folder that velmora_stop_peers stops
# and removes. (The SMTP peer is started by the mail tests themselves:
# tests/support/SmtpPeer.) Sourced; expects bash.

VELMORA_PEER_DIR=""
VELMORA_PG_BIN=""
VELMORA_PG_DATA=""
VELMORA_PG_PID=""

# Runs a command as the postgres user when we are root (initdb refuses root).
velmora_as_postgres() {
  if (( EUID == 0 )); then
    (cd / && runuser -u postgres -- "$@")
  else
    "$@"
  fi
}

# Prints the folder holding initdb, pg_ctl and postgres.
velmora_find_pg_bin() {
  local dir candidates=(/usr/lib/postgresql/15/bin)
  if command -v initdb >/dev/null; then
    candidates+=("$(dirname "$(readlink -f "$(command -v initdb)")")")
  fi
  mapfile -t -O "${#candidates[@]}" candidates < <(printf '%s\n' /usr/lib/postgresql/*/bin | sort -Vr)
  for dir in "${candidates[@]}"; do
    if [[ -x $dir/initdb && -x $dir/pg_ctl && -x $dir/postgres ]]; then
      printf '%s\n' "$dir"
      return 0
    fi
  done
  echo "PostgreSQL server binaries (initdb, pg_ctl, postgres) not found" >&2
  return 1
}

# Prints a TCP port on 127.0.0.1 that nothing listens on right now.
velmora_free_port() {
  if command -v python3 >/dev/null; then
    python3 -c 'import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1])
s.close()'
    return
  fi
  local port
  while :; do
    port=$(( 20000 + RANDOM % 30000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      printf '%s\n' "$port"
      return
    fi
  done
}

# Creates the temporary folder that holds every peer.
velmora_peer_dir() {
  if [[ -z $VELMORA_PEER_DIR ]]; then
    # /tmp rather than $TMPDIR: the postgres user must reach it.
    VELMORA_PEER_DIR=$(mktemp -d /tmp/velmora-test.XXXXXX)
    chmod 755 "$VELMORA_PEER_DIR"
  fi
}

# Starts a PostgreSQL cluster on a free port of 127.0.0.1 with trust
# authentication there, creates database velmora_test and exports
# VELMORA_TEST_PG and VELMORA_REQUIRE_PG.
velmora_start_postgres() {
  velmora_peer_dir
  VELMORA_PG_BIN=$(velmora_find_pg_bin)
  local root=$VELMORA_PEER_DIR/pg
  VELMORA_PG_DATA=$root/data
  mkdir -p "$root/run"
  if (( EUID == 0 )); then chown -R postgres: "$root"; fi
  chmod 700 "$root/run"

  velmora_as_postgres "$VELMORA_PG_BIN/initdb" -D "$VELMORA_PG_DATA" -U postgres \
      -E UTF8 --locale=C.UTF-8 -A trust --no-sync >"$root/initdb.log" 2>&1 || {
    cat "$root/initdb.log" >&2
    return 1
  }
  # TCP only on 127.0.0.1; the socket sits in a folder only postgres can enter.
  # shellcheck disable=SC2016
  velmora_as_postgres sh -c 'cat >"$1"' sh "$VELMORA_PG_DATA/pg_hba.conf" <<'EOF'
local all all trust
host  all all 127.0.0.1/32 trust
EOF

  local port
  for _ in 1 2 3 4 5; do
    port=$(velmora_free_port)
    if velmora_as_postgres "$VELMORA_PG_BIN/pg_ctl" -D "$VELMORA_PG_DATA" -l "$root/server.log" \
        -w -t 60 -s start -o "-c listen_addresses=127.0.0.1 -p $port \
        -c unix_socket_directories=$root/run -c fsync=off -c synchronous_commit=off \
        -c full_page_writes=off -c max_connections=200"; then
      break
    fi
    port=""
  done
  if [[ -z $port ]]; then
    echo "PostgreSQL did not start; its log:" >&2
    tail -n 30 "$root/server.log" >&2 || true
    return 1
  fi
  VELMORA_PG_PID=$(head -n 1 "$VELMORA_PG_DATA/postmaster.pid")

  velmora_as_postgres "$VELMORA_PG_BIN/createdb" -h 127.0.0.1 -p "$port" -U postgres velmora_test
  export VELMORA_TEST_PG="postgresql://postgres@127.0.0.1:$port/velmora_test"
  export VELMORA_REQUIRE_PG=1
  echo "PostgreSQL test server: $VELMORA_TEST_PG"
}

velmora_stop_postgres() {
  [[ -n $VELMORA_PG_DATA && -d $VELMORA_PG_DATA ]] || return 0
  if [[ -n $VELMORA_PG_PID ]] && kill -0 "$VELMORA_PG_PID" 2>/dev/null; then
    velmora_as_postgres "$VELMORA_PG_BIN/pg_ctl" -D "$VELMORA_PG_DATA" -m immediate -w -s stop \
        >/dev/null 2>&1 || kill -9 "$VELMORA_PG_PID" 2>/dev/null || true
  fi
  VELMORA_PG_PID=""
}

# --- CUPS daemon with PDF queues ---------------------------------------------
# A private cupsd that runs unprivileged: as the user running ./test, or as lp
# when that is root. Its configuration, spool, state, logs and programs live
# under $VELMORA_PEER_DIR/cups: its ServerBin holds links to the system's
# filters and helpers and a backend of its own (scripts/velmora-pdf-backend).
# It listens on a free port of 127.0.0.1 and on its own socket; the system's
# printers and /etc/cups are not touched. Queues:
#   velmora-pdf     backend velmora-pdf: each job's PDF, as it was sent, lands
#                   as job_<id>-<title>.pdf in $VELMORA_TEST_CUPS_PDF_DIR; the
#                   server's default printer
#   velmora-tray    file device ($VELMORA_TEST_CUPS_TRAY_FILE, overwritten by
#                   every job) with paper sources Auto, Upper, Lower, Manual and
#                   Envelope
#   velmora-closed  rejects jobs, and its policy refuses pausing and resuming
# The user running ./test administers the server (the socket knows it by its
# peer credentials, and its group is the SystemGroup), so tests may add queues
# and pause them. Exports CUPS_SERVER (the socket) and the two paths.
VELMORA_CUPS_PID=""

velmora_start_cups() {
  velmora_peer_dir
  local prog
  for prog in /usr/sbin/cupsd /usr/lib/cups/daemon/cups-exec /usr/lib/cups/filter/pstops; do
    if [[ ! -e $prog ]]; then
      echo "CUPS test server: $prog not found (packages cups and cups-filters)" >&2
      return 1
    fi
  done

  # Who runs the daemon, and whose group administers it.
  local run_as=() admin_group
  if (( EUID == 0 )); then
    run_as=(setpriv --reuid=lp --regid=lp --init-groups --)
    admin_group=$(id -gn root)
  else
    admin_group=$(id -gn)
  fi

  local c=$VELMORA_PEER_DIR/cups
  mkdir -p "$c/etc" "$c/bin/backend" "$c/spool/tmp" "$c/cache" "$c/state" "$c/log" "$c/pdf"
  local d
  for d in cgi-bin daemon driver filter monitor notifier; do
    ln -s "/usr/lib/cups/$d" "$c/bin/$d"
  done
  install -m 755 scripts/velmora-pdf-backend "$c/bin/backend/velmora-pdf"
  local sock=$c/state/cups.sock
  local port
  port=$(velmora_free_port)

  cat >"$c/etc/cups-files.conf" <<CONF
ServerRoot $c/etc
ServerBin $c/bin
RequestRoot $c/spool
TempDir $c/spool/tmp
CacheDir $c/cache
StateDir $c/state
Printcap $c/state/printcap
ErrorLog $c/log/error_log
AccessLog $c/log/access_log
PageLog $c/log/page_log
User lp
Group lp
SystemGroup $admin_group
PeerCred on
FileDevice Yes
CONF
  # Pausing and the other queue operations need @SYSTEM; the policy "locked"
  # refuses pausing and resuming to everyone.
  cat >"$c/etc/cupsd.conf" <<CONF
LogLevel info
Listen 127.0.0.1:$port
Listen $sock
Browsing No
BrowseLocalProtocols none
WebInterface No
DefaultAuthType Basic
MaxJobs 0
PreserveJobHistory Yes
<Location />
  Order allow,deny
  Allow localhost
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues none
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs Set-Job-Attributes Create-Job-Subscription Renew-Subscription Cancel-Subscription Get-Notifications Reprocess-Job Cancel-Current-Job Suspend-Current-Job Resume-Job Cancel-My-Jobs Close-Job CUPS-Move-Job CUPS-Get-Document Cancel-Job CUPS-Authenticate-Job>
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Add-Modify-Class CUPS-Delete-Class CUPS-Set-Default CUPS-Get-Devices Pause-Printer Resume-Printer Enable-Printer Disable-Printer Pause-Printer-After-Current-Job Hold-New-Jobs Release-Held-New-Jobs Deactivate-Printer Activate-Printer Restart-Printer Shutdown-Printer Startup-Printer Promote-Job Schedule-Job-After Cancel-Jobs CUPS-Accept-Jobs CUPS-Reject-Jobs>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
<Policy locked>
  JobPrivateAccess default
  JobPrivateValues none
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit Pause-Printer Resume-Printer>
    AuthType Default
    Require user velmora-nobody
    Order deny,allow
  </Limit>
  <Limit CUPS-Add-Modify-Printer CUPS-Delete-Printer CUPS-Accept-Jobs CUPS-Reject-Jobs Enable-Printer Disable-Printer Cancel-Jobs>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF
  # The PDF queue hands PDF to its backend unchanged (filter "-").
  velmora_write_ppd "$c/pdf.ppd" VELPDF "Velmora Test PDF Printer" '*cupsFilter: "application/pdf 0 -"'
  # A PostScript printer with five paper sources for the tray queue.
  velmora_write_ppd "$c/tray.ppd" VELTRAY "Velmora Test Tray Printer" '*OpenUI *InputSlot/Paper Source: PickOne
*OrderDependency: 20 AnySetup *InputSlot
*DefaultInputSlot: Auto
*InputSlot Auto/Automatic: ""
*InputSlot Upper/Upper Tray: ""
*InputSlot Lower/Lower Tray: ""
*InputSlot Manual/Manual Feed: ""
*InputSlot Envelope/Envelope Feeder: ""
*CloseUI: *InputSlot'

  # -h: the links into /usr/lib/cups keep their targets as they are.
  if (( EUID == 0 )); then chown -R -h lp:lp "$c"; fi
  # setpriv execs cupsd, so $! is cupsd.
  (cd / && exec "${run_as[@]}" /usr/sbin/cupsd -f -c "$c/etc/cupsd.conf" -s "$c/etc/cups-files.conf") \
      </dev/null >"$c/log/cupsd.out" 2>&1 &
  VELMORA_CUPS_PID=$!
  local i
  for (( i = 0; i < 300; i++ )); do
    [[ -S $sock ]] && CUPS_SERVER=$sock lpstat -r >/dev/null 2>&1 && break
    if ! kill -0 "$VELMORA_CUPS_PID" 2>/dev/null; then break; fi
    sleep 0.1
  done
  if ! CUPS_SERVER=$sock lpstat -r >/dev/null 2>&1; then
    echo "CUPS test server did not start; its output and log:" >&2
    cat "$c/log/cupsd.out" >&2 || true
    tail -n 30 "$c/log/error_log" >&2 || true
    return 1
  fi

  # lpadmin warns on every use of a PPD ("drivers are deprecated"); only that line is dropped.
  velmora_cups_admin() {
    CUPS_SERVER=$sock "$@" 2> >(grep -v 'Printer drivers are deprecated' >&2)
  }
  velmora_cups_admin lpadmin -p velmora-pdf -E -v "velmora-pdf:$c/pdf" -P "$c/pdf.ppd" -D "Velmora PDF"
  velmora_cups_admin lpadmin -p velmora-tray -E -v "file://$c/tray.out" -P "$c/tray.ppd" -D "Velmora Tray"
  velmora_cups_admin lpadmin -p velmora-closed -E -v file:///dev/null -P "$c/tray.ppd" -D "Velmora Closed"
  velmora_cups_admin cupsreject -r "Closed for the test" velmora-closed
  velmora_cups_admin lpadmin -p velmora-closed -o printer-op-policy=locked
  velmora_cups_admin lpadmin -d velmora-pdf

  export CUPS_SERVER=$sock
  export VELMORA_TEST_CUPS_PDF_DIR=$c/pdf
  export VELMORA_TEST_CUPS_TRAY_FILE=$c/tray.out
  echo "CUPS test server: $CUPS_SERVER (and 127.0.0.1:$port)"
}

# Writes the PPD of a Letter/A4 PostScript printer: file, PC file name, model
# name, and the lines that make it what it is.
velmora_write_ppd() {
  cat >"$1" <<PPD
*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "$2.PPD"
*Manufacturer: "Velmora"
*Product: "($3)"
*ModelName: "$3"
*ShortNickName: "$3"
*NickName: "$3"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*Throughput: "1"
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: Letter
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: Letter
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: Letter
*ImageableArea Letter/US Letter: "18 18 594 774"
*ImageableArea A4/A4: "18 18 577 824"
*DefaultPaperDimension: Letter
*PaperDimension Letter/US Letter: "612 792"
*PaperDimension A4/A4: "595 842"
$4
*DefaultFont: Courier
*Font Courier: Standard "(002.004S)" Standard ROM
PPD
}

velmora_stop_cups() {
  [[ -n $VELMORA_CUPS_PID ]] || return 0
  if kill -0 "$VELMORA_CUPS_PID" 2>/dev/null; then
    kill -TERM "$VELMORA_CUPS_PID" 2>/dev/null || true
    local i
    for (( i = 0; i < 50; i++ )); do
      kill -0 "$VELMORA_CUPS_PID" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$VELMORA_CUPS_PID" 2>/dev/null || true
  fi
  wait "$VELMORA_CUPS_PID" 2>/dev/null || true
  VELMORA_CUPS_PID=""
}

velmora_start_peers() {
  velmora_start_postgres
  velmora_start_cups
}

# Stops every peer and removes the temporary folder; safe to call twice and
# after a partial start.
velmora_stop_peers() {
  velmora_stop_cups || true
  velmora_stop_postgres || true
  if [[ -n $VELMORA_PEER_DIR ]]; then
    rm -rf -- "$VELMORA_PEER_DIR"
    VELMORA_PEER_DIR=""
  fi
}
