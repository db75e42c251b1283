# The installer from the installation diskette (build/diskette/), with the
# Program Manager stand-in running: its windows are answered as a person
# would, then the group and the installed files are shown, and the firmware
# upgrade program is started through its group item (and through the panel's
# tool button when the panel is up).
setup_diskette="$top/build/diskette"
if have progman && [ -x "$setup_diskette/SETUP.EXE" ]; then
  setup_title="Lumitra ISDN 보조프로그램 설치"
  setup_group="Lumitra ISDN 보조프로그램"
  "$bin/progman" serve >"$LUMITRA_ROOT/progman.out" 2>&1 & pids+=($!)
  for _ in $(seq 200); do [ -d "$LUMITRA_ROOT/progman/applications" ] && break; sleep 0.05; done

  say "Installing from $setup_diskette (Program Manager stand-in serving \"PROGMAN\")."
  "$setup_diskette/SETUP.EXE" >"$LUMITRA_ROOT/setup.log" 2>&1 &
  setup_pid=$!
  # The directory dialog shares its caption with the logo window behind it;
  # it is the one with the picture button 1004.
  "$bin/lumienv" wait "$setup_title@1004" --timeout 20000 >/dev/null
  say "  directory dialog up; pressing 설치시작"
  "$bin/lumienv" send "$setup_title@1004" 1 --post >/dev/null
  # Every message box carries the program's name, SETUP.
  setup_last=""
  for _ in $(seq 1200); do
    kill -0 "$setup_pid" 2>/dev/null || break
    setup_text=$("$bin/lumienv" text SETUP 65535 2>/dev/null | head -n 1) || setup_text=""
    if [ -z "$setup_text" ] || [ "$setup_text" = "$setup_last" ]; then sleep 0.05; continue; fi
    setup_last=$setup_text
    case "$setup_text" in
      "파일이 없습니다."*)
        say "  box: $setup_text (showing $("$bin/lumienv" text "$setup_title" 1002 2>/dev/null)): 취소"
        "$bin/lumienv" send SETUP 2 --post >/dev/null 2>&1 || true ;;
      *"사용중입니다."*)
        say "  box: $setup_text: 확인"
        "$bin/lumienv" send SETUP 1 --post >/dev/null 2>&1 || true ;;
      *)
        say "  box: $setup_text (progress $("$bin/lumienv" text "$setup_title" 1000 2>/dev/null), status \"$("$bin/lumienv" text "$setup_title" 1005 2>/dev/null)\"): 확인"
        "$bin/lumienv" send SETUP 1 --post >/dev/null 2>&1 || true ;;
    esac
  done
  wait "$setup_pid" 2>/dev/null || true

  say "Program Manager's groups (progman list):"
  "$bin/progman" list | sed 's/^/  /'
  say "Files in C:\\SQBXISDN:"
  ls -l "$LUMITRA_ROOT/drive_c/SQBXISDN" 2>/dev/null | sed '1d; s/^/  /'

  if [ -x "$LUMITRA_ROOT/drive_c/SQBXISDN/WLOAD30D.EXE" ]; then
    say "Starting \"Lumitra Firmware Upgrade\" from its group item..."
    "$bin/progman" start "$setup_group" "Lumitra Firmware Upgrade" || true
    if "$bin/lumienv" wait "Lumitra Firmware Upgrade" --timeout 20000 >/dev/null 2>&1; then
      say "  its window \"Lumitra Firmware Upgrade\" is up; closing it"
      "$bin/lumienv" close "Lumitra Firmware Upgrade" >/dev/null 2>&1 || true
      for _ in $(seq 200); do "$bin/lumienv" text "Lumitra Firmware Upgrade" 1 >/dev/null 2>&1 || break; sleep 0.05; done
      if "$bin/lumienv" controls "Lumitra 관리자" >/dev/null 2>&1; then
        say "Starting it again from the panel's tool button (1040)..."
        "$bin/lumienv" send "Lumitra 관리자" 1040 --post >/dev/null 2>&1 || true
        if "$bin/lumienv" wait "Lumitra Firmware Upgrade" --timeout 20000 >/dev/null 2>&1; then
          say "  up again; closing it"
          "$bin/lumienv" close "Lumitra Firmware Upgrade" >/dev/null 2>&1 || true
        fi
      fi
    else
      say "  it did not show a window"
    fi
  fi
fi
