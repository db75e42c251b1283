# A scripted call from the driver stand-in: the call comes up, data flows, the
# second channel is dropped for a waiting call and added back, the line hangs
# up. The agent passes each event on; the panel's lamps follow.
if have vmodemd && have qbxbacp; then
  say "Playing a call from the driver stand-in..."
  "$bin/vmodemd" play call --pace 300 >/dev/null
  say "Controls the driver received (the agent's and the panel's):"
  "$bin/vmodemd" log | sed 's/^/  /'
  if have dialup; then
    say "Channels of \"Lumitra\" after the call: $("$bin/lumienv" text "Lumitra에 연결됨" 1022)"
  fi
fi
