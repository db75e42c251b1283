# The driver footprint: a QBX320D driver installation is left on the PC, the
# installation checker reports on it, the driver remover removes it (its
# message boxes answered through their published windows: Yes to the restart
# question, which is recorded, never carried out), and the checker runs again.
if have qbxcheck && have drvpurge; then
  footprint_checker="Lumitra ISDN 설치 확인"
  footprint_remover="Lumitra ISDN 드라이버 제거"

  # Runs the checker with the installed models ticked, presses 실행 and prints
  # its report, one line of the list at a time.
  footprint_report() {
    "$bin/qbxcheck" >/dev/null 2>&1 & local checker=$!
    pids+=("$checker")
    if ! "$bin/lumienv" wait "$footprint_checker" --timeout 20000 >/dev/null; then
      say "  qbxcheck did not open its window"; return
    fi
    "$bin/lumienv" send "$footprint_checker" 1 >/dev/null
    local row=0
    while "$bin/lumienv" set "$footprint_checker" 1001 "$row" >/dev/null 2>&1; do
      "$bin/lumienv" text "$footprint_checker" 1001
      row=$((row + 1))
    done
    "$bin/lumienv" send "$footprint_checker" 2 >/dev/null
    wait "$checker" 2>/dev/null || true
  }

  "$bin/lumienv" install-dialup >/dev/null
  "$bin/lumienv" install-driver QBX320D --pnp >/dev/null
  say "Left a QBX320D driver installation and dial-up networking on the PC; qbxcheck reports:"
  footprint_before=$(footprint_report)
  printf '%s\n' "$footprint_before" | sed 's/^/  /'

  "$bin/drvpurge" >/dev/null 2>&1 & footprint_purge=$!
  pids+=("$footprint_purge")
  if "$bin/lumienv" wait "$footprint_remover" --timeout 20000 >/dev/null; then
    marked=$("$bin/lumienv" controls "$footprint_remover" | awk -F'\t' '$3 == "radio" && $5 == 1 {print $8}')
    say "drvpurge marks the installed driver and selects it: $marked; pressing 실  행"
    "$bin/lumienv" send "$footprint_remover" 1 --post >/dev/null
    # Each box the removal opens is read and answered like a person would:
    # Yes to the restart question, OK to anything else.
    for _ in $(seq 400); do
      kill -0 "$footprint_purge" 2>/dev/null || break
      if box_text=$("$bin/lumienv" text drvpurge 65535 2>/dev/null); then
        say "  drvpurge asks: $(printf '%s' "$box_text" | tr '\n' ' ')"
        "$bin/lumienv" send drvpurge 6 >/dev/null 2>&1 || "$bin/lumienv" send drvpurge 1 >/dev/null 2>&1 || true
      fi
      sleep 0.05
    done
    wait "$footprint_purge" 2>/dev/null || true
    say "  answered Yes: the restart request is recorded, never carried out:"
    sed 's/^/    /' "$LUMITRA_ROOT/restart-requests" 2>/dev/null || say "    (none)"
  else
    say "drvpurge did not open its window"
  fi

  say "qbxcheck, after the removal, with the QBX320D ticked by hand:"
  # Nothing is installed now, so the box is ticked through the window.
  "$bin/qbxcheck" >/dev/null 2>&1 & footprint_checker_pid=$!
  pids+=("$footprint_checker_pid")
  footprint_after=""
  if "$bin/lumienv" wait "$footprint_checker" --timeout 20000 >/dev/null; then
    "$bin/lumienv" set "$footprint_checker" 1002 1 >/dev/null
    "$bin/lumienv" send "$footprint_checker" 1 >/dev/null
    row=0
    while "$bin/lumienv" set "$footprint_checker" 1001 "$row" >/dev/null 2>&1; do
      footprint_after+=$("$bin/lumienv" text "$footprint_checker" 1001)$'\n'
      row=$((row + 1))
    done
    "$bin/lumienv" send "$footprint_checker" 2 >/dev/null
    wait "$footprint_checker_pid" 2>/dev/null || true
  fi
  printf '%s' "$footprint_after" | sed 's/^/  /'
  say "What changed (- before, + after):"
  diff <(printf '%s\n' "$footprint_before") <(printf '%s' "$footprint_after") | grep '^[<>]' |
    sed -e 's/^</  -/' -e 's/^>/  +/' || true
fi
if have qbxcheck && have drvpurge && [ "$headless" = 1 ]; then
  if "$top/scripts/screenshots-qbxcheck.sh" "$top/build" "$DEMO_SCREENSHOTS" >/dev/null 2>&1 &&
     "$top/scripts/screenshots-drvpurge.sh" "$top/build" "$DEMO_SCREENSHOTS" >/dev/null 2>&1; then
    say "Screenshots of the checker and the remover written to $DEMO_SCREENSHOTS/"
  fi
fi

# The terminal is still plugged in: Plug and Play finds it again, so the
# parts after this one find its keys.
if have qbxcheck && have drvpurge; then
  "$bin/lumienv" install-terminal QBX320D COM2 >/dev/null
fi
