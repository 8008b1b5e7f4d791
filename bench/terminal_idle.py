#!/usr/bin/env python3
"""The terminal's processor time while the clock runs, beside a shell loop that prints the time.

Usage: terminal_idle.py PROGRAM [SECONDS [ROUNDS]]

For each picture (blocks, sixel, kitty) and each terminal size (120x40 and 300x90 cells of 8x16
pixels), `PROGRAM --terminal` runs in a pty of that size whose other side is this script: it
answers the program's questions as a terminal with that picture does and reads everything the
program sends. Beside it, for the same time, `sh -c 'while :; do date +%T; sleep 1; done'` runs
in a pty of its own. Each is counted with its children, in a cgroup of its own where the system
lets this script make one (else from /proc, the waited-for children included, in clock ticks).
The watch starts once the first picture is out, so what is counted is the idle clock alone.
Each case is watched ROUNDS times (default 3), the cases in turns; what is so small moves from
watch to watch. Prints one line a case, the medians: "picture columns rows program_ms loop_ms
counted_by".
"""

import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import sys
import termios
import time

CELL_WIDTH, CELL_HEIGHT = 8, 16
SIZES = [(120, 40), (300, 90)]
LOOP = ["sh", "-c", "while :; do date +%T; sleep 1; done"]
SETTLE_SECONDS = 3


def answers(picture, columns, rows):
    """What a terminal with this picture says to the program's questions, in their order."""
    width, height = columns * CELL_WIDTH, rows * CELL_HEIGHT
    said = ""
    if picture == "kitty":
        said += "\x1b_Gi=31;OK\x1b\\"
    if picture == "sixel":
        said += "\x1b[?1;0;256S" + f"\x1b[?2;0;{width};{height}S"
    said += f"\x1b[4;{height};{width}t\x1b[6;{CELL_HEIGHT};{CELL_WIDTH}t"
    return said + ("\x1b[?62;4;22c" if picture == "sixel" else "\x1b[?62;22c")


class CpuCounter:
    """Processor time of a process and all its children, in ms."""

    def __init__(self, name):
        self.group = None
        self.pid = None
        for root in ("/sys/fs/cgroup/unified", "/sys/fs/cgroup", "/sys/fs/cgroup/cpuacct"):
            group = os.path.join(root, f"narrowfont-bench-{os.getpid()}-{name}")
            try:
                os.mkdir(group)
            except OSError:
                continue
            usage = [u for u in ("cpu.stat", "cpuacct.usage") if os.path.exists(f"{group}/{u}")]
            if usage:
                self.group, self.usage = group, usage[0]
                return
            os.rmdir(group)  # a plain folder: no cgroup file system there

    def enter(self):
        """In the child, before exec: the child and everything it starts count here."""
        if self.group:
            try:
                with open(os.path.join(self.group, "cgroup.procs"), "w") as procs:
                    procs.write(str(os.getpid()))
            except OSError:
                pass  # the parent sees it and counts from /proc

    def check(self):
        """In the parent: a child that could not enter its group is counted from /proc."""
        if self.group:
            with open(os.path.join(self.group, "cgroup.procs")) as procs:
                if str(self.pid) not in procs.read().split():
                    self.remove()
                    self.group = None

    def kind(self):
        return "cgroup" if self.group else "proc"

    def ms(self):
        if self.group:
            with open(os.path.join(self.group, self.usage)) as usage:
                text = usage.read()
            if self.usage == "cpu.stat":
                fields = dict(line.split() for line in text.splitlines())
                return int(fields["usage_usec"]) / 1000
            return int(text) / 1e6
        with open(f"/proc/{self.pid}/stat") as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
        ticks = sum(int(fields[i]) for i in (11, 12, 13, 14))  # utime stime cutime cstime
        return ticks * 1000 / os.sysconf("SC_CLK_TCK")

    def remove(self):
        if self.group:
            for _ in range(50):
                try:
                    os.rmdir(self.group)
                    return
                except OSError:
                    time.sleep(0.1)


def start(command, counter, columns, rows, environment):
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ,
                        struct.pack("HHHH", rows, columns, columns * CELL_WIDTH, rows * CELL_HEIGHT))
            counter.enter()
            os.execvpe(command[0], command, environment)
        finally:
            os._exit(127)
    counter.pid = pid
    time.sleep(0.05)
    counter.check()
    return pid, master


def end_child(pid, master):
    """Ends it as a user's Ctrl+C would, else for good, reading what it sends on its way out."""
    for sig, patience in ((signal.SIGINT, 3), (signal.SIGKILL, 3)):
        try:
            os.killpg(os.getpgid(pid), sig)
        except OSError:
            pass
        end = time.monotonic() + patience
        while time.monotonic() < end:
            if os.waitpid(pid, os.WNOHANG) != (0, 0):
                os.close(master)
                return
            if select.select([master], [], [], 0.05)[0]:
                try:
                    os.read(master, 65536)
                except OSError:
                    pass
    os.close(master)


def measure(program, picture, columns, rows, seconds):
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX", "STY", "KONSOLE_VERSION")}
    environment.update(TERM="xterm-256color", COLORTERM="truecolor", LANG="C.UTF-8")
    counters = {"program": CpuCounter("program"), "loop": CpuCounter("loop")}
    children = {
        "program": start([program, "--terminal"], counters["program"], columns, rows, environment),
        "loop": start(LOOP, counters["loop"], columns, rows, environment),
    }
    masters = {master: who for who, (_, master) in children.items()}
    reply = answers(picture, columns, rows).encode()
    heard = b""
    first = {}
    watch = {}
    begun = time.monotonic()
    deadline = begun + SETTLE_SECONDS + seconds + 30
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select(list(masters), [], [], 0.05)
            for master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    data = b""
                if not data:
                    masters.pop(master)
                    continue
                if masters[master] == "program" and reply:
                    heard += data
                    if b"\x1b[c" in heard:
                        os.write(master, reply)
                        reply = b""
                if masters[master] == "program" and not reply:
                    first.setdefault("program", time.monotonic())
            now = time.monotonic()
            if not watch and "program" in first and now - first["program"] >= SETTLE_SECONDS:
                watch = {who: (counter.ms(), now) for who, counter in counters.items()}
            elif watch and now - watch["program"][1] >= seconds:
                used = {who: counter.ms() - watch[who][0] for who, counter in counters.items()}
                return used["program"], used["loop"], counters["program"].kind()
        raise RuntimeError(f"no first picture from {program} ({picture}, {columns}x{rows})")
    finally:
        for pid, master in children.values():
            end_child(pid, master)
        for counter in counters.values():
            counter.remove()


def main():
    program = os.path.realpath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 3
    cases = [(picture, columns, rows) for picture in ("blocks", "sixel", "kitty")
             for columns, rows in SIZES]
    watched = {case: [] for case in cases}
    for _ in range(rounds):
        for case in cases:
            watched[case].append(measure(program, *case, seconds))
    for (picture, columns, rows), results in watched.items():
        program_ms = statistics.median(r[0] for r in results)
        loop_ms = statistics.median(r[1] for r in results)
        print(f"{picture} {columns} {rows} {program_ms:.1f} {loop_ms:.1f} {results[0][2]}",
              flush=True)


if __name__ == "__main__":
    main()
