#!/usr/bin/env python3
"""What the Orca screen reader says of the program, step by step.

    orcacheck.py [--measure [--plain]] [--gnome] [--fault LIB] [--keep] [--when-asked] ZAVUZED

Runs ZAVUZED on a VTE terminal (the library of GNOME Terminal), or with
--gnome in GNOME Terminal itself, under Orca, on an X server, a session
bus and an accessibility bus of the check's own, types the keys of each step of STEPS with xdotool, and reads
what Orca spoke from its debug log (the lines "SPEECH OUTPUT: '...'").
Each step passes when every phrase it expects was spoken after its keys,
Orca's last utterance holds none of those it must not, and the line Orca
puts on a braille display (also in its log) holds the step's phrase with
the braille cursor on it.

The program runs with --reader. --measure prints what was spoken at every
step and fails none, --plain (with it) runs the program without
--reader; --keep leaves the scratch directory (the Orca log is there)
behind. --when-asked (as CTest runs it) skips the check unless
ZAVUZED_ORCA=1 is set.

Exit status: 0 every step heard as expected; 1 a step was not; 77 the
tools are missing, or another Orca runs for this user (which Orca would
not start beside, and which the check must not end): CTest counts 77 as
skipped.

Everything the check starts carries a mark in its environment, and only
processes with that mark are ended at the end, each by its process id:
the daemons that D-Bus and Orca start on their own (the accessibility
bus, the registry) among them.
"""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import uuid

SKIP = 77
LIMIT = 240  # seconds for the whole check; CTest's own time-out is above it
QUIET = 2.0  # seconds without new log lines that end a step's listening
STEPMAX = 10.0  # seconds a step listens at the most

# The file the check edits: a name to see, one archiver and one protocol.
CFG = (
    "BBS = The Dusty Modem BBS\r\n"
    "SysOp = Dave Kowalczyk\r\n"
    "DefineArc = ZIP\r\n"
    "  ArcComment = PKZip 2.04g\r\n"
    "  ArcCmd = PKZIP -a [FILE]\r\n"
    "  Creates = Zip\r\n"
    "DefineProtocol = DSZ port [PORT] sz [FILE]\r\n"
)

# One step: a name, the xdotool keys, the phrases Orca must say after
# them, the phrases its last utterance must not hold, and what is done
# before the keys ("freeze": the directory refuses the save; "thaw": it
# takes it again; "change": another program changes the file). Each utterance cuts the one before it short, so the last
# is what the sysop is left with; what the program should not make heard
# is looked for there.
STEPS = [
    ("start", [], ["BBS Name", "ZAVUZED"], [], None),
    ("Down", ["Down"], ["SysOp Name"], [], None),
    ("End", ["End"], ["Protocol Programs"], [], None),
    ("Home", ["Home"], ["BBS Name┐The Dusty Modem BBS"], [], None),
    ("F1 on an entry", ["F1"], ["The name of the BBS"], [], None),
    ("out of its help", ["Return"], ["BBS Name┐The Dusty Modem BBS"], ["The name of the BBS"], None),
    ("Esc 1 on an entry", ["Escape 1"], ["The name of the BBS"], [], None),
    ("out of that help", ["Return"], ["BBS Name┐The Dusty Modem BBS"], ["The name of the BBS"], None),
    ("Enter into a field", ["Return"], ["Edit BBS name"], ["SysOp Name"], None),
    ("Enter out of the field", ["Return"], ["BBS Name┐The Dusty Modem BBS"], ["SysOp Name", "[Arrows]"], None),
    ("a failed save", ["F10"], ["Save failed", "Nothing was saved"], [], "freeze"),
    ("back to the edits", ["Return"], ["BBS Name┐The Dusty Modem BBS"], ["Save failed", "SysOp Name"], "thaw"),
    ("F2, the changes", ["F2"], ["Changes", "No change since the file was read"], [], None),
    ("out of the changes", ["Return"], ["BBS Name┐The Dusty Modem BBS"], ["No change"], None),
    ("/, the search", ["slash"], ["Search", "Find in every setting"], [], None),
    ("what it found", ["D", "u", "s", "t", "y", "Return"], ["1 setting holds", "The Dusty Modem BBS"], [], None),
    ("out of the search", ["Escape"], ["BBS Name┐The Dusty Modem BBS"], ["setting holds"], None),
    ("a file changed meanwhile", ["F10"], ["KOLP.CFG changed", "Press Enter to go back"], [], "change"),
    ("back from the question", ["Return"], ["BBS Name┐The Dusty Modem BBS"], ["KOLP.CFG changed"], None),
    ("to Colors", ["End", "Up", "Up", "Up"], ["Colors for Default Menu"], [], None),
    ("into Colors", ["Return"], ["Color Configuration Screen", "Banner Color"], ["Line Color"], None),
    ("out of Colors", ["F10"], ["Main Configuration Screen", "Colors for Default Menu"],
     ["Archiver Programs", "BBS Name", "Rearchive"], None),
    ("into Archivers", ["Down", "Return"], ["Archiver Configuration Screen", "Zip"], ["Creates"], None),
    ("into the definition", ["Return", "Return"], ["Archiver Configuration Screen", "Comment┐PKZip 2.04g"],
     ["Creates", "[Arrows]"], None),
    ("F1 in a command field", ["Down", "Down", "Return", "F1"], ["Archive Command Help", "Enter the command line"],
     [], None),
    ("out of the help", ["Return"], ["Add┤PKZIP -a [FILE]"], ["Archive Command Help", "Identify"], None),
    ("out of the definition", ["Return", "F10"], ["Archiver Configuration Screen", "1┐Zip"], ["Creates"], None),
    ("out of Archivers", ["F10"], ["Main Configuration Screen", "Archiver Programs"],
     ["Download Files", "BBS Name", "Rearchive"], None),
    ("into Ignore", ["Down", "Return"], ["Ignore Files Configuration Screen"], [], None),
    # Esc 0 for F10: a reader that sees a digit typed speaks every update, so
    # the rows between the title and the entry are heard too.
    ("out of Ignore", ["Escape 0"], ["Main Configuration Screen", "Download Files to Ignore"], [], None),
    ("into Protocols", ["Down", "Return"], ["Protocol Configuration Screen", "DSZ port [PORT]"], ["18┘"], None),
    ("F1 in a protocol field", ["Return", "F1"], ["Protocol Definition Help"], [], None),
    ("out of Protocols", ["Return", "Return", "F10"], ["Main Configuration Screen", "Protocol Programs"],
     ["BBS Name", "Rearchive"], None),
]

# What the braille display shows once each step has settled: a phrase of
# the line with the caret, which stands on the phrase's first word, parked
# on the first letter of what has the focus, except after the steps of
# UNPARKED (after Home and End it waits after the entry, and in a field it
# is the field's own cursor).
BRAILLE = {
    "start": "BBS Name┐The Dusty Modem BBS",
    "Down": "SysOp Name┤Dave Kowalczyk",
    "End": "Protocol Programs┴",
    "Home": "BBS Name┐",
    "F1 on an entry": "The name of the BBS.",
    "out of its help": "BBS Name┐",
    "Esc 1 on an entry": "The name of the BBS.",
    "out of that help": "BBS Name┐",
    "Enter into a field": "BBS Name┐The Dusty Modem BBS",
    "Enter out of the field": "BBS Name┐",
    "a failed save": "Saving",
    "back to the edits": "BBS Name┐",
    "F2, the changes": "No change since the file was read",
    "out of the changes": "BBS Name┐",
    "what it found": "1 BBS Name: The Dusty Modem BBS",
    "out of the search": "BBS Name┐",
    "a file changed meanwhile": "Another program has changed",
    "back from the question": "BBS Name┐",
    "to Colors": "Colors for Default Menu",
    "into Colors": "Banner Color┐LtBlue",
    "out of Colors": "Colors for Default Menu",
    "into Archivers": "1┐Zip",
    "into the definition": "Comment┐PKZip 2.04g",
    "F1 in a command field": "Enter the command line",
    "out of the help": "Add┤PKZIP -a [FILE]",
    "out of the definition": "1┐Zip",
    "out of Archivers": "Archiver Programs┼",
    "into Ignore": "1┐",
    "out of Ignore": "Download Files to Ignore┼",
    "into Protocols": "1┐DSZ port [PORT] sz [FILE]",
    "F1 in a protocol field": "Enter the external protocol",
    "out of Protocols": "Protocol Programs┴",
}
UNPARKED = {"End", "Home", "Enter into a field", "out of the help"}

# Runs of their own after the steps, each with a file or a fault of its own
# that a window comes of: a name, the file, the fault (ZAVUZED_SAVEFAULT
# for the save fault library that --fault gives; None: none), the keys
# that bring the window up, the phrases Orca must say, the braille line's
# phrase with the word the braille cursor stands on, and the keys that
# then end the program.
RUNS = [
    ("a bad line at the start", CFG + "Nonsense = 1\r\n", None, [],
     ["Reading KOLP.CFG", "stopped at line 8"], ("stopped at line 8", "Reading"), ["Return", "Escape"]),
    ("a save not confirmed", CFG, "dirsync:99", ["F10"], ["Save not confirmed", "could not confirm the save"],
     ("KOLP.CFG was replaced", os.sep), ["Escape"]),
]

# The program's own switch for screen readers; --measure --plain leaves it
# out, to hear what Orca says without it.
READER = ["--reader"]
# --gnome: the program runs in GNOME Terminal rather than in the check's
# own window holding a VTE terminal.
GNOME = False
# --fault LIB: the save fault library of the end-to-end tests, for the runs
# of RUNS that need a fault.
FAULTLIB = None
HERE = os.path.dirname(os.path.abspath(__file__))
NEEDS = ["Xvfb", "dbus-daemon", "orca", "xdotool", "pgrep"]


class run_t:
    """The check's scratch directory, its mark and the processes it started."""

    def __init__(self, keep):
        self.dir = tempfile.mkdtemp(prefix="zavuzed-a11y.")
        self.keep = keep
        self.mark = uuid.uuid4().hex
        self.env = dict(os.environ)
        self.procs = []
        self.frozen = None


def skip(why):
    print("SKIP: " + why)
    sys.exit(SKIP)


def haveall():
    """Why the check cannot run here, or None."""
    for tool in NEEDS:
        if not shutil.which(tool):
            return tool + " is not installed"
    try:
        import gi

        gi.require_version("Gtk", "3.0")
        gi.require_version("Vte", "2.91")
        from gi.repository import Gtk, Vte  # noqa: F401
    except (ImportError, ValueError) as e:
        # A Python of one's own (pyenv, a virtual environment) may lack the
        # system's GObject bindings: the system's Python has them.
        system = "/usr/bin/python3"
        if os.path.exists(system) and os.path.realpath(sys.executable) != os.path.realpath(system):
            os.execv(system, [system] + sys.argv)
        return "GTK 3 and VTE for Python are not installed (%s)" % e
    if subprocess.run(["pgrep", "-u", str(os.getuid()), "-x", "orca"], stdout=subprocess.DEVNULL).returncode == 0:
        return "another Orca runs for this user; Orca will not start beside it"
    return None


def start(r, argv, **kw):
    p = subprocess.Popen(argv, env=r.env, cwd=r.dir, start_new_session=True, **kw)
    r.procs.append(p)
    return p


def ours(r):
    """The processes that carry the check's mark, by id."""
    pids = []
    for d in os.listdir("/proc"):
        if not d.isdigit() or int(d) == os.getpid():
            continue
        try:
            with open("/proc/%s/environ" % d, "rb") as f:
                if ("ZAVUZED_A11Y_RUN=" + r.mark).encode() in f.read().split(b"\0"):
                    pids.append(int(d))
        except OSError:
            pass
    return pids


def endall(r):
    for p in reversed(r.procs):
        if p.poll() is None:
            p.terminate()
    deadline = time.time() + 3
    while time.time() < deadline and ours(r):
        for pid in ours(r):
            try:
                os.kill(pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
        time.sleep(0.2)
    for pid in ours(r):
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    for p in r.procs:
        try:
            p.wait(timeout=2)
        except subprocess.TimeoutExpired:
            pass
    freeze(r, False)
    if r.keep:
        print("kept: " + r.dir)
    else:
        shutil.rmtree(r.dir, ignore_errors=True)


def freeze(r, on):
    """Makes the configuration's directory refuse a save, or take it again;
    False where it cannot (root on a file system without chattr +i)."""
    cfgdir = os.path.join(r.dir, "cfg")
    if on == bool(r.frozen):
        return True
    if os.geteuid() == 0:
        done = subprocess.run(["chattr", "+i" if on else "-i", cfgdir], stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0
    else:
        os.chmod(cfgdir, 0o555 if on else 0o755)
        done = True
    if done:
        r.frozen = on
    return done


def xserver(r):
    """Starts Xvfb on a free display; its name."""
    rd, wr = os.pipe()
    start(r, ["Xvfb", "-displayfd", str(wr), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
          pass_fds=(wr,), stderr=subprocess.DEVNULL)
    os.close(wr)
    num = b""
    deadline = time.time() + 10
    while time.time() < deadline and not num.endswith(b"\n"):
        chunk = os.read(rd, 16)
        if not chunk:
            break
        num += chunk
    os.close(rd)
    if not num.strip():
        raise RuntimeError("Xvfb did not start")
    return ":" + num.decode().strip()


def sessionbus(r):
    p = start(r, ["dbus-daemon", "--session", "--nofork", "--print-address=1"], stdout=subprocess.PIPE,
              stderr=subprocess.DEVNULL)
    addr = p.stdout.readline().decode().strip()
    if not addr:
        raise RuntimeError("dbus-daemon did not start")
    return addr


def logsize(path):
    try:
        return os.path.getsize(path)
    except OSError:
        return 0


def spoken(path, since):
    """The utterances of the log from byte `since` on."""
    with open(path, "rb") as f:
        f.seek(since)
        text = f.read().decode("utf-8", "replace")
    # An utterance may span lines; it ends at the quote before the voice's
    # settings ({...}) or at the end of its last line.
    out = []
    for m in re.finditer(r"SPEECH OUTPUT: '(.*?)'(?= ?voice=| ?[\[{]|[ \t]*$)", text, re.S | re.M):
        out.append(m.group(1))
    return out


def brailled(path, since):
    """What Orca put on the braille display from byte `since` on (its log
    holds it whether or not a display is connected): for each time, the
    line, the part of it in view and the cursor's cell there (1 on, 0 for
    none)."""
    with open(path, "rb") as f:
        f.seek(since)
        text = f.read().decode("utf-8", "replace")
    return re.findall(r"BRAILLE LINE:  '(.*)'\n.*VISIBLE:  '(.*)', cursor=(\d+)$", text, re.M)


def listen(path, since):
    """Waits until Orca has been quiet a while; what it said since `since`."""
    deadline = time.time() + STEPMAX
    last, lastchange = logsize(path), time.time()
    while time.time() < deadline:
        time.sleep(0.1)
        now = logsize(path)
        if now != last:
            last, lastchange = now, time.time()
        elif time.time() - lastchange >= QUIET and spoken(path, since):
            break
    return spoken(path, since)


def waitfor(pred, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if pred():
            return True
        time.sleep(0.1)
    return False


def vteterminal(r, cfgdir, argv):
    """`argv` run in `cfgdir` in a window of our own holding a VTE terminal;
    the process and the window's X id."""
    host = os.path.join(HERE, "vtehost.py")
    term = start(r, [sys.executable, host, cfgdir] + LATE + argv, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    line = term.stdout.readline().decode().split()
    if len(line) != 2 or line[0] != "xid":
        raise RuntimeError("the terminal window did not open")
    focus(r, line[1])
    return term, line[1]


def gnometerminal(r, cfgdir, argv):
    """`argv` run in `cfgdir` in GNOME Terminal, its F10 (menu) and F1 (help)
    given to the program as a sysop would set it: the terminal's client
    process and the window's X id."""
    for key, value in (("org.gnome.Terminal.Legacy.Settings", "menu-accelerator-enabled false"),
                       ("org.gnome.Terminal.Legacy.Keybindings:/org/gnome/terminal/legacy/keybindings/",
                        "help 'disabled'")):
        subprocess.run(["gsettings", "set", key] + value.split(" ", 1), env=r.env, check=False,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    got = subprocess.run(["gsettings", "get", "org.gnome.Terminal.Legacy.Settings", "menu-accelerator-enabled"],
                         env=r.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if got.stdout.strip() != b"false":
        skip("GNOME Terminal's settings cannot be changed here (gsettings, dconf)")
    found = []
    # The terminal's server ends a moment after its last window closes; a
    # window asked for just then never opens, and is asked for again.
    for _ in range(2):
        before = set(windows(r))
        term = start(r, ["gnome-terminal", "--wait", "--geometry", "80x25", "--working-directory", cfgdir, "--"] +
                     LATE + argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def window():
            found[:] = [w for w in windows(r) if w not in before]
            return bool(found)

        if waitfor(window, 15):
            break
        term.terminate()
    else:
        raise RuntimeError("the GNOME Terminal window did not open")
    focus(r, found[-1].decode())
    return term, found[-1].decode()


# The program starts a moment after its window, once the window has the
# focus, as when a sysop types its name at a shell's prompt: a program that
# draws before that is heard only as the line with the cursor as the window
# gains the focus.
LATESTART = 2.0
LATE = ["sh", "-c", 'sleep %s; exec "$@"' % LATESTART, "sh"]


def focus(r, xid):
    """No window manager: the keys go to the window under the pointer."""
    subprocess.run(["xdotool", "mousemove", "--window", xid, "10", "10"], env=r.env, check=False)


def windows(r):
    """The X ids of GNOME Terminal's windows on show."""
    p = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "gnome-terminal-server"],
                       env=r.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return p.stdout.split()


def typekeys(r, keys):
    for k in keys:  # "Escape 1": keys typed at once, as one
        subprocess.run(["xdotool", "key", "--clearmodifiers"] + k.split(), env=r.env, check=False)
        time.sleep(0.25)


def judge(log, since, name, keys, want, wantnot, dots, failures):
    """Listens after a step's keys, prints what was heard and shown, and
    adds to `failures` what was not as it should be."""
    said = listen(log, since)
    said = [" ".join(u.split()) for u in said]
    heard = " | ".join(said)
    lines = brailled(log, since)
    shown, view, cell = lines[-1] if lines else ("", "", "0")
    atcursor = view[int(cell) - 1:] if int(cell) > 0 else ""
    shown = " ".join(shown.split())
    missing = [w for w in want if w not in heard]
    extra = [w for w in wantnot if said and w in said[-1]]
    dots, oncursor = dots if isinstance(dots, tuple) else (dots, dots.split()[0] if dots else None)
    unshown = [] if not dots or dots in shown else [dots]
    if dots and name not in UNPARKED and not atcursor.startswith(oncursor):
        unshown.append("the cursor on " + oncursor)
    ok = not missing and not extra and not unshown
    print("%-4s %-24s %-28s %s" % ("ok" if ok else "FAIL", name, " ".join(keys) or "-", heard), flush=True)
    print("%-4s %-24s %-28s %s" % ("", "", "braille:", shown), flush=True)
    print("%-4s %-24s %-28s %s" % ("", "", "at its cursor:", atcursor), flush=True)
    if not ok:
        failures.append("%s: missing %s, extra %s, not on the braille line %s" % (name, missing, extra, unshown))


def otherruns(r, program, log, failures):
    """The runs of RUNS, each in a window of its own, one after the other."""
    opener = gnometerminal if GNOME else vteterminal
    for n, (name, cfg, fault, keys, want, dots, quit) in enumerate(RUNS):
        if fault and not FAULTLIB:
            print("skip %-24s no save fault library given (--fault)" % name)
            continue
        cfgdir = os.path.join(r.dir, "run%d" % n)
        os.makedirs(cfgdir)
        with open(os.path.join(cfgdir, "KOLP.CFG"), "w", newline="") as f:
            f.write(cfg)
        argv = (["env", "LD_PRELOAD=" + FAULTLIB, "ZAVUZED_SAVEFAULT=" + fault] if fault else []) + \
            [program] + READER + [cfgdir]
        since = logsize(log)
        term, _ = opener(r, cfgdir, argv)
        time.sleep(LATESTART + 0.5)
        if keys:
            listen(log, since)  # the start, before the keys
            since = logsize(log)
            typekeys(r, keys)
        judge(log, since, name, keys, want, [], dots, failures)
        typekeys(r, quit)
        if not waitfor(lambda: term.poll() is not None, 5):
            failures.append(name + ": the program did not end")
            term.terminate()


def check(program, measure, keep):
    why = haveall()
    if why:
        skip(why)
    r = run_t(keep)
    r.env.update({
        "ZAVUZED_A11Y_RUN": r.mark,
        "HOME": r.dir,
        "XDG_CONFIG_HOME": os.path.join(r.dir, "config"),
        "XDG_DATA_HOME": os.path.join(r.dir, "data"),
        "XDG_CACHE_HOME": os.path.join(r.dir, "cache"),
        "XDG_RUNTIME_DIR": os.path.join(r.dir, "run"),
        "LANG": "C.UTF-8",
        "GTK_MODULES": "gail:atk-bridge",
        "NO_AT_BRIDGE": "0",
    })
    r.env.pop("NO_COLOR", None)
    r.env.pop("ZAVUZED_THEME", None)
    for d in ("config", "data", "cache", "run", "cfg", "prefs"):
        os.makedirs(os.path.join(r.dir, d), mode=0o700)
    with open(os.path.join(r.dir, "cfg", "KOLP.CFG"), "w", newline="") as f:
        f.write(CFG)
    shutil.copy(os.path.join(HERE, "silentspeech.py"), os.path.join(r.dir, "prefs", "orca-customizations.py"))
    log = os.path.join(r.dir, "orca.log")
    failures = []
    try:
        r.env["DISPLAY"] = xserver(r)
        r.env["DBUS_SESSION_BUS_ADDRESS"] = sessionbus(r)
        start(r, ["orca", "-u", os.path.join(r.dir, "prefs"), "--debug", "--debug-file", log],
              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not waitfor(lambda: "SPEECH OUTPUT:" in open(log, errors="replace").read()
                       if os.path.exists(log) else False, 30):
            raise RuntimeError("Orca did not start")
        since = logsize(log)
        cfgdir = os.path.join(r.dir, "cfg")
        term, _ = (gnometerminal if GNOME else vteterminal)(r, cfgdir, [program] + READER + [cfgdir])
        time.sleep(LATESTART + 0.5)
        deadline = time.time() + LIMIT
        skipping = False  # the failed save cannot be made: its steps are left out
        for name, keys, want, wantnot, before in STEPS:
            dots = BRAILLE.get(name)
            if time.time() > deadline:
                failures.append(name + ": the check ran out of time")
                break
            if before == "freeze" and not freeze(r, True):
                print("skip %-24s the directory cannot be made to refuse a save here" % name)
                skipping = True
                continue
            if before == "thaw" and skipping:
                skipping = False
                print("skip " + name)
                continue
            if before == "thaw":
                freeze(r, False)
            if before == "change":
                with open(os.path.join(r.dir, "cfg", "KOLP.CFG"), "a", newline="") as f:
                    f.write("SysOp = Someone Else\r\n")
            if keys:
                since = logsize(log)
                typekeys(r, keys)
            judge(log, since, name, keys, want, wantnot, dots, failures)
        subprocess.run(["xdotool", "key", "Escape"], env=r.env, check=False)
        waitfor(lambda: term.poll() is not None, 5)
        otherruns(r, program, log, failures)
    except RuntimeError as e:
        failures.append(str(e))
    finally:
        endall(r)
    if failures and not measure:
        print("\n".join(failures))
        return 1
    return 0


def main():
    args = sys.argv[1:]
    measure = "--measure" in args
    if "--plain" in args:
        READER.clear()
    keep = "--keep" in args
    global GNOME, FAULTLIB
    GNOME = "--gnome" in args
    if "--fault" in args:
        at = args.index("--fault")
        FAULTLIB = os.path.abspath(args[at + 1]) if at + 1 < len(args) else None
        del args[at:at + 2]
    if GNOME and not shutil.which("gnome-terminal"):
        skip("gnome-terminal is not installed")
    # Under CTest it runs only when asked: a test run on a machine that has
    # Orca should neither start a desktop stack nor wait a minute for it.
    if "--when-asked" in args and os.environ.get("ZAVUZED_ORCA") != "1":
        print("skipped: set ZAVUZED_ORCA=1 to run the Orca check under CTest")
        return SKIP
    rest = [a for a in args if not a.startswith("--")]
    if len(rest) != 1:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    return check(os.path.abspath(rest[0]), measure, keep)


if __name__ == "__main__":
    sys.exit(main())
