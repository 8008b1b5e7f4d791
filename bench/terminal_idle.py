#!/usr/bin/env python3
"""The terminal's processor time while the clock runs, beside a shell loop that prints the time.

Usage: terminal_idle.py PROGRAM [SECONDS [ROUNDS]]

For each picture (blocks, sixel, kitty), `PROGRAM --terminal` runs in a pty of 120x40 and, at
the same time, in one of 300x90 cells of 8x16 pixels, whose other side is this script: it
answers the program's questions as a terminal with that picture does and reads everything the
program sends. Beside them, over the same seconds, `sh -c 'while :; do date +%T; sleep 1; done'`
runs in a pty of its own. Each is counted with its children, in a cgroup of its own where the
system lets this script make one (else from /proc, the waited-for children included, in clock
ticks). The watch starts once both first pictures are out, so what is counted is the idle clock
alone. Each picture is watched ROUNDS times (default 5), the pictures in turns; what is so small
moves from watch to watch, and the two sizes watched together move alike. Prints one line a case,
the medians: "picture columns rows program_ms loop_ms counted_by".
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
# The first picture is out once no read has brought this much for QUIET_SECONDS: a second of the
# clock is a few hundred bytes.
BUSY_READ = 4096
QUIET_SECONDS = 1
STATUS_QUESTION = b"\x1b[5n"
STATUS_ANSWER = b"\x1b[0n"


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


def measure(program, picture, seconds):
    """One watch of the program at every size at once, beside one loop: all over the same seconds,
    so what else the machine does meanwhile weighs on each of them alike."""
    environment = {k: v for k, v in os.environ.items()
                   if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX", "STY", "KONSOLE_VERSION")}
    environment.update(TERM="xterm-256color", COLORTERM="truecolor", LANG="C.UTF-8")
    counters = {size: CpuCounter(f"program-{size[0]}x{size[1]}") for size in SIZES}
    counters["loop"] = CpuCounter("loop")
    children = {size: start([program, "--terminal"], counters[size], *size, environment)
                for size in SIZES}
    children["loop"] = start(LOOP, counters["loop"], *SIZES[0], environment)
    masters = {master: who for who, (_, master) in children.items()}
    replies = {size: answers(picture, *size).encode() for size in SIZES}
    heard = {size: b"" for size in SIZES}
    first = {}
    busy = {}
    watch = {}
    deadline = time.monotonic() + SETTLE_SECONDS + seconds + 30
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select(list(masters), [], [], 0.05)
            for master in ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    data = b""
                who = masters[master]
                if not data:
                    masters.pop(master)
                    continue
                if who == "loop":
                    continue
                if replies[who]:
                    heard[who] += data
                    at = heard[who].find(b"\x1b[c")
                    if at < 0:
                        continue
                    # The answers in the order of the questions: those that pace the output
                    # come among them.
                    asked = heard[who][:at]
                    os.write(master, STATUS_ANSWER * asked.count(STATUS_QUESTION) + replies[who])
                    replies[who] = b""
                    data, heard[who] = heard[who][at + 3:], b""
                first.setdefault(who, time.monotonic())
                if len(data) >= BUSY_READ:
                    busy[who] = time.monotonic()
                # A status report question, which paces the output, is answered as a terminal
                # does once it has read all before it ("OK"); unanswered, it would hold the first
                # picture back until the program gives up waiting, inside the watch.
                said = heard[who][-len(STATUS_QUESTION) + 1:] + data
                os.write(master, STATUS_ANSWER * said.count(STATUS_QUESTION))
                heard[who] = said[-len(STATUS_QUESTION) + 1:]
            now = time.monotonic()
            settled = len(first) == len(SIZES) and now - max(first.values()) >= SETTLE_SECONDS \
                and all(now - busy.get(size, 0) >= QUIET_SECONDS for size in SIZES)
            if not watch and settled:
                watch = {who: counter.ms() for who, counter in counters.items()}
                watch_start = now
            elif watch and now - watch_start >= seconds:
                used = {who: counter.ms() - watch[who] for who, counter in counters.items()}
                return {size: (used[size], used["loop"], counters[size].kind()) for size in SIZES}
        missing = [f"{c}x{r}" for c, r in SIZES if (c, r) not in first]
        raise RuntimeError(f"no first picture from {program} ({picture}, {', '.join(missing)})")
    finally:
        for pid, master in children.values():
            end_child(pid, master)
        for counter in counters.values():
            counter.remove()


def main():
    program = os.path.realpath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    pictures = ("blocks", "sixel", "kitty")
    watched = {(picture, size): [] for picture in pictures for size in SIZES}
    for _ in range(rounds):
        for picture in pictures:
            for size, result in measure(program, picture, seconds).items():
                watched[(picture, size)].append(result)
    for (picture, (columns, rows)), results in watched.items():
        program_ms = statistics.median(r[0] for r in results)
        loop_ms = statistics.median(r[1] for r in results)
        print(f"{picture} {columns} {rows} {program_ms:.1f} {loop_ms:.1f} {results[0][2]}",
              flush=True)


if __name__ == "__main__":
    main()
