# A scripted call from the driver stand-in (unless the panel's part already
# played one while watching its lamps): the call comes up, data flows, the
# second channel is dropped for a waiting call and added back, the line hangs
# up. Then what the driver received from the agent and the panel.
if have vmodemd && have qbxbacp; then
  if ! have fpanel; then
    say "Playing a call from the driver stand-in..."
    "$bin/vmodemd" play call --pace 300 >/dev/null
  fi
  say "Controls the driver received (the agent's and the panel's):"
  "$bin/vmodemd" log | sed 's/^/  /'
  if have dialup; then
    say "Channels of \"Lumitra\" after the call: $("$bin/lumienv" text "Lumitra에 연결됨" 1022)"
  fi
fi
