# The front-panel manager beside the simulator: the driver stand-in and the
# link agent (started here unless an earlier part did), then the panel, which
# checks the terminal on COM2 and registers with the driver. A call played
# from the driver moves its lamps; headless, the lamp states are printed as
# they change, read from the panel's published window.
if have vmodemd && have qbxbacp && have fpanel; then
  fpanel_agent=0
  if "$bin/vmodemd" status >/dev/null 2>&1; then
    # An earlier part runs the driver and, most likely, the agent: give the
    # agent a moment to register before starting one.
    for _ in $(seq 60); do
      if "$bin/vmodemd" status 2>/dev/null | grep -q '^agent '; then fpanel_agent=1; break; fi
      sleep 0.05
    done
  else
    "$bin/vmodemd" serve >/dev/null 2>&1 & pids+=($!)
    for _ in $(seq 200); do "$bin/vmodemd" status >/dev/null 2>&1 && break; sleep 0.05; done
  fi
  if [ "$fpanel_agent" = 0 ]; then
    "$bin/qbxbacp" & pids+=($!)
  fi
  "$bin/fpanel" >"$LUMITRA_ROOT/fpanel.log" 2>&1 & pids+=($!)
  fpanel_up=0
  for _ in $(seq 300); do
    if "$bin/vmodemd" status 2>/dev/null | grep -q '^panel '; then fpanel_up=1; break; fi
    sleep 0.05
  done

  # The lit lamps of the panel's window: a lamp image that is shown is a
  # dark lamp (ids 1009 DCD, 1010 RX, 1011 TX, 1012 ERR, 1013 DSR, 1029 B1,
  # 1030 B2).
  fpanel_lamps() {
    "$bin/lumienv" controls "Lumitra 관리자" 2>/dev/null | awk -F'\t' '
      $6 == "0" { name[$2] = 1 }
      END {
        split("1009 DCD 1010 RX 1011 TX 1012 ERR 1013 DSR 1029 B1 1030 B2", pair, " ")
        for (i = 1; i < 14; i += 2) if (pair[i] in name) lit = lit " " pair[i + 1]
        print (lit == "" ? " (all dark)" : lit)
      }'
  }

  if [ "$fpanel_up" = 1 ]; then
    if [ "$headless" = 1 ]; then
      say "Front panel \"Lumitra 관리자\" up (no notification area: the panel stays in view)."
      say "Playing a call; the panel's lit lamps as they change:"
      "$bin/vmodemd" play call --pace 400 --count 2 >/dev/null 2>&1 &
      fpanel_play=$!
      fpanel_last=""
      for _ in $(seq 1200); do
        fpanel_now=$(fpanel_lamps)
        if [ "$fpanel_now" != "$fpanel_last" ]; then say "  lamps:$fpanel_now"; fpanel_last=$fpanel_now; fi
        kill -0 "$fpanel_play" 2>/dev/null || break
        sleep 0.02
      done
      wait "$fpanel_play" || true
      sleep 0.3
      fpanel_now=$(fpanel_lamps)
      [ "$fpanel_now" != "$fpanel_last" ] && say "  lamps:$fpanel_now"
      say "The call ended on the second channel: B1 went out, B2 holds DCD (the panel's lamp table)."
    else
      say "Front panel \"Lumitra 관리자\" up: double-click its tray icon (or pick \"Lumitra 관리자 보기\")"
      say "to see the lamps; a call is being played from the driver so they move."
      "$bin/vmodemd" play call --pace 700 --count 4 >/dev/null 2>&1 & pids+=($!)
    fi
  else
    say "The front panel did not come up; see $LUMITRA_ROOT/fpanel.log. Playing the call without it..."
    "$bin/vmodemd" play call --pace 300 >/dev/null 2>&1 || true
  fi
fi
