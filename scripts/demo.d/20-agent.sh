# The virtual modem driver stand-in, a two-channel dial-up connection over the
# terminal, the link agent and the call-waiting notifier. The call itself is
# played once every window is up (90-call.sh).
if have vmodemd && have qbxbacp; then
  "$bin/vmodemd" serve >/dev/null 2>&1 & pids+=($!)
  for _ in $(seq 100); do [ -e "$LUMITRA_ROOT/run/vmodemd.state" ] && break; sleep 0.05; done
  if have dialup; then
    "$bin/dialup" connect "Lumitra" "Lumitra QBX330DX ISDN Modem" 2 >/dev/null 2>&1 & pids+=($!)
    "$bin/lumienv" wait "Lumitra에 연결됨" --timeout 10000 >/dev/null
  fi
  "$bin/qbxbacp" & pids+=($!)
  if have sqbxview; then
    "$bin/sqbxview" >/dev/null 2>&1 & pids+=($!)
    "$bin/lumienv" wait "LumitraCallWaiting" --timeout 10000 >/dev/null || true
  fi
  say "Driver stand-in, dial-up connection \"Lumitra\" (2 channels), link agent and call-waiting notifier running"
fi
