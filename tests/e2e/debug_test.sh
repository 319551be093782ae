#!/usr/bin/env bash
# The debug trace on a terminal: each pause asks Cont, Halt or Off; Halt
# ends the run with the assertion box at Debugging.DebugPause and the
# closing line, exit code 20, and the answers that go on reach the next
# pause. The run is on a pseudo-terminal that answers each question once it
# has been asked.
set -uo pipefail
source "$(dirname "$0")/lib.sh"
e2e_init
mkdir lib
export QUARVEL_M2LIB="$WORK/lib"

# on_terminal ANSWER...: runs quarvel NoSuchProg -debug on a pseudo-terminal,
# answering each "[Cont|Halt|Off]?" with the next ANSWER; prints what the
# terminal showed, then "rc=" and the exit code.
on_terminal() {
  python3 - "$QUARVEL" "$@" <<'PY'
import os, pty, select, sys
quarvel, answers = sys.argv[1], sys.argv[2:]
pid, fd = pty.fork()
if pid == 0:
    os.execv(quarvel, [quarvel, "NoSuchProg", "-debug"])
shown, asked = b"", 0
while True:
    ready, _, _ = select.select([fd], [], [], 60)
    if not ready:
        break
    try:
        data = os.read(fd, 4096)
    except OSError:
        break
    if not data:
        break
    shown += data
    if shown.count(b"[Cont|Halt|Off]?") > asked and asked < len(answers):
        os.write(fd, answers[asked].encode() + b"\n")
        asked += 1
_, status = os.waitpid(pid, 0)
sys.stdout.write(shown.decode(errors="replace").replace("\r\n", "\n"))
print("rc=%d" % os.waitstatus_to_exitcode(status))
PY
}

box=$'Assertion quarvel at Debugging.DebugPause\nEnding'
out=$(on_terminal Halt)
check_contains "Halt: the assertion box" "$out" "$box"
check_contains "Halt: the closing line" "$out" "Quarvel done ErrStatus: 0000"
check_contains "Halt: exit code 20" "$out" $'\nrc=20'
check_lacks "Halt: discovery never starts" "$out" "SystemRTS.o"

out=$(on_terminal Off)
check_lacks "Off: no stop at the pause" "$out" "at Debugging.DebugPause"
check_eq "Off: asked once" 1 "$(grep -c 'Cont|Halt|Off' <<<"$out")"
check_contains "Off: the run goes on to discovery" "$out" "Can't Open Obj File 'SystemRTS.o'"
check_contains "Off: exit code 5" "$out" $'\nrc=5'
e2e_done
