#!/usr/bin/env python3
"""The frame thread's CPU per frame in the mock client, from /proc.

  frame_thread_cpu.py TAVRIN_CLIENT [SECONDS]

Starts the client in mock mode (DASH_PERF=1, a fresh home, 1600x900) on a
private Xvfb, lets the corpus settle, then drives the pointer through the X
test extension: the cylinder dragged for SECONDS (default 15), a click on
its front card (the dashboard opens flat), the flat dashboard scrolled with
the wheel for SECONDS. For each phase it prints the main thread's CPU time
(utime + stime of /proc/PID/task/PID/stat), the frames it published (the
"packets N published" of the frame thread's "[perf] ui 120 turns" lines
that landed in the phase; a turn that published nothing, counted there as
publish.skipped, is no frame; whole periods only, so the count is a lower
bound and the per-frame figure is given as a range), the lines' own
cpu/turn means and the 1-minute load average; VmRSS at "init complete"
and 5 s later. Needs Xvfb, libX11 and libXtst.
"""
import ctypes, math, os, re, shutil, subprocess, sys, tempfile, time

client = sys.argv[1]
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 15.0
work = tempfile.mkdtemp(prefix="frame-cpu-")
disp = ":%d" % (300 + os.getpid() % 500)
xvfb = subprocess.Popen(["Xvfb", disp, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                        stderr=subprocess.DEVNULL)
time.sleep(1.5)
home = os.path.join(work, "home")
env = dict(os.environ, DISPLAY=disp, TAVRIN_LIVE="0", DASH_PERF="1", HOME=home,
           XDG_DATA_HOME=home + "/data", XDG_STATE_HOME=home + "/state", XDG_CACHE_HOME=home + "/cache",
           DASH_TODAY="20260805", DASH_WINDOW="1600x900")
env.pop("XAUTHORITY", None)
err_path = os.path.join(work, "stderr.txt")
err = open(err_path, "w")
cl = subprocess.Popen([client], env=env, stderr=err, stdout=subprocess.DEVNULL)
x11 = ctypes.CDLL("libX11.so.6")
xt = ctypes.CDLL("libXtst.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
d = ctypes.c_void_p(x11.XOpenDisplay(disp.encode()))
tck = os.sysconf("SC_CLK_TCK")


def move(x, y):
    xt.XTestFakeMotionEvent(d, -1, int(x), int(y), 0)
    x11.XFlush(d)


def button(b, down):
    xt.XTestFakeButtonEvent(d, b, 1 if down else 0, 0)
    x11.XFlush(d)


def main_cpu():
    f = open("/proc/%d/task/%d/stat" % (cl.pid, cl.pid)).read().rsplit(")", 1)[1].split()
    return (int(f[11]) + int(f[12])) / tck


def rss():
    for line in open("/proc/%d/status" % cl.pid):
        if line.startswith("VmRSS"):
            return line.split(":")[1].strip()


def log():
    err.flush()
    return open(err_path).read()


def phase(name, act):
    mark = len(log())
    c0, w0 = main_cpu(), time.time()
    act()
    c1, w1 = main_cpu(), time.time()
    # Only turns that published a frame count as frames: a turn that woke
    # and published nothing (publish.skipped) spends CPU but drew nothing,
    # so counting it lowered the per-frame figure.
    lines = [(m.group(1), float(m.group(2)), int(m.group(3)), int(m.group(4))) for m in re.finditer(
        r"\[perf\] ui 120 turns \(([^,]*), [^)]*\): cpu/turn mean ([\d.]+).*?\| packets (\d+) published .*?"
        r"\| publish\.skipped (\d+)", log()[mark:])]
    n = sum(p for _, _, p, _ in lines)
    skipped = sum(k for _, _, _, k in lines)
    cpu = c1 - c0
    # Whole periods only: the turns before the first and after the last
    # line (fewer than one period's 120 between them) may have published too.
    span = "%.2f-%.2f ms/published frame" % (1000 * cpu / (n + 120), 1000 * cpu / n) if n else "no period line"
    print("%s: %.1f s, main thread %.2f s CPU, %d+ published frames in %d whole-period turns (%d published "
          "nothing) (%s), %s; period cpu/turn means %s; load average (1 min) %.2f" %
          (name, w1 - w0, cpu, n, 120 * len(lines), skipped, ", ".join(sorted({m for m, _, _, _ in lines})), span,
           [v for _, v, _, _ in lines], os.getloadavg()[0]),
          flush=True)


def drag():
    move(790, 450); time.sleep(0.2); move(800, 450); time.sleep(0.2)
    button(1, True); time.sleep(0.03); move(803, 450)
    t = time.time()
    while time.time() - t < seconds:
        a = (time.time() - t) * 1.5
        move(800 + 300 * math.sin(a), 450 + 20 * math.sin(2 * a))
        time.sleep(1 / 120)
    button(1, False)


def scroll():
    move(800, 500)
    t, k = time.time(), 0
    while time.time() - t < seconds:
        b = 5 if (k // 40) % 2 == 0 else 4
        button(b, True); button(b, False)
        k += 1
        time.sleep(1 / 60)


try:
    print("load average %.2f %.2f %.2f" % os.getloadavg())
    t0 = time.time()
    while "init complete" not in log() and time.time() - t0 < 90:
        time.sleep(0.2)
    print("init complete after %.1f s: VmRSS %s" % (time.time() - t0, rss()))
    time.sleep(5)
    print("5 s later: VmRSS %s" % rss())
    time.sleep(5)
    phase("cylinder dragged", drag)
    time.sleep(3)
    move(800, 450); button(1, True); time.sleep(0.05); button(1, False)
    time.sleep(6)
    phase("flat dashboard scrolled", scroll)
    print("end: VmRSS %s" % rss())
finally:
    cl.terminate()
    cl.wait(20)
    xvfb.terminate()
    xvfb.wait(20)
    shutil.rmtree(work, ignore_errors=True)
