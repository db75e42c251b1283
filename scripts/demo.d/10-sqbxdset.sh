# The configuration program on the simulated terminal. With a display it stays
# open for you; headless it reads the settings, changes the switch type,
# saves, and shows what went over the line.
if have sqbxdset; then
  sqbxdset_title="교환기 및 부가 서비스 설정"
  "$bin/sqbxdset" >/dev/null 2>&1 & sqbxdset_pid=$!
  pids+=("$sqbxdset_pid")
  if ! "$bin/lumienv" wait "$sqbxdset_title" --timeout 20000 >/dev/null; then
    say "sqbxdset did not open its window"
  elif [ "$headless" = 0 ]; then
    say "sqbxdset is open on the simulated terminal"
  else
    "$bin/lumienv" set "$sqbxdset_title" 12320 1 >/dev/null          # the switch-type page
    checked_type=$("$bin/lumienv" controls "$sqbxdset_title" | awk -F'\t' '$1==2 && $3=="radio" && $5==1 {print $8; exit}')
    say "sqbxdset read the settings: switch type $checked_type"
    "$bin/lumienv" set "$sqbxdset_title" 2:1004 1 >/dev/null           # 하나로통신(TDX-100)
    say "Changed the switch type to 하나로통신(TDX-100) and pressed 저장"
    "$bin/lumienv" send "$sqbxdset_title" 1 --post >/dev/null
    wait "$sqbxdset_pid" || true
    say "What went over the line (>> to the terminal, << from it):"
    grep -E '^(>> AT|<< )' "$demo_transcript" | cut -c1-110 | sed 's/^/  /'
    say "Switch Type stored: $("$bin/lumienv" reg query 'HKCU\Software\Lumitra ISDN' 'Switch Type')"
    if "$top/scripts/screenshots-sqbxdset.sh" "$top/build" "$DEMO_SCREENSHOTS" >/dev/null 2>&1; then
      say "Screenshots of every page and dialog written to $DEMO_SCREENSHOTS/"
    fi
  fi
fi
