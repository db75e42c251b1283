# The terminal simulator as COM2 of the demo environment, with a QBX320D
# installed on it.
demo_record="$LUMITRA_ROOT/terminal-record.bin"
demo_transcript="$LUMITRA_ROOT/terminal-transcript.txt"
coproc TERMSIM { exec "$bin/termsim" --com COM2 --model QBX320D --record "$demo_record" --transcript "$demo_transcript"; }
pids+=("$TERMSIM_PID")
read -r demo_device <&"${TERMSIM[0]}"
"$bin/lumienv" install-terminal QBX320D COM2 >/dev/null
say "Terminal simulator: QBX320D on COM2 ($demo_device), transcript in $demo_transcript"
