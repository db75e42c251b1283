# The firmware upgrade program on the simulated terminal. A small image of a
# newer version is put beside wload30d (installed as C:\SQBXISDN\WLOAD30D.EXE),
# the upgrade is run through the dialog (password, confirmation answered
# through the published box), and the terminal's version is shown before and
# after its power cycle. Then an FTP update runs against a local FTP server
# (pyftpdlib on 127.0.0.1, a free port) and its log is printed.
if have wload30d && [ -x /usr/bin/python3 ]; then
  wload_title="Lumitra Firmware Upgrade"
  wload_dir="$LUMITRA_ROOT/drive_c/SQBXISDN"
  mkdir -p "$wload_dir"
  cp "$bin/wload30d" "$wload_dir/WLOAD30D.EXE"
  [ -n "${demo_control:-}" ] || read -r demo_control <&"${TERMSIM[0]}"
  termsim_ctl() { "$bin/termsim" ctl "$demo_control" "$@"; }

  # An image of NUMBER blocks of 1027 bytes, byte 0 the block's sequence
  # number, ending in the version bytes (minor, major).
  wload_image() {
    /usr/bin/python3 - "$1" "$2" "$3" "$4" <<'PY'
import sys
path, blocks, minor, major = sys.argv[1], int(sys.argv[2]), int(sys.argv[3], 16), int(sys.argv[4], 16)
data = bytearray()
for n in range(blocks):
    block = bytearray((i * 31 + n * 7) & 0xFF for i in range(1027))
    block[0] = n % 256
    data += block
data[-2], data[-1] = minor, major
open(path, "wb").write(data)
PY
  }
  # The log list of the dialog, line by line.
  wload_log() {
    local row=0
    while "$bin/lumienv" set "$wload_title" 1001 "$row" >/dev/null 2>&1; do
      printf '  %s\n' "$("$bin/lumienv" text "$wload_title" 1001)"
      row=$((row + 1))
    done
  }

  wload_image "$wload_dir/DAT320D.BIN" 256 63 02
  say "wload30d: image DAT320D.BIN version 2.63 (256 blocks) beside the program"
  say "Terminal firmware before: $(termsim_ctl get firmware)"
  "$wload_dir/WLOAD30D.EXE" >"$LUMITRA_ROOT/wload30d.log" 2>&1 & wload_pid=$!
  pids+=("$wload_pid")
  if "$bin/lumienv" wait "$wload_title" --timeout 20000 >/dev/null; then
    sleep 1  # the detection's questions to the terminal
    "$bin/lumienv" set "$wload_title" 1004 quillfen >/dev/null
    "$bin/lumienv" send "$wload_title" 1002 --post >/dev/null
    "$bin/lumienv" wait wload30d --timeout 10000 >/dev/null
    say "Confirmation: $("$bin/lumienv" text wload30d 65535 | head -1) ... answered 예"
    "$bin/lumienv" send wload30d 6 >/dev/null
    for _ in $(seq 600); do [ "$(termsim_ctl get blocks)" = 256 ] && break; sleep 0.1; done
    "$bin/lumienv" wait "$wload_title" --timeout 20000 >/dev/null
    say "wload30d log:"
    wload_log
    wload_blocks=$(termsim_ctl get blocks)
    termsim_ctl power-cycle >/dev/null
    say "Terminal firmware after the power cycle: $(termsim_ctl get firmware) ($wload_blocks blocks loaded)"

    # The maker's server, here: firmware.ver lists 2.64 for the QBX320D.
    ftp_dir=$(mktemp -d "$LUMITRA_ROOT/ftp.XXXXXX")
    printf '2.62 \r\n2.64 \r\n2.62 \r\n2.62 \r\n2.62 \r\n' >"$ftp_dir/firmware.ver"
    wload_image "$ftp_dir/DAT320D.BIN" 256 64 02
    ftp_port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
    /usr/bin/python3 -m pyftpdlib -i 127.0.0.1 -p "$ftp_port" -u quillfen -P QRvix -d "$ftp_dir" \
      >"$LUMITRA_ROOT/ftp.log" 2>&1 & pids+=($!)
    for _ in $(seq 100); do (exec 3<>"/dev/tcp/127.0.0.1/$ftp_port") 2>/dev/null && break; sleep 0.05; done
    "$bin/lumienv" send "$wload_title" 2 >/dev/null
    wait "$wload_pid" 2>/dev/null || true
    LUMITRA_FTP_URL="ftp://127.0.0.1:$ftp_port" "$wload_dir/WLOAD30D.EXE" >"$LUMITRA_ROOT/wload30d-ftp.log" 2>&1 &
    wload_pid=$!
    pids+=("$wload_pid")
    "$bin/lumienv" wait "$wload_title" --timeout 20000 >/dev/null
    sleep 1
    say "FTP 다운로드 from ftp://127.0.0.1:$ftp_port (pyftpdlib):"
    "$bin/lumienv" windows | grep -qi 'qbxbacp' ||
      say "  (no link agent window: the program does not go to the server)"
    "$bin/lumienv" send "$wload_title" 1005 >/dev/null
    wload_log
    say "Fetched into C:\\SQBXISDN: $(cd "$wload_dir" && ls | grep -v WLOAD30D | tr '\n' ' ')"
    if [ "$headless" = 1 ]; then
      "$bin/lumienv" send "$wload_title" 2 >/dev/null
      wait "$wload_pid" 2>/dev/null || true
    fi
  else
    say "wload30d did not open its dialog"
  fi
fi
