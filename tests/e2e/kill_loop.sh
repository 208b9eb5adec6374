#!/usr/bin/env bash
# The game killed with SIGKILL at random moments of scripted play, over and over on the same
# saves: level wins (headless replays of the levels' own solutions) and music and sound switches
# (the real window under Xvfb, clicked with xdotool). After every kill the save file must pass
# SQLite's integrity check, the game must start again on it without moving it aside, no win may
# be paid twice or torn (the coins are exactly what the star records are worth), and nothing
# that an earlier look at the file saw, or that the game reported as done, may be lost.
#   usage: kill_loop.sh <path-to-inkfall> <source-dir>
# INKFALL_KILL_RUNS sets the number of runs (default 50; 20 for a sanitizer build, whose every
# start costs half a second), INKFALL_KILL_SEED the random seed; INKFALL_KILL_VERBOSE=1 prints
# every run.
set -euo pipefail

exe=${1:?usage: kill_loop.sh <inkfall> <source-dir>}
src=${2:?usage: kill_loop.sh <inkfall> <source-dir>}
default_runs=50
ldd "$exe" 2> /dev/null | grep -q 'libasan' && default_runs=20
runs=${INKFALL_KILL_RUNS:-$default_runs}
seed=${INKFALL_KILL_SEED:-$RANDOM}

. "$(dirname "$0")/lib/xserver.sh"
export SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy INKFALL_DATA="$src/data"
need Xvfb xdotool python3
start_xvfb 1280x720x24

python3 - "$exe" "$src" "$work" "$runs" "$seed" << 'PY'
import glob, json, os, random, re, shutil, signal, sqlite3, subprocess, sys, time

exe, src, work, runs, seed = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
rng = random.Random(seed)
print("kill loop: %d runs, seed %d (INKFALL_KILL_SEED=%d repeats it)" % (runs, seed, seed), flush=True)

WORTH = {1: 50, 2: 100, 3: 200}
levels = sorted(int(os.path.basename(p)[:3]) for p in glob.glob(os.path.join(src, "data/Level/[0-9][0-9][0-9].json")))
levels = [l for l in levels if l <= 90]  # basic levels: their coins are the sum the check uses
assert levels, "no basic level files in %s/data/Level" % src
headless = dict(os.environ, SDL_VIDEODRIVER="dummy")
window = dict(os.environ, SDL_VIDEODRIVER="x11")


def fail(message, data=None):
    print("FAIL: " + message, file=sys.stderr)
    if data:
        log = os.path.join(data, "inkfall.log")
        if os.path.exists(log):
            print("--- end of the game's log", file=sys.stderr)
            print("".join(open(log, errors="replace").readlines()[-15:]), file=sys.stderr)
    sys.exit(1)


def level_args(level, data):
    return [exe, "--headless", "--level", str(level), "--replay",
            os.path.join(src, "data/Level/%03d.json" % level), "--save-dir", data]


def read_store(data):
    """Integrity and every key, from a copy of the files exactly as the game left them (a
    reader here must not fold the write-ahead log back in for the game)."""
    look = os.path.join(work, "look")
    shutil.rmtree(look, ignore_errors=True)
    os.makedirs(look)
    for suffix in ("", "-wal"):
        if os.path.exists(os.path.join(data, "prefs.db" + suffix)):
            shutil.copy(os.path.join(data, "prefs.db" + suffix), os.path.join(look, "prefs.db" + suffix))
    if not os.path.exists(os.path.join(look, "prefs.db")):
        return "ok", {}
    db = sqlite3.connect(os.path.join(look, "prefs.db"))
    integrity = db.execute("PRAGMA integrity_check").fetchone()[0]
    values = {}
    if db.execute("SELECT 1 FROM sqlite_schema WHERE name = 'prefs'").fetchone():
        values = dict(db.execute("SELECT key, value FROM prefs").fetchall())
    db.close()
    return integrity, values


# How long each level's replay runs, to aim the kills at the whole run and, more often, at its
# second half, where the win is paid. A level's first run goes to the end and is timed; a run
# that ends before its kill shortens its level's aim.
durations = {}
# A short loop plays a few levels, so that most of its runs are kills rather than timings.
levels = sorted(rng.sample(levels, min(len(levels), max(4, runs // 8))))

tally = dict(level=0, settings=0, killed=0, finished=0, killed_after_pay=0, folders=0)
data = None
seen = {}
for run in range(1, runs + 1):
    # A new player every dozen runs, so most wins beat a record and pay; and once five wins are
    # counted, since from then on every level opens under the rating prompt, which stops drawing.
    if data is None or run % 12 == 1 or seen.get("ShowRate", 0) >= 5:
        tally["folders"] += 1
        data = os.path.join(work, "player%d" % tally["folders"])
        seen = {}
    log_file = os.path.join(data, "inkfall.log")
    log_from = os.path.getsize(log_file) if os.path.exists(log_file) else 0
    kind = "settings" if rng.random() < 0.2 else "level"
    tally[kind] += 1
    what = ""
    if kind == "level":
        unpaid = [l for l in levels if seen.get("M1StarLevel%d" % l, 0) < 3]
        level = rng.choice(unpaid or levels)
        t = durations.get(level)
        started = time.monotonic()
        game = subprocess.Popen(level_args(level, data), env=headless,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if t is None:
            what = "level %d, timed to the end" % level
            if game.wait() != 0:
                fail("level %d does not play headless with its solution" % level, data)
            durations[level] = time.monotonic() - started
        else:
            delay = rng.uniform(0.5 * t, t) if rng.random() < 0.6 else rng.uniform(0, t)
            what = "level %d, kill at %.0f ms of %.0f" % (level, delay * 1000, t * 1000)
            time.sleep(delay)
    else:
        what = "music and sound switches"
        game = subprocess.Popen([exe, "--scene", "Home", "--save-dir", data], env=window,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = subprocess.run(["timeout", "20", "xdotool", "search", "--sync", "--onlyvisible",
                                "--name", "^Inkfall"],
                               capture_output=True, text=True)
        wid = found.stdout.split()[0] if found.stdout.split() else None
        if wid is None:
            game.kill()
            game.wait()
            fail("run %d: the game window did not appear" % run, data)
        end = time.monotonic() + rng.uniform(0.2, 1.5)
        while time.monotonic() < end and game.poll() is None:
            x = rng.choice([1148, 1228])  # the music and the sound switch, top right of Home
            subprocess.run(["xdotool", "mousemove", "--window", wid, str(x), "52",
                            "mousedown", "1", "sleep", "0.03", "mouseup", "1"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(rng.uniform(0.0, 0.12))
    killed = game.poll() is None
    if killed:
        game.send_signal(signal.SIGKILL)
    status = game.wait()
    if killed:
        tally["killed"] += 1
    else:
        tally["finished"] += 1
        if kind == "level" and "kill at" in what:
            durations[level] *= 0.9  # it ran quicker than thought: aim a little earlier
        if status != 0:
            fail("run %d (%s): the game exited with %d" % (run, what, status), data)

    integrity, values = read_store(data)
    if integrity != "ok":
        fail("run %d (%s): integrity check says %s" % (run, what, integrity), data)
    if glob.glob(os.path.join(data, "prefs.db.corrupt-*")):
        fail("run %d (%s): the save file was moved aside" % (run, what), data)

    # No win paid twice, none torn: the coins are what the records are worth, to the coin.
    records = {k: v for k, v in values.items() if re.fullmatch(r"M1StarLevel\d+", k)}
    expected_coins = sum(WORTH.get(v, 0) for v in records.values())
    if values.get("Coin", 0) != expected_coins:
        fail("run %d (%s): %d coins for records worth %d: %s" %
             (run, what, values.get("Coin", 0), expected_coins, sorted(records.items())), data)
    # Nothing an earlier look saw is lost: records, coins, win count and unlocks only grow, and a
    # level run leaves the switches as they were.
    for key, before in seen.items():
        now = values.get(key)
        if key in ("Music", "AudioEffects"):
            if kind == "level" and now != before:
                fail("run %d (%s): %s went from %s to %s" % (run, what, key, before, now), data)
        elif now is None or now < before:
            fail("run %d (%s): %s went from %s to %s" % (run, what, key, before, now), data)
    for key in ("Music", "AudioEffects"):
        if values.get(key) not in (None, 0, 1):
            fail("run %d (%s): %s holds %s" % (run, what, key, values.get(key)), data)
    # What the game said it had done is there: a win it reported (a finished run), or one it
    # had gone past paying (its log names the next pen after the win).
    if kind == "level":
        log = open(log_file, errors="replace").read()[log_from:] if os.path.exists(log_file) else ""
        won = re.search(r"replay: level (\d+) won in [\d.]+ s with (\d) star", log)
        paid = won and "ClaimPen" in log[won.end():]
        if not killed and not won:
            fail("run %d (%s): the replay ran to its end without winning" % (run, what), data)
        if won and (paid or not killed):
            if killed:
                tally["killed_after_pay"] += 1
            key = "M1StarLevel" + won.group(1)
            if values.get(key, 0) < int(won.group(2)):
                fail("run %d (%s): the game reported the win, but %s is %s" %
                     (run, what, key, values.get(key)), data)
    if os.environ.get("INKFALL_KILL_VERBOSE"):
        print("run %d: %s, %s: %s" % (run, what, "killed" if killed else "finished",
                                      {k: values.get(k) for k in ("Coin", "ShowRate", "Music", "AudioEffects")}))
    seen = {k: v for k, v in values.items()
            if k in ("Coin", "ShowRate", "SceneUnlockedBM", "Music", "AudioEffects") or k in records}

    # The game starts again on what a kill left (a clean exit leaves nothing to recover).
    if not killed:
        continue
    again = subprocess.run([exe, "--headless", "--level", "1", "--frames", "3", "--save-dir", data],
                           env=headless, capture_output=True, text=True)
    if again.returncode != 0 or "moved it to" in again.stderr:
        fail("run %d (%s): the game did not start again (exit %d):\n%s" %
             (run, what, again.returncode, again.stderr), data)

print("ok   %d runs (%d level wins, %d switch sessions) on %d save folders: %d killed "
      "(%d of them after the win was paid), %d ran to the end; every check held" %
      (runs, tally["level"], tally["settings"], tally["folders"], tally["killed"],
       tally["killed_after_pay"], tally["finished"]))
PY
